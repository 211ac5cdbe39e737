// datafile.h — what the generator writes: one entry per data file of the game.

#ifndef PAXGEN_DATAFILE_H
#define PAXGEN_DATAFILE_H

#include <functional>
#include <string>
#include <vector>

// One output file: its path relative to the data folder and the function that writes it to a
// full path, returning false when the file could not be written.
struct DataFile {
    std::string path;
    std::function<bool(const std::string &fullPath)> make;
};

// Every picture under gfx/ and gfx/b/.
void listPictures(std::vector<DataFile> &files);
// Every effect and module under sound/.
void listSounds(std::vector<DataFile> &files);
// The desktop icons, not part of the game's data: SIZExSIZE/apps/paxteron.png, the layout of an
// icon theme's folder.
void listIcons(std::vector<DataFile> &files);

#endif
