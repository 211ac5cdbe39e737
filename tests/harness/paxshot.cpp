// paxshot.cpp — the screen checks of screen.h for shell tests: reads a screenshot (a BMP) and
// answers one question about it through its output and exit status.
//
//   paxshot size SHOT                       prints "W H"
//   paxshot bands SHOT                      0 when the game picture's left and right bands
//                                           (outside the centred 320 columns) are all black
//   paxshot text SHOT FONT X Y TEXT         0 when TEXT in the font stands at game (X, Y)
//   paxshot picture SHOT PIC X Y R G B      0 when PIC (key colour R G B) stands at game (X, Y)
//   paxshot menu SHOT MENUPIC               prints the shake of each of the three menu lines,
//                                           "?" for a line that is not where it belongs
//   paxshot enlarged SHOT PIC N X Y [PX PY PW PH]
//                                           0 when SHOT is PIC (or its rectangle PX PY PW PH)
//                                           enlarged N times at (X, Y), exactly, on black
//   paxshot enlarged565 ...                 the same, colours compared as 5-6-5 values
// Exit status 1 is a "no", 2 a usage or file error.

#include "screen.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Loads a picture or ends with status 2.
static Picture mustLoad(const char *path)
{
    Picture p = loadPicture(path);
    if (!p.ok()) {
        fprintf(stderr, "paxshot: cannot read %s\n", path);
        exit(2);
    }
    return p;
}

// Prints the usage and ends with status 2.
static int usage()
{
    fputs("usage: paxshot size|bands|text|picture|menu|enlarged|enlarged565 SHOT ...\n", stderr);
    return 2;
}

// Answers the one question the command line asks about a screenshot.
int main(int argc, char **argv)
{
    if (argc < 3)
        return usage();
    const char *what = argv[1];
    Picture shot = mustLoad(argv[2]);
    if (!strcmp(what, "size") && argc == 3) {
        printf("%d %d\n", shot.w, shot.h);
        return 0;
    }
    if (!strcmp(what, "bands") && argc == 3) {
        int left = gameOriginX(shot);
        int n = nonBlackPixels(shot, 0, 0, left - 1, shot.h - 1) +
                nonBlackPixels(shot, left + 320, 0, shot.w - 1, shot.h - 1);
        printf("%d pixels not black in the bands\n", n);
        return left > 0 && n == 0 ? 0 : 1;
    }
    if (!strcmp(what, "text") && argc == 7) {
        Picture font = mustLoad(argv[3]);
        int n = textMismatches(shot, font, atoi(argv[4]), atoi(argv[5]), argv[6]);
        printf("%d pixels differ\n", n);
        return n == 0 ? 0 : 1;
    }
    if (!strcmp(what, "picture") && argc == 9) {
        Picture pic = mustLoad(argv[3]);
        Rgb key = {(uint8_t)atoi(argv[6]), (uint8_t)atoi(argv[7]), (uint8_t)atoi(argv[8])};
        int n = pictureMismatches(shot, pic, 0, 0, pic.w, pic.h, atoi(argv[4]), atoi(argv[5]), key);
        printf("%d pixels differ\n", n);
        return n == 0 ? 0 : 1;
    }
    bool as565 = !strcmp(what, "enlarged565");
    if ((as565 || !strcmp(what, "enlarged")) && (argc == 7 || argc == 11)) {
        Picture pic = mustLoad(argv[3]);
        if (argc == 11)
            pic = cropped(pic, atoi(argv[7]), atoi(argv[8]), atoi(argv[9]), atoi(argv[10]));
        int n = enlargedMismatches(shot, pic, atoi(argv[4]), atoi(argv[5]), atoi(argv[6]), as565);
        if (n < 0)
            printf("the enlarged picture does not fit the %dx%d shot\n", shot.w, shot.h);
        else
            printf("%d pixels differ\n", n);
        return n == 0 ? 0 : 1;
    }
    if (!strcmp(what, "menu") && argc == 4) {
        Picture menu = mustLoad(argv[3]);
        for (int line = 0; line < 3; line++) {
            int shake = menuLineShake(shot, menu, line);
            if (shake == kNoLine)
                printf(line ? " ?" : "?");
            else
                printf(line ? " %d" : "%d", shake);
        }
        printf("\n");
        return 0;
    }
    return usage();
}
