#!/usr/bin/env bash
# Finds the FreeDOS boot floppies that the dos tests boot, or fetches them,
# and prints VARIABLE=FILE for each (LOMSAP_FREEDOS_IMAGE,
# LOMSAP_SVARCOM_IMAGE, LOMSAP_FD2042_IMAGE: the CMake variables of the
# tests). They are third-party files, kept out of the repository. Each is
# looked for, in this order, at the file its variable names in the
# environment, in ../shared/freedos/ beside the checkout and in
# ${XDG_CACHE_HOME:-~/.cache}/lomsap/freedos/, with its sha256 checked; else
# it is fetched from its public upstream into that cache and checked.
# svarcom.img is freedos.img with SvarCOM's COMMAND.COM put in, made here
# with mtools and dated as in the original, so that it comes out byte for
# byte. Where a file can be neither found nor fetched, it says which, where
# it comes from and how to point at a copy, and exits 1.
#
# usage: freedos-images.sh
set -uo pipefail
cd "$(dirname "$0")/.."
exec 3>&1 1>&2                  # messages to standard error, results to 3

freedos_cache=${XDG_CACHE_HOME:-$HOME/.cache}/lomsap/freedos
github=https://github.com
svarcom_url=$github/sergev/pc-xt-svardos/raw/d16fee52/COMMAND.COM
svarcom_sha256=f2f0df24b70303c39076ed721dd7b0906dc17f9eedfb0193fbba4a20bac6c921
freedos_images=(
  "LOMSAP_FREEDOS_IMAGE freedos.img 2546c15c6cba5814f7a318b1ef4e24158504d73dd24ba6eb6133ffe87686a056 $github/codercowboy/freedosbootdisks/raw/330e522b/bootdisks/freedos.boot.disk.1.4MB.img"
  "LOMSAP_SVARCOM_IMAGE svarcom.img b0c1b13bced0235dd87730c6eef514f3797f2f5c405b4afa384ced3f1b7568fb freedos.img with SvarCOM 2025.1's COMMAND.COM, $svarcom_url"
  "LOMSAP_FD2042_IMAGE fd2042.img 52602fe4ce3e30e340322beeec3cd9eab0a2015b2ed96b311f06cf12092d0a39 $github/SvarDOS/core/raw/a44f335d/files/bootmini.img"
)
sha_ok() { [ "$(sha256sum <"$1" | cut -d' ' -f1)" = "$2" ]; }
# fetch URL FILE SHA256: the file from its upstream, kept only when whole.
fetch() {
  command -v curl >/dev/null 2>&1 || { echo "    no curl here (Debian package curl)"; return 1; }
  echo "  fetching $1 ..."
  curl -fsSL --retry 2 -o "$2.part" "$1" || { echo "    could not fetch it"; rm -f "$2.part"; return 1; }
  sha_ok "$2.part" "$3" || { echo "    it is not the file expected (sha256 differs)"; rm -f "$2.part"; return 1; }
  mv "$2.part" "$2"
}
# find_image VARIABLE NAME SHA256 FROM: sets image to the file, given,
# found or fetched; says why where there is none.
find_image() {
  local var=$1 name=$2 sha=$3 from=$4 given=${!1:-} f
  image=
  if [ -n "$given" ]; then
    [ -f "$given" ] || { echo "  $var=$given: no such file"; return 1; }
    sha_ok "$given" "$sha" || echo "  note: $given is not the $name the tests were made with (sha256 differs); using it"
    image=$(cd "$(dirname "$given")" && pwd)/$(basename "$given")
    return 0
  fi
  for f in "$(dirname "$PWD")/shared/freedos/$name" "$freedos_cache/$name"; do
    if [ -f "$f" ] && sha_ok "$f" "$sha"; then image=$f; return 0; fi
  done
  f=$freedos_cache/$name
  mkdir -p "$freedos_cache" || return 1
  if [ "$name" = svarcom.img ]; then
    make_svarcom "$f" "$sha" && image=$f
  else
    fetch "$from" "$f" "$sha" && image=$f
  fi
}
# make_svarcom FILE SHA256: freedos.img with SvarCOM's COMMAND.COM put in by
# mtools, dated as in the original.
make_svarcom() {
  local com=$freedos_cache/COMMAND.COM base
  # shellcheck disable=SC2086 # the entry's words are the arguments
  find_image ${freedos_images[0]} || return 1
  base=$image
  { [ -f "$com" ] && sha_ok "$com" "$svarcom_sha256"; } || fetch "$svarcom_url" "$com" "$svarcom_sha256" || return 1
  { cp "$base" "$1.part" && chmod u+w "$1.part" &&
    TZ=UTC touch -d "2026-12-25 14:32:20" "$com" &&
    TZ=UTC mcopy -m -o -i "$1.part" "$com" ::COMMAND.COM; } || { rm -f "$1.part"; return 1; }
  sha_ok "$1.part" "$2" || { echo "    svarcom.img made so is not the file expected (sha256 differs)"; rm -f "$1.part"; return 1; }
  mv "$1.part" "$1"
}
lost=()
for entry in "${freedos_images[@]}"; do
  read -r var name sha from <<<"$entry"
  if find_image "$var" "$name" "$sha" "$from"; then
    echo "$var=$image" >&3
  else
    lost+=("$name (sha256 $sha), from $from")
  fi
done
[ ${#lost[@]} -eq 0 ] && exit 0
echo "freedos-images: the dos tests boot FreeDOS floppies that are not here:"
printf '  %s\n' "${lost[@]}"
echo "Put them in ../shared/freedos/ beside this checkout or in $freedos_cache/,"
echo "or name each in its variable: LOMSAP_FREEDOS_IMAGE=FILE LOMSAP_SVARCOM_IMAGE=FILE"
echo "LOMSAP_FD2042_IMAGE=FILE ./test.sh"
exit 1
