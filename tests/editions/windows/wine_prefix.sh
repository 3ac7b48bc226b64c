#!/bin/sh
# Makes the Wine prefix DIR for the Windows tests, once, and brings up its
# server for them: a persistent wineserver and Wine's own boot of the
# prefix (services, devices, the desktop) finished before any test starts.
# So no test starts the server or the boot itself: the tests that start at
# once do not race to start them, and no test's output is left open by the
# server, which otherwise keeps the first program's standard error for as
# long as it runs. A prefix that wineboot finished holds
# system.reg. Mono and Gecko are not installed.
set -eu
mkdir -p "$1"
prefix=$(cd "$1" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
log=$prefix/../$(basename "$prefix").log
: >"$log"

if [ ! -f "$prefix/system.reg" ]; then
  wineboot -i </dev/null >>"$log" 2>&1
  # wineboot returns before the server has written the registry out.
  wineserver -w
  test -f "$prefix/system.reg"
fi

# A server still running from an earlier run (not persistent) is ended
# first: -p applies only to a server it starts.
wineserver -k 2>/dev/null || true
wineserver -w
# wineserver returns once its socket is ready. The server keeps the
# standard error it was started with: the log's, not the caller's.
wineserver -p </dev/null >>"$log" 2>&1
# The first program of the server boots the prefix; it returns once the
# boot is done. Its streams go to the log: the prefix's services inherit
# them and keep them open while the server runs. No display, as in the
# tests.
env -u DISPLAY wine cmd.exe /c exit 0 </dev/null >>"$log" 2>&1 || {
  echo "wine_prefix.sh: the first program of $prefix did not run:" >&2
  cat "$log" >&2
  exit 1
}
