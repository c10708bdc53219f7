#pragma once

#include <stddef.h>

// One behaviour case: how the launcher is laid out on disk, how it is
// started and from which parent state, and how the run must end. Every
// group is a table of these; the runner derives what the probe must have
// received (argument vector, environment, descriptors, signal state,
// /proc/self/exe, working directory) from the case itself, so each row
// only names what is special about it.

enum Lane : unsigned {
    lane_native = 1,
    lane_vm = 2, // a kernel under full-system emulation, with strace: runs every native case too
    lane_qemu = 4, // user-mode emulation: argument bytes, own path, texts
};
constexpr unsigned kernel_lanes = lane_native | lane_vm;
constexpr unsigned every_lane = lane_native | lane_vm | lane_qemu;

// What lies at <launcher directory>/ormadex.
enum class Target {
    probe,
    nothing,
    not_executable, // the probe without any execute bit
    directory,
    text_file, // executable, but no format the kernel knows
    script, // "#!" line naming a copy of the probe
    launcher_symlink, // a symbolic link to the launcher
    launcher_hardlink,
};

// How the driver starts the launcher.
enum class Via {
    absolute_path,
    relative_path, // "./rmdx" from inside the launcher's directory
    symlink, // through <case>/link/rmdx -> ../<dir>/rmdx, beside a decoy ormadex
    deleted, // the file is unlinked before the exec (execveat of a descriptor)
    replaced, // unlinked, and another file put under its name
    chroot, // the case directory as root, launcher at /rmdx
};

enum class Argv0 { exec_path,
    bare_name,
    wrong_path,
    empty,
    no_vector,
    target_path };

// The parent state the launcher starts from, on top of the normalised one
// (0 a read-only file, 1 and 2 pipes to the driver, nothing else open, all
// dispositions default, empty mask).
enum Setup : unsigned {
    close_in = 1 << 0,
    close_out = 1 << 1,
    close_err = 1 << 2,
    err_read_only = 1 << 3,
    err_no_reader = 1 << 4, // a pipe whose read end is closed
    err_dev_full = 1 << 5,
    ignore_int_pipe = 1 << 6, // SIGINT and SIGPIPE ignored
    block_usr1 = 1 << 7,
    block_pipe = 1 << 8,
    fd5 = 1 << 9, // a file open on descriptor 5
    fd5_cloexec = 1 << 10, // the same, close-on-exec
    no_proc = 1 << 11, // private mount namespace without /proc (root)
    no_dev = 1 << 12, // with Via::chroot: no /dev inside
    rich_env = 1 << 13, // an environment with odd entries
    stop_cont = 1 << 14, // stopped and continued while writing to a full stderr pipe
    pid_namespace = 1 << 15, // the first process (PID 1) of a new PID namespace (root)
    ignore_block_abrt = 1 << 16, // SIGABRT ignored and blocked
    path_in = 1 << 17, // 0 opened O_PATH on the case directory (open, but poll says POLLNVAL)
    path_out = 1 << 18, // 1 the same, a duplicate of the first O_PATH one
    path_err = 1 << 19, // 2 the same
    nofile_3 = 1 << 20, // RLIMIT_NOFILE's soft limit 3: no descriptor above 2 can be opened
};

// A seccomp filter that the driver installs just before the exec, as a
// sandbox would. It stays on for the target too.
enum class Filter {
    none,
    poll_eperm, // poll and ppoll, whichever the architecture has, fail with EPERM
    poll_enosys,
    readlink_eperm, // readlink and readlinkat
    poll_kill, // poll and ppoll kill the process (SIGSYS)
};

// How the launcher's copy is installed, and by whom it is run. Every
// install but the plain one is made by root (root only); the set-ID and
// capability ones are run by uid and gid 65534.
enum class Install {
    plain,
    set_user_id_root, // owner root, mode 4755
    set_group_id_root, // group root, mode 2755
    set_user_id_other, // owner uid 1, mode 4755
    file_capabilities, // a security.capability attribute, effective
    split_user_id, // plain, run by root with only the effective uid 65534 (setpriv --euid)
    split_group_id, // plain, run by root with only the effective gid 65534, groups kept
};

enum class End {
    runs, // the probe runs and reports; `status` is what it exits with
    fails, // the probe never runs; `status` or `signal` is the launcher's end
};

struct Case {
    char const* name;
    unsigned lanes = kernel_lanes;
    char const* dir = "bin"; // the launcher's directory below the case directory, raw bytes
    char const* dir_shown = nullptr; // its display text in a diagnostic, when not `dir`
    size_t deep = 0; // nest the directory until the launcher's path is this long
    char const* launcher = "rmdx";
    Target target = Target::probe;
    Via via = Via::absolute_path;
    Argv0 argv0 = Argv0::exec_path;
    char const* const* args = nullptr; // null-terminated
    int generated_count = 0; // extra arguments of every byte value but zero
    int generated_size = 0;
    unsigned setup = 0;
    char const* inject = nullptr; // strace -e inject= expressions, blank-separated
    // With `inject`: pieces that the trace must show in this order,
    // separated by "|" (the proof that a fallback path really ran).
    char const* trace_shows = nullptr;
    long address_space_limit = 0; // RLIMIT_AS, bytes
    bool fill_to_e2big = false; // arguments that fit the launcher's exec but not the target's
    Filter filter = Filter::none;
    Install install = Install::plain;
    End end = End::runs;
    int status = 0;
    int signal = 0;
    // Standard error, exactly. "{T}" stands for the target path as a
    // diagnostic shows it, "{tid}" for the launcher's thread identifier.
    char const* err = "";
};

struct Context;
class Text;

struct Group {
    char const* name;
    Case const* cases;
    size_t count;
    bool needs_root;
    // Runs a case in place of the common runner (empty result: passed).
    Text (*special)(Context&, Case const&);
};

template<size_t N>
constexpr Group make_group(char const* name, Case const (&cases)[N], bool needs_root = false,
    Text (*special)(Context&, Case const&) = nullptr)
{
    return { name, cases, N, needs_root, special };
}
