#!/usr/bin/env bash
# Checks of what the packages ship, one per ctest test:
#   check-packaging.sh desktop FILE                  desktop-file-validate
#   check-packaging.sh metainfo FILE VERSION         appstreamcli validate --no-net; VERSION is a release
#   check-packaging.sh man PAGE [CLI]                renders without warnings; with CLI, describes
#                                                    every option and exit status of CLI --help
#   check-packaging.sh debian CHANGELOG COPYRIGHT LICENSE VERSION
#                                                    the changelog's last entry is VERSION; the
#                                                    copyright file (DEP-5) holds LICENSE's holder
#                                                    and license text
#   check-packaging.sh completions DIR CLI           bash, zsh and fish know every option of --help;
#                                                    bash completes options, keys and folders
#   check-packaging.sh install BUILD LIST [CLI-NAME] `cmake --install` into a temporary prefix holds
#                                                    exactly the files of LIST; with CLI-NAME (Linux)
#                                                    the installed program runs and what the desktop
#                                                    entry and metainfo name is there
# Exit status 77 (ctest's SKIP_RETURN_CODE) when the tool a check needs is not installed. CMAKE
# names the cmake program to install with (default: the one on PATH).
set -euo pipefail

skip() {
  echo "SKIPPED: $*"
  exit 77
}
fail() {
  echo "FAILED: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null 2>&1 || skip "$1 is not installed (package $2)"
}

# The options of CLI --help: one per line, long ones as --name, short ones as -x.
help_options() {
  "$1" --help | grep -oE '^ {2,6}(-[[:alnum:]], )?--[a-z][a-z-]*' | tr -d ' ' | tr ',' '\n'
}

# Word-bounded search for an option in a text (its '-' not part of a longer name).
has_option() {
  grep -qE -- "(^|[^[:alnum:]-])$1([^[:alnum:]-]|\$)" <<<"$2"
}

check_desktop() {
  need desktop-file-validate desktop-file-utils
  local out
  out=$(desktop-file-validate "$1" 2>&1) || fail "desktop-file-validate $1: $out"
  # It passes hints silently; anything it prints is a warning to fix.
  [ -z "$out" ] || fail "desktop-file-validate $1: $out"
  grep -qx 'Exec=SearchFiles' "$1" || fail "$1: Exec is not the plain program name SearchFiles"
  echo "ok: $1"
}

check_metainfo() {
  local file=$1 version=$2
  need appstreamcli appstream
  appstreamcli validate --no-net "$file" || fail "appstreamcli validate $file"
  # The project's version must have its release entry (added when the version changes).
  grep -qE "<release [^>]*version=\"$version\"" "$file" ||
    fail "$file has no <release version=\"$version\"> (the project's version)"
  echo "ok: $file"
}

