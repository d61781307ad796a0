# The game as a leaderboard's client, end to end: sourced by e2e.sh for its
# board-* checks (its helpers and folders are this file's), with a real
# velorun-board serving a fresh SQLite board on a free loopback port.
# board_e2e CHECK VELORUN_BOARD

board_pid=""
board_port=""
board_base=""

board_stop() {
  if [ -n "$board_pid" ]; then
    kill "$board_pid" 2>/dev/null
    wait "$board_pid" 2>/dev/null
  fi
  board_pid=""
}
trap 'board_stop; cleanup' EXIT

# board_start [PORT]: serves the board (on PORT when given, so a joined game
# finds it again after a stop) and waits for the line saying where.
board_start() {
  : >"$work/board.out"
  XDG_DATA_HOME="$work/board-data" "$board" serve --db "$work/board.db" --listen "127.0.0.1:${1:-0}" --workers 1 \
    >"$work/board.out" 2>>"$work/board.log" &
  board_pid=$!
  board_port=""
  for _ in $(seq 100); do
    board_port="$(sed -n 's|^velorun-board: serving http://127.0.0.1:\([0-9]*\)/.*|\1|p' "$work/board.out")"
    [ -n "$board_port" ] && break
    kill -0 "$board_pid" 2>/dev/null || break
    sleep 0.1
  done
  [ -n "$board_port" ] || { fail "the board did not start: $(cat "$work/board.log")"; exit 1; }
  board_base="http://127.0.0.1:$board_port"
}

# api PATH: the board's JSON answer to a GET, in $work/api.
api() { curl -s --max-time 10 -o "$work/api" "$board_base$1"; }
api_json() { python3 -c "import json,sys; print(json.load(open('$work/api'))$1)"; }

# The game's fixture course: strafing right (D) from the spawn reaches the
# goal, no turning needed; registered on the board before it starts.
board_course() {
  maker="$work/maker/assets"
  mkdir -p "$maker/models" "$maker/textures"
  cp "$source_root/assets/textures/platform.png" "$source_root/assets/textures/goal.png" "$maker/textures/"
  printf 'newmtl floor\nmap_Kd platform.png\nnewmtl goal\nmap_Kd goal.png\n' >"$maker/models/course.mtl"
  level="$maker/models/course.obj"
  {
    echo "mtllib course.mtl"
    quad 'Floor||{"route":[[0,0.1,0],[22,0.1,0]]}' 1 -6 30 -6 6 1 floor
    quad 'Goal||{"ft":["GOAL"]}' 0.999 16 29 -3 3 5 goal
  } >"$level"
  XDG_DATA_HOME="$work/board-data" "$board" add-level "$level" --db "$work/board.db" --name Strafe \
    >/dev/null 2>>"$work/board.log" || fail "add-level: $(cat "$work/board.log")"
}

outbox="$XDG_DATA_HOME/velorun/outbox"
win_box=(400 56 440 384)
# The world line under the finish difference.
world_box=(700 44 290 478)
gold_pixels() { pixels_where '(r>0.9 && g>0.65 && g<0.9 && b<0.35)' "$@"; }
red_pixels() { pixels_where '(r>0.85 && g<0.5 && b<0.45)' "$@"; }

# finish_course: the course played with D held until "You win!".
finish_course() {
  timeout 10 xdotool keydown d
  local white
  white="$(wait_for white_pixels "$win_white" 60 "${win_box[@]}")"
  timeout 10 xdotool keyup d
  [ "$white" -gt "$win_white" ] || fail "the course was not finished ($white white pixels)"
}

# outbox_count: the runs waiting to be sent.
outbox_count() { find "$outbox" -maxdepth 1 -name '*.vrun' 2>/dev/null | wc -l; }
# player_runs: how many runs the board holds of Ada_1.
player_runs() { api /api/players/Ada_1 && api_json '["runs"].__len__()'; }

board_e2e() {
  case "$1" in
  board-join)
    board_start
    expect_run 0 "Joined $board_base as Ada_1
