#!/bin/sh
# refuses.sh REPORTRUN TEMPLATE MESSAGE OUTDIR: the runner, in each output mode, ends with exit
# status 1 and MESSAGE on standard error, and leaves no output file.
run=$1 template=$2 message=$3 out=$4/$(basename "$2" .xml)
mkdir -p "$4" || exit 1
for mode in --text --pdf --vpr; do
  rm -f "$out.pdf" "$out.vpr"
  case $mode in
    --text) "$run" "$template" --text > /dev/null 2> "$out.err" ;;
    *) "$run" "$template" "$mode" "$out.${mode#--}" > /dev/null 2> "$out.err" ;;
  esac
  status=$?
  if [ $status -ne 1 ] || ! grep -qF "$message" "$out.err" || [ -e "$out.pdf" ] || [ -e "$out.vpr" ]; then
    echo "$mode: exit status $status" >&2
    cat "$out.err" >&2
    exit 1
  fi
done
