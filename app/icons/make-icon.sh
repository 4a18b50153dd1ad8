#!/usr/bin/env bash
# Draws the program's icon, volute.png: a red rocket with blue fins and a
# yellow flame, climbing to the upper right. Drawn at 256 x 256 (units of
# 1/8 pixel) and brought down to 32 x 32 in 16 colours. Needs ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"

# The rocket stands upright around the centre (0, 0), nose up, then the whole
# drawing is turned 40 degrees clockwise.
rocket="translate 128,128 rotate 40
  fill '#ffd800' stroke '#ff7a00' stroke-width 8
  polygon -20,64 0,120 20,64
  stroke none fill '#1040c0'
  polygon -28,8 -60,64 -28,56
  polygon 28,8 60,64 28,56
  fill '#e02020' stroke '#600000' stroke-width 8
  path 'M 0,-116 C 28,-88 32,-48 28,0 L 28,64 L -28,64 L -28,0 C -32,-48 -28,-88 0,-116 Z'
  fill '#ffffff' stroke '#600000' stroke-width 6
  circle 0,-40 0,-22"

convert -size 256x256 xc:none -draw "$rocket" \
  -filter Box -resize 32x32 -colors 16 PNG8:volute.png
