#!/usr/bin/env bash
# Sourced by the benchmarks: builds the Release pressling unless the path in
# $pressling already holds one.
if [ ! -x "$pressling" ]; then
  cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/release -j"$(nproc)" --target pressling >/dev/null
fi
