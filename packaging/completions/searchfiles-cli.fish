# fish completion for searchfiles-cli (installed as
# share/fish/vendor_completions.d/searchfiles-cli.fish). Keep the options in step with --help.

complete -c searchfiles-cli -f -a '(__fish_complete_directories)'
complete -c searchfiles-cli -s n -l names -x -d 'Names to find: one per line, or separated by commas'
complete -c searchfiles-cli -s f -l names-file -r -F -d 'Read a names text from a file (- for standard input)'
complete -c searchfiles-cli -s l -l long -d 'Print name, location, size and type, separated by tabs'
complete -c searchfiles-cli -s 0 -l null -d 'End each record with a NUL byte instead of a newline'
complete -c searchfiles-cli -l sort -x -a 'name location size type' -d 'Order the hits'
complete -c searchfiles-cli -s r -l reverse -d 'Reverse the order of --sort, or the order found'
complete -c searchfiles-cli -l missing -d 'Print each name that matched nothing'
complete -c searchfiles-cli -l no-progress -d 'Show no progress line'
complete -c searchfiles-cli -l show-errors -d 'Tell of each folder that could not be listed'
complete -c searchfiles-cli -s j -l threads -x -a '1 2 4 8 16' -d 'List folders on N threads (by default one per core, more on slow storage)'
complete -c searchfiles-cli -s h -l help -d 'Show the help and exit'
complete -c searchfiles-cli -s V -l version -d 'Show the version and exit'
