#!/usr/bin/env bash
# velorun-board end to end: the real server on a free loopback port with a
# fresh data folder; a player registers, submits a shipped reference run with
# curl, sees it verified and ranked; the refusals answer with their status,
# a body over the limit is refused before it is sent, and a name with HTML
# comes back escaped.
# One worker verifies runs of two courses: it starts itself afresh for the
# second.
# Usage: board-end-to-end.sh VELORUN_BOARD SOURCE_ROOT
set -euo pipefail
board="$1"
root="$2"
work="$(mktemp -d)"
server=""
cleanup() {
  if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; echo "--- server log" >&2; cat "$work/log" >&2 || true; exit 1; }

XDG_DATA_HOME="$work/data" "$board" serve --listen 127.0.0.1:0 --workers 1 >"$work/out" 2>"$work/log" &
server=$!
port=""
for _ in $(seq 100); do
  port="$(sed -n 's|^velorun-board: serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/out")"
  [ -n "$port" ] && break
  kill -0 "$server" 2>/dev/null || fail "the server ended at start-up"
  sleep 0.1
done
[ -n "$port" ] || fail "the server did not say where it listens"
base="http://127.0.0.1:$port"

# status METHOD PATH [curl args...]: prints the status, the body in $work/body.
status() {
  local method="$1" path="$2"
  shift 2
  curl -s -o "$work/body" -w '%{http_code}' -X "$method" --max-time 10 "$@" "$base$path"
}
expect() { # expect STATUS METHOD PATH [curl args...]
  local want="$1"
  shift
  local got
  got="$(status "$@")"
  [ "$got" = "$want" ] || fail "$* answered $got, not $want: $(cat "$work/body")"
}
json() { python3 -c "import json,sys; print(json.load(open('$work/body'))$1)"; }

# The shipped courses are on the board at first start.
expect 200 GET /api/levels
[ "$(json '[0]["name"]')" = "First Steps" ] || fail "the first course is not First Steps"
level="$(json '[0]["checksum"]')"

expect 201 POST /api/players -H 'Content-Type: application/json' -d '{"name": "Ada_1"}'
token="$(json '["token"]')"
expect 409 POST /api/players -d '{"name": "ada_1"}'
expect 400 POST /api/players -d '{"name": "<script>"}'
expect 400 POST /api/players -d 'not json'

run="$root/assets/runs/first-steps.vrun"
send() { status POST /api/runs -H 'Content-Type: application/octet-stream' --data-binary @"$1" "${@:2}"; }
[ "$(send "$run")" = 401 ] || fail "a submission without a token was not 401"
last="${token: -1}"
wrong="${token%?}$([ "$last" = 0 ] && echo 1 || echo 0)"
[ "$(send "$run" -H "Authorization: Bearer $wrong")" = 401 ] || fail "a wrong token was not 401"
[ "$(send "$run" -H "Authorization: Bearer $token")" = 202 ] || fail "the reference run was not taken: $(cat "$work/body")"
[ "$(json '["state"]')" = pending ] || fail "a new run is not pending"
id="$(json '["id"]')"
[ "$(send "$run" -H "Authorization: Bearer $token")" = 202 ] || fail "a resubmission was not 202"
[ "$(json '["id"]')" = "$id" ] || fail "a resubmission made another run"
head -c 100 "$run" >"$work/truncated.vrun"
[ "$(send "$work/truncated.vrun" -H "Authorization: Bearer $token")" = 400 ] || fail "a truncated run was not 400"

# A body over the limit is refused from its Content-Length, before any of it
# is sent: the answer comes at once. A client that asks first (Expect:
# 100-continue) hears the refusal instead of 100 Continue.
headers_only() { # headers_only HEADER_LINES: the answer's status line to a POST /api/runs of them alone
  local answer=""
  exec 3<>"/dev/tcp/127.0.0.1/$port"
  printf 'POST /api/runs HTTP/1.1\r\nHost: x\r\n%s\r\n' "$1" >&3
  read -r -t 5 answer <&3 || true
  exec 3<&-
  echo "$answer"
}
for extra in "Authorization: Bearer $token" "Expect: 100-continue"; do
  answer="$(headers_only "$extra"$'\r\nContent-Type: application/octet-stream\r\nContent-Length: 90000069\r\n')"
  case "$answer" in
    "HTTP/1.1 413"*) ;;
    *) fail "an oversized body with $extra was not refused at once: $answer" ;;
  esac
done

[ "$(send "$root/assets/runs/level.vrun" -H "Authorization: Bearer $token")" = 202 ] ||
  fail "the second course's run was not taken: $(cat "$work/body")"
second="$(json '["id"]')"
[ "$(status POST /api/runs -H "Authorization: Bearer $token" -H 'Transfer-Encoding: chunked' --data-binary @"$run")" = 411 ] ||
  fail "a chunked body was not refused"

verified() { # verified ID: waits for the run's verdict, which must be verified
  local state=pending
  for _ in $(seq 300); do
    expect 200 GET "/api/runs/$1"
    state="$(json '["state"]')"
    [ "$state" = pending ] || break
    sleep 0.1
  done
  [ "$state" = verified ] || fail "run $1 is $state: $(cat "$work/body")"
}
verified "$second"
verified "$id"
[ "$(json '["player"]')" = Ada_1 ] || fail "the run's player"
[ "$(json '["level"]')" = "$level" ] || fail "the run's level"

