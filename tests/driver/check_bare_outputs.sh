#!/bin/sh
# The bare crunched data (`pressling -d -A n FILE`) of every sample input
# must keep the SHA-256 digests in tests/data/bare-outputs.sha256: FXE0 and
# FXE2 output is exact, byte for byte, and stored files rely on it.
# Usage: check_bare_outputs.sh path/to/pressling path/to/tests/data
set -eu
pressling=$1
data=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
status=0
while read -r digest algorithm file; do
    "$pressling" -d -A "$algorithm" "$data/$file" "$work/out" >/dev/null
    actual=$(sha256sum "$work/out" | cut -d' ' -f1)
    if [ "$actual" = "$digest" ]; then
        echo "ok   -A $algorithm $file"
    else
        echo "DIFF -A $algorithm $file: $actual, expected $digest"
        status=1
    fi
done < "$data/bare-outputs.sha256"
exit $status
