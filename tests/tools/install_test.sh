#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: exactly the program, its desktop entry, its icons and
# the udev rule arrive; the entry is valid, names an icon that is there and a program on the
# prefix's bin; the icons are PNG pictures of their sizes; and the installed program starts and
# shows its window (the main window's screenshot test, run on the installed copy).
# Usage: install_test.sh SOURCE_DIR BINARY_DIR
set -uo pipefail
src="$1"
build="$2"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*"
  exit 1
}

cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; fail "cmake --install failed"; }
rm -f "$prefix.log"
expected="bin/orvalin
lib/udev/rules.d/70-orvalin.rules
share/applications/orvalin.desktop"
for size in 16 24 32 48 64 128 256; do
  expected+=$'\n'"share/icons/hicolor/${size}x${size}/apps/orvalin.png"
done
got=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
expected=$(LC_ALL=C sort <<< "$expected")
[[ $got == "$expected" ]] || fail "installed files differ:"$'\n'"$(diff <(echo "$expected") <(echo "$got"))"
[[ -x $prefix/bin/orvalin ]] || fail "bin/orvalin is not executable"

entry="$prefix/share/applications/orvalin.desktop"
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate finds faults in the entry"
else
  fail "desktop-file-validate is missing (deps/install.sh test.txt installs desktop-file-utils)"
fi
grep -qx 'Name=Орвалин' "$entry" || fail "the entry's name is not the program's"
grep -qx 'Exec=orvalin' "$entry" || fail "the entry does not start orvalin"
grep -qx 'Icon=orvalin' "$entry" || fail "the entry does not name the orvalin icon"

for size in 16 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/orvalin.png"
  geometry=$(identify -format '%wx%h' "$png" 2>&1) || fail "$png is no picture: $geometry"
  [[ $geometry == "${size}x${size}" ]] || fail "$png is $geometry, not ${size}x${size}"
done
cmp -s "$src/assets/desktop/70-orvalin.rules" "$prefix/lib/udev/rules.d/70-orvalin.rules" ||
  fail "the udev rule differs from assets/desktop/70-orvalin.rules"

"$src/tests/viewer_main_window/screenshot.sh" "$prefix/bin/orvalin" "$prefix/shown.png" || fail "the installed program did not show its window"
echo "installed and started from $prefix"
