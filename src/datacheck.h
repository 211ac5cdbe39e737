// datacheck.h — the checks of the data files: every picture and sound is read by the game and
// checked before SDL, SDL_mixer or libmikmod sees it.
//
// A check is a pure function over the file's bytes: 1 when the file is accepted, 0 with the
// reason in `reason` (DATA_REASON_SIZE chars) when it is refused. readDataFile reads a file once,
// through one descriptor and without ever blocking (only regular files are opened), and runs a
// check over the bytes: DATA_OK, DATA_MISSING (no such file) or DATA_REFUSED. The bytes it keeps
// are the ones the libraries then decode (dataStream), so nothing checked is ever read again
// from the path. The presentation and sound modules, the tests and the fuzz targets include
// this; nothing here reads or writes game state.

#ifndef PAXTERON_DATACHECK_H
#define PAXTERON_DATACHECK_H

#include <SDL.h>

#include <cstddef>

#define DATA_REASON_SIZE 128
#define DATA_MAX_BYTES (32u << 20)
enum { DATA_REFUSED = -1, DATA_MISSING = 0, DATA_OK = 1 };
typedef int (*DataCheck)(const Uint8 *data, size_t size, const void *expected, char *reason);
int refuseData(char *reason, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The bytes of one data file, read once; they stay until freeDataFile.
struct DataFile {
    const char *path;
    Uint8 *bytes;
    size_t size, mapped;
};
int readDataFile(const char *path, DataCheck check, const void *expected, bool reportMissing, DataFile *file);
SDL_RWops *dataStream(const DataFile *file);
void freeDataFile(DataFile *file);
// Names a file the checks passed but SDL or SDL_mixer refused, with the library's reason.
void reportLibraryRefusal(const char *path, const char *reason);
// The path of the data file read last, for the test harness, which names the sounds it logs
// after their files.
extern const char *dataFileRead;

// The size a picture must have: its width within minW..maxW, its height within minH..maxH.
struct PictureSize {
    int minW, maxW, minH, maxH;
};
const PictureSize *pictureSizeOf(const char *path);
int checkBmp(const Uint8 *data, size_t size, const PictureSize *expected, char *reason);

// The checks of the effects and the music modules. An effect lasts at most WAV_MAX_SECONDS;
// WAV_MAX_CONVERTED bounds the sound SDL_mixer makes of it in the mixer's format (SDL's
// converter leaves a rate below 44100 Hz as it is, and makes every sample 16-bit stereo).
#define WAV_MAX_SECONDS 5
#define WAV_MAX_CONVERTED (WAV_MAX_SECONDS * 44100u * 4u)
int checkWav(const Uint8 *data, size_t size, char *reason);
int checkMod(const Uint8 *data, size_t size, char *reason);

#endif
