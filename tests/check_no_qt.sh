#!/bin/sh
# Fails when the given core-only binary pulls in any Qt library.
set -e
bin="$1"
[ -x "$bin" ] || { echo "missing binary: $bin"; exit 1; }
if ldd "$bin" | grep -i 'libqt'; then
  echo "core-only binary links Qt"
  exit 1
fi
echo "no Qt in $(basename "$bin")"
