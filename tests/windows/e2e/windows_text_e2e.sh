#!/usr/bin/env bash
# Text of the Windows programs under wine, as a user in any language sees it:
# a port name in another script reaches the system and comes back whole, on a
# console (wine's, on a pseudo-terminal made by script) as in a file, where it
# is UTF-8, and so does a registry PortName in other scripts; a system message in the user's language (wine's Russian, from a
# locale made here) is UTF-8 in a file; help comes for /? as for --help, with
# the same CR LF line ends from both programs; --port= without a value says
# so; a line name with an accent is echoed as typed. With a display, a very
# long --port leaves switchdesk.exe's message box on the screen.
set -euo pipefail
source "$(dirname "$0")/wine_e2e.sh"

# Wine reads the words of a command line in the locale's encoding.
export LC_ALL=C.UTF-8

# raw NAME [arguments]: as run_exe, but the output kept byte for byte.
raw() {
  local program="$bin/$1.exe"
  shift
  status=0
  "$wine" "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
}

only_crlf_lines() { # every line of the file ends with CR LF, and there are lines
  [ -s "$1" ] && ! grep -q $'[^\r]$' "$1" && ! grep -q '^$' "$1"
}

# --- Help: /? as --help, CR LF from both programs
for program in korvanctl switchdesk; do
  [ -f "$bin/$program.exe" ] || continue
  raw "$program" --help
  cp "$work/out" "$work/help"
  check "$program.exe --help ends every line with CR LF" eval 'status_is 0 && only_crlf_lines "$work/help"'
  raw "$program" /?
  check "$program.exe /? prints the same help" eval 'status_is 0 && cmp -s "$work/out" "$work/help"'
done

# --- --port= without a value
raw korvanctl --port= status
check "korvanctl.exe --port= says a device is missing (exit 2)" eval 'status_is 2 && grep -q -- "--port needs a DEVICE" "$work/err"'
if [ -f "$bin/switchdesk.exe" ]; then
  raw switchdesk --port=
  check "switchdesk.exe --port= says the value is missing (exit 1)" \
    eval 'status_is 1 && grep -q -- "Missing value after '"'"'--port='"'"'" "$work/err"'
fi

# --- Names in other scripts, in files: UTF-8
port='COMÄЖ9'
raw korvanctl --port "$port" status
check "a port name in other scripts is opened as given and named in UTF-8 (exit 4)" \
  eval 'status_is 4 && grep -q "^korvanctl: cannot open the port: $port: " "$work/err"'
raw korvanctl on pín15
check "a line name with an accent is echoed as typed" \
  eval 'status_is 2 && grep -q "^korvanctl: unknown line '"'"'pín15'"'"'; did you mean '"'"'pin15'"'"'?" "$work/err"'
raw korvanctl --port '\\.\COM99' status
check "a device path is printed as it is, not quoted for a shell" \
  eval 'status_is 4 && grep -q "^korvanctl: cannot open the port: \\\\\\\\\\.\\\\COM99: " "$work/err"'

# --- A PortName in other scripts, from the registry to the report
bridge_name='USBSERIAL#VID_0403+PID_6001+KTEXT01#0000#{86e0d1e0-8089-11d0-9ce4-08003e301f73}'
ready="$work/device-ready"
"$wine" "$bin/device-stand-in.exe" "$bridge_name" "$port" "Z:${ready//\//\\}" >"$work/stand-in.out" 2>&1 </dev/null &
stand_in_pid=$!
for _ in $(seq 100); do [ -e "$ready" ] || ! kill -0 "$stand_in_pid" 2>/dev/null && break; sleep 0.1; done
if [ -e "$ready" ]; then
  raw korvanctl list
  check "list names a registry PortName in other scripts as it is stored, in UTF-8" \
    eval 'status_is 0 && grep -q "^bridge *$port  serial KTEXT01  .*"$'"'"'\r$'"'"' "$work/out"'
  raw korvanctl --json list
  check "list --json gives it as UTF-8 too, not as escapes" \
    eval 'status_is 0 && grep -q "\"port\":\"$port\"" "$work/out"'
  # The stand-in ends, removing its registry key, once its ready file is gone.
  rm -f "$ready"
  for _ in $(seq 50); do kill -0 "$stand_in_pid" 2>/dev/null || break; sleep 0.1; done
