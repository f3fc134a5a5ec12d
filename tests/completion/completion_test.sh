#!/usr/bin/env bash
# The bash completion of completion/: both files load and register their
# functions; completing "-" offers every option of each program's usage
# text (as the built program prints it); file names are offered by kind.
# Arguments: the completion folder, the pressling and romsplice programs
# (PRESSLING_TEST_PRESSLING and PRESSLING_TEST_ROMSPLICE override them, as
# for every command-line test).
set -uo pipefail
completions=$1
pressling=${PRESSLING_TEST_PRESSLING:-$2}
romsplice=${PRESSLING_TEST_ROMSPLICE:-$3}
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
touch game.gxb MENU.GXB 'my game.gxb' game.fxe game.raw level.FXP icon.bmp icon.bin notes.txt
mkdir folder

# The words the completion offers for a command line whose last word is
# being completed, sorted, one line each.
offered() {
  bash --norc --noprofile -c '
    source "$1/pressling" && source "$1/romsplice" || exit 1
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    "_$1"
    printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$completions" "$@"
}

registered=$(bash --norc --noprofile -c 'source "$1/pressling" && source "$1/romsplice" && complete -p pressling romsplice' _ "$completions")
[ "$registered" = $'complete -F _pressling pressling\ncomplete -F _romsplice romsplice' ] ||
  fail "registration: $registered"

# Every option of the usage text (lines that start with an option, as
# "  -t string ..." and "-h, --help ...") is offered.
usage_options() {
  sed -nE 's/^[[:space:]]*(--?[A-Za-z][A-Za-z-]*)(,[[:space:]]*(--?[A-Za-z][A-Za-z-]*))?.*/\1 \3/p' | tr ' ' '\n' | sed '/^$/d' | sort -u
}
check_options() {  # program usage-text
  local program=$1 listed missing
  listed=$(usage_options <<<"$2")
  [ "$(wc -l <<<"$listed")" -ge 6 ] || fail "$program: no options found in its usage text: $2"
  missing=$(comm -23 <(echo "$listed") <(offered "$program" -))
  [ -z "$missing" ] || fail "$program: options of the usage text not offered:" $missing
}
check_options pressling "$("$pressling" --help 2>&1)"
check_options romsplice "$("$romsplice" -h 2>&1)"

# Command line (the last word being completed) | what is offered, separated by ";".
cases=(
  "pressling |folder;game.gxb;MENU.GXB;my game.gxb"
  "pressling -g game.gxb |folder;game.fxe;game.gxb;game.raw;icon.bin;icon.bmp;level.FXP;MENU.GXB;my game.gxb;notes.txt"
  "pressling -T |folder;game.fxe;game.gxb;game.raw;level.FXP;MENU.GXB;my game.gxb"
  "pressling -T game.fxe g|game.fxe;game.gxb;game.raw"
  "pressling -l my|my game.gxb"
  "pressling -gu |folder;game.fxe;game.gxb;game.raw;level.FXP;MENU.GXB;my game.gxb"
  "pressling -u game.fxe notes|notes.txt"
  "pressling -u game.fxe |folder;game.fxe;game.gxb;game.raw;icon.bin;icon.bmp;level.FXP;MENU.GXB;my game.gxb;notes.txt"
  "pressling -d |folder;game.fxe;game.gxb;game.raw;icon.bin;icon.bmp;level.FXP;MENU.GXB;my game.gxb;notes.txt"
  "pressling -qdA 3 n|notes.txt"
  "pressling -d game.gxb -|-;-A;-B;-T;-V;-a;-b;-d;-f;-g;-h;-l;-q;-t;-u;--help;--version"
  "pressling -b |folder;icon.bmp"
  "pressling -dB |folder;icon.bin"
  "pressling -A |0;2;3"
  "pressling -t |"
  "pressling -t -T |folder;game.gxb;MENU.GXB;my game.gxb"
  "pressling --|--help;--version"
  "pressling -- -|"
  "romsplice -i |folder;icon.bin"
  "romsplice -s fw.bin -m |folder;game.gxb;MENU.GXB;my game.gxb"
  "romsplice -v -|--help;--version;-V;-b;-h;-i;-l;-m;-s;-v"
)
for entry in "${cases[@]}"; do
  line=${entry%%|*}
  read -r -a words <<<"$line"
  [[ $line == *' ' ]] && words+=("")
  expected=$(tr ';' '\n' <<<"${entry#*|}" | sed '/^$/d' | sort)
  got=$(offered "${words[@]}")
  [ "$got" = "$expected" ] || fail "'$line': offered [$(tr '\n' ';' <<<"$got")], expected [${entry#*|}]"
done

[ "$failures" -eq 0 ] && echo "bash completion: all checks passed"
exit $((failures > 0))
