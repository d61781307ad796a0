#!/usr/bin/env bash
# The game's frame at the spawn on given levels: bench_frame's shippedLevel
# case (the game's own frame function: level, lights, post pass, HUD, looking
# along the course) run once per level, each next to a bare window's clear and
# swap in the same process ("x_bare").
#
#   xvfb-run -a -s "-screen 0 1280x768x24" bench/scale_frame.sh BENCH_FRAME LEVEL_ROOT...
#
# BENCH_FRAME is build/bench/bench/render/bench_frame; each LEVEL_ROOT is a
# folder holding assets/models/level.obj (the project itself for the shipped
# level, or a folder written by `tools/make_level.py --scale N --out FOLDER`).
# bench_frame finds its level by climbing from its own folder, so each level is
# drawn from a throwaway copy: the binary, the project-root marker, the
# project's shaders and font, and the level's models and textures.
set -eu

bench="$1"
shift
source_root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for level_root in "$@"; do
  tree="$work/frame"
  rm -rf "$tree"
  mkdir -p "$tree/assets"
  cp "$bench" "$tree/bench_frame"
  touch "$tree/CMakeLists.txt"
  cp -r "$source_root/assets/shaders" "$source_root/assets/fonts" "$tree/assets/"
  cp -r "$level_root/assets/models" "$level_root/assets/textures" "$tree/assets/"
  line="$("$tree/bench_frame" --benchmark_filter='shippedLevel/1/1/' 2>/dev/null | grep '^shippedLevel')"
  frame="$(echo "$line" | awk '{print $2, $3}')"
  ratio="$(echo "$line" | grep -o 'x_bare=[0-9.]*')"
  echo "$level_root: frame $frame, $ratio"
done
