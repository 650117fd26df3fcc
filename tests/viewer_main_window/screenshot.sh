#!/bin/sh
# Starts the program under Xvfb, photographs the screen until a window with some content is on
# it (or the program ends, or a minute passes) and checks the picture.
# Usage: screenshot.sh <program> <output.png>
set -e
program="$1"
out="$2"
missing=""
for tool in xvfb-run xauth import convert; do
  command -v "$tool" > /dev/null 2>&1 || missing="$missing $tool"
done
if [ -n "$missing" ]; then
  echo "screenshot test: missing tools:$missing (deps/install.sh test.txt installs them)" >&2
  exit 1
fi
runtime=$(mktemp -d)
trap 'rm -rf "$runtime"' EXIT
cat > "$runtime/inner.sh" <<INNER
#!/bin/sh
XDG_RUNTIME_DIR="$runtime" ASAN_OPTIONS=detect_leaks=0 "$program" > "$runtime/log.txt" 2>&1 &
pid=\$!
# a blank screen has no spread of colours; the window with its frame, menu and panels does,
# and its caption bar is drawn where the centred window's frame starts
shown=no
tries=0
while [ \$tries -lt 120 ] && kill -0 \$pid 2>/dev/null; do
  if import -window root "$out" 2>/dev/null; then
    spread=\$(convert "$out" -format "%[fx:standard_deviation]" info:)
    caption=\$(convert "$out" -format "%[pixel:p{200,165}]" info:)
    if awk -v s="\$spread" 'BEGIN { exit !(s > 0.1) }' && [ "\$caption" != "srgb(0,0,0)" ]; then
      shown=yes
      break
    fi
  fi
  tries=\$((tries + 1))
  sleep 0.5
done
echo "screenshot $out: window shown: \$shown, colour spread \$spread, caption pixel \$caption"
if [ \$shown = no ] && kill -0 \$pid 2>/dev/null; then
  # a program alive with nothing on the screen: what the server holds, and where each thread waits
  # (state, kernel wait channel, system call number and its first argument)
  xwininfo -root -tree 2>&1 | head -30
  for task in /proc/\$pid/task/*; do
    echo "thread \$(cat \$task/comm): state \$(cut -d' ' -f3 \$task/stat), waits in \$(cat \$task/wchan 2>/dev/null), syscall \$(cut -d' ' -f1,2 \$task/syscall 2>/dev/null)"
  done
fi
kill \$pid 2>/dev/null || true
wait \$pid 2>/dev/null || true
test \$shown = yes
INNER
chmod +x "$runtime/inner.sh"
if ! xvfb-run -a -s "-screen 0 1280x1024x24" "$runtime/inner.sh"; then
  echo "the program's output:" >&2
  cat "$runtime/log.txt" >&2 || true
  exit 1
fi
