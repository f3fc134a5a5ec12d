#!/usr/bin/env bash
# scripts/build_example.sh run as the README runs it, `scripts/build_example.sh
# OUT` from the top of the source tree with every default: in a scratch copy
# of the files it uses, with this build's pressling where scripts/run_sample.sh
# builds it (build/release/cruncher/pressling). The program it links must be
# the one the test build made with the same pressling (EXAMPLE_GXB).
#   build_example_test.sh SOURCE_DIR PRESSLING EXAMPLE_GXB
set -euo pipefail
source_dir=$1
pressling=$2
expected=$3
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

mkdir -p "$root/scripts" "$root/examples" "$root/cruncher/container/stubs" "$root/tests/data/device" \
  "$root/build/release/cruncher"
cp "$source_dir/scripts/build_example.sh" "$source_dir/scripts/build_device.sh" "$root/scripts/"
cp -r "$source_dir/examples/show_picture" "$root/examples/"
cp -r "$source_dir/device" "$root/"
cp "$source_dir"/cruncher/container/stubs/*.inc "$root/cruncher/container/stubs/"
cp "$source_dir/tests/data/device/photo-320x240.rgb555" "$root/tests/data/device/"
cp "$pressling" "$root/build/release/cruncher/pressling"

(cd "$root" && scripts/build_example.sh build/example)
if ! cmp "$root/build/example/show_picture.gxb" "$expected"; then
  echo "FAILED: build_example.sh with its defaults links another program than $expected" >&2
  exit 1
fi
echo "build_example.sh with its defaults built show_picture.gxb ($(wc -c <"$expected") bytes)"
