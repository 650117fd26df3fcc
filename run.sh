#!/usr/bin/env bash
# Builds the release build and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
deps/install.sh build.txt runtime.txt
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DORVALIN_TESTS=OFF -DORVALIN_BENCH=OFF > /dev/null
cmake --build build/release -j "$(nproc)" --target orvalin
exec build/release/viewer/orvalin "$@"
