#!/usr/bin/env bash
# korvan.dll under wine: the C bench program of tests/lib, linked with the
# DLL's import library, against simulated adapters on COM5 (firmware 0x2000)
# and COM6 (firmware 0x0105); COM9 does not exist. Also checks that the DLL
# imports system DLLs only, so it runs on a machine without the compiler's.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

dll="$bin/korvan.dll"
objdump=$(command -v x86_64-w64-mingw32-objdump || true)
if [ -n "$objdump" ]; then
  imports=$("$objdump" -p "$dll" | awk '/DLL Name:/ {print tolower($3)}' | sort -u)
  foreign=$(grep -vE '^(kernel32|msvcrt|advapi32|user32|ucrtbase|api-ms-win-.*)\.dll$' <<<"$imports" || true)
  check "korvan.dll imports system DLLs only ($(tr '\n' ' ' <<<"$imports"))" test -z "$foreign"
fi

old_link="$WINEPREFIX/dosdevices/com6"
start_sim --firmware 0x2000 --mask 0x00
"$sim" --speeds any --firmware 0x0105 --link "$old_link" >"$work/old-sim.out" 2>&1 &
old_pid=$!
trap 'stop_background "$old_pid"; stop_sim; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -L "$old_link" ] && break; sleep 0.1; done

run_exe korvan_api_test COM5 COM6 COM9
check "the C program switches both simulated adapters through korvan.dll" eval 'status_is 0 && grep -q "^0 failed$" "$work/out"'
finish
