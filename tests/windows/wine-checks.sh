#!/usr/bin/env bash
# The Windows package's programs under Wine, measured against the Linux
# build's: runs replay bit for bit across the two systems both ways, the
# checker says the same, the game opens its window, draws the level and
# ends with Escape, its sounds reach the output, and it joins and sends a
# run to a leaderboard on loopback.
#
#   tests/windows/wine-checks.sh ZIP LINUX_BUILD [OUT]
#
# ZIP is scripts/windows's velorun-<version>-win64.zip (unpacked here, so the
# package itself is what is tried); LINUX_BUILD a build folder with
# velorun-sim, velorun-lint and velorun-board (build/debug). OUT (default: the zip's folder)
# receives wine-game.png, the game's window. Installs wine64 when missing.
set -euo pipefail
# The game's window needs an X server: without one, the whole check runs
# under Xvfb.
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x768x24" "$0" "$@"
fi
zip="$(realpath "$1")"
linux="$(realpath "$2")"
out="${3:-$(dirname "$zip")}"
mkdir -p "$out"
out="$(realpath "$out")"
source_root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

if ! command -v wine >/dev/null; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "wine-checks: installing wine64" >&2
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends wine wine64 </dev/null
fi

work="$(mktemp -d)"
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
# A prefix of our own, without the Mono and Gecko installers' questions.
export WINEPREFIX="$work/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot --init >/dev/null 2>&1
wineserver -p 2>/dev/null || true

unzip -q "$zip" -d "$work"
package="$(find "$work" -mindepth 1 -maxdepth 1 -type d -name 'velorun-*-win64')"
cd "$package"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
pass() { echo "ok: $*"; }
# Wine's console ends lines with \r\n.
win() { wine "$@" 2>&1 | tr -d '\r'; }
# Asked of Wine, again a second later if it did not answer (a wine or
# winepath started while a game's Wine is still going down can fail to
# start at all), at most five times.
ask_wine() { # command... -> its first line of output
  local answer="" attempt
  for attempt in 1 2 3 4 5; do
    answer="$("$@" 2>/dev/null | tr -d '\r' | head -n 1)" || true
    [ -n "$answer" ] && { echo "$answer"; return 0; }
    sleep 1
  done
  return 1
}

sim_linux="$linux/tools/sim/velorun-sim"
lint_linux="$linux/tools/lint/velorun-lint"

