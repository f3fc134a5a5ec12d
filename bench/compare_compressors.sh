#!/usr/bin/env bash
# Crunches every sample input with pressling (FXE0, FXE2 and FXE3, raw
# output) and packs it with gzip -9, xz -9, xz -9e as raw LZMA1 behind its
# ARM branch filter (--armthumb for the Thumb program, the peer of FXE3) and
# zstd -19 in the same run; prints output sizes and wall times, and each
# tool's time relative to gzip -9. The inputs are the sample inputs and
# licenses.txt repeated four times (text with long-range repeats).
# Usage: bench/compare_compressors.sh [path/to/pressling] [repeats]
set -euo pipefail
cd "$(dirname "$0")/.."

pressling="${1:-build/release/cruncher/pressling}"
repeats="${2:-3}"
scripts/install_packages.sh bc gzip xz-utils zstd
source bench/release_build.sh
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Best wall time in seconds of `repeats` runs of a command.
best_time() {
  local best=""
  for _ in $(seq "$repeats"); do
    local start end elapsed
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    elapsed=$(echo "$end - $start" | bc -l)
    if [ -z "$best" ] || [ "$(echo "$elapsed < $best" | bc -l)" -eq 1 ]; then best=$elapsed; fi
  done
  echo "$best"
}

tools=("pressling-A0" "pressling-A2" "pressling-A3" "gzip-9" "xz-9" "xz-bcj-9e" "zstd-19")
run_tool() {
  local tool=$1 input=$2 output=$3
  case $tool in
    pressling-A0) "$pressling" -d -A 0 "$input" "$output" ;;
    pressling-A2) "$pressling" -d -A 2 "$input" "$output" ;;
    pressling-A3) "$pressling" -d -A 3 "$input" "$output" ;;
    gzip-9) gzip -9 -c "$input" >"$output" ;;
    xz-9) xz -9 -c "$input" >"$output" ;;
    xz-bcj-9e)
      local filter=--arm
      case $input in *thumb*) filter=--armthumb ;; esac
      xz -c --format=raw "$filter" --lzma1=preset=9e,lc=0,lp=2,pb=2 "$input" >"$output" ;;
    zstd-19) zstd -19 -q -c "$input" >"$output" ;;
  esac
}

# A longer text: licenses.txt repeated four times, made in the scratch folder.
text4="$work/licenses-x4.txt"
for _ in 1 2 3 4; do cat tests/data/licenses.txt; done >"$text4"

printf '%-26s %-13s %10s %10s %9s %8s\n' input tool bytes ratio seconds vs-gzip
declare -A total_time
for input in tests/data/newlib-*.gxb tests/data/licenses.txt "$text4" tests/data/mixed.bin; do
  size=$(stat -c %s "$input")
  gzip_time=$(best_time run_tool gzip-9 "$input" "$work/out")
  for tool in "${tools[@]}"; do
    if [ "$tool" = gzip-9 ]; then t=$gzip_time; else t=$(best_time run_tool "$tool" "$input" "$work/out"); fi
    run_tool "$tool" "$input" "$work/out" >/dev/null 2>&1
    out=$(stat -c %s "$work/out")
    total_time[$tool]=$(echo "${total_time[$tool]:-0} + $t" | bc -l)
    printf '%-26s %-13s %10d %9.1f%% %9.3f %7.2fx\n' "$(basename "$input")" "$tool" "$out" \
      "$(echo "100 * $out / $size" | bc -l)" "$t" "$(echo "$t / $gzip_time" | bc -l)"
  done
done
echo
echo "total wall time over all inputs (best of $repeats runs each):"
for tool in "${tools[@]}"; do
  printf '  %-13s %8.3f s  %6.2fx gzip -9\n' "$tool" "${total_time[$tool]}" \
    "$(echo "${total_time[$tool]} / ${total_time[gzip-9]}" | bc -l)"
done
