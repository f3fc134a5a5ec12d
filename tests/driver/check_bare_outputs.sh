#!/bin/sh
# The bare crunched data (`pressling -d -A n FILE`) of every sample input
# must keep the SHA-256 digests of a list: tests/data/bare-outputs.sha256 for
# FXE0 and FXE2, whose output is exact, byte for byte, and stored files rely
# on it; tests/data/fxe3-outputs.sha256 for FXE3, whose output is pinned so
# that a change that keeps it valid but larger is seen (a deliberate change
# of the encoder updates that list in the same commit). A line is
# "digest algorithm file [size]"; with a size, a difference also tells the
# size.
# Usage: check_bare_outputs.sh path/to/pressling path/to/tests/data [list]
set -eu
pressling=$1
data=$2
list=${3:-bare-outputs.sha256}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
status=0
while read -r digest algorithm file size; do
    "$pressling" -d -A "$algorithm" "$data/$file" "$work/out" >/dev/null
    actual=$(sha256sum "$work/out" | cut -d' ' -f1)
    if [ "$actual" = "$digest" ]; then
        echo "ok   -A $algorithm $file"
    else
        echo "DIFF -A $algorithm $file: $actual, expected $digest"
        if [ -n "$size" ]; then
            echo "     $(wc -c <"$work/out" | tr -d ' ') bytes, expected $size bytes"
        fi
        status=1
    fi
done < "$data/$list"
exit $status
