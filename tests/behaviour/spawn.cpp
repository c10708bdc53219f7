#include "tests/behaviour/spawn.h"
#include "tests/behaviour/case.h"
#include "tests/behaviour/files.h"
#include "tests/behaviour/system_calls.h"

#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <stdint.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int highest_signal = 64;
constexpr int highest_descriptor = 1024;
constexpr int extra_descriptor = 5;
// Descriptors the parent prepares are moved up here, clear of 0..5.
constexpr int prepared_floor = 10;
constexpr size_t output_cap = 4 * 1024 * 1024;

int prepared(int fd)
{
    if (fd < 0)
        return fd;
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, prepared_floor);
    close(fd);
    return moved;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void child_fails(int report_fd, char const* step)
{
    int error = errno;
    char const* text = strerror(error);
    (void)!write(report_fd, step, strlen(step));
    (void)!write(report_fd, ": ", 2);
    (void)!write(report_fd, text, strlen(text));
    _exit(125);
}

void check(bool ok, int report_fd, char const* step)
{
    if (!ok)
        child_fails(report_fd, step);
}

// The kernel's classic BPF as seccomp reads it, written out here: the C
// library's headers do not carry the kernel's. A filter program sees the
// system call number at offset 0 of its data.
struct FilterInstruction {
    uint16_t code;
    uint8_t jump_if_true;
    uint8_t jump_if_false;
    uint32_t operand;
};
struct FilterProgram {
    unsigned short length;
    FilterInstruction const* instructions;
};
constexpr uint16_t load_word_at = 0x20; // BPF_LD | BPF_W | BPF_ABS
constexpr uint16_t jump_if_equal = 0x15; // BPF_JMP | BPF_JEQ | BPF_K
constexpr uint16_t return_value = 0x06; // BPF_RET | BPF_K
constexpr unsigned long mode_filter = 2; // SECCOMP_MODE_FILTER
constexpr uint32_t allow = 0x7fff0000U; // SECCOMP_RET_ALLOW
constexpr uint32_t fail_with = 0x00050000U; // SECCOMP_RET_ERRNO, the errno in the low bits
constexpr uint32_t kill_process = 0x80000000U; // SECCOMP_RET_KILL_PROCESS

// The architecture field is not checked: the driver, the launcher and the
// probe are all built for the one the kernel runs them as, and this filter
// stands in for a sandbox's decision, not for a sandbox.
void install_filter(Filter filter, int report_fd)
{
    long const* calls = filter == Filter::readlink_eperm ? readlink_calls : poll_calls;
    uint32_t action = filter == Filter::poll_kill ? kill_process
        : filter == Filter::poll_enosys           ? fail_with | ENOSYS
                                                  : fail_with | EPERM;
    FilterInstruction const program[] = {
        { load_word_at, 0, 0, 0 },
        { jump_if_equal, 2, 0, static_cast<uint32_t>(calls[0]) },
        { jump_if_equal, 1, 0, static_cast<uint32_t>(calls[1]) },
        { return_value, 0, 0, allow },
        { return_value, 0, 0, action },
    };
    FilterProgram fprog = { sizeof program / sizeof program[0], program };
    check(prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0, report_fd, "prctl(PR_SET_NO_NEW_PRIVS)");
    check(prctl(PR_SET_SECCOMP, mode_filter, &fprog, 0, 0) == 0, report_fd, "prctl(PR_SET_SECCOMP)");
}

// "/proc/self/fd/N" into `path`, without allocating: run in the child.
void descriptor_path(int fd, char (&path)[32])
{
    char digits[12];
    size_t count = 0;
    do {
        digits[count++] = static_cast<char>('0' + fd % 10);
        fd /= 10;
    } while (fd > 0 && count < sizeof digits);
    char const prefix[] = "/proc/self/fd/";
    memcpy(path, prefix, sizeof prefix - 1);
    size_t at = sizeof prefix - 1;
    while (count > 0)
        path[at++] = digits[--count];
    path[at] = '\0';
}

