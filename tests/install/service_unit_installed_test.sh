#!/bin/sh
# The korvan-serve unit lands where systemd reads it and starts the program
# where the same install put it, for the package's prefix and others alike;
# the token drop-in among the examples is the one the manual page shows.
# Usage: service_unit_installed_test.sh BUILD_DIR MAN_PAGE_SOURCE
set -eu
build=$1 man_page=$2
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for prefix in /usr /usr/local /opt/korvan; do
  rm -rf "$stage/root"
  DESTDIR="$stage/root" cmake --install "$build" --prefix "$prefix" >/dev/null
  unit=
  for dir in /lib/systemd/system /usr/lib/systemd/system; do
    [ -f "$stage/root$dir/korvan-serve.service" ] && unit="$stage/root$dir/korvan-serve.service"
  done
  if [ -z "$unit" ]; then
    echo "prefix $prefix: the unit is not under /lib/systemd/system or /usr/lib/systemd/system:" >&2
    find "$stage/root" -name '*.service' >&2
    exit 1
  fi
  start=$(grep '^ExecStart=' "$unit")
  case $start in
    "ExecStart=$prefix/bin/korvan-serve "*) ;;
    *) echo "prefix $prefix: the unit starts '$start', not $prefix/bin/korvan-serve" >&2; exit 1 ;;
  esac
  if [ ! -x "$stage/root$prefix/bin/korvan-serve" ]; then
    echo "prefix $prefix: $prefix/bin/korvan-serve, which the unit starts, is not installed" >&2
    exit 1
  fi
done
echo "the unit is installed where systemd reads it and starts the installed program, for every prefix"

drop_in="$stage/root/opt/korvan/share/doc/korvan-switchdesk/examples/korvan-serve-token.conf"
[ -f "$drop_in" ] || { echo "the token drop-in is not among the examples" >&2; exit 1; }
grep -v -e '^#' -e '^$' "$drop_in" | while IFS= read -r line; do
  grep -qxF "$line" "$man_page" || { echo "the manual page does not show the drop-in's line: $line" >&2; exit 1; }
done
echo "the manual page shows the token drop-in as the examples hold it"
