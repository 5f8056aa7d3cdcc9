#!/usr/bin/env bash
# The MSI under wine, made by cpack as the build makes it: installed per
# machine with msiexec /qn, the programs (korvan-serve.exe too where the build
# makes it) run from the install folder and korvanctl.exe by its name alone
# (the folder is on the system PATH); the Start-menu shortcut and the
# Installed-apps entry exist with their icon; a newer version replaces the
# installed one and an older one refuses to go over it; uninstalling leaves
# every file and registry value as they were before.
# Usage: msi_install_test.sh --wine WINE BUILD_DIR
set -euo pipefail

wine="" build_dir=""
while [ $# -gt 0 ]; do
  case $1 in
    --wine) wine=$2; shift 2 ;;
    *) build_dir=$1; shift ;;
  esac
done

skip() { echo "SKIPPED: $*"; exit 77; }
[ -n "$wine" ] && [ -x "$wine" ] || skip "wine64 not found"
command -v msiinfo >/dev/null || skip "msiinfo not found (apt-get install msitools)"
grep -q '^set(CPACK_EXTERNAL_PACKAGE_SCRIPT' "$build_dir/CPackConfig.cmake" \
  || skip "the build was configured without wixl and msibuild, so it makes no MSI (apt-get install wixl msitools)"

export WINEDEBUG=${WINEDEBUG:--all}
export WINEPREFIX=${WINEPREFIX:-$build_dir/wineprefix}
# Wine would copy the Start-menu shortcut into the desktop's menus in $HOME.
export WINEDLLOVERRIDES="winemenubuilder.exe=d${WINEDLLOVERRIDES:+;$WINEDLLOVERRIDES}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() { # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

