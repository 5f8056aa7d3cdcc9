# Sourced by scripts/run and scripts/test: installs the Debian packages the
# build needs when they are missing, then configures and builds into build/.
# Safe to run again and again: it installs and reconfigures only what is missing.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

# What the programs need to build and run.
program_packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev libgl-dev zlib1g-dev fonts-liberation2 libstb-dev
  libboost-dev nlohmann-json3-dev libssl-dev libcli11-dev
  xvfb xauth
)
# What the tests, benchmarks and the package check need besides.
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  scdoc dpkg-dev file lintian appstream desktop-file-utils
  clang-format-14
  python3-pytest python3-pytest-xdist python3-labgrid
  # the wheels (built without isolation, from Debian's build tools), the venv
  # they are installed into, and the Python package's checkers
  python3-build python3-setuptools python3-wheel python3-venv mypy pyflakes3
  chromium chromium-driver python3-selenium
  # the OpenAPI schemas (Debian's package of them, named by its prefix) and a
  # validator, which check korvan-serve's document
  'openapi-spec*' python3-jsonschema
  # systemd-analyze, which checks the korvan-serve unit, and strace, which
  # lists the system calls the service makes for the unit's filter
  systemd strace
  # the certificate korvan-serve's HTTPS tests make for themselves
  openssl
)

# Only scripts/fuzz needs these: clang with libFuzzer and its sanitizers.
fuzz_packages=(clang-14 libclang-rt-14-dev)

# install_missing_packages PACKAGE...
install_missing_packages() {
  local missing=()
  for pkg in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$pkg")
    fi
  done
  [ ${#missing[@]} -eq 0 ] && return 0

  echo "Installing missing packages: ${missing[*]}"
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get update -qq
  "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
}

# The same sources under AddressSanitizer and UndefinedBehaviorSanitizer, in
# build-asan/. Configured by its preset every time, so a folder made with
# other settings takes the preset's.
build_sanitized() {
  cd "$project_root"
  cmake --preset asan "${cmake_options[@]}" >/dev/null
  cmake --build --preset asan
}

# The suites of the panel model and the service, and only what they link,
# under ThreadSanitizer in build-tsan/: the panel's switching cycle runs on a
# worker thread, the service's I/O on one thread and its adapters' work on others.
# The preset quiets g++'s note that ThreadSanitizer cannot see standalone
# fences (Asio's reference counts use them), which would fail a -Werror build.
build_thread_sanitized() {
  cd "$project_root"
  cmake --preset tsan "${cmake_options[@]}" >/dev/null
  cmake --build --preset tsan
}

# Cache settings for every build configured here besides its preset's;
# scripts/test adds -DKORVAN_WARNINGS_AS_ERRORS=ON.
cmake_options=()

# configure_build ON|OFF: whether the tests are part of build/. A build made
# without them is reconfigured once they are wanted, never the other way; one
# made before cmake_options were given takes them.
configure_build() {
  local testing=$1
  cd "$project_root"
  if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default -DBUILD_TESTING="$testing" "${cmake_options[@]}"
  elif [ "$testing" = ON ] && grep -q '^BUILD_TESTING:BOOL=OFF' build/CMakeCache.txt; then
    cmake --preset default -DBUILD_TESTING=ON "${cmake_options[@]}"
  elif [ ${#cmake_options[@]} -gt 0 ]; then
    cmake --preset default "${cmake_options[@]}" >/dev/null
  fi
}

# build_targets [TARGET...]: all targets when none is named.
build_targets() {
  cd "$project_root"
  if [ $# -eq 0 ]; then
    cmake --build --preset default
  else
    cmake --build --preset default --target "$@"
  fi
}

# The Python package typed and clean: mypy --strict and pyflakes over python/.
check_python() {
  cd "$project_root/python"
  mypy --strict --no-error-summary korvan
  pyflakes3 .
}

# Every C and C++ file under src/, tests/, fuzz/ and bench/ as .clang-format
# says; names the files that differ and fails.
check_format() {
  cd "$project_root"
  find src tests fuzz bench -type f \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) -print0 \
    | xargs -0 clang-format-14 --dry-run -Werror
}
