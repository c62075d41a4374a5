#!/usr/bin/env bash
# tools/install-packages.sh against stand-ins for dpkg-query, apt-get, sudo
# and id on a PATH of their own: what it installs, and what it says where it
# cannot install.
#
# usage: install_packages_test.sh SOURCE-DIR
set -uo pipefail
script="$1/tools/install-packages.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/lomsap-pkgs-XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0 count=0

# bin/: the real tools the script uses, and the stand-ins.
mkdir -p "$work/bin"
for t in bash dirname grep mktemp rm cat head tee awk; do
  ln -s "$(command -v $t)" "$work/bin/$t"
done
cat >"$work/bin/dpkg-query" <<'S'
#!/bin/bash
# Installed: the packages of $INSTALLED.
for p in $INSTALLED; do [ "$p" = "${!#}" ] && { printf 'install ok installed'; exit 0; }; done
exit 1
S
cat >"$work/bin/apt-get" <<'S'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
if [ "$APT" = locked ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  echo "E: Unable to acquire the dpkg frontend lock (/var/lib/dpkg/lock-frontend), is another process using it?" >&2
  exit 100
fi
[ "$APT" = broken ] && { echo "E: Unable to locate package $*" >&2; exit 100; }
# Each named package comes with one it depends on, a file of 600 kB each.
for a; do
  [[ "$a" == -* || "$a" == *=* || "$a" == install || "$a" == update ]] && continue
  case " $* " in
    *" -s "*) printf 'Inst %s (1)\nInst lib%s (1)\n' "$a" "$a" ;;
    *" --print-uris "*) printf "'http://x/%s.deb' %s.deb 600000 SHA256:0\n'http://x/lib%s.deb' lib%s.deb 600000 SHA256:0\n" "$a" "$a" "$a" "$a" ;;
    *" install "*) printf 'Setting up %s (1) ...\nSetting up lib%s (1) ...\n' "$a" "$a" ;;
  esac
done
exit 0
S
cat >"$work/bin/sudo" <<'S'
#!/bin/bash
echo "sudo" >>"$CALLS"
exec "$@"
S
cat >"$work/bin/id" <<'S'
#!/bin/bash
echo "$FAKE_UID"
S
chmod +x "$work"/bin/*

# run NAME STATUS OUTPUT-PATTERN CALLS-PATTERN [ARGS...]: runs the script with
# the environment set by the caller; the patterns are grep -E, "" for none.
run() {
  local name=$1 want_status=$2 want_out=$3 want_calls=$4
  shift 4
  : >"$work/calls"
  local out status=0
  out=$(PATH="$work/bin" CALLS="$work/calls" bash "$script" "$@" 2>&1) || status=$?
  local calls
  calls=$(cat "$work/calls")
  count=$((count + 1))
  local bad=""
  [ "$status" = "$want_status" ] || bad="status $status, not $want_status"
  if [ -n "$want_out" ] && ! grep -qE "$want_out" <<<"$out"; then bad="$bad; output lacks /$want_out/"; fi
  if [ -z "$want_calls" ] && [ -n "$calls" ]; then bad="$bad; apt-get was run"; fi
  if [ -n "$want_calls" ] && ! grep -qE "$want_calls" <<<"$calls"; then bad="$bad; calls lack /$want_calls/"; fi
  if grep -q '^E: ' <<<"$out" && [ "$APT" = locked ]; then bad="$bad; apt's raw lock error shown"; fi
  if [ -n "$bad" ]; then
    failed=$((failed + 1))
    printf 'FAIL: %s: %s\n--- output:\n%s\n--- calls:\n%s\n' "$name" "$bad" "$out" "$calls"
  fi
}

demo=(cmake g++ make libncurses-dev)
export FAKE_UID=0 APT=ok

# Everything there: nothing is run, even without apt-get.
rm -f "$work/bin/apt-get.off"
mv "$work/bin/apt-get" "$work/bin/apt-get.off"
INSTALLED="cmake g++ make libncurses-dev" run "all there, no apt-get" 0 "" "" "${demo[@]}"
INSTALLED="" run "missing, no apt-get" 1 "missing packages: cmake g\\+\\+ make libncurses-dev; there is no apt-get" "" cmake g++ make libncurses-dev
mv "$work/bin/apt-get.off" "$work/bin/apt-get"

# Only the missing ones are installed, without the packages they recommend;
# first the count with what they depend on and the download, then how far.
INSTALLED="cmake g++" run "two missing" 0 "installing 2 missing package\(s\): make libncurses-dev" \
  "apt-get .*install -y -q --no-install-recommends make libncurses-dev$" "${demo[@]}"
INSTALLED="cmake g++" run "two missing, the count first" 0 \
  "that is 4 package\(s\) with what they depend on, 2 MB to download" "apt-get" "${demo[@]}"
INSTALLED="cmake g++" run "two missing, how far" 0 "  4 of 4 set up" "apt-get" "${demo[@]}"
# Without arguments: tools/packages.txt, as test.sh uses it.
all=$(grep -v '^#' "$1/tools/packages.txt" | grep -v '^$' | grep -vx tmux)
INSTALLED="$all" run "packages.txt, tmux missing" 0 "" "apt-get .*install -y -q --no-install-recommends tmux$"
INSTALLED="$all tmux" run "packages.txt, all there" 0 "" ""

# apt busy: a plain message naming the holder, not apt's raw error.
APT=locked INSTALLED="" run "apt locked" 1 "apt is busy: process 4242 \(apt-get\) has held its lock" \
  "apt-get" make
# Any other failure of apt-get shows apt-get's own output.
APT=broken INSTALLED="" run "apt fails" 1 "E: Unable to locate package" "apt-get" make

# Not root: through sudo, or a plain message without it.
FAKE_UID=1000 INSTALLED="" run "not root, sudo" 0 "sudo \(it may ask" "sudo" make
mv "$work/bin/sudo" "$work/bin/sudo.off"
FAKE_UID=1000 INSTALLED="" run "not root, no sudo" 1 "needs root, and there is no sudo" "" make
mv "$work/bin/sudo.off" "$work/bin/sudo"

# Not Debian: nothing to check with, so it goes on and says so.
mv "$work/bin/dpkg-query" "$work/bin/dpkg-query.off"
INSTALLED="" run "no dpkg-query" 0 "cannot be checked; going on" "" "${demo[@]}"

echo "install-packages checks: $((count - failed)) passed, $failed failed"
[ "$failed" = 0 ]
