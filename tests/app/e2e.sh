#!/usr/bin/env bash
# End-to-end checks of the real game binary: e2e.sh CHECK PATH-TO-VELORUN.
# Needs an X server in DISPLAY (the test run is wrapped in xvfb-run) for the
# window check; every wait is bounded and the game is killed if it hangs.
set -uo pipefail
check="$1"
game="$2"
work="$(mktemp -d)"
game_pid=""
stray="" # a file the install check leaves in the source tree's assets/ for its run
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then
    kill -9 "$game_pid" 2>/dev/null
  fi
  [ -z "$stray" ] || rm -f "$stray"
  rm -rf "$work"
}
trap cleanup EXIT
# The game's leak check at exit (sanitizer builds) sees only the GL driver's
# unloaded allocations; see tests/app/CMakeLists.txt.
if [ "${VELORUN_E2E_GAME_LSAN:-}" = off ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
fi
# Kept runs and bests go here, never into the user's own data folder, and
# the settings come from here (none unless a check writes them), never from
# the user's own.
export XDG_DATA_HOME="$work/data"
export XDG_CONFIG_HOME="$work/config"
settings_file="$XDG_CONFIG_HOME/velorun/settings.json"
# The game's sound goes to OpenAL Soft's silent output, never to this
# machine's speakers, and a machine without a sound device reads the same:
# the checks of the sound point this at a configuration of their own.
export ALSOFT_CONF="$work/alsoft.conf"
printf '[general]\ndrivers = null\n' >"$ALSOFT_CONF"
runs_dir="$XDG_DATA_HOME/velorun/runs"
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
reference_run="$source_root/assets/runs/level.vrun"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_run EXPECTED-CODE EXPECTED-STDOUT EXPECTED-STDERR ARGS...: runs the
# game with no standard input (so a fatal wait ends at once).
expect_run() {
  local want_code="$1" want_out="$2" want_err="$3"
  shift 3
  timeout 20 "$game" "$@" </dev/null >"$work/out" 2>"$work/err"
  local code=$?
  [ "$code" -eq "$want_code" ] || fail "args [$*]: exit code $code, expected $want_code"
  [ "$(cat "$work/out"; echo x)" = "$want_out"x ] || fail "args [$*]: stdout was [$(cat "$work/out")]"
  [ "$(cat "$work/err"; echo x)" = "$want_err"x ] || fail "args [$*]: stderr was [$(cat "$work/err")]"
}

help_text='Allowed options:
  -h, --help           Show help message
  -f, --fullscreen     Run in fullscreen mode
  --width arg (=1280)  Window width - only applies when not fullscreen
  --height arg (=768)  Window height - only applies when not fullscreen
  --cheat              Cheat mode - enables F12 to cheat
  --replay arg         Watch a recorded run file (.vrun) instead of playing
  --version            Show the version and exit
  --runs               List the kept runs, newest first, and exit
  --level arg          Play this level file (a model in an assets folder) instead of the shipped course
  --board arg          The address of a leaderboard (https://HOST), with --join
  --join arg           Join the board as this name; finished runs are then sent to it
  --board-leave        Forget the joined board and exit

'

# Prints "r g b" of the screen pixel at x y.
pixel_at() {
  timeout 10 import -window root -depth 8 -crop "1x1+$1+$2" txt:- 2>/dev/null |
    sed -n 's/^0,0: *(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p'
}

near() { # near VALUE WANTED: within 3 of it
  [ "$1" -ge $(($2 - 3)) ] && [ "$1" -le $(($2 + 3)) ]
}

# Counts the near-white pixels (HUD text is pure white) in a screen box:
# white_pixels WIDTH HEIGHT X Y.
white_pixels() { pixels_where '(r>0.93 && g>0.93 && b>0.93)' "$@"; }
# "You win!" at 1280x768 is about 1,480 white pixels: its dark outline takes
# the half-covered ones at its edges.
win_white=1200

# Counts the pixels of the personal best's yellow: best_pixels WIDTH HEIGHT X Y.
best_pixels() { pixels_where '(r>0.85 && g>0.7 && b<0.55)' "$@"; }

# wait_for COUNTER LEAST TRIES WIDTH HEIGHT X Y: asks COUNTER (white_pixels,
# best_pixels) about a box every 0.25 s until it counts more than LEAST, at
# most TRIES times; prints the last count.
wait_for() {
  local counter="$1" least="$2" tries="$3" count=0
  shift 3
  for _ in $(seq 1 "$tries"); do
    count="$("$counter" "$@")"
    [ "${count:-0}" -gt "$least" ] && break
    sleep 0.25
  done
  echo "${count:-0}"
}

# pixels_where CONDITION WIDTH HEIGHT X Y: the screen pixels of a box that
# meet an imagemagick -fx condition.
pixels_where() {
  timeout 10 import -window root -depth 8 -crop "$2x$3+$4+$5" +repage png:- 2>/dev/null |
    convert png:- -fx "$1 ? 1 : 0" -format '%[fx:round(mean*w*h)]' info:- 2>/dev/null
}

# quad NAME Y X0 X1 Z0 Z1 FIRST-VERTEX MATERIAL: an OBJ object of one flat
# square facing up, its texture repeated four times, for made-up levels.
quad() {
  printf 'o %s\nv %s %s %s\nv %s %s %s\nv %s %s %s\nv %s %s %s\nvt 0 0\nvt 4 0\nvt 4 4\nvt 0 4\nusemtl %s\n' \
    "$1" "$3" "$2" "$5" "$4" "$2" "$5" "$4" "$2" "$6" "$3" "$2" "$6" "$8"
  local v=$7
  printf 'f %d/%d %d/%d %d/%d %d/%d\n' $v $v $((v + 1)) $((v + 1)) $((v + 2)) $((v + 2)) $((v + 3)) $((v + 3))
}

# wait_for_change PIXEL: the window's centre pixel once it is no longer
# PIXEL ("r g b"), asked every 0.25 s for at most 10 s; PIXEL when it never changed.
wait_for_change() {
  local now="$1"
  for _ in $(seq 1 40); do
    now="$(pixel_at 640 384)"
    [ "$now" != "$1" ] && break
    sleep 0.25
  done
  echo "$now"
}

# start_game: runs the game in the background and waits for its window.
start_game() {
  "$game" "$@" </dev/null >"$work/out" 2>"$work/err" &
  game_pid=$!
  window_id="$(timeout 15 xdotool search --sync --name '^Velorun$' | head -1)"
  [ -n "$window_id" ] || { fail "no window titled Velorun appeared"; cat "$work/out" >&2; exit 1; }
  # Keys sent before the first frame can miss the window (it may not be
  # mapped or focused yet, and slow builds take seconds to load the level):
  # wait until something other than the empty black screen is shown.
  for _ in $(seq 1 120); do
    case "$(pixel_at "${probe_x:-640}" "${probe_y:-384}")" in "" | "0 0 0") sleep 0.25 ;; *) break ;; esac
  done
  timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null
}

