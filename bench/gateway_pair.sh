#!/usr/bin/env bash
# The gateway against its own database: the same request through the
# gateway (wrk, keep-alive HTTP) and as the same transaction straight from
# pgbench, on one throwaway stand-in, 50 connections each, as paired runs.
#
#   bench/gateway_pair.sh [--rounds N] [--seconds S] [--connections C] [--only reads|batches] [--pipelined] [--bin B]
#
# reads:   GET /rest/v1/user_game_state of the signed-in account
# batches: POST /rest/v1/rpc/batch_record_answers, 5 new answers a call, one account
# Each round runs wrk, then pgbench; the medians of the rounds close the output.
# pgbench runs what the gateway runs per request, as the same login role:
# the session check that sets the token's claims and the role (row-level
# security applies), the statement, in one transaction: by default as a
# plain client writes it (BEGIN, the two statements, COMMIT: four round
# trips); with --pipelined as the gateway sends it (both statements in one
# pipeline, one round trip, committed at its end). pgbench prepares the
# statements of a pipeline before it starts, as the login role, which may
# not see the tables: pipelined, they go unprepared (parsed every time).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
rounds=3
seconds=10
conns=50
only=""
pipelined=0
bin="${BREVANTO_BACKEND_BIN:-$root/build/backend/gateway/brevanto-backend}"
pgbin="${BREVANTO_PG_BIN:-/usr/lib/postgresql/15/bin}"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --seconds) seconds="$2"; shift 2 ;;
    --connections) conns="$2"; shift 2 ;;
    --only) only="$2"; shift 2 ;;
    --pipelined) pipelined=1; shift ;;
    --bin) bin="$2"; shift 2 ;;
    *) echo "usage: $0 [--rounds N] [--seconds S] [--connections C] [--only reads|batches] [--pipelined] [--bin B]" >&2; exit 2 ;;
  esac
done
for tool in wrk curl "$pgbin/pgbench"; do
  command -v "$tool" >/dev/null || { echo "gateway_pair: $tool is missing (tools/deps)" >&2; exit 1; }
done
[ -x "$bin" ] || { echo "gateway_pair: no gateway at $bin (build the brevanto-backend target)" >&2; exit 1; }

