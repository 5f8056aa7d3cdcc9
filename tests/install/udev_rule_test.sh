#!/bin/sh
# The udev rule lands where udev reads it, for the package's prefix and for
# the default one alike.
# Usage: udev_rule_test.sh BUILD_DIR
set -eu
build=$1
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
for prefix in /usr /usr/local /opt/korvan; do
  rm -rf "$stage/root"
  DESTDIR="$stage/root" cmake --install "$build" --prefix "$prefix" >/dev/null
  if [ ! -f "$stage/root/usr/lib/udev/rules.d/60-korvan-switchdesk.rules" ] && [ ! -f "$stage/root/lib/udev/rules.d/60-korvan-switchdesk.rules" ]; then
    echo "prefix $prefix: the rule is not under /usr/lib/udev/rules.d:" >&2
    find "$stage/root" -name '*.rules' >&2
    exit 1
  fi
done
echo "the rule is installed to udev's own folder for every prefix"
