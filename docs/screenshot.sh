#!/bin/sh
# Makes docs/screen.png, the README's picture of the calculator: builds the
# program, runs it in an 80x25 xterm with the 9x16 VGA font on a virtual X
# display of its own, types one computation and saves the xterm's window.
#
#   docs/screenshot.sh            (from anywhere)
#
# Needs make and cmake for the build, and Xvfb, xterm, xdotool, ImageMagick
# and the VGA font of fonts-pc; it installs nothing, but says what is missing.
set -eu

docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
out="$docs/screen.png"

# The tools, each with the Debian package it comes in.
missing=
for need in Xvfb:xvfb xterm:xterm xdotool:xdotool import:imagemagick \
  identify:imagemagick fc-list:fontconfig; do
  if ! command -v "${need%%:*}" >/dev/null 2>&1; then
    case " $missing " in *" ${need#*:} "*) ;; *) missing="$missing ${need#*:}" ;; esac
  fi
done
# The fontconfig name of the 9x16 VGA font, whatever fonts-pc calls it.
font=
if command -v fc-list >/dev/null 2>&1; then
  font=$(fc-list : family | grep -i 'vga9' | head -n 1 || true)
fi
[ -n "$font" ] || missing="$missing fonts-pc"
if [ -n "$missing" ]; then
  echo "screenshot.sh: missing:$missing" >&2
  echo "screenshot.sh: install with: apt-get install --no-install-recommends$missing" >&2
  exit 1
fi

make -C "$root" all >&2
program="$root/build/kalendrix"

work=$(mktemp -d "${TMPDIR:-/tmp}/kalendrix-shot.XXXXXX")
xvfb_pid=
xterm_pid=
window=
cleanup() {
  # Nothing here may stop the cleaning half-way.
  set +e
  # E ends the calculator, and with it the xterm; whatever is still running
  # after a moment is stopped by its own process id.
  if [ -n "$window" ] && [ -n "$xterm_pid" ] && kill -0 "$xterm_pid" 2>/dev/null; then
    xdotool key e 2>/dev/null || echo "screenshot.sh: could not type E" >&2
    tries=0
    while kill -0 "$xterm_pid" 2>/dev/null && [ "$tries" -lt 20 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
  fi
  # Stopped in the middle of a date, the calculator took the E as a letter of
  # it. It ends on the hang-up once its xterm goes, but not at once: it is
  # given a few seconds for that, and is stopped if it still runs then.
  calculator=
  if [ -n "$xterm_pid" ] && kill -0 "$xterm_pid" 2>/dev/null; then
    calculator=$(ps -o pid= --ppid "$xterm_pid" 2>/dev/null | tr -d ' ')
  fi
  for pid in $xterm_pid $xvfb_pid; do
    if kill -0 "$pid" 2>/dev/null; then
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    fi
  done
  for pid in $calculator; do
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 30 ]; do
      sleep 0.1
      tries=$((tries + 1))
    done
    kill "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

# Fails with what the xterm and the X server said.
fail() {
  echo "screenshot.sh: $1" >&2
  for log in "$work/xvfb.log" "$work/xterm.log"; do
    [ -s "$log" ] && sed 's/^/  /' "$log" >&2
  done
  exit 1
}

# Xvfb picks a display number that is free and writes it once it takes
# connections.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
  3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
tries=0
until [ -s "$work/display" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] && kill -0 "$xvfb_pid" 2>/dev/null || fail "Xvfb did not start"
  sleep 0.1
done
DISPLAY=:$(tr -d '[:space:]' <"$work/display")
export DISPLAY

# Nothing of the user's own terminal reaches the calculator: it would take a
# tmux, GNU screen or kitty variable as where it runs.
unset TMUX STY KITTY_WINDOW_ID COLORTERM
# xterm reads the user's X resources from files under HOME, since this display
# has none of its own; an empty HOME keeps them out of the picture, and the
# calculator gets the real one back.
# The font at 16 pixels is drawn without smoothing, so that each glyph is the
# VGA one pixel for pixel. xterm makes its cells as wide as the glyphs it
# draws, and the letters leave the ninth column blank, so a cell is 8x16; with
# no inner border the window is the 80x25 cells and nothing else, 640x400.
HOME="$work" XENVIRONMENT=/dev/null \
  xterm -geometry 80x25+0+0 -b 0 -u8 \
  -fa "$font:pixelsize=16:antialias=false:hinting=false" \
  -xrm '*directColor: true' -xrm '*cursorBlink: false' \
  -e env HOME="$HOME" COLORTERM=truecolor "$program" \
  >"$work/xterm.log" 2>&1 &
xterm_pid=$!

tries=0
until window=$(xdotool search --pid "$xterm_pid" 2>/dev/null | head -n 1) &&
  [ -n "$window" ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] && kill -0 "$xterm_pid" 2>/dev/null || fail "no xterm window"
  sleep 0.1
done

# Takes the window as raw pixels, for telling one state of it from another.
pixels() { import -window "$window" -depth 8 rgb:- 2>/dev/null | cksum; }

# Waits until the window differs from the given checksum (if any) and then
# stays the same over three looks in a row; prints its checksum then.
settle() {
  tries=0
  same=0
  last=
  while :; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] && kill -0 "$xterm_pid" 2>/dev/null || fail "the screen never settled: $2"
    sleep 0.1
    now=$(pixels)
    if [ "$now" = "$1" ]; then
      same=0
    elif [ "$now" = "$last" ]; then
      same=$((same + 1))
      [ "$same" -ge 2 ] && break
    else
      same=0
    fi
    last=$now
  done
  echo "$now"
}

# The window first shows xterm's own colours, until the calculator erases it
# to blue and asks for the starting date.
tries=0
until [ "$(import -window "$window" -depth 8 -format '%[hex:p{0,0}]' info:- 2>/dev/null)" = 0000AA ]; do
  tries=$((tries + 1))
  [ "$tries" -le 100 ] && kill -0 "$xterm_pid" 2>/dev/null || fail "the calculator never erased the screen"
  sleep 0.1
done
prompt=$(settle "" "the first prompt")
# With no window manager, windowactivate has nothing to ask; focusing the
# window and putting the pointer over it does.
xdotool windowfocus --sync "$window"
xdotool mousemove --window "$window" 8 8
xdotool type --delay 20 '1,31,2000'
xdotool key Return
second=$(settle "$prompt" "the second prompt")
xdotool type --delay 20 '3,1,2000'
xdotool key Return
settle "$second" "the result" >/dev/null

import -window "$window" -strip "$work/screen.png"
mv "$work/screen.png" "$out"
echo "screenshot.sh: wrote $out ($(identify -format '%wx%h' "$out"))" >&2