[[noreturn]] void run_child(Spawn& plan, int in_fd, int out_fd, int err_fd, int path_fd, int report_fd, char* const* argv,
    char* const* env)
{
    check(setpgid(0, 0) == 0, report_fd, "setpgid");
    // Before any namespace change: a new mount namespace carries the
    // working directory over, a descriptor opened in the old one would
    // stay unreachable from a new root.
    if (plan.cwd_fd >= 0)
        check(fchdir(plan.cwd_fd) == 0, report_fd, "fchdir");

    if (plan.setup & no_proc || !plan.chroot_dir.empty()) {
        check(unshare(CLONE_NEWNS) == 0, report_fd, "unshare(CLONE_NEWNS)");
        // EINVAL here means "/" is no mount point: the driver itself runs
        // inside a chroot, which these cases cannot be laid out in.
        check(mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0, report_fd,
            "mount / private (the driver's root must be a mount point, not a chroot)");
    }
    if (plan.setup & no_proc)
        check(umount2("/proc", MNT_DETACH) == 0, report_fd, "umount2 /proc");
    if (!plan.chroot_dir.empty()) {
        Text proc = plan.chroot_dir.copy();
        proc.add("/proc");
        check(mount("proc", proc.data(), "proc", 0, nullptr) == 0, report_fd, "mount proc in the chroot");
        check(chroot(plan.chroot_dir.data()) == 0, report_fd, "chroot");
        check(chdir("/") == 0, report_fd, "chdir /");
    }

    if (plan.address_space_limit > 0) {
        rlimit limit = { (rlim_t)plan.address_space_limit, (rlim_t)plan.address_space_limit };
        check(setrlimit(RLIMIT_AS, &limit) == 0, report_fd, "setrlimit(RLIMIT_AS)");
    }
    if (plan.stack_limit > 0) {
        rlimit limit = { (rlim_t)plan.stack_limit, (rlim_t)plan.stack_limit };
        check(setrlimit(RLIMIT_STACK, &limit) == 0, report_fd, "setrlimit(RLIMIT_STACK)");
    }

    // The standard descriptors, then nothing else but what the case wants.
    check(dup2(in_fd, 0) == 0, report_fd, "dup2 0");
    if (out_fd >= 0)
        check(dup2(out_fd, 1) == 1, report_fd, "dup2 1");
    check(dup2(err_fd, 2) == 2, report_fd, "dup2 2");
    for (int fd = 0; fd < 3; ++fd) {
        if (plan.setup & (path_in << fd))
            check(dup2(path_fd, fd) == fd, report_fd, "dup2 of the O_PATH descriptor");
    }
    if (plan.setup & (fd5 | fd5_cloexec))
        check(dup3(plan.extra_fd, extra_descriptor, (plan.setup & fd5_cloexec) ? O_CLOEXEC : 0) == extra_descriptor,
            report_fd, "dup3 5");
    for (int fd = 3; fd < highest_descriptor; ++fd) {
        bool kept = fd == report_fd || fd == plan.exec_fd || (fd == extra_descriptor && (plan.setup & (fd5 | fd5_cloexec)));
        if (!kept)
            close(fd);
    }
    if (plan.setup & close_in)
        close(0);
    if (plan.setup & close_out)
        close(1);
    if (plan.setup & close_err)
        close(2);

    // Signal state: everything default and unblocked, then the case's.
    for (int sig = 1; sig <= highest_signal; ++sig) {
        if (sig != SIGKILL && sig != SIGSTOP)
            signal(sig, SIG_DFL);
    }
    sigset_t mask;
    sigemptyset(&mask);
    if (plan.setup & block_usr1)
        sigaddset(&mask, SIGUSR1);
    if (plan.setup & block_pipe)
        sigaddset(&mask, SIGPIPE);
    if (plan.setup & ignore_block_abrt)
        sigaddset(&mask, SIGABRT);
    check(sigprocmask(SIG_SETMASK, &mask, nullptr) == 0, report_fd, "sigprocmask");
    if (plan.setup & ignore_int_pipe) {
        signal(SIGINT, SIG_IGN);
        signal(SIGPIPE, SIG_IGN);
    }
    if (plan.setup & ignore_block_abrt)
        signal(SIGABRT, SIG_IGN);

    // Last, since every step above may need root.
    if (plan.as_nobody) {
        check(setgroups(0, nullptr) == 0, report_fd, "setgroups");
        check(setgid(65534) == 0, report_fd, "setgid(65534)");
        check(setuid(65534) == 0, report_fd, "setuid(65534)");
    }
    if (plan.effective_gid >= 0)
        check(setresgid(static_cast<gid_t>(-1), static_cast<gid_t>(plan.effective_gid), static_cast<gid_t>(-1)) == 0,
            report_fd, "setresgid(-1, N, -1)");
    if (plan.effective_uid >= 0)
        check(setresuid(static_cast<uid_t>(-1), static_cast<uid_t>(plan.effective_uid), static_cast<uid_t>(-1)) == 0,
            report_fd, "setresuid(-1, N, -1)");
    if (plan.filter != Filter::none)
        install_filter(plan.filter, report_fd);
    // Last: the steps above open descriptors of their own. The hard limit
    // stays, so that the probe can raise the soft one again to report.
    if (plan.setup & nofile_3) {
        rlimit limit;
        check(getrlimit(RLIMIT_NOFILE, &limit) == 0, report_fd, "getrlimit(RLIMIT_NOFILE)");
        limit.rlim_cur = 3;
        check(setrlimit(RLIMIT_NOFILE, &limit) == 0, report_fd, "setrlimit(RLIMIT_NOFILE)");
    }

    static char* const empty_vector[] = { nullptr };
    char* const* vector = plan.no_vector ? empty_vector : argv;
    if (plan.exec_fd >= 0) {
        syscall(SYS_execveat, plan.exec_fd, "", vector, env, AT_EMPTY_PATH);
        // Some stable kernels (Debian's arm64 5.10.223) fail that call
        // with ENOENT for an open file; the same file through /proc runs.
        if (errno == ENOENT) {
            char path[32];
            descriptor_path(plan.exec_fd, path);
            execve(path, vector, env);
        }
    } else
        execve(plan.program.data(), vector, env);
    child_fails(report_fd, "exec");
}

