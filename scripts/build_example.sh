#!/bin/sh
# Builds the example examples/show_picture into a GXB program for the
# handheld: crunches the picture with pressling -d, builds the device
# library (scripts/build_device.sh) and compiles and links the example
# (Thumb code calling the ARM library) with gcc for ARM.
#   build_example.sh OUT [PRESSLING] [ALGORITHM] [PICTURE]
# OUT receives show_picture.gxb, its ELF file, the crunched picture and
# show_picture.sym (the addresses of its symbols). PRESSLING defaults to
# build/release/cruncher/pressling (the build of scripts/run_sample.sh),
# ALGORITHM to 2, PICTURE to the 320 x 240 RGB555 photograph in
# tests/data/device (see SOURCES.md there for its licence).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
pressling=${2:-"$root/build/release/cruncher/pressling"}
algorithm=${3:-2}
picture=${4:-"$root/tests/data/device/photo-320x240.rgb555"}
prefix=${ARM_PREFIX:-arm-none-eabi-}
example="$root/examples/show_picture"
mkdir -p "$out"
out=$(cd "$out" && pwd)

"$pressling" -d -A "$algorithm" "$picture" "$out/picture.fxp" >/dev/null
sh "$root/scripts/build_device.sh" "$out/device"
"${prefix}gcc" -march=armv4t -mthumb -mthumb-interwork -O2 -ffreestanding -nostdlib -Wall -Wextra -Werror \
    -I "$out/device" -DPICTURE="\"$out/picture.fxp\"" -T "$example/gxb.ld" -o "$out/show_picture.elf" \
    "$example/crt0.S" "$example/main.c" "$example/picture.S" "$out/device/libunpress.a"
"${prefix}objcopy" -O binary "$out/show_picture.elf" "$out/show_picture.gxb"
"${prefix}nm" "$out/show_picture.elf" | awk '{ print $3, $1 }' > "$out/show_picture.sym"

# The GXB header states exactly the file's bytes.
stated=$(od -An -tu4 -w20 -j4 -N20 "$out/show_picture.gxb" | awk '{ print ($2 - $1) + ($5 - $3) }')
length=$(wc -c < "$out/show_picture.gxb" | tr -d ' ')
if [ "$stated" != "$length" ]; then
    echo "build_example.sh: the GXB header states $stated bytes, the file has $length" >&2
    exit 1
fi