check_man() {
  local page=$1 cli=${2:-}
  need groff groff-base
  local warnings
  # -ww: every warning; -z: no output, only the diagnostics.
  warnings=$(groff -man -ww -z "$page" 2>&1) || fail "groff failed on $page: $warnings"
  [ -z "$warnings" ] || fail "groff warns on $page: $warnings"
  if command -v man >/dev/null 2>&1; then
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man -l $page"
    [ -z "$warnings" ] || fail "man -l warns on $page: $warnings"
  fi
  if [ -z "$cli" ]; then
    echo "ok: $page"
    return
  fi
  # The source with roff's minus signs as plain '-', the way the options are typed.
  local text
  text=$(sed 's/\\-/-/g' "$page")
  local option missing=()
  while read -r option; do
    has_option "$option" "$text" || missing+=("$option")
  done < <(help_options "$cli")
  [ ${#missing[@]} = 0 ] || fail "$page does not describe ${missing[*]} (options of --help)"
  # Every exit status of --help has its own entry under EXIT STATUS.
  local status
  for status in $("$cli" --help | sed -n '/^Exit status:/,$p' | grep -oE '^  [0-9]+' | tr -d ' '); do
    grep -qx "\.B $status" "$page" || fail "$page does not describe exit status $status"
  done
  echo "ok: $page"
}

check_debian() {
  local changelog=$1 copyright=$2 license=$3 version=$4
  need dpkg-parsechangelog dpkg-dev
  local top
  top=$(dpkg-parsechangelog -l "$changelog" -S Version) || fail "dpkg-parsechangelog $changelog"
  [ "$top" = "$version" ] ||
    fail "$changelog ends at $top: add an entry for $version (the project's version)"
  # "Copyright (c) YEAR HOLDER" of LICENSE is the "Copyright: YEAR HOLDER" of every paragraph.
  local holder
  holder=$(sed -n 's/^Copyright (c) //p' "$license")
  [ -n "$holder" ] || fail "$license has no 'Copyright (c)' line"
  grep -q '^Files: ' "$copyright" || fail "$copyright has no Files paragraph"
  [ "$(grep -c '^Files: ' "$copyright")" = "$(grep -cx "Copyright: $holder" "$copyright")" ] ||
    fail "$copyright does not name '$holder' in every Files paragraph"
  # The stand-alone License paragraph, unfolded, is LICENSE from its permission text on.
  local name text expected
  name=$(sed -n '/^Files: /,/^$/s/^License: //p' "$copyright" | head -n 1)
  text=$(awk -v name="$name" '$0 == "License: " name {n++; next} n == 2 {if (!/^ /) exit; print}' \
    "$copyright" | sed 's/^ //; s/^\.$//')
  expected=$(sed -n '/^Permission is hereby granted/,$p' "$license")
  [ -n "$text" ] || fail "$copyright has no license text for $name"
  [ "$text" = "$expected" ] || fail "the $name text of $copyright differs from $license"
  echo "ok: $changelog ($version), $copyright ($name)"
}

# Runs the bash completion for the words of a command line (the last one being completed) and
# prints the candidates, sorted, on one line.
bash_complete() {
  local script=$1
  shift
  (
    cd "$fixture"
    bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
             _searchfiles_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$script" "$@" | sort | xargs
  )
}

check_completions() {
  local dir=$1 cli=$2
  local bash_file=$dir/searchfiles-cli.bash zsh_file=$dir/_searchfiles-cli
  local fish_file=$dir/searchfiles-cli.fish
  local option missing=()
  while read -r option; do
    has_option "$option" "$(cat "$bash_file")" || missing+=("bash:$option")
    # zsh writes a value-taking option as '--names=' or '-n+'.
    has_option "$option" "$(sed 's/[=+]\[/[/g; s/[=+]}/}/g; s/[+=],/,/g' "$zsh_file")" ||
      missing+=("zsh:$option")
    # fish names them as -s x and -l name.
    case $option in
      --*) grep -qE -- "-l ${option#--}( |\$)" "$fish_file" || missing+=("fish:$option") ;;
      *) grep -qE -- "-s ${option#-}( |\$)" "$fish_file" || missing+=("fish:$option") ;;
    esac
  done < <(help_options "$cli")
  [ ${#missing[@]} = 0 ] || fail "completions lack options of --help: ${missing[*]}"

  fixture=$(mktemp -d)
  trap 'rm -rf "$fixture"' EXIT
  mkdir "$fixture/docs" "$fixture/data"
  touch "$fixture/names.txt"
  # Words of the command line -> what bash offers. "=" stands alone as bash splits it off.
  local cases=(
    "--nam|--names --names-file"
    "--so|--sort="
    "--sort =|location name size type"
    "--sort = |location name size type"
    "--sort = si|size"
    "--sort=lo|--sort=location"
    "-j |1 16 2 4 8"
    "d|data docs"
    "-n readme.txt |data docs"
    "-n |"
    "-f n|names.txt"
    "-- --|"
    "-- d|data docs"
  )
  local entry words expected got
  for entry in "${cases[@]}"; do
    words=${entry%%|*}
    expected=${entry#*|}
    # shellcheck disable=SC2086  # the words of the case, split as the shell splits a line
    if [[ $words == *" " ]]; then
      got=$(bash_complete "$bash_file" searchfiles-cli $words "")
    else
      got=$(bash_complete "$bash_file" searchfiles-cli $words)
    fi
    [ "$got" = "$expected" ] || fail "bash completion of '$words': '$got', expected '$expected'"
  done

  if command -v zsh >/dev/null 2>&1; then
    zsh -n "$zsh_file" || fail "zsh -n $zsh_file"
  else
    echo "note: zsh is not installed: $zsh_file not parsed"
  fi
  if command -v fish >/dev/null 2>&1; then
    fish --no-execute "$fish_file" || fail "fish --no-execute $fish_file"
  else
    echo "note: fish is not installed: $fish_file not parsed"
  fi
  echo "ok: completions in $dir"
}

check_install() {
  local build=$1 list=$2 cli=${3:-}
  prefix=$(mktemp -d)
  trap 'rm -rf "$prefix"' EXIT
  "${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null || fail "cmake --install $build"
  # Files and links, as paths below the prefix.
  local got expected
  got=$(cd "$prefix" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
  expected=$(grep -vE '^(#|$)' "$list" | LC_ALL=C sort)
  if [ "$got" != "$expected" ]; then
    diff <(echo "$expected") <(echo "$got") | sed -n 's/^</missing:/p; s/^>/unexpected:/p' >&2
    fail "the install differs from $list"
  fi
  if [ -n "$cli" ]; then
    local version
    version=$("$prefix/bin/$cli" --version) || fail "the installed $cli --version failed"
    echo "installed: $version"
    # What the desktop entry and the metainfo name is installed.
    local entry=$prefix/share/applications/com.corvantis.MultiFileSearch.desktop
    local exec icon
    exec=$(sed -n 's/^Exec=//p' "$entry")
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -x "$prefix/bin/$exec" ] || fail "Exec=$exec of the desktop entry is not installed"
    [ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ] ||
      fail "Icon=$icon of the desktop entry is not installed"
    local binary
    while read -r binary; do
      [ -x "$prefix/bin/$binary" ] || fail "the metainfo provides $binary, which is not installed"
    done < <(grep -oE '<binary>[^<]+' "$prefix/share/metainfo/"*.metainfo.xml | cut -c9-)
    # AppStream's own check of the tree: the metainfo with the desktop entry it launches.
    if command -v appstreamcli >/dev/null 2>&1; then
      appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"
    else
      echo "note: appstreamcli is not installed (package appstream): the tree was not validated"
    fi
  fi
  echo "ok: $(wc -l <<<"$got") files installed as $list lists"
}

mode=${1:-}
shift || true
case $mode in
  desktop) check_desktop "$@" ;;
  metainfo) check_metainfo "$@" ;;
  man) check_man "$@" ;;
  debian) check_debian "$@" ;;
  completions) check_completions "$@" ;;
  install) check_install "$@" ;;
  *) fail "usage: $0 desktop|metainfo|man|debian|completions|install ARGS" ;;
esac
