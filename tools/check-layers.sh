#!/usr/bin/env bash
# Keeps the source tree's structure honest, in a second:
#  1. layering: a file includes only headers of its own folder or of folders below it. The order,
#     lowest first, is ORVALIN_FOLDERS in the top CMakeLists.txt (the layers of the architecture);
#     and inside a folder no file includes itself round a loop of the folder's headers (each loop
#     is reported with the includes that close it);
#  2. every header of a source folder is named in the README.md of its folder (the nearest
#     README.md above it), and every benchmark program in bench/README.md, so that each README stays
#     its folder's map.
# Prints each finding with what to change where, and exits 1 when there is any.
# Usage: tools/check-layers.sh [--units] [tree]   (the tree this script belongs to by default)
#   --units: loops among a folder's units instead (a header with its source: a.cpp including b.h
#   and b.cpp including a.h make one), listed to plan a clean-up; they do not fail the check.
# Folders whose include loops are known and being taken apart: reported, but they do not fail the
# check yet (space-separated in ORVALIN_KNOWN_LOOPS; none by default).
known_loops="${ORVALIN_KNOWN_LOOPS-}"
units=0
if [[ "${1:-}" == --units ]]; then
  units=1
  shift
fi
set -euo pipefail
cd "${1:-$(dirname "$0")/..}"

mapfile -t folders < <(awk '/^set\(ORVALIN_FOLDERS/ { on = 1; sub(/^set\(ORVALIN_FOLDERS/, "") }
  on { line = $0; sub(/\).*/, "", line); n = split(line, w, /[ \t]+/); for (i = 1; i <= n; ++i) if (w[i] != "") print w[i]
       if ($0 ~ /\)/) exit }' CMakeLists.txt)