expect 200 GET "/api/levels/$level/runs?offset=0&limit=10"
[ "$(json '["total"]')" = 1 ] || fail "the board does not hold one run"
[ "$(json '["runs"][0]["rank"]')" = 1 ] || fail "the run is not at rank 1"
[ "$(json '["runs"][0]["run"]')" = "$id" ] || fail "rank 1 is another run"
expect 200 GET "/api/levels/$level/runs?around=ADA_1"
[ "$(json '["runs"][0]["player"]')" = Ada_1 ] || fail "around a player"
expect 400 GET "/api/levels/$level/runs?limit=101"
expect 400 GET "/api/levels/$level/runs?offset=-1"
expect 404 GET /api/levels/0000000000000000/runs
expect 200 GET /api/players/ada_1
[ "$(json '["runs"][1]["id"]')" = "$id" ] || fail "the player's runs, newest first"

# The file comes back as it was sent, by its SHA-256.
expect 200 GET "/api/runs/$id/file"
cmp -s "$work/body" "$run" || fail "the run's file differs"
etag="\"$(sha256sum "$run" | cut -d' ' -f1)\""
expect 304 GET "/api/runs/$id/file" -H "If-None-Match: $etag"
[ "$(curl -s -I --max-time 10 "$base/api/runs/$id/file" | tr -d '\r' | sed -n 's/^ETag: //p')" = "$etag" ] ||
  fail "HEAD does not give the ETag"

expect 404 GET /api/nothing
[ "$(json '["error"]')" = "no such page" ] || fail "an unknown route's error"
expect 404 GET /api/runs/abc
for path in "/api/runs/$id/../../etc/passwd" "/api/runs/$id/file/../../../../etc/passwd" "/api/runs/%2e%2e/%2e%2e/etc/passwd" \
  "/levels/..%2F..%2Fetc%2Fpasswd" "/players/..%2f..%2fetc" "/board.css/../../CMakeLists.txt"; do
  got="$(status GET "$path" --path-as-is)"
  [ "$got" = 404 ] || fail "$path answered $got"
done

# Pages: the board, the run, and a name with HTML shown as text.
expect 200 GET "/levels/$level"
grep -q "href=\"/runs/$id\"" "$work/body" || fail "the level's page does not list the run"
expect 200 GET "/runs/$id"
grep -q "/api/runs/$id/file" "$work/body" || fail "the run's page has no download link"
grep -q '<polyline class="path"' "$work/body" || fail "the run's page draws no path"
grep -q '<polyline class="speed"' "$work/body" || fail "the run's page draws no speed"
expect 404 GET '/players/%3Cscript%3Ealert(1)'
grep -q 'no player named &lt;script&gt;alert(1)' "$work/body" || fail "the name is not escaped: $(cat "$work/body")"
if grep -q '<script>' "$work/body"; then fail "a <script> came through"; fi
expect 200 GET /
grep -q 'First Steps' "$work/body" || fail "the home page lists no course"

# Operator commands against the running server's database.
db="$work/data/velorun-board/board.db"
cp "$root/assets/models/first-steps.obj" "$root/assets/models/first-steps.mtl" "$work/"
echo "# another level" >>"$work/first-steps.obj"
"$board" add-level "$work/first-steps.obj" --name '<script>alert(1)</script>' --db "$db" >"$work/added" ||
  fail "add-level: $(cat "$work/added")"
expect 200 GET /
grep -q '&lt;script&gt;alert(1)&lt;/script&gt;' "$work/body" || fail "the level's name is not escaped"
if grep -q '<script>' "$work/body"; then fail "a <script> came through"; fi
# A physics change (the board of the second course is made one of an older
# physics): reverify replays its run, which still ends as recorded and stays
# on the live board; the old board is kept beside it, retired.
expect 200 GET "/api/runs/$second"
second_level="$(json '["level"]')"
python3 -c "import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); c.execute('UPDATE levels SET physics = 0 WHERE checksum = ?', (sys.argv[2],)); c.commit()" "$db" "$second_level"
"$board" reverify --db "$db" >"$work/reverified" 2>&1 || fail "reverify: $(cat "$work/reverified")"
grep -q "1 runs still as recorded on the board of physics 1, 0 left on the retired board of physics 0" "$work/reverified" ||
  fail "reverify said: $(cat "$work/reverified")"
expect 200 GET /api/levels
boards="$(python3 -c "import json,sys; print(sorted([l['physics'], l['retired']] for l in json.load(open(sys.argv[1])) if l['checksum'] == sys.argv[2]))" "$work/body" "$second_level")"
[ "$boards" = "[[0, True], [1, False]]" ] ||
  fail "the boards of the second course after reverify: $(cat "$work/body")"
expect 200 GET "/api/levels/$second_level/runs"
[ "$(json '["runs"][0]["run"]')" = "$second" ] || fail "the reverified run left the live board"

"$board" run hide "$id" --db "$db" || fail "run hide"
expect 404 GET "/api/runs/$id"
expect 200 GET "/api/levels/$level/runs"
[ "$(json '["total"]')" = 0 ] || fail "a hidden run is still on the board"
"$board" player ban ada_1 --db "$db" || fail "player ban"
[ "$(send "$run" -H "Authorization: Bearer $token")" = 403 ] || fail "a banned player's submission was not 403"
if "$board" run hide 999 --db "$db" 2>/dev/null; then fail "hiding no run succeeded"; fi

grep -q "POST /api/runs 413" "$work/log" || fail "the refusal is not in the log"

# SIGTERM ends the server and its workers.
workers="$(cat /proc/"$server"/task/*/children 2>/dev/null || true)"
[ -n "$workers" ] || fail "the server has no worker processes"
kill "$server"
wait "$server" || fail "the server did not end in order"
server=""
for _ in $(seq 50); do
  alive=""
  for pid in $workers; do kill -0 "$pid" 2>/dev/null && alive=1; done
  [ -z "$alive" ] && break
  sleep 0.1
done
[ -z "$alive" ] || fail "workers outlived the server"
echo "board end to end: ok"
