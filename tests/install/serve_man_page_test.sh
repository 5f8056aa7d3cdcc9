#!/bin/sh
# The korvan-serve manual page against the program's own --help: every option
# the help lists is described in the page's source, set in bold there, so the
# two cannot drift apart unnoticed.
# Usage: serve_man_page_test.sh KORVAN_SERVE MAN_PAGE_SOURCE
set -eu
program=$1 page=$2
help=$("$program" --help)
# Rows "  --listen HOST:PORT  ..." and "  -h, --help  ...": each option word
# up to the first that no comma follows.
options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[^ ,]*\(, -[^ ,]*\)*\).*/\1/p' | tr -d ',' | tr ' ' '\n')
if [ -z "$options" ]; then
  echo "no options found in $program --help:" >&2
  printf '%s\n' "$help" >&2
  exit 1
fi
missing=0
for option in $options; do
  if ! grep -qF "*$option*" "$page"; then
    echo "$option is in --help but not in the manual page as *$option*" >&2
    missing=1
  fi
done
[ "$missing" -eq 0 ] || exit 1
echo "the manual page describes every option of --help:" "$(echo "$options" | tr '\n' ' ')"
