#!/bin/bash
# The real program on an X server (Xvfb), driven by synthetic mouse clicks and keys (xdotool):
# for a Tarvo, a Selka and a Morvin log it opens the log through the open dialog, opens the
# event list, writes the GPS track and the CSV table through the save dialogs (they must equal
# the log tool's output), photographs the chart as PNG and prints it (no printer: the PDF file
# printer asks for a file, says where it wrote it, and its text holds the time axis labels);
# then it closes the program with the window's close box and
# finds the size in settings.ini. Screenshots of each step stay in the output folder.
# Usage: misc_x11_path.sh <orvalin> <logtool> <makelog> <output folder>
set -u
program=$(realpath "$1"); logtool=$(realpath "$2"); makelog=$(realpath "$3"); out=$(realpath -m "$4")
for tool in Xvfb xdotool xwininfo import convert pdftotext; do
  if ! command -v "$tool" > /dev/null 2>&1; then
    echo "x11 path: missing $tool (deps/install.sh test.txt installs it)" >&2
    exit 1
  fi
done
mkdir -p "$out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$program" "$work/orvalin"
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
shot() { import -window root "$out/$1.png" 2>/dev/null; }
# Every step waits for what it brings about (a window, a file, the program's end), each wait
# bounded by its own limit, so the path runs at the program's pace on a slow or loaded machine.
# until CMD... succeeds, polled for at most $1 tenths of a second
wait_until() {
  local limit=$1
  shift
  for _ in $(seq "$limit"); do "$@" && return 0; sleep 0.1; done
  return 1
}
# a file exists and holds something (20 s)
wait_file() { wait_until 200 test -s "$1"; }
# a shown top-level window whose title holds $1 (the tree lists titles as "..." in UTF-8)
window_shown() {
  local id
  for id in $(xwininfo -root -children 2>/dev/null | grep -F -- "$1" | awk '{print $1}'); do
    xwininfo -id "$id" 2>/dev/null | grep -q "Map State: IsViewable" && return 0
  done
  return 1
}
no_window() { ! window_shown "$1"; }
# such a window shows (20 s), or none is left (20 s)
wait_window() { wait_until 200 window_shown "$1"; }
wait_gone() { wait_until 200 no_window "$1"; }
# the shown top-level windows, menus (which have no title) among them
more_windows_than() { [ "$(xdotool search --onlyvisible --maxdepth 1 --name "" 2>/dev/null | wc -l)" -gt "$1" ]; }
windows_now() { xdotool search --onlyvisible --maxdepth 1 --name "" 2>/dev/null | wc -l; }
# a click (or a hover) that opens a menu or a sub-menu: it is done once one more window shows (10 s)
open_menu() {
  local before
  before=$(windows_now)
  if [ "${3:-click}" = hover ]; then xdotool mousemove "$1" "$2"; else xdotool mousemove "$1" "$2" click 1; fi
  wait_until 100 more_windows_than "$before" || fail "no menu opened at $1,$2"
}
click() { xdotool mousemove "$1" "$2" click 1; }
# the menu bar of the centred 1100 x 700 window on the 1280 x 1024 screen
menu_file() { open_menu 128 192; }
menu_graphs() { open_menu 320 192; }
menu_controller() { open_menu 220 192; }
# a file name typed into the file dialog titled $2, which then closes
type_name() {
  wait_window "$2" || fail "no dialog $2"
  xdotool type --delay 20 "$1"
  xdotool key Return
  wait_gone "$2" || fail "the dialog $2 stays open"
}