# quit_game: releases Escape and expects exit code 0.
quit_game() {
  timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null
  timeout 10 xdotool key Escape
  code=""
  for _ in $(seq 1 60); do
    if ! kill -0 "$game_pid" 2>/dev/null; then
      wait "$game_pid"
      code=$?
      break
    fi
    sleep 0.25
  done
  [ -n "$code" ] || fail "the game did not end after Escape"
  [ "${code:-1}" -eq 0 ] || fail "exit code ${code:-none} after Escape, expected 0"
  game_pid=""
}

case "$check" in
help)
  # Help alone, with other options, combined: the listing and nothing else,
  # before any window system is touched (no "GLFW was initialized.").
  expect_run 0 "$help_text" "" --help
  expect_run 0 "$help_text" "" -h --cheat --width 800
  expect_run 0 "$help_text" "" -fh
  expect_run 0 "$help_text" "" -xh
  # The release line, also before any window; help wins over it.
  expect_run 0 "velorun $VELORUN_VERSION
" "" --version --cheat
  expect_run 0 "$help_text" "" --version --help
  ;;
bad-options)
  expect_run 1 "" "invalid argument for --width: 'abc'
" --width abc
  expect_run 1 "" "missing argument for --width
" --height 600 --width
  expect_run 1 "" "invalid argument for --height: '1e3'
" --help --height=1e3
  # Sizes below one pixel are refused before the window system sees them.
  expect_run 1 "" "invalid argument for --width: '-5'
" --width -5
  expect_run 1 "" "invalid argument for --width: 'abc'
" --width abc --width 800
  ;;
window-size)
  # A size the GL cannot render stops start-up with one line naming the
  # limit and the option, before anything is drawn: no GL error follows it.
  [ -n "${DISPLAY:-}" ] || { echo "window-size check needs an X server (DISPLAY)" >&2; exit 1; }
  timeout 30 "$game" --width 40000 </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "--width 40000: exit code $code, expected 1"
  [ "$(cat "$work/err")" = "" ] || fail "--width 40000: stderr was [$(cat "$work/err")]"
  last="$(tail -n 1 "$work/out")"
  echo "$last" | grep -qE "^ERROR: Window width 40000 is more than this GL can render \(GL_MAX_[A-Z_]+ is [0-9]+\); choose a smaller --width$" ||
    fail "--width 40000: last line [$last]"
  [ "$(grep -c '^ERROR' "$work/out")" -eq 1 ] || fail "--width 40000: more than one ERROR line"
  if grep -q '^OpenGL Error' "$work/out"; then fail "--width 40000: GL errors were printed"; fi
  # A size from the settings file is changed there; the command line's
  # option still names itself over it.
  mkdir -p "$(dirname "$settings_file")"
  printf '{"width": 40000}\n' >"$settings_file"
  timeout 30 "$game" </dev/null >"$work/out" 2>"$work/err"
  last="$(tail -n 1 "$work/out")"
  [ "$last" = "${last%\"width\" in $settings_file}" ] && fail "width 40000 in the settings: last line [$last]"
  echo "$last" | grep -qE '^ERROR: Window width 40000 is more than this GL can render .*\); choose a smaller "width" in ' ||
    fail "width 40000 in the settings: last line [$last]"
  timeout 30 "$game" --width 50000 </dev/null >"$work/out" 2>"$work/err"
  last="$(tail -n 1 "$work/out")"
  [ "$last" = "${last%choose a smaller --width}" ] && fail "--width over the settings: last line [$last]"
  rm -f "$settings_file"
  ;;
no-display)
  env -u DISPLAY -u WAYLAND_DISPLAY timeout 20 "$game" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "no display: exit code $code, expected 1"
  [ "$(wc -l <"$work/out")" -eq 2 ] || fail "no display: expected two lines, got [$(cat "$work/out")]"
  grep -qE '^GLFW error [0-9]+: .+' <(sed -n 1p "$work/out") || fail "no display: first line [$(sed -n 1p "$work/out")]"
  [ "$(sed -n 2p "$work/out")" = "ERROR: Failed to init GLFW" ] || fail "no display: second line [$(sed -n 2p "$work/out")]"
  ;;
window)
  [ -n "${DISPLAY:-}" ] || { echo "window check needs an X server (DISPLAY)" >&2; exit 1; }
  start_game

  # The first frames may still be on their way: look a few times before
  # giving up. The view starts looking down at the level under the spawn;
  # straight up there is nothing but the clear colour.
  colour=""
  for _ in $(seq 1 40); do
    colour="$(pixel_at 640 384)"
    read -r r g b <<<"$colour"
    if [ -n "$colour" ] && ! { near "$r" 64 && near "$g" 115 && near "$b" 191; }; then
      break
    fi
    colour="wrong: $colour"
    sleep 0.25
  done
  case "$colour" in wrong*|"") fail "no level under the spawn ($colour)" ;; esac

  timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null
  for _ in $(seq 1 12); do
    timeout 10 xdotool mousemove_relative -- 0 -300
    sleep 0.1
  done
  colour=""
  for _ in $(seq 1 40); do
    colour="$(pixel_at 100 100)"
    read -r r g b <<<"$colour"
    if [ -n "$colour" ] && near "$r" 64 && near "$g" 115 && near "$b" 191; then
      break
    fi
    colour="wrong: $colour"
    sleep 0.25
  done
  case "$colour" in wrong*|"") fail "clear colour not on screen ($colour)" ;; esac

  quit_game

  # The start-up lines, in order (debug-output lines may come between).
  expected=("GLFW was initialized." "GLEW was initialized." "Framework was initialized.")
  last=0
  for line in "${expected[@]}"; do
    at="$(grep -nxF "$line" "$work/out" | head -1 | cut -d: -f1)"
    if [ -z "$at" ] || [ "$at" -le "$last" ]; then
      fail "start-up line '$line' missing or out of order"
    else
      last="$at"
    fi
  done
  if grep -q '^ERROR' "$work/out"; then fail "an ERROR line: $(cat "$work/out")"; fi
  ;;
