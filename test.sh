#!/usr/bin/env bash
# Builds a test build and runs every test through CTest. The default build has AddressSanitizer and
# UndefinedBehaviorSanitizer; ORVALIN_BUILD=release builds and tests the Release build users run.
set -euo pipefail
cd "$(dirname "$0")"
deps/install.sh build.txt runtime.txt test.txt
jobs="${JOBS:-$(nproc)}"
if [[ "${ORVALIN_BUILD:-test}" == release ]]; then
  dir=build/rel
  config=(-DCMAKE_BUILD_TYPE=Release -DORVALIN_SANITIZE=OFF)
else
  dir=build/test
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIN_SANITIZE=ON
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g")
fi
cmake -S . -B "$dir" -G Ninja "${config[@]}" > /dev/null
cmake --build "$dir" -j "$jobs"
# The X11 tests run on an X server of their own: an Xvfb started here (never the desktop the
# developer works on). Xvfb writes the display number it took to the descriptor given.
display_file="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true; rm -f "$display_file"' EXIT
for _ in $(seq 400); do
  [[ -s "$display_file" ]] && break
  sleep 0.05
done
if [[ ! -s "$display_file" ]]; then
  echo "test.sh: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$(head -n1 "$display_file")"
unset XAUTHORITY
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
