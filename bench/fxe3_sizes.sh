#!/usr/bin/env bash
# FXE3 against xz on the sample programs: per file, our crunched size (the
# stream plus the 12 bytes of framing and padding) next to
# `xz --format=raw --arm(thumb) --lzma1=preset=9e,lc=0,lp=2,pb=2`, the wall
# times of both and of `xz -9e`, and the round trip through the host decoder;
# then the peak memory of FXE3 on an 8 MB input made of the corpus.
# Usage: bench/fxe3_sizes.sh [build dir with the tests]   (default build/dev)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/dev}"
if [ ! -x "$build/bench/fxe3/fxe3_bench" ]; then
  cmake -S . -B "$build" -DPRESSLING_TESTS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fxe3_bench >/dev/null
fi
bench="$build/bench/fxe3/fxe3_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

seconds() { /usr/bin/time -f %e -o "$work/t" "$@" >/dev/null 2>&1; cat "$work/t"; }

printf '%-26s %9s %9s %8s %8s %8s %8s  %s\n' file fxe3 xz diff fxe3-s xz-s xz9e-s check
ours_total=0
xz_total=0
for f in newlib-cxx-arm.gxb newlib-libcm-arm.gxb newlib-libm-arm-gap.gxb newlib-libc-thumb.gxb; do
  input="tests/data/$f"
  bcj=--arm
  [ "$f" = newlib-libc-thumb.gxb ] && bcj=--armthumb
  ours_s=$(seconds "$bench" crunch "$input" "$work/out.fxe3")
  ours=$(stat -c %s "$work/out.fxe3")
  check=$("$bench" check "$input" "$work/out.fxe3" || true)
  xz_s=$(seconds sh -c "xz --format=raw $bcj --lzma1=preset=9e,lc=0,lp=2,pb=2 -c '$input' >'$work/out.xz'")
  xz=$(stat -c %s "$work/out.xz")
  xz9e_s=$(seconds sh -c "xz -9e -c '$input' >'$work/out.xz9e'")
  ours_total=$((ours_total + ours))
  xz_total=$((xz_total + xz))
  printf '%-26s %9d %9d %7.2f%% %8s %8s %8s  %s\n' "$f" "$ours" "$xz" \
    "$(echo "100 * ($ours - $xz) / $xz" | bc -l)" "$ours_s" "$xz_s" "$xz9e_s" "$check"
done
printf '%-26s %9d %9d %7.2f%%\n' total "$ours_total" "$xz_total" \
  "$(echo "100 * ($ours_total - $xz_total) / $xz_total" | bc -l)"

# Peak memory on 8 MB: the corpus concatenated, repeated and cut to 8 MB.
: >"$work/big"
while [ "$(stat -c %s "$work/big")" -lt $((8 * 1024 * 1024)) ]; do
  cat tests/data/newlib-*.gxb tests/data/mixed.bin tests/data/licenses.txt >>"$work/big"
done
truncate -s $((8 * 1024 * 1024)) "$work/big"
/usr/bin/time -f '%M %e' -o "$work/t" "$bench" crunch "$work/big" "$work/big.fxe3" >/dev/null
read -r kib secs <"$work/t"
printf '8 MB input: %d bytes, peak %d KiB, %s s, %s\n' "$(stat -c %s "$work/big.fxe3")" "$kib" "$secs" \
  "$("$bench" check "$work/big" "$work/big.fxe3" || true)"