else
  check "device-stand-in.exe makes the device" false
  cat "$work/stand-in.out"
fi
stop_background "$stand_in_pid"

# --- The same name on a console: wine's console on a pseudo-terminal
if command -v script >/dev/null; then
  script -qec "'$wine' '$bin/korvanctl.exe' --port '$port' status" /dev/null </dev/null >"$work/tty" 2>&1 || true
  # wine's console draws with cursor controls; the text is what is left.
  sed -i 's/\x1b\[[?0-9;]*[A-Za-z]//g' "$work/tty"
  check "on a console the port name shows as given" grep -q "$port: " "$work/tty"
else
  echo "skipped: no script(1) to give wine a console"
fi

# --- The system's words in another language: Russian, from a locale made here
mkdir -p "$work/locales"
if localedef -i ru_RU -f UTF-8 "$work/locales/ru_RU.UTF-8" >/dev/null 2>&1 || [ -d "$work/locales/ru_RU.UTF-8" ]; then
  status=0
  LOCPATH="$work/locales" LC_ALL=ru_RU.UTF-8 "$wine" "$bin/korvanctl.exe" --port COM99 status \
    >"$work/out" 2>"$work/err" </dev/null || status=$?
  # Cyrillic letters are the two-byte UTF-8 sequences led by D0 or D1.
  check "a system message in Russian is written as valid UTF-8 with its Cyrillic letters" \
    eval 'status_is 4 && iconv -f UTF-8 -t UTF-8 "$work/err" >/dev/null && LC_ALL=C grep -q $'"'"'COM99: .*[\xd0\xd1]'"'"' "$work/err"'
else
  echo "skipped: no ru_RU locale source to make a Russian locale from (Debian package locales)"
fi

# --- A very long --port: the message box stays on the screen
if [ -f "$bin/switchdesk.exe" ] && [ -n "${DISPLAY:-}" ] && command -v xdotool >/dev/null; then
  long_port="COM$(printf 'X%.0s' $(seq 3000))9"
  "$wine" "$bin/switchdesk.exe" --port "$long_port" >"$work/desk.out" 2>&1 </dev/null &
  desk_pid=$!
  shown=""
  for _ in $(seq 30); do
    if "$wine" "$bin/window-probe.exe" message >"$work/probe" 2>/dev/null </dev/null; then
      shown=yes
      break
    fi
    sleep 0.5
  done
  sed -i 's/\r$//' "$work/probe"
  read -r ok_x ok_y <<<"$(sed -n 's/^ok=//p' "$work/probe")"
  screen_w=$(xdotool getdisplaygeometry | cut -d' ' -f1)
  check "the message box for a 3,000-character port shows, its OK button on the screen" \
    eval '[ -n "$shown" ] && [ "${ok_x:-99999}" -lt "$screen_w" ] && [ "${ok_x:--1}" -ge 0 ]'
  # The box's text, one line per line of text (the probe reads it in the ANSI
  # code page, so the ellipsis between the ends may show as another character).
  sed -n 's/^text=//p' "$work/probe" >"$work/box"
  check "its text names the port by its two ends, in lines of a readable length" \
    eval 'LC_ALL=C grep -q "COMXXXX.*XXX9: " "$work/box" && [ "$(LC_ALL=C wc -L <"$work/box")" -lt 200 ]'
  [ -n "$shown" ] && xdotool mousemove "$ok_x" "$ok_y" click 1 2>/dev/null
  stop_background "$desk_pid"
else
  echo "skipped: the long-port message box needs switchdesk.exe and an X display with xdotool"
fi

finish
