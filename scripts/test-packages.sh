#!/usr/bin/env bash
# Builds a package of a finished build with CPack and checks it as a user would get it:
#   scripts/test-packages.sh deb [BUILD]   the .deb of the release build (default build/): holds
#       exactly packaging/install-linux.txt below /usr; then, as root (or with sudo) and with apt,
#       `apt install ./<file>.deb`, runs the installed programs and removes the package again;
#       lintian must find no error and no warning in it
#   scripts/test-packages.sh zip [BUILD]   the .zip of the Windows build (default build-mingw/):
#       holds exactly packaging/install-windows.txt; with wine, the unpacked searchfiles-cli.exe runs
# Exit status 0 when the checks passed, 1 when one failed, 77 when the install could not be
# tried (not root, no apt: the package was still built and its contents checked).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
kind=${1:-}
case $kind in
  deb) build=${2:-build} ;;
  zip) build=${2:-build-mingw} ;;
  *)
    echo "usage: $0 deb|zip [BUILD]" >&2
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
cleanup() {
  if [ -n "$installed_by_us" ]; then
    echo "removing $installed_by_us"
    $sudo apt-get remove -y -qq --purge "$installed_by_us" >/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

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
