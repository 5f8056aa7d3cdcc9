#!/usr/bin/env bash
# korvan.labgrid under Debian's python3-labgrid: pytest against simulated
# adapters and korvan-serve (see conftest.py), over the library of this build.
# Runs the first Python 3 that has both pytest and labgrid. pytest's own status is passed on,
# except that collecting no test at all (status 5) fails with a message: a
# suite that vanished has not passed.
# Usage: run_pytest.sh LIBRARY KORVAN_SIM KORVAN_SERVE PYTHON_SOURCE_DIR README TEST_DIR
set -euo pipefail
library=$1 korvan_sim=$2 korvan_serve=$3 python_dir=$4 readme=$5 test_dir=$6

python_needs=labgrid
source "$(dirname "$0")/../support/python_with_pytest.sh"
[ -n "$python" ] || { echo "SKIPPED: no python3 with pytest and labgrid (apt-get install python3-pytest python3-labgrid)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source "$(dirname "$0")/../lib/sanitized_library.sh"
preload_sanitizer_runtime "$library"
export KORVAN_LIBRARY=$library KORVAN_SIM=$korvan_sim KORVAN_SERVE=$korvan_serve KORVAN_README=$readme
export PYTHONPATH=$python_dir${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1
# A place named outside would become the lease's holder.
unset LG_PLACE LG_ENV
status=0
(cd "$work" && "$python" -m pytest -p no:cacheprovider -q -rs "$test_dir" </dev/null) || status=$?
if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests from $test_dir"
    exit 1
fi
exit "$status"
