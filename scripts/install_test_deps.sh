#!/usr/bin/env bash
# Installs what the tests need on Debian besides the build tools: GoogleTest,
# the unicorn CPU emulator, GNU binutils for ARM and pkg-config.
set -euo pipefail

"$(dirname "$0")/install_build_deps.sh"

packages=(libgtest-dev googletest libunicorn-dev binutils-arm-none-eabi pkg-config)
missing=()
for package in "${packages[@]}"; do
  dpkg -s "$package" >/dev/null 2>&1 || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }
as_root apt-get update
as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
