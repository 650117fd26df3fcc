#!/bin/bash
# The real program on an X server (Xvfb), driven by synthetic mouse clicks and keys (xdotool):
# for a Tarvo, a Selka and a Morvin log it opens the log through the open dialog, opens the
# event list, writes the GPS track and the CSV table through the save dialogs (they must equal
# the log tool's output), photographs the chart as PNG and prints it (no printer: a PDF whose
# text holds the time axis labels); then it closes the program with the window's close box and
# finds the size in settings.ini. Screenshots of each step stay in the output folder.
# Usage: misc_x11_path.sh <orvalin> <logtool> <makelog> <output folder>
set -u
program=$(realpath "$1"); logtool=$(realpath "$2"); makelog=$(realpath "$3"); out=$(realpath -m "$4")
for tool in Xvfb xdotool import convert pdftotext; do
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
# waits up to 20 s for a file to exist and hold something
wait_file() {
  for _ in $(seq 100); do [ -s "$1" ] && return 0; sleep 0.2; done
  return 1
}
# the menu bar of the centred 1100 x 700 window on the 1280 x 1024 screen
click() { xdotool mousemove "$1" "$2" click 1; sleep 0.6; }
menu_file() { click 128 192; }
menu_graphs() { click 320 192; }
menu_controller() { click 220 192; }
type_name() { xdotool type --delay 20 "$1"; xdotool key Return; sleep 0.5; }

run_inner() {
  cd "$work"
  HOME="$work" XDG_RUNTIME_DIR="$work" ASAN_OPTIONS=detect_leaks=0 ./orvalin > "$work/log.txt" 2>&1 &
  pid=$!
  # the window is up once the screen shows it
  for _ in $(seq 100); do
    import -window root "$work/probe.png" 2>/dev/null &&
      [ "$(convert "$work/probe.png" -format "%[pixel:p{200,165}]" info:)" != "srgb(0,0,0)" ] && break
    sleep 0.3
  done
  sleep 1
  for model in tarvo selka morvin; do
    log="$work/$model.log"
    "$makelog" "$model" "$log"
    menu_file; click 165 217; type_name "$log"
    sleep 2
    shot "$model-1-opened"
    # the event list: "Контроллер" / "Отчет" / "Просмотр событий "
    menu_controller; xdotool mousemove 213 305; sleep 0.6; click 447 327
    shot "$model-2-events"
    # its "Закрыть"
    click 876 752
    # the GPS track and the CSV table
    menu_file; click 165 239; type_name "$work/$model.kml"
    wait_file "$work/$model.kml" || fail "$model: no KML file"
    "$logtool" --kml "$log" > "$work/$model.tool.kml" 2>/dev/null
    cmp -s "$work/$model.kml" "$work/$model.tool.kml" || fail "$model: KML differs from the log tool's"
    menu_file; xdotool mousemove 165 261; sleep 0.6; click 345 261; type_name "$work/$model.csv"
    wait_file "$work/$model.csv" || fail "$model: no CSV file"
    "$logtool" --csv "$log" > "$work/$model.tool.csv" 2>/dev/null
    cmp -s "$work/$model.csv" "$work/$model.tool.csv" || fail "$model: CSV differs from the log tool's"
    # the chart photographed
    menu_graphs; xdotool mousemove 385 305; sleep 0.6; click 730 305; type_name "$work/$model-chart.png"
    if wait_file "$work/$model-chart.png"; then
      cp "$work/$model-chart.png" "$out/$model-3-screenshot.png"
      size=$(convert "$work/$model-chart.png" -format "%w %h" info: 2>/dev/null)
      [ -n "$size" ] || fail "$model: the screenshot does not decode"
    else
      fail "$model: no screenshot"
    fi
    # printed: the PDF file printer writes into the home folder
    rm -f "$work"/*.pdf
    menu_file; click 165 283; xdotool key Return; sleep 2
    pdf=$(ls "$work"/*.pdf 2>/dev/null | head -1)
    if [ -n "$pdf" ] && pdftotext "$pdf" - 2>/dev/null | grep -q "00:0"; then :; else fail "$model: no PDF with the time axis"; fi
  done
  shot "4-before-close"
  # the window's close box at its top right corner
  click 1175 174
  for _ in $(seq 50); do kill -0 $pid 2>/dev/null || break; sleep 0.2; done
  if kill -0 $pid 2>/dev/null; then fail "the program did not end at its close box"; kill $pid; fi
  wait $pid 2>/dev/null
  grep -q "frmWidth=1100" "$work/settings.ini" 2>/dev/null || fail "settings.ini holds no window size"
  return $failures
}
export -f run_inner fail shot wait_file click menu_file menu_graphs menu_controller type_name
export work out logtool makelog failures
here=$(cd "$(dirname "$0")" && pwd)
"$here/../../tools/with-xvfb.sh" bash -c run_inner
status=$?
[ $status -eq 0 ] && echo "x11 path: all steps passed" || echo "x11 path: $status step(s) failed" >&2
exit $status
