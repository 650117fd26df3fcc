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
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# the X11 tests run on an X server of their own
tools/with-xvfb.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
