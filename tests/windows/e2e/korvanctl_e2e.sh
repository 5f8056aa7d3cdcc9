#!/usr/bin/env bash
# korvanctl.exe under wine against the simulated adapter on COM5: what it
# prints, the frames the adapter receives, and its exit status on each path.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

start_sim --firmware 0x2000 --mask 0x05

run_exe korvanctl --port COM5 status
check "status reads the adapter and prints its state" \
  eval 'status_is 0 && out_has "port COM5" && out_has "firmware 0x2000 (KORVAN v2.0 SWITCHDESK)" && out_has "mask 0x05"'
check "status writes nothing" eval '! frames | grep -q "^5e"'

mark_log
run_exe korvanctl --port COM5 on kline pin1
check "on connects the lines named, in one write" \
  eval 'status_is 0 && out_has "mask 0x0f" && [ "$(frames | grep "^5e")" = "5e 01 0f" ]'

mark_log
run_exe korvanctl --port COM5 off pin15
check "off opens the line named" \
  eval 'status_is 0 && out_has "mask 0x0e" && [ "$(frames | grep "^5e")" = "5e 01 0e" ]'

mark_log
run_exe korvanctl --port COM5 --json set 0x3f
check "--json set writes the whole mask and prints one JSON value" \
  eval 'status_is 0 && grep -q "^{\"port\":\"COM5\",.*\"mask\":\"0x3f\"" "$work/out" && [ "$(frames | grep "^5e")" = "5e 01 3f" ]'

run_exe korvanctl --help
check "--help gives Windows port names" eval 'status_is 0 && grep -q -- "--port COM5" "$work/out" && ! grep -q /dev/ "$work/out"'

run_exe korvanctl --port COM5 on bogus
check "a wrong command line is refused before the port is touched (exit 2)" eval 'status_is 2'

start_sim --firmware 0x0F00 --mask 0x00
run_exe korvanctl --port COM5 on kline
check "firmware below 0x1000 refuses any line but pin15 and writes nothing (exit 6)" \
  eval 'status_is 6 && ! frames | grep -q "^5e"'
run_exe korvanctl --port COM5 on pin15
check "firmware below 0x1000 still switches pin15" eval 'status_is 0 && out_has "mask 0x01"'

start_sim --speeds none
run_exe korvanctl --port COM5 status
check "a silent adapter is reported (exit 5)" eval 'status_is 5 && [ -s "$work/err" ]'

stop_sim
run_exe korvanctl --port COM5 status
check "a missing port is reported with its name (exit 4)" eval 'status_is 4 && err_has COM5'

# Names from COM10 up are reached only through the \\.\ device path.
com_link="$WINEPREFIX/dosdevices/com12"
start_sim --firmware 0x2000
run_exe korvanctl --port COM12 status
check "a port named COM12 opens" eval 'status_is 0 && out_has "port COM12"'

finish