hud)
  # The title and credits are centred a little above the middle, the timer
  # near the bottom left. The title shows from the first frames and is gone
  # once 5.5 s of frames have passed; the timer stays; F3 hides all text.
  [ -n "${DISPLAY:-}" ] || { echo "hud check needs an X server (DISPLAY)" >&2; exit 1; }
  start_game
  title_box=(400 140 440 220)
  timer_box=(280 90 30 630)
  title_white="$(wait_for white_pixels 2000 20 "${title_box[@]}")"
  [ "${title_white:-0}" -gt 2000 ] || fail "title not drawn in the first seconds ($title_white white pixels)"
  echo "title: $title_white white pixels" >&2
  timer_white="$(white_pixels "${timer_box[@]}")"
  [ "${timer_white:-0}" -gt 500 ] || fail "timer not drawn near the bottom left ($timer_white white pixels)"

  sleep 6
  gone=""
  for _ in $(seq 1 40); do
    after="$(white_pixels "${title_box[@]}")"
    if [ "${after:-999999}" -lt $((title_white / 20)) ]; then gone=yes; break; fi
    sleep 0.25
  done
  [ -n "$gone" ] || fail "title still there after 6 s ($after white pixels, $title_white at first)"
  timer_white="$(white_pixels "${timer_box[@]}")"
  [ "${timer_white:-0}" -gt 500 ] || fail "timer gone with the title ($timer_white white pixels)"

  timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null
  timeout 10 xdotool key F3
  hidden=""
  for _ in $(seq 1 20); do
    timer_white="$(white_pixels "${timer_box[@]}")"
    if [ "${timer_white:-999999}" -lt 50 ]; then hidden=yes; break; fi
    sleep 0.25
  done
  [ -n "$hidden" ] || fail "F3 did not hide the timer ($timer_white white pixels)"
  quit_game
  ;;
title-pixels)
  # e2e.sh title-pixels GAME WIDTH HEIGHT: prints the white pixels of the
  # title in a window of that size (its box scaled from 1280x768's).
  width="$3" height="$4"
  probe_x=$((width / 2)) probe_y=$((height / 2)) start_game --width "$width" --height "$height"
  box=($((400 * height / 768)) $((140 * height / 768)) $((width / 2 - 200 * height / 768)) $((220 * height / 768)))
  count="$(wait_for white_pixels $((2000 * height * height / 768 / 768)) 20 "${box[@]}")"
  # Nothing of the title leaks out of the scaled box.
  all="$(white_pixels "$width" "$((height / 2))" 0 0)"
  quit_game
  echo "$count $all"
  ;;
hud-sizes)
  # Text takes the same share of any window: the title's white pixels grow
  # with the window's height squared, and stay within their scaled box. The
  # largest window gets an X server of its own size.
  [ -n "${DISPLAY:-}" ] || { echo "hud-sizes check needs an X server (DISPLAY)" >&2; exit 1; }
  read -r base base_all < <("$0" title-pixels "$game" 1280 768 | grep -E "^[0-9]+ [0-9]+$" | tail -1)
  read -r small small_all < <("$0" title-pixels "$game" 640 384 | grep -E "^[0-9]+ [0-9]+$" | tail -1)
  read -r large large_all < <(xvfb-run -a -s "-screen 0 2560x1440x24" "$0" title-pixels "$game" 2560 1440 | grep -E "^[0-9]+ [0-9]+$" | tail -1)
  echo "title: $small / $base / $large white pixels at 640x384 / 1280x768 / 2560x1440" >&2
  [ "${base:-0}" -gt 2000 ] || fail "title not drawn at 1280x768 ($base)"
  # (1/2)^2 and (1440/768)^2 of it, give or take the edges' antialiasing:
  # the dark outline darkens the half-covered edge pixels, which are more of
  # a smaller text's, so the larger title's share grows a little beyond.
  [ "${small:-0}" -gt $((base * 10 / 100)) ] && [ "${small:-0}" -lt $((base * 35 / 100)) ] ||
    fail "title at 640x384: $small white pixels, against $base at 1280x768"
  [ "${large:-0}" -gt $((base * 300 / 100)) ] && [ "${large:-0}" -lt $((base * 450 / 100)) ] ||
    fail "title at 2560x1440: $large white pixels, against $base at 1280x768"
  for pair in "$base $base_all" "$small $small_all" "$large $large_all"; do
    read -r inside everywhere <<<"$pair"
    [ "${everywhere:-0}" -le $((inside + inside / 10 + 50)) ] || fail "title outside its box: $inside of $everywhere"
  done
  ;;
cheat)
  # F12 toggles debug mode only when the game was started with --cheat.
  [ -n "${DISPLAY:-}" ] || { echo "cheat check needs an X server (DISPLAY)" >&2; exit 1; }
  for args in "--cheat" ""; do
    # shellcheck disable=SC2086 # the empty case must pass no argument at all
    start_game $args
    timeout 10 xdotool windowfocus --sync "$window_id" 2>/dev/null
    timeout 10 xdotool key F12
    sleep 1
    quit_game
    toggles="$(grep -cxF "Toggled debug mode!" "$work/out")"
    if [ -n "$args" ]; then
      [ "$toggles" -eq 1 ] || fail "with --cheat, F12 printed the toggle line $toggles times"
    else
      [ "$toggles" -eq 0 ] || fail "without --cheat, F12 printed the toggle line $toggles times"
    fi
  done
  ;;
level-errors)
  # The game always loads assets/models/level.obj, found by climbing from its
  # binary to the folder holding CMakeLists.txt: give a copy of the binary a
  # tree of its own with a broken level in it. Each broken level is an
  # orderly stop: the reason on stderr, "ERROR: ..." on stdout, exit 1.
  [ -n "${DISPLAY:-}" ] || { echo "level check needs an X server (DISPLAY)" >&2; exit 1; }
  tree="$work/tree"
  mkdir -p "$tree/bin" "$tree/assets/models" "$tree/assets/fonts/oswald"
  : >"$tree/CMakeLists.txt"
  cp -r "$source_root/assets/shaders" "$tree/assets/"
  cp "$source_root/assets/fonts/oswald/Oswald-Regular.ttf" "$tree/assets/fonts/oswald/"
  cp "$game" "$tree/bin/velorun"
  game="$tree/bin/velorun"
  level="$tree/assets/models/level.obj"

  # expect_stop WHAT STDOUT-LAST-LINE STDERR: one run against the current level.
  expect_stop() {
    local before="$failures"
    timeout 30 "$game" </dev/null >"$work/out" 2>"$work/err"
    local code=$?
    [ "$code" -eq 1 ] || fail "$1: exit code $code, expected 1"
    [ "$(tail -n 1 "$work/out")" = "$2" ] || fail "$1: last stdout line [$(tail -n 1 "$work/out")]"
    [ "$(cat "$work/err"; echo x)" = "$3"x ] || fail "$1: stderr was [$(cat "$work/err")]"
    if [ "$failures" -ne "$before" ]; then
      echo "--- stdout ($1)" >&2; cat "$work/out" >&2
    fi
  }
  triangle=$'v 0 0 0\nv 3 0 0\nv 0 6 3\nf 1 2 3\n'

  expect_stop "no level" "ERROR: Could not find level file: assets/models/level.obj" ""

  printf 'f 1 2 3\n# a face with no vertices cannot be imported\n' >"$level"
  expect_stop "not importable" "ERROR: Failed to load level: $level" "ERROR::ASSIMP::level.obj: line 1: vertex index 1 is beyond the file's 0 vertices (OBJ: vertex index out of range)
	 Path: $level
