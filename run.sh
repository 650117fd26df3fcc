#!/usr/bin/env bash
# Builds the release build and starts the program.
#
# ./run.sh --simulator DEVICES [program arguments] builds the Release program with the simulated
# controllers (DEVICES: a comma-separated list of tarvo, selka, morvin, bootloader; a controller may
# carry a faulty wire, e.g. selka:late=400:copies=5:lateping=3) and starts it
# on them. The simulator belongs to the tests, so that build is configured with them, in a
# directory of its own (build/simulator); the build below and the one users install have none.
# JOBS=N limits the build's parallelism (every core by default).
set -euo pipefail
cd "$(dirname "$0")"
jobs="${JOBS:-$(nproc)}"
# configure DIR -DNAME=VALUE...: configures DIR, unless it is configured with those values already;
# then the build runs CMake again by itself when a CMakeLists.txt or a folder's files changed.
configure() {
  local dir="$1" option name value configured=no
  shift
  if [[ -f "$dir/build.ninja" && -f "$dir/CMakeCache.txt" ]]; then
    configured=yes
    for option in "$@"; do
      name="${option#-D}" && name="${name%%=*}" && value="${option#*=}"
      grep -q -x -F -e "$name:BOOL=$value" -e "$name:STRING=$value" "$dir/CMakeCache.txt" || configured=no
    done
  fi
  [[ $configured == yes ]] || cmake -S . -B "$dir" -G Ninja "$@" > /dev/null
}
if [[ "${1:-}" == --simulator || "${1:-}" == --simulator=* ]]; then
  if [[ "$1" == --simulator=* ]]; then
    devices="${1#--simulator=}"
    shift
  else
    devices="${2:-}"
    shift $(($# >= 2 ? 2 : 1))
  fi
  if [[ -z "$devices" ]]; then
    echo "usage: $0 --simulator tarvo|selka|morvin|bootloader[,...] [program arguments]" >&2
    exit 2
  fi
  deps/install.sh build.txt runtime.txt test.txt
  configure build/simulator -DCMAKE_BUILD_TYPE=Release -DORVALIN_TESTS=ON -DORVALIN_BENCH=OFF
  cmake --build build/simulator -j "$jobs" --target orvalin
  ORVALIN_SIMULATOR="$devices" exec build/simulator/viewer/orvalin "$@"
fi
deps/install.sh build.txt runtime.txt
configure build/release -DCMAKE_BUILD_TYPE=Release -DORVALIN_TESTS=OFF -DORVALIN_BENCH=OFF
cmake --build build/release -j "$jobs" --target orvalin
exec build/release/viewer/orvalin "$@"
