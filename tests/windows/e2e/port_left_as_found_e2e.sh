#!/usr/bin/env bash
# korvanctl.exe leaves a port as it found it, under wine on the simulator's
# pseudo-terminal: the line settings and time-outs another program left on
# COM5 are the same after korvanctl.exe used the port, whether it ended by
# itself or was stopped with Ctrl-C in the middle of an exchange. The port is
# compared as Windows reports it (port-settings.exe: the DCB and the
# time-outs). Wine keeps those settings in the terminal driver, set up here
# with stty; its termios cannot be compared whole, because every SetCommState
# of wine also sets raw-mode bits that no DCB field names (IGNBRK, CLOCAL,
# NOFLSH, VMIN), even when the DCB is the one it read.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

command -v stty >/dev/null || skip "stty not found"

# The port as another program might leave it: 9600 bit/s with XON/XOFF flow
# control both ways, nothing like what korvanctl.exe sets for the adapter.
leave_port_as_another_program_would() {
  stty -F "$com_link" 9600 ixon ixoff
}

# The port as Windows reports it, into the file named.
settings_into() {
  "$wine" "$bin/port-settings.exe" COM5 >"$1" 2>&1 </dev/null
  sed -i 's/\r$//' "$1"
}

same_settings() {
  settings_into "$work/after"
  diff "$work/before" "$work/after" | sed 's/^/  /'
  cmp -s "$work/before" "$work/after"
}

start_sim --firmware 0x2000 --mask 0x05
leave_port_as_another_program_would
settings_into "$work/before"
check "port-settings.exe reads the port at 9600 bit/s" grep -q "^speed 9600 " "$work/before"
echo "  found: $(cat "$work/before")"

run_exe korvanctl --port COM5 status
check "status reads the adapter" status_is 0
check "after status the port has the settings it was found with" same_settings

run_exe korvanctl --port COM5 on pin1
check "on switches the line" eval 'status_is 0 && out_has "mask 0x0d"'
check "after a switching the port has the settings it was found with" same_settings

# An adapter that sends each byte 300 ms apart keeps korvanctl.exe waiting
# for its reply; Ctrl-C (wine turns SIGINT into the console's Ctrl-C event)
# comes once the first request has reached the adapter, in that wait. Wine
# ends a process on Ctrl-C with status 0, so being stopped shows as ending
# at once with nothing printed: korvanctl.exe ending by itself always says
# what it found, on stdout or stderr.
start_sim --byte-delay-us 300000
leave_port_as_another_program_would
settings_into "$work/before"
"$wine" "$bin/korvanctl.exe" --port COM5 status >"$work/out" 2>"$work/err" </dev/null &
ctl_pid=$!
for _ in $(seq 200); do [ -s "$sim_log" ] && break; sleep 0.05; done
sleep 0.2
kill -INT "$ctl_pid" 2>/dev/null || true
stopped_in_the_exchange() {
  [ -s "$sim_log" ] || { echo "  no request reached the adapter"; return 1; }
  for _ in $(seq 40); do kill -0 "$ctl_pid" 2>/dev/null || break; sleep 0.05; done
  kill -0 "$ctl_pid" 2>/dev/null && { echo "  still running 2 s after Ctrl-C"; return 1; }
  wait "$ctl_pid" || true
  [ ! -s "$work/out" ] && [ ! -s "$work/err" ]
}
check "Ctrl-C stops korvanctl.exe in the middle of the exchange" stopped_in_the_exchange
check "after Ctrl-C the port has the settings it was found with" same_settings

finish