"

  printf 'o Crate||{"ft":[1]}\n%s' "$triangle" >"$level"
  expect_stop "metadata of the wrong kind" "ERROR: Failed to load level: $level" \
    "Could not load object 'Crate||{\"ft\":[1]}' of level $level: [json.exception.type_error.302] type must be string, but is number
"

  printf 'o Wire\nv 0 0 0\nv 1 0 0\nl 1 2\n' >"$level"
  expect_stop "line faces" "ERROR: Failed to load level: $level" \
    "Could not load object 'Wire' of level $level: the mesh has point or line faces; only triangles are supported
"

  # A name that would retitle and clear the terminal reaches it escaped.
  printf 'o Wire\033]0;x\a\033[2J\nv 0 0 0\nv 1 0 0\nl 1 2\n' >"$level"
  expect_stop "control bytes in a name" "ERROR: Failed to load level: $level" \
    "Could not load object 'Wire\\u001b]0;x\\u0007\\u001b[2J' of level $level: the mesh has point or line faces; only triangles are supported
"
  ;;
runs)
  # Playing, restarting with Backspace and playing on keeps nothing: only a
  # run that reaches the goal is kept. A kept best shows above the timer and its speed.
  [ -n "${DISPLAY:-}" ] || { echo "runs check needs an X server (DISPLAY)" >&2; exit 1; }
  mkdir -p "$runs_dir"
  checksum="$(od -An -tx8 -j16 -N8 "$reference_run" | tr -d ' ')"
  cp "$reference_run" "$runs_dir/$checksum.best.vrun"
  start_game
  best_box=(260 40 40 588)
  shown="$(wait_for best_pixels 200 20 "${best_box[@]}")"
  [ "${shown:-0}" -gt 200 ] || fail "the personal best is not shown above the timer ($shown pixels)"
  timeout 10 xdotool keydown d
  sleep 1
  timeout 10 xdotool keyup d
  timeout 10 xdotool key BackSpace
  sleep 1
  timeout 10 xdotool keydown a key space
  sleep 1
  timeout 10 xdotool keyup a
  timeout 10 xdotool key BackSpace
  sleep 0.5
  quit_game
  kept="$(find "$runs_dir" -type f -name "*.vrun" ! -name "$checksum.best.vrun" | wc -l)"
  [ "$kept" -eq 0 ] || fail "unfinished runs were kept: $(ls "$runs_dir")"
  cmp -s "$reference_run" "$runs_dir/$checksum.best.vrun" || fail "the best run was changed"
  if grep -q . "$work/err"; then fail "warnings: $(cat "$work/err")"; fi
  ;;
replay)
  # The reference run watched in the window ends on the win text, at its
  # recorded pace (15 s of run time), whatever the frame rate.
  [ -n "${DISPLAY:-}" ] || { echo "replay check needs an X server (DISPLAY)" >&2; exit 1; }
  # Kept as a run and as the best: --runs lists it, and its name alone is
  # enough to watch it.
  mkdir -p "$runs_dir"
  checksum="$(od -An -tx8 -j16 -N8 "$reference_run" | tr -d ' ')"
  name="$checksum-20261215-101502.vrun"
  cp "$reference_run" "$runs_dir/$name"
  cp "$reference_run" "$runs_dir/$checksum.best.vrun"
  cp "$reference_run" "$runs_dir/$checksum-20261214-235959.vrun"
  printf 'x' >>"$runs_dir/$checksum-20261214-235959.vrun"
  expect_run 0 "$name  Molten Crossing  00:14.214  best
$checksum-20261214-235959.vrun  Molten Crossing  cannot be read: corrupt run file: 1 bytes after the end of the run
" "" --runs
  start_game --replay "$name"
  # In the personal best's place: how far the run has been played.
  progress="$(wait_for best_pixels 200 20 260 40 40 588)"
  [ "${progress:-0}" -gt 200 ] || fail "no replay progress above the timer ($progress pixels)"
  win_box=(400 56 440 384)
  white="$(wait_for white_pixels "$win_white" 240 "${win_box[@]}")"
  [ "$white" -gt "$win_white" ] || fail "the watched run did not end on the win text ($white white pixels)"
  quit_game
  [ "$(ls "$runs_dir" | wc -l)" -eq 3 ] || fail "watching kept a run: $(ls "$runs_dir")"
  ;;
replay-courses)
  # Each shipped course's reference run is watched without --level: the
  # game finds its course by the run's checksum and starts on it (the
  # shortest is watched to its "You win!").
  [ -n "${DISPLAY:-}" ] || { echo "replay-courses check needs an X server (DISPLAY)" >&2; exit 1; }
  for run in "$source_root"/assets/runs/*.vrun; do
    start_game --replay "$run"
    progress="$(wait_for best_pixels 200 20 260 40 40 588)"
    [ "${progress:-0}" -gt 200 ] || fail "$(basename "$run"): no replay progress above the timer ($progress pixels)"
    if [ "$(basename "$run")" = first-steps.vrun ]; then
      white="$(wait_for white_pixels "$win_white" 240 400 56 440 384)"
      [ "$white" -gt "$win_white" ] || fail "first-steps.vrun did not end on the win text ($white white pixels)"
      # The timeline above the bottom edge, played to its end: lit all along.
      # The outline takes the dashes' edges: lit, they gave 250 yellow pixels
      # here in one clean run (over 300 before the outline).
      lit="$(wait_for best_pixels 150 20 520 24 380 656)"
      [ "${lit:-0}" -gt 150 ] || fail "first-steps.vrun: the timeline is not lit to its end (${lit:-0} pixels)"
    fi
    quit_game
    if grep -q . "$work/err"; then fail "$(basename "$run"): stderr was [$(cat "$work/err")]"; fi
  done
  ;;
level-maker)
  # A level outside the project, played with --level: edited and loaded
  # again with F5, then a run kept under the edited level's checksum that
  # velorun-sim replays as recorded.
  [ -n "${DISPLAY:-}" ] || { echo "level-maker check needs an X server (DISPLAY)" >&2; exit 1; }
  sim="$3"
  maker="$work/maker/assets"
  mkdir -p "$maker/models" "$maker/textures"
  cp "$source_root/assets/textures/platform.png" "$source_root/assets/textures/goal.png" "$maker/textures/"
  printf 'newmtl floor\nmap_Kd platform.png\nnewmtl goal\nmap_Kd goal.png\n' >"$maker/models/course.mtl"
  # Strafing right (D) from the spawn reaches the goal: no turning needed.
  course() {
    echo "mtllib course.mtl"
    quad 'Floor||{"route":[[0,0.1,0],[22,0.1,0]]}' 1 -6 30 -6 6 1 floor
    quad 'Goal||{"ft":["GOAL"]}' 0.999 16 29 -3 3 5 goal
    # The edit: a plate under the spawn, where the view starts looking.
    [ "${1:-}" = plate ] && quad Plate 0.995 -1 1 -1 1 9 goal
  }
  level="$maker/models/course.obj"
  course >"$level"
  start_game --level "$level"
  sleep 2
  before="$(pixel_at 640 384)"
  course plate >"$level"
  timeout 10 xdotool key F5
  after="$(wait_for_change "$before")"
  [ "$after" != "$before" ] || fail "F5 did not show the edited level (the view still shows $before)"
  if grep -q . "$work/err"; then fail "F5: $(cat "$work/err")"; fi

  timeout 10 xdotool key BackSpace
  timeout 10 xdotool keydown d
  win_box=(400 56 440 384)
  white="$(wait_for white_pixels "$win_white" 40 "${win_box[@]}")"
  timeout 10 xdotool keyup d
  [ "$white" -gt "$win_white" ] || fail "the edited level was not finished ($white white pixels)"
  quit_game
  run="$(find "$runs_dir" -type f -name '*.vrun' ! -name '*.best.vrun' | head -1)"
  [ -n "$run" ] || fail "the finished run was not kept: $(ls "$runs_dir" 2>&1)"
  if [ -n "$run" ]; then
    timeout 60 "$sim" "$level" --replay "$run" >"$work/sim" 2>&1 || fail "velorun-sim: $(cat "$work/sim")"
    grep -q ", as recorded" "$work/sim" || fail "the kept run does not replay as recorded: $(cat "$work/sim")"
    # The runs folder remembers the level: --runs names it, and the run is
    # watched without --level, to its "You win!".
    expect_run 0 "$(basename "$run")  course.obj  $(sed -n 's/^goal reached in \([0-9:.]*\).*/\1/p' "$work/sim")  best