" "" --board "$board_base/" --join Ada_1
    account="$XDG_DATA_HOME/velorun/board.json"
    [ "$(stat -c %a "$account")" = 600 ] || fail "board.json is mode $(stat -c %a "$account"), not 600"
    token="$(python3 -c "import json; print(json.load(open('$account'))['token'])")"
    [ "${#token}" -eq 64 ] || fail "board.json holds no token: $(cat "$account")"
    [ ! -e "$settings_file" ] || fail "joining wrote the settings file"
    grep -rqF "$token" "$work/out" "$work/err" "$work/board.log" && fail "the token was printed or logged"
    expect_run 1 "" "velorun: $board_base: that name is taken
" --board "$board_base" --join ada_1
    expect_run 1 "" "velorun: x: a name is 3 to 24 of A-Z a-z 0-9 - _ .
" --board "$board_base" --join x
    expect_run 1 "" "velorun: http://example.com: plain http goes only to this machine (127.0.0.1, ::1, localhost); use https
" --board http://example.com --join Bob_1
    expect_run 1 "" "velorun: --board and --join go together: velorun --board URL --join NAME
" --join Bob_1
    board_stop
    timeout 20 "$game" --board "$board_base" --join Bob_1 </dev/null >"$work/out" 2>"$work/err"
    [ $? -eq 1 ] || fail "an unreachable board did not exit 1"
    grep -qx "velorun: $board_base: cannot reach the board: .*" "$work/err" || fail "unreachable: [$(cat "$work/err")]"
    [ "$(wc -l <"$work/err")" -eq 1 ] || fail "unreachable: more than one line: [$(cat "$work/err")]"
    cmp -s <(printf '%s' "$token") <(python3 -c "import json,sys; sys.stdout.write(json.load(open('$account'))['token'])") ||
      fail "a failed join changed board.json"
    # A TLS peer whose certificate is no CA's the system knows is refused;
    # named as the board's CA in the settings, it is taken.
    openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
      -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1
    tls_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    # A stand-in HTTPS peer: every request answered 404 as a board answers an
    # unknown route.
    python3 -c "
import http.server, ssl
class Answer(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        self.rfile.read(int(self.headers.get('Content-Length', 0)))
        body = b'{\"error\": \"not found\"}'
        self.send_response(404); self.send_header('Content-Length', str(len(body))); self.end_headers()
        self.wfile.write(body)
    def log_message(self, *args): pass
server = http.server.HTTPServer(('127.0.0.1', $tls_port), Answer)
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain('$work/cert.pem', '$work/key.pem')
server.socket = context.wrap_socket(server.socket, server_side=True)
server.timeout = 1
import time
end = time.time() + 60
while time.time() < end: server.handle_request()
" &
    tls_pid=$!
    for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null && break; sleep 0.1; done
    timeout 20 "$game" --board "https://127.0.0.1:$tls_port" --join Bob_1 </dev/null >"$work/out" 2>"$work/err"
    [ $? -eq 1 ] || fail "a refused certificate did not exit 1"
    grep -qx "velorun: https://127.0.0.1:$tls_port: the board's TLS certificate was refused: .*" "$work/err" ||
      fail "refused certificate: [$(cat "$work/err")]"
    mkdir -p "$(dirname "$settings_file")"
    printf '{"boardCaFile": "%s"}\n' "$work/cert.pem" >"$settings_file"
    timeout 20 "$game" --board "https://127.0.0.1:$tls_port" --join Bob_1 </dev/null >"$work/out" 2>"$work/err"
    # The stand-in is no board, but the connection was made.
    grep -qx "velorun: https://127.0.0.1:$tls_port: not found" "$work/err" ||
      fail "with its CA file named: [$(cat "$work/err")]"
    kill "$tls_pid" 2>/dev/null
    wait "$tls_pid" 2>/dev/null
    rm -f "$settings_file"
    expect_run 0 "" "" --board-leave
    [ ! -e "$account" ] || fail "--board-leave kept board.json"
    ;;
  board-play)
    board_course
    board_start
    expect_run 0 "Joined $board_base as Ada_1
