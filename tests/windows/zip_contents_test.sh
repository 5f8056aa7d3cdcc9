#!/usr/bin/env bash
# The Windows zip, made by CPack from the build: the programs, the README,
# the hub adapter's driver file and the licence of the fonts switchdesk.exe
# carries, under one folder named after the package, and nothing else. The
# README is the one for Windows technicians: text with Windows line ends in
# ASCII (or UTF-8 that says so with a byte-order mark, for older Notepad),
# that names no file the zip lacks, tells of every program, and holds
# nothing of the Linux set-up or of the developers' tree.
# Usage: zip_contents_test.sh BUILD_DIR PROGRAM...
set -euo pipefail
build_dir=$1
shift
command -v unzip >/dev/null || { echo "SKIPPED: unzip is not installed"; exit 77; }

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
(cd "$build_dir" && cpack -G ZIP -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
zips=("$out"/korvan-switchdesk-*-win64.zip)
[ -f "${zips[0]}" ] || { echo "no korvan-switchdesk-<version>-win64.zip in:"; ls "$out"; exit 1; }
echo "made ${zips[0]##*/}"

top=$(basename "${zips[0]}" .zip)
expected=$(printf '%s\n' "$top/README.txt" "$top/FONTS-LICENSE.txt" "${@/#/$top/}" | sort)
listed=$(unzip -Z1 "${zips[0]}" | grep -v '/$' | sort)
if [ "$listed" != "$expected" ]; then
  echo "the zip holds:"; echo "$listed"
  echo "expected:"; echo "$expected"
  exit 1
fi
echo "holds $(echo "$listed" | tr '\n' ' ')"

readme=$(unzip -p "${zips[0]}" "$top/README.txt")
if printf '%s' "$readme" | grep -qv $'\r$'; then
  echo "README.txt has lines without CR LF"
  exit 1
fi
# Each link target, as Markdown writes it, must be a web address or a file of the zip.
while read -r target; do
  case $target in
    http://* | https://*) ;;
    *) if ! grep -qxF "$top/$target" <<<"$listed"; then echo "README.txt links $target, which the zip lacks"; exit 1; fi ;;
  esac
done < <(printf '%s' "$readme" | grep -o '\](\([^)]*\))' | sed 's/^](\(.*\))$/\1/')
# A program the zip holds is one its README tells of.
for program in "$@"; do
  case $program in
    *.exe) grep -qF "$program" <<<"$readme" || { echo "README.txt does not tell of $program"; exit 1; } ;;
  esac
done
if LC_ALL=C grep -q $'[\x80-\xff]' <<<"$readme" && [ "$(head -c 3 <<<"$readme" | od -An -tx1 | tr -d ' ')" != efbbbf ]; then
  echo "README.txt is UTF-8 without a byte-order mark"
  exit 1
fi
# A file it names, with \ or / between folders, is one of the zip, or one of the two packages.
while read -r named; do
  named=${named//\\//}
  case $named in
    korvan-switchdesk-\<version\>-win64.msi | korvan-switchdesk-\<version\>-win64.zip) continue ;;
  esac
  if ! grep -q -- "^$top/\(.*/\)\?${named//./\\.}\$" <<<"$listed"; then
    echo "README.txt names $named, which the zip lacks"
    exit 1
  fi
done < <(printf '%s' "$readme" | grep -oE '[A-Za-z0-9_<>\\/.-]+\.(exe|dll|txt|inf|h|lib|cmake|md|png|sh|py|whl|json|msi|zip)\b' | grep -v '^%' | sort -u)
# Nothing of the Linux set-up, of the developers' tree or of Markdown.
linux=$(printf '%s' "$readme" | grep -nE 'Linux|/dev/|apt-get|sudo|udev|dialout|systemd|scripts/|build/|HACKING|```|\]\(' || true)
if [ -n "$linux" ]; then
  echo "README.txt holds what has no place on Windows:"; echo "$linux"
  exit 1
fi
echo "README.txt: CR LF line ends, ASCII, names only files of the zip, every program told of, no Linux set-up"
