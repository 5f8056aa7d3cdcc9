#!/bin/sh
# The korvan-serve unit as the package installs it, checked by systemd's own
# tools: "systemd-analyze verify" finds nothing to say about it, alone or with
# the token drop-in of the examples (their settings, specifiers and the
# program they start), and "systemd-analyze security" rates its exposure
# MEDIUM or better. Skips where systemd-analyze is missing or cannot run; a
# verify that cannot run where security can is passed over with a note.
# Usage: service_unit_hardening_test.sh BUILD_DIR
set -eu
build=$1
skip() { echo "SKIPPED: $*"; exit 77; }
command -v systemd-analyze >/dev/null || skip "systemd-analyze is not installed (apt-get install systemd)"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
DESTDIR="$stage/root" cmake --install "$build" --prefix /usr >/dev/null
unit=$(find "$stage/root/lib/systemd/system" "$stage/root/usr/lib/systemd/system" -name korvan-serve.service 2>/dev/null | head -1)
[ -n "$unit" ] || { echo "no korvan-serve.service installed" >&2; exit 1; }
drop_in="$stage/root/usr/share/doc/korvan-switchdesk/examples/korvan-serve-token.conf"
[ -f "$drop_in" ] || { echo "no korvan-serve-token.conf among the examples" >&2; exit 1; }

# A unit that is right by every measure tells whether the tool works here.
sh=$(command -v sh)
printf '[Unit]\nDescription=probe\n[Service]\nExecStart=%s -c :\n' "$sh" >"$stage/probe.service"

systemd-analyze security --offline=true "$stage/probe.service" 2>&1 | grep -q 'Overall exposure level' ||
  skip "systemd-analyze security --offline=true does not run here: $(systemd-analyze security --offline=true "$stage/probe.service" 2>&1 | tail -1)"

failed=0
if probe=$(systemd-analyze verify --man=no "$stage/probe.service" 2>&1) && [ -z "$probe" ]; then
  # verify wants the program the unit starts to exist, and reads drop-ins
  # from the folder beside the unit it is given.
  mkdir -p "$stage/verify/korvan-serve.service.d"
  sed "s|^ExecStart=/usr/bin/korvan-serve |ExecStart=$stage/root/usr/bin/korvan-serve |" "$unit" >"$stage/verify/korvan-serve.service"
  man=--man=no
  if command -v man >/dev/null && [ -f "$stage/root/usr/share/man/man1/korvan-serve.1.gz" ]; then
    man=--man=yes
    MANPATH="$stage/root/usr/share/man"
    export MANPATH
  fi
  for with in "" "$drop_in"; do
    rm -f "$stage/verify/korvan-serve.service.d/"*
    [ -z "$with" ] || cp "$with" "$stage/verify/korvan-serve.service.d/token.conf"
    what="the unit${with:+ with the token drop-in}"
    if report=$(systemd-analyze verify "$man" "$stage/verify/korvan-serve.service" 2>&1) && [ -z "$report" ]; then
      echo "ok: systemd-analyze verify $man: nothing to say about $what"
    else
      echo "FAILED: systemd-analyze verify $man on $what:"
      echo "$report"
      failed=1
    fi
  done
else
  echo "note: systemd-analyze verify does not run here, so it was not asked: $probe"
fi

report=$(systemd-analyze security --offline=true "$unit" 2>&1) || true
# "→ Overall exposure level for korvan-serve.service: 1.5 OK 🙂"
overall=$(echo "$report" | grep 'Overall exposure level' || true)
echo "${overall:-no rating in: $report}"
case $(echo "$overall" | sed -n 's/.*: [0-9.]* \([A-Z]*\).*/\1/p') in
  SAFE | OK | MEDIUM) ;;
  *)
    echo "FAILED: the unit's exposure is rated worse than MEDIUM; its findings:"
    echo "$report" | grep '^✗' || echo "$report"
    failed=1
    ;;
esac
exit "$failed"
