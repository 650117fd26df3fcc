#!/usr/bin/env bash
# Builds the release build and starts the program.
#
# ./run.sh --simulator DEVICES [program arguments] builds the Release program with the simulated
# controllers (DEVICES: a comma-separated list of tarvo, selka, morvin, bootloader; a controller may
# carry a faulty wire, e.g. selka:late=400:copies=5:lateping=3) and starts it
# on them. The simulator belongs to the tests, so that build is configured with them, in a
# directory of its own (build/simulator); the build below and the one users install have none.
set -euo pipefail
cd "$(dirname "$0")"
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
  cmake -S . -B build/simulator -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIN_TESTS=ON -DORVALIN_BENCH=OFF > /dev/null
  cmake --build build/simulator -j "$(nproc)" --target orvalin
  ORVALIN_SIMULATOR="$devices" exec build/simulator/viewer/orvalin "$@"
fi
deps/install.sh build.txt runtime.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIN_TESTS=OFF -DORVALIN_BENCH=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target orvalin
exec build/release/viewer/orvalin "$@"
