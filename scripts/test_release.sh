#!/usr/bin/env bash
# Tests the release: runs scripts/make_release.sh into build/release-test,
# reusing the test builds where they exist (build/test of scripts/test.sh,
# build/windows of scripts/test_windows.sh), and checks what it packed:
#  - the Linux archive, the Windows archive and the Debian package hold the
#    programs, the manual pages (gzipped; as text for Windows), the user's
#    README (docs/user-readme.md, not the developers' README), the licence
#    (the Debian copyright file on Linux, the MIT LICENSE for Windows),
#    NOTICES, the changelog (Linux), the format documents, the device
#    library (under lib/arm-none-eabi on Linux) with its example and (not
#    for Windows) the bash completion; the package holds exactly the files
#    of the Linux archive, under /usr, and carries the release version;
#  - lintian --pedantic finds no error and no warning in the package;
#  - the package installs (dpkg -i, as root or through sudo), its programs
#    crunch, test and unpack a sample program and show their usage, man
#    finds their pages, its completion loads, arm-none-eabi-gcc links a
#    program with the device library and its header (-I and -L for
#    /usr/lib/arm-none-eabi/pressling), the links that Debian's C libraries
#    for ARM keep in /usr/lib/arm-none-eabi survive the install and the
#    removal, and the example
#    builds from the installed files as its README says, into the program
#    the package holds; then it is removed again (unless a pressling
#    package was installed before, which it replaces). Without root the
#    package is unpacked with dpkg-deb -x and run from there instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/release-test

# (LINUX_BUILD and WINDOWS_BUILD set by the caller name other builds.)
if [ -z "${LINUX_BUILD:-}" ] && [ -f build/test/CMakeCache.txt ]; then export LINUX_BUILD=build/test; fi
if [ -z "${WINDOWS_BUILD:-}" ] && [ -f build/windows/CMakeCache.txt ]; then export WINDOWS_BUILD=build/windows; fi
rm -rf "$out"
scripts/make_release.sh "$out"

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:[A-Z]*=//p' "${LINUX_BUILD:-build/release-linux}/CMakeCache.txt")
linux=pressling-$version-linux-x86_64
windows=pressling-$version-windows-x86_64
deb=$(echo "$out"/pressling_"$version"_*.deb)
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT  # (and the package, once installed: clean_up below)

# What each archive must hold (it may hold more: the format documents
# beyond these, the MinGW-w64 notes).
linux_files=(bin/pressling bin/romsplice share/man/man1/pressling.1.gz share/man/man1/romsplice.1.gz
  share/bash-completion/completions/pressling share/bash-completion/completions/romsplice
  share/doc/pressling/README.md share/doc/pressling/copyright share/doc/pressling/changelog.gz
  share/doc/pressling/NOTICES share/doc/pressling/formats/fxe0.md share/doc/pressling/formats/fxe2.md
  share/doc/pressling/formats/fxe3.md share/doc/pressling/formats/firmware-image.md
  lib/arm-none-eabi/pressling/libunpress.a lib/arm-none-eabi/pressling/unpress.h
  share/doc/pressling/examples/show_picture/show_picture.gxb
  share/doc/pressling/examples/show_picture/photo-320x240.rgb555)
windows_files=(pressling.exe romsplice.exe README.txt LICENSE.txt NOTICES.txt pressling-manual.txt
  romsplice-manual.txt formats/fxe0.md formats/fxe2.md formats/fxe3.md formats/firmware-image.md
  licenses/gcc-runtime-copyright.txt licenses/mingw-w64-copyright.txt copyright.txt device/libunpress.a
  device/unpress.h examples/show_picture/show_picture.gxb examples/show_picture/photo-320x240.rgb555)
