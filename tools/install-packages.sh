#!/usr/bin/env bash
# Installs the Debian packages that are missing: the ones named on the
# command line, or else every package of tools/packages.txt. Says what it
# does, and says plainly what to do where it cannot install: no apt-get, apt
# busy with another program, neither root nor sudo.
#
# usage: install-packages.sh [PACKAGE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
say() { printf '%s\n' "$*"; }
fail() { printf 'install-packages: %s\n' "$*" >&2; exit 1; }

wanted=()
# Named packages are installed without the ones they only recommend.
extra=()
if [ $# -gt 0 ]; then
  wanted=("$@")
  extra=(--no-install-recommends)
else
  while read -r p; do
    [[ -z "$p" || "$p" == \#* ]] && continue
    wanted+=("$p")
  done <"$here/packages.txt"
fi

if ! command -v dpkg-query >/dev/null 2>&1; then
  say "install-packages: no dpkg-query here, so the packages cannot be checked; going on."
  say "  If the build fails, install these with your package manager: ${wanted[*]}"
  exit 0
fi
missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

command -v apt-get >/dev/null 2>&1 ||
  fail "missing packages: ${missing[*]}; there is no apt-get here to install them: install them with your package manager, then run this again"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null 2>&1 ||
    fail "missing packages: ${missing[*]}; installing them needs root, and there is no sudo: run 'apt-get install ${missing[*]}' as root, then run this again"
  sudo=(sudo)
  say "installing with sudo (it may ask for your password)"
fi

# apt-get waits this long for another package manager to finish.
lock_wait=60
log=$(mktemp "${TMPDIR:-/tmp}/lomsap-apt-XXXXXX")
trap 'rm -f "$log"' EXIT
apt() {
  local status=0
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait "$@" >"$log" 2>&1 || status=$?
  [ $status -eq 0 ] && return 0
  if grep -qi -e 'could not get lock' -e 'unable to lock' -e 'unable to acquire' "$log"; then
    local holder
    holder=$(grep -o 'held by process [0-9]* *([^)]*)' "$log" | head -n 1 || true)
    holder=${holder#held by }
    fail "apt is busy: ${holder:-another program} has held its lock for over $lock_wait s. Wait until it is done (an update or install running in another window or in the background), then run this again"
  fi
  cat "$log" >&2
  fail "apt-get $* failed (status $status)"
}
say "installing ${#missing[@]} missing package(s): ${missing[*]}"
say "  (apt-get waits up to $lock_wait s for apt when another program is using it)"
say "  updating the package lists (apt-get update) ..."
apt update -q
say "  apt-get install ${missing[*]} ..."
apt install -y -q "${extra[@]}" "${missing[@]}"
say "  installed: ${missing[*]}"
