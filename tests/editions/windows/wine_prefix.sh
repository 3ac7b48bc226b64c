#!/bin/sh
# Makes the Wine prefix DIR for the Windows tests, once: a prefix that
# wineboot finished holds system.reg. Mono and Gecko are not installed.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
if [ -f "$prefix/system.reg" ]; then exit 0; fi

WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
  wineboot -i </dev/null >"$prefix/../wineboot.log" 2>&1
# wineboot returns before the server has written the registry out.
WINEPREFIX=$prefix wineserver -w
test -f "$prefix/system.reg"
