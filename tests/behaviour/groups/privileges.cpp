// Installed with privileges. A set-user-ID or set-group-ID launcher would
// run, privileged, whatever ormadex lies beside a hard link to it, and
// the caller picks where that link lies: such a run is refused before any
// exec, whoever owns the file. Secure-execution mode without the file's
// bit is no such run and keeps working: file capabilities (the target
// gets none of them), and a caller whose real and effective IDs were
// split before (the target gets them as they were). Such a run that the
// C library cannot make safe before main ends by its crash signal.
#include "tests/behaviour/case.h"
#include "tests/behaviour/case_directory.h"
#include "tests/behaviour/files.h"
#include "tests/behaviour/lines.h"
#include "tests/behaviour/report.h"
#include "tests/behaviour/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

#define REFUSED HAND_OVER_LINE("the launcher is set-user-ID or set-group-ID")

// How musl's start-up ends a secure run whose descriptors 0, 1 and 2 it
// cannot check or fill, before any code of the launcher: its a_crash()
// (arch/*/atomic_arch.h, else src/internal/atomic.h). x86's hlt is
// privileged, a general protection fault; Arm's udf, POWER's word 0 and
// s390x's opcode 0 are no instructions; the others store to address 0.
struct CrashSignal {
    char const* architecture; // a name of tables/architectures.txt
    int signal;
};
constexpr CrashSignal crash_signals[] = {
    { "x86_64", SIGSEGV },
    { "aarch64", SIGSEGV },
    { "armhf", SIGILL },
    { "i386", SIGSEGV },
    { "armel", SIGILL },
    { "ppc64el", SIGILL },
    { "s390x", SIGILL },
    { "mips64el", SIGSEGV },
    { "riscv64", SIGSEGV },
};

constexpr bool same_name(char const* a, char const* b)
{
    while (*a != '\0' && *a == *b) {
        ++a;
        ++b;
    }
    return *a == *b;
}

constexpr int crash_signal_of(char const* architecture)
{
    for (CrashSignal const& row : crash_signals)
        if (same_name(row.architecture, architecture))
            return row.signal;
    return 0;
}

constexpr int start_up_crash = crash_signal_of(RMDX_BEHAVIOUR_ARCHITECTURE);
static_assert(start_up_crash != 0, "crash_signals has no row for the architecture built for");

Case const cases[] = {
    { .name = "set-user-ID root, run by uid 65534: refused, the target does not run", .install = Install::set_user_id_root, .end = End::fails, .status = 1, .err = REFUSED },
    { .name = "set-group-ID root, run by gid 65534: refused, the target does not run", .install = Install::set_group_id_root, .end = End::fails, .status = 1, .err = REFUSED },
    { .name = "set-user-ID uid 1, run by uid 65534: refused, the target does not run", .install = Install::set_user_id_other, .end = End::fails, .status = 1, .err = REFUSED },
    // The check asks the file that runs, not whatever now bears its name.
    { .name = "set-user-ID root, its name taken by a plain file before it runs: refused", .via = Via::replaced, .install = Install::set_user_id_root, .end = End::fails, .status = 1, .err = REFUSED },
    { .name = "file capabilities, run by uid 65534 (AT_SECURE, equal IDs): runs, the target has no capabilities", .install = Install::file_capabilities },
    // A sandbox that refuses poll, as the sandbox group's rows do, and a
    // secure run: the C library's check of 0, 1 and 2 cannot be made.
    { .name = "file capabilities, poll refused by a seccomp filter: the C library's crash signal, nothing written", .filter = Filter::poll_eperm, .install = Install::file_capabilities, .end = End::fails, .signal = start_up_crash },
    { .name = "plain, run by root with only the effective uid 65534 (setpriv --euid): runs with uid 0, euid 65534", .install = Install::split_user_id },
    { .name = "plain, run by root with only the effective gid 65534, groups kept: runs with gid 0, egid 65534", .install = Install::split_group_id },
};

// What the file-capabilities row rests on: here, a file given those
// capabilities and run by uid 65534 starts in secure-execution mode. The
// probe, given them itself, says so; without it the row would show nothing.
Text secure_mode_control(Context& context)
{
    CaseDirectory directory = make_case_directory(context);
    Text const& root = directory.path;
    bool laid_out = directory.error.empty() && fchmod(directory.fd, 0777) == 0
        && copy_file(context.probe.data(), directory.fd, "probe", 0755) && give_file_capabilities(directory.fd, "probe");
    Outcome outcome;
    Text report_text;
    bool read = false;
    if (laid_out) {
        Spawn plan;
        plan.program = root.copy().add("/probe");
        plan.argv.push(plan.program.copy());
        plan.env.push(Text("ORMADEX_REPORT=").add(root).add("/report"));
        plan.stdin_path = root.copy().add("/stdin");
        plan.as_nobody = true;
        plan.timeout_seconds = context.case_seconds;
        outcome = spawn(plan);
        read = read_file(root.copy().add("/report").data(), report_text);
    }
    remove_case_directory(context, directory);
    if (!laid_out)
        return Text("control: cannot lay out a probe with file capabilities");
    if (!outcome.setup_error.empty())
        return Text("control: ").add(outcome.setup_error);
    ProbeReport report;
    if (!read || !parse_report(report_text, report))
        return Text("control: the probe with file capabilities did not report");
    if (report.secure != 1)
        return Text("control: a file with capabilities run by uid 65534 is not in secure-execution mode here (AT_SECURE ")
            .add_number(report.secure)
            .add("), so the row would prove nothing");
    return Text();
}

Text run_privileged(Context& context, Case const& c)
{
    // On a nosuid mount the kernel ignores the set-ID bits: the refusal
    // rows would then see the target run and fail for the wrong reason.
    struct statvfs mount;
    if (statvfs(context.scratch.data(), &mount) != 0 || (mount.f_flag & ST_NOSUID))
        return Text("the scratch directory is on a nosuid mount (or unreadable): set TMPDIR elsewhere");
    if (c.install == Install::file_capabilities) {
        Text problem = secure_mode_control(context);
        if (!problem.empty())
            return problem;
    }
    return run_case(context, c);
}

}

extern Group const privileges_group = make_group("privileges", cases, true, run_privileged);