# 1. Every shipped reference run replays as recorded under Windows, with
# the very line the Linux simulator prints (the path given with '\').
for run in assets/runs/*.vrun; do
  stem="$(basename "$run" .vrun)"
  level="assets/models/$stem.obj"
  windows_line="$(win ./velorun-sim.exe "assets\\models\\$stem.obj" --replay "assets\\runs\\$stem.vrun")" || true
  linux_line="$("$sim_linux" "$level" --replay "$run" 2>&1)" || true
  if [[ "$windows_line" != *", as recorded"* ]]; then
    fail "$stem: velorun-sim.exe: $windows_line"
  elif [ "$windows_line" != "$linux_line" ]; then
    fail "$stem: the two systems' lines differ:"$'\n'"  windows: $windows_line"$'\n'"  linux:   $linux_line"
  else
    pass "$stem replays as recorded on both: ${windows_line%%,*}"
  fi
done

# 2. An autopilot run recorded on each system replays as recorded on the
# other, on the shipped level and on one where crates knocked over spin
# (Bullet turns them with the programs' own sine and cosine).
cp -r "$source_root/tests/sim/data/crates" crates
for level in assets/models/level.obj crates/assets/models/crates.obj; do
  name="$(basename "$level" .obj)"
  win ./velorun-sim.exe "$level" --autopilot --record "$name-windows.vrun" >/dev/null
  "$sim_linux" "$level" --autopilot --record "$name-linux.vrun" >/dev/null
  # The verdict ends the first line; a level with checkpoints adds its splits under it.
  line="$("$sim_linux" "$level" --replay "$name-windows.vrun" 2>&1)" || true
  [[ "${line%%$'\n'*}" == *", as recorded" ]] && pass "$name: Windows autopilot run, Linux replay: as recorded" ||
    fail "$name: Windows autopilot run, Linux replay: $line"
  line="$(win ./velorun-sim.exe "$level" --replay "$name-linux.vrun")" || true
  [[ "${line%%$'\n'*}" == *", as recorded" ]] && pass "$name: Linux autopilot run, Windows replay: as recorded" ||
    fail "$name: Linux autopilot run, Windows replay: $line"
  cmp -s "$name-windows.vrun" "$name-linux.vrun" && pass "$name: the two autopilot runs are the same bytes" ||
    echo "note: $name: the two autopilot runs differ in their bytes (each replays on the other system)"
done

# 3. The checker reports the same lines and exit code on both, on every
# shipped course and on the fuzzing corpus's levels (the faulty ones
# included), paths aside.
mkdir -p lint-fixtures
cp "$source_root"/tests/fuzz/corpus/level/*.obj lint-fixtures/
lint_failures=0
for level in assets/models/*.obj lint-fixtures/*.obj; do
  windows_status=0 linux_status=0
  wine ./velorun-lint.exe "$level" >"$work/lint.out" 2>&1 || windows_status=$?
  windows_lines="$(tr -d '\r' <"$work/lint.out" | tr '\\' '/')"
  linux_lines="$("$lint_linux" "$level" 2>&1)" || linux_status=$?
  if [ "$windows_lines" != "$linux_lines" ] || [ "$windows_status" != "$linux_status" ]; then
    lint_failures=$((lint_failures + 1))
    fail "velorun-lint $level differs (exit $windows_status against $linux_status):"$'\n'"$(diff <(echo "$windows_lines") <(echo "$linux_lines") || true)"
  fi
done
[ "$lint_failures" -eq 0 ] && pass "velorun-lint: the same lines on $(ls assets/models/*.obj lint-fixtures/*.obj | wc -l) levels"

# 4. A run file missing or damaged: one line, exit 1, no window.
line="$(win ./velorun.exe --replay missing.vrun)" && status=0 || status=$?
[ "$line" = "velorun: missing.vrun: cannot open the run file" ] && [ "$status" -eq 1 ] &&
  pass "missing run: $line" || fail "missing run (exit $status): $line"
printf 'garbage' >damaged.vrun
line="$(win ./velorun.exe --replay damaged.vrun)" && status=0 || status=$?
[ "$line" = "velorun: damaged.vrun: not a run file (7 bytes, shorter than a run file's header)" ] &&
  [ "$status" -eq 1 ] && pass "damaged run: $line" || fail "damaged run (exit $status): $line"

# 5. Runs are kept in %LOCALAPPDATA%\velorun\runs: --runs lists them from
# there (with their course's name, the best marked) and --replay takes a name
# listed.
local_app_data="$(ask_wine winepath -u "$(ask_wine wine cmd /c echo %LOCALAPPDATA%)")" ||
  { fail "Wine never said where %LOCALAPPDATA% is"; exit 1; }
runs="$local_app_data/velorun/runs"
mkdir -p "$runs"
checksum="$(od -An -tx8 -j16 -N8 assets/runs/level.vrun | tr -d ' ')"
cp assets/runs/level.vrun "$runs/$checksum-20261215-101502.vrun"
cp assets/runs/level.vrun "$runs/$checksum.best.vrun"
listed="$(win ./velorun.exe --runs)" || true
[ "$listed" = "$checksum-20261215-101502.vrun  Molten Crossing  $(sed -n 's/^goal reached in \([0-9:.]*\).*/\1/p' <<<"$("$sim_linux" "$source_root/assets/models/level.obj" --replay "$source_root/assets/runs/level.vrun")")  best" ] &&
  pass "--runs lists %LOCALAPPDATA%\\velorun\\runs: $listed" || fail "--runs listed: $listed"
cp assets/runs/level.vrun "$runs/$checksum-20261214-235959.vrun"
printf 'x' >>"$runs/$checksum-20261214-235959.vrun"
line="$(win ./velorun.exe --replay "$checksum-20261214-235959.vrun")" || true
[[ "$line" == *": corrupt run file: 1 bytes after the end of the run" ]] &&
  pass "--replay takes a kept run's name: $line" || fail "--replay of a kept run's name: $line"

