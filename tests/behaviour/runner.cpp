#include "tests/behaviour/case_directory.h"
#include "tests/behaviour/context.h"
#include "tests/behaviour/files.h"
#include "tests/behaviour/report.h"
#include "tests/behaviour/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Where the case lies on disk, and the names the launcher and the probe
// will see for it (inside a chroot the case directory is "/").
struct Layout {
    CaseDirectory root;
    int dir_fd = -1; // the launcher's directory
    Text seen_root; // the case directory as the processes see it: "" in a chroot
    Text dir_seen; // the launcher's directory as the processes see it
    Text target; // the target path the launcher must form
    Text target_shown; // ... as a diagnostic shows it
    Text exec_path; // what the driver hands to execve
    int exec_fd = -1;
    int cwd_fd = -1;
    Text cwd_seen;
    Text interpreter; // for a "#!" target
    Text setup_error;
};

constexpr size_t deep_component = 200;

Text join(Text const& left, char const* right)
{
    Text joined = left.copy();
    joined.add("/");
    joined.add(right);
    return joined;
}

bool make_layout(Context& context, Case const& c, Layout& layout)
{
    auto fail = [&](char const* what) {
        layout.setup_error = formatted("layout: %s: %s", what, strerror(errno));
        return false;
    };
    layout.root = make_case_directory(context);
    if (!layout.root.error.empty()) {
        layout.setup_error = Text("layout: ").add(layout.root.error);
        return false;
    }
    bool chrooted = c.via == Via::chroot;
    layout.seen_root = chrooted ? Text() : layout.root.path.copy();
    if (!write_file(layout.root.fd, "extra", Text("extra\n"), 0644))
        return fail("extra");

    // The launcher's directory, nested as deep as the case asks.
    layout.dir_fd = fcntl(layout.root.fd, F_DUPFD_CLOEXEC, 0);
    layout.dir_seen = layout.seen_root.copy();
    layout.target_shown = layout.seen_root.copy();
    auto descend = [&](char const* component, char const* shown) {
        if (mkdirat(layout.dir_fd, component, 0755) != 0)
            return false;
        int next = openat(layout.dir_fd, component, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        close(layout.dir_fd);
        layout.dir_fd = next;
        layout.dir_seen.add("/").add(component);
        layout.target_shown.add("/").add(shown);
        return next >= 0;
    };
    if (c.dir[0] != '\0' && !descend(c.dir, c.dir_shown != nullptr ? c.dir_shown : c.dir))
        return fail("launcher directory");
    size_t launcher_length = strlen(c.launcher) + 1;
    while (c.deep > layout.dir_seen.size() + launcher_length) {
        size_t left = c.deep - layout.dir_seen.size() - launcher_length;
        size_t size = left - 1 < deep_component ? (left > 1 ? left - 1 : 1) : deep_component;
        char component[deep_component + 1];
        memset(component, 'd', size);
        component[size] = '\0';
        if (!descend(component, component))
            return fail("deep directory");
    }
    layout.target = layout.dir_seen.copy();
    layout.target.add("/ormadex");
    layout.target_shown.add("/ormadex");

    if (!copy_file(context.rmdx.data(), layout.dir_fd, c.launcher, 0755))
        return fail("copy of rmdx");
    // The driver is root, so the copy's owner and group are root already.
    bool installed = true;
    switch (c.install) {
    case Install::plain:
    case Install::split_user_id:
    case Install::split_group_id:
        break;
    case Install::set_user_id_root:
        installed = fchmodat(layout.dir_fd, c.launcher, 04755, 0) == 0;
        break;
    case Install::set_group_id_root:
        installed = fchmodat(layout.dir_fd, c.launcher, 02755, 0) == 0;
        break;
    case Install::set_user_id_other:
        // A change of owner clears the set-ID bits: the mode comes after.
        installed = fchownat(layout.dir_fd, c.launcher, 1, 0, 0) == 0 && fchmodat(layout.dir_fd, c.launcher, 04755, 0) == 0;
        break;
    case Install::file_capabilities:
        installed = give_file_capabilities(layout.dir_fd, c.launcher);
        break;
    }
    // Run by uid 65534, the probe must still write its report here.
    if (!installed || (c.install != Install::plain && fchmod(layout.root.fd, 0777) != 0))
        return fail("privileged install of rmdx");
    bool placed = true;
    switch (c.target) {
    case Target::probe:
        placed = copy_file(context.probe.data(), layout.dir_fd, "ormadex", 0755);
        break;
    case Target::nothing:
        break;
    case Target::not_executable:
        placed = copy_file(context.probe.data(), layout.dir_fd, "ormadex", 0644);
        break;
    case Target::directory:
        placed = mkdirat(layout.dir_fd, "ormadex", 0755) == 0;
        break;
    case Target::text_file:
        placed = write_file(layout.dir_fd, "ormadex", Text("this is no program\n"), 0755);
        break;
    case Target::script:
        layout.interpreter = join(layout.dir_seen, "interpreter");
        placed = copy_file(context.probe.data(), layout.dir_fd, "interpreter", 0755)
            && write_file(layout.dir_fd, "ormadex", Text("#!").add(layout.interpreter).add("\n"), 0755);
        break;
    case Target::launcher_symlink:
        placed = symlinkat(c.launcher, layout.dir_fd, "ormadex") == 0;
        break;
    case Target::launcher_hardlink:
        placed = linkat(layout.dir_fd, c.launcher, layout.dir_fd, "ormadex", 0) == 0;
        break;
    }
    if (!placed)
        return fail("target");

    layout.cwd_fd = layout.root.fd;
    layout.cwd_seen = chrooted ? Text("/") : layout.root.path.copy();
    Text launcher_seen = join(layout.dir_seen, c.launcher);
    switch (c.via) {
    case Via::absolute_path:
    case Via::chroot:
        layout.exec_path = launcher_seen.copy();
        break;
    case Via::relative_path:
        layout.exec_path = Text("./").add(c.launcher);
        layout.cwd_fd = layout.dir_fd;
        layout.cwd_seen = layout.dir_seen.copy();
        break;
    case Via::symlink: {
        // A decoy ormadex beside the link: it must not be the one that runs.
        if (mkdirat(layout.root.fd, "link", 0755) != 0)
            return fail("link directory");
        int link_dir = openat(layout.root.fd, "link", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        Text text = Text("../").add(c.dir).add("/").add(c.launcher);
        bool linked = symlinkat(text.data(), link_dir, "rmdx") == 0
            && copy_file(context.probe.data(), link_dir, "ormadex", 0755);
        close(link_dir);
        if (!linked)
            return fail("symbolic link");
        layout.exec_path = join(layout.root.path, "link/rmdx");
        break;
    }
    case Via::deleted:
    case Via::replaced:
        layout.exec_fd = openat(layout.dir_fd, c.launcher, O_RDONLY | O_CLOEXEC);
        if (layout.exec_fd < 0 || unlinkat(layout.dir_fd, c.launcher, 0) != 0)
            return fail("unlink of the launcher");
        if (c.via == Via::replaced && !write_file(layout.dir_fd, c.launcher, Text("an update\n"), 0755))
            return fail("replacement");
        layout.exec_path = launcher_seen.copy();
        break;
    }
    if (chrooted && mkdirat(layout.root.fd, "proc", 0555) != 0)
        return fail("proc directory");
    if (chrooted && !(c.setup & no_dev)) {
        if (mkdirat(layout.root.fd, "dev", 0755) != 0
            || mknodat(layout.root.fd, "dev/null", S_IFCHR | 0666, makedev(1, 3)) != 0)
            return fail("/dev/null in the chroot");
    }
    return true;
}

Text generated_argument(int index, int size)
{
    Text argument;
    for (int j = 0; j < size; ++j)
        argument.add_char(static_cast<char>(1 + (index * 31 + j) % 255));
    return argument;
}

void add_rich_environment(TextList& env, bool before)
{
    if (before) {
        env.push(Text("EMPTY="));
        env.push(Text("NOEQUALS"));
        env.push(Text("A=1"));
        env.push(Text("=leading"));
    } else {
        env.push(Text("A=2"));
        env.push(Text("BYTES=\xff\xfe\x01 \t\nx"));
        Text long_entry("LONG=");
        for (int i = 0; i < 600; ++i)
            long_entry.add_char('x');
        env.push(static_cast<Text&&>(long_entry));
    }
}

// Arguments that make the launcher's own exec fit under the kernel's limit
// on arguments and environment, and the target's exec not: the target's
// vector holds the long target path twice (file name and entry 0), the
// launcher's a short relative name and an empty entry 0. The limit is a
// quarter of the stack limit the child is given; the fill aims half-way
// between the two totals.
constexpr long e2big_stack_limit = 1024 * 1024;

void fill_to_e2big(Layout const& layout, TextList& argv, TextList const& env)
{
    auto strings = [](TextList const& list) {
        size_t total = 0;
        for (size_t i = 0; i < list.count(); ++i)
            total += list[i].size() + 1;
        return total;
    };
    size_t limit = e2big_stack_limit / 4;
    size_t difference = 2 * (layout.target.size() + 1) - (layout.exec_path.size() + 1) - (argv[0].size() + 1);
    size_t aim = limit - difference / 2;
    for (int index = 0;; ++index) {
        size_t used = layout.exec_path.size() + 1 + strings(argv) + strings(env) + (argv.count() + env.count() + 1) * sizeof(char*);
        if (used + 4096 + 1 + sizeof(char*) <= aim) {
            argv.push(generated_argument(index, 4096));
            continue;
        }
        if (used + 2 + sizeof(char*) <= aim)
            argv.push(generated_argument(index, static_cast<int>(aim - used - 1 - sizeof(char*))));
        return;
    }
}

// The probe lists signals in number order, and the numbers are the
// architecture's (SIGUSR1 is 10, but 16 on MIPS, after SIGPIPE's 13).
Text signal_line(char const* key, unsigned setup, unsigned first_bit, int first, unsigned second_bit, int second)
{
    int listed[2] = {};
    int count = 0;
    if (setup & first_bit)
        listed[count++] = first;
    if (setup & second_bit)
        listed[count++] = second;
    if (count == 2 && listed[0] > listed[1]) {
        int larger = listed[0];
        listed[0] = listed[1];
        listed[1] = larger;
    }
    Text line(key);
    for (int i = 0; i < count; ++i)
        line.add(" ").add_number(listed[i]);
    return line;
}

// Matches `got` against the template: "{T}" is the shown target path,
// "{tid}" the launcher's thread id (any decimal number when it runs under
// strace, whose child it is).
bool matches(char const* pattern, Text const& target_shown, long tid, Text const& got, Text& expected)
{
    size_t at = 0;
    bool ok = true;
    while (*pattern != '\0') {
        Text piece;
        if (strncmp(pattern, "{T}", 3) == 0) {
            piece = target_shown.copy();
            pattern += 3;
        } else if (strncmp(pattern, "{tid}", 5) == 0) {
            pattern += 5;
            if (tid > 0) {
                piece.add_number(tid);
            } else {
                expected.add("{tid}");
                size_t digits = 0;
                while (at + digits < got.size() && got.data()[at + digits] >= '0' && got.data()[at + digits] <= '9')
                    ++digits;
                ok = ok && digits > 0;
                at += digits;
                continue;
            }
        } else {
            piece.add_char(*pattern++);
        }
        expected.add(piece);
        ok = ok && at + piece.size() <= got.size() && memcmp(got.data() + at, piece.data(), piece.size()) == 0;
        at += piece.size();
    }
    return ok && at == got.size();
}

Text check_trace_shows(Text const& path, char const* pieces)
{
    Text trace;
    if (!read_file(path.data(), trace))
        return Text("no trace written; ");
    char const* at = trace.data();
    while (*pieces != '\0') {
        char const* end = strchr(pieces, '|');
        Text piece(pieces, end != nullptr ? static_cast<size_t>(end - pieces) : strlen(pieces));
        char const* found = strstr(at, piece.data());
        if (found == nullptr)
            return Text("the trace lacks \"").add(shown(piece)).add("\" (in order); ");
        at = found + piece.size();
        pieces += piece.size() + (end != nullptr ? 1 : 0);
    }
    return Text();
}

}

Text run_case(Context& context, Case const& c)
{
    // Before anything is made for the case, so that nothing is left behind.
    bool traced = c.inject != nullptr;
    if (traced && context.strace.empty())
        return Text("strace is needed for this case and was not found on PATH");

    Layout layout;
    if (!make_layout(context, c, layout)) {
        int const opened[] = { layout.dir_fd, layout.exec_fd };
        for (int fd : opened) {
            if (fd >= 0)
                close(fd);
        }
        remove_case_directory(context, layout.root);
        return static_cast<Text&&>(layout.setup_error);
    }

    TextList forwarded;
    for (char const* const* arg = c.args; arg != nullptr && *arg != nullptr; ++arg)
        forwarded.push(Text(*arg));
    for (int i = 0; i < c.generated_count; ++i)
        forwarded.push(generated_argument(i, c.generated_size));

    Spawn plan;
    plan.timeout_seconds = context.case_seconds;
    plan.setup = c.setup;
    plan.stdin_path = join(layout.root.path, "stdin");
    plan.extra_fd = openat(layout.root.fd, "extra", O_RDONLY | O_CLOEXEC);
    plan.cwd_fd = fcntl(layout.cwd_fd, F_DUPFD_CLOEXEC, 0);
    plan.exec_fd = layout.exec_fd;
    // Limits are reckoned on 4 KiB pages. On larger ones each mapping and
    // the stack round up further, the probe's own needs among them, and the
    // limit grows with a margin of 32 pages' worth of that rounding.
    if (c.address_space_limit > 0)
        plan.address_space_limit = c.address_space_limit + 32L * (sysconf(_SC_PAGESIZE) - 4096);
    plan.filter = c.filter;
    plan.as_nobody = c.install == Install::set_user_id_root || c.install == Install::set_group_id_root
        || c.install == Install::set_user_id_other || c.install == Install::file_capabilities;
    if (c.install == Install::split_user_id)
        plan.effective_uid = 65534;
    if (c.install == Install::split_group_id)
        plan.effective_gid = 65534;
    if (c.via == Via::chroot)
        plan.chroot_dir = layout.root.path.copy();

    if (c.setup & rich_env)
        add_rich_environment(plan.env, true);
    Text report_seen = join(layout.seen_root, "report");
    plan.env.push(Text("ORMADEX_REPORT=").add(report_seen));
    plan.env.push(Text("ORMADEX_STATUS=").add_number(c.end == End::runs ? c.status : 0));
    if (c.setup & rich_env)
        add_rich_environment(plan.env, false);

    // The launcher's own argument vector: its entry 0, then the arguments.
    TextList launcher_argv;
    switch (c.argv0) {
    case Argv0::exec_path:
        launcher_argv.push(layout.exec_path.copy());
        break;
    case Argv0::bare_name:
        launcher_argv.push(Text("rmdx"));
        break;
    case Argv0::wrong_path:
        launcher_argv.push(Text("/nowhere/bin/rmdx"));
        break;
    case Argv0::empty:
        launcher_argv.push(Text(""));
        break;
    case Argv0::no_vector:
        plan.no_vector = true;
        break;
    case Argv0::target_path:
        launcher_argv.push(layout.target.copy());
        break;
    }
    for (size_t i = 0; i < forwarded.count(); ++i)
        launcher_argv.push(forwarded[i].copy());
    if (c.fill_to_e2big) {
        fill_to_e2big(layout, launcher_argv, plan.env);
        plan.stack_limit = e2big_stack_limit;
    }

    if (traced) {
        // The trace itself is only wanted where the case looks into it.
        Text trace_file = c.trace_shows != nullptr ? join(layout.root.path, "trace") : Text("/dev/null");
        char const* const words[] = { context.strace.data(), "-f", "-qq", "-o", trace_file.data(), "-e" };
        for (char const* word : words)
            plan.argv.push(Text(word));
        // Several expressions, blank-separated, tamper with several calls.
        for (char const* at = c.inject; *at != '\0';) {
            char const* end = strchr(at, ' ');
            size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
            if (at != c.inject)
                plan.argv.push(Text("-e"));
            plan.argv.push(Text("inject=").add(at, length));
            at += length + (end != nullptr ? 1 : 0);
        }
        plan.argv.push(Text("--"));
        plan.argv.push(layout.exec_path.copy());
        plan.program = context.strace.copy();
    } else if (context.lane == lane_qemu) {
        for (size_t i = 0; i < context.emulator.count(); ++i)
            plan.argv.push(context.emulator[i].copy());
        plan.argv.push(layout.exec_path.copy());
        plan.program = context.emulator[0].copy();
    } else {
        plan.program = layout.exec_path.copy();
    }
    for (size_t i = (traced || context.lane == lane_qemu) ? 1 : 0; i < launcher_argv.count(); ++i)
        plan.argv.push(launcher_argv[i].copy());

    Outcome outcome = spawn(plan);
    Text report_text;
    bool reported = read_file(join(layout.root.path, "report").data(), report_text);
    Text trace_problem;
    if (c.trace_shows != nullptr)
        trace_problem = check_trace_shows(join(layout.root.path, "trace"), c.trace_shows);
    if (layout.dir_fd >= 0)
        close(layout.dir_fd);
    remove_case_directory(context, layout.root);

    if (!outcome.setup_error.empty())
        return Text("driver could not run the case: ").add(outcome.setup_error);
    if (outcome.timed_out || outcome.output_capped)
        return formatted("killed: %s; stderr began \"",
            outcome.timed_out ? formatted("no end within %d s", plan.timeout_seconds).data() : "more than 4 MiB of output")
            .add(shown(Text(outcome.err.data(), outcome.err.size() < 200 ? outcome.err.size() : 200)))
            .add("\"");

    Text problems = trace_problem;
    auto differ = [&](char const* what, Text const& expected, Text const& got) {
        problems.add(what).add(": expected \"").add(shown(expected)).add("\", got \"").add(shown(got)).add("\"; ");
    };
    if (!outcome.out.empty())
        differ("stdout", Text(), outcome.out);
    Text expected_err;
    long tid = traced ? 0 : outcome.pid;
    if (!matches(c.err, layout.target_shown, tid, outcome.err, expected_err))
        differ("stderr", expected_err, outcome.err);

    auto end_text = [](bool exited, int status, int signal) {
        return exited ? formatted("exit status %d", status) : formatted("death by signal %d (%s)", signal, strsignal(signal));
    };
    bool by_signal = c.end == End::fails && c.signal != 0;
    Text expected_end = end_text(!by_signal, c.status, c.signal);
    Text got_end = end_text(outcome.exited, outcome.status, outcome.signal);
    if (!(expected_end == got_end))
        differ("end", expected_end, got_end);

    if (c.end == End::fails) {
        if (reported)
            problems.add("the target ran, but it must not have; ");
        return problems;
    }
    if (!reported)
        return problems.add("the probe did not run (no report)");

    // What the probe must have received.
    ProbeReport report;
    if (!parse_report(report_text, report))
        return problems.add("unreadable probe report: ").add(shown(report_text));
    TextList argv;
    if (c.target == Target::script)
        argv.push(layout.interpreter.copy());
    argv.push(layout.target.copy());
    for (size_t i = 0; i < forwarded.count(); ++i)
        argv.push(forwarded[i].copy());
    compare_lists("argument vector", argv, report.argv, problems);
    if (context.lane == lane_qemu) {
        // qemu-user hands the guest's environment on in reverse order
        // (seen with qemu 7.2): there only the entries are compared.
        if (!same_entries(plan.env, report.env))
            compare_lists("environment (any order)", plan.env, report.env, problems);
    } else {
        compare_lists("environment", plan.env, report.env, problems);
    }
    Text const& exe = c.target == Target::script ? layout.interpreter : layout.target;
    if (!(report.exe == exe))
        differ("/proc/self/exe", exe, report.exe);
    if (context.lane == lane_qemu)
        return problems; // descriptors and signal state are the emulator's there

    if (!(report.cwd == layout.cwd_seen))
        differ("working directory", layout.cwd_seen, report.cwd);
    ExpectedDescriptors fds;
    // The driver opens these before any chroot: the kernel names them by
    // their full path even inside one.
    expect_descriptors(c.setup, layout.root.path, fds);
    compare_descriptors(fds, report, problems);
    Text blocked = signal_line("blocked", c.setup, block_usr1, SIGUSR1, block_pipe, SIGPIPE);
    if (!(report.blocked == blocked))
        differ("signal mask", blocked, report.blocked);
    Text ignored = signal_line("ignored", c.setup, ignore_int_pipe, SIGINT, 0, 0);
    if (!(report.ignored == ignored))
        differ("ignored signals", ignored, report.ignored);
    // The target runs with the IDs the launcher was started with, split
    // ones included.
    long uid = plan.as_nobody ? 65534 : static_cast<long>(getuid());
    long gid = plan.as_nobody ? 65534 : static_cast<long>(getgid());
    Text ids = formatted("ids %ld %ld %ld %ld", uid, plan.effective_uid >= 0 ? plan.effective_uid : uid, gid,
        plan.effective_gid >= 0 ? plan.effective_gid : gid);
    if (!(report.ids == ids))
        differ("user and group IDs", ids, report.ids);
    if ((c.setup & nofile_3) && report.nofile != 3)
        differ("soft RLIMIT_NOFILE the target started with", Text("3"), formatted("%ld", report.nofile));
    // The launcher ran with capabilities of its own; the target must have
    // been handed none of them.
    if (c.install == Install::file_capabilities && !(report.capeff == Text("0000000000000000")))
        differ("effective capabilities of the target", Text("0000000000000000"), report.capeff);
    return problems;
}
