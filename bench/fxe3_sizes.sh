#!/usr/bin/env bash
# FXE3 against xz on the sample programs, side by side in one run.
# Sizes: per program, our crunched data (the stream and its checksum, plus 8
# bytes of framing and up to 3 of padding) next to the best of xz's raw
# LZMA1 at preset 9e over the nine (lc, lp, pb) settings 022 122 011 111 211
# 302 300 402 000 and the filters none, --arm and --armthumb (which one won
# is shown), the difference, and the round trip through the host decoder;
# then the sums: over the public corpus (the tables sample, our own, aside)
# and over all, and ours as a share of xz's for the four newlib programs
# together and for the game. Time: crunching newlib-cxx-arm.gxb, wall and CPU (user +
# system) of ours and of `xz -9e`, each the best of `repeats` runs taken in
# turns so that load from elsewhere hits both alike, and our wall time over
# xz's. Memory: the peak of FXE3 on an 8 MB input made of the corpus.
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

programs="newlib-cxx-arm.gxb newlib-libcm-arm.gxb newlib-libm-arm-gap.gxb newlib-libc-thumb.gxb
assets-game-arm.gxb tables-arm.gxb"

# The smallest raw xz output of a file: prints "bytes setting".
xz_best() {
  local best="" how="" size
  for filter in "" --arm --armthumb; do
    for s in 022 122 011 111 211 302 300 402 000; do
      size=$(xz --format=raw $filter --lzma1=preset=9e,lc=${s:0:1},lp=${s:1:1},pb=${s:2:1} -c "$1" | wc -c)
      if [ -z "$best" ] || [ "$size" -lt "$best" ]; then best=$size how="${filter:---none}:$s"; fi
    done
  done
  echo "$best $how"
}

printf '%-24s %9s %9s %8s  %-16s %s\n' program fxe3 xz-best diff xz-setting check
ours_total=0
xz_total=0
ours_public=0  # the public corpus: all but our own tables sample
xz_public=0
ours_newlib=0  # the four newlib programs: code
xz_newlib=0
for f in $programs; do
  input="tests/data/$f"
  "$bench" crunch "$input" "$work/out.fxe3" >/dev/null
  ours=$(stat -c %s "$work/out.fxe3")
  read -r xz how < <(xz_best "$input")
  check=$("$bench" check "$input" "$work/out.fxe3" || true)
  ours_total=$((ours_total + ours))
  xz_total=$((xz_total + xz))
  case "$f" in
    newlib-*) ours_newlib=$((ours_newlib + ours)) xz_newlib=$((xz_newlib + xz)) ;;
    assets-game-arm.gxb) ours_game=$ours xz_game=$xz ;;
  esac
  if [ "$f" != tables-arm.gxb ]; then
    ours_public=$((ours_public + ours))
    xz_public=$((xz_public + xz))
  fi
  printf '%-24s %9d %9d %7.2f%%  %-16s %s\n' "$f" "$ours" "$xz" "$(echo "100 * ($ours - $xz) / $xz" | bc -l)" \
    "$how" "$check"
done
printf '%-24s %9d %9d %7.2f%%  (at least 3 %% below, aim 5 %%)\n' "public corpus" "$ours_public" "$xz_public" \
  "$(echo "100 * ($ours_public - $xz_public) / $xz_public" | bc -l)"
printf '%-24s %9d %9d %7.2f%%\n' total "$ours_total" "$xz_total" \
  "$(echo "100 * ($ours_total - $xz_total) / $xz_total" | bc -l)"
printf 'of xz: the four newlib programs %.4f (at most 0.965), the game %.4f (at most 0.945)\n' \
  "$(echo "$ours_newlib / $xz_newlib" | bc -l)" "$(echo "$ours_game / $xz_game" | bc -l)"

# Runs a command once; prints "wall cpu".
timed() {
  /usr/bin/time -f '%e %U %S' -o "$work/t" "$@" >/dev/null 2>&1
  read -r wall user sys <"$work/t"
  echo "$wall $(echo "$user + $sys" | bc -l)"
}
min() { if [ -z "$1" ] || [ "$(echo "$2 < $1" | bc -l)" -eq 1 ]; then echo "$2"; else echo "$1"; fi; }
ow="" oc="" ew="" ec=""
input=tests/data/newlib-cxx-arm.gxb
for _ in $(seq "$repeats"); do
  read -r w c < <(timed "$bench" crunch "$input" "$work/out.fxe3"); ow=$(min "$ow" "$w"); oc=$(min "$oc" "$c")
  read -r w c < <(timed sh -c "xz -9e -c '$input' >'$work/out.xz9e'"); ew=$(min "$ew" "$w"); ec=$(min "$ec" "$c")
done
printf 'newlib-cxx-arm.gxb: fxe3 %.2f s wall %.2f s cpu, xz -9e %.2f s wall %.2f s cpu, wall ratio %.2f (at most 1.5)\n' \
  "$ow" "$oc" "$ew" "$ec" "$(echo "$ow / $ew" | bc -l)"

# Peak memory on 8 MB: the corpus concatenated, repeated and cut to 8 MB.
: >"$work/big"
while [ "$(stat -c %s "$work/big")" -lt $((8 * 1024 * 1024)) ]; do
  cat tests/data/newlib-*.gxb tests/data/assets-game-arm.gxb tests/data/mixed.bin tests/data/licenses.txt >>"$work/big"
done
truncate -s $((8 * 1024 * 1024)) "$work/big"
/usr/bin/time -f '%M %e %U %S' -o "$work/t" "$bench" crunch "$work/big" "$work/big.fxe3" >/dev/null
read -r kib wall user sys <"$work/t"
printf '8 MB input: %d bytes, peak %d KiB (at most 262144), %s s wall, %.2f s cpu, %s\n' \
  "$(stat -c %s "$work/big.fxe3")" "$kib" "$wall" "$(echo "$user + $sys" | bc -l)" \
  "$("$bench" check "$work/big" "$work/big.fxe3" || true)"
