# bash completion for searchfiles-cli (installed as
# share/bash-completion/completions/searchfiles-cli). Keep the options in step with --help.

_searchfiles_cli() {
  local cur prev
  COMPREPLY=()
  cur=${COMP_WORDS[COMP_CWORD]}
  prev=${COMP_WORDS[COMP_CWORD - 1]}
  # Bash splits "--sort=size" at the '=' (COMP_WORDBREAKS): take the option before it.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD >= 2)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  # After "--" every word is a folder.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
    fi
  done

  case $prev in
    -n | --names)
      return 0  # free text: the names to find
      ;;
    -f | --names-file)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    -j | --threads)
      mapfile -t COMPREPLY < <(compgen -W "1 2 4 8 16" -- "$cur")
      return 0
      ;;
    -t | --type)
      mapfile -t COMPREPLY < <(compgen -W "f d" -- "$cur")
      return 0
      ;;
    --max-depth)
      mapfile -t COMPREPLY < <(compgen -W "1 2 3 4" -- "$cur")
      return 0
      ;;
    --exclude)
      return 0  # free text: a name
      ;;
    --sort)
      mapfile -t COMPREPLY < <(compgen -W "name location size type" -- "$cur")
      return 0
      ;;
  esac

  case $cur in
    --sort=*)
      mapfile -t COMPREPLY < <(compgen -P --sort= -W "name location size type" -- "${cur#--sort=}")
      return 0
      ;;
    -*)
      local options="-n --names -f --names-file -l --long -0 --null --sort= -r --reverse
                     --missing --no-progress --show-errors -j --threads --exclude -t --type
                     --max-depth -x --one-file-system -h --help -V --version --"
      mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
      # --sort= takes its key right after the '='.
      [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == --sort= ]] && compopt -o nospace 2>/dev/null
      return 0
      ;;
  esac

  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}
complete -F _searchfiles_cli searchfiles-cli
