#!/usr/bin/env bash
# Renders the program's icon, volute.svg, to the PNG sizes of the hicolor
# theme (hicolor/SIZExSIZE/apps/volute.png) and to volute.png, the 32 x 32
# icon compiled into the window. The PNGs are committed: building does not
# need this script. Needs rsvg-convert (librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")"

for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "hicolor/${size}x${size}/apps"
  rsvg-convert -w "$size" -h "$size" volute.svg -o "hicolor/${size}x${size}/apps/volute.png"
done
cp hicolor/32x32/apps/volute.png volute.png
