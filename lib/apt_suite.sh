# shellcheck shell=sh
# A private apt for one Debian suite and architecture, inside a cache: its
# own sources, lists and status, so that packages of other suites and
# architectures are fetched by name without touching the machine's own apt
# configuration. Sourced by cmake/fetch_musl.sh (the build's musl) and
# tests/vm/fetch_kernel.sh and fetch_strace.sh (the test machines').
#
# The cache is one directory for the whole machine, so that every checkout
# and build tree shares what was fetched once: $RMDX_TEST_CACHE (default
# /var/cache/rmdx-tests) for the tests, or what the sourcing script set
# in "cache" (the build's). The test machines' entries are reused for a
# week without a look at the network; after that the lists are refreshed,
# and an entry is still reused when the refresh fails.
#
#   hold_entry DIR [LOCK]   makes DIR and holds its lock (DIR/LOCK, default
#                           .lock) until the script ends
#   apt_suite SUITE ARCH    sets apt_dir and arch, may refresh lists;
#                           from the sources in the file apt_sources_file
#                           names, if the sourcing script set it, instead
#                           of the machine's Debian archive
#   suite_apt [-t SECONDS] PROGRAM ARGUMENT...
#                           runs apt-get or apt-cache on that suite's apt,
#                           ended after SECONDS when given
#   fresh FILE              true when FILE exists and is younger than a week
#   unpacked_packages DIR SUITE PACKAGE...
#                           DIR/root: those packages of SUITE unpacked, once
#   lane_fail MESSAGE...    prints "$fail_prefix: MESSAGE" (default "vm
#                           lane") and exits 1
#
# Every wait and fetch is bounded by a row of tables/limits.txt: an update
# by apt_update_seconds, a download by apt_download_seconds, a cache lock
# by cache_lock_seconds.

cache=${cache:-${RMDX_TEST_CACHE:-/var/cache/rmdx-tests}}
fail_prefix=${fail_prefix:-vm lane}

# The bounds: the sourcing script has sourced lib/limits.sh before.
command -v limit >/dev/null 2>&1 ||
    { echo "apt_suite.sh: source lib/limits.sh before it, for tables/limits.txt" >&2; exit 1; }
update_seconds=$(limit apt_update_seconds) || exit 1
download_seconds=$(limit apt_download_seconds) || exit 1
lock_seconds=$(limit cache_lock_seconds) || exit 1
grace_seconds=$(limit kill_grace_seconds) || exit 1

lane_fail() {
    echo "$fail_prefix: $*" >&2
    exit 1
}

# One writer per entry: two build trees or checkouts may fetch the same
# thing at once.
hold_entry() { # DIR [LOCK]
    mkdir -p "$1" || lane_fail "cannot make the cache directory $1 (set RMDX_TEST_CACHE or RMDX_BUILD_CACHE to a writable directory)"
    exec 9>"$1/${2:-.lock}"
    flock -w "$lock_seconds" 9 ||
        lane_fail "$1 is still locked after $lock_seconds s (cache_lock_seconds): another fetch holds it"
}

fresh() {
    [ -s "$1" ] && [ -z "$(find "$1" -mmin +10080 2>/dev/null)" ]
}

# The archive's address is whatever the machine's own apt uses for Debian,
# so nothing here names a host: the site of the main suite, and the site of
# the security suite when the machine has one. A local file: source (a
# test's archive of the packages it built, there for a while) is none.
archive_sites() {
    # shellcheck disable=SC2016 # apt's own placeholders, not the shell's
    apt-get indextargets --format '$(SITE) $(RELEASE)' 'Created-By: Packages' 2>/dev/null |
        grep -v '^file:' | sort -u
}

# The suite's apt is the machine's with its own sources, lists, status and
# cache, and one architecture. The cache belongs to root, not to apt's
# unprivileged _apt user. apt's binary caches are rebuilt from the lists
# when asked, so none is kept, and the lists stay compressed as they came
# (a fifth of their size). Each option is one word, whatever the cache's
# path holds.
suite_apt() { # [-t SECONDS] PROGRAM ARGUMENT...
    suite_bound=
    if [ "$1" = -t ]; then
        suite_bound=$2
        shift 2
    fi
    suite_program=$1
    shift
    set -- "$suite_program" -o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=$apt_dir/parts" \
        -o "Dir::Etc::Preferences=$apt_dir/preferences" -o "Dir::Etc::PreferencesParts=$apt_dir/preferences.d" \
        -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::State::status=$apt_dir/status" -o "Dir::Cache=$apt_dir/cache" \
        -o "APT::Architecture=$arch" -o "APT::Architectures=$arch" -o Acquire::Languages=none \
        -o Acquire::IndexTargets::deb::Contents-deb::DefaultEnabled=false \
        -o APT::Sandbox::User=root -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= -o Acquire::GzipIndexes=true "$@"
    if [ -n "$suite_bound" ]; then
        timeout -k "$grace_seconds" "$suite_bound" "$@"
    else
        "$@"
    fi
}

