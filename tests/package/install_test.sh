#!/usr/bin/env bash
# What a user gets from "cmake --install" and from the Debian package that
# "cpack -G DEB" makes: each is put into a scratch root, and the lomsap found
# there installs its own test template of the client onto a fresh drive C;
# lintian finds neither an error nor a warning in the package.
#
# usage: install_test.sh BUILD-DIR
set -euo pipefail
build=$(cd "$1" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-install-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The version the build was configured with (project() in CMakeLists.txt).
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
failed=0
fail() { echo "FAIL: $*"; failed=1; }

# The files every installation holds, below its prefix.
expect_files() {
  local root=$1
  for f in bin/lomsap share/lomsap/LOMSAP.COM share/lomsap/KUR.BAT share/lomsap/net/SYSTEM.INI \
           share/lomsap/net/NET.EXE share/man/man1/lomsap.1.gz share/doc/lomsap/copyright; do
    [ -f "$root/$f" ] || fail "$root: $f not installed"
  done
  [ -x "$root/bin/lomsap" ] || fail "$root: bin/lomsap not executable"
  # Stripped: no symbol table, no debugging information.
  ! readelf -S "$root/bin/lomsap" | grep -qE '\.(symtab|debug_info)' || fail "$root: bin/lomsap is not stripped"
}

# The installed program, started in share/lomsap as the manual says, installs
# the template onto an empty drive C and leaves with Esc; of the empty drive
# it warns, and of nothing else.
run_installed() {
  local root=$1 c="$work/c-$2"
  mkdir -p "$c"
  local v
  v=$("$root/bin/lomsap" --version) || fail "$root: --version failed"
  [ "$v" = "lomsap $version" ] || fail "$root: --version says '$v', not lomsap $version"
  local err status=0
  err=$(cd "$root/share/lomsap" && printf '\r\033' | "$root/bin/lomsap" --drive-c "$c" 2>&1 >/dev/null) || status=$?
  [ "$status" = 0 ] || fail "$root: the install ended with status $status: $err"
  [ "$err" = "lomsap: warning: drive C ($c) holds no CONFIG.SYS, AUTOEXEC.BAT or DOS system file: is it a DOS disk, and is it mounted?" ] ||
    fail "$root: the install said: $err"
  for f in NET/NET.EXE NET/SYSTEM.INI TCP.BAT CONFIG.SYS AUTOEXEC.BAT; do
    [ -f "$c/$f" ] || fail "$root: the install left no C:\\$f"
  done
  cmp -s "$root/share/lomsap/net/NET.EXE" "$c/NET/NET.EXE" || fail "$root: NET.EXE not copied whole"
  grep -q '^DEVICE=C:\\NET\\IFSHLP.SYS' "$c/CONFIG.SYS" || fail "$root: CONFIG.SYS has no device line"
}

# The manual page formats without a warning and has the parts it promises.
check_man() {
  local page=$1 text
  local warnings
  warnings=$(gzip -dc "$page" | groff -t -man -Tutf8 -ww -z 2>&1) || fail "groff failed on $page"
  [ -z "$warnings" ] || fail "$page: groff warns: $warnings"
  text=$(gzip -dc "$page" | groff -t -man -Tutf8 2>/dev/null | sed 's/.\x08//g')
  grep -q '^\.TH LOMSAP 1 .*"lomsap '"$version"'"' < <(gzip -dc "$page") || fail "$page: not of version $version"
  for part in NAME SYNOPSIS OPTIONS KEYS FILES "EXIT STATUS" "THE DOS PROGRAM" EXAMPLES; do
    grep -q "^$part" <<<"$text" || fail "$page: no section $part"
  done
  for key in Tab Enter "Up, Down" F8 F9 Esc Ctrl-C; do
    grep -q "^       $key" <<<"$text" || fail "$page: key $key not listed"
  done
}

echo "== cmake --install into a scratch root"
DESTDIR="$work/destdir" cmake --install "$build" --prefix /usr --strip >/dev/null
expect_files "$work/destdir/usr"
run_installed "$work/destdir/usr" destdir
check_man "$work/destdir/usr/share/man/man1/lomsap.1.gz"

echo "== cpack -G DEB, installed by dpkg into a scratch root"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/pkg" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB failed"; exit 1; }
deb=$(ls "$work"/pkg/lomsap_*.deb)
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version), not $version"
# lintian says each finding on a line of its own, "E:" for an error, "W:" for
# a warning; the notes ("I:", "N:") are advice.
command -v lintian >/dev/null || fail "lintian is not installed (Debian package lintian)"
findings=$(TMPDIR="$work" lintian "$deb" 2>&1 | grep -E '^[EW]: ') && fail "lintian on $(basename "$deb"):
$findings"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libncursesw6; do
  grep -q "$lib" <<<"$depends" || fail "package depends on no $lib: $depends"
done
# A dpkg database of its own: the root has none of the libraries' packages,
# so only the dependency check is forced.
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
: >"$root/var/lib/dpkg/status"
dpkg --root="$root" --force-depends --force-not-root --log=/dev/null -i "$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; fail "dpkg -i failed"; exit 1; }
dpkg --root="$root" -L lomsap | grep -qx /usr/share/man/man1/lomsap.1.gz || fail "dpkg lists no manual page"
expect_files "$root/usr"
run_installed "$root/usr" deb
if [ "$failed" = 0 ]; then echo "install checks passed"; fi
exit $failed