" "" --board "$board_base" --join Ada_1
    # A finished run is sent, verified, and ranked on the HUD: the first
    # run on the course is its record, in gold.
    start_game --level "$level"
    finish_course
    gold="$(wait_for gold_pixels 150 80 "${world_box[@]}")"
    [ "$gold" -gt 150 ] || fail "no record's rank shown in gold ($gold pixels)"
    player_runs >/dev/null
    [ "$(api_json '["runs"][0]["state"]')" = verified ] || fail "the run is not verified on the board: $(cat "$work/api")"
    id="$(api_json '["runs"][0]["id"]')"
    [ "$(outbox_count)" -eq 0 ] || fail "the sent run stayed in the outbox"
    # The board stopped: the next run waits in the outbox, and says so.
    board_stop
    timeout 10 xdotool key BackSpace
    sleep 0.5
    finish_course
    white="$(wait_for white_pixels 150 80 "${world_box[@]}")"
    [ "$white" -gt 150 ] || fail "no offline line shown ($white pixels)"
    quit_game
    [ "$(outbox_count)" -eq 1 ] || fail "the run finished offline is not in the outbox: $(ls -R "$outbox")"
    # Back on the same address, the game sends it at its start.
    board_start "$board_port"
    mkdir -p "$(dirname "$settings_file")"
    echo '{"mouseSensitivity": 0.01}' >"$settings_file"
    start_game --level "$level"
    for _ in $(seq 80); do [ "$(outbox_count)" -eq 0 ] && break; sleep 0.25; done
    [ "$(outbox_count)" -eq 0 ] || fail "the outbox was not sent at the start"
    # The outbox empties once the board has answered; its list may be read a
    # moment later on a loaded machine.
    held=0
    for _ in $(seq 40); do held="$(player_runs)"; [ "$held" = 2 ] && break; sleep 0.25; done
    [ "$held" = 2 ] || fail "the board does not hold both runs: $(cat "$work/api"); set aside: $(ls -R "$outbox/.." 2>&1 | tr '\n' ' ')"
    # The record's ghost, fetched at the start and replayed, waits at the
    # goal once its run is over: turned towards it (a quarter turn right, from the floor up to the level),
    # the view shows it until H hides it.
    sleep 4
    timeout 10 xdotool mousemove_relative -- 157 -140
    sleep 1
    import -window root "$work/ghost-shown.png"
    timeout 10 xdotool key h
    sleep 0.5
    import -window root "$work/ghost-hidden.png"
    changed="$(compare -metric AE "$work/ghost-shown.png" "$work/ghost-hidden.png" null: 2>&1)"
    [ "${changed%% *}" -gt 200 ] 2>/dev/null || fail "H changed $changed pixels: no record's ghost shown"
    timeout 10 xdotool key h
    timeout 10 xdotool key BackSpace
    sleep 0.5
    quit_game
    # A run of the board watched, its course found as for a kept run's, to
    # its "You win!".
    start_game --replay "board:$id"
    white="$(wait_for white_pixels "$win_white" 240 "${win_box[@]}")"
    [ "$white" -gt "$win_white" ] || fail "the board's run did not end on the win text ($white white pixels)"
    quit_game
    cached="$XDG_CACHE_HOME/velorun/board-runs/$id.vrun"
    [ "$(sha256sum <"$cached" | cut -d' ' -f1)" = "$(curl -s "$board_base/api/runs/$id/file" | sha256sum | cut -d' ' -f1)" ] ||
      fail "the cached run is not the board's file"
    expect_run 1 "" "velorun: board:999: $board_base: no such run
