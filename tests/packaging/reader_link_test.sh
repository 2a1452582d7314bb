#!/bin/sh
# The reader links no curses library: neither its link line in the build
# nor the symbols of an unstripped reader (the one with the test hooks, built
# from the same libraries) name curses or its functions.
#
# Usage: reader_link_test.sh BUILD_DIR UNSTRIPPED_READER
set -eu

build=$1
unstripped=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

if [ -f "$build/build.ninja" ]; then
  link=$(ninja -C "$build" -t commands quire-unbound | tail -n 1)
else
  link=$(cat "$build/src/app/CMakeFiles/quire-unbound.dir/link.txt")
fi
echo "$link" | grep -q -- '-o quire-unbound' || fail "no link line for quire-unbound found: $link"
# A library named by -l or by its file (src/console/curses is our own folder).
if echo "$link" | grep -q -E -- '-l(n?curses|tinfo)|lib(n?curses|tinfo)[a-z0-9]*\.(a|so)'; then
  fail "the reader's link line names a curses library: $link"
fi

symbols=$(nm "$unstripped") || fail "nm $unstripped"
[ -n "$symbols" ] || fail "$unstripped has no symbols to look at"
echo "$symbols" | grep -q ' main$' || fail "$unstripped: nm shows no main"
for f in newterm initscr wget_wch doupdate setupterm tgetent; do
  if echo "$symbols" | grep -q " $f\(@.*\)\?\$"; then
    fail "$unstripped uses the curses function $f"
  fi
done
echo "the reader links no curses library"
