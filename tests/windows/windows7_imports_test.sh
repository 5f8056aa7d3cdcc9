#!/usr/bin/env bash
# The Windows programs load on Windows 7 SP1: every function they import from
# a system DLL is one that Windows 7 has. A function Windows 7 lacks makes
# the loader refuse the whole program ("entry point not found") before a line
# of it runs, so newer functions are looked up at run time instead, and this
# test reads each program's import table and fails on any import missing
# from windows7_imports.txt, the list kept beside it of the functions each
# DLL has on Windows 7 SP1 that these programs use.
#
# usage: windows7_imports_test.sh OBJDUMP LIST PROGRAM.exe...
set -euo pipefail

objdump=$1 list=$2
shift 2
command -v "$objdump" >/dev/null || { echo "SKIPPED: $objdump not found (binutils-mingw-w64-x86-64)"; exit 77; }

known=$(mktemp)
trap 'rm -f "$known"' EXIT
# "DLL function" lines, DLL names in lower case as the loader compares them.
grep -v '^#' "$list" | awk 'NF == 2 { print tolower($1), $2 }' | sort -u >"$known"

failures=0
for program in "$@"; do
  [ -f "$program" ] || { echo "FAILED: $program is not built"; failures=$((failures + 1)); continue; }
  # objdump -p lists each DLL ("DLL Name: X") followed by its imports, one
  # "address hint name" line each, or an ordinal when imported by number.
  imports=$("$objdump" -p "$program" | awk '
    /^\tDLL Name: / { dll = tolower($3); next }
    /^\t[0-9a-f]+\t/ && dll != "" { print dll, (NF >= 3 ? $NF : "ordinal-" $NF) }
' | sort -u)
  if [ -z "$imports" ]; then
    echo "FAILED: no imports read from $program"
    failures=$((failures + 1))
    continue
  fi
  missing=$(comm -23 <(echo "$imports") "$known")
  if [ -n "$missing" ]; then
    echo "FAILED: $(basename "$program") imports what is not among the Windows 7 SP1 functions of $(basename "$list"):"
    echo "$missing" | sed 's/^/    /'
    failures=$((failures + 1))
  else
    echo "ok: $(basename "$program"): $(echo "$imports" | wc -l) imports, all on Windows 7 SP1"
  fi
done
[ "$failures" -eq 0 ]
