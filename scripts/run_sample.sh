#!/usr/bin/env bash
# Installs the build tools, builds pressling and romsplice, and crunches the
# bundled sample program into a self-unpacking FXE file.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_build_deps.sh
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j"$(nproc)"
build/release/cruncher/pressling tests/data/newlib-libcm-arm.gxb build/sample.fxe
ls -l tests/data/newlib-libcm-arm.gxb build/sample.fxe
