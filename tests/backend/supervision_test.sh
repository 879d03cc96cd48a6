#!/usr/bin/env bash
# A gateway that crashes is started again by tools/backend on the same
# address; stop ends both the gateway and its supervisor.
#   supervision_test.sh SOURCE_DIR GATEWAY_BIN
set -euo pipefail
src="$1"
bin="$2"
dir="$(mktemp -d /tmp/brevanto-supervision-XXXXXX)"
trap '"$src/tools/backend" stop --dir "$dir" --purge >/dev/null 2>&1 || true' EXIT
fail() { echo "FAIL: $*" >&2; tail -n 20 "$dir/gateway.log" >&2 || true; exit 1; }

health() {  # prints the status line of GET /health on port $1
  exec 3<>"/dev/tcp/127.0.0.1/$1" || return 1
  printf 'GET /health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n' >&3
  head -n 1 <&3
  exec 3<&-
}

"$src/tools/backend" start --dir "$dir" --port 0 --ephemeral --bin "$bin" >"$dir/start.out" \
  --set 'password_hash={"opslimit":1,"memlimit_kib":8192}'
port="$(sed -n 's|^SupabaseURL=http://127.0.0.1:||p' "$dir/start.out")"
[ -n "$port" ] || fail "no address printed"
health "$port" | grep -q " 200 " || fail "gateway not answering"

first="$(cat "$dir/gateway.pid")"
kill -SEGV "$first"
for _ in $(seq 1 100); do
  now="$(cat "$dir/gateway.pid" 2>/dev/null || true)"
  if [ -n "$now" ] && [ "$now" != "$first" ] && health "$port" 2>/dev/null | grep -q " 200 "; then break; fi
  sleep 0.1
done
[ "${now:-}" != "$first" ] || fail "gateway was not started again"
health "$port" | grep -q " 200 " || fail "restarted gateway does not answer on port $port"
grep -q "starting it again" "$dir/gateway.log" || fail "restart not logged"

supervisor="$(cat "$dir/supervisor.pid")"
"$src/tools/backend" stop --dir "$dir"
! kill -0 "$supervisor" 2>/dev/null || fail "supervisor still running after stop"
! kill -0 "$now" 2>/dev/null || fail "gateway still running after stop"
echo "supervision ok"
