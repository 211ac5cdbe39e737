// pictures.cpp — the list of every picture the game reads: file name, painter and how each is
// stored (key colour, dithering strength); and the list of the desktop's icons.

#include "datafile.h"
#include "datafiles.h"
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
    // How each of DATA_PICTURES is painted and stored, in that list's order.
    static const struct {
        Canvas (*paint)();
        Key key;
        float dither;
    } PICTURES[] = {{paintFont, KEY_RED, 0},      {paintAtom, KEY_BLACK, 12}, {paintLogo, KEY_BLACK, 8},
                    {paintMenu, KEY_WHITE, 0},    {paintBoss, KEY_BLACK, 12}, {paintFire, KEY_BLACK, 12},
                    {paintFarmGirl, KEY_NONE, 14}};
    static_assert(DATA_COUNT(PICTURES) == DATA_COUNT(DATA_PICTURES), "one painter per picture");
    for (size_t i = 0; i < DATA_COUNT(PICTURES); i++)
        files.push_back(picture(DATA_PICTURES[i], PICTURES[i].paint, PICTURES[i].key, PICTURES[i].dither));
    files.push_back(DataFile{DATA_ICON, [](const std::string &full) {
                                 return saveIndexed(full, paintIcon(32), KEY_BLACK, 0);
                             }});
    for (int n = 1; n <= (int)DATA_COUNT(DATA_BACKGROUNDS); n++) {
        files.push_back(DataFile{DATA_BACKGROUNDS[n - 1], [n](const std::string &full) {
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
