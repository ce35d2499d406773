# SPDX-License-Identifier: MIT
# bash completion for cistic-cli: the command, then its options, then file names.
_cistic_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W 'join strip --help --version' -- "$cur")
        return
    fi
    local options word
    case ${COMP_WORDS[1]} in
    join) options='--space --paragraphs --dehyphenate -i --in-place --help --version --' ;;
    strip) options='--decomposed --keep-line-ends -i --in-place --help --version --' ;;
    *) return ;;
    esac
    for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
        [[ $word == -- ]] && options=
    done
    if [[ $cur == -* && -n $options ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif declare -F _filedir > /dev/null; then
        _filedir # bash-completion's, which knows quoting and ~
    else
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    fi
}
complete -F _cistic_cli cistic-cli
