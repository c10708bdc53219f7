# shellcheck shell=sh
# What an entry point of script/ checks before it does anything, so that
# bad input stops it at once, with one line and nothing made or deleted:
#
#   entry_usage LINE         the usage line, which --help prints (status 0)
#   refuse MESSAGE...        "NAME: MESSAGE" on stderr, exit status 2
#   refuse_argument ARG      refuses an argument the entry point does not take
#   no_arguments "$@"        --help, or the refusal of any argument
#   need_root WHY            refuses anyone but root, saying why root is needed
#   need_directory DIR       refuses a directory that is missing or unreadable
#
# NAME is the entry point's file name (build, rebuild, ...).
entry_name=${0##*/}
entry_usage_line=

entry_usage() { # LINE
    entry_usage_line=$1
}

refuse() { # MESSAGE...
    echo "$entry_name: $*" >&2
    exit 2
}

refuse_argument() { # ARG
    refuse "unknown argument '$1' ($entry_usage_line)"
}

# --help asks for the usage; anything else given to an entry point that
# takes no argument is refused.
no_arguments() { # "$@"
    if [ "$#" -eq 1 ] && [ "$1" = --help ]; then
        echo "$entry_usage_line"
        exit 0
    fi
    [ "$#" -eq 0 ] || refuse_argument "$1"
}

need_root() { # WHY
    [ "$(id -u)" -eq 0 ] || refuse "must be run as root: $1"
}

need_directory() { # DIR
    [ -d "$1" ] || refuse "no directory $1"
    if [ ! -r "$1" ] || [ ! -x "$1" ]; then
        refuse "cannot read the directory $1"
    fi
}