" --replay board:999
    # A refusal is shown with its reason, and the run set aside with it.
    "$board" player ban Ada_1 --db "$work/board.db" >/dev/null 2>>"$work/board.log"
    start_game --level "$level"
    finish_course
    red="$(wait_for red_pixels 150 80 "${world_box[@]}")"
    [ "$red" -gt 150 ] || fail "no rejection shown ($red pixels)"
    quit_game
    [ "$(outbox_count)" -eq 0 ] || fail "the refused run stayed in the outbox"
    reason="$(cat "$outbox"/refused/*.reason 2>/dev/null)"
    [ "$reason" = "this player may not submit runs" ] || fail "the refusal's reason: [$reason]"
    [ "$(find "$outbox/refused" -name '*.vrun' | wc -l)" -eq 1 ] || fail "the refused run is not kept aside"
    # A course the board does not list: its run is kept here, not sent, and
    # the HUD says so under the finish.
    { cat "$level"; echo "# not on the board"; } >"$maker/models/other.obj"
    start_game --level "$maker/models/other.obj"
    finish_course
    white="$(wait_for white_pixels 300 80 "${world_box[@]}")"
    [ "$white" -gt 300 ] || fail "no line for a course the board does not list ($white pixels)"
    quit_game
    [ "$(outbox_count)" -eq 0 ] && [ "$(find "$outbox/refused" -name '*.vrun' | wc -l)" -eq 1 ] ||
      fail "a run of a course the board does not list went to the outbox: $(ls -R "$outbox")"
    ;;
  board-killed)
    # A game killed while its send hangs keeps the run in the outbox; sent
    # later, and again from a copy (a send whose answer was lost), the board
    # holds it once.
    board_course
    board_start
    expect_run 0 "Joined $board_base as Ada_1
" "" --board "$board_base" --join Ada_1
    account="$XDG_DATA_HOME/velorun/board.json"
    cp "$account" "$work/board.json.saved"
    hang_port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
    # A board that lists its courses as the real one does, then never
    # answers a submission.
    api /api/levels
    cp "$work/api" "$work/levels.json"
    python3 -c "
import socket, threading, time
levels = open('$work/levels.json', 'rb').read()
s = socket.socket(); s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(('127.0.0.1', $hang_port)); s.listen(8)
held = []
def serve(connection):
    request = b''
    while b'\\r\\n\\r\\n' not in request:
        part = connection.recv(65536)
        if not part: return
        request += part
    if request.startswith(b'GET'):
        connection.sendall(b'HTTP/1.1 200 OK\\r\\nContent-Type: application/json\\r\\nContent-Length: %d\\r\\nConnection: close\\r\\n\\r\\n' % len(levels) + levels)
        connection.close()
    else:
        held.append(connection)
s.settimeout(1)
end = time.time() + 60
while time.time() < end:
    try: threading.Thread(target=serve, args=(s.accept()[0],), daemon=True).start()
    except OSError: pass
" &
    hang_pid=$!
    sed -i "s|$board_base|http://127.0.0.1:$hang_port|" "$account"
    start_game --level "$level"
    finish_course
    for _ in $(seq 40); do [ "$(outbox_count)" -eq 1 ] && break; sleep 0.25; done
    sleep 1
    # Closed while the send hangs: the game ends at once, the run stays.
    quit_game
    [ "$(outbox_count)" -eq 1 ] && [ ! -e "$outbox/refused" ] ||
      fail "a game closed mid-send did not keep its run in the outbox: $(ls -R "$outbox")"
    # Killed while the send at its start hangs.
    start_game --level "$level"
    sleep 2
    kill -9 "$game_pid"
    wait "$game_pid" 2>/dev/null
    game_pid=""
    kill "$hang_pid" 2>/dev/null
    wait "$hang_pid" 2>/dev/null
    [ "$(outbox_count)" -eq 1 ] || fail "the run of the killed game is not in the outbox"
    cp "$outbox"/*.vrun "$work/sent.vrun"
    cp "$work/board.json.saved" "$account"
    start_game --level "$level"
    for _ in $(seq 80); do [ "$(outbox_count)" -eq 0 ] && break; sleep 0.25; done
    quit_game
    [ "$(outbox_count)" -eq 0 ] || fail "the outbox was not sent"
    cp "$work/sent.vrun" "$outbox/$(sha256sum <"$work/sent.vrun" | cut -d' ' -f1).vrun"
    start_game --level "$level"
    for _ in $(seq 80); do [ "$(outbox_count)" -eq 0 ] && break; sleep 0.25; done
    quit_game
    [ "$(outbox_count)" -eq 0 ] || fail "the outbox was not sent again"
    [ "$(player_runs)" -eq 1 ] || fail "the run sent twice is not one run: $(cat "$work/api")"
    ;;
  esac
}
