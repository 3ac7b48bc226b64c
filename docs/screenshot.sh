#!/bin/sh
# Makes docs/screen.svg and docs/screen.png, the README's picture of the
# calculator: builds the program, runs it in an 80x25 tmux pane of its own,
# types one computation, captures the pane with its colours and draws it.
#
#   docs/screenshot.sh            (from anywhere; needs make, cmake, tmux, python3)
#
# The PNG needs the DejaVu Sans Mono font (or KALENDRIX_SHOT_FONT); without it
# only the SVG is made.
set -eu

docs=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$docs")
socket=kalendrix-shot
font=${KALENDRIX_SHOT_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf}
work=$(mktemp -d "${TMPDIR:-/tmp}/kalendrix-shot.XXXXXX")

shot() { tmux -L "$socket" "$@"; }
cleanup() {
  shot kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

make -C "$root" all >&2

# A private server with no configuration file, so that nothing of the user's
# tmux set-up changes the pane.  16 colours, whatever this shell's COLORTERM:
# the picture shows the screen most terminals get.
shot kill-server 2>/dev/null || true
# The pane stays after the program ends, so that a failure can be shown.
shot -f /dev/null start-server \; set-option -g remain-on-exit on \; \
  new-session -d -x 80 -y 25 env -u COLORTERM "$root/build/kalendrix"

# Waits until the pane shows the given text (a fixed string).
wait_for() {
  tries=0
  until shot capture-pane -p | grep -F -q -- "$1"; do
    tries=$((tries + 1))
    if [ "$tries" -gt 200 ] || [ "$(shot display-message -p '#{pane_dead}')" = 1 ]; then
      echo "screenshot.sh: the calculator never showed \"$1\"; the pane was:" >&2
      shot capture-pane -p >&2 || true
      exit 1
    fi
    sleep 0.1
  done
}

wait_for 'Starting Date :  ?'
shot send-keys -l '1,31,2000'
shot send-keys Enter
wait_for 'Ending Date :    ?'
shot send-keys -l '3,1,2000'
shot send-keys Enter
wait_for '(N)ext  or  (E)xit  ?'
# The screen is written in one go before the program waits for a key; wait
# until two captures in a row agree all the same, cursor included.
previous=
while :; do
  sleep 0.2
  current=$(shot capture-pane -p -e; shot display-message -p '#{cursor_x},#{cursor_y},#{cursor_flag}')
  [ "$current" = "$previous" ] && break
  previous=$current
done

shot capture-pane -p -e >"$work/capture"
cursor=$(shot display-message -p '#{cursor_x},#{cursor_y},#{cursor_flag}')
shot kill-server
case $cursor in
  *,1) cursor=${cursor%,1},underline ;;  # the line editor's overwrite shape
  *) cursor=${cursor%,*},none ;;
esac

# tmux leaves erased cells out of a capture, whatever their colour; the
# calculator erases its whole screen in blue, so that is what the cells the
# capture leaves out show.
set -- "$docs/render_screen.py" "$work/capture" --cols 80 --rows 25 \
  --blank-bg '#0000AA' --cursor "$cursor" --font "$font" \
  --title "Kalendrix after one computation: 1/31/2000 to 3/1/2000 is 30 days" \
  --svg "$docs/screen.svg"
made="$docs/screen.svg"
if [ -r "$font" ]; then
  set -- "$@" --png "$docs/screen.png"
  made="$made and $docs/screen.png"
else
  echo "screenshot.sh: no font at $font, so no PNG" >&2
fi
python3 "$@"
echo "screenshot.sh: wrote $made" >&2
