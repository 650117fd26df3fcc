#!/usr/bin/env bash
# The tools as whole processes against the kinds of file a user can give them instead of a plain
# file. Outputs: a folder, a FIFO, a link to a device, a full disk (the files limited to 1 KB with
# nothing else done: the tool itself must turn the limit's signal into an error) each fail with
# exit status 1 and a message naming the file, leave the target as it was and no temporary file;
# a symbolic link is written through and stays a link. A standard output that cannot be written
# (/dev/full) fails the tool with a message. Inputs that are no regular file (a FIFO, /dev/zero, a
# folder, a loop of symbolic links) are refused at once rather than waited on, read without end or
# left to an exception nobody catches.
# Usage: file_kinds_test.sh SOURCE_DIR TOOLS_BINARY_DIR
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

reportrun="$bin/reportrun/reportrun"
scriptrun="$bin/scriptrun/scriptrun"
pngconv="$bin/pngconv/pngconv"
logtool="$bin/logtool/logtool"
skinpack="$bin/skinpack/skinpack"
for t in "$reportrun" "$scriptrun" "$pngconv" "$logtool" "$skinpack"; do
  [[ -x $t ]] || fail "$t" "not built"
done
((failures == 0)) || exit 1

template="$src/tests/report_engine/reportrun/sample.xml"
png="$src/assets/hints/KCHINT.png"
echo "begin Print('x' + IntToStr(6 * 7)); end." >"$work/ok.pas"
# 64 x 64 pixels of noise: a PNG of them is far larger than the 1 KB limit below
{ printf '\100\0\0\0\100\0\0\0' && head -c 16384 /dev/urandom; } >"$work/in.rgba"
mkdir -p "$work/skin" && cp "$src"/assets/skins/orvalin/* "$work/skin/"

# The writers, each "name|command with OUT for the target".
writers=(
  "reportrun --pdf|$reportrun $template --var Device=Тарво --pdf OUT"
  "reportrun --vpr|$reportrun $template --var Device=Тарво --vpr OUT"
  "pngconv decode|$pngconv decode $png OUT"
  "pngconv encode|$pngconv encode $work/in.rgba OUT"
  "skinpack|$skinpack $work/skin OUT"
)

# run <limit-or-empty> <command words...>: runs with a 60 s guard against a hang; sets status, err.
run() {
  local limit="$1"
  shift
  if [[ -n $limit ]]; then
    (ulimit -f "$limit"; exec timeout 60 "$@") >"$work/stdout" 2>"$work/stderr"
  else
    timeout 60 "$@" >"$work/stdout" 2>"$work/stderr"
  fi
  status=$?
  err=$(cat "$work/stderr")
}

for entry in "${writers[@]}"; do
  name="${entry%%|*}"
  command="${entry#*|}"
  for kind in folder fifo device link fulldisk; do
    case_name="$name onto a $kind"
    out="$work/out"
    rm -rf "$out" && mkdir -p "$out/real"
    target="$out/target"
    limit=""
    case $kind in
      folder) mkdir "$target" ;;
      fifo) mkfifo "$target" ;;
      device) ln -s /dev/null "$target" ;;
      link) echo old >"$out/real/file" && ln -s real/file "$target" ;;
      fulldisk) echo old >"$target" && limit=1 ;;
    esac
    before=$(stat -c '%i %F' "$target")
    # shellcheck disable=SC2086  # the command is words
    run "$limit" ${command//OUT/$target}
    after=$(stat -c '%i %F' "$target" 2>/dev/null)
    left=$(find "$out" -name '*.tmp*' -o -name '*.part*')
    [[ -z $left ]] || fail "$case_name" "temporary files left: $left"
    if [[ $kind == link ]]; then
      [[ $status == 0 ]] || fail "$case_name" "exit status $status: $err"
      [[ -L $target ]] || fail "$case_name" "the link was replaced"
      if [[ ! -s $out/real/file ]] || cmp -s <(echo old) "$out/real/file"; then
        fail "$case_name" "the link's file was not written"
      fi
      continue
    fi
    [[ $status == 1 ]] || fail "$case_name" "exit status $status, not 1; stderr: $err"
    [[ $err == *"$target"* ]] || fail "$case_name" "the message does not name the file: $err"
    [[ $before == "$after" ]] || fail "$case_name" "the target was replaced ($before -> $after)"
    if [[ $kind == fulldisk ]]; then
      [[ $(cat "$target") == old ]] || fail "$case_name" "the old file was changed"
      [[ $err == *"Размер файла превышает установленное ограничение"* ]] || fail "$case_name" "the size limit is not told: $err"
    fi
  done
done

# Standard output that cannot be written: a message and a failing exit status.
stdout_tools=(
  "reportrun --text|$reportrun $template --var Device=Тарво --text"
  "scriptrun|$scriptrun $work/ok.pas"
  "skinpack --list|$skinpack --list $src/assets/skins/orvalin.ksz"
)
for entry in "${stdout_tools[@]}"; do
  name="${entry%%|*}"
  # shellcheck disable=SC2086
  timeout 60 ${entry#*|} >/dev/full 2>"$work/stderr"
  status=$?
  err=$(cat "$work/stderr")
  [[ $status == 1 ]] || fail "$name onto /dev/full" "exit status $status, not 1; stderr: $err"
  [[ $err == *"cannot write the standard output"* ]] || fail "$name onto /dev/full" "no message: $err"
done

# Inputs that are no regular file: refused at once, with the file named and an exit status of the
# tool's own (no abort on an exception nobody caught).
mkfifo "$work/fifo"
ln -s loop "$work/loop"
inputs=(
  "logtool|$logtool --csv INPUT"
  "scriptrun|$scriptrun INPUT"
  "pngconv decode|$pngconv decode INPUT $work/never.rgba"
  "pngconv encode|$pngconv encode INPUT $work/never.png"
  "reportrun|$reportrun INPUT --text"
  "skinpack --list|$skinpack --list INPUT"
)
for entry in "${inputs[@]}"; do
  name="${entry%%|*}"
  command="${entry#*|}"
  for input in "$work/fifo" /dev/zero "$work" "$work/loop"; do
    # shellcheck disable=SC2086
    run "" ${command//INPUT/$input}
    [[ $status != 0 && $status -lt 124 ]] || fail "$name reading $input" "exit status $status; stderr: $err"
    [[ $err == *"$input"* ]] || fail "$name reading $input" "the message does not name the input: $err"
  done
done
[[ ! -e $work/never.rgba && ! -e $work/never.png ]] || fail "pngconv" "an output was made from a refused input"

exit $((failures > 0))
