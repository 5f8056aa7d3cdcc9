#!/usr/bin/env bash
# The Python package and its pytest plugin, tested by pytest against two
# simulated adapters, over the library of this build. Runs the first Python 3
# that has pytest (the Debian one when another python3 comes first in PATH).
# pytest's own status is passed on, except that collecting no test at all
# (status 5) fails with a message: a suite that vanished has not passed.
# Usage: run_pytest.sh LIBRARY KORVAN_SIM PYTHON_SOURCE_DIR TEST_DIR
set -euo pipefail
library=$1 korvan_sim=$2 python_dir=$3 test_dir=$4

source "$(dirname "$0")/../support/python_with_pytest.sh"
[ -n "$python" ] || { echo "SKIPPED: no python3 with pytest (apt-get install python3-pytest)"; exit 77; }

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
start_sim() {
    local link=$1
    shift
    "$korvan_sim" "$@" --link "$link" >/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -L "$link" ] && return; sleep 0.05; done
    echo "the simulated adapter did not start"
    exit 1
}
start_sim "$work/korvan" --firmware 0x2000
start_sim "$work/old" --firmware 0x0105

source "$(dirname "$0")/../lib/sanitized_library.sh"
preload_sanitizer_runtime "$library"
export KORVAN_LIBRARY=$library KORVAN_SIM_PORT=$work/korvan KORVAN_OLD_SIM_PORT=$work/old
export PYTHONPATH=$python_dir${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1
unset KORVAN_ADAPTER KORVAN_PORT
status=0
(cd "$work" && "$python" -m pytest -p no:cacheprovider -q --durations=5 "$test_dir" </dev/null) || status=$?
if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests from $test_dir"
    exit 1
fi
exit "$status"