# 6. The game: its window opens and shows the level; Escape ends it with 0.
play() {
  wine ./velorun.exe >"$work/game.out" 2>"$work/game.err" &
  local pid=$! window="" i
  for i in $(seq 1 120); do
    window="$(xdotool search --name '^Velorun' 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.5
  done
  [ -n "$window" ] || { kill "$pid" 2>/dev/null; fail "velorun.exe opened no window"; return; }
  pass "velorun.exe opened its window"
  # The level is drawn once the HUD's timer runs; a few seconds of frames.
  sleep 8
  import -window root "$out/wine-game.png"
  local colours
  colours="$(convert "$out/wine-game.png" -format %k info:)"
  [ "$colours" -gt 500 ] && pass "the window shows the level ($colours colours, $out/wine-game.png)" ||
    fail "the window shows $colours colours: no level drawn ($out/wine-game.png)"
  xdotool windowactivate --sync "$window" 2>/dev/null || true
  xdotool key --window "$window" Escape
  local status=""
  for i in $(seq 1 40); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid" && status=0 || status=$?; break; }
    sleep 0.5
  done
  if [ -z "$status" ]; then
    kill "$pid" 2>/dev/null
    fail "Escape did not end velorun.exe"
  elif [ "$status" -eq 0 ]; then
    pass "Escape ended velorun.exe with exit code 0"
  else
    fail "velorun.exe ended with $status: $(tail -n 3 "$work/game.err")"
  fi
}
# The settings are read from %APPDATA%\velorun\settings.json: a bad value
# there is named with that path.
app_data="$(ask_wine wine cmd /c echo %APPDATA%)" || { fail "Wine never said where %APPDATA% is"; exit 1; }
settings_folder="$(ask_wine winepath -u "$app_data")/velorun" || { fail "winepath never answered for $app_data"; exit 1; }
mkdir -p "$settings_folder"
echo '{"volume": "loud"}' >"$settings_folder/settings.json"
play
want="velorun: settings file $app_data\\velorun\\settings.json: \"volume\" must be a number from 0 to 1, not \"loud\"; using the default 0.8"
tr -d '\r' <"$work/game.err" | grep -qxF "$want" && pass "settings read from %APPDATA%: $want" ||
  fail "no warning for %APPDATA%\\velorun\\settings.json: $(head -n 3 "$work/game.err")"
rm "$settings_folder/settings.json"

