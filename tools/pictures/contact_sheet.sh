#!/bin/sh
# contact_sheet.sh — composes every generated picture, and a few frames of each animation sheet,
# into one PNG for looking at the art at a glance.
#
# Usage: tools/pictures/contact_sheet.sh DATA_DIR [OUT.png]   (DATA_DIR holds gfx/ as paxgen writes it)
# Needs ImageMagick's convert and montage. Key colours are shown as a dark slate blue so that
# transparency stands out from the pictures' own dark outlines.
set -e
DATA=${1:?usage: contact_sheet.sh DATA_DIR [OUT.png]}
OUT=${2:-contact_sheet.png}
G=$DATA/gfx
T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
BG='#2a3350'

# Key colours replaced by the slate blue; -opaque matches the exact key only.
unkey() { convert "$1" -fill "$BG" -opaque "$2" "$3"; }

# Font: the 59 cells in 4 rows of 15, three times the size.
unkey "$G/ravodiduz_16x16.bmp" '#ff0000' "$T/font.png"
for r in 0 1 2 3; do
  convert "$T/font.png" -crop "240x16+$((240 * r))+0" +repage -background "$BG" -extent 240x16 "$T/font$r.png"
done
convert "$T/font0.png" "$T/font1.png" "$T/font2.png" "$T/font3.png" -append -scale 300% "$T/A_font.png"

unkey "$G/logo.bmp" '#000000' "$T/logo.png"
convert "$T/logo.png" -scale 200% "$T/B_logo.png"
unkey "$G/text.bmp" '#ffffff' "$T/text.png"
convert "$T/text.png" -scale 300% "$T/C_text.png"
unkey "$G/atom.bmp" '#000000' "$T/atom.png"
convert "$T/atom.png" -scale 300% "$T/D_atom.png"
# The window's icon, four times the size.
unkey "$G/icon.bmp" '#000000' "$T/icon.png"
convert "$T/icon.png" -scale 400% "$T/D_icon.png"
unkey "$G/boss.bmp" '#000000' "$T/E_boss.png"
unkey "$G/fire.bmp" '#000000' "$T/fire.png"
convert "$T/fire.png" -scale 200% "$T/F_fire.png"

# Title animation: five frames across the swing, 0, 20, 39, 58 and 78.
for f in 0 20 39 58 78; do
  convert "$G/farmgirl.bmp" -crop "264x198+$((264 * (f % 10)))+$((198 * (f / 10)))" +repage "$T/girl$(printf %02d $f).png"
done
convert "$T"/girl*.png +append "$T/G_girl.png"

# Backgrounds at half size, in level order.
for n in 1 2 3 4 5 6 7 8 9 10; do
  convert "$G/b/background$n.bmp" -resize 50% "$T/bg$(printf %02d $n).png"
done
convert "$T"/bg0[1-5].png +append "$T/H_bg1.png"
convert "$T"/bg0[6-9].png "$T/bg10.png" +append "$T/I_bg2.png"

# The title screen as the game composes it: animation frame 39, logo, menu lines.
convert -size 320x240 xc:black \
  \( "$G/farmgirl.bmp" -crop 264x198+2376+594 +repage \) -geometry +28+21 -composite \
  \( "$G/logo.bmp" -transparent black \) -geometry +0+60 -composite \
  \( "$G/text.bmp" -crop 133x10+0+0 +repage -transparent white \) -geometry +40+100 -composite \
  \( "$G/text.bmp" -crop 133x10+0+11 +repage -transparent white \) -geometry +40+120 -composite \
  \( "$G/text.bmp" -crop 133x10+0+22 +repage -transparent white \) -geometry +40+140 -composite \
  -scale 200% "$T/J_title.png"

# A play scene: the top of level 6's picture with the boss, the player and two henchmen over it
# and a status text, to judge how the sprites and the font read over a background.
convert "$G/b/background6.bmp" -crop 320x240+0+0 +repage \
  \( "$G/boss.bmp" -crop 128x126+128+0 +repage -transparent black \) -geometry +150+40 -composite \
  \( "$G/atom.bmp" -crop 35x34+35+0 +repage -transparent black \) -geometry +40+150 -composite \
  \( "$G/fire.bmp" -crop 30x60+0+0 +repage -transparent black \) -geometry +90+140 -composite \
  \( "$G/fire.bmp" -crop 30x60+60+60 +repage -transparent black \) -geometry +250+160 -composite \
  \( "$G/ravodiduz_16x16.bmp" -crop 16x16+384+0 +repage -transparent red \) -geometry +8+8 -composite \
  \( "$G/ravodiduz_16x16.bmp" -crop 16x16+272+0 +repage -transparent red \) -geometry +24+8 -composite \
  \( "$G/ravodiduz_16x16.bmp" -crop 16x16+80+0 +repage -transparent red \) -geometry +40+8 -composite \
  -scale 200% "$T/K_play.png"

convert -background '#111' "$T/A_font.png" "$T/B_logo.png" "$T/C_text.png" \
  \( "$T/J_title.png" "$T/K_play.png" -background '#111' +append \) \
  \( "$T/D_atom.png" "$T/D_icon.png" "$T/E_boss.png" "$T/F_fire.png" -background '#111' -gravity north +append \) \
  "$T/G_girl.png" "$T/H_bg1.png" "$T/I_bg2.png" -gravity northwest -splice 0x8 -append +repage "$OUT"
echo "$OUT"
