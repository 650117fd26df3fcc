#!/usr/bin/env bash
# Runs a command with DISPLAY set to an Xvfb started for it (never the desktop the developer works
# on), and stops that Xvfb afterwards; the command's exit status is the script's.
#   tools/with-xvfb.sh ctest --test-dir build/test
#   ORVALIN_XVFB_WM=openbox tools/with-xvfb.sh <test>   (the same under a window manager)
set -euo pipefail
if ! command -v Xvfb > /dev/null; then
  echo "with-xvfb.sh: Xvfb is not installed (deps/test.txt lists it)" >&2
  exit 1
fi
display_file="$(mktemp)"
# Xvfb picks a free display number and writes it to the descriptor given. Without -noreset it
# resets whenever its last client goes, closing every connection it accepted meanwhile: a test that
# connected at that moment died of SIGPIPE at its next request.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 400); do
  [[ -s "$display_file" ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || break
  sleep 0.05
done
if [[ ! -s "$display_file" ]]; then
  echo "with-xvfb.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$display_file")"
unset XAUTHORITY
# With ORVALIN_XVFB_WM=openbox the screen has a window manager, as a desktop does: the command
# starts once the manager has announced itself on the root window.
if [[ -n "${ORVALIN_XVFB_WM:-}" ]]; then
  wm_log=$(mktemp)
  wm_pid=
  trap 'kill "$wm_pid" 2>/dev/null || true; kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file" "$wm_log"' EXIT
  # a manager that ends before it announces itself (seen once on a loaded machine) is started again
  for _ in 1 2 3; do
    "$ORVALIN_XVFB_WM" > "$wm_log" 2>&1 &
    wm_pid=$!
    for _ in $(seq 400); do
      xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break 2
      kill -0 "$wm_pid" 2>/dev/null || break
      sleep 0.05
    done
  done
  if ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
    echo "with-xvfb.sh: the window manager $ORVALIN_XVFB_WM did not start:" >&2
    cat "$wm_log" >&2
    exit 1
  fi
fi
"$@"
