#!/usr/bin/env bash
# The generators' output on a disk that fills up: each one is run with its files limited to 1 KB
# (the limit's signal ignored, so a write that goes past it fails instead of killing the tool). A
# target it cannot write whole must stay what it was (the same file, the same bytes, no temporary
# file beside it), and the tool must say which file and exit with 1.
# Usage: generators_write_test.sh SOURCE_DIR TOOLS_BINARY_DIR
set -uo pipefail
src="$1"
bin="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL $1: $2"
  failures=$((failures + 1))
}

# expect_kept <case> <target> <command...>: runs the command under the limit in a fresh $work/out
# prepared by the caller; the target existed before and must come through untouched.
expect_kept() {
  local name="$1" target="$2"
  shift 2
  local inode status err
  cp -p "$target" "$work/before"
  inode=$(stat -c %i "$target")
  (trap '' XFSZ; ulimit -f 1; exec "$@") >"$work/stdout" 2>"$work/stderr"
  status=$?
  err=$(cat "$work/stderr")
  [[ $status == 1 ]] || fail "$name" "exit status $status, not 1; stderr: $err"
  [[ $err == *"Cannot write file \"$target\""* ]] || fail "$name" "stderr does not name $target: $err"
  [[ $err == *"${name}: "* ]] || fail "$name" "stderr does not name the tool: $err"
  [[ -f $target && $(stat -c %i "$target") == "$inode" ]] || fail "$name" "$target was replaced"
  cmp -s "$work/before" "$target" || fail "$name" "$target was changed"
  local left
  left=$(find "$work/out" -name '*.tmp*')
  [[ -z $left ]] || fail "$name" "temporary files left behind: $left"
}

fresh() {  # fresh <folders...>: an empty $work/out with these folders in it
  rm -rf "$work/out" && mkdir -p "$work/out" || exit 1
  for d in "$@"; do mkdir -p "$work/out/$d"; done
}

for tool in icongen glintgen editglyphgen shelliconsgen reportart reporttemplates skingen hintgen stripgen skinpack pngconv; do
  [[ -x $bin/$tool/$tool ]] || { fail "$tool" "$bin/$tool/$tool is not built"; }
done
((failures == 0)) || exit 1

o="$work/out"
fresh && echo old >"$o/orvalin-512.png"
expect_kept icongen "$o/orvalin-512.png" "$bin/icongen/icongen" "$o" 512

fresh && echo old >"$o/gauge_glint.png"
expect_kept glintgen "$o/gauge_glint.png" "$bin/glintgen/glintgen" "$o"

fresh edit_glyphs && echo old >"$o/edit_glyphs_png.inc"
expect_kept editglyphgen "$o/edit_glyphs_png.inc" "$bin/editglyphgen/editglyphgen" "$o"

fresh && echo old >"$o/shell_icons_16.png"
expect_kept shelliconsgen "$o/shell_icons_16.png" "$bin/shelliconsgen/shelliconsgen" "$o"

# The tool-bar strip is small enough to be written; the first picture that is not stays old.
fresh && echo old >"$o/PortraitImg.bmp"
expect_kept reportart "$o/PortraitImg.bmp" "$bin/reportart/reportart" "$o"

fresh && echo old >"$o/TForm24.xml"
expect_kept reporttemplates "$o/TForm24.xml" "$bin/reporttemplates/reporttemplates" "$o"

fresh && echo old >"$o/Options.dat"
expect_kept skingen "$o/Options.dat" "$bin/skingen/skingen" "$o"

# The two layout rewriters start from the committed layouts (the strip's controls with the
# program's skin).
fresh hints forms && cp "$src/assets/forms/TForm14.layout" "$o/forms/"
expect_kept hintgen "$o/forms/TForm14.layout" "$bin/hintgen/hintgen" "$o"

fresh forms skins && cp "$src"/assets/forms/{TForm2,TFormGrpTarvo,TFormGrpSelka}.layout "$o/forms/" &&
  cp "$src/assets/skins/orvalin.ksz" "$o/skins/"
expect_kept stripgen "$o/forms/TForm2.layout" "$bin/stripgen/stripgen" "$o"

fresh skin && cp "$src"/assets/skins/orvalin/* "$o/skin/" && echo old >"$o/packed.ksz"
expect_kept skinpack "$o/packed.ksz" "$bin/skinpack/skinpack" "$o/skin" "$o/packed.ksz"

fresh && echo old >"$o/out.rgba"
expect_kept pngconv "$o/out.rgba" "$bin/pngconv/pngconv" decode "$src/assets/hints/KCHINT.png" "$o/out.rgba"

# A folder that is not there: nothing is made, and the tool says where it could not write.
rm -rf "$work/out"
err=$("$bin/glintgen/glintgen" "$work/missing" 2>&1)
status=$?
[[ $status == 1 && $err == *"glintgen: Cannot create file \"$work/missing/gauge_glint.png"* ]] ||
  fail "missing folder" "status $status: $err"
[[ ! -e $work/missing ]] || fail "missing folder" "$work/missing was made"

exit $((failures > 0))