(cd "$work" && tar xzf "$out/$linux.tar.gz" && cmake -E tar xf "$out/$windows.zip")
for file in "${linux_files[@]}"; do [ -f "$work/$linux/$file" ] || fail "the Linux archive lacks $file"; done
for file in "${windows_files[@]}"; do [ -f "$work/$windows/$file" ] || fail "the Windows archive lacks $file"; done
for readme in "$work/$linux/share/doc/pressling/README.md" "$work/$windows/README.txt"; do
  cmp -s "$readme" docs/user-readme.md || fail "$(basename "$readme") is not the user's README"
done
[ "$(head -1 "$work/$windows/LICENSE.txt")" = "MIT License" ] || fail "LICENSE.txt does not name the MIT License"
copyright=$work/$linux/share/doc/pressling/copyright
head -1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not machine-readable (DEP-5)"
for licence in Expat matplotlib; do
  grep -qx "License: $licence" "$copyright" || fail "the copyright file lacks the licence $licence"
done
zcat "$work/$linux/share/doc/pressling/changelog.gz" | head -1 | grep -q "^pressling ($version) " ||
  fail "changelog.gz does not begin with version $version"
zgrep -q "pressling $version" "$work/$linux/share/man/man1/pressling.1.gz" || fail "pressling.1 lacks the version $version"
grep -q -- "--version" "$work/$windows/pressling-manual.txt" || fail "pressling-manual.txt lacks the options"
[ "$(tail -c 2 "$work/$windows/pressling-manual.txt" | od -An -c | tr -d ' ')" = '\r\n' ] ||
  fail "pressling-manual.txt has no CR LF line ends"

# The package: its fields, and exactly the files of the Linux archive.
[ "$(dpkg-deb -f "$deb" Package)" = pressling ] || fail "package name $(dpkg-deb -f "$deb" Package)"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version $(dpkg-deb -f "$deb" Version)"
grep -q libc6 <<<"$(dpkg-deb -f "$deb" Depends)" || fail "the package depends on no C library: $(dpkg-deb -f "$deb" Depends)"
in_deb=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | sort)
in_tar=$(cd "$work/$linux" && find . -type f | sed 's|^\./||' | sort)
[ "$in_deb" = "$in_tar" ] || fail "the package and the Linux archive differ: $(diff <(echo "$in_deb") <(echo "$in_tar") | grep '^[<>]' | tr '\n' ' ')"

# What Debian would say of the package: no error and no warning (the
# information and pedantic tags are printed, not counted).
lint=$(lintian --pedantic -I "$deb" 2>&1 | grep -v '^running with root privileges' || true)
echo "lintian --pedantic $(basename "$deb"):"
sed 's/^/  /' <<<"${lint:-(nothing)}"
if grep -q '^[EW]: ' <<<"$lint"; then fail "lintian reports errors or warnings"; fi

# Installed (or unpacked), the programs run.
as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -n "$@"; fi; }
installed_before=$(dpkg-query -W -f='${Status}' pressling 2>/dev/null || true)
# What /usr/lib/arm-none-eabi/lib and include are (links of newlib's or
# picolibc's alternatives, or nothing): the package must leave them so.
toolchain_links() { for name in lib include; do printf '%s ' "$name:$(readlink /usr/lib/arm-none-eabi/$name || true)"; done; }
links_before=$(toolchain_links)
remove_package=0
clean_up() {
  if [ "$remove_package" -eq 1 ]; then as_root dpkg -r pressling >/dev/null || true; fi
  rm -rf "$work"
}
trap clean_up EXIT
if as_root true 2>/dev/null; then
  [[ $installed_before == *"ok installed"* ]] || remove_package=1
  as_root dpkg -i "$deb" >/dev/null
  prefix=/usr
  echo "Installed $(basename "$deb")"
else
  dpkg-deb -x "$deb" "$work/unpacked"
  prefix=$work/unpacked/usr
  echo "Not root and no sudo: $(basename "$deb") unpacked into a scratch folder instead of installed"
