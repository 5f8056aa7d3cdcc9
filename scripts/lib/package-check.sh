#!/usr/bin/env bash
# Builds the Debian packages from build/ with CPack and checks it with the
# distribution's own validators: lintian --pedantic on the .deb, and on the
# files it holds appstreamcli validate-tree (metainfo, desktop entry and icons
# together, after validate on the metainfo alone) and desktop-file-validate. An error or a warning from any of them
# fails the check; informational and pedantic notes are printed for the reader.
# Usage: package-check.sh [BUILD_DIR]   (default: build/ of this project)
set -euo pipefail

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build_dir=$(cd "${1:-$project_root/build}" && pwd)
package_dir=$build_dir/package
failed=0

rm -rf "$package_dir"
mkdir -p "$package_dir"
echo "== cpack"
if ! cpack --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$package_dir/cpack.log" 2>&1; then
    cat "$package_dir/cpack.log"
    exit 1
fi
# The desk's package and the library's split packages (libkorvan1,
# libkorvan-dev, python3-korvan): each is checked, and their files are
# validated together as they would lie once all are installed.
mapfile -t debs < <(find "$package_dir" -maxdepth 1 -name '*.deb' | sort)
[ "${#debs[@]}" -gt 0 ] || { echo "cpack made no .deb"; exit 1; }
printf '%s\n' "${debs[@]}"

echo "== lintian --pedantic"
lintian --pedantic --display-info --fail-on error,warning "${debs[@]}" || failed=1

files=$package_dir/root
for deb in "${debs[@]}"; do
    dpkg-deb -x "$deb" "$files"
done

# appstreamcli's exit status counts infos as failures in some versions and
# not in others; its E: and W: lines are what decide.
appstream_check() {
    echo "== appstreamcli $*"
    local report
    report=$(appstreamcli "$@" 2>&1) || true
    echo "$report"
    if grep -qE '^[EW]: ' <<<"$report" || ! grep -q 'successful' <<<"$report"; then
        failed=1
    fi
}
for metainfo in "$files"/usr/share/metainfo/*.xml; do
    appstream_check validate --pedantic --no-net "$metainfo"
done
appstream_check validate-tree --pedantic --no-net "$files"

echo "== desktop-file-validate"
for entry in "$files"/usr/share/applications/*.desktop; do
    report=$(desktop-file-validate "$entry" 2>&1) || failed=1
    if [ -n "$report" ]; then
        echo "$report"
        failed=1
    fi
done

if [ "$failed" -ne 0 ]; then
    echo "package check: the validators above found errors or warnings"
    exit 1
fi
echo "package check: no errors, no warnings"
