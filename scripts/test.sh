#!/usr/bin/env bash
# Installs what the tests need, checks the house style
# (scripts/check_format.sh), builds everything with the tests and with
# warnings as errors, and runs every test; then runs the unit and
# command-line tests once more in a build with AddressSanitizer and
# UndefinedBehaviorSanitizer; then cross-builds the Windows programs and
# tests them under Wine (scripts/test_windows.sh); then runs every fuzz
# target for a fixed time (scripts/fuzz.sh); last tests the release (the
# archives and the Debian package of scripts/make_release.sh, made from the
# builds above, the package installed and run: scripts/test_release.sh).
# Every build treats warnings as errors.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install_test_deps.sh
jobs="$(nproc)"
scripts/check_format.sh

cmake -S . -B build/test -DPRESSLING_TESTS=ON -DPRESSLING_WERROR=ON -DCMAKE_BUILD_TYPE=Release
cmake --build build/test -j"$jobs"
ctest --test-dir build/test --output-on-failure -j"$jobs"

cmake -S . -B build/sanitize -DPRESSLING_TESTS=ON -DPRESSLING_SANITIZE=ON -DPRESSLING_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
cmake --build build/sanitize -j"$jobs"
ctest --test-dir build/sanitize --output-on-failure -j"$jobs" -L 'unit|cli'

scripts/test_windows.sh
scripts/fuzz.sh
scripts/test_release.sh
