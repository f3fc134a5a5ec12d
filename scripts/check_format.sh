#!/usr/bin/env bash
# Checks that every C++ source of the repository is as clang-format 14 would
# write it (.clang-format), the generated stub images and the sample
# sources in tests/data aside, and that no
# text file has trailing blanks, tabs for indentation or a missing last
# newline (.editorconfig). With --fix, formats the C++ sources in place.
set -euo pipefail
cd "$(dirname "$0")/.."

format=clang-format-14
command -v "$format" >/dev/null || format=clang-format

mapfile -t sources < <(git ls-files '*.cpp' '*.h' | grep -v '^cruncher/container/stub_images\.' | grep -v '^tests/data/')
if [ "${1:-}" = "--fix" ]; then
  "$format" -i "${sources[@]}"
  exit 0
fi
"$format" --dry-run --Werror "${sources[@]}"

status=0
mapfile -t texts < <(git ls-files | grep -Ev '^tests/(data|fuzz/corpus)/|\.(bin|gxb|fxe|bmp|png)$' |
  grep -v '^cruncher/container/stub_images\.')
for file in "${texts[@]}"; do
  [ -f "$file" ] || continue
  grep -Iq . "$file" || continue  # binary or empty
  if [[ "$file" != *.md ]] && grep -qE '[[:blank:]]+$' "$file"; then
    echo "$file: trailing blanks" >&2; status=1
  fi
  if grep -qP '^\t' "$file"; then
    echo "$file: tab indentation" >&2; status=1
  fi
  if [ -n "$(tail -c1 "$file")" ]; then
    echo "$file: no newline at the end" >&2; status=1
  fi
done
exit "$status"