" "" --runs
    start_game --replay "$run"
    white="$(wait_for white_pixels "$win_white" 240 "${win_box[@]}")"
    [ "$white" -gt "$win_white" ] || fail "the kept run watched without --level did not end on the win text ($white white pixels)"
    quit_game
    if grep -q . "$work/err"; then fail "watched without --level: $(cat "$work/err")"; fi
    # Edited since, the remembered file is not the run's level any more.
    cp "$level" "$work/course.obj.saved"
    echo "# edited" >>"$level"
    expect_run 1 "" "velorun: $run: recorded on a level that is neither a shipped course nor one played before (as it is now): name it with --level
" --replay "$run"
    cp "$work/course.obj.saved" "$level"
  fi

  # A level the game refuses: the checker's first error, exit 1.
  printf 'o A\nv 0 0 0\nf 1 2 9\n' >"$maker/models/broken.obj"
  timeout 30 "$game" --level "$maker/models/broken.obj" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "refused level: exit code $code, expected 1"
  want="$maker/models/broken.obj: (level): the game cannot import it: ERROR::ASSIMP::broken.obj: line 3: vertex index 2 is beyond the file's 1 vertex (OBJ: vertex index out of range)"
  [ "$(cat "$work/err")" = "$want" ] || fail "refused level: stderr was [$(cat "$work/err")]"

  # A texture that cannot be decoded: the level plays on without it, at
  # start-up and after F5, with a line naming the file and why.
  : >"$maker/textures/goal.png"
  start_game --level "$level"
  grep -qx "Could not load texture file: .*/goal.png: the file is empty" "$work/err" ||
    fail "empty texture: stderr was [$(cat "$work/err")]"
  rm "$maker/textures/goal.png"
  mkfifo "$maker/textures/goal.png"
  timeout 10 xdotool key F5
  for _ in $(seq 1 40); do
    grep -q "goal.png: the file is a named pipe, not a regular file" "$work/err" && break
    sleep 0.25
  done
  grep -qx "Could not load texture file: .*/goal.png: the file is a named pipe, not a regular file" "$work/err" ||
    fail "texture that is a named pipe, after F5: stderr was [$(cat "$work/err")]"
  quit_game
  ;;
courses)
  # The course list over the game: opened with Tab, the first course chosen
  # and loaded; then that course's reference run, watched, reaches its goal.
  [ -n "${DISPLAY:-}" ] || { echo "courses check needs an X server (DISPLAY)" >&2; exit 1; }
  start_game
  shipped_view="$(pixel_at 640 384)"
  list_box=(600 200 340 10)
  [ "$(white_pixels "${list_box[@]}")" -lt 200 ] || fail "something is drawn where the course list goes"
  timeout 10 xdotool key Tab
  listed="$(wait_for white_pixels 1500 20 "${list_box[@]}")"
  [ "$listed" -gt 1500 ] || fail "Tab did not show the course list ($listed white pixels)"
  timeout 10 xdotool key Up Return
  # The view's centre lies under the list, where Up alone already changes it:
  # the list closing is what says Return was taken.
  for _ in $(seq 1 40); do
    listed="$(white_pixels "${list_box[@]}")"
    [ "${listed:-0}" -lt 200 ] && break
    sleep 0.25
  done
  [ "${listed:-0}" -lt 200 ] || fail "the list stayed open after a course was chosen"
  after="$(wait_for_change "$shipped_view")"
  [ "$after" != "$shipped_view" ] || fail "choosing First Steps did not load it (the view still shows $after)"
  quit_game
  if grep -q . "$work/err"; then fail "warnings: $(cat "$work/err")"; fi

  start_game --level "$source_root/assets/models/first-steps.obj" --replay "$source_root/assets/runs/first-steps.vrun"
  win_box=(400 56 440 384)
  white="$(wait_for white_pixels "$win_white" 160 "${win_box[@]}")"
  [ "$white" -gt "$win_white" ] || fail "First Steps' reference run did not end on the win text ($white white pixels)"
  quit_game
  ;;
