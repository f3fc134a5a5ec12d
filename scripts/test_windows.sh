#!/usr/bin/env bash
# Tests the Windows build under Wine, with no display and nothing from the
# user's own Wine set-up:
#  1. installs Wine, the MinGW-w64 compiler and the test tools, cross-builds
#     pressling.exe and romsplice.exe (scripts/build_windows.sh) and makes a
#     Wine prefix of its own under build/;
#  2. runs the command-line tests (ctest label `cli`) of the native test
#     build (build/test, as scripts/test.sh makes it) against wrapper scripts
#     that start the .exe files under Wine; the tests that cannot mean
#     anything there skip themselves and say why;
#  3. crunches the sample corpus with the Linux and the Windows pressling
#     (FXE, GXB and bare output, every algorithm) and checks that every
#     output is byte for byte the same.
# Everything goes under build/: windows, test, wine-prefix, wine-wrappers
# and wine-identity.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

scripts/install_test_deps.sh
scripts/install_packages.sh wine wine64 g++-mingw-w64-x86-64-posix
jobs="$(nproc)"

scripts/build_windows.sh build/windows -DPRESSLING_WERROR=ON
pressling_exe=$root/build/windows/cruncher/pressling.exe
romsplice_exe=$root/build/windows/fwtool/romsplice.exe

# A prefix of our own; no Mono or Gecko (their installers would ask), no
# debug chatter. A persistent wineserver saves its start-up on every run.
export WINEPREFIX=$root/build/wine-prefix
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree=;mshtml="
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$WINEPREFIX"
# (A server of this prefix that is running already is kept.)
wineserver -p 2>/dev/null || true
trap 'wineserver -k 2>/dev/null || true' EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Creating the Wine prefix $WINEPREFIX"
  wineboot -i >/dev/null 2>&1 || true
fi

# The command-line tests of the native test build (the one of
# scripts/test.sh), run against wrapper scripts that start the Windows
# programs; the environment tells the tests so (tests/support/run_program.h).
tests=$root/build/test
wrappers=$root/build/wine-wrappers
mkdir -p "$wrappers"
wrapper() {  # name exe
  cat > "$wrappers/$1" <<WRAPPER
#!/bin/sh
# Runs the Windows $1 under Wine with the arguments as they are.
WINEPREFIX='$WINEPREFIX' WINEDEBUG=-all WINEDLLOVERRIDES='mscoree=;mshtml=' exec wine '$2' "\$@"
WRAPPER
  chmod +x "$wrappers/$1"
}
wrapper pressling "$pressling_exe"
wrapper romsplice "$romsplice_exe"

cmake -S . -B "$tests" -DPRESSLING_TESTS=ON -DPRESSLING_WERROR=ON -DCMAKE_BUILD_TYPE=Release
cmake --build "$tests" -j"$jobs"
PRESSLING_TEST_UNDER_WINE=1 \
PRESSLING_TEST_PRESSLING="$wrappers/pressling" \
PRESSLING_TEST_PRESSLING_NAME="$(winepath -w "$pressling_exe")" \
PRESSLING_TEST_ROMSPLICE="$wrappers/romsplice" \
  ctest --test-dir "$tests" --output-on-failure -j"$jobs" -L cli </dev/null

# The same outputs from both builds. The title of an FXE file is the input
# path as typed, so both read the same relative path.
echo "Comparing the Linux and Windows outputs of the sample corpus"
linux=$tests/cruncher/pressling
compared=$root/build/wine-identity
rm -rf "$compared"
mkdir -p "$compared/linux" "$compared/windows"
cases=()
for input in tests/data/newlib-*.gxb; do
  for algorithm in 0 2 3; do
    for mode in fxe gxb raw; do cases+=("$(basename "$input") $algorithm $mode"); done
  done
done
for input in licenses.txt mixed.bin; do
  for algorithm in 0 2 3; do cases+=("$input $algorithm raw"); done
done
# The two runs of a case go side by side, one on each core.
failures=0
for entry in "${cases[@]}"; do
  read -r input algorithm mode <<<"$entry"
  case $mode in fxe) flag=() ;; gxb) flag=(-g) ;; raw) flag=(-d) ;; esac
  name=$input.A$algorithm.$mode
  (cd tests/data && "$linux" "${flag[@]}" -A "$algorithm" "$input" "$compared/linux/$name" >/dev/null) &
  linux_run=$!
  (cd tests/data && wine "$pressling_exe" "${flag[@]}" -A "$algorithm" "$input" "$compared/windows/$name" >/dev/null) &
  windows_run=$!
  linux_status=0 windows_status=0
  wait "$linux_run" || linux_status=$?
  wait "$windows_run" || windows_status=$?
  if [ "$linux_status" -ne 0 ] || [ "$windows_status" -ne 0 ]; then
    echo "FAILED $name: exit status $linux_status on Linux, $windows_status on Windows"
    failures=$((failures + 1))
  elif ! cmp "$compared/linux/$name" "$compared/windows/$name"; then
    failures=$((failures + 1))
  fi
done
echo "${#cases[@]} outputs compared, $failures differ"
echo "Windows build tested under Wine in $SECONDS s"
[ "$failures" -eq 0 ]
