#!/usr/bin/env bash
# The real window program in a real X server, driven by keys and mouse and
# judged from screenshots: open a picture through the file dialog, step two
# generations, run and stop, save the annotated image; ask the window to
# close during a run and stop it, which ends the program cleanly; finally
# destroy the native window of a second program during a run, which must
# end that program after its current generation; then open a large
# photograph from the command line in Robust Mode, run, zoom the large view
# onto the best placement, stop and export the result.
# Exits 77 (skipped) when xvfb-run is not installed.
#
#   end_to_end.sh GAMATCH WINDOW_REQUEST [WINDOW_SCREENSHOT.png [LARGE_VIEW_SCREENSHOT.png]]
set -euo pipefail

if [[ $# -lt 2 || $# -gt 4 ]]; then
  echo "usage: $0 GAMATCH WINDOW_REQUEST [WINDOW_SCREENSHOT.png [LARGE_VIEW_SCREENSHOT.png]]" >&2
  exit 2
fi
if ! command -v xvfb-run >/dev/null; then
  echo "SKIP: xvfb-run not found (Debian package xvfb)"
  exit 77
fi
for tool in xdotool import convert compare identify; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool not found" >&2; exit 1; }
done

gamatch=$(realpath "$1")
requester=$(realpath "$2")
screenshot_out=${3:+$(realpath -m "$3")}
large_view_out=${4:+$(realpath -m "$4")}
photo=$(realpath "$(dirname "$0")/../../data/benchmark/pictures/retina.png")
photo_template=$(realpath "$(dirname "$0")/../../data/benchmark/templates/retina_clean.png")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat >"$work/inside.sh" <<'INSIDE'
set -euo pipefail
cd "$WORK"
fail() { echo "FAIL: $*" >&2; cat gamatch.log >&2 2>/dev/null || true; exit 1; }
# A command that ends the script through set -e says which one it was.
trap 'echo "FAIL: line $LINENO: \"$BASH_COMMAND\" exited $?" >&2' ERR

shoot() { import -window root "$1"; }
# crop SHOT REGION OUT: a region given relative to the form.
crop() {
  local size=${2%%+*} offset=${2#*+}
  local dx=${offset%%+*} dy=${offset#*+}
  convert "$1" -crop "${size}+$((X + dx))+$((Y + FORM_Y + dy))" +repage "$3"
}
same() { compare -metric AE "$1" "$2" null: 2>/dev/null; }
is_drawn() { [[ $(convert "$1" -format '%[fx:standard_deviation>0.02]' info:) == 1 ]]; }
count_colour() { convert "$1" -fill black +opaque "$2" -fill white -opaque "$2" -format '%[fx:round(mean*w*h)]' info:; }
alive() { kill -0 "$1" 2>/dev/null; }
# wait_exit PID SECONDS: true when the process ended within the time.
wait_exit() {
  for _ in $(seq $(($2 * 5))); do alive "$1" || return 0; sleep 0.2; done
  return 1
}

# Form-relative places of the controls (the 5-pixel border included).
button1=(186 217)                              # centre of "Exexute"
loop_field=(532 227)                           # EditLoopSize
blank=(380 210)                                # bare form between the buttons and the fields
label_region=100x14+149+230                    # LblGeneration below Button1's bottom row
picture_region=721x175+5+21                    # the drawing surface

# Whatever the environment says, the program goes to the X server.
start_gamatch() {
  QT_QPA_PLATFORM=xcb "$GAMATCH" "$@" 2>>gamatch.log &
  pid=$!
  # The first window found; no pipe into head, which may close it on a
  # writer still writing, a SIGPIPE that pipefail turns into a failure.
  wid=$(timeout 20 xdotool search --sync --onlyvisible --name "template search") ||
    fail "no gamatch window appeared"
  wid=${wid%%$'\n'*}
  eval "$(xdotool getwindowgeometry --shell "$wid")"
  # The form at its designed width, the large view beside it.
  [[ "$WIDTH" -gt 731 ]] || fail "window is $WIDTH wide, no room for the form's 731 and the large view"
  # The form lies below the menu bar: find the picture's top row, the first
  # row right of the menus that is not plain window background. Every
  # program lays out the same, so the first one's answer serves the others
  # (a photograph shrunk into the form's box leaves that row blank).
  [[ -n "${FORM_Y:-}" ]] && return 0
  for _ in $(seq 50); do
    shoot start.png
    local rows
    rows=$(convert start.png -crop "400x120+$((X + 300))+$Y" +repage -scale 1x120! -colorspace gray -depth 8 txt:- |
      awk -F'[,:() ]+' 'NR > 1 { print $2, $5 }')
    local background=${rows%%$'\n'*}
    background=${background#* }
    local top
    # Three such rows in a row: the menu bar's bottom edge is a single line.
    # awk reads to the end, so that the echo never writes into a closed pipe.
    top=$(echo "$rows" | awk -v bg="$background" '{ d = $2 - bg; if (d < 0) d = -d;
      if (d > 20) { if (++run == 1) first = $1; if (run == 3 && !found) { print first; found = 1 } } else run = 0 }')
    if [[ -n "$top" ]]; then FORM_Y=$((top - 21)); break; fi
    sleep 0.2
  done
  [[ -n "$FORM_Y" ]] || fail "the picture never appeared"
}
click_form() { xdotool mousemove --window "$wid" "$1" $((FORM_Y + $2)) click 1; }
focus_window() { click_form "${blank[@]}"; }
# set_loop_size N: typed into the field, which Tab leaves.
set_loop_size() {
  click_form "${loop_field[@]}"
  xdotool key ctrl+a type "$1"
  xdotool key Tab
}
# dialog_file TITLE PATH: types PATH into the open file dialog named TITLE.
dialog_file() {
  timeout 10 xdotool search --sync --onlyvisible --name "$1" >/dev/null || fail "no \"$1\" dialog"
  sleep 0.3
  xdotool type --delay 5 "$2"
  xdotool key Return
}
# until SECONDS COMMAND...: true as soon as the command succeeds, polled
# every 0.2 s; false when it never did within the time. Screens are judged
# when they show the change, never after a fixed pause.
until_true() {
  local tries=$(($1 * 5))
  shift
  for _ in $(seq "$tries"); do "$@" && return 0; sleep 0.2; done
  return 1
}
# region_changed REGION BEFORE: shoots the screen into now.png, crops REGION
# into changed.png and is true when it differs from the image BEFORE.
region_changed() {
  shoot now.png
  crop now.png "$1" changed.png
  ! same "$2" changed.png
}
# Shoots the generation label until it holds still for a second; true when it does.
label_settles() {
  local previous="" steady=0
  for _ in $(seq 60); do
    sleep 0.5
    shoot now.png
    crop now.png "$label_region" label_now.png
    if [[ -n "$previous" ]] && same label_prev.png label_now.png; then
      steady=$((steady + 1))
      [[ $steady -ge 2 ]] && return 0
    else
      steady=0
    fi
    cp label_now.png label_prev.png
    previous=1
  done
  return 1
}

# A picture in which the stored template is nowhere: runs last their full length.
convert -seed 7 -size 721x175 plasma:fractal -colorspace gray other.png

start_gamatch
crop start.png "$picture_region" picture_start.png
crop start.png "$label_region" label_start.png
is_drawn picture_start.png || fail "the stored picture is not drawn"

# Open a picture through the file dialog.
focus_window
xdotool key ctrl+o
dialog_file "Open Picture" "$WORK/other.png"
until_true 20 region_changed "$picture_region" picture_start.png || fail "the opened picture is not shown"
is_drawn changed.png || fail "the opened picture is blank"

# Two steps, each shown.
focus_window
xdotool key F10
until_true 20 region_changed "$label_region" label_start.png || fail "F10 showed no generation"
cp changed.png label_step1.png
xdotool key F10
until_true 20 region_changed "$label_region" label_step1.png || fail "the second F10 showed no new generation"
cp changed.png label_step2.png

# A long run, stopped with Esc.
set_loop_size 9999
focus_window
xdotool key F5
# Progress: the label leaves the last step's text, then changes again.
until_true 20 region_changed "$label_region" label_step2.png || fail "the run started by F5 shows nothing"
cp changed.png label_running1.png
until_true 20 region_changed "$label_region" label_running1.png || fail "the run started by F5 shows no progress"
xdotool key Escape
label_settles || fail "Esc did not stop the run"
shoot stopped.png
crop stopped.png "$picture_region" picture_stopped.png
blue=$(count_colour picture_stopped.png 'rgb(0,0,255)')
[[ "$blue" -gt 0 ]] || fail "no blue outline of the best placement in the picture"
convert stopped.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage window.png

# Save the annotated image through the file dialog.
focus_window
xdotool key ctrl+s
dialog_file "Save Annotated Image" "$WORK/annotated.png"
for _ in $(seq 100); do [[ -s annotated.png ]] && break; sleep 0.2; done
[[ -s annotated.png ]] || fail "no annotated image was saved"
[[ $(identify -format '%wx%h' annotated.png) == 721x175 ]] || fail "the annotated image is not 721x175"
[[ $(count_colour annotated.png 'rgb(0,0,255)') -gt 0 ]] || fail "the annotated image has no blue outline"
[[ $(count_colour annotated.png 'rgb(255,0,0)') -gt 0 ]] || fail "the annotated image has no legend"

# A close request during a run waits for the run; Esc ends the run and so the program.
shoot idle.png
crop idle.png "$label_region" label_idle.png
focus_window
xdotool key F5
until_true 20 region_changed "$label_region" label_idle.png || fail "the second run does not start"
cp changed.png label_before_close.png
until_true 20 region_changed "$label_region" label_before_close.png || fail "the second run shows no progress"
"$REQUESTER" close "$wid"
# The run goes on after the request: it still shows new generations.
cp changed.png label_at_close.png
until_true 20 region_changed "$label_region" label_at_close.png || fail "the run stopped at the close request"
alive "$pid" || fail "the close request did not wait for the run"
focus_window
xdotool key Escape
wait_exit "$pid" 30 || { kill "$pid"; fail "gamatch did not close after the stopped run"; }
status=0
wait "$pid" || status=$?
[[ $status == 0 ]] || fail "gamatch exited with status $status after a close request"

# The native window destroyed during a run: the program ends after its generation.
start_gamatch
focus_window
xdotool key ctrl+o
dialog_file "Open Picture" "$WORK/other.png"
until_true 20 region_changed "$picture_region" picture_start.png || fail "the second program shows no opened picture"
set_loop_size 9999
shoot idle.png
crop idle.png "$label_region" label_idle.png
focus_window
xdotool key F5
until_true 20 region_changed "$label_region" label_idle.png || fail "the second program's run does not start"
"$REQUESTER" destroy "$wid"
wait_exit "$pid" 30 || { kill "$pid"; fail "gamatch kept running without its window"; }
status=0
wait "$pid" || status=$?
[[ $status == 0 ]] || fail "gamatch exited with status $status after losing its window"

# A photograph from the command line in Robust Mode: run, zoom the large view
# onto the best placement, stop, export. Robust Mode runs to the end its
# restarts give: the remembered search settings ask for many long ones, so
# that Esc comes before the end.
python3 - "$XDG_CONFIG_HOME/gamatch/gamatch.conf" <<'SETTINGS'
import configparser, os, sys
settings = configparser.RawConfigParser()
settings.optionxform = str
settings.read(sys.argv[1])
if not settings.has_section('search'):
    settings.add_section('search')
settings['search'].update({'restarts': '1000', 'stall': '100', 'endWhenSure': 'false'})
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
with open(sys.argv[1], 'w') as file:
    settings.write(file, space_around_delimiters=False)
SETTINGS
start_gamatch "$PHOTO" "$PHOTO_TEMPLATE" --robust --seed 5
# The large view: right of the form, below the dock's title and the legend.
view_region="$((WIDTH - 760))x$((HEIGHT - 200))+$((X + 750))+$((Y + 120))"
view_blue() {
  shoot now.png
  convert now.png -crop "$view_region" +repage view.png
  [[ $(count_colour view.png 'rgb(0,0,255)') -gt 10 ]]
}
until_true 20 view_blue || fail "the large view shows no blue outline of the photograph's search"
shoot idle.png
crop idle.png "$label_region" label_idle.png
focus_window
xdotool key F5
until_true 20 region_changed "$label_region" label_idle.png || fail "the robust run does not start"
cp changed.png label_robust1.png
until_true 20 region_changed "$label_region" label_robust1.png || fail "the robust run shows no progress"
xdotool key Escape
label_settles || fail "Esc did not stop the robust run"
# The answer finished from every restart, in blue: zoom onto it with the wheel.
# The view holding still for a second is the answer drawn, not a last
# population's elite shown while a loaded machine finishes the run.
view_settles() {
  local steady=0
  for _ in $(seq 60); do
    sleep 0.5
    view_blue || { steady=0; continue; }
    if [[ -f view_prev.png ]] && same view_prev.png view.png; then
      steady=$((steady + 1))
      [[ $steady -ge 2 ]] && return 0
    else
      steady=0
    fi
    cp view.png view_prev.png
  done
  return 1
}
view_settles || fail "no blue outline of the answer after the robust run"
# Zoom to Best centres the answer, wherever a stop left it (near an edge, a
# zoom about it would cut its outline off); the wheel then zooms about it.
focus_window
xdotool key ctrl+2
zoomed_wide() {
  shoot now.png
  convert now.png -crop "$view_region" +repage view.png
  zoomed_blue=$(count_colour view.png 'rgb(0,0,255)')
  [[ "$zoomed_blue" -gt 200 ]]
}
until_true 20 zoomed_wide || fail "Zoom to Best does not show the answer's outline at screen width (${zoomed_blue:-0} blue pixels)"
cp view.png view_best.png
best_blue=$zoomed_blue
xdotool mousemove $((X + 750 + (WIDTH - 760) / 2)) $((Y + 120 + (HEIGHT - 200) / 2))
for _ in 1 2; do xdotool click 5; done
# The outline keeps its width on the screen: zoomed out about it, it is
# shorter, and still drawn at screen width.
zoomed_out() { zoomed_wide && ! same view_best.png view.png && [[ "$zoomed_blue" -lt "$best_blue" ]]; }
until_true 20 zoomed_out || fail "the wheel does not zoom about the answer (${zoomed_blue:-0} blue pixels, ${best_blue} before)"
# Zoom to Best centres the answer with its surroundings in sight.
focus_window
xdotool key ctrl+2
until_true 20 view_blue || fail "Zoom to Best shows no blue outline"
shoot large.png
convert large.png -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage large_window.png
focus_window
xdotool key ctrl+shift+e
dialog_file "Export Result" "$WORK/result.json"
for _ in $(seq 100); do [[ -s result.json ]] && break; sleep 0.2; done
[[ -s result.json ]] || fail "no result was exported"
grep -q '"seed":5,' result.json || fail "the exported result is not the seed's: $(cat result.json)"
grep -q '"interrupted":true' result.json || fail "the exported result does not say the run was stopped"
focus_window
xdotool key ctrl+q
wait_exit "$pid" 30 || { kill "$pid"; fail "gamatch did not quit"; }
echo "PASS: picture opened, steps and run shown with $blue blue pixels, stopped, saved, clean exits; photograph zoomed to $zoomed_blue blue pixels and exported"
INSIDE

# What the window remembers goes to the scratch folder, never to the user's settings.
WORK=$work GAMATCH=$gamatch REQUESTER=$requester PHOTO=$photo PHOTO_TEMPLATE=$photo_template \
  XDG_CONFIG_HOME=$work/config \
  timeout 170 xvfb-run -a -e "$work/xvfb.log" -s "-screen 0 1600x1000x24" bash "$work/inside.sh" || {
  status=$?
  echo "FAIL: the run under Xvfb exited $status; the X server said:" >&2
  cat "$work/xvfb.log" >&2 2>/dev/null || true
  exit "$status"
}
if [[ -n "$screenshot_out" ]]; then
  cp "$work/window.png" "$screenshot_out"
fi
if [[ -n "$large_view_out" ]]; then
  cp "$work/large_window.png" "$large_view_out"
fi