long now_ms()
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000 + now.tv_nsec / 1000000;
}

// Reads what is there; at the end of the stream, or at a failed read, the
// descriptor is closed. A failed read would lose output: it goes into
// `problems`, which fails the case.
void drain(int& fd, Text& into, Text& problems)
{
    char buffer[65536];
    ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
        into.add(buffer, static_cast<size_t>(got));
        return;
    }
    if (got < 0 && errno == EINTR)
        return;
    if (got < 0)
        problems.add(formatted("read: %s; ", strerror(errno)));
    close(fd);
    fd = -1;
}

// A real short write: descriptor 2 is a unix stream socket whose send
// buffer is as small as the kernel allows and already holds one byte that
// nobody reads, so the launcher's line fills it and the launcher sleeps in
// write() with the rest. A stop and a continue then end that write early
// with the count written so far; the launcher must go on with the
// remainder. (A pipe would do only where a page is 4 KiB: a pipe holds at
// least one page, which takes the whole line on 16 and 64 KiB pages.)
//
// A launcher that is not asleep in write() by then has ended, and the
// case has shown nothing: that, and a wait that fails, fail the case.
// The process's state as the kernel's account in /proc gives it: 'S' while
// it sleeps (once it has written, only its write() sleeps), 'Z' once it has
// ended; '?' when unreadable.
char state_of(pid_t pid)
{
    Text stat;
    if (!read_file(formatted("/proc/%d/stat", static_cast<int>(pid)).data(), stat))
        return '?';
    char const* name_end = strrchr(stat.data(), ')');
    return name_end != nullptr && name_end[1] == ' ' ? name_end[2] : '?';
}

Text stop_and_continue_when_full(pid_t pid, int err_read, long deadline, int& reaped_status, bool& reaped)
{
    for (;;) {
        int queued = 0;
        char state = state_of(pid);
        if (state == 'Z' || (ioctl(err_read, FIONREAD, &queued) == 0 && queued > 1 && state == 'S'))
            break;
        if (now_ms() >= deadline)
            return Text("short write: the launcher did not come to wait in its write in time");
        usleep(1000);
    }
    kill(pid, SIGSTOP);
    // A process in an uninterruptible sleep takes the stop only when it
    // wakes: this wait keeps the case's deadline too.
    int status = 0;
    for (;;) {
        pid_t waited = waitpid(pid, &status, WUNTRACED | WNOHANG);
        if (waited == pid)
            break;
        if (waited < 0 && errno != EINTR)
            return formatted("short write: waitpid for the stop: %s", strerror(errno));
        if (now_ms() >= deadline)
            return Text("short write: the launcher did not stop within the case's time");
        usleep(1000);
    }
    if (!WIFSTOPPED(status)) {
        reaped = true;
        reaped_status = status;
        return Text("short write: the launcher ended before its write could be interrupted (no short write)");
    }
    kill(pid, SIGCONT);
    return Text();
}

// The standard error of a short-write case: see above.
int short_write_socket(int ends[2])
{
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        return -1;
    int smallest = 1; // the kernel raises it to its minimum
    if (setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &smallest, sizeof smallest) != 0 || write(ends[1], "-", 1) != 1)
        return -1;
    return 0;
}

void close_open(int const* fds, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        if (fds[i] >= 0)
            close(fds[i]);
    }
}

