#!/usr/bin/env bash
# Installs what the tests need on Debian: the build tools, GoogleTest, the
# unicorn CPU emulator, GNU binutils and gcc for ARM (the device library and
# its test callers, built with -ffreestanding -nostdlib), pkg-config,
# clang-format for the style check, and strace for the tests that inject
# failing reads and renames.
set -euo pipefail
"$(dirname "$0")/install_packages.sh" cmake g++ make libgtest-dev googletest libunicorn-dev \
  binutils-arm-none-eabi gcc-arm-none-eabi pkg-config clang-format git strace
# groff renders the manual pages in their test (tests/docs).
"$(dirname "$0")/install_packages.sh" groff-base
# lintian judges the Debian package in the release test (scripts/test_release.sh).
"$(dirname "$0")/install_packages.sh" lintian
