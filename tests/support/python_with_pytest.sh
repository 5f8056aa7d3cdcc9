# Sourced by the test scripts that run pytest: sets python to the first
# Python 3 that has pytest and the modules named in python_needs, if set
# (the Debian one when another python3 comes first in PATH), or to empty
# text when none has them. Puts this folder's Python helpers on PYTHONPATH.
python=""
for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c "import pytest${python_needs:+, $python_needs}" 2>/dev/null; then
        python=$candidate
        break
    fi
done
export PYTHONPATH=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)${PYTHONPATH:+:$PYTHONPATH}
