# SPDX-License-Identifier: MIT
# fish completion for cistic-cli: the command, then its options, then file names.
complete -c cistic-cli -n __fish_use_subcommand -f -a join -d 'Join all lines into one'
complete -c cistic-cli -n __fish_use_subcommand -f -a strip \
    -d 'Replace the Czech letters with a diacritic by plain letters'
complete -c cistic-cli -l help -d 'Display help and exit'
complete -c cistic-cli -l version -d 'Output version information and exit'
complete -c cistic-cli -n '__fish_seen_subcommand_from join' -l space \
    -d 'Put a space after every line, the last one included'
complete -c cistic-cli -n '__fish_seen_subcommand_from join' -l paragraphs \
    -d 'Keep paragraphs: blank lines separate them'
complete -c cistic-cli -n '__fish_seen_subcommand_from join' -l dehyphenate \
    -d 'Rejoin words divided at a line end'
complete -c cistic-cli -n '__fish_seen_subcommand_from strip' -l decomposed \
    -d 'Also base letters with a combining caron, acute or ring'
complete -c cistic-cli -n '__fish_seen_subcommand_from strip' -l keep-line-ends \
    -d 'Leave every line end as it is'
complete -c cistic-cli -n '__fish_seen_subcommand_from join strip' -s i -l in-place \
    -d 'Edit the files in place; a suffix keeps the originals'
