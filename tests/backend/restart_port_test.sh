#!/usr/bin/env bash
# A port picked with --port 0 stays the folder's address across stop and
# start, so the app keeps reaching it; --port on a later start wins and is
# kept in turn.
#   restart_port_test.sh SOURCE_DIR GATEWAY_BIN
set -euo pipefail
src="$1"
bin="$2"
dir="$(mktemp -d /tmp/brevanto-restart-port-XXXXXX)"
trap '"$src/tools/backend" stop --dir "$dir" --purge >/dev/null 2>&1 || true' EXIT
fail() { echo "FAIL: $*" >&2; tail -n 20 "$dir/gateway.log" >&2 || true; exit 1; }

start() {  # prints the port the started gateway reports
  "$src/tools/backend" start --dir "$dir" --bin "$bin" "$@" >"$dir/start.out" || return 1
  sed -n 's|^SupabaseURL=http://127.0.0.1:||p' "$dir/start.out"
}
answers() {  # whether GET /health on port $1 answers 200
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
  head -n 1 <&3 | grep -q " 200 "
  exec 3<&-
}
# Below the range outgoing connections take their ports from, so none of the
# other tests running beside this one can be bound to it by the time the
# gateway asks for it.
low_ephemeral="$(cut -f1 /proc/sys/net/ipv4/ip_local_port_range 2>/dev/null || echo 32768)"
free_port() {  # a loopback port nobody listens on now
  local p
  for _ in $(seq 1 200); do
    p=$((20000 + RANDOM % (low_ephemeral - 20000)))
    (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null || { echo "$p"; return; }
  done
  fail "no free port found"
}

# A port the kernel picked lies in the range outgoing connections use: while
# the gateway is stopped, one of another test's may take it. The gateway then
# rightly refuses to start; that round proves nothing and is tried again.
for try in 1 2 3; do
  first="$(start --port 0 --ephemeral --set 'password_hash={"opslimit":1,"memlimit_kib":8192}')"
  [ -n "$first" ] && [ "$first" != 0 ] || fail "no address printed"
  answers "$first" || fail "gateway not answering on $first"

  "$src/tools/backend" stop --dir "$dir"
  if again="$(start 2>"$dir/start.err")"; then break; fi
  grep -q "cannot listen on 127.0.0.1:$first" "$dir/gateway.log" && [ "$try" -lt 3 ] ||
    { cat "$dir/start.err" >&2; fail "restart on port $first failed"; }
  echo "port $first was taken while stopped; again" >&2
  "$src/tools/backend" stop --dir "$dir" --purge >/dev/null 2>&1 || true
  dir="$(mktemp -d /tmp/brevanto-restart-port-XXXXXX)"
done
[ "$again" = "$first" ] || fail "restart moved from port $first to $again"
answers "$again" || fail "restarted gateway not answering on $again"

"$src/tools/backend" stop --dir "$dir"
chosen="$(free_port)"
given="$(start --port "$chosen")"
[ "$given" = "$chosen" ] || fail "--port $chosen on a later start gave $given"
answers "$given" || fail "gateway not answering on $given"

"$src/tools/backend" stop --dir "$dir"
kept="$(start)"
[ "$kept" = "$chosen" ] || fail "the port given last ($chosen) was not kept: $kept"
echo "restart port ok"
