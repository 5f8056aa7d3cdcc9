#!/usr/bin/env bash
# Runs the README's korvanctl examples against a freshly started simulated
# adapter and compares what they print with what the README shows, so the
# documentation cannot drift from the tool. Examples that name the simulated
# adapter's port (/tmp/korvan) are run; the others need real hardware.
set -euo pipefail
readme=$1 korvanctl=$2 korvan_sim=$3

work=$(mktemp -d)
sim_pid=""
trap '[ -n "$sim_pid" ] && kill "$sim_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
"$korvan_sim" --link "$work/korvan" >/dev/null &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/korvan" ] && break; sleep 0.1; done

# One file pair per example: the command line, and the lines printed under it.
awk -v dir="$work" '
  /^\$ korvanctl .*\/tmp\/korvan/ { n++; sub(/^\$ korvanctl /, ""); print > (dir "/cmd" n); printf "" > (dir "/want" n); inside = 1; next }
  inside && (/^$/ || /^```/ || /^\$ /) { inside = 0 }
  inside { print > (dir "/want" n) }
' "$readme"

examples=0 failed=0
for cmd in "$work"/cmd*; do
  n=${cmd##*/cmd}
  read -r -a args < <(sed "s#/tmp/korvan#$work/korvan#g" "$cmd")
  "$korvanctl" "${args[@]}" | sed "s#$work/korvan#/tmp/korvan#g" > "$work/got$n" || true
  examples=$((examples + 1))
  if ! diff -u "$work/want$n" "$work/got$n"; then
    echo "example $n differs: korvanctl $(cat "$cmd")"
    failed=$((failed + 1))
  fi
done
[ "$examples" -gt 0 ] || { echo "no examples found in $readme"; exit 1; }
echo "$((examples - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
