#!/usr/bin/env bash
# The CONFIG.SYS editor on a 50 MB CONFIG.SYS against `tr a-z A-Z` on the
# same file, both from the page cache. Goal: at most 2 times tr's time.
#   bench/config.sh [BUILD]
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/c"
src=$scratch/config.src
# Lines of a DOS start-up file, CR LF, lower and upper case mixed.
yes $'devicehigh=c:\\dos\\setver.exe /q\r\nFILES=40\r\nrem eski surucu c:\\util\\x.sys\r' |
  head -c 50000000 >"$src" || true      # yes ends on SIGPIPE
size=$(stat -c %s "$src")
t_tr=$(best ":" sh -c "tr a-z A-Z <'$src' >'$scratch/tr.out'")
t_ed=$(best "cp '$src' '$scratch/c/CONFIG.SYS'" "$bench" config "$scratch/c")
if ! grep -q 'DEVICE=C:\\NET\\IFSHLP.SYS$' "$scratch/c/CONFIG.SYS"; then
  echo "the editor did not write the device line" >&2
  exit 1
fi
echo "CONFIG.SYS editor, $((size / 1000000)) MB: ${t_ed} s"
echo "tr a-z A-Z, same file: ${t_tr} s"
echo "ratio: $(ratio "$t_ed" "$t_tr") (goal <= 2)"
