#!/usr/bin/env bash
# Builds the fuzz targets of tests/fuzz with clang, libFuzzer, AddressSanitizer
# and UndefinedBehaviorSanitizer in build/fuzz, and runs each of them for a
# fixed time (FUZZ_SECONDS, 20 by default) from its committed seed corpus.
# The fuzzer works on a scratch copy of the corpus, so the committed seeds
# never change. Any finding (a crash, a sanitizer report, a leak, a timeout
# of one input) fails the script; the fuzzer's log and the input that caused
# it stay in build/fuzz/findings/<target>/.
#
# Usage: scripts/fuzz.sh [target...]   (all targets when none are named)
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${FUZZ_SECONDS:-20}"
# clang, and the compiler-rt libraries that hold libFuzzer for it.
scripts/install_packages.sh clang libclang-rt-dev cmake make

CC=clang CXX=clang++ cmake -S . -B build/fuzz -DPRESSLING_FUZZ=ON -DPRESSLING_WERROR=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/fuzz -j"$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for folder in tests/fuzz/corpus/*/; do targets+=("$(basename "$folder")"); done
fi

# The targets that write files (romsplice's split) write them into a folder
# of memory where there is one: the outputs are flushed to the disk before
# they take their names, which on a real disk would take most of each run.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi

failed=()
for target in "${targets[@]}"; do
  binary="build/fuzz/tests/fuzz/$target"
  findings="build/fuzz/findings/$target"
  scratch="$(mktemp -d)"
  rm -rf "$findings"
  mkdir -p "$findings"
  cp -r "tests/fuzz/corpus/$target/." "$scratch/"
  echo "fuzzing $target for ${seconds}s"
  if ! "$binary" "$scratch" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -close_fd_mask=1 \
      -print_final_stats=1 -artifact_prefix="$findings/" >"$findings/log" 2>&1; then
    failed+=("$target")
    echo "** $target found a fault; the end of its log ($findings/log):"
    tail -n 40 "$findings/log"
  else
    grep -E 'stat::number_of_executed_units' "$findings/log" | sed "s/^/   /" || true
    grep -E '^#[0-9]+[[:space:]]+DONE' "$findings/log" | sed -E 's/.*(exec\/s: [0-9]+).*/   \1/' || true
  fi
  rm -rf "$scratch"
done

if [ ${#failed[@]} -ne 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no findings in ${#targets[@]} targets"
