#!/usr/bin/env bash
# libkorvan as a bench uses it: installed (into a scratch DESTDIR, as a
# package would put it), found through pkg-config and through its CMake
# package, linked by a C99 program that includes korvan.h and nothing else of
# ours, and run against two simulated adapters. Also checks the shared
# object's soname, that it exports korvan_* names only, and that pytest finds
# the installed Python package's plugin through its entry point alone.
# The README's C example is built the same way, so it cannot drift.
# Usage: installed_library_test.sh BUILD_DIR KORVAN_SIM TEST_SOURCE_DIR README
set -euo pipefail
build_dir=$1 korvan_sim=$2 source_dir=$3 readme=$4
for tool in cc c++ pkg-config objdump nm; do
    command -v "$tool" >/dev/null || { echo "SKIPPED: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; rm -rf "$work"' EXIT
root=$work/root

for component in libkorvan libkorvan-dev python3-korvan; do
    DESTDIR=$root cmake --install "$build_dir" --prefix /usr --component "$component" >/dev/null
done
pc=$(find "$root" -name korvan.pc -print -quit)
[ -n "$pc" ] || { echo "no korvan.pc installed"; exit 1; }
libdir=$(dirname "$(dirname "$pc")")
echo "installed into $libdir"

soname=$(objdump -p "$libdir/libkorvan.so.1" | awk '/SONAME/ {print $2}')
[ "$soname" = libkorvan.so.1 ] || { echo "soname is '$soname', not libkorvan.so.1"; exit 1; }
foreign=$(nm -D --defined-only "$libdir/libkorvan.so.1" | awk '$2 != "A" {print $3}' | grep -v '^korvan_' || true)
[ -z "$foreign" ] || { echo "exported besides korvan_*:"; echo "$foreign" | head; exit 1; }
echo "soname $soname, $(nm -D --defined-only "$libdir/libkorvan.so.1" | grep -c ' korvan_') korvan_* exports and nothing else"

grep -qx 'includedir=${prefix}/include' "$pc" || { echo "korvan.pc does not say includedir=\${prefix}/include:"; cat "$pc"; exit 1; }
export PKG_CONFIG_LIBDIR=$libdir/pkgconfig PKG_CONFIG_SYSROOT_DIR=$root
read -r -a flags <<<"$(pkg-config --cflags --libs korvan)"
echo "pkg-config korvan: ${flags[*]}"
[[ "${flags[*]}" != *..* ]] || { echo "pkg-config gives paths with '..'"; exit 1; }
version=$(pkg-config --modversion korvan)
cc -std=c99 -pedantic -Wall -Wextra -Werror "$source_dir/korvan_api_test.c" "${flags[@]}" -o "$work/korvan_api_test"
c++ -std=c++17 -Wall -Wextra -Werror "$source_dir/korvan_cxx_header_test.cpp" "${flags[@]}" -o "$work/cxx_test"
awk '/^```c$/ { inside = 1; next } inside && /^```/ { exit } inside { print }' "$readme" >"$work/readme_example.c"
[ -s "$work/readme_example.c" ] || { echo "no C example in $readme"; exit 1; }
cc -std=c99 -pedantic -Wall -Wextra -Werror "$work/readme_example.c" "${flags[@]}" -o "$work/readme_example"
echo "the README's C example builds"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR

start_sim() {
    local link=$1
    shift
    "$korvan_sim" "$@" --link "$link" >/dev/null &
    pids+=($!)
    for _ in $(seq 100); do [ -L "$link" ] && return; sleep 0.05; done
    echo "the simulated adapter did not start"; exit 1
}
start_sim "$work/korvan" --firmware 0x2000
start_sim "$work/old" --firmware 0x0105

source "$(dirname "$0")/sanitized_library.sh"
export LD_LIBRARY_PATH=$libdir
preload_sanitizer_runtime "$libdir/libkorvan.so.1"
"$work/cxx_test"
"$work/korvan_api_test" "$work/korvan" "$work/old" "$work/no-such-port"

if command -v cmake >/dev/null && command -v ninja >/dev/null; then
    env -u LD_PRELOAD cmake -S "$source_dir/find_package" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$root/usr" -DKORVAN_VERSION="$version" >/dev/null
    env -u LD_PRELOAD cmake --build "$work/consumer" >/dev/null
    "$work/consumer/korvan_cxx_header_test"
    echo "find_package(korvan $version EXACT) builds and links both programs"
fi

source "$(dirname "$0")/../support/python_with_pytest.sh"
if [ -n "$python" ]; then
    dist_packages=$(find "$root" -type d -name dist-packages -print -quit)
    help=$(cd "$work" && PYTHONPATH=$dist_packages "$python" -m pytest --help </dev/null)
    grep -q -- "--korvan-adapter" <<<"$help" || { echo "pytest did not load the installed plugin"; exit 1; }
    echo "pytest loads the installed plugin through its entry point"
    # The development command, with the source tree first, beside the installed package.
    (cd "$work" && PYTHONPATH=$source_dir/../../python:$dist_packages "$python" -m pytest -p korvan.pytest_plugin --help </dev/null >/dev/null) ||
        { echo "pytest -p korvan.pytest_plugin fails beside the installed package"; exit 1; }
    echo "the development command works beside the installed package"
else
    echo "no python3 with pytest: the plugin's entry point is not checked"
fi
