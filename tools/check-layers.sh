#!/usr/bin/env bash
# Keeps the source tree's structure honest, in a second:
#  1. layering: a file includes only headers of its own folder or of folders below it. The order,
#     lowest first, is ORVALIN_FOLDERS in the top CMakeLists.txt (the layers of the architecture);
#  2. every header of a source folder is named in the README.md of its folder (the nearest
#     README.md above it), and every benchmark program in bench/README.md, so that each README stays
#     its folder's map.
# Prints each finding with what to change where, and exits 1 when there is any.
# Usage: tools/check-layers.sh [tree]   (the tree this script belongs to by default)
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
# and one that ranks above its includer's folder points up.
existing=()
for f in "${folders[@]}"; do [[ -d $f ]] && existing+=("$f"); done
{
  printf 'F\t%s\n' "${folders[@]}"
  find "${existing[@]}" -type f \( -name '*.h' -o -name '*.cpp' \) -printf 'S\t%p\n' | sort -u
  grep -rnH --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "${existing[@]}" |
    sed -E 's/^([^:]*):([0-9]+):[^"]*"([^"]*)".*/I\t\1\t\2\t\3/' | sort -u
} | awk -F'\t' -v GEN='assets/*/generator' '
  $1 == "F" { rank[$2] = ++n; rank[GEN] = n; next }
  $1 == "S" { present[$2] = 1; next }
  function folder_of(path,   best, f) {
    # a generator kept beside the assets it draws is a tool: it stands with the top layer
    if (path ~ /^assets\/(.*\/)?generator\//) return GEN
    best = ""
    for (f in rank) if (index(path, f "/") == 1 && length(f) > length(best)) best = f
    return best
  }
  $1 == "I" {
    file = $2; dir = file; sub(/\/[^\/]*$/, "", dir)
    if (($2 in present) && ((dir "/" $4) in present)) next  # beside the includer: its own folder
    ++m; ifile[m] = file; iline[m] = $3; inc[m] = $4
    if (folder_of($4) != "") uses_project[file] = 1
  }
  END {
    for (k = 1; k <= m; ++k) {
      own = folder_of(ifile[k]); target = folder_of(inc[k])
      if (own == "" || target == "" || rank[target] <= rank[own]) continue
      # assets/ is data, not a layer: every folder may read a file of it that includes nothing
      # of the project (embedded.h); its generators are tools and stay out of reach (folder_of)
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
