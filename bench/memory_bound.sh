#!/usr/bin/env bash
# Peak resident memory of `pressling -d` on a 64 KB and a 64 MB input, for
# the chunked algorithms FXE0 and FXE2: the match finder's tables, plus the
# input (read whole, once), the crunched data and the unpacked copy that the
# self-check compares, so about three times the input on top of the tables.
# Usage: bench/memory_bound.sh [path/to/pressling]
set -euo pipefail
cd "$(dirname "$0")/.."

pressling="${1:-build/release/cruncher/pressling}"
source bench/release_build.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# 64 MB of real data: the sample inputs repeated.
: >"$work/big"
while [ "$(stat -c %s "$work/big")" -lt $((64 * 1024 * 1024)) ]; do
  cat tests/data/newlib-cxx-arm.gxb tests/data/mixed.bin tests/data/licenses.txt >>"$work/big"
done
truncate -s $((64 * 1024 * 1024)) "$work/big"
head -c $((64 * 1024)) "$work/big" >"$work/small"

printf '%-10s %-8s %12s %10s\n' algorithm input peak-KiB seconds
for algorithm in 0 2; do
  for input in small big; do
    /usr/bin/time -f '%M %e' -o "$work/time" "$pressling" -d -A "$algorithm" "$work/$input" "$work/out" >/dev/null
    read -r kib seconds <"$work/time"
    printf '%-10s %-8s %12d %10s\n' "FXE$algorithm" "$input" "$kib" "$seconds"
  done
done
