// ormadex, the probe: stands in for the real program beside rmdx and
// reports what it received from its parent, then exits with the status the
// test asks for. Built with the same static toolchain as rmdx, so it runs
// wherever rmdx runs.
//
// The report is written to the file named by ORMADEX_REPORT (standard
// output when that is unset); the exit status comes from ORMADEX_STATUS
// (0 when unset). Both are ordinary environment entries, so they show up
// in the report's environment like any other: the tests set them and then
// expect them back, entry for entry.
//
// One line per item, byte strings in hex so that no byte is lost:
//   argc N
//   arg HEX                       one per entry, in order
//   env HEX                       one per entry of environ, in order
//   fd N FDFLAGS ACCMODE FLAGS SAME HEX
//                                 every open descriptor below 64: its
//                                 F_GETFD flags, O_ACCMODE part of F_GETFL,
//                                 the whole F_GETFL, the lowest descriptor
//                                 sharing its open file description, and
//                                 its /proc/self/fd link text ("-" without)
//   blocked N N ...               the signal mask
//   ignored N N ...               signals whose disposition is SIG_IGN
//   exe HEX | exe-error ERRNO     the /proc/self/exe link
//   cwd HEX
//   secure N                      AT_SECURE of its own auxiliary vector
//   capeff TEXT | capeff -        the CapEff field of /proc/self/status
//   ids UID EUID GID EGID         its real and effective user and group IDs
//   nofile N                      the soft RLIMIT_NOFILE it started with
//
// A soft limit on descriptors below the hard one is raised to the hard one
// first thing, so that a run started with no descriptor to spare can
// still report.
#include "tests/probe/report.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/auxv.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int highest_descriptor = 64;
constexpr int highest_signal = 64;
constexpr int kcmp_file = 0;

bool is_open(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// Whether two descriptors share one open file description. kcmp says so
// directly; where the kernel lacks it, the file status flags decide, since
// they belong to the description: toggling O_NONBLOCK through one
// descriptor shows through the other exactly when they share it.
bool same_description(int a, int b)
{
    long answer = syscall(SYS_kcmp, (long)getpid(), (long)getpid(), (long)kcmp_file, (long)a, (long)b);
    if (answer >= 0)
        return answer == 0;
    struct stat sa, sb;
    if (fstat(a, &sa) != 0 || fstat(b, &sb) != 0 || sa.st_dev != sb.st_dev || sa.st_ino != sb.st_ino)
        return false;
    int flags_a = fcntl(a, F_GETFL);
    int flags_b = fcntl(b, F_GETFL);
    if (flags_a != flags_b)
        return false;
    fcntl(a, F_SETFL, flags_a ^ O_NONBLOCK);
    bool shared = fcntl(b, F_GETFL) != flags_b;
    fcntl(a, F_SETFL, flags_a);
    return shared;
}

void report_link(Report& out, char const* path)
{
    char text[4096];
    ssize_t length = readlink(path, text, sizeof text);
    if (length < 0)
        out.text("-");
    else
        out.hex(text, static_cast<size_t>(length));
}

void report_descriptors(Report& out)
{
    bool open[highest_descriptor];
    for (int fd = 0; fd < highest_descriptor; ++fd)
        open[fd] = is_open(fd);
    for (int fd = 0; fd < highest_descriptor; ++fd) {
        if (!open[fd])
            continue;
        int same = fd;
        for (int lower = 0; lower < fd; ++lower) {
            if (open[lower] && same_description(lower, fd)) {
                same = lower;
                break;
            }
        }
        int flags = fcntl(fd, F_GETFL);
        out.text("fd ");
        out.number(fd);
        out.text(" ");
        out.number(fcntl(fd, F_GETFD));
        out.text(" ");
        out.number(flags & O_ACCMODE);
        out.text(" ");
        out.number(flags);
        out.text(" ");
        out.number(same);
        out.text(" ");
        char link[32] = "/proc/self/fd/";
        out.format_number_into(link + 14, fd);
        report_link(out, link);
        out.text("\n");
    }
}

// The effective capabilities as the kernel accounts them: the proof that
// a launcher with file capabilities passed none of them on.
void report_capabilities(Report& out)
{
    out.text("capeff ");
    char status[8192];
    int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    ssize_t length = fd >= 0 ? read(fd, status, sizeof status - 1) : -1;
    if (fd >= 0)
        close(fd);
    char* field = nullptr;
    if (length > 0) {
        status[length] = '\0';
        field = strstr(status, "\nCapEff:\t");
    }
    if (field == nullptr) {
        out.text("-\n");
        return;
    }
    char* value = field + strlen("\nCapEff:\t");
    char* end = strchr(value, '\n');
    if (end != nullptr)
        *end = '\0';
    out.text(value);
    out.text("\n");
}

void report_signals(Report& out)
{
    sigset_t mask;
    sigemptyset(&mask);
    sigprocmask(SIG_BLOCK, nullptr, &mask);
    out.text("blocked");
    for (int sig = 1; sig <= highest_signal; ++sig) {
        if (sigismember(&mask, sig) == 1) {
            out.text(" ");
            out.number(sig);
        }
    }
    out.text("\nignored");
    for (int sig = 1; sig <= highest_signal; ++sig) {
        struct sigaction action;
        if (sigaction(sig, nullptr, &action) == 0 && action.sa_handler == SIG_IGN) {
            out.text(" ");
            out.number(sig);
        }
    }
    out.text("\n");
}

}

int main(int argc, char** argv)
{
    rlimit nofile = {};
    long nofile_at_start = -1;
    if (getrlimit(RLIMIT_NOFILE, &nofile) == 0) {
        nofile_at_start = static_cast<long>(nofile.rlim_cur);
        nofile.rlim_cur = nofile.rlim_max;
        setrlimit(RLIMIT_NOFILE, &nofile);
    }
    // Everything is looked at before the report file is opened, so that
    // its descriptor is not among those reported.
    Report out;
    out.text("argc ");
    out.number(argc);
    out.text("\n");
    for (int i = 0; i < argc; ++i) {
        out.text("arg ");
        out.hex(argv[i], strlen(argv[i]));
        out.text("\n");
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        out.text("env ");
        out.hex(*entry, strlen(*entry));
        out.text("\n");
    }
    report_descriptors(out);
    report_signals(out);

    char exe[4096];
    ssize_t length = readlink("/proc/self/exe", exe, sizeof exe);
    if (length < 0) {
        out.text("exe-error ");
        out.number(errno);
    } else {
        out.text("exe ");
        out.hex(exe, static_cast<size_t>(length));
    }
    out.text("\ncwd ");
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) != nullptr)
        out.hex(cwd, strlen(cwd));
    else
        out.text("-");
    out.text("\nsecure ");
    out.number(static_cast<long>(getauxval(AT_SECURE)));
    out.text("\n");
    report_capabilities(out);
    out.text("ids ");
    out.number(static_cast<long>(getuid()));
    out.text(" ");
    out.number(static_cast<long>(geteuid()));
    out.text(" ");
    out.number(static_cast<long>(getgid()));
    out.text(" ");
    out.number(static_cast<long>(getegid()));
    out.text("\nnofile ");
    out.number(nofile_at_start);
    out.text("\n");

    char const* status = getenv("ORMADEX_STATUS");
    char const* target = getenv("ORMADEX_REPORT");
    int fd = STDOUT_FILENO;
    if (target != nullptr)
        fd = open(target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || !out.write_to(fd))
        return 127;
    return status != nullptr ? atoi(status) : 0;
}
