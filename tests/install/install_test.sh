#!/usr/bin/env bash
# `cmake --install` into a temporary prefix gives a desktop application: a
# valid desktop entry that opens the app's callback links, the icon in the
# hicolor sizes, and a binary that reads the resources installed beside it
# and hands a callback from a second start to the running one.
#
#   install_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake="$1"
build="$2"
work="$(mktemp -d)"
app_pid=""
cleanup() {
  if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "install test: $*" >&2; exit 1; }

prefix="$work/prefix"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log" >&2; fail "install failed"; }

entry="$prefix/share/applications/palomir.trainer.Brevanto.desktop"
[ -f "$entry" ] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "desktop entry does not validate"
grep -qx 'MimeType=x-scheme-handler/zentavo;' "$entry" || fail "entry does not take zentavo: links"
grep -qx "Exec=\"$prefix/bin/brevanto\" %u" "$entry" || fail "entry does not start the installed binary: $(grep ^Exec= "$entry")"
[ -x "$prefix/bin/brevanto" ] || fail "no installed binary"
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/palomir.trainer.Brevanto.png"
  [ -s "$icon" ] || fail "no ${size}px icon"
  head -c 20 "$icon" | od -An -tx1 | tr -d ' \n' | grep -qx "89504e470d0a1a0a0000000d49484452$(printf '%08x' "$size")" ||
    fail "${size}px icon is not a ${size}px PNG"
done
[ -s "$prefix/share/icons/hicolor/scalable/apps/palomir.trainer.Brevanto.svg" ] || fail "no scalable icon"
res="$prefix/share/brevanto/resources"
for f in questions.json flightschools.json topics.json i18n fonts; do [ -e "$res/$f" ] || fail "resource $f not installed"; done
[ ! -e "$res/desktop" ] || fail "desktop files installed among the resources"
# The downloads' module goes where the loader looks (app/platform/PlatformModule.cpp).
compgen -G "$prefix/lib*/brevanto/libbrevanto-net.so" >/dev/null || fail "the network module is not installed"

# The installed binary must read the installed catalogue, not the source tree's.
cat >"$res/questions.json" <<'JSON'
[{"id":"install-1","subject":"AIR_LAW","correctIndex":0,"licenses":["PPL_A"],
  "translations":{"DE":{"q":"Frage eins","options":["a","b","c","d"]}}},
 {"id":"install-2","subject":"NAVIGATION","correctIndex":1,"licenses":["PPL_A"],
  "translations":{"DE":{"q":"Frage zwei","options":["a","b","c","d"]}}}]
JSON
home="$work/home"
mkdir -p "$home/run"
chmod 0700 "$home/run"
export HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"
export XDG_RUNTIME_DIR="$home/run" QT_QPA_PLATFORM=offscreen BREVANTO_SUPABASE_URL="" BREVANTO_SUPABASE_ANON_KEY=""
cd "$work"
"$prefix/bin/brevanto" >"$work/app.log" 2>&1 &
app_pid=$!
db="$XDG_DATA_HOME/palomir.trainer.Brevanto/palomir.db"
ids=""
for _ in $(seq 1 600); do
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log" >&2; fail "the installed app ended at start"; }
  if [ -f "$db" ]; then
    ids="$(sqlite3 -readonly "$db" 'SELECT group_concat(id) FROM (SELECT id FROM QuestionEntity ORDER BY id)' 2>/dev/null || true)"
    [ -n "$ids" ] && break
  fi
  sleep 0.2
done
[ "$ids" = "install-1,install-2" ] || fail "the installed app did not read its own resources (catalogue: '$ids')"

# A second start with a callback hands it over and ends at once.
second_rc=0
timeout 20 "$prefix/bin/brevanto" 'zentavo://auth-callback#access_token=x&state=y' >"$work/second.log" 2>&1 || second_rc=$?
[ "$second_rc" = 0 ] || { cat "$work/second.log" >&2; fail "second start did not hand over (status $second_rc)"; }
for _ in $(seq 1 600); do grep -q '\[AuthCallback\]' "$work/app.log" && break; sleep 0.1; done
grep -q '\[AuthCallback\] complete sign-in failed: no backend configured' "$work/app.log" ||
  { cat "$work/app.log" >&2; fail "the running app did not receive the callback"; }
kill -0 "$app_pid" 2>/dev/null || fail "the running app ended"
echo "install test: ok"
