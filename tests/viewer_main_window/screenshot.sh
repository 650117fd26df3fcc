#!/bin/sh
# Starts the program under Xvfb, takes a screenshot of the screen and checks that a window with
# some content is on it. Usage: screenshot.sh <program> <output.png>
set -e
program="$1"
out="$2"
runtime=$(mktemp -d)
cat > "$runtime/inner.sh" <<INNER
#!/bin/sh
XDG_RUNTIME_DIR="$runtime" ASAN_OPTIONS=detect_leaks=0 "$program" > "$runtime/log.txt" 2>&1 &
pid=\$!
sleep 4
import -window root "$out"
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
INNER
chmod +x "$runtime/inner.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$runtime/inner.sh"
rm -rf "$runtime"
# a blank screen has no spread of colours; the window with its frame, menu and panels does
spread=$(convert "$out" -format "%[fx:standard_deviation]" info:)
echo "screenshot $out, colour spread $spread"
awk -v s="$spread" 'BEGIN { exit !(s > 0.1) }'
# the caption bar is drawn where the centred window's frame starts
caption=$(convert "$out" -format "%[pixel:p{200,165}]" info:)
echo "caption pixel $caption"
test "$caption" != "srgb(0,0,0)"
