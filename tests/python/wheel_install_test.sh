#!/usr/bin/env bash
# The Linux wheel as a bench installs it: pip install --no-index into a
# fresh venv, then the package, with no KORVAN_LIBRARY and no PYTHONPATH,
# switches a simulated adapter through the library the wheel carries, and
# pytest in the venv finds the plugin through the wheel's entry point.
# Usage: wheel_install_test.sh WHEEL KORVAN_SIM
set -euo pipefail
wheel=$1 korvan_sim=$2
[ -f "$wheel" ] || { echo "no wheel at $wheel (cmake --build build --target korvan_wheel)"; exit 1; }
python=/usr/bin/python3
"$python" -c 'import venv, ensurepip' 2>/dev/null || { echo "SKIPPED: no venv with pip (apt-get install python3-venv)"; exit 77; }

work=$(mktemp -d)
sim=""
trap '[ -z "$sim" ] || kill "$sim" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
"$korvan_sim" --firmware 0x2000 --link "$work/korvan" >/dev/null &
sim=$!
for _ in $(seq 100); do [ -L "$work/korvan" ] && break; sleep 0.05; done

# The sanitizers' runtime cannot come after the venv's Python has started.
unset KORVAN_LIBRARY PYTHONPATH LD_PRELOAD
"$python" -m venv --system-site-packages "$work/venv"
"$work/venv/bin/python" -m pip install --quiet --no-index --no-cache-dir "$wheel"
cd "$work"
"$work/venv/bin/python" - "$work/korvan" <<'PY'
import sys
from pathlib import Path

import korvan

loaded = Path(korvan._native.lib()._name)
assert loaded.parent == Path(korvan.__file__).parent, f"loaded {loaded}, not the wheel's library"
with korvan.open(port=sys.argv[1]) as adapter:
    assert adapter.on("pin9", "kline") == 0x06, adapter.status()
    print(f"korvan {korvan.__version__} from the wheel, library {loaded.name}: {adapter.status()}")
PY
help=$("$work/venv/bin/python" -m pytest --help </dev/null)
grep -q -- --korvan-adapter <<<"$help" || { echo "pytest in the venv does not find the plugin"; exit 1; }
echo "pytest in the venv finds the plugin"