checkpoints)
  # A checkpoint beside the start: strafing onto it shows its split; going on
  # into the lava counts a death and brings the player back onto it.
  [ -n "${DISPLAY:-}" ] || { echo "checkpoints check needs an X server (DISPLAY)" >&2; exit 1; }
  maker="$work/maker/assets"
  mkdir -p "$maker/models" "$maker/textures"
  cp "$source_root/assets/textures/platform.png" "$source_root/assets/textures/blob.png" \
    "$source_root/assets/textures/lava.png" "$maker/textures/"
  printf 'newmtl floor\nmap_Kd platform.png\nnewmtl mark\nmap_Kd blob.png\nnewmtl lava\nmap_Kd lava.png\n' \
    >"$maker/models/course.mtl"
  level="$maker/models/course.obj"
  {
    echo "mtllib course.mtl"
    quad 'Start||{"route":[[0,0.1,0],[9,0.1,0],[40,0.1,0]]}' 1 -6 6 -6 6 1 floor
    quad 'Mark||{"ft":["CHECKPOINT"]}' 1 6 12 -6 6 5 mark
    quad 'Lava||{"ft":["DEATH"]}' 6 -30 60 -30 30 9 lava
    quad 'Goal||{"ft":["GOAL"]}' 1 38 44 -3 3 13 floor
  } >"$level"
  start_game --level "$level"
  timeout 10 xdotool keydown d
  split_box=(400 60 440 140)
  split="$(wait_for white_pixels 150 40 "${split_box[@]}")"
  deaths_box=(200 40 40 550)
  deaths="$(wait_for pixels_where 60 40 '(r>0.85 && g>0.4 && g<0.7 && b>0.3 && b<0.65)' "${deaths_box[@]}")"
  timeout 10 xdotool keyup d
  [ "$split" -gt 150 ] || fail "no split was shown at the checkpoint ($split white pixels)"
  [ "$deaths" -gt 60 ] || fail "no death count was shown after the lava ($deaths pixels)"
  # Back on the checkpoint, facing along the route: looking down shows its
  # purple, not the start's grey.
  sleep 1
  for _ in 1 2 3 4 5 6 7; do
    timeout 10 xdotool mousemove_relative -- 0 250
    sleep 0.2
  done
  sleep 0.5
  read -r r g b <<<"$(pixel_at 640 384)"
  { [ "${r:-0}" -gt $((${g:-255} + 30)) ] && [ "${b:-0}" -gt $((${g:-255} + 30)) ]; } ||
    fail "after the death the player is not on the checkpoint (the view down shows $r $g $b)"
  quit_game
  ;;
practice)
  # P puts the game in practice mode, shown as PRACTICE at the top left; a
  # run finished in it (with a save and a go-back on the way) is not kept.
  # P again, Backspace, and the next run to the goal is kept and the best.
  [ -n "${DISPLAY:-}" ] || { echo "practice check needs an X server (DISPLAY)" >&2; exit 1; }
  maker="$work/maker/assets"
  mkdir -p "$maker/models" "$maker/textures"
  cp "$source_root/assets/textures/platform.png" "$source_root/assets/textures/blob.png" "$maker/textures/"
  printf 'newmtl floor\nmap_Kd platform.png\nnewmtl mark\nmap_Kd blob.png\n' >"$maker/models/course.mtl"
  level="$maker/models/course.obj"
  {
    echo "mtllib course.mtl"
    quad 'Start||{"route":[[0,0.1,0],[20,0.1,0]]}' 1 -6 6 -6 6 1 floor
    quad 'Mark||{"ft":["CHECKPOINT"]}' 1 6 12 -6 6 5 mark
    quad 'Goal||{"ft":["GOAL"]}' 1 12 20 -6 6 9 floor
  } >"$level"
  practice_pixels() { pixels_where '(r>0.85 && g>0.45 && g<0.75 && b<0.35)' 220 44 30 6; }
  win_box=(400 56 440 384)
  start_game --level "$level"
  [ "$(practice_pixels)" -lt 30 ] || fail "PRACTICE shown before P"
  timeout 10 xdotool key p
  shown="$(wait_for practice_pixels 150 20)"
  [ "$shown" -gt 150 ] || fail "P did not show PRACTICE ($shown pixels)"
  timeout 10 xdotool key c
  timeout 10 xdotool keydown d
  sleep 0.3
  timeout 10 xdotool key v
  white="$(wait_for white_pixels "$win_white" 60 "${win_box[@]}")"
  timeout 10 xdotool keyup d
  [ "$white" -gt "$win_white" ] || fail "the practice run did not reach the goal ($white white pixels)"
  sleep 0.5
  [ "$(find "$runs_dir" -name '*.vrun' 2>/dev/null | wc -l)" -eq 0 ] || fail "a practice run was kept: $(ls "$runs_dir")"
  # Practice off, but the run had it: PRACTICE stays until the restart.
  timeout 10 xdotool key p
  sleep 0.5
  [ "$(practice_pixels)" -gt 150 ] || fail "PRACTICE gone from a run that had practice"
  timeout 10 xdotool key BackSpace
  for _ in $(seq 1 20); do
    [ "$(practice_pixels)" -lt 30 ] && break
    sleep 0.25
  done
  [ "$(practice_pixels)" -lt 30 ] || fail "PRACTICE still shown after practice mode went off and a restart"
  timeout 10 xdotool keydown d
  white="$(wait_for white_pixels "$win_white" 60 "${win_box[@]}")"
  timeout 10 xdotool keyup d
  [ "$white" -gt "$win_white" ] || fail "the run after practice did not reach the goal ($white white pixels)"
  sleep 0.5
  quit_game
  kept="$(find "$runs_dir" -name '*.vrun' ! -name '*.best.vrun' | wc -l)"
  [ "$kept" -eq 1 ] || fail "the run without practice was not kept alone ($kept kept: $(ls "$runs_dir"))"
  [ -n "$(find "$runs_dir" -name '*.best.vrun')" ] || fail "the run without practice is not the best"
  if grep -q . "$work/err"; then fail "warnings: $(cat "$work/err")"; fi
  ;;
replay-errors)
  # A run that cannot be watched stops before any window: one line, exit 1.
  expect_run 1 "" "velorun: $work/none.vrun: cannot open the run file
" --replay "$work/none.vrun"
  head -c 100 "$reference_run" >"$work/short.vrun"
  timeout 20 "$game" --replay "$work/short.vrun" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "damaged run: exit code $code, expected 1"
  [ "$(wc -l <"$work/err")" -eq 1 ] && grep -q "^velorun: $work/short.vrun: " "$work/err" ||
    fail "damaged run: stderr was [$(cat "$work/err")]"
  [ ! -s "$work/out" ] || fail "damaged run: stdout was [$(cat "$work/out")]"
  # Named with --level, a level it was not recorded on: both checksums, as
  # velorun-sim gives them.
  mkdir -p "$work/edited"
  cp "$source_root/assets/models/level.obj" "$source_root/assets/models/level.mtl" "$work/edited/"
  echo "# edited" >>"$work/edited/level.obj"
  timeout 20 "$game" --replay "$reference_run" --level "$work/edited/level.obj" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 1 ] || fail "run of another level: exit code $code, expected 1"
  grep -Eqx "velorun: $reference_run: recorded on another level \(its level checksum is [0-9a-f]{16}, $work/edited/level.obj has [0-9a-f]{16}\)" "$work/err" ||
    fail "run of another level: stderr was [$(cat "$work/err")]"
  ;;
runs-folder)
  # --runs says what keeps the runs folder from being listed, in one line
  # and exit code 1; a folder not made yet has nothing in it.
  expect_run 0 "No runs kept in $runs_dir
