#!/usr/bin/env bash
# GameUtility::MD5FileByPath against md5sum on the same 1 GiB file, in one run. Both read the file
# from the page cache (it is read once beforehand), three rounds each, interleaved; the best round
# of each counts. Goal: MD5FileByPath at least as fast as md5sum.
set -euo pipefail
build=${1:-build/release}
exe="$build/bench/bench_framework_md5"
[[ -x "$exe" ]] || { echo "md5_vs_md5sum: $exe is missing; build the release preset first" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
file="$tmp/one-gib.bin"
head -c $((1024 * 1024 * 1024)) /dev/urandom > "$file"
cat "$file" > /dev/null

now() { date +%s.%N; }
calc() { awk "BEGIN { printf \"%.6f\", $1 }"; }
best_ours=999999
best_sum=999999
for round in 1 2 3; do
  t0=$(now)
  sum_digest=$(md5sum "$file" | cut -d' ' -f1)
  t1=$(now)
  sum_time=$(calc "$t1 - $t0")
  # Timed the same way as md5sum (process start to end), not by the tool's own clock.
  t0=$(now)
  read -r our_digest _ < <("$exe" --file "$file")
  t1=$(now)
  our_time=$(calc "$t1 - $t0")
  if [[ "$sum_digest" != "$our_digest" ]]; then
    echo "md5_vs_md5sum: digests differ: md5sum $sum_digest, MD5FileByPath $our_digest" >&2
    exit 1
  fi
  printf 'round %d: md5sum %.3f s, MD5FileByPath %.3f s\n' "$round" "$sum_time" "$our_time"
  best_sum=$(calc "($sum_time < $best_sum) ? $sum_time : $best_sum")
  best_ours=$(calc "($our_time < $best_ours) ? $our_time : $best_ours")
done
printf 'best of 3 on 1 GiB: md5sum %.3f s (%.0f MiB/s), MD5FileByPath %.3f s (%.0f MiB/s)\n' \
  "$best_sum" "$(calc "1024 / $best_sum")" "$best_ours" "$(calc "1024 / $best_ours")"
if awk "BEGIN { exit !($best_ours <= $best_sum) }"; then
  echo "goal met: MD5FileByPath is at least as fast as md5sum"
else
  echo "goal missed: MD5FileByPath is slower than md5sum"
fi
