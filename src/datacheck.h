// datacheck.h — the checks of the data files: every picture and sound is read by the game and
// checked before SDL, SDL_mixer or libmikmod sees it.
//
// A check is a pure function over the file's bytes: 1 when the file is accepted, 0 with the
// reason in `reason` (DATA_REASON_SIZE chars) when it is refused. checkDataFile reads a file
// without ever blocking (only regular files are opened) and runs a check over it: DATA_OK,
// DATA_MISSING (no such file) or DATA_REFUSED. The presentation and sound modules, the tests and
// the fuzz targets include this; nothing here reads or writes game state.

#ifndef PAXTERON_DATACHECK_H
#define PAXTERON_DATACHECK_H

#include <SDL.h>

#include <cstddef>

#define DATA_REASON_SIZE 128
#define DATA_MAX_BYTES (32u << 20)
enum { DATA_REFUSED = -1, DATA_MISSING = 0, DATA_OK = 1 };
typedef int (*DataCheck)(const Uint8 *data, size_t size, const void *expected, char *reason);
int refuseData(char *reason, const char *format, ...) __attribute__((format(printf, 2, 3)));
int checkDataFile(const char *path, DataCheck check, const void *expected, bool reportMissing);

// The size a picture must have: its width within minW..maxW, its height within minH..maxH.
struct PictureSize {
    int minW, maxW, minH, maxH;
};
const PictureSize *pictureSizeOf(const char *path);
int checkBmp(const Uint8 *data, size_t size, const PictureSize *expected, char *reason);

// The checks of the effects and the music modules.
int checkWav(const Uint8 *data, size_t size, char *reason);
int checkMod(const Uint8 *data, size_t size, char *reason);

#endif
