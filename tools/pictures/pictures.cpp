// pictures.cpp — the list of every picture the game reads: file name, painter and how each is
// stored (key colour, dithering strength); and the list of the desktop's icons.

#include "datafile.h"
#include "pictures/pictures.h"

// One entry of the list: the painter's canvas reduced to 8 bits and written to the full path.
static DataFile picture(const std::string &path, Canvas (*paint)(), Key key, float dither)
{
    return DataFile{path, [paint, key, dither](const std::string &full) {
                        return saveIndexed(full, paint(), key, dither);
                    }};
}

// Every picture of the game, in the order the game loads them, the window's icon, then the ten
// backgrounds.
void listPictures(std::vector<DataFile> &files)
{
    files.push_back(picture("gfx/ravodiduz_16x16.bmp", paintFont, KEY_RED, 0));
    files.push_back(picture("gfx/atom.bmp", paintAtom, KEY_BLACK, 12));
    files.push_back(picture("gfx/logo.bmp", paintLogo, KEY_BLACK, 8));
    files.push_back(picture("gfx/text.bmp", paintMenu, KEY_WHITE, 0));
    files.push_back(picture("gfx/boss.bmp", paintBoss, KEY_BLACK, 12));
    files.push_back(picture("gfx/fire.bmp", paintFire, KEY_BLACK, 12));
    files.push_back(picture("gfx/farmgirl.bmp", paintFarmGirl, KEY_NONE, 14));
    files.push_back(DataFile{"gfx/icon.bmp", [](const std::string &full) {
                                 return saveIndexed(full, paintIcon(32), KEY_BLACK, 0);
                             }});
    for (int n = 1; n <= 10; n++) {
        std::string path = "gfx/b/background" + std::to_string(n) + ".bmp";
        files.push_back(DataFile{path, [n](const std::string &full) {
                                     return saveIndexed(full, paintBackground(n), KEY_NONE, 14);
                                 }});
    }
}

// The icon of the installed game's menu entry at the sizes desktops look for, the window icon's
// marker drawn at each size (not scaled from one picture), in the folders of the icon theme.
void listIcons(std::vector<DataFile> &files)
{
    for (int size : {32, 64, 128}) {
        std::string n = std::to_string(size);
        files.push_back(DataFile{n + "x" + n + "/apps/paxteron.png", [size](const std::string &full) {
                                     return savePng(full, paintIcon(size));
                                 }});
    }
}
