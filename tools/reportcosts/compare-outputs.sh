#!/usr/bin/env bash
# compare-outputs.sh OLD_REPORTRUN NEW_REPORTRUN [TEMPLATE...]: runs both builds of reportrun on each
# template with --text, --pdf and --vpr (the prepared report) and compares the outputs byte for byte (a template both refuse
# counts as the same when their messages are; a PDF's creation time is left out). Without templates:
# the run tool's tests and hostile fixtures, the fuzz corpus's templates, the printouts' templates and
# small ones of make-templates.sh (with LARGE=1 also its full-size ones). Prints one line per
# template and output; exits 1 when any output differs.
set -uo pipefail
old=${1:?usage: compare-outputs.sh OLD_REPORTRUN NEW_REPORTRUN [TEMPLATE...]}
new=${2:?usage: compare-outputs.sh OLD_REPORTRUN NEW_REPORTRUN [TEMPLATE...]}
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [[ $# -eq 0 ]]; then
  here=$(dirname "$0")
  root=$here/../..
  "$here/make-templates.sh" "$work/small" 2000 300 3000 2000 3300
  set -- "$root"/tests/report_engine/reportrun/*.xml "$root"/tests/report_engine/reportrun/hostile/*.xml \
    "$root"/tests/fuzz/corpus/report_template/* "$root"/assets/reports/TForm*.xml "$work"/small/*.xml
  if [[ ${LARGE:-0} == 1 ]]; then
    "$here/make-templates.sh" "$work/large"
    set -- "$@" "$work"/large/*.xml
  fi
fi
status=0
for t in "$@"; do
  for kind in text pdf vpr; do
    for side in old new; do
      bin=${!side}
      if [[ $kind == text ]]; then
        "$bin" "$t" --var Device=Тарво --text > "$work/$side.out" 2> "$work/$side.err"
      elif [[ $kind == vpr ]]; then
        rm -f "$work/$side.vpr"
        "$bin" "$t" --var Device=Тарво --vpr "$work/$side.vpr" > /dev/null 2> "$work/$side.err"
        cat "$work/$side.vpr" > "$work/$side.out" 2> /dev/null || : > "$work/$side.out"
      else
        rm -f "$work/$side.pdf"
        "$bin" "$t" --var Device=Тарво --pdf "$work/$side.pdf" > /dev/null 2> "$work/$side.err"
        LC_ALL=C sed 's#/CreationDate (D:[0-9]*Z)#/CreationDate ()#' "$work/$side.pdf" > "$work/$side.out" 2> /dev/null ||
          : > "$work/$side.out"
      fi
      echo "exit $?" >> "$work/$side.err"
    done
    if cmp -s "$work/old.out" "$work/new.out" && cmp -s "$work/old.err" "$work/new.err"; then
      echo "same     $kind $(wc -c < "$work/new.out") bytes  $t"
    else
      echo "DIFFERS  $kind  $t"
      status=1
    fi
  done
done
exit $status
