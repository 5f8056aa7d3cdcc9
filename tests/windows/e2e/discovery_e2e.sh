#!/usr/bin/env bash
# Discovery under wine as on a machine with the bridge adapter plugged in: its
# device name in the system's device-name list (QueryDosDevice) and COM5 as
# its "PortName" in the registry, made by device-stand-in.exe; korvanctl.exe
# with no port then finds the adapter, and the simulator answers on COM5.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

bridge_name='USBSERIAL#VID_0403+PID_6001+KTEST01#0000#{86e0d1e0-8089-11d0-9ce4-08003e301f73}'
ready="$work/device-ready"
stand_in_pid=""

# The stand-in ends, removing its registry key, once its ready file is gone.
stop_stand_in() {
  if [ -n "$stand_in_pid" ]; then
    rm -f "$ready"
    for _ in $(seq 50); do kill -0 "$stand_in_pid" 2>/dev/null || break; sleep 0.1; done
    kill "$stand_in_pid" 2>/dev/null || true
    wait "$stand_in_pid" 2>/dev/null || true
    stand_in_pid=""
  fi
}
trap 'stop_stand_in; stop_sim; rm -rf "$work"' EXIT

no_adapter_is_found() {
  run_exe korvanctl list
  status_is 0 && [ ! -s "$work/out" ] || return 1
  run_exe korvanctl status
  status_is 3
}

check "without the device, list names no adapter and status finds none (exit 3)" no_adapter_is_found

"$wine" "$bin/device-stand-in.exe" "$bridge_name" COM5 "Z:${ready//\//\\}" >"$work/stand-in.out" 2>&1 </dev/null &
stand_in_pid=$!
for _ in $(seq 100); do [ -e "$ready" ] || ! kill -0 "$stand_in_pid" 2>/dev/null && break; sleep 0.1; done
if [ ! -e "$ready" ]; then
  echo "device-stand-in.exe did not make the device:"; cat "$work/stand-in.out"
  exit 1
fi

start_sim --firmware 0x2000 --mask 0x05

run_exe korvanctl list
check "list names the bridge adapter on its registry port" eval 'status_is 0 && grep -Eq "^bridge +COM5" "$work/out"'

run_exe korvanctl --json list
check "list --json gives the same" eval 'status_is 0 && grep -q "\"variant\":\"bridge\",\"port\":\"COM5\"" "$work/out"'
check "list gives the serial number the device name carries" eval 'grep -q "\"serial\":\"KTEST01\"" "$work/out"'

run_exe korvanctl --adapter serial:KTEST01 status
check "--adapter takes the adapter by its serial number" eval 'status_is 0 && out_has "port COM5"'
run_exe korvanctl --adapter serial:KTEST02 status
check "--adapter with a serial number no adapter has finds none (exit 3)" eval 'status_is 3'

run_exe korvanctl status
check "status with no port finds the adapter and reads it" \
  eval 'status_is 0 && out_has "port COM5" && out_has "mask 0x05"'

stop_stand_in
check "once the device is gone, no adapter is found again" no_adapter_is_found

finish