tmp="$(mktemp -d /tmp/brevanto-gateway-pair.XXXXXX)"
chmod 0711 "$tmp"
dir="$tmp/backend"
cleanup() {
  "$root/tools/backend" stop --dir "$dir" --purge >/dev/null 2>&1 || true
  rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

out="$("$root/tools/backend" start --dir "$dir" --port 0 --bin "$bin" 2>"$tmp/start.log")" ||
  { cat "$tmp/start.log" >&2; exit 1; }
url="$(sed -n 's/^SupabaseURL=//p' <<<"$out")"
key="$(sed -n 's/^SupabaseAnonKey=//p' <<<"$out")"

# One account, with a game state to read.
signup="$(curl -sS -X POST "$url/auth/v1/signup" -H "apikey: $key" -H 'Content-Type: application/json' \
  --data '{"email":"pair-bench@example.test","password":"pair-bench-Secret-1"}')"
token="$(sed -n 's/.*"access_token":"\([^"]*\)".*/\1/p' <<<"$signup")"
[ -n "$token" ] || { echo "gateway_pair: sign-up failed: $signup" >&2; exit 1; }
curl -sS -f -o /dev/null -X POST "$url/rest/v1/rpc/upsert_game_state" -H "apikey: $key" \
  -H "Authorization: Bearer $token" -H 'Content-Type: application/json' \
  --data '{"p_total_xp":1200,"p_total_answered":80,"p_total_correct":61,"p_gems":15,"p_best_streak":9,
"p_daily_streak":3,"p_last_played_day":"2026-12-16","p_today_xp":40,"p_daily_goal_xp":50,
"p_power_up_freeze":1,"p_power_up_fifty":2,"p_power_up_doublexp":0}'

# The claims as the gateway hands them to the database: the token's payload.
payload="$(cut -d. -f2 <<<"$token" | tr '_-' '/+')"
while [ $(( ${#payload} % 4 )) -ne 0 ]; do payload="$payload="; done
claims="$(base64 -d <<<"$payload")"
uid="$(sed -n 's/.*"sub":"\([^"]*\)".*/\1/p' <<<"$claims")"
sid="$(sed -n 's/.*"session_id":"\([^"]*\)".*/\1/p' <<<"$claims")"
[ -n "$uid" ] && [ -n "$sid" ] || { echo "gateway_pair: token without sub/session_id" >&2; exit 1; }

# pgbench logs in as the gateway does, over the same socket.
printf '%s:5432:brevanto:brevanto_gateway:%s\n' "$dir/sock" "$(cat "$dir/db.pass")" >"$tmp/pgpass"
chmod 0600 "$tmp/pgpass"
mode=prepared
if [ "$pipelined" = 1 ]; then mode=extended; fi
pgb() {
  PGPASSFILE="$tmp/pgpass" PGOPTIONS="-c TimeZone=UTC" "$pgbin/pgbench" -n -h "$dir/sock" -p 5432 \
    -U brevanto_gateway -M "$mode" -c "$conns" -j 4 -T "$seconds" "$@" brevanto
}

host="${url#http://}"
cat >"$tmp/wrk-common.lua" <<'EOF'
-- Shared by both request kinds: figures in one line for the script.
function done(summary, latency, requests)
  local e = summary.errors
  io.write(string.format("WRK rate=%.1f p99_us=%d errors=%d\n",
    summary.requests / (summary.duration / 1e6), latency:percentile(99),
    e.connect + e.read + e.write + e.status + e.timeout))
end
EOF

cat >"$tmp/reads.lua" <<EOF
dofile("$tmp/wrk-common.lua")
wrk.method = "GET"
wrk.path = "/rest/v1/user_game_state?select=*&user_id=eq.$uid&limit=1"
wrk.headers["apikey"] = "$key"
wrk.headers["Authorization"] = "Bearer $token"
wrk.headers["Accept"] = "application/json"
EOF

cat >"$tmp/batches.lua" <<EOF
dofile("$tmp/wrk-common.lua")
local key, token = "$key", "$token"
local n = 0
function setup(thread) thread:set("tid", math.random(1, 1e9)) end
function init() math.randomseed(tid + os.time()) end
local function uuid()
  return string.format("%08x-%04x-4%03x-%04x-%04x%08x", math.random(0, 0xffffffff), math.random(0, 0xffff),
    math.random(0, 0xfff), 0x8000 + math.random(0, 0x3fff), math.random(0, 0xffff), math.random(0, 0xffffffff))
end
function request()
  local events = {}
  for i = 1, 5 do
    n = n + 1
    events[i] = string.format('{"question_id":"PPL-AL-%03d","was_correct":%s,"seconds_left":%d.5,'
      .. '"chosen_index":%d,"answered_at":"2026-12-16T10:%02d:%02d.%03dZ","client_uuid":"%s"}',
      n % 400, (n % 3 ~= 0) and "true" or "false", n % 30, n % 4, math.floor(n / 60) % 60, n % 60, n % 1000, uuid())
  end
  local body = '{"p_payload":[' .. table.concat(events, ",") .. ']}'
  return wrk.format("POST", "/rest/v1/rpc/batch_record_answers",
    {["apikey"] = key, ["Authorization"] = "Bearer " .. token, ["Content-Type"] = "application/json",
     ["Content-Length"] = tostring(#body)}, body)
end
EOF

# The gateway's own statements, word for word, with the values bound.
session_sql="SELECT set_config('request.jwt.claims', :claims, true), set_config('role', coalesce((SELECT 'authenticated' FROM auth.users u JOIN auth.sessions s ON s.user_id = u.id WHERE u.id = :uid::uuid AND s.id = :sid::uuid AND s.revoked_at IS NULL), '-'), true);"
if [ "$pipelined" = 1 ]; then open='\startpipeline'; close='\endpipeline'; else open='BEGIN;'; close='COMMIT;'; fi
cat >"$tmp/reads.sql" <<EOF
$open
$session_sql
SELECT coalesce(json_agg(_q), '[]'::json)::text FROM (SELECT * FROM public."user_game_state" AS _t WHERE _t."user_id" = :uid LIMIT 1) AS _q;
$close
EOF
# Five new answers a call, made before the transaction as the HTTP client
# makes its body before it sends.
cat >"$tmp/batches.sql" <<EOF
SELECT json_build_object('p_payload', json_agg(json_build_object('question_id', 'PPL-AL-' || lpad((g % 400)::text, 3, '0'), 'was_correct', g % 3 <> 0, 'seconds_left', g % 30 + 0.5, 'chosen_index', g % 4, 'answered_at', '2026-12-16T10:00:00.000Z', 'client_uuid', gen_random_uuid())))->>'p_payload' AS payload FROM generate_series(1, 5) g \gset
$open
$session_sql
SELECT public."batch_record_answers"("p_payload" => :payload);
$close
EOF

median() { sort -g | awk '{v[NR]=$1} END {if (NR == 0) print "nan"; else if (NR % 2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }

# p99 in µs from pgbench's per-transaction logs (third field: latency in µs).
pg_p99() { cat "$tmp"/pgl.* | awk '{print $3}' | sort -n | awk '{v[NR]=$1} END {i=int(NR*0.99); if (i<1) i=1; print v[i]}'; }

run_kind() {
  local kind="$1" r line wrate wp99 prate pp99
  : >"$tmp/$kind.rows"
  for r in $(seq 1 "$rounds"); do
    line="$(wrk -t 4 -c "$conns" -d "${seconds}s" --timeout 10s -s "$tmp/$kind.lua" "http://$host" | grep '^WRK')"
    wrate="$(sed -n 's/.*rate=\([0-9.]*\).*/\1/p' <<<"$line")"
    wp99="$(sed -n 's/.*p99_us=\([0-9]*\).*/\1/p' <<<"$line")"
    local werr; werr="$(sed -n 's/.*errors=\([0-9]*\).*/\1/p' <<<"$line")"
    [ "$werr" = 0 ] || echo "gateway_pair: $kind round $r: wrk saw $werr failed requests" >&2
    rm -f "$tmp"/pgl.*
    local pout
    pout="$(pgb -f "$tmp/$kind.sql" -D "claims=$claims" -D "uid=$uid" -D "sid=$sid" -l --log-prefix="$tmp/pgl" 2>&1)" ||
      { echo "$pout" >&2; exit 1; }
    prate="$(sed -n 's/^tps = \([0-9.]*\).*/\1/p' <<<"$pout" | tail -n 1)"
    pp99="$(pg_p99)"
    rm -f "$tmp"/pgl.*
    printf '%-8s round %d  gateway %9.1f/s p99 %7.2f ms   pgbench %9.1f/s p99 %7.2f ms   ratio %.2f   load %s\n' \
      "$kind" "$r" "$wrate" "$(awk "BEGIN{print $wp99/1000}")" "$prate" "$(awk "BEGIN{print $pp99/1000}")" \
      "$(awk "BEGIN{print $wrate/$prate}")" "$(cut -d' ' -f1-3 /proc/loadavg)"
    echo "$wrate $wp99 $prate $pp99 $(awk "BEGIN{print $wrate/$prate}")" >>"$tmp/$kind.rows"
  done
  printf '%-8s median   gateway %9.1f/s p99 %7.2f ms   pgbench %9.1f/s p99 %7.2f ms   ratio %.2f (of paired rounds)\n' "$kind" \
    "$(awk '{print $1}' "$tmp/$kind.rows" | median)" "$(awk '{print $2/1000}' "$tmp/$kind.rows" | median)" \
    "$(awk '{print $3}' "$tmp/$kind.rows" | median)" "$(awk '{print $4/1000}' "$tmp/$kind.rows" | median)" \
    "$(awk '{print $5}' "$tmp/$kind.rows" | median)"
}

# The gateway opens its database connections as requests first need them:
# a short run first, so no round counts those.
wrk -t 4 -c "$conns" -d 3s -s "$tmp/reads.lua" "http://$host" >/dev/null
echo "gateway_pair: $conns connections, ${seconds}s a run, $rounds rounds, pgbench $([ "$pipelined" = 1 ] && echo pipelined || echo plain); $(nproc) cores; load $(cut -d' ' -f1-3 /proc/loadavg)"
if [ -z "$only" ] || [ "$only" = reads ]; then run_kind reads; fi
if [ -z "$only" ] || [ "$only" = batches ]; then run_kind batches; fi
