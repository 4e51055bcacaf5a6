#!/usr/bin/env bash
# The real window program in a real X server, judged from screenshots alone:
# start gamatch, click "Exexute", wait for the run to end, then check that the
# generation label changed and that the picture is drawn with the best
# placement's blue outline; finally close the window and expect a clean exit.
# Exits 77 (skipped) when xvfb-run is not installed.
#
#   end_to_end.sh GAMATCH SEND_CLOSE_REQUEST [WINDOW_SCREENSHOT.png]
set -euo pipefail

if [[ $# -lt 2 || $# -gt 3 ]]; then
  echo "usage: $0 GAMATCH SEND_CLOSE_REQUEST [WINDOW_SCREENSHOT.png]" >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run not found (Debian package xvfb)"
  exit 77
fi
for tool in xdotool import convert compare; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not found" >&2; exit 1; }
done

gamatch=$(realpath "$1")
closer=$(realpath "$2")
screenshot_out=${3:+$(realpath -m "$3")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
cd "$WORK"
fail() { echo "FAIL: $*" >&2; exit 1; }

# Window-relative places of the controls (the 5-pixel border included).
button1_x=186; button1_y=217                  # centre of "Exexute"
label_region=100x14+149+230                   # LblGeneration below Button1's bottom row
picture_region=721x175+5+21                   # the drawing surface

shoot() { import -window root "$1"; }
# crop SHOT REGION OUT: a region given relative to the window.
crop() {
  local size=${2%%+*} offset=${2#*+}
  local dx=${offset%%+*} dy=${offset#*+}
  convert "$1" -crop "${size}+$((X + dx))+$((Y + dy))" +repage "$3"
}
same() { compare -metric AE "$1" "$2" null: 2>/dev/null; }

"$GAMATCH" 2>gamatch.log &
pid=$!
wid=$(timeout 20 xdotool search --sync --onlyvisible --name "template search" | head -n 1) ||
  fail "no gamatch window appeared"
eval "$(xdotool getwindowgeometry --shell "$wid")"
[[ "$WIDTH" == 731 && "$HEIGHT" == 258 ]] || fail "window is ${WIDTH}x${HEIGHT}, not 731x258"

# The first paint: the picture area stops being empty.
for _ in $(seq 50); do
  shoot before.png
  crop before.png "$picture_region" picture_before.png
  [[ $(convert picture_before.png -format '%[fx:standard_deviation>0.02]' info:) == 1 ]] && break
  sleep 0.2
done
crop before.png "$label_region" label_before.png

xdotool mousemove --window "$wid" "$button1_x" "$button1_y" click 1

# The run has ended when the label has changed and holds still for a second.
ended=0
previous=""
for _ in $(seq 120); do
  sleep 0.5
  shoot after.png
  crop after.png "$label_region" label_now.png
  if ! same label_before.png label_now.png && [[ -n "$previous" ]] && same "$previous" label_now.png; then
    ended=$((ended + 1))
    [[ $ended -ge 2 ]] && break
  else
    ended=0
  fi
  cp label_now.png label_previous.png
  previous=label_previous.png
done
[[ $ended -ge 2 ]] || fail "the generation label did not settle on a new text within 60 s"

crop after.png "$picture_region" picture_after.png
[[ $(convert picture_after.png -format '%[fx:standard_deviation>0.02]' info:) == 1 ]] ||
  fail "the picture area is blank"
blue=$(convert picture_after.png -fill black +opaque 'rgb(0,0,255)' -fill white -opaque 'rgb(0,0,255)' \
  -format '%[fx:round(mean*w*h)]' info:)
[[ "$blue" -gt 0 ]] || fail "no blue outline of the best placement in the picture"
crop after.png "731x258+0+0" window.png

"$CLOSER" "$wid"
for _ in $(seq 50); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
if kill -0 "$pid" 2>/dev/null; then
  kill "$pid"
  fail "gamatch did not close on request"
fi
status=0
wait "$pid" || status=$?
[[ $status == 0 ]] || { cat gamatch.log >&2; fail "gamatch exited with status $status"; }
echo "PASS: label changed, picture drawn with $blue blue pixels, clean exit"
INSIDE

WORK=$work GAMATCH=$gamatch CLOSER=$closer \
  timeout 100 xvfb-run -a -s "-screen 0 1024x768x24" bash "$work/inside.sh"
if [[ -n "$screenshot_out" ]]; then
  cp "$work/window.png" "$screenshot_out"
fi
