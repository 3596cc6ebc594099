#!/usr/bin/env bash
# Builds a package of a finished build with CPack and checks it as a user would get it:
#   scripts/test-packages.sh deb [BUILD]   the .deb of the release build (default build/): holds
#       exactly packaging/install-linux.txt below /usr; then, as root (or with sudo) and with apt,
#       `apt install ./<file>.deb`, runs the installed programs and removes the package again;
#       lintian must find no error and no warning in it
#   scripts/test-packages.sh zip [BUILD]   the .zip of the Windows build (default build-mingw/):
#       holds exactly packaging/install-windows.txt; with wine, the unpacked searchfiles-cli.exe runs
#   scripts/test-packages.sh installer [BUILD]   the setup program of the Windows build (its
#       `installer` target, NSIS), under wine in a new prefix of its own: a silent install for
#       the user holds exactly packaging/install-windows-setup.txt, with its Start menu shortcut,
#       uninstall entry and PATH entry, and both programs run from there (the command also from
#       PATH); a second install over it; the uninstaller removes all of it; then the same for
#       every user (/AllUsers). Under a minute, on a virtual display of its own (xvfb-run).
# Exit status 0 when the checks passed, 1 when one failed, 77 when the install could not be
# tried (not root, no apt, no wine: the package was still built and its contents checked).
set -euo pipefail
# The installer's round trip runs some eighty short wine programs one after the other: on a
# virtual display of its own they share one wine server without the per-prefix display of
# scripts/wine-run.sh, which makes a program wait while its display waits to see whether the
# server ended for good; nor does a window of the test show on the user's display.
if [ "${1:-}" = installer ] && [ -z "${SF_INSTALLER_DISPLAY:-}" ] &&
  command -v xvfb-run >/dev/null 2>&1; then
  SF_INSTALLER_DISPLAY=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$@"
fi
cd "$(dirname "$0")/.."
root=$PWD
kind=${1:-}
case $kind in
  deb) build=${2:-build} ;;
  zip | installer) build=${2:-build-mingw} ;;
  *)
    echo "usage: $0 deb|zip|installer [BUILD]" >&2
    exit 2
    ;;
esac
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
[ -f "$build/CPackConfig.cmake" ] || fail "no $build/CPackConfig.cmake: configure and build it first"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")