void kill_run(pid_t pid)
{
    // The whole process group: whatever the launcher left behind goes too.
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

}

Outcome spawn(Spawn& plan)
{
    Outcome outcome;
    if (plan.timeout_seconds <= 0) {
        outcome.setup_error = Text("the run was given no time bound");
        int const handed_over[] = { plan.extra_fd, plan.cwd_fd, plan.exec_fd };
        close_open(handed_over, sizeof handed_over / sizeof handed_over[0]);
        plan.extra_fd = plan.cwd_fd = plan.exec_fd = -1;
        return outcome;
    }
    int out_pipe[2] = { -1, -1 };
    int err_pipe[2] = { -1, -1 };
    int report_pipe[2] = { -1, -1 };
    int err_file = -1; // a file as standard error, in place of err_pipe
    int in_fd = -1;
    int path_fd = -1;
    // A step that fails closes all that was made before it and what the
    // plan handed over, and the case fails with the step's name. Nothing
    // has been forked then.
    auto set_up_fails = [&](char const* step) {
        outcome.setup_error = formatted("%s: %s", step, strerror(errno));
        int const opened[] = { out_pipe[0], out_pipe[1], err_pipe[0], err_pipe[1], report_pipe[0], report_pipe[1], err_file,
            in_fd, path_fd, plan.extra_fd, plan.cwd_fd, plan.exec_fd };
        close_open(opened, sizeof opened / sizeof opened[0]);
        plan.extra_fd = plan.cwd_fd = plan.exec_fd = -1;
        return outcome;
    };
    if (!(plan.setup & close_out) && pipe2(out_pipe, O_CLOEXEC) != 0)
        return set_up_fails("pipe for standard output");
    if (plan.setup & err_read_only) {
        err_file = open(plan.stdin_path.data(), O_RDONLY | O_CLOEXEC);
        if (err_file < 0)
            return set_up_fails("read-only standard error");
    } else if (plan.setup & err_dev_full) {
        err_file = open("/dev/full", O_WRONLY | O_CLOEXEC);
        if (err_file < 0)
            return set_up_fails("/dev/full");
    } else if (plan.setup & stop_cont) {
        if (short_write_socket(err_pipe) != 0)
            return set_up_fails("short write: socket");
    } else if (pipe2(err_pipe, O_CLOEXEC) != 0) {
        return set_up_fails("pipe for standard error");
    }
    if (pipe2(report_pipe, O_CLOEXEC) != 0)
        return set_up_fails("pipe for the child's report");
    int err_fd = err_file >= 0 ? err_file : err_pipe[1];
    if (err_file < 0) {
        if (plan.setup & err_no_reader) {
            close(err_pipe[0]);
            err_pipe[0] = -1;
        } else {
            outcome.err_captured = !(plan.setup & close_err);
        }
    }
    out_pipe[1] = prepared(out_pipe[1]);
    err_fd = prepared(err_fd);
    if (err_file >= 0)
        err_file = err_fd;
    else
        err_pipe[1] = err_fd;
    report_pipe[1] = prepared(report_pipe[1]);
    // Without its report pipe the child could not say why it failed. (The
    // others, moved or not, fail in the child, which says so there.)
    if (report_pipe[1] < 0)
        return set_up_fails("report pipe");
    in_fd = prepared(open(plan.stdin_path.data(), O_RDONLY | O_CLOEXEC));
    // The O_PATH standard descriptors name the directory of the case's
    // standard input.
    if (plan.setup & (path_in | path_out | path_err)) {
        char const* slash = strrchr(plan.stdin_path.data(), '/');
        Text dir(plan.stdin_path.data(), slash != nullptr ? static_cast<size_t>(slash - plan.stdin_path.data()) : 0);
        path_fd = prepared(open(dir.data(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (path_fd < 0)
            return set_up_fails("O_PATH descriptor");
    }
    plan.extra_fd = prepared(plan.extra_fd);
    plan.cwd_fd = prepared(plan.cwd_fd);
    plan.exec_fd = prepared(plan.exec_fd);
    char* const* argv = plan.argv.pointers();
    char* const* env = plan.env.pointers();

    // A fork into a new PID namespace: the child is its process 1. clone3,
    // not clone, whose arguments come in another order on some
    // architectures (s390x takes the stack first): its first words, in the
    // kernel's order, are flags, pidfd, child_tid, parent_tid and
    // exit_signal, and a zero stack means the parent's, as with fork().
    uint64_t clone_args[8] = { CLONE_NEWPID, 0, 0, 0, SIGCHLD, 0, 0, 0 };
    pid_t pid = (plan.setup & pid_namespace) ? static_cast<pid_t>(syscall(SYS_clone3, clone_args, sizeof clone_args))
                                             : fork();
    if (pid == 0)
        run_child(plan, in_fd, out_pipe[1], err_fd, path_fd, report_pipe[1], argv, env);
    int fork_error = errno;
    outcome.pid = pid;
    int const parent_copies[] = { out_pipe[1], err_fd, report_pipe[1], in_fd, path_fd, plan.extra_fd, plan.cwd_fd, plan.exec_fd };
    close_open(parent_copies, sizeof parent_copies / sizeof parent_copies[0]);
    plan.extra_fd = plan.cwd_fd = plan.exec_fd = -1;
    int fds[3] = { out_pipe[0], err_pipe[0], report_pipe[0] };
    if (pid < 0) {
        // No child: nothing may be waited for or signalled (kill(-1) is everyone).
        close_open(fds, 3);
        outcome.setup_error = formatted("fork: %s", strerror(fork_error));
        return outcome;
    }

    long deadline = now_ms() + plan.timeout_seconds * 1000L;
    int status = 0;
    bool reaped = false;
    Text short_write_problem;
    if ((plan.setup & stop_cont) && err_pipe[0] >= 0)
        short_write_problem = stop_and_continue_when_full(pid, err_pipe[0], deadline, status, reaped);

    Text* sinks[3] = { &outcome.out, &outcome.err, &outcome.setup_error };
    for (;;) {
        pollfd entries[3];
        int count = 0;
        int which[3];
        for (int i = 0; i < 3; ++i) {
            if (fds[i] >= 0) {
                entries[count] = { fds[i], POLLIN, 0 };
                which[count++] = i;
            }
        }
        if (count == 0)
            break;
        long left = deadline - now_ms();
        if (left <= 0) {
            outcome.timed_out = true;
            kill_run(pid);
            break;
        }
        if (outcome.out.size() + outcome.err.size() > output_cap) {
            // A launcher that writes without end (a write loop gone wrong)
            // would otherwise fill the driver's memory before the deadline.
            outcome.output_capped = true;
            kill_run(pid);
            break;
        }
        int ready = poll(entries, count, static_cast<int>(left));
        if (ready < 0 && errno != EINTR) {
            // Output that is not read cannot be judged: the case fails.
            outcome.setup_error.add(formatted("poll: %s; ", strerror(errno)));
            kill_run(pid);
            break;
        }
        for (int i = 0; i < count && ready > 0; ++i) {
            if (entries[i].revents != 0)
                drain(fds[which[i]], *sinks[which[i]], outcome.setup_error);
        }
    }
    close_open(fds, 3);
    // Every pipe may be closed long before the end (a run with no standard
    // output or error to read closes the report pipe at its exec): the
    // wait keeps the deadline too. A killed run that is still not gone
    // after as long again (asleep in the kernel beyond a kill's reach) is
    // left behind, and the case fails.
    long given_up = deadline + plan.timeout_seconds * 1000L;
    bool ended = reaped;
    while (!ended) {
        pid_t waited = waitpid(pid, &status, WNOHANG);
        ended = waited == pid;
        if (ended)
            break;
        if (waited < 0 && errno != EINTR) {
            // A status that was not read must not pass for one: it fails the case.
            outcome.setup_error.add(formatted("waitpid: %s", strerror(errno)));
            break;
        }
        long now = now_ms();
        if (!outcome.timed_out && now >= deadline) {
            outcome.timed_out = true;
            kill_run(pid);
        }
        if (now >= given_up) {
            outcome.setup_error.add(formatted("process %d did not end within %d s of its kill", static_cast<int>(pid),
                plan.timeout_seconds));
            break;
        }
        usleep(1000);
    }
    outcome.setup_error.add(short_write_problem);
    // Whatever the launcher left behind in its process group (a target
    // that forked, say) goes too.
    kill(-pid, SIGKILL);
    // The byte that filled the socket before the launcher ran is the
    // driver's own, not the launcher's output.
    if ((plan.setup & stop_cont) && outcome.err_captured && !outcome.err.empty())
        outcome.err = Text(outcome.err.data() + 1, outcome.err.size() - 1);
    // Without a status read, neither an exit nor a signal is made up.
    if (ended && WIFEXITED(status)) {
        outcome.exited = true;
        outcome.status = WEXITSTATUS(status);
    } else if (ended && WIFSIGNALED(status)) {
        outcome.signal = WTERMSIG(status);
    }
    return outcome;
}
