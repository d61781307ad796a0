#!/usr/bin/env bash
# Start to first frame of the real game on a given level, in seconds: the
# time from launching the game until its window shows something other than
# the empty black screen (the first frame looks down at the start platform).
#
#   xvfb-run -a -s "-screen 0 1280x768x24" bench/scale_startup.sh GAME LEVEL_ROOT...
#
# GAME is the game's binary (build/bench/src/app/velorun); each LEVEL_ROOT is
# a folder holding assets/models/level.obj (the project itself for the shipped
# level, or a folder written by `tools/make_level.py --scale N --out FOLDER`).
# The game loads only assets/models/level.obj, found by climbing from its own
# folder, so each level is played from a throwaway copy of the game: the binary,
# the project-root marker, the project's shaders and font, and the level's
# models and textures. Prints one line per level: the median of RUNS starts,
# then every start. The screen is looked at about every 50 ms.
set -u

runs="${RUNS:-3}"
game="$1"
shift
source_root="$(cd "$(dirname "$0")/.." && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

centre_pixel() {
  timeout 10 import -window root -depth 8 -crop "1x1+640+384" txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

for level_root in "$@"; do
  tree="$work/game"
  rm -rf "$tree"
  mkdir -p "$tree/assets" "$tree/data"
  cp "$game" "$tree/velorun"
  touch "$tree/CMakeLists.txt"
  cp -r "$source_root/assets/shaders" "$source_root/assets/fonts" "$tree/assets/"
  cp -r "$level_root/assets/models" "$level_root/assets/textures" "$tree/assets/"

  times=()
  for _ in $(seq 1 "$runs"); do
    start="$(date +%s.%N)"
    XDG_DATA_HOME="$tree/data" "$tree/velorun" </dev/null >"$work/out" 2>"$work/err" &
    pid=$!
    shown=""
    for _ in $(seq 1 1200); do
      case "$(centre_pixel)" in "" | "0 0 0") sleep 0.05 ;; *) shown="$(date +%s.%N)"; break ;; esac
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -n "$shown" ] || { echo "$level_root: no frame within a minute" >&2; cat "$work/err" >&2; exit 1; }
    times+=("$(echo "$shown - $start" | bc)")
  done
  median="$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")"
  echo "$level_root: start to first frame ${median} s (runs: ${times[*]})"
done
