#!/bin/sh
# The install tree and the Debian package, from the binaries already built:
# what `cmake --install` lays out, what the package lists and holds, that
# the programs in it run and bind, and that both manual pages render
# without a warning. With a static reader (the default build): quire and
# every reader the installed quire-bind makes are statically linked,
# stripped and at most 2 MB; the package needs no curses library.
#
# Usage: package_test.sh BUILD_DIR static|shared
set -eu

build=$1
reader_link=$2
max_reader_bytes=2000000
work=$(mktemp -d "${TMPDIR:-/tmp}/quire-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# Files every installation holds, relative to the prefix.
files="bin/quire
bin/quire-bind
share/man/man1/quire.1
share/man/man1/quire-bind.1
share/doc/quire/manuscript-format.md
share/doc/quire/guide.txt
share/doc/quire/README.md"

check_tree() {  # ROOT: the files, the programs executable
  for f in $files; do
    [ -f "$1/$f" ] || fail "$1 lacks $f"
  done
  [ -x "$1/bin/quire" ] && [ -x "$1/bin/quire-bind" ] || fail "$1: programs not executable"
}

check_self_contained() {  # READER: static, stripped, small
  [ "$reader_link" = static ] || return 0
  ldd "$1" 2>&1 | grep -q 'not a dynamic executable' || fail "$1 is linked dynamically: $(ldd "$1" 2>&1)"
  if readelf -S "$1" | grep -q -e '\.symtab' -e '\.debug_'; then
    fail "$1 is not stripped"
  fi
  size=$(wc -c <"$1")
  [ "$size" -le "$max_reader_bytes" ] || fail "$1 has $size bytes, more than $max_reader_bytes"
}

check_programs() {  # BIN_DIR: they run, and quire-bind finds the quire beside it
  "$1/quire" --version | grep -q '^quire ' || fail "$1/quire --version"
  check_self_contained "$1/quire"
  # Its guide survived the stripping.
  "$1/quire-bind" --extract "$1/quire" --source -o "$work/guide.qs" || fail "extract from quire"
  grep -q '^@label Quire User Guide' "$work/guide.qs" || fail "quire lost its guide"
  printf '@section Packed\nFrom the package\n' >"$work/s.qs"
  "$1/quire-bind" "$work/s.qs" -o "$work/reader" || fail "$1/quire-bind with its own quire"
  check_self_contained "$work/reader"
  "$1/quire-bind" --extract "$work/reader" --source -o "$work/back.qs" || fail "extract"
  grep -q 'From the package' "$work/back.qs" || fail "the bound reader lost its text"
  rm -f "$work/reader" "$work/back.qs" "$work/guide.qs"
}

check_man_page() {  # PAGE
  warnings=$(MANWIDTH=80 man --warnings -l "$1" 2>&1 >"$work/page") || fail "man -l $1"
  [ -z "$warnings" ] || fail "man -l $1 warns: $warnings"
  MANWIDTH=80 man -l "$1" 2>"$work/page.err" | grep -q '^NAME' || fail "$1 renders no NAME section"
}

# 1. cmake --install into a scratch prefix.
cmake --install "$build" --prefix "$work/prefix" >"$work/install.log" || fail "cmake --install"
check_tree "$work/prefix"
check_programs "$work/prefix/bin"
check_man_page "$work/prefix/share/man/man1/quire.1"
check_man_page "$work/prefix/share/man/man1/quire-bind.1"

# 2. The package, its contents list and its fields.
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log") ||
  fail "cpack"
deb=$(ls "$work"/package/quire_*.deb 2>"$work/ls.err" | head -n 1)
[ -n "$deb" ] || fail "no quire_*.deb made"
dpkg-deb -c "$deb" >"$work/list"
for f in $files; do
  grep -q " \./usr/$f\$" "$work/list" || fail "the package lists no /usr/$f"
done
if grep -q -e '/build' -e '_test' -e 'console-demo' -e 'quire-unbound' "$work/list"; then
  fail "the package holds build or test files: $(grep -e '/build' -e '_test' -e 'console-demo' -e 'quire-unbound' "$work/list")"
fi
[ "$(dpkg-deb -f "$deb" Package)" = quire ] || fail "Package field"
depends=$(dpkg-deb -f "$deb" Depends)
# No curses library, whatever the reader links; a shared reader needs unibilium.
for d in libncurses libtinfo; do
  if echo "$depends" | grep -q "$d"; then fail "Depends names $d: $depends"; fi
done
if [ "$reader_link" = static ]; then
  if echo "$depends" | grep -q libunibilium; then fail "Depends names libunibilium for a static quire: $depends"; fi
else
  echo "$depends" | grep -q libunibilium4 || fail "Depends lacks libunibilium4: $depends"
fi
# quire-bind's own libraries, whatever the reader links.
for d in libicu libmd4c0; do
  echo "$depends" | grep -q "$d" || fail "Depends lacks $d, which quire-bind links: $depends"
done
dpkg-deb -f "$deb" Maintainer | grep -q '<.*@.*>' || fail "Maintainer has no address"
dpkg-deb -f "$deb" Description | grep -q 'quire-bind' || fail "Description lacks its long text"

# 3. Unpacked in a scratch root: the same tree under /usr, and it works.
dpkg -x "$deb" "$work/root"
check_tree "$work/root/usr"
check_programs "$work/root/usr/bin"
check_man_page "$work/root/usr/share/man/man1/quire.1"
check_man_page "$work/root/usr/share/man/man1/quire-bind.1"
echo "package $(basename "$deb") checked"
