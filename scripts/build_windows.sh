#!/usr/bin/env bash
# Cross-builds pressling.exe and romsplice.exe for 64-bit Windows with
# Debian's MinGW-w64 compiler (cmake/mingw-w64-x86_64.cmake), linked
# statically so that each runs on its own. The programs land in
# build/windows/cruncher/pressling.exe and build/windows/fwtool/romsplice.exe
# (or under the build folder given as the first argument; further arguments
# go to cmake, such as -DPRESSLING_WERROR=ON). groff renders the manual
# pages as the text files of the Windows install.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/windows}
shift $(($# > 0 ? 1 : 0))
scripts/install_packages.sh cmake make g++-mingw-w64-x86-64-posix groff-base
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$build" -j"$(nproc)" --target pressling romsplice
