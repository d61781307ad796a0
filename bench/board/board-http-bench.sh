#!/bin/bash
# The board's serving rate: `velorun-board serve` on a board made by
# board_rank_bench (1,000,000 bests on course 00000000000be0c1), pinned to
# two cores, and wrk (Debian's) with 64 connections on three others, against
# the board's pages and JSON reads. On loopback only; each load lasts
# DURATION seconds and the server is stopped at the end.
#
#   bench/board/board-http-bench.sh build/bench/board/velorun-board /tmp/velorun-board-bench.db
#   bench/board/board-http-bench.sh build/bench/board/velorun-board postgresql://postgres@127.0.0.1:5433/bench
#
# SERVER_CPUS (default 0,1), CLIENT_CPUS (default 2,3,4), DURATION (default 8).
# RATE (requests per second, all connections together): each connection
# waits between its requests (a random pause, RATE's share on average), so
# that the latencies are those at about that rate rather than at the most
# the server can take (unset: no pause, as fast as it answers).
set -euo pipefail
program=$1
db=$2
server_cpus=${SERVER_CPUS:-0,1}
client_cpus=${CLIENT_CPUS:-2,3,4}
duration=${DURATION:-8}
course=00000000000be0c1
command -v wrk >/dev/null || { echo "wrk is not installed (apt-get install wrk)" >&2; exit 2; }

folder=$(mktemp -d)
trap 'kill "$server" 2>/dev/null || true; wait "$server" 2>/dev/null || true; rm -rf "$folder"' EXIT
XDG_DATA_HOME=$folder taskset -c "$server_cpus" "$program" serve --db "$db" --listen 127.0.0.1:0 --workers 1 \
    >"$folder/out" 2>/dev/null &
server=$!
for _ in $(seq 100); do
    grep -q serving "$folder/out" 2>/dev/null && break
    sleep 0.1
done
base=$(sed -n 's|.*serving \(http://[^ ]*\)/ .*|\1|p' "$folder/out")
[ -n "$base" ] || { echo "the server did not start" >&2; exit 1; }

paths=(
    "/levels/$course"
    "/levels/$course?offset=500000"
    "/api/levels/$course/runs?offset=0&limit=50"
    "/api/levels/$course/runs?offset=999950&limit=50"
    "/api/levels/$course/runs?around=racer500000"
    "/api/runs/1"
    "/runs/1"
    "/"
)
# Pages from random offsets too: wrk asks each of the URLs above again and
# again (kept answers, once made), these are almost never asked twice.
cat >"$folder/random.lua" <<LUA
math.randomseed(os.time())
request = function()
    return wrk.format("GET", "/api/levels/$course/runs?offset=" .. math.random(0, 999950) .. "&limit=50")
end
LUA
cat >"$folder/random-page.lua" <<LUA
math.randomseed(os.time())
request = function()
    return wrk.format("GET", "/levels/$course?offset=" .. math.random(0, 999950))
end
LUA
paths+=("random.lua" "random-page.lua")
# 64 connections, each pausing 64/RATE seconds on average (wrk's delay()).
pacing=""
if [ -n "${RATE:-}" ]; then
    pacing="local pause = 2 * 64 * 1000 / $RATE
delay = function() return math.random() * pause end"
    for script in random random-page; do
        printf '%s\n' "$pacing" >>"$folder/$script.lua"
    done
fi

printf '%-58s %10s %10s\n' request req/s p99
for path in "${paths[@]}"; do
    if [[ $path == *.lua ]]; then
        report=$(taskset -c "$client_cpus" wrk -t3 -c64 -d"${duration}s" --latency -s "$folder/$path" "$base/")
    elif [ -n "$pacing" ]; then
        printf 'math.randomseed(os.time())\nrequest = function() return wrk.format("GET", "%s") end\n%s\n' "$path" "$pacing" \
            >"$folder/paced.lua"
        report=$(taskset -c "$client_cpus" wrk -t3 -c64 -d"${duration}s" --latency -s "$folder/paced.lua" "$base/")
    else
        report=$(taskset -c "$client_cpus" wrk -t3 -c64 -d"${duration}s" --latency "$base$path")
    fi
    rate=$(awk '/Requests\/sec/ {print $2}' <<<"$report")
    p99=$(awk '$1 == "99%" {print $2}' <<<"$report")
    errors=$(awk '/Non-2xx|Socket errors/ {print}' <<<"$report")
    printf '%-58s %10s %10s %s\n' "$path" "$rate" "$p99" "$errors"
done
