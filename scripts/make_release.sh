#!/usr/bin/env bash
# Builds pressling and romsplice for Linux (x86-64) and for Windows (x86-64,
# cross-built with MinGW-w64, statically linked), installs each with the
# install rules (cmake/install_rules.cmake: the programs, the manual pages,
# the user's README, the licence and its notes, the format documents, the
# bash completion) and packs them:
#   pressling-<version>-linux-x86_64.tar.gz    bin/, share/man/man1/,
#                                              share/doc/pressling/,
#                                              share/bash-completion/,
#                                              lib/arm-none-eabi/
#   pressling-<version>-windows-x86_64.zip     flat, the manual pages as
#                                              text, licenses/ for the
#                                              MinGW-w64 runtime
#   pressling_<version>_amd64.deb              the Debian package of the
#                                              Linux install (CPack,
#                                              cmake/packaging.cmake)
# All three also hold the device library (libunpress.a, unpress.h: in
# lib/arm-none-eabi/{lib,include} on Linux, where Debian's ARM toolchain
# finds them, in device/ for Windows) and the example examples/show_picture
# with its program show_picture.gxb, built with the ARM toolchain
# (scripts/build_example.sh).
# into build/release-packages (or the folder given as the first argument).
# The version is the one of project() in the top CMakeLists.txt, as CMake
# reads it (the build's cache).
# It fails when a Windows program imports any DLL that is not part of
# Windows itself (a program that needs a DLL beside it does not start), and
# when a packed program does not start: run without arguments each must
# print its usage text and exit as documented, pressling with status 1 and
# romsplice with 255 (under Wine for the Windows ones, where Wine is
# installed); a program whose usage lists --version must print the release
# version with it.
# LINUX_BUILD and WINDOWS_BUILD name build folders to use as they are (only
# brought up to date, not configured anew), such as the test builds that
# scripts/test_release.sh reuses; by default build/release-linux and
# build/release-windows are configured for the release.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/release-packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)

scripts/install_build_deps.sh
scripts/install_packages.sh binutils-mingw-w64-x86-64 groff-base dpkg-dev
if [ -n "${LINUX_BUILD:-}" ]; then
  linux_build=$LINUX_BUILD
else
  linux_build=build/release-linux
  cmake -S . -B "$linux_build" -DCMAKE_BUILD_TYPE=Release -DPRESSLING_TESTS=OFF
fi
cmake --build "$linux_build" -j"$(nproc)" --target pressling romsplice
if [ -n "${WINDOWS_BUILD:-}" ]; then
  windows_build=$WINDOWS_BUILD
  cmake --build "$windows_build" -j"$(nproc)" --target pressling romsplice
else
  windows_build=build/release-windows
  scripts/build_windows.sh "$windows_build"
fi

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "$linux_build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $linux_build/CMakeCache.txt" >&2; exit 1; }
linux_name=pressling-$version-linux-x86_64
windows_name=pressling-$version-windows-x86_64
echo "Release $version"

# The device library and the example, built with the ARM toolchain and
# installed by both trees.
scripts/install_packages.sh binutils-arm-none-eabi gcc-arm-none-eabi
scripts/build_example.sh build/release-device "$linux_build/cruncher/pressling" 2
for tree in "$linux_build" "$windows_build"; do
  cmake -S . -B "$tree" -DPRESSLING_DEVICE_DIR="$root/build/release-device" >/dev/null
done

stage=$out/stage
rm -rf "$stage"
cmake --install "$linux_build" --prefix "$stage/$linux_name" --strip
cmake --install "$windows_build" --prefix "$stage/$windows_name" --strip

# Only DLLs that every Windows has: the kernel, the C runtime (msvcrt, or
# the Universal CRT through its api-ms-win-* sets) and a few system ones.
system_dll='^(kernel32|ntdll|msvcrt|ucrtbase|api-ms-win-[a-z0-9-]+|user32|advapi32|shell32|ws2_32|bcrypt)\.dll$'
for program in pressling romsplice; do
  exe=$stage/$windows_name/$program.exe
  imports=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p')
  echo "$program.exe imports:" $imports
  [ -n "$imports" ] || { echo "no import table found in $exe" >&2; exit 1; }
  foreign=$(echo "$imports" | grep -viE "$system_dll" || true)
  if [ -n "$foreign" ]; then
    echo "$program.exe needs DLLs that Windows does not have:" $foreign >&2
    exit 1
  fi
done

# Each packed program starts and shows its usage text with its status, and
# one whose usage lists --version prints the release version with it.
starts() {  # label expected-text expected-status command...
  local label=$1 expected=$2 wanted=$3 status=0
  shift 3
  local printed
  printed=$("$@" 2>&1 </dev/null) || status=$?
  if [ "$status" -ne "$wanted" ] || ! grep -q "$expected" <<<"$printed"; then
    echo "$label does not start as it should (status $status):" >&2
    echo "$printed" >&2
    exit 1
  fi
  echo "$label starts: usage text, status $status"
  local help name
  help=$("$@" --help 2>&1 </dev/null || true)
  grep -q -- '--version' <<<"$help" || return 0
  name=$(basename "${!#}" .exe)
  printed=$("$@" --version 2>&1 </dev/null | tr -d '\r') || true
  if ! grep -qx "$name $version" <<<"$printed"; then
    echo "$label --version does not print \"$name $version\":" >&2
    echo "$printed" >&2
    exit 1
  fi
  echo "$label --version: $name $version"
}
starts "linux pressling" "Usage: " 1 "$stage/$linux_name/bin/pressling"
starts "linux romsplice" "usage: romsplice" 255 "$stage/$linux_name/bin/romsplice"
if command -v wine >/dev/null; then
  export WINEPREFIX=${WINEPREFIX:-$root/build/wine-prefix} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml="
  starts "windows pressling" "Usage: " 1 wine "$stage/$windows_name/pressling.exe"
  starts "windows romsplice" "usage: romsplice" 255 wine "$stage/$windows_name/romsplice.exe"
else
  echo "Wine is not installed: the Windows programs were not started"
fi

# The Debian package, from the Linux build's install rules.
deb_work=$stage/deb
cpack --config "$linux_build/CPackConfig.cmake" -G DEB -B "$deb_work" >/dev/null
deb=$(find "$deb_work" -maxdepth 1 -name "pressling_${version}_*.deb")
[ -n "$deb" ] || { echo "cpack made no pressling_${version}_*.deb" >&2; exit 1; }

rm -f "$out/$linux_name.tar.gz" "$out/$windows_name.zip" "$out"/pressling_*.deb
(cd "$stage" && cmake -E tar czf "$out/$linux_name.tar.gz" "$linux_name")
(cd "$stage" && cmake -E tar cf "$out/$windows_name.zip" --format=zip "$windows_name")
mv "$deb" "$out/"
rm -rf "$stage"
echo "Packed into $out:"
for archive in "$out/$linux_name.tar.gz" "$out/$windows_name.zip"; do
  echo "  $(basename "$archive") ($(wc -c <"$archive") bytes)"
  cmake -E tar tf "$archive" | sed 's/^/    /'
done
deb=$out/$(basename "$deb")
echo "  $(basename "$deb") ($(wc -c <"$deb") bytes)"
dpkg-deb -c "$deb" | awk '{print "    " $NF}'