# Two packages of the same build: this version, and the next one.
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
next_version="${version%.*}.$((${version##*.} + 1))"
make_msi() { # make_msi VERSION: the package's path on stdout
  (cd "$build_dir" && cpack -G External -D CPACK_PACKAGE_VERSION="$1" -B "$work/$1" >"$work/cpack-$1.log" 2>&1) \
    || { cat "$work/cpack-$1.log" >&2; exit 1; }
  local msi=("$work/$1"/*-"$1"-win64.msi)
  [ -f "${msi[0]}" ] || { echo "cpack made no MSI for $1:" >&2; ls "$work/$1" >&2; exit 1; }
  echo "${msi[0]}"
}
old_msi=$(make_msi "$version")
new_msi=$(make_msi "$next_version")
echo "made ${old_msi##*/} and ${new_msi##*/}"
product_code() { msiinfo export "$1" Property | tr -d '\r' | sed -n 's/^ProductCode\t//p'; }
old_code=$(product_code "$old_msi")
new_code=$(product_code "$new_msi")

windows_path() { echo "Z:${1//\//\\}"; }
# wine WINDOWS_PROGRAM [arguments]: output in $work/out, exit status in $status;
# never through a pipe, which the services wine starts would keep open.
run() {
  status=0
  "$wine" "$@" >"$work/out" 2>"$work/err" </dev/null || status=$?
  sed -i 's/\r$//' "$work/out" "$work/err"
}
msiexec() { run msiexec "$1" "$(windows_path "$2")" /qn; }

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
install_dir="$WINEPREFIX/drive_c/Program Files/KORVAN SWITCHDESK"
icon=$(sed -n 's/^set(CPACK_KORVAN_MSI_ICON "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")

# reg_value KEY NAME: the value's data, as reg query prints it.
reg_value() {
  run reg query "$1" /v "$2"
  [ "$status" -eq 0 ] && sed -n "s/^ *$2 *REG_[A-Z_]* *//p" "$work/out"
}
registered() { run reg query "$uninstall_key\\$1"; [ "$status" -eq 0 ]; }
# The entries of the system PATH, one a line. Wine leaves the separator of an
# entry it removes, so empty entries do not count.
path_entries() { reg_value "$environment_key" PATH | tr ';' '\n' | grep -v '^$' || true; }
# Installed apps shows the icon Windows Installer keeps for the product.
product_icon_is_ours() {
  run reg query 'HKLM\Software\Classes\Installer\Products' /s /v ProductIcon
  local cached
  cached=$(sed -n "s/^ *ProductIcon *REG_SZ *C:\\\\\(.*$1.*\)$/\1/p" "$work/out" | tr '\\' /)
  [ -n "$cached" ] && cmp -s "$WINEPREFIX/drive_c/$cached" "$icon"
}
# The Start menu of all users, where wine's Windows Installer does not put
# a per-machine shortcut: it uses the user's menu.
start_menu_shortcut() {
  find "$WINEPREFIX/drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$WINEPREFIX"/drive_c/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs \
    -name 'KORVAN SWITCHDESK.lnk' 2>/dev/null | head -1
}

# Everything under HKLM and HKCU but the PATH (compared by its entries), and
# every file of drive C:, except what wine changes by itself: its display
# driver's keys, made anew for each X display, and the temporary folders.
snapshot() {
  local into=$1 hive
  : >"$into"
  for hive in HKLM HKCU; do
    run reg export "$hive" "$(windows_path "$work/$hive.reg")" /y
    iconv -f UTF-16LE -t UTF-8 "$work/$hive.reg" | tr -d '\r' | awk '
      /^\[/ { video = index($0, "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video") == 1 }
      /^"PATH"=/ { path = 1 }
      !video && !path { print }
      path && !/\\$/ { path = 0 }' >>"$into"
  done
  (cd "$WINEPREFIX/drive_c" && find . -path ./windows/temp -prune -o -path './users/*/Temp' -prune -o -print | sort) >>"$into"
  path_entries >>"$into"
}

# A run that failed before leaves its product installed.
msiexec /x "$new_msi"
msiexec /x "$old_msi"
# Windows Installer's own keys, which Windows has from the start and wine
# makes at its first install, are made beforehand: only the package's differ.
printf 'REGEDIT4\n\n' >"$work/installer.reg"
for key in 'Software\Classes\Installer'{,'\Features','\Products','\UpgradeCodes'} \
  'Software\Microsoft\Windows\CurrentVersion\Installer'{'\UpgradeCodes','\UserData','\UserData\S-1-5-18'} \
  'Software\Microsoft\Windows\CurrentVersion\Installer\UserData\S-1-5-18'{'\Components','\Products'}; do
  printf '[HKEY_LOCAL_MACHINE\\%s]\n\n' "$key" >>"$work/installer.reg"
done
run reg import "$(windows_path "$work/installer.reg")"
# Wine's cmd stops searching PATH at an empty entry, which a run that did not
# finish may have left.
path_before=$(path_entries | paste -sd ';')
run reg add "$environment_key" /v PATH /t REG_EXPAND_SZ /d "$path_before" /f
snapshot "$work/before"

msiexec /i "$old_msi"
check "msiexec /i installs $version quietly" [ "$status" -eq 0 ]
# What cpack staged for the package is what the zip holds too.
staged=("$work/$version"/_CPack_Packages/*/External/*-win64)
check "Program Files holds the files of the zip, korvanctl.exe and switchdesk.exe among them" eval '
  [ -f "$install_dir/korvanctl.exe" ] && [ -f "$install_dir/switchdesk.exe" ] &&
  diff <(cd "$install_dir" && find . | sort) <(cd "${staged[0]}" && find . | sort)'
run 'C:\Program Files\KORVAN SWITCHDESK\korvanctl.exe' --version
check "korvanctl.exe runs from there" eval '[ "$status" -eq 0 ] && grep -q "$version" "$work/out"'
run 'C:\Program Files\KORVAN SWITCHDESK\switchdesk.exe' --version
check "switchdesk.exe runs from there" eval '[ "$status" -eq 0 ] && grep -q "$version" "$work/out"'
# The HTTP service, in the packages of a build that makes it.
if [ -f "${staged[0]}/korvan-serve.exe" ]; then
  run 'C:\Program Files\KORVAN SWITCHDESK\korvan-serve.exe' --version
  check "korvan-serve.exe runs from there" eval '[ "$status" -eq 0 ] && grep -q "$version" "$work/out"'
fi
run cmd /c 'cd /d C:\ && korvanctl --version'
check "korvanctl is found by its name alone, through PATH" eval '[ "$status" -eq 0 ] && grep -q "$version" "$work/out"'
shortcut=$(start_menu_shortcut)
# A shell link holds the target's path in ANSI and the icon's in UTF-16.
check "the Start menu has the shortcut to switchdesk.exe, with the icon" eval '[ -n "$shortcut" ] &&
  strings -a "$shortcut" | grep -qFx "C:\Program Files\KORVAN SWITCHDESK\switchdesk.exe" &&
  strings -a -el "$shortcut" | grep -q "ProductIcon.ico\$"'
check "Installed apps lists name, version, publisher and icon" eval '
  [ "$(reg_value "$uninstall_key\\$old_code" DisplayName)" = "KORVAN SWITCHDESK" ] &&
  [ "$(reg_value "$uninstall_key\\$old_code" DisplayVersion)" = "$version" ] &&
  [ "$(reg_value "$uninstall_key\\$old_code" Publisher)" = "KORVAN" ] && product_icon_is_ours "$old_code"'

msiexec /i "$new_msi"
check "msiexec /i installs $next_version over it" [ "$status" -eq 0 ]
check "the newer version replaced the older in Installed apps" \
  eval '! registered "$old_code" && [ "$(reg_value "$uninstall_key\\$new_code" DisplayVersion)" = "$next_version" ]'
check "the install folder is on PATH once" \
  eval '[ "$(path_entries | grep -cFx "C:\Program Files\KORVAN SWITCHDESK\\")" -eq 1 ]'
run 'C:\Program Files\KORVAN SWITCHDESK\korvanctl.exe' --version
check "korvanctl.exe still runs" [ "$status" -eq 0 ]

msiexec /i "$old_msi"
check "the older version refuses to install over the newer" \
  eval '[ "$status" -ne 0 ] && registered "$new_code" && ! registered "$old_code"'

msiexec /x "$new_msi"
check "msiexec /x removes it" [ "$status" -eq 0 ]
snapshot "$work/after"
check "no file, registry key or value is left of it" diff "$work/before" "$work/after"
# Without the empty entries wine left.
run reg add "$environment_key" /v PATH /t REG_EXPAND_SZ /d "$path_before" /f

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) failed"
  exit 1
fi
echo "all checks passed"
