#!/usr/bin/env bash
# Compiles the C example of a page of docs/ (its first ```c block) as strict
# C99 against the built library, runs it and checks the profile it saves
# with Little CMS's transicc.
# Usage: c_example.sh PAGE.md INCLUDE_DIR LIBRARY_DIR
set -euo pipefail
page=$1 include=$2 libdir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
awk '/^```c$/ {on = 1; next} /^```$/ && on {exit} on {print}' "$page" >"$work/example.c"
[ -s "$work/example.c" ] || { echo "$page: no C example" >&2; exit 1; }
cc -std=c99 -Wall -Wextra -pedantic-errors -Werror -I"$include" "$work/example.c" -L"$libdir" -ltessokit -lm \
  -o "$work/example"
LD_LIBRARY_PATH="$libdir" "$work/example" "$work/display.icc"
# Little CMS takes a colour through the saved profile: full drive is the white.
out=$(echo "255 255 255" | transicc -i "$work/display.icc" -o '*Lab' -t 1 -n 2>&1)
echo "$out"
echo "$out" | tail -1 | grep -Eq '^ *(99\.|100\.)'