" "" --runs
  mkdir -p "$(dirname "$runs_dir")"
  printf 'x' >"$runs_dir"
  expect_run 1 "" "velorun: cannot list the runs in $runs_dir: it is not a folder
" --runs
  rm "$runs_dir"
  ln -s runs "$runs_dir"
  expect_run 1 "" "velorun: cannot list the runs in $runs_dir: Too many levels of symbolic links
" --runs
  rm "$runs_dir"
  mkdir "$runs_dir"
  chmod 000 "$runs_dir"
  # Root lists any folder: the game runs as nobody for this one.
  player=()
  if [ "$(id -u)" -eq 0 ]; then
    chmod 755 "$work" "$XDG_DATA_HOME" "$XDG_DATA_HOME/velorun"
    player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  fi
  for row in "unlistable|cannot list the runs in $runs_dir: Permission denied|${player[*]}" \
    "no home|no folder for runs (neither XDG_DATA_HOME nor HOME is set)|env -u HOME -u XDG_DATA_HOME"; do
    IFS='|' read -r what line launcher <<<"$row"
    # shellcheck disable=SC2086 # the launcher is words
    timeout 20 $launcher "$game" --runs </dev/null >"$work/out" 2>"$work/err"
    code=$?
    [ "$code" -eq 1 ] || fail "$what: exit code $code, expected 1"
    [ "$(cat "$work/err")" = "velorun: $line" ] || fail "$what: stderr was [$(cat "$work/err")]"
    [ ! -s "$work/out" ] || fail "$what: stdout was [$(cat "$work/out")]"
  done
  chmod 755 "$runs_dir"

  # A bare name that is both a kept run and a file in the working folder is
  # the kept run, and one line says so; ./NAME is the other. Each here is
  # damaged, so the one taken shows without a window.
  cd "$work" || exit 1
  name="0123456789abcdef-20261215-101502.vrun"
  cp "$reference_run" "$runs_dir/$name"
  cp "$reference_run" "$name"
  printf 'x' >>"$runs_dir/$name"
  expect_run 1 "" "velorun: $name: watching the kept run $runs_dir/$name, not the file of that name here (./$name watches that one)
velorun: $name: corrupt run file: 1 bytes after the end of the run
" --replay "$name"
  cp "$reference_run" "$runs_dir/$name"
  printf 'xy' >>"$name"
  expect_run 1 "" "velorun: ./$name: corrupt run file: 2 bytes after the end of the run
" --replay "./$name"
  ;;
settings)
  # The settings file gives the window's size, the command line wins over
  # it, and a key the game does not know costs one warning line.
  [ -n "${DISPLAY:-}" ] || { echo "settings check needs an X server (DISPLAY)" >&2; exit 1; }
  mkdir -p "$(dirname "$settings_file")"
  printf '{"width": 800, "height": 600, "mouseSpeed": 2}\n' >"$settings_file"
  for args in "" "--width 1000"; do
    # shellcheck disable=SC2086 # the empty case must pass no argument at all
    start_game $args
    geometry="$(timeout 10 xdotool getwindowgeometry "$window_id" | sed -n 's/^ *Geometry: //p')"
    quit_game
    want="800x600"
    [ -z "$args" ] || want="1000x600"
    [ "$geometry" = "$want" ] || fail "settings with [$args]: window $geometry, expected $want"
    [ "$(cat "$work/err")" = "velorun: settings file $settings_file: unknown key \"mouseSpeed\", ignored" ] ||
      fail "settings with [$args]: stderr was [$(cat "$work/err")]"
  done
  ;;
sound)
  # e2e.sh sound VELORUN VELORUN-SIM SOUND-CHECK: what the game plays while
  # the reference run is watched, recorded by OpenAL Soft's wave-file output:
  # the goal's chime, and a jump at each of the run's jumps (their times from
  # the simulator's trace), and once the run has ended and the chime rung
  # out, silence: no wind or hum plays on. Muted, the same run records
  # silence.
  [ -n "${DISPLAY:-}" ] || { echo "sound check needs an X server (DISPLAY)" >&2; exit 1; }
  simulator="$3"
  sound_check="$4"
  timeout 60 "$simulator" "$source_root/assets/models/level.obj" --replay "$reference_run" \
    --trace "$work/trace.csv" </dev/null >"$work/out" 2>"$work/err" || { fail "the simulator's trace"; exit 1; }
  mkdir -p "$(dirname "$settings_file")"
  for muted in false true; do
    wav="$work/played-$muted.wav"
    printf '[general]\ndrivers = wave\nchannels = stereo\nsample-type = float32\nfrequency = 44100\n[wave]\nfile = %s\n' \
      "$wav" >"$ALSOFT_CONF"
    printf '{"mute": %s}\n' "$muted" >"$settings_file"
    start_game --replay "$reference_run"
    white="$(wait_for white_pixels "$win_white" 240 400 56 440 384)"
    [ "$white" -gt "$win_white" ] || fail "muted $muted: the watched run did not end on the win text ($white white pixels)"
    sleep 3.5 # the chime rings on for 1.3 s, then a second or more of the ended run
    quit_game
    if grep -q . "$work/err"; then fail "muted $muted: stderr was [$(cat "$work/err")]"; fi
    if [ "$muted" = false ]; then
      "$sound_check" heard "$wav" "$work/trace.csv" || fail "the watched run's sounds"
      "$sound_check" still-end "$wav" || fail "a loop played on after the watched run ended"
    else
      "$sound_check" silent "$wav" || fail "muted, the game was heard"
    fi
  done
  ;;
no-sound-device)
  # Without a sound device, or with one that never answers, the game plays
  # in silence after one line.
  [ -n "${DISPLAY:-}" ] || { echo "no-sound-device check needs an X server (DISPLAY)" >&2; exit 1; }
  # The wave-file output with no file to write is the only output, and it
  # does not open.
  printf '[general]\ndrivers = wave\n[wave]\nfile =\n' >"$ALSOFT_CONF"
  start_game
  quit_game
  [ "$(cat "$work/err")" = "No sound: no audio output device could be opened" ] ||
    fail "without a sound device: stderr was [$(cat "$work/err")]"
  if grep -q '^ERROR' "$work/out"; then fail "without a sound device: $(cat "$work/out")"; fi
  # A wave-file output that is a named pipe nobody reads never answers: the
  # game does not wait for it, and ends as usual.
  mkfifo "$work/played.wav"
  printf '[general]\ndrivers = wave\n[wave]\nfile = %s\n' "$work/played.wav" >"$ALSOFT_CONF"
  start_game
  quit_game
  [ "$(cat "$work/err")" = "No sound: the audio output device did not answer within 2 seconds" ] ||
    fail "with an output that never answers: stderr was [$(cat "$work/err")]"
  if grep -q '^ERROR' "$work/out"; then fail "with an output that never answers: $(cat "$work/out")"; fi
  ;;
