# Sourced by the test scripts that run pytest: sets python to the first
# Python 3 that has pytest (the Debian one when another python3 comes first in
# PATH), or to empty text when none has it.
python=""
for candidate in python3 /usr/bin/python3; do
    if command -v "$candidate" >/dev/null && "$candidate" -c 'import pytest' 2>/dev/null; then
        python=$candidate
        break
    fi
done
