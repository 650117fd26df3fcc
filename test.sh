#!/usr/bin/env bash
# Builds the test build (AddressSanitizer + UndefinedBehaviorSanitizer) and runs every test through CTest.
# ORVALIN_BUILD=release builds and tests the Release build (what users run) in build/rel instead.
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
ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
