# shellcheck shell=sh
# The gpg-agents of a test's throwaway key rings. gpg starts an agent for
# each home directory it first uses (so does gpgme, as dnf imports a
# repository's key into the key ring of its cache), and the agent outlives
# the test unless it is ended.
#
#   . "$(dirname "$0")/gpg_agents.sh"
#
#   end_gpg_homes HOME...       ends every daemon gpgconf knows of each
#                               HOME that exists (gpgconf waits for them)
#   gpg_agents_below DIR...     prints "PID HOME" for each gpg-agent still
#                               running whose home lies at or below a DIR
#   end_gpg_agents_below DIR... ends each of those, by its home and its pid
#
# The sourcing script has sourced lib/limits.sh (for the kill grace).

end_gpg_homes() { # HOME...
    for home in "$@"; do
        [ ! -d "$home" ] || gpgconf --homedir "$home" --kill all 2>/dev/null || true
    done
}

# gpg starts an agent as "gpg-agent --homedir HOME ... --daemon"; one
# started otherwise takes GNUPGHOME from its environment.
gpg_agents_below() { # DIR...
    for cmdline in /proc/[0-9]*/cmdline; do
        # (A process may end while it is read.)
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        home=$({ tr '\0' '\n' <"$cmdline"; } 2>/dev/null |
            awk 'NR == 1 && $0 !~ /(^|\/)gpg-agent$/ { other = 1; exit } seen { print; exit } $0 == "--homedir" { seen = 1 }
                END { if (NR > 0 && !other && !seen) print "-" }') || continue
        [ -n "$home" ] || continue
        if [ "$home" = - ]; then
            home=$({ tr '\0' '\n' <"/proc/$pid/environ"; } 2>/dev/null | sed -n 's/^GNUPGHOME=//p') || continue
            [ -n "$home" ] || continue
        fi
        for dir in "$@"; do
            case "$home/" in
            "${dir%/}"/*)
                echo "$pid $home"
                break
                ;;
            esac
        done
    done
}

# An agent that gpg started inside the build root listens where the root
# put its socket, which gpgconf out here need not look for (it prefers
# /run/user/UID when that exists): so each one is also ended by its pid,
# and waited for, up to the kill grace of tables/limits.txt.
end_gpg_agents_below() { # DIR...
    agent_grace=$(limit kill_grace_seconds) || agent_grace=
    gpg_agents_below "$@" | while read -r pid home; do
        gpgconf --homedir "$home" --kill all 2>/dev/null || true
        kill "$pid" 2>/dev/null || true
        [ -z "$agent_grace" ] || timeout "$agent_grace" tail --pid="$pid" -f /dev/null 2>/dev/null || true
    done
}
