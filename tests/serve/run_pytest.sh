#!/usr/bin/env bash
# The service's API, security and page tests: pytest against korvan-serve
# serving simulated adapters (see conftest.py). Runs the first Python 3 that
# has pytest. pytest's own status is passed on, except that collecting no
# test at all (status 5) fails with a message: a suite that vanished has not
# passed.
# Usage: run_pytest.sh KORVAN_SERVE KORVAN_SIM TEST_DIR [PYTEST_ARGS...]
set -euo pipefail
export KORVAN_SERVE=$1 KORVAN_SIM=$2
test_dir=$3
shift 3

source "$(dirname "$0")/../support/python_with_pytest.sh"
[ -n "$python" ] || { echo "SKIPPED: no python3 with pytest (apt-get install python3-pytest)"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export PYTHONDONTWRITEBYTECODE=1
status=0
(cd "$work" && "$python" -m pytest -p no:cacheprovider -q -rs "$test_dir" "$@" </dev/null) || status=$?
if [ "$status" -eq 5 ]; then
    echo "pytest collected no tests from $test_dir"
    exit 1
fi
exit "$status"
