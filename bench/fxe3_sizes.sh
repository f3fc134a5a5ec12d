#!/usr/bin/env bash
# FXE3 against xz on the sample programs. Per file: our crunched size (the
# stream and its checksum, plus 8 bytes of framing and up to 3 of padding)
# next to `xz --format=raw --arm(thumb) --lzma1=preset=9e,lc=0,lp=2,pb=2`, the
# difference, the wall and CPU (user + system) times of ours, of that xz and
# of `xz -9e` (each the best of `repeats` runs, taken in turns so that load
# from elsewhere hits all alike), our wall time over xz -9e's, and the round
# trip through the host decoder. Then the peak memory of FXE3 on an 8 MB
# input made of the corpus.
# Usage: bench/fxe3_sizes.sh [build dir with the tests] [repeats]   (default build/dev 3)
set -euo pipefail
cd "$(dirname "$0")/.."

build="${1:-build/dev}"
repeats="${2:-3}"
scripts/install_packages.sh bc xz-utils >/dev/null
if [ ! -x "$build/bench/fxe3/fxe3_bench" ]; then
  cmake -S . -B "$build" -DPRESSLING_TESTS=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j"$(nproc)" --target fxe3_bench >/dev/null
fi
bench="$build/bench/fxe3/fxe3_bench"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Runs a command once; prints "wall cpu".
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  read -r wall user sys <"$work/t"
  echo "$wall $(echo "$user + $sys" | bc -l)"
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }

printf '%-24s %8s %8s %7s | %6s %6s %6s %6s | %6s %6s %6s | %s\n' file fxe3 xz diff \
  wall xz-w 9e-w ratio cpu xz-c 9e-c check
ours_total=0
xz_total=0
for f in newlib-cxx-arm.gxb newlib-libcm-arm.gxb newlib-libm-arm-gap.gxb newlib-libc-thumb.gxb; do
  input="tests/data/$f"
  bcj=--arm
  [ "$f" = newlib-libc-thumb.gxb ] && bcj=--armthumb
  ow="" oc="" xw="" xc="" ew="" ec=""
  for _ in $(seq "$repeats"); do
    read -r w c < <(timed "$bench" crunch "$input" "$work/out.fxe3"); ow=$(min "$ow" "$w"); oc=$(min "$oc" "$c")
    read -r w c < <(timed sh -c "xz --format=raw $bcj --lzma1=preset=9e,lc=0,lp=2,pb=2 -c '$input' >'$work/out.xz'")
    xw=$(min "$xw" "$w"); xc=$(min "$xc" "$c")
    read -r w c < <(timed sh -c "xz -9e -c '$input' >'$work/out.xz9e'"); ew=$(min "$ew" "$w"); ec=$(min "$ec" "$c")
  done
  ours=$(stat -c %s "$work/out.fxe3")
  xz=$(stat -c %s "$work/out.xz")
  check=$("$bench" check "$input" "$work/out.fxe3" || true)
  ours_total=$((ours_total + ours))
  xz_total=$((xz_total + xz))
  printf '%-24s %8d %8d %6.2f%% | %6.2f %6.2f %6.2f %6.2f | %6.2f %6.2f %6.2f | %s\n' "$f" "$ours" "$xz" \
    "$(echo "100 * ($ours - $xz) / $xz" | bc -l)" "$ow" "$xw" "$ew" "$(echo "$ow / $ew" | bc -l)" \
    "$oc" "$xc" "$ec" "$check"
done
printf '%-24s %8d %8d %6.2f%%\n' total "$ours_total" "$xz_total" \
  "$(echo "100 * ($ours_total - $xz_total) / $xz_total" | bc -l)"

# Peak memory on 8 MB: the corpus concatenated, repeated and cut to 8 MB.
: >"$work/big"
while [ "$(stat -c %s "$work/big")" -lt $((8 * 1024 * 1024)) ]; do
  cat tests/data/newlib-*.gxb tests/data/mixed.bin tests/data/licenses.txt >>"$work/big"
done
truncate -s $((8 * 1024 * 1024)) "$work/big"
/usr/bin/time -f '%M %e %U %S' -o "$work/t" "$bench" crunch "$work/big" "$work/big.fxe3" >/dev/null
read -r kib wall user sys <"$work/t"
printf '8 MB input: %d bytes, peak %d KiB, %s s wall, %.2f s cpu, %s\n' "$(stat -c %s "$work/big.fxe3")" "$kib" \
  "$wall" "$(echo "$user + $sys" | bc -l)" "$("$bench" check "$work/big" "$work/big.fxe3" || true)"
