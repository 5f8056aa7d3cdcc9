# bash completion for korvanctl.
#
# Completes the command, the options, the line names after on and off, the kinds
# of selector after --adapter, and after --port the ports korvanctl itself lists
# as adapter candidates (falling back to file names, for a port discovery does
# not list). The words before the
# cursor are scanned once to find the command, so options may stand anywhere.

_korvanctl_ports()
{
    # `korvanctl list` prints "VARIANT PORT ..." per candidate and talks to no port.
    "$1" list 2>/dev/null | while IFS=$' \t' read -r _ port _; do
        [[ $port == /* || $port == COM* ]] && printf '%s\n' "$port"
    done
}

_korvanctl()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='--port --adapter --wait --probe --json --help --version'
    local lines='pin15 kline pin1 pin9 ddl-tx ddl-clk'
    COMPREPLY=()

    # "--port=DEVICE" reaches here as the words "--port", "=", "DEVICE".
    if [[ $cur == = && $prev == --port ]]; then
        prev=--port
        cur=
    elif [[ $prev == = && $COMP_CWORD -ge 2 && ${COMP_WORDS[COMP_CWORD - 2]} == --port ]]; then
        prev=--port
    fi
    # Seconds are the user's to type.
    if [[ $prev == --wait || ($prev == = && ${COMP_WORDS[COMP_CWORD - 2]} == --wait) || ($cur == = && $prev == --wait) ]]; then
        return 0
    fi
    # A selector starts with the kind of identity it names; the rest is what list printed.
    if [[ $prev == --adapter ]]; then
        COMPREPLY=($(compgen -W 'serial: usb: port:' -- "$cur"))
        compopt -o nospace 2>/dev/null
        return 0
    fi
    if [[ $prev == --port ]]; then
        local IFS=$'\n'
        COMPREPLY=($(compgen -W "$(_korvanctl_ports "${COMP_WORDS[0]}")" -- "$cur"))
        if ((${#COMPREPLY[@]} == 0)); then
            compopt -o filenames 2>/dev/null
            COMPREPLY=($(compgen -f -- "$cur"))
        fi
        return 0
    fi

    local command= i
    for ((i = 1; i < COMP_CWORD; i++)); do
        case ${COMP_WORDS[i]} in
        --port | --adapter | --wait) ((i++)) ;;
        =) ;;
        -*) ;;
        *)
            [[ ${COMP_WORDS[i - 1]} == = ]] || { command=${COMP_WORDS[i]}; break; }
            ;;
        esac
    done

    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return 0
    fi
    case $command in
    '') COMPREPLY=($(compgen -W 'list status on off set help' -- "$cur")) ;;
    on | off)
        # Started in capitals: the names as the pictures print them.
        [[ $cur == [A-Z]* ]] && lines="${lines^^} K-LINE K-LINE-TX"
        COMPREPLY=($(compgen -W "$lines" -- "$cur"))
        ;;
    esac
    return 0
}

complete -F _korvanctl korvanctl
