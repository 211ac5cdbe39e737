// main.cpp — the data generator's entry point: writes every picture and sound of the game.
//
// Usage: paxgen DATA_DIR [FILE...]. With file names given (relative paths such as
// "gfx/atom.bmp"), only those are written. paxgen --icons DIR [FILE...] writes the desktop icons
// instead (the installed game's menu entry shows them; the game itself reads none). The output
// is the same bytes on every run. paxgen --list prints the path of every data file it writes
// (tools/datafiles.h lists them), one a line.

#include "datafile.h"

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// Creates every folder on the way to path's file.
static void makeParents(const std::string &path)
{
    for (size_t i = 1; i < path.size(); i++)
        if (path[i] == '/')
            mkdir(path.substr(0, i).c_str(), 0755);
}

int main(int argc, char **argv)
{
    if (argc == 2 && !strcmp(argv[1], "--list")) {
        std::vector<DataFile> files;
        listPictures(files);
        listSounds(files);
        for (const DataFile &f : files)
            printf("%s\n", f.path.c_str());
        return 0;
    }
    bool icons = argc >= 2 && !strcmp(argv[1], "--icons");
    if (icons) {
        argv++;
        argc--;
    }
    if (argc < 2) {
        fprintf(stderr, "usage: %s [--icons] DIR [FILE...] | --list\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    std::vector<DataFile> files;
    if (icons) {
        listIcons(files);
    } else {
        listPictures(files);
        listSounds(files);
    }

    int failures = 0;
    for (const DataFile &f : files) {
        bool wanted = argc == 2;
        for (int i = 2; i < argc && !wanted; i++)
            wanted = f.path == argv[i];
        if (!wanted)
            continue;
        std::string full = root + "/" + f.path;
        makeParents(full);
        if (!f.make(full)) {
            fprintf(stderr, "paxgen: could not write %s\n", full.c_str());
            failures++;
        }
    }
    return failures ? 1 : 0;
}
