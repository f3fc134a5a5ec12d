#!/bin/sh
# Builds the device library libunpress.a (device/*.S, with the decoding
# cores that the stubs share from cruncher/container/stubs) with GNU
# binutils for ARM, into the folder given as the first argument (default
# build/device), together with a copy of its header unpress.h.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/build/device"}
prefix=${ARM_PREFIX:-arm-none-eabi-}
mkdir -p "$out"

objects=""
for source in unpress unpress_fxe0 unpress_fxe2 unpress_fxe3 unpress_bounded unpress_fxe0_bounded \
        unpress_fxe2_bounded; do
    "${prefix}as" -march=armv4t -mfloat-abi=soft -I "$root/device" -I "$root/cruncher/container/stubs" \
        -o "$out/$source.o" "$root/device/$source.S"
    objects="$objects $out/$source.o"
done
rm -f "$out/libunpress.a"
# shellcheck disable=SC2086 # the object list splits on purpose
"${prefix}ar" rcs "$out/libunpress.a" $objects
cp "$root/device/unpress.h" "$out/unpress.h"
# The code bytes of each member, for the benchmarks and the README.
"${prefix}size" "$out/libunpress.a" | awk 'NR > 1 { sub(/\.o$/, "", $6); sub(/ .*/, "", $6); print $6, $1 }' > "$out/sizes.txt"
