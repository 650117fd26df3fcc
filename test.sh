#!/usr/bin/env bash
# Builds a test build and runs every test through CTest. The default build has AddressSanitizer and
# UndefinedBehaviorSanitizer; ORVALIN_BUILD=release builds and tests the Release build users run.
# The default run then builds the controller and window tests with ThreadSanitizer (build/tsan) and runs them.
# With ORVALIN_TIMES=<file>, the seconds each phase took are appended to that file.
set -euo pipefail
cd "$(dirname "$0")"
deps/install.sh build.txt runtime.txt test.txt
jobs="${JOBS:-$(nproc)}"
if [[ "${ORVALIN_BUILD:-test}" == release ]]; then
  dir=build/rel
  config=(-DCMAKE_BUILD_TYPE=Release -DORVALIN_SANITIZE=OFF)
else
  dir=build/test
  # line tables are all a sanitizer report needs; the benchmarks are built (and meant) in Release
  config=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIN_SANITIZE=ON -DORVALIN_BENCH=OFF
          -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1")
fi
phase_start=$SECONDS
phase() {  # phase <name>: records the time since the previous phase ended
  [[ -n "${ORVALIN_TIMES:-}" ]] && printf '%s %s %d\n' "$dir" "$1" $((SECONDS - phase_start)) >> "$ORVALIN_TIMES"
  phase_start=$SECONDS
}
cmake -S . -B "$dir" -G Ninja "${config[@]}" > /dev/null
phase configure
cmake --build "$dir" -j "$jobs"
phase build
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
# the X11 tests run on an X server of their own
tools/with-xvfb.sh ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600 "$@"
phase test
# The class library's threads, the link's worker threads, the devices' read threads, the simulated
# devices and the windows those threads report to (the main window's device search, the controller
# windows) under the thread sanitizer: a build of its own holding only those tests (the sanitizer
# cannot be combined with the address sanitizer above), with the sanitizer build's run only.
if [[ "${ORVALIN_BUILD:-test}" != release && $# -eq 0 ]]; then
  cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVALIN_TSAN=ON -DORVALIN_BENCH=OFF \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" > /dev/null
  tsan_tests=(platform_core/threads_tests controller/controller_tests controller_windows/controller_windows_test
              viewer_main_window/viewer_main_window_test)
  cmake --build build/tsan -j "$jobs" --target "${tsan_tests[@]##*/}"
  # they run side by side, each on an X server of its own; each one's output is shown whole
  export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
  # The sweeps of seeds and fault tables run the wire's and the proof's logic case after case (both
  # other builds run them); their threads are those of the short cases, and under the thread
  # sanitizer they would take most of the phase (9 of its 11 minutes on 8 cores).
  sweeps=(LogDownloadTest.EveryModelDownloadsExactlyOrNamesTheFailedBlock
          LogDownloadTest.AWholeLogDownloadsExactlyOnAFaultyWire
          LogDownloadTest.TheDocumentedExampleWiresListAndDownloadEveryLog
          LogDownloadTest.ALoadedMachineAsksWhatAnIdleOneAsks
          'RandomWireTest.*' 'RandomWireSeeds.*' FirmwareUpdateTest.AnAcknowledgementThatNamesNoPacketIsTakenAtOnce)
  filter="--gtest_filter=-$(IFS=:; echo "${sweeps[*]}")"
  tsan_out=$(mktemp -d)
  pids=()
  for t in "${tsan_tests[@]}"; do
    tools/with-xvfb.sh "build/tsan/tests/$t" "$filter" > "$tsan_out/${t##*/}.txt" 2>&1 &
    pids+=($!)
  done
  failed=0
  for i in "${!tsan_tests[@]}"; do
    status=0
    wait "${pids[$i]}" || status=$?
    cat "$tsan_out/${tsan_tests[$i]##*/}.txt"
    if (( status != 0 )); then
      echo "thread sanitizer run of ${tsan_tests[$i]} failed (exit $status)" >&2
      failed=1
    fi
  done
  rm -rf "$tsan_out"
  (( failed == 0 ))
  phase tsan
fi
