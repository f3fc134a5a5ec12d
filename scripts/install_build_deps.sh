#!/usr/bin/env bash
# Installs what building pressling and romsplice needs on Debian: a C++20
# compiler and CMake.
set -euo pipefail
"$(dirname "$0")/install_packages.sh" cmake g++ make
