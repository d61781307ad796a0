#!/usr/bin/env bash
# The gate's edges without and with the post pass's edge smoothing, from the
# game's own frame of the shipped level (bench_frame's shippedLevel cases 1/0
# and 1/1), as one picture: left without, right with; above the gate's inner
# corner against the sky, below its leg against the floor. Needs ImageMagick.
#
#   xvfb-run -a -s "-screen 0 1280x768x24" bench/edge_crops.sh BENCH_FRAME OUT.png
set -eu

bench="$1"
out="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

VELORUN_FRAME_PPM="$work" "$bench" --benchmark_filter='shippedLevel/1/' --benchmark_min_time=0.1 >/dev/null
for smoothing in 0 1; do
  frame="$work/shippedLevel-1-$smoothing.ppm"
  convert "$frame" -crop 120x80+150+60 +repage -filter point -resize 400% "$work/corner-$smoothing.png"
  convert "$frame" -crop 120x80+1020+440 +repage -filter point -resize 400% "$work/leg-$smoothing.png"
done
convert \( "$work/corner-0.png" "$work/corner-1.png" -bordercolor white -border 4 +append \) \
  \( "$work/leg-0.png" "$work/leg-1.png" -bordercolor white -border 4 +append \) -append "$out"
echo "$out"