# 7. A run finished in the Windows game is kept (written beside its place,
# then moved into it), becomes the best, and replays as recorded on Linux.
quad() { # name y x0 x1 z0 z1 first-vertex material
  printf 'o %s\nv %s %s %s\nv %s %s %s\nv %s %s %s\nv %s %s %s\nvt 0 0\nvt 4 0\nvt 4 4\nvt 0 4\nusemtl %s\n' \
    "$1" "$3" "$2" "$5" "$4" "$2" "$5" "$4" "$2" "$6" "$3" "$2" "$6" "$8"
  local v=$7
  printf 'f %d/%d %d/%d %d/%d %d/%d\n' $v $v $((v + 1)) $((v + 1)) $((v + 2)) $((v + 2)) $((v + 3)) $((v + 3))
}
maker="$work/maker/assets"
mkdir -p "$maker/models" "$maker/textures"
cp assets/textures/platform.png assets/textures/goal.png "$maker/textures/"
printf 'newmtl floor\nmap_Kd platform.png\nnewmtl goal\nmap_Kd goal.png\n' >"$maker/models/course.mtl"
# Strafing right (D) from the spawn reaches the goal.
{
  echo "mtllib course.mtl"
  quad 'Floor||{"route":[[0,0.1,0],[22,0.1,0]]}' 1 -6 30 -6 6 1 floor
  quad 'Goal||{"ft":["GOAL"]}' 0.999 16 29 -3 3 5 goal
} >"$maker/models/course.obj"
# The maker's course played by the Windows game with D held from its start
# (which reaches the goal): sets pid, and window (empty when none appeared).
start_strafing() {
  rm -rf "$runs"
  wine ./velorun.exe --level "$(winepath -w "$maker/models/course.obj" 2>/dev/null)" >"$work/game.out" 2>"$work/game.err" &
  pid=$!
  window=""
  for _ in $(seq 1 120); do
    window="$(xdotool search --name '^Velorun' 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -n "$window" ]; then
    sleep 3
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    xdotool keydown --window "$window" d
  fi
}
# D let go, Escape, and the game waited for (killed if it lingers).
stop_strafing() {
  if [ -n "$window" ]; then
    xdotool keyup --window "$window" d
    xdotool key --window "$window" Escape
  fi
  for _ in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
start_strafing
kept=""
if [ -n "$window" ]; then
  for _ in $(seq 1 60); do
    # (The folder appears with the first run kept.)
    kept="$(find "$runs" -name '*.vrun' ! -name '*.best.vrun' 2>/dev/null | head -1)" || true
    [ -n "$kept" ] && [ -n "$(find "$runs" -name '*.best.vrun' 2>/dev/null)" ] && break
    sleep 0.5
  done
fi
stop_strafing
if [ -z "$kept" ]; then
  fail "no run kept in $runs after strafing to the goal: $(ls -A "$runs" 2>&1); $(tail -n 3 "$work/game.err")"
else
  leftovers="$(find "$runs" -name '*.tmp-*')"
  [ -z "$leftovers" ] || fail "temporary files left in the runs folder: $leftovers"
  best="$(find "$runs" -name '*.best.vrun')"
  cmp -s "$kept" "$best" && pass "the finished run was kept and made the best: $(basename "$kept")" ||
    fail "the best is not the kept run: $(ls -A "$runs")"
  line="$("$sim_linux" "$maker/models/course.obj" --replay "$kept" 2>&1)" || true
  [[ "$line" == *", as recorded" ]] && pass "the Windows game's run, Linux replay: ${line%%,*}, as recorded" ||
    fail "the Windows game's run, Linux replay: $line"
fi

# 8. The game's sounds reach the output. SDL's disk writer
# (SDL_AUDIODRIVER=disk) takes what would play, as the game asks for it
# (32-bit floats, stereo, 44.1 kHz), into a raw file, at the pace a sound
# card would. On the flat course above, standing is silent and a jump is
# heard (its blip, then its landing); muted, nothing is heard however long
# the game runs.
peak_between() { # raw-file from-byte to-byte -> the largest |sample| there
  od -An -v -tf4 -j "$2" -N "$(($3 - $2))" "$1" |
    awk '{ for (i = 1; i <= NF; i++) { v = $i < 0 ? -$i : $i; if (v > most) most = v } } END { printf "%.6f\n", most + 0 }'
}
listen() { # raw-file -> sets pressed: the bytes written when Space went down
  rm -f "$1"
  pressed=""
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$1" \
    wine ./velorun.exe --level "$(winepath -w "$maker/models/course.obj" 2>/dev/null)" \
    >"$work/game.out" 2>"$work/game.err" &
  local pid=$! window="" i
  for i in $(seq 1 120); do
    window="$(xdotool search --name '^Velorun' 2>/dev/null | head -1)" && [ -n "$window" ] && break
    sleep 0.5
  done
  if [ -n "$window" ]; then
    # Landed from the spawn and standing.
    sleep 5
    xdotool windowactivate --sync "$window" 2>/dev/null || true
    pressed="$(stat -c %s "$1" 2>/dev/null || echo 0)"
    xdotool keydown --window "$window" space
    sleep 0.3
    xdotool keyup --window "$window" space
    sleep 2
    xdotool key --window "$window" Escape
  fi
  for i in $(seq 1 40); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}
# A second of the output, in bytes.
second=$((44100 * 2 * 4))
rm -rf "$runs"
listen played.raw
size="$(stat -c %s played.raw 2>/dev/null || echo 0)"
if [ -z "$pressed" ]; then
  fail "velorun.exe opened no window for the sound check: $(tail -n 3 "$work/game.err")"
elif grep -q '^No sound' "$work/game.err"; then
  fail "no sound through SDL's disk writer: $(grep '^No sound' "$work/game.err" | tr -d '\r')"
elif [ "$pressed" -lt "$second" ] || [ "$size" -le "$pressed" ]; then
  fail "SDL's disk writer took $pressed bytes before the jump and $size in all: the output did not run"
else
  before="$(peak_between played.raw $((pressed - second)) "$pressed")"
  after="$(peak_between played.raw "$pressed" "$size")"
  awk -v b="$before" -v a="$after" 'BEGIN { exit !(b < 0.0001 && a > 0.01) }' &&
    pass "the Windows game's sound reaches SDL's disk writer: silent standing (peak $before), a jump heard (peak $after), $size bytes" ||
    fail "SDL's disk writer: peak $before in the second before the jump, $after after it"
fi
echo '{"mute": true}' >"$settings_folder/settings.json"
listen muted.raw
rm "$settings_folder/settings.json"
size="$(stat -c %s muted.raw 2>/dev/null || echo 0)"
if [ -z "$pressed" ] || [ "$size" -lt "$second" ]; then
  fail "muted, SDL's disk writer took $size bytes: the game or its output did not run"
else
  peak="$(peak_between muted.raw 0 "$size")"
  awk -v p="$peak" 'BEGIN { exit !(p == 0) }' && pass "muted, the Windows game is silent ($size bytes, a jump among them)" ||
    fail "muted, the Windows game was heard: peak $peak"
fi

# 9. The Windows game on a leaderboard: the Linux velorun-board serves a
# fresh board on a loopback port with the course above registered; the game
# joins it (kept in %LOCALAPPDATA%\velorun\board.json), and a run finished
# with D held is sent from the outbox and verified.
board_linux="$linux/board/velorun-board"
if [ ! -x "$board_linux" ]; then
  fail "no $board_linux: the Linux build has no board to try the Windows game against"
else
  board_data="$work/board"
  mkdir -p "$board_data"
  XDG_DATA_HOME="$board_data" "$board_linux" add-level "$maker/models/course.obj" --db "$board_data/board.db" \
    >/dev/null 2>"$work/board.log"
  XDG_DATA_HOME="$board_data" "$board_linux" serve --db "$board_data/board.db" --listen 127.0.0.1:0 --workers 1 \
    >"$work/board.out" 2>>"$work/board.log" &
  board_pid=$!
  port=""
  for _ in $(seq 100); do
    port="$(sed -n 's|^velorun-board: serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/board.out")"
    [ -n "$port" ] && break
    sleep 0.1
  done
  line="$(win ./velorun.exe --board "http://127.0.0.1:$port" --join Wine_1)" || true
  [ "$line" = "Joined http://127.0.0.1:$port as Wine_1" ] && [ -f "$local_app_data/velorun/board.json" ] &&
    pass "velorun.exe joined the board: $line" || fail "joining the board: $line"
  start_strafing
  state=""
  if [ -n "$window" ]; then
    for _ in $(seq 1 80); do
      state="$(curl -s --max-time 5 "http://127.0.0.1:$port/api/players/Wine_1" |
        python3 -c 'import json,sys; r=json.load(sys.stdin)["runs"]; print(r[0]["state"] if r else "")' 2>/dev/null)" || true
      [ "$state" = verified ] && break
      sleep 0.5
    done
  fi
  stop_strafing
  kill "$board_pid" 2>/dev/null || true
  wait "$board_pid" 2>/dev/null || true
  outbox_left="$(find "$local_app_data/velorun/outbox" -maxdepth 1 -name '*.vrun' 2>/dev/null | wc -l)"
  [ "$state" = verified ] && [ "$outbox_left" -eq 0 ] &&
    pass "the Windows game's run was sent from its outbox and verified on the board" ||
    fail "the Windows game's run on the board: state [$state], $outbox_left left in the outbox; $(tail -n 3 "$work/game.err")"
fi

if [ "$failures" -ne 0 ]; then
  echo "wine-checks: $failures failed" >&2
  exit 1
fi
echo "wine-checks: all passed"
