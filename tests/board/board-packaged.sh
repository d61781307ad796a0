#!/usr/bin/env bash
# velorun-board as the .deb ships it: the package made from this build tree
# (cpack, into a folder of the test's own) holds /usr/bin/velorun-board; the
# binary unpacked from it answers --help, and serves the shipped courses from
# the package's own assets. Skips (77) without dpkg-deb.
# Usage: board-packaged.sh BUILD_DIR
set -euo pipefail
build="$1"
command -v dpkg-deb >/dev/null || { echo "no dpkg-deb: skipped"; exit 77; }
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack" 2>&1 ||
  fail "cpack: $(cat "$work/cpack")"
deb="$(ls "$work"/package/*.deb)"
dpkg-deb -c "$deb" >"$work/contents"
grep -q ' ./usr/bin/velorun-board$' "$work/contents" || fail "the package has no /usr/bin/velorun-board"
dpkg-deb -f "$deb" Depends >"$work/depends"
grep -q libpqxx "$work/depends" || fail "the package does not depend on libpqxx: $(cat "$work/depends")"
dpkg-deb -x "$deb" "$work/root"
board="$work/root/usr/bin/velorun-board"

"$board" --help >"$work/help" || fail "--help failed"
for command in serve worker add-level player run reverify; do
  grep -q "^  $command" "$work/help" || fail "--help does not list $command: $(cat "$work/help")"
done

XDG_DATA_HOME="$work/data" "$board" serve --listen 127.0.0.1:0 --workers 1 >"$work/out" 2>"$work/log" &
server=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's|^velorun-board: serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out")"
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || fail "the packaged server ended at start-up: $(cat "$work/log")"
  sleep 0.1
done
[ -n "$port" ] || fail "the packaged server did not say where it listens"
curl -s --max-time 10 "http://127.0.0.1:$port/api/levels" >"$work/levels" || fail "no answer from the packaged server"
names() { # the names in a course list or in /api/levels' answer, comma-separated
  python3 -c "import json,sys; d=json.load(open(sys.argv[1])); d=d['courses'] if isinstance(d, dict) else d; print(','.join(c['name'] for c in d))" "$1"
}
served="$(names "$work/levels")"
shipped="$(names "$work/root/usr/share/velorun/assets/models/courses.json")"
[ -n "$shipped" ] && [ "$served" = "$shipped" ] || fail "the packaged server's courses: $served (shipped: $shipped)"
echo "board packaged: ok"