work=$(mktemp -d)
sudo=""
installed_by_us=""
wine_prefix=""
cleanup() {
  if [ -n "$wine_prefix" ]; then
    WINEPREFIX=$wine_prefix wineserver -k >/dev/null 2>&1 || true
    WINEPREFIX=$wine_prefix timeout 60 wineserver -w >/dev/null 2>&1 || true
  fi
  if [ -n "$installed_by_us" ]; then
    echo "removing $installed_by_us"
    $sudo apt-get remove -y -qq --purge "$installed_by_us" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The files below DIR, as relative paths, against a checked-in list.
expect_tree() {
  local dir=$1 list=$2 got expected
  got=$(cd "$dir" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  expected=$(grep -vE '^(#|$)' "$list" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") | sed -n 's/^</missing:/p; s/^>/unexpected:/p' >&2
    fail "$dir does not hold exactly the files of $list"
  fi
}

if [ "$kind" = installer ]; then
  if ! cmake --build "$build" --target installer >"$work/build.log" 2>&1; then
    tail -n 20 "$work/build.log" >&2
    fail "cmake --build $build --target installer"
  fi
  setup=$(find "$build" -maxdepth 1 -name "*-$version-win64-setup.exe" | head -n 1)
  [ -n "$setup" ] || fail "the installer target made no *-$version-win64-setup.exe in $build"
  echo "package: $(basename "$setup"), $(stat -c %s "$setup") bytes"
  if ! command -v wine >/dev/null 2>&1; then
    echo "SKIPPED: wine is not installed: the setup program was built, not run"
    exit 77
  fi

  # A new prefix: nothing of an earlier install or test is there. wine's menu builder is off,
  # else the Start menu shortcut would land in this machine's own application menu too.
  wine_prefix=$work/wine
  export WINEPREFIX=$wine_prefix WINEDEBUG=-all WINEDLLOVERRIDES=winemenubuilder.exe=d
  win() { "$root/scripts/wine-run.sh" "$@" 2>>"$work/wine.log" | tr -d '\r'; }
  # The data of a registry value; nothing (and status 1) when it does not exist.
  reg_value() {
    local out
    out=$(win reg query "$1" /v "$2") || return 1
    sed -nE "s/^ +$2 +REG_[A-Z_]+ +//p" <<<"$out"
  }
  app='Corvantis Multi-file Search'
  user_key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantisMultiFileSearch'
  machine_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\CorvantisMultiFileSearch'
  user_env='HKCU\Environment'
  machine_env='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
  # A search for the programs to make: one hit, whose case differs from the name searched.
  mkdir -p "$work/tree/sub"
  touch "$work/tree/sub/Wanted.TXT" "$work/tree/other.txt"
  tree_win=$(win winepath -w "$work/tree")

  # One scope's round trip: install twice, check, run, uninstall, check that all is gone.
  #   round NAME KEY ENV EXPECTED-FOLDER SETUP-OPTIONS...
  round() {
    local name=$1 key=$2 env=$3 want_dir=$4
    shift 4
    local path_before n dir_win dir lnk out
    path_before=$(reg_value "$env" Path) || true
    for n in 1 2; do
      win "$setup" /S "$@" >/dev/null || fail "$name: silent install $n failed"
      dir_win=$(reg_value "$key" InstallLocation) || fail "$name: no uninstall entry $key"
      [ "$dir_win" = "$want_dir" ] || fail "$name: installed in '$dir_win', not '$want_dir'"
      dir=$(win winepath -u "$dir_win")
      expect_tree "$dir" packaging/install-windows-setup.txt
      [ "$(reg_value "$key" DisplayName)" = "$app" ] || fail "$name: uninstall entry's DisplayName"
      [ "$(reg_value "$key" DisplayVersion)" = "$version" ] ||
        fail "$name: uninstall entry's DisplayVersion is not $version"
      [ "$(reg_value "$key" UninstallString)" = "\"$dir_win\\Uninstall.exe\"" ] ||
        fail "$name: UninstallString is '$(reg_value "$key" UninstallString)'"
      # The folder of the command is on PATH once, after what was there, however often installed.
      out=$(reg_value "$env" Path) || true
      [ "$out" = "${path_before:+$path_before;}$dir_win\\bin" ] ||
        fail "$name: PATH after install $n is '$out'"
      lnk=$(find "$wine_prefix/drive_c" -path "*/Start Menu/Programs/$app.lnk")
      if [ -z "$lnk" ] || [ "$(wc -l <<<"$lnk")" != 1 ]; then
        fail "$name: not one Start menu shortcut: '$lnk'"
      fi
      strings -el "$lnk" | grep -qF "$dir_win\\SearchFiles.exe" ||
        fail "$name: the shortcut does not start $dir_win\\SearchFiles.exe"
    done
    echo "$name: installed twice in $dir_win; shortcut ${lnk#"$wine_prefix"/}"

    out=$(win "$dir/bin/searchfiles-cli.exe" --no-progress -n wanted.txt "$tree_win") ||
      fail "$name: the installed searchfiles-cli.exe failed: $out"
    [ "$out" = "$tree_win\\sub\\Wanted.TXT" ] || fail "$name: installed searchfiles-cli found '$out'"
    # A new console finds the command through the PATH of the registry.
    out=$(win cmd /c searchfiles-cli --version) || fail "$name: searchfiles-cli from PATH failed"
    [ "$out" = "searchfiles-cli $version" ] || fail "$name: searchfiles-cli --version from PATH: '$out'"
    # The window runs: still up after a few seconds, stopped by timeout (status 124).
    local rc=0
    timeout 6 "$root/scripts/wine-run.sh" "$dir/SearchFiles.exe" >"$work/window.log" 2>&1 || rc=$?
    [ "$rc" = 124 ] || fail "$name: installed SearchFiles.exe ended with status $rc"
    echo "$name: searchfiles-cli.exe searches, is on PATH; SearchFiles.exe runs"

    # What Apps & features runs; the uninstaller goes on from a copy in TEMP, so wait for it.
    win "$dir/Uninstall.exe" /S >/dev/null || fail "$name: silent uninstall failed"
    timeout 120 wineserver -w || true
    [ ! -e "$dir" ] || fail "$name: $dir is left after uninstalling: $(find "$dir" | head -n 5)"
    [ -z "$(find "$wine_prefix/drive_c" -path "*/Start Menu/Programs/$app.lnk")" ] ||
      fail "$name: the Start menu shortcut is left after uninstalling"
    if win reg query "$key" >/dev/null 2>&1; then fail "$name: $key is left after uninstalling"; fi
    out=$(reg_value "$env" Path) || true
    [ "$out" = "$path_before" ] || fail "$name: PATH after uninstalling is '$out', was '$path_before'"
    echo "$name: uninstalled: folder, shortcut, uninstall entry and PATH entry removed"
  }

  # The user's PATH has entries of its own, which must stay as they are.
  win reg add "$user_env" /v Path /t REG_EXPAND_SZ /d 'C:\Tools\One;C:\Tools\Two' /f >/dev/null ||
    fail "reg add $user_env"
  local_dir=$(win cmd /c echo '%LOCALAPPDATA%')
  round "for the user" "$user_key" "$user_env" "$local_dir\\Programs\\$app"
  machine_path=$(reg_value "$machine_env" Path)
  round "for every user" "$machine_key" "$machine_env" "C:\\Program Files\\$app" /AllUsers
  [ "$(reg_value "$user_env" Path)" = 'C:\Tools\One;C:\Tools\Two' ] ||
    fail "the install for every user changed the user's PATH"
  [ "$(reg_value "$machine_env" Path)" = "$machine_path" ] || fail "the machine's PATH changed"
  echo "ok: $(basename "$setup") installs, runs and uninstalls, for the user and for every user"
  exit 0
fi

generator=$(tr '[:lower:]' '[:upper:]' <<<"$kind")
if ! cpack --config "$build/CPackConfig.cmake" -G "$generator" -B "$work/out" >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log" >&2
  fail "cpack -G $generator"
fi
package=$(find "$work/out" -maxdepth 1 -name "*.$kind" | head -n 1)
[ -n "$package" ] || fail "cpack made no .$kind (log: $(tail -n 5 "$work/cpack.log"))"
echo "package: $(basename "$package"), $(stat -c %s "$package") bytes"

# The files of the package, as paths below the install prefix, against the checked-in list.
expect_files() {
  local list=$1 got=$2 expected
  expected=$(grep -vE '^(#|$)' "$list" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") | sed -n 's/^</missing:/p; s/^>/unexpected:/p' >&2
    fail "$(basename "$package") does not hold exactly the files of $list"
  fi
}

if [ "$kind" = zip ]; then
  # Every entry sits in one folder named after the package.
  top=$(basename "$package" .zip)
  got=$(cmake -E tar tf "$package" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort)
  expect_files packaging/install-windows.txt "$got"
  if command -v wine >/dev/null 2>&1; then
    (cd "$work" && cmake -E tar xf "$package")
    out=$("$root/scripts/wine-run.sh" "$work/$top/searchfiles-cli.exe" --version | tr -d '\r')
    [ "$out" = "searchfiles-cli $version" ] || fail "searchfiles-cli.exe --version: '$out'"
    echo "unpacked searchfiles-cli.exe --version: $out"
  else
    echo "note: wine is not installed: the unpacked programs were not run"
  fi
  echo "ok: $(basename "$package")"
  exit 0
fi

name=$(dpkg-deb --field "$package" Package)
echo "Depends: $(dpkg-deb --field "$package" Depends)"
got=$(dpkg-deb --fsys-tarfile "$package" | tar -t | grep -v '/$' | sed 's|^\./usr/||' | LC_ALL=C sort)
expect_files packaging/install-linux.txt "$got"

# Debian's own checks of a package: no error and no warning (the informational tags are shown).
if command -v lintian >/dev/null 2>&1; then
  # It warns about being run as root, which is how this script installs the package below.
  if ! lintian --fail-on error,warning --display-info "$package" >"$work/lintian.log" 2>&1; then
    grep -v 'root privileges' "$work/lintian.log" >&2
    fail "lintian finds errors or warnings in $(basename "$package")"
  fi
  grep -v 'root privileges' "$work/lintian.log" || true
  echo "lintian: no error, no warning"
else
  echo "note: lintian is not installed: the package was not linted"
fi

if [ "$(id -u)" != 0 ]; then
  if sudo -n true 2>/dev/null; then sudo=sudo; else
    echo "SKIPPED: installing the package needs root or sudo without a password"
    exit 77
  fi
fi
if ! command -v apt-get >/dev/null 2>&1; then
  echo "SKIPPED: installing the package needs apt"
  exit 77
fi
if dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed'; then
  echo "SKIPPED: $name is installed already: remove it first (it is not replaced by a test)"
  exit 77
fi

# As a user installs a downloaded package: apt resolves its dependencies.
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "$package" \
  >"$work/apt.log" 2>&1 || {
  cat "$work/apt.log" >&2
  fail "apt-get install $package"
}
installed_by_us=$name
for program in /usr/bin/SearchFiles /usr/bin/searchfiles-cli; do
  [ -x "$program" ] || fail "$program is not installed"
  missing=$(ldd "$program" | grep 'not found' || true)
  [ -z "$missing" ] || fail "$program lacks libraries: $missing"
done
out=$(/usr/bin/searchfiles-cli --version)
[ "$out" = "searchfiles-cli $version" ] || fail "installed searchfiles-cli --version: '$out'"
echo "installed searchfiles-cli --version: $out"
# A search with the installed program: it finds itself.
out=$(/usr/bin/searchfiles-cli --no-progress -n SEARCHFILES-CLI /usr/bin)
[ "$out" = /usr/bin/searchfiles-cli ] || fail "installed searchfiles-cli found '$out'"
# The window starts with what the package depends on (Qt's display plugins among them): still
# running after a few seconds on a virtual display, stopped by timeout (status 124).
if command -v xvfb-run >/dev/null 2>&1; then
  rc=0
  xvfb-run -a timeout 3 /usr/bin/SearchFiles >"$work/window.log" 2>&1 || rc=$?
  [ "$rc" = 124 ] || fail "installed SearchFiles ended with status $rc: $(head -n 5 "$work/window.log")"
  echo "installed SearchFiles: runs"
else
  echo "note: xvfb-run is not installed: the installed window was not started"
fi
echo "ok: $(basename "$package") installs, runs and is removed again"
