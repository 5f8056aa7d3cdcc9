# Sourced by the tests that load libkorvan into a program built without the
# sanitizers (a C program built here, python3). In a sanitizer build the
# library needs the AddressSanitizer runtime, which must come first in the
# process: preload_sanitizer_runtime LIBRARY preloads the runtimes the
# library names, and does nothing for an ordinary build.
preload_sanitizer_runtime() {
    local needed runtime preload=""
    needed=$(objdump -p "$1" | awk '/NEEDED/ {print $2}')
    for runtime in libasan libubsan; do
        if grep -q "^$runtime\.so" <<<"$needed"; then
            preload+="${preload:+ }$(cc -print-file-name="$(grep "^$runtime\.so" <<<"$needed" | head -1)")"
        fi
    done
    if [ -n "$preload" ]; then
        export LD_PRELOAD="$preload"
        # The interpreters and compilers run under it are not ours to check.
        export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0
        echo "sanitizer build: preloading $preload"
    fi
}
