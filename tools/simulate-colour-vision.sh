#!/bin/sh
# Shows a screenshot as players with the three common colour-vision deficiencies see it, to check
# that nothing on the HUD reads by hue alone. Each simulation is the full-strength matrix of
# Machado, Oliveira and Fernandes (2009), applied in linear RGB.
#
#   tools/simulate-colour-vision.sh SHOT.png OUT_DIR
#
# writes OUT_DIR/NAME-protanopia.png, -deuteranopia.png, -tritanopia.png and NAME-cvd.png, the
# original and the three side by side in a labelled 2 x 2 sheet. Needs ImageMagick.
set -eu
if [ $# -ne 2 ] || [ ! -f "$1" ]; then
    echo "usage: $0 SHOT.png OUT_DIR" >&2
    exit 2
fi
shot=$1
out=$2
name=$(basename "$shot" .png)
mkdir -p "$out"

simulate() { # kind, then the 3 x 3 matrix by rows
    kind=$1
    shift
    convert "$shot" -colorspace RGB -color-matrix "$*" -colorspace sRGB -strip \
        "$out/$name-$kind.png"
}
simulate protanopia    0.152286  1.052583 -0.204868  0.114503  0.786281  0.099216 \
                      -0.003882 -0.048116  1.051998
simulate deuteranopia  0.367322  0.860646 -0.227968  0.280085  0.672501  0.047413 \
                      -0.011820  0.042940  0.968881
simulate tritanopia    1.255528 -0.076749 -0.178779 -0.078411  0.930809  0.147602 \
                       0.004733  0.691367  0.303900

montage -font DejaVu-Sans -pointsize 18 -background '#202020' -fill white \
    -label 'as made' "$shot" \
    -label 'protanopia (no red cones)' "$out/$name-protanopia.png" \
    -label 'deuteranopia (no green cones)' "$out/$name-deuteranopia.png" \
    -label 'tritanopia (no blue cones)' "$out/$name-tritanopia.png" \
    -tile 2x2 -geometry +6+6 -strip "$out/$name-cvd.png"
echo "$out/$name-cvd.png"