apt_suite() {
    suite=$1
    arch=$2
    apt_dir="$cache/apt/$suite-$arch"
    mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/parts" "$apt_dir/preferences.d" ||
        lane_fail "cannot make the cache directory $apt_dir (set RMDX_TEST_CACHE or RMDX_BUILD_CACHE to a writable directory)"

    if [ -z "${apt_sources_file:-}" ]; then
        sites=$(archive_sites)
        main_site=$(echo "$sites" | awk '$2 !~ /-/ { print $1; exit }')
        security_site=$(echo "$sites" | awk '$2 ~ /-security$/ { print $1; exit }')
        # Another archive, when the caller names one (an archive of past
        # versions, for script/rebuild): that one alone.
        if [ -n "${archive_site:-}" ]; then
            main_site=$archive_site
            security_site=
        fi
        [ -n "$main_site" ] ||
            lane_fail "the machine's apt names no Debian archive ('apt-get indextargets' lists no Packages of a suite)"
    else
        [ -s "$apt_sources_file" ] || lane_fail "the apt sources file $apt_sources_file is missing or empty"
    fi
    keyring=/usr/share/keyrings/debian-archive-keyring.gpg

    # One writer at a time: a kernel and strace of one suite and
    # architecture may be fetched at once (ctest -j, two build trees, two
    # checkouts), and apt does not wait for its own lock. The lock is held
    # until the fetch that took it ends.
    exec 8>"$apt_dir/.lock"
    flock -w "$lock_seconds" 8 ||
        lane_fail "$apt_dir is still locked after $lock_seconds s (cache_lock_seconds): another fetch holds it"
    [ -e "$apt_dir/status" ] || : >"$apt_dir/status"
    if [ -n "${apt_sources_file:-}" ]; then
        cat "$apt_sources_file"
    else
        echo "deb [signed-by=$keyring] $main_site $suite main"
        # Backports have no security suite of their own.
        case "$suite" in
        *-backports) ;;
        *) [ -z "$security_site" ] || echo "deb [signed-by=$keyring] $security_site $suite-security main" ;;
        esac
    fi >"$apt_dir/sources.list.new"
    if ! cmp -s "$apt_dir/sources.list.new" "$apt_dir/sources.list"; then
        mv "$apt_dir/sources.list.new" "$apt_dir/sources.list"
        rm -f "$apt_dir/updated"
    else
        rm -f "$apt_dir/sources.list.new"
    fi

    if ! fresh "$apt_dir/updated"; then
        if suite_apt -t "$update_seconds" apt-get -q update >&2; then
            date >"$apt_dir/updated"
        elif [ -e "$apt_dir/updated" ]; then
            echo "$fail_prefix: cannot refresh the $suite $arch package lists; using the ones from $(cat "$apt_dir/updated")" >&2
        else
            lane_fail "cannot fetch the $suite $arch package lists ('apt-get update' in $apt_dir failed or took over $update_seconds s)"
        fi
    fi
}

# The bare name of a package that a metapackage depends on first, at the
# candidate version or, with a release, at that release's version. apt
# names the relation in the reader's language unless asked otherwise.
first_dependency() { # PACKAGE[/RELEASE]
    LC_ALL=C suite_apt apt-cache depends "$1" 2>/dev/null |
        sed -n 's/^ *Depends: \([^ <>]*\)$/\1/p' | head -n 1 | sed 's/:.*//'
}

# Downloads PACKAGE[/RELEASE] into the current directory, bounded in time.
download() { # PACKAGE...
    suite_apt -t "$download_seconds" apt-get -q download "$@" >&2
}

# Makes DIR/root the packages PACKAGE... of SUITE (for the machine's own
# architecture) unpacked, with DIR/taken naming each one's version, unless
# they are there already: for the tests that read another release's
# libraries (trixie's, say, on Debian 12). Holds DIR's lock until the
# script ends, so the entry is never seen half made; once made, it needs
# no network.
unpacked_packages() { # DIR SUITE PACKAGE...
    entry=$1
    entry_suite=$2
    shift 2
    hold_entry "$entry"
    if [ -s "$entry/taken" ] && [ "$(wc -l <"$entry/taken")" -eq "$#" ] && [ -d "$entry/root" ]; then
        return 0
    fi
    apt_suite "$entry_suite" "$(dpkg --print-architecture)"
    fetched="$entry/download"
    rm -rf "$fetched"
    mkdir -p "$fetched"
    (cd "$fetched" && download "$@") || lane_fail "cannot download $* ($entry_suite) with 'apt-get download'"
    : >"$fetched/taken"
    for deb in "$fetched"/*.deb; do
        [ -f "$deb" ] || break
        dpkg-deb -x "$deb" "$fetched/root" || lane_fail "cannot unpack $(basename "$deb")"
        echo "$(dpkg-deb -f "$deb" Package) $(dpkg-deb -f "$deb" Version)" >>"$fetched/taken"
    done
    [ "$(wc -l <"$fetched/taken")" -eq "$#" ] ||
        lane_fail "'apt-get download $*' ($entry_suite) left $(wc -l <"$fetched/taken") packages"
    rm -rf "$entry/root"
    mv "$fetched/root" "$entry/root"
    mv "$fetched/taken" "$entry/taken"
    rm -rf "$fetched"
}
