# Sourced by the end-to-end tests of the Windows programs: reads their common
# arguments, and gives them the simulated adapter on COM5 of the wine prefix
# and a way to run a program under wine.
#
# Wine's output is always written to files: the services a wine program starts
# inherit its descriptors, so a pipe from wine would not close when the
# program ends. Each check prints one "ok"/"FAILED" line; the script's status
# is 1 when any failed, 77 (skipped) when wine or the simulator is missing.

wine="" sim="" bin=""
while [ $# -gt 0 ]; do
  case $1 in
    --wine) wine=$2; shift 2 ;;
    --sim) sim=$2; shift 2 ;;
    --bin) bin=$2; shift 2 ;;
    *) echo "unknown argument $1" >&2; exit 2 ;;
  esac
done

skip() { echo "SKIPPED: $*"; exit 77; }
[ -n "$wine" ] && [ -x "$wine" ] || skip "wine64 not found"
[ -x "$sim" ] || skip "no korvan-sim at '$sim': build the Linux programs first (cmake --build --preset default)"
export WINEDEBUG=${WINEDEBUG:--all}
# The prefix of the Windows build, unless the caller chose one.
export WINEPREFIX=${WINEPREFIX:-$(cd "$bin/.." && pwd)/wineprefix}
# The simulator's slave is opened as COM5 through a link wine reads at once
# (a port registered under HKLM\Software\Wine\Ports would need a restart of
# the wine server).
com_link="$WINEPREFIX/dosdevices/com5"

work=$(mktemp -d)
sim_pid=""
failures=0

# stop_background PID: ends a program this script started, if it still runs.
stop_background() {
  [ -n "$1" ] || return 0
  kill "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

stop_sim() {
  stop_background "$sim_pid"
  sim_pid=""
}
trap 'stop_sim; rm -rf "$work"' EXIT

# start_sim [korvan-sim options]: a fresh simulated adapter on $com_link, answering
# at any speed (wine sets a pty to 38,400 bit/s whatever it is asked), its
# frames logged to $sim_log.
start_sim() {
  stop_sim
  [ -d "$WINEPREFIX/dosdevices" ] || mkdir -p "$WINEPREFIX/dosdevices"
  sim_log="$work/frames.log"
  log_mark=0
  "$sim" --speeds any --link "$com_link" --log "$sim_log" "$@" >"$work/sim.out" 2>&1 &
  sim_pid=$!
  for _ in $(seq 50); do [ -L "$com_link" ] && return 0; sleep 0.1; done
  echo "korvan-sim did not start:"; cat "$work/sim.out"
  exit 1
}

# run_exe NAME [arguments]: runs $bin/NAME.exe under wine; its output goes to
# $work/out and $work/err, its exit status to $status.
run_exe() {
  local program="$bin/$1.exe"
  shift
  status=0
  "$wine" "$program" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  # wine's console ends lines with CR LF
  sed -i 's/\r$//' "$work/out" "$work/err"
}

check() { # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    if [ -f "$work/out" ]; then
      echo "  stdout of the last program run:"; sed 's/^/    /' "$work/out"
      echo "  stderr:"; sed 's/^/    /' "$work/err"
    fi
    failures=$((failures + 1))
  fi
}

status_is() { [ "$status" -eq "$1" ]; }
out_has() { grep -qx -- "$1" "$work/out"; }
err_has() { grep -q -- "$1" "$work/err"; }
# The bytes (hex, as the simulator logs them) of each frame received since the
# last mark_log, one a line. The log is only ever appended to by the simulator.
frames() { tail -n +"$((log_mark + 1))" "$sim_log" | cut -d' ' -f3-; }
mark_log() { log_mark=$(wc -l <"$sim_log"); }

finish() {
  if [ "$failures" -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all checks passed"
}
