# Sourced by scripts/test and scripts/bench-windows: the Windows build and the
# wine it runs under.
#
# The Windows programs are cross-built with mingw-w64 into build-windows/,
# packed there by cpack into the zip and the MSI (wixl), and run under wine64
# in a prefix kept there too, so nothing outside that folder is touched. Making the prefix takes about 20 s and is done once. While the
# caller runs, a private Xvfb gives wine a display and a persistent wine server
# saves each program the server's start; both end when the caller exits.
# Wine's output always goes to files, never through a pipe: the services a
# wine program starts inherit its descriptors and keep a pipe open.

windows_build_dir="$project_root/build-windows"

windows_packages=(
  wine64 fonts-wine fonts-liberation xvfb xdotool imagemagick unzip
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev googletest
  wixl msitools libstb-dev fonts-liberation2
  # the source of the Russian locale the text test makes for wine
  locales
)

install_windows_packages() {
  install_missing_packages "${windows_packages[@]}"
}

# Configured every time, so that a build folder made with other settings
# (build-windows/ once held a build without the window) takes the preset's.
build_windows() {
  cd "$project_root"
  mkdir -p "$windows_build_dir"
  cmake --preset windows "${cmake_options[@]}" >"$windows_build_dir/configure.log" 2>&1 || { cat "$windows_build_dir/configure.log"; return 1; }
  cmake --build --preset windows
}

# The zip and the MSI, beside the build: build-windows/korvan-switchdesk-<version>-win64.{zip,msi}.
package_windows() {
  cd "$windows_build_dir"
  cpack >"$windows_build_dir/cpack.log" 2>&1 || { cat "$windows_build_dir/cpack.log"; return 1; }
  cd "$project_root"
}

xvfb_pid=""

stop_wine() {
  [ -n "${wineserver:-}" ] && "$wineserver" -k 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  fi
  xvfb_pid=""
  return 0
}

# Debian keeps the 64-bit loader, and the server that goes with it, out of PATH.
find_wine() {
  wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
  wineserver="$(dirname "$wine")/wineserver64"
  [ -x "$wineserver" ] || wineserver="$(dirname "$wine")/wineserver"
  if [ ! -x "$wine" ] || [ ! -x "$wineserver" ]; then
    echo "wine64 or its wineserver not found" >&2
    return 1
  fi
}

# Sets WINEPREFIX, WINEDEBUG and DISPLAY for the caller and what it starts.
start_wine() {
  find_wine
  mkdir -p "$windows_build_dir"
  export WINEDEBUG=-all
  export WINEPREFIX="$windows_build_dir/wineprefix"
  trap stop_wine EXIT

  local display_file="$windows_build_dir/xvfb.display"
  : >"$display_file"
  Xvfb -displayfd 9 -screen 0 1280x1024x24 -nolisten tcp 9>"$display_file" >"$windows_build_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$display_file" ] && break; sleep 0.05; done
  if [ ! -s "$display_file" ]; then
    echo "Xvfb did not start:" >&2
    cat "$windows_build_dir/xvfb.log" >&2
    return 1
  fi
  export DISPLAY=":$(cat "$display_file")"

  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "Creating the wine prefix in $WINEPREFIX"
    # No offer to install the .NET and HTML runtimes, which nothing here uses.
    WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >"$windows_build_dir/wineboot.log" 2>&1
    "$wineserver" -w
  fi
  # The server opens the ports itself and so takes a pseudo-terminal as its
  # controlling terminal; the hang-up it gets when the simulator closes one
  # makes it dump its objects, into this log.
  "$wineserver" -p >"$windows_build_dir/wineserver.log" 2>&1
  # The first program of a server's life starts wine's services, which keep
  # its descriptors; a program run here, with files for output, starts them,
  # so that the tests' programs, whose output ctest reads through pipes, end
  # when they end.
  "$wine" cmd /c exit >"$windows_build_dir/wine-services.log" 2>&1 </dev/null
}

test_windows() {
  install_windows_packages
  build_windows
  package_windows
  start_wine
  cd "$project_root"
  ctest --preset windows "$@"
}