if ((${#folders[@]} == 0)); then
  echo "check-layers: ORVALIN_FOLDERS not found in CMakeLists.txt" >&2
  exit 2
fi

# Every file of the folders and every quoted include in them; an include resolves to the folder
# whose name is its longest prefix (an include of a file beside the includer stays in its folder),
# and one that ranks above its includer's folder points up. Includes between files of one folder
# link them; a set of files (with --units: of units) that reach each other is a loop.
existing=()
for f in "${folders[@]}"; do [[ -d $f ]] && existing+=("$f"); done
{
  printf 'F\t%s\n' "${folders[@]}"
  find "${existing[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'S\t%p\n' | sort -u
  grep -rnH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${existing[@]}" |
    sed -E 's/^([^:]*):([0-9]+):[^"]*"([^"]*)".*/I\t\1\t\2\t\3/' | sort -u
} | awk -F'\t' -v KNOWN="$known_loops" -v UNITS="$units" '
  $1 == "F" { rank[$2] = ++n; next }
  $1 == "S" { present[$2] = 1; next }
  function folder_of(path,   best, f) {
    best = ""
    for (f in rank) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  function unit_of(path) { if (UNITS) sub(/\.(h|cpp)$/, "", path); return path }
  # a unit link and where it was made (the first include that makes it)
  function link(file, line, target,   a, b) {
    a = unit_of(file); b = unit_of(target)
    if (a == b || folder_of(file) != folder_of(target) || folder_of(file) == "") return
    if (!((a, b) in edge)) { edge[a, b] = file ":" line " includes \"" target "\""; out[a] = out[a] SUBSEP b; unit[a] = 1; unit[b] = 1 }
  }
  $1 == "I" {
    file = $2; dir = file; sub(/\/[^\/]*$/, "", dir)
    if (($2 in present) && ((dir "/" $4) in present)) { link(file, $3, dir "/" $4); next }  # beside the includer
    if ($4 in present) link(file, $3, $4)
    ++m; ifile[m] = file; iline[m] = $3; inc[m] = $4
    if (folder_of($4) != "") uses_project[file] = 1
  }
  # Tarjan: the strongly connected sets of units; one of two or more is a loop.
  function visit(v,   k, parts, w, c) {
    index_of[v] = low[v] = ++counter; stack[++sp] = v; on_stack[v] = 1
    k = split(out[v], parts, SUBSEP)
    for (c = 2; c <= k; ++c) {
      w = parts[c]
      if (!(w in index_of)) { visit(w); if (low[w] < low[v]) low[v] = low[w] }
      else if ((w in on_stack) && index_of[w] < low[v]) low[v] = index_of[w]
    }
    if (low[v] == index_of[v]) {
      ++loops; size[loops] = 0
      do { w = stack[sp--]; delete on_stack[w]; member[loops, ++size[loops]] = w; loop_of[w] = loops } while (w != v)
    }
  }
  function known(folder,   k, parts, i) {
    k = split(KNOWN, parts, " ")
    for (i = 1; i <= k; ++i) if (parts[i] == folder) return 1
    return 0
  }
  END {
    for (v in unit) if (!(v in index_of)) visit(v)
    for (l = 1; l <= loops; ++l) {
      if (size[l] < 2) continue
      # the members by name, so that a loop reads the same every run
      for (i = 2; i <= size[l]; ++i)
        for (j = i; j > 1 && member[l, j] < member[l, j - 1]; --j) { u = member[l, j]; member[l, j] = member[l, j - 1]; member[l, j - 1] = u }
      names = ""
      for (i = 1; i <= size[l]; ++i) { u = member[l, i]; sub(/^.*\//, "", u); names = names (names == "" ? "" : ", ") u }
      folder = folder_of(member[l, 1])
      printf "%s/: %s include each other in a loop%s:\n", folder, names, known(folder) ? " (known, not failing the check yet)" : ""
      for (i = 1; i <= size[l]; ++i) {
        k = split(out[member[l, i]], parts, SUBSEP)
        for (c = 2; c <= k; ++c) if (loop_of[parts[c]] == l) printf "  %s\n", edge[member[l, i], parts[c]]
      }
      printf "  fix: let one side stop including the other: move what both need into a header of their own, or hand it in (a callback or an interface the lower unit declares).\n"
      if (!known(folder) && !UNITS) bad = 1
    }
    for (k = 1; k <= m; ++k) {
      own = folder_of(ifile[k]); target = folder_of(inc[k])
      if (own == "" || target == "" || rank[target] <= rank[own]) continue
      # assets/ is data, not a layer: every folder may read a file of it that includes nothing
      # of the project (embedded.h)
      if (target == "assets" && !(inc[k] in uses_project)) continue
      printf "%s:%d includes \"%s\", but %s/ sits above %s/ (ORVALIN_FOLDERS in CMakeLists.txt lists the layers, lowest first).\n", ifile[k], iline[k], inc[k], target, own
      printf "  fix: move what it needs from %s down into %s/ or a folder below it, or have %s/ hand it in (a callback or an interface declared in %s/).\n", inc[k], own, target, own
      bad = 1
    }
    exit bad
  }
' || status=1

# Headers named in their folder's README (the nearest README.md at or above the header's folder).
{
  find "${existing[@]}" -type f -name README.md -printf 'R\t%p\n' | sort -u
  find "${existing[@]}" -type f -name '*.h' -printf 'H\t%p\n' | sort -u
} | awk -F'\t' '
  $1 == "R" {
    file = $2; dir = file; sub(/\/README\.md$/, "", dir)
    text = ""
    while ((getline line < file) > 0) text = text "\n" line
    close(file)
    readme[dir] = text
    next
  }
  $1 == "H" {
    h = $2; dir = h; sub(/\/[^\/]*$/, "", dir)
    while (!(dir in readme) && dir ~ /\//) sub(/\/[^\/]*$/, "", dir)
    base = h; sub(/^.*\//, "", base)
    if (!(dir in readme)) {
      printf "%s has no README.md in its folder or above it.\n", h
      printf "  fix: add a README.md to its folder saying what the folder holds, with a line for `%s`.\n", base
      bad = 1
      next
    }
    rel = substr(h, length(dir) + 2)
    if (index(readme[dir], base) || index(readme[dir], rel)) next
    printf "%s/README.md does not name %s.\n", dir, h
    printf "  fix: add a line to %s/README.md: - `%s` — <what it declares, in a phrase>\n", dir, rel
    bad = 1
  }
  END { exit bad }
' || status=1

# a benchmark is named by its program (orvalin_bench(<name> ...) in bench/<name>.cmake)
for cm in bench/*.cmake; do
  [[ -f $cm ]] || continue
  for name in $(sed -nE 's/^[[:space:]]*orvalin_bench\(([A-Za-z0-9_]+).*/\1/p' "$cm"); do
    grep -qF "\`$name\`" bench/README.md && continue
    echo "bench/README.md does not name the benchmark $name (from $cm)."
    echo "  fix: add a paragraph to bench/README.md: \`$name\` (<what it covers>): \`BM_...\` measures <what> (goal <figure>)."
    status=1
  done
done

exit "${status:-0}"
