#!/usr/bin/env bash
# Installs the Debian packages that are missing: the ones named on the
# command line, or else every package of tools/packages.txt, without the
# packages they only recommend. Says first how many packages that makes with
# what they depend on and how much is to be downloaded, and then how far
# the install has got. Says plainly what to do where it cannot install: no
# apt-get, apt busy with another program, neither root nor sudo.
#
# usage: install-packages.sh [PACKAGE...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
say() { printf '%s\n' "$*"; }
fail() { printf 'install-packages: %s\n' "$*" >&2; exit 1; }

wanted=()
if [ $# -gt 0 ]; then
  wanted=("$@")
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
# apt ARGUMENT...: apt-get, its output on standard output as it comes and
# in $log; a failure ends the script with a message.
apt() {
  local status=0
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=$lock_wait "$@" 2>&1 | tee "$log" || status=$?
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
install=(install -y -q --no-install-recommends)
say "installing ${#missing[@]} missing package(s): ${missing[*]}"
say "  (apt-get waits up to $lock_wait s for apt when another program is using it)"
say "  updating the package lists (apt-get update) ..."
apt update -q >/dev/null
# What apt-get would do: one "Inst" line for each package it installs, and
# the address, name, size of each file it would download.
plan=$(apt "${install[@]}" -s "${missing[@]}")
uris=$(apt "${install[@]}" --print-uris -qq "${missing[@]}")
count=$(grep -c '^Inst ' <<<"$plan" || true)
bytes=$(awk '{n += $3} END {print n + 0}' <<<"$uris")
say "  that is $count package(s) with what they depend on, $(( (bytes + 500000) / 1000000 )) MB to download"
say "  apt-get ${install[*]} ${missing[*]} ..."
apt "${install[@]}" "${missing[@]}" | awk -v total="$count" '
  /^Setting up / { n++; if (n % 25 == 0 || n == total) printf "  %d of %d set up\n", n, total; fflush() }'
say "  installed: ${missing[*]}"