install)
  # e2e.sh install VELORUN BUILD-TREE: installs the build tree into a fresh
  # prefix, then uses only what was installed, from a folder that is neither
  # the prefix nor the repository, with no project root above either.
  [ -n "${DISPLAY:-}" ] || { echo "install check needs an X server (DISPLAY)" >&2; exit 1; }
  build_tree="$3"
  prefix="$work/prefix"
  elsewhere="$work/elsewhere"
  mkdir -p "$elsewhere"
  # In a git work tree only tracked assets are installed: an untracked file
  # lying in assets/ while installing must stay out.
  expected="$source_root/assets"
  if [ "$(git -C "$source_root" rev-parse --show-toplevel 2>/dev/null)" = "$source_root" ]; then
    expected="$work/expected/assets"
    mkdir -p "$expected/fonts"
    (cd "$source_root" && git ls-files -z assets | xargs -0 cp --parents -t "$work/expected") ||
      { fail "cannot copy the tracked assets"; exit 1; }
    cp -r "$source_root/assets/fonts/oswald" "$expected/fonts/"
    stray="$source_root/assets/models/untracked-e2e-$$.obj"
    echo "o Stray" >"$stray" || stray=""
  fi
  "${CMAKE_COMMAND:-cmake}" --install "$build_tree" --prefix "$prefix" >"$work/out" 2>"$work/err" ||
    { fail "cmake --install failed"; exit 1; }
  [ -z "$stray" ] || rm -f "$stray"
  for file in bin/velorun bin/velorun-sim share/applications/velorun.desktop \
    share/icons/hicolor/64x64/apps/velorun.png share/icons/hicolor/scalable/apps/velorun.svg \
    share/doc/velorun/README.md share/doc/velorun/LICENSE-Oswald-font; do
    [ -f "$prefix/$file" ] || fail "not installed: $file"
  done
  # Every asset the game reads, byte for byte (the font with its licence).
  diff -r "$expected" "$prefix/share/velorun/assets" >"$work/diff" ||
    fail "installed assets differ from assets/: $(cat "$work/diff")"
  if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/velorun.desktop" >"$work/diff" 2>&1 ||
      fail "the desktop entry is not valid: $(cat "$work/diff")"
  fi

  cd "$elsewhere" || exit 1
  game="$prefix/bin/velorun"
  start_game
  quit_game
  if grep -q '^ERROR' "$work/out"; then fail "the installed game stopped: $(cat "$work/out")"; fi

  # The installed simulator replays the installed reference run as recorded.
  timeout 60 "$prefix/bin/velorun-sim" "$prefix/share/velorun/assets/models/level.obj" \
    --replay "$prefix/share/velorun/assets/runs/level.vrun" </dev/null >"$work/out" 2>"$work/err"
  code=$?
  [ "$code" -eq 0 ] || fail "installed replay: exit code $code, expected 0"
  grep -q ', as recorded' "$work/out" || fail "installed replay not as recorded: $(cat "$work/out")"

  # An installed game that cannot find its files says where it looked, in one
  # line, and stops before any window: a stray project marker above the
  # prefix, a binary hard-linked elsewhere, an assets/ that is not a folder.
  # expect_lost WHAT GAME LAST-LINE-START
  expect_lost() {
    timeout 30 "$2" </dev/null >"$work/out" 2>"$work/err"
    local code=$?
    [ "$code" -eq 1 ] || fail "$1: exit code $code, expected 1"
    case "$(tail -n 1 "$work/out")" in
    "$3"*) ;;
    *) fail "$1: last stdout line [$(tail -n 1 "$work/out")]" ;;
    esac
    [ ! -s "$work/err" ] || fail "$1: stderr was [$(cat "$work/err")]"
  }
  lost="ERROR: Could not find the game's files: assets/shaders/texture.vert is below none of the folders searched"
  : >"$work/CMakeLists.txt"
  expect_lost "stray project marker" "$game" "$lost ($prefix/bin, $prefix, $work); the search stopped at $work,"
  rm "$work/CMakeLists.txt"
  ln "$game" "$elsewhere/velorun"
  expect_lost "hard link elsewhere" "$elsewhere/velorun" "$lost ($elsewhere, $work, "
  mv "$prefix/share/velorun/assets" "$work/assets-aside"
  : >"$prefix/share/velorun/assets"
  expect_lost "assets/ not a folder" "$game" "$lost ($prefix/bin, $prefix, "
  grep -qF "; $prefix/share/velorun/assets is not a folder" "$work/out" ||
    fail "assets/ not a folder: not said: $(cat "$work/out")"
  ;;
package)
  # e2e.sh package VELORUN BUILD-TREE: the .deb made from this build tree
  # holds the install layout and names the Debian packages of the libraries
  # the game loads (found by dpkg-shlibdeps, not written by hand).
  build_tree="$3"
  "${CPACK_COMMAND:-cpack}" -G DEB --config "$build_tree/CPackConfig.cmake" -B "$work/package" \
    >"$work/out" 2>"$work/err" || { fail "cpack -G DEB failed"; exit 1; }
  deb="$(ls "$work"/package/velorun_*_*.deb 2>/dev/null | head -1)"
  [ -n "$deb" ] || { fail "no velorun_*.deb was made"; exit 1; }
  depends="$(dpkg-deb -f "$deb" Depends)"
  for library in libglfw3 libglew2.2 libassimp5 libfreetype6 libbullet3.24 libopenal1 libglx0 libstdc++6; do
    echo ", $depends," | grep -q ", $library[ ,]" || fail "the package does not depend on $library: $depends"
  done
  dpkg-deb -c "$deb" | awk '{print $6}' >"$work/files"
  for file in ./usr/bin/velorun ./usr/bin/velorun-sim ./usr/share/velorun/assets/models/level.obj \
    ./usr/share/velorun/assets/fonts/oswald/Oswald-Regular.ttf ./usr/share/applications/velorun.desktop \
    ./usr/share/icons/hicolor/64x64/apps/velorun.png ./usr/share/doc/velorun/README.md; do
    grep -qxF "$file" "$work/files" || fail "the package does not hold $file"
  done
  ;;
board-*)
  # The game against a real leaderboard: tests/app/board-e2e.sh.
  board="$3"
  export XDG_CACHE_HOME="$work/cache"
  source "$source_root/tests/app/board-e2e.sh"
  board_e2e "$check"
  ;;
*)
  echo "unknown check: $check" >&2
  exit 2
  ;;
esac

if [ "$failures" -ne 0 ]; then
  echo "--- stdout" >&2; cat "$work/out" >&2 2>/dev/null
  echo "--- stderr" >&2; cat "$work/err" >&2 2>/dev/null
  exit 1
fi
echo "ok: $check"
