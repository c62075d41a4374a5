#!/usr/bin/env bash
# The install copying 200 files of 1 MB from net\ into C:\NET against `cp`
# of the same files into an empty directory. Goal: at most 1.2 times cp's
# time.
#   bench/install.sh [BUILD]
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/start/net" "$scratch/plain"
head -c 1000000 /dev/urandom >"$scratch/one"
for i in $(seq -w 1 200); do
  cp "$scratch/one" "$scratch/start/net/F$i.DAT"
done
cp "$root"/demo/net/* "$scratch/start/net/"
count=$(ls "$scratch/start/net" | wc -l)
mb=$(( $(du -sb "$scratch/start/net" | cut -f1) / 1000000 ))
fresh_drive='rm -rf "$scratch/c" && mkdir "$scratch/c" && cp "$root"/demo/c/* "$scratch/c/"'
t_ins=$(best "$fresh_drive" "$bench" install "$scratch/c" "$scratch/start")
if ! cmp -s "$scratch/one" "$scratch/c/NET/F200.DAT" || [[ ! -s $scratch/c/TCP.BAT ]]; then
  echo "the install did not copy the files or write TCP.BAT" >&2
  exit 1
fi
t_cp=$(best 'rm -rf "$scratch/plain" && mkdir "$scratch/plain"' \
  sh -c "cp '$scratch'/start/net/* '$scratch/plain/'")
echo "install, $count files / $mb MB: ${t_ins} s"
echo "cp of the same files: ${t_cp} s"
echo "ratio: $(ratio "$t_ins" "$t_cp") (goal <= 1.2)"
