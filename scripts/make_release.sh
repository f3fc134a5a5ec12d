#!/usr/bin/env bash
# Builds pressling and romsplice for Linux (x86-64) and for Windows (x86-64,
# cross-built with MinGW-w64, statically linked) and packs each with the
# README and the licence notes:
#   pressling-<version>-linux-x86_64.tar.gz    bin/, share/doc/pressling/
#   pressling-<version>-windows-x86_64.zip     flat, plus licenses/ for the
#                                              MinGW-w64 runtime
# Both also hold the device library (device/: libunpress.a, unpress.h) and
# the example examples/show_picture with its program show_picture.gxb,
# built with the ARM toolchain (scripts/build_example.sh).
# into build/release-packages (or the folder given as the first argument).
# The version is the one of project() in the top CMakeLists.txt.
# It fails when a Windows program imports any DLL that is not part of
# Windows itself (a program that needs a DLL beside it does not start), and
# when a packed program does not start: run without arguments each must
# print its usage text and exit as documented, pressling with status 1 and
# romsplice with 255 (under Wine for the Windows ones, where Wine is
# installed).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=${1:-build/release-packages}
mkdir -p "$out"
out=$(cd "$out" && pwd)

version=$(sed -n 's/^project(pressling VERSION \([0-9][0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "no version in CMakeLists.txt's project()" >&2; exit 1; }
linux_name=pressling-$version-linux-x86_64
windows_name=pressling-$version-windows-x86_64
echo "Release $version"

scripts/install_build_deps.sh
scripts/install_packages.sh binutils-mingw-w64-x86-64
cmake -S . -B build/release-linux -DCMAKE_BUILD_TYPE=Release -DPRESSLING_TESTS=OFF
cmake --build build/release-linux -j"$(nproc)" --target pressling romsplice
scripts/build_windows.sh build/release-windows
scripts/install_packages.sh binutils-arm-none-eabi gcc-arm-none-eabi
scripts/build_example.sh build/release-device build/release-linux/cruncher/pressling 2
for tree in build/release-linux build/release-windows; do
  cmake -S . -B "$tree" -DPRESSLING_DEVICE_DIR="$root/build/release-device" >/dev/null
done

stage=$out/stage
rm -rf "$stage"
cmake --install build/release-linux --prefix "$stage/$linux_name" --strip
cmake --install build/release-windows --prefix "$stage/$windows_name" --strip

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

# Each packed program starts and shows its usage text with its status.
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

rm -f "$out/$linux_name.tar.gz" "$out/$windows_name.zip"
(cd "$stage" && cmake -E tar czf "$out/$linux_name.tar.gz" "$linux_name")
(cd "$stage" && cmake -E tar cf "$out/$windows_name.zip" --format=zip "$windows_name")
rm -rf "$stage"
echo "Packed into $out:"
for archive in "$out/$linux_name.tar.gz" "$out/$windows_name.zip"; do
  echo "  $(basename "$archive") ($(wc -c <"$archive") bytes)"
  cmake -E tar tf "$archive" | sed 's/^/    /'
done
