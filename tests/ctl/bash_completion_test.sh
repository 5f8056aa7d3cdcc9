#!/usr/bin/env bash
# The bash completion of korvanctl, driven as bash drives it: COMP_WORDS and
# COMP_CWORD set, _korvanctl called, COMPREPLY read. Ports come from a stand-in
# korvanctl on PATH that lists two candidates; the line names offered are
# checked against the ones the real korvanctl --help prints.
# Usage: bash_completion_test.sh COMPLETION_FILE KORVANCTL
set -uo pipefail

completion=$1
korvanctl=$2
failures=0

stand_in=$(mktemp -d)
trap 'rm -rf "$stand_in"' EXIT
cat >"$stand_in/korvanctl" <<'LIST'
#!/bin/sh
[ "$1" = list ] || exit 2
echo "bridge /dev/ttyUSB7"
echo "hub    /dev/ttyACM3  error: /dev/ttyACM3: Permission denied"
LIST
chmod +x "$stand_in/korvanctl"
PATH="$stand_in:$PATH"

# shellcheck source=/dev/null
source "$completion"

# completes WORD... : the words as bash splits them, the last one being completed.
completes()
{
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _korvanctl
    printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
}

expect()
{
    local wanted=$1
    shift
    local got
    got=$(completes "$@")
    if [[ $got != "$wanted" ]]; then
        echo "FAIL: '$*' completes to '$got', expected '$wanted'"
        failures=$((failures + 1))
    fi
}

expect 'help list off on set status' korvanctl ''
expect 'set status' korvanctl s
expect '--json' korvanctl status --j
expect '--port --probe' korvanctl list --p
expect '--wait' korvanctl status --w
expect 'port: serial: usb:' korvanctl --adapter ''
expect 'pin1 pin15 pin9' korvanctl --adapter serial:A1 on p
expect '' korvanctl --wait ''
expect 'pin1 pin15 pin9' korvanctl --wait 2 on p
expect 'pin1 pin15 pin9' korvanctl --port /dev/pts/3 on p
expect 'DDL-CLK DDL-TX' korvanctl off pin1 DDL
expect 'K-LINE K-LINE-TX KLINE' korvanctl on K
expect '/dev/ttyACM3 /dev/ttyUSB7' korvanctl on --port ''
expect '/dev/ttyUSB7' korvanctl status --port = /dev/ttyU
expect '' korvanctl set ''
expect '' korvanctl --port = /dev/ttyUSB7 status ''

# The line names offered are exactly those the tool's help table names.
help_lines=$("$korvanctl" --help | sed -n '/^Lines/,/^[^ L]/p' | awk '/^  /{print $1}' | sort | tr '\n' ' ' | sed 's/ $//')
[[ -n $help_lines ]] || { echo "FAIL: no lines in korvanctl --help"; failures=$((failures + 1)); }
expect "$help_lines" korvanctl on ''

if ((failures)); then
    echo "$failures completion case(s) failed"
    exit 1
fi
echo "all completion cases passed"