fi
in_work() { (cd "$work" && "$@"); }
cp tests/data/newlib-libm-arm-gap.gxb "$work/game.gxb"
in_work "$prefix/bin/pressling" -A 3 game.gxb game.fxe >/dev/null || fail "the installed pressling does not crunch"
tested=$(in_work "$prefix/bin/pressling" -T game.fxe 2>&1 || true)
grep -q "^game.fxe: OK" <<<"$tested" || fail "the installed pressling -T does not pass its own file: $tested"
in_work "$prefix/bin/pressling" -u game.fxe again.gxb >/dev/null || fail "the installed pressling does not unpack"
cmp -s "$work/game.gxb" "$work/again.gxb" || fail "the installed pressling does not unpack what it crunched"
usage=$(in_work "$prefix/bin/romsplice" -h 2>&1 || true)
grep -q "^usage: romsplice" <<<"$usage" || fail "the installed romsplice shows no usage: $usage"
[ "$(MANPATH="$prefix/share/man" man -w pressling 2>/dev/null)" = "$prefix/share/man/man1/pressling.1.gz" ] ||
  fail "man does not find the installed pressling.1.gz"
completion=$(bash --norc --noprofile -c 'source "$1/pressling" && source "$1/romsplice" && complete -p pressling romsplice' _ \
  "$prefix/share/bash-completion/completions") || true
[ "$(wc -l <<<"$completion")" = 2 ] || fail "the installed completion does not load: $completion"

# The device library in its folder of the ARM toolchain's tree: a
# freestanding program (-nostdlib, and _start of its own) links with it.
device_dir=$prefix/lib/arm-none-eabi/pressling
device_flags=(-I "$device_dir" -L "$device_dir")
cat >"$work/main.c" <<'EOF'
#include <unpress.h>
static unsigned char out[16];
int main(void) { return unpress("FXP0", out, sizeof out, 0); }
void _start(void) { main(); }
EOF
if in_work arm-none-eabi-gcc -mcpu=arm9tdmi -nostdlib "${device_flags[@]}" main.c -lunpress -o main.elf; then
  arm-none-eabi-nm "$work/main.elf" | grep -q ' T unpress_fxe0$' || fail "main.elf does not hold the library's unpress_fxe0"
else
  fail "arm-none-eabi-gcc -mcpu=arm9tdmi -I $device_dir -L $device_dir main.c -lunpress does not build"
fi
# The example, built as its README says, is the program the package holds.
example=$prefix/share/doc/pressling/examples/show_picture
cp -r "$example" "$work/example"
if (cd "$work/example" && "$prefix/bin/pressling" -q -d -A 2 photo-320x240.rgb555 picture.fxp &&
  arm-none-eabi-gcc -march=armv4t -mthumb -mthumb-interwork -O2 -ffreestanding -nostdlib "${device_flags[@]}" \
    -DPICTURE='"picture.fxp"' -T gxb.ld -o show_picture.elf crt0.S main.c picture.S -lunpress &&
  arm-none-eabi-objcopy -O binary show_picture.elf built.gxb); then
  cmp -s "$work/example/built.gxb" "$example/show_picture.gxb" ||
    fail "the example built as its README says differs from the packaged show_picture.gxb"
else
  fail "the example does not build as its README says"
fi
if [ "$remove_package" -eq 1 ]; then
  as_root dpkg -r pressling >/dev/null
  remove_package=0
  [ ! -e /usr/bin/pressling ] || fail "dpkg -r left /usr/bin/pressling"
  [ "$(toolchain_links)" = "$links_before" ] ||
    fail "installing and removing the package changed /usr/lib/arm-none-eabi: $links_before -> $(toolchain_links)"
  echo "Removed the package again"
fi

if [ "$failures" -ne 0 ]; then
  echo "The release test failed ($failures)" >&2
  exit 1
fi
echo "The release test passed: $(basename "$out")/{$linux.tar.gz,$windows.zip,$(basename "$deb")}"
