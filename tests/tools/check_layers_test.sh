#!/usr/bin/env bash
# The structure check on small trees of its own: a clean tree passes; each fault is reported with
# the file and the fix, and fails the check.
set -uo pipefail
check="$1/tools/check-layers.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

make_tree() {  # a clean tree of three layers with a benchmark
  rm -rf "$work/t" && mkdir -p "$work/t"/{low,mid,top,assets,bench} && cd "$work/t" || exit 1
  printf 'set(ORVALIN_FOLDERS\n  low mid\n  top assets)\n' > CMakeLists.txt
  printf '#pragma once\n' > low/a.h
  printf '#include "low/a.h"\n#include "b_detail.h"\n' > mid/b.h
  printf '#pragma once\n' > mid/b_detail.h
  printf '#include "mid/b.h"\n#include "assets/embedded.h"\n' > top/c.cpp
  printf '#pragma once\n#include <string_view>\n' > assets/embedded.h
  printf '#include "top/c.h"\n' > assets/gen.cpp
  printf '# low\n- `a.h` — a\n' > low/README.md
  printf '# mid\n- `b.h`, `b_detail.h`\n' > mid/README.md
  printf '# assets\n`embedded.h`\n' > assets/README.md
  printf 'orvalin_bench(speed_bench SOURCES x)\n' > bench/speed.cmake
  printf '`speed_bench`: speed\n' > bench/README.md
}
expect() {  # expect <case> <status> <text expected in the output>
  local out status
  out=$("$check" "$work/t" 2>&1)
  status=$?
  if [[ $status != "$2" || $out != *"$3"* ]]; then
    echo "FAIL $1: status $status, output:"
    echo "$out"
    failures=$((failures + 1))
  fi
}

make_tree
expect "clean tree" 0 ""

make_tree
printf '#include "top/c.h"\n' >> low/a.h
expect "include up two layers" 1 'low/a.h:2 includes "top/c.h", but top/ sits above low/'

make_tree
printf '#include "assets/gen.cpp"\n' >> mid/b.h
expect "a generator under assets" 1 'mid/b.h:3 includes "assets/gen.cpp"'

make_tree
printf 'set(ORVALIN_FOLDERS\n  low assets\n  mid top)\n' > CMakeLists.txt
mkdir -p assets/art/generator && mv assets/gen.cpp assets/art/generator/gen.cpp
expect "a generator kept under assets is no tool of the top layer" 1 'assets/art/generator/gen.cpp:1 includes "top/c.h", but top/ sits above assets/'

make_tree
printf '#include "mid/b.h"\n' >> mid/b_detail.h
expect "two headers of a folder include each other" 1 'mid/: b.h, b_detail.h include each other in a loop:'
expect "the loop names the includes that close it" 1 'mid/b_detail.h:2 includes "mid/b.h"'
ORVALIN_KNOWN_LOOPS=mid expect "a known loop is reported without failing" 0 'include each other in a loop (known, not failing the check yet)'

make_tree
printf '#pragma once\n#include "mid/b.h"\n' > mid/e.h
printf '#include "mid/e.h"\n' > mid/b.cpp
printf '# mid\n- `b.h`, `b_detail.h`, `e.h`\n' > mid/README.md
expect "sources that use each other are no loop of files" 0 ""
expect_units() {  # the same with --units: listed, never failing
  local out status
  out=$("$check" --units "$work/t" 2>&1)
  status=$?
  if [[ $status != 0 || $out != *"$1"* ]]; then
    echo "FAIL --units: status $status, output:"
    echo "$out"
    failures=$((failures + 1))
  fi
}
expect_units 'mid/: b, e include each other in a loop:'

make_tree
printf '#pragma once\n' > low/new_thing.h
expect "header missing from its README" 1 'fix: add a line to low/README.md: - `new_thing.h`'

make_tree
mkdir -p top/sub && printf '#pragma once\n' > top/sub/d.h
expect "no README above" 1 'top/sub/d.h has no README.md'

make_tree
printf 'orvalin_bench(other_bench SOURCES y)\n' > bench/other.cmake
expect "benchmark missing from bench/README.md" 1 'does not name the benchmark other_bench (from bench/other.cmake)'

exit $((failures > 0))
