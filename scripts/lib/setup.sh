# Sourced by scripts/run and scripts/test: installs the Debian packages the
# build needs when they are missing, then configures and builds into build/.
# Safe to run again and again: it installs and reconfigures only what is missing.

project_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

required_packages=(
  cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev libgl-dev zlib1g-dev fonts-liberation2
  xvfb xauth
)

# Only scripts/fuzz needs these: clang with libFuzzer and its sanitizers.
fuzz_packages=(clang-14 libclang-rt-14-dev)

# Installs the required packages and any named as arguments.
install_missing_packages() {
  local missing=()
  for pkg in "${required_packages[@]}" "$@"; do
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

# The same sources under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan/.
build_sanitized() {
  cd "$project_root"
  if [ ! -f build-asan/CMakeCache.txt ]; then
    cmake --preset asan
  fi
  cmake --build --preset asan
}

build_project() {
  cd "$project_root"
  if [ ! -f build/CMakeCache.txt ]; then
    cmake --preset default
  fi
  cmake --build --preset default
}