run_inner() {
  cd "$work"
  HOME="$work" XDG_RUNTIME_DIR="$work" ASAN_OPTIONS=detect_leaks=0 ./orvalin > "$work/log.txt" 2>&1 &
  pid=$!
  # the window is up once it is shown and its pixels are on the screen
  # a sanitizer build starting on a busy two-core machine can take half a minute
  # (polled: one search dies on the X error of a window that goes while it is read, as the
  # windows of the tests that share this X server do)
  wait_until 900 xdotool search --onlyvisible --class Orvalin > /dev/null 2>&1 || fail "the main window did not show"
  program_painted() {
    import -window root "$work/probe.png" 2>/dev/null &&
      [ "$(convert "$work/probe.png" -format "%[pixel:p{200,165}]" info:)" != "srgb(0,0,0)" ]
  }
  wait_until 300 program_painted || fail "the main window was not painted"
  for model in tarvo selka morvin; do
    log="$work/$model.log"
    "$makelog" "$model" "$log"
    menu_file; click 165 217; type_name "$log" '"Открыть"'
    # the caption names the log once it is loaded
    wait_window "Orvalin\" - $model.log" || fail "$model: the log did not load"
    shot "$model-1-opened"
    # the event list: "Контроллер" / "Отчет" / "Просмотр событий "
    menu_controller; open_menu 213 305 hover; click 447 327
    wait_window '"Просмотр событий"' || fail "$model: no event list"
    shot "$model-2-events"
    # its "Закрыть"
    click 876 752
    wait_gone '"Просмотр событий"' || fail "$model: the event list stays open"
    # the GPS track and the CSV table
    menu_file; click 165 239; type_name "$work/$model.kml" '"Сохранить как"'
    wait_file "$work/$model.kml" || fail "$model: no KML file"
    "$logtool" --kml "$log" > "$work/$model.tool.kml" 2>/dev/null
    cmp -s "$work/$model.kml" "$work/$model.tool.kml" || fail "$model: KML differs from the log tool's"
    menu_file; open_menu 165 261 hover; click 345 261; type_name "$work/$model.csv" '"Сохранить как"'
    wait_file "$work/$model.csv" || fail "$model: no CSV file"
    "$logtool" --csv "$log" > "$work/$model.tool.csv" 2>/dev/null
    cmp -s "$work/$model.csv" "$work/$model.tool.csv" || fail "$model: CSV differs from the log tool's"
    # the chart photographed
    menu_graphs; open_menu 385 305 hover; click 650 305; type_name "$work/$model-chart.png" '"Сохранить как"'
    if wait_file "$work/$model-chart.png"; then
      cp "$work/$model-chart.png" "$out/$model-3-screenshot.png"
      size=$(convert "$work/$model-chart.png" -format "%w %h" info: 2>/dev/null)
      [ -n "$size" ] || fail "$model: the screenshot does not decode"
    else
      fail "$model: no screenshot"
    fi
    # printed: the PDF file printer asks for the file (the name typed without its extension)
    # and says where it wrote it
    rm -f "$work"/*.pdf
    menu_file; click 165 283
    wait_window '"Печать"' || fail "$model: no print dialog"
    xdotool key Return
    type_name "$work/$model-chart" '"Сохранить документ в файл"'
    pdf="$work/$model-chart.pdf"
    wait_file "$pdf" || fail "$model: no PDF file"
    wait_window '"Печать в файл"' || fail "$model: not told where the PDF went"
    shot "$model-4-printed"
    xdotool key Return
    wait_gone '"Печать в файл"' || fail "$model: the message stays open"
    if pdftotext "$pdf" - 2>/dev/null | grep -q "00:0"; then :; else fail "$model: no PDF with the time axis"; fi
  done
  shot "4-before-close"
  # the window's close box at its top right corner
  click 1175 174
  program_ended() { ! kill -0 $pid 2>/dev/null; }
  wait_until 100 program_ended
  if kill -0 $pid 2>/dev/null; then fail "the program did not end at its close box"; kill $pid; fi
  wait $pid 2>/dev/null
  ended=$?
  grep -q "frmWidth=1100" "$work/settings.ini" 2>/dev/null || fail "settings.ini holds no window size"
  # a failed path shows what the program said (a sanitizer report, a message it printed)
  if [ "$failures" -gt 0 ] && [ -s "$work/log.txt" ]; then
    echo "the program's output (it ended with status $ended):" >&2
    tail -n 60 "$work/log.txt" >&2
  fi
  return $failures
}
export -f run_inner fail shot wait_until wait_file window_shown wait_window no_window wait_gone more_windows_than windows_now \
  open_menu click menu_file menu_graphs menu_controller type_name
export work out logtool makelog failures
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../tools/with-xvfb.sh" bash -c run_inner
status=$?
[ $status -eq 0 ] && echo "x11 path: all steps passed" || echo "x11 path: $status step(s) failed" >&2
exit $status
