#!/bin/bash
# contact_sheet.sh — every generated picture, and a few frames of each animation sheet, in one
# PNG for looking at the art at a glance; key colours show as a dark slate blue, apart from the
# pictures' own dark outlines.
# usage: tools/pictures/contact_sheet.sh DATA_DIR [OUT.png]   (DATA_DIR holds gfx/ as paxgen writes it)
set -eu
source "$(dirname "$0")/../../bench/common.sh"
G=${1:?usage: contact_sheet.sh DATA_DIR [OUT.png]}/gfx OUT=${2:-contact_sheet.png}
pax_tools convert=imagemagick
pax_scratch sheet
T=$work BG='#2a3350'

# piece PICTURE KEY SCALE NAME: the picture with its key colour (exactly) replaced, enlarged.
piece() { convert "$G/$1" -fill "$BG" -opaque "$2" -scale "$3" "$T/$4.png"; }
# The font's 59 cells in 4 rows of 15.
piece ravodiduz_16x16.bmp '#ff0000' 100% font
for r in 0 1 2 3; do convert "$T/font.png" -crop "240x16+$((240 * r))+0" +repage -background "$BG" -extent 240x16 "$T/font$r.png"; done
convert "$T"/font[0-3].png -append -scale 300% "$T/A_font.png"
# The sprites and the window's icon, each at its own size.
for p in "logo.bmp #000000 200% B_logo" "text.bmp #ffffff 300% C_text" "atom.bmp #000000 300% D_atom" \
         "icon.bmp #000000 400% D_icon" "boss.bmp #000000 100% E_boss" "fire.bmp #000000 200% F_fire"; do piece $p; done
# The title animation: five frames across the swing.
for f in 0 20 39 58 78; do
  convert "$G/farmgirl.bmp" -crop "264x198+$((264 * (f % 10)))+$((198 * (f / 10)))" +repage "$T/girl$(printf %02d $f).png"
done
convert "$T"/girl*.png +append "$T/G_girl.png"
# The backgrounds at half size, in level order.
for n in $(seq 10); do convert "$G/b/background$n.bmp" -resize 50% "$T/bg$(printf %02d $n).png"; done
convert "$T"/bg0[1-5].png +append "$T/H_bg1.png"
convert "$T"/bg0[6-9].png "$T/bg10.png" +append "$T/I_bg2.png"

# over PICTURE WxH+X+Y KEY +X+Y: adds to `layers` a cut of a picture, its key colour transparent,
# placed over what is there.
over() { layers+=(\( "$G/$1" -crop "$2" +repage -transparent "$3" \) -geometry "$4" -composite); }
# The title screen as the game composes it: animation frame 39, logo, menu lines.
layers=(\( "$G/farmgirl.bmp" -crop 264x198+2376+594 +repage \) -geometry +28+21 -composite
        \( "$G/logo.bmp" -transparent black \) -geometry +0+60 -composite)
for line in 0:100 11:120 22:140; do over text.bmp "133x10+0+${line%:*}" white "+40+${line#*:}"; done
convert -size 320x240 xc:black "${layers[@]}" -scale 200% "$T/J_title.png"
# A play scene: the top of level 6's picture with the boss, the player, two henchmen and a status
# text over it, to judge how the sprites and the font read over a background.
layers=()
for o in "boss.bmp 128x126+128+0 black +150+40" "atom.bmp 35x34+35+0 black +40+150" "fire.bmp 30x60+0+0 black +90+140" \
         "fire.bmp 30x60+60+60 black +250+160" "ravodiduz_16x16.bmp 16x16+384+0 red +8+8" \
         "ravodiduz_16x16.bmp 16x16+272+0 red +24+8" "ravodiduz_16x16.bmp 16x16+80+0 red +40+8"; do over $o; done
convert "$G/b/background6.bmp" -crop 320x240+0+0 +repage "${layers[@]}" -scale 200% "$T/K_play.png"

convert -background '#111' "$T/A_font.png" "$T/B_logo.png" "$T/C_text.png" \
  \( "$T/J_title.png" "$T/K_play.png" -background '#111' +append \) \
  \( "$T/D_atom.png" "$T/D_icon.png" "$T/E_boss.png" "$T/F_fire.png" -background '#111' -gravity north +append \) \
  "$T/G_girl.png" "$T/H_bg1.png" "$T/I_bg2.png" -gravity northwest -splice 0x8 -append +repage "$OUT"
echo "$OUT"
