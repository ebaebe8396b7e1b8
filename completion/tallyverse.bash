# bash completion for tallyverse and tallyverse-filter              -*- sh -*-
#
# Installed as completions/tallyverse, with completions/tallyverse-filter a
# link to it, in bash-completion's folder: bash-completion loads it when a
# command of that name is first completed. Both commands take host file
# names; tallyverse also takes the values of --format and --dates.

# _init_completion sets cur, prev, words and cword (and split with -s): local
# here, so that they do not leak into the shell.
# shellcheck disable=SC2034
_comp_tallyverse()
{
    local cur prev words cword split
    _init_completion -s || return

    case $prev in
        --format)
            mapfile -t COMPREPLY < <(compgen -W 'dif csv xlsx sqlite' -- "$cur")
            return
            ;;
        --dates)
            mapfile -t COMPREPLY < <(compgen -W 'iso text' -- "$cur")
            return
            ;;
        --output | -o)
            _filedir
            return
            ;;
        --jobs | -j)
            return
            ;;
        --output-dir)
            _filedir -d
            return
            ;;
        --help | -h | --version)
            return
            ;;
    esac
    $split && return

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--format= --output= -o --output-dir=
            --records --quiet -q --symbol --symbol= --dates= --strict --jobs= -j
            --recursive -r --list --history --keep-existing --help -h --version' \
            -- "$cur")
        [[ ${COMPREPLY-} == *= ]] && compopt -o nospace
        return
    fi
    _filedir
} &&
    complete -F _comp_tallyverse tallyverse

# shellcheck disable=SC2034
_comp_tallyverse_filter()
{
    local cur prev words cword
    _init_completion || return

    case $prev in
        --help | -h | --version)
            return
            ;;
    esac

    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W '--drop-controls --upper
            --fold-high --truncate-high --expand-cr --compress-crlf --records
            --help -h --version' -- "$cur")
        return
    fi
    _filedir
} &&
    complete -F _comp_tallyverse_filter tallyverse-filter
