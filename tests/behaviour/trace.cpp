/*
 * Runs the launcher with --list under strace in a scratch directory and compares the recorded
 * system calls, in order, with a table chosen by processor. check_trace lays out the directory,
 * spawns strace, reads the trace, removes the directory and only then judges the result.
 * split_line cuts a trace line into the call's name and the rest, which are matched against the
 * next Expected entry. Problems come back as text, empty when the expected calls all matched.
 */
#include "tests/behaviour/trace.h"
#include "tests/behaviour/context.h"
#include "tests/behaviour/files.h"
#include "tests/behaviour/spawn.h"

#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// One step of the expected order; an empty detail accepts whatever arguments the call has.
struct Expected {
    char const* name;
    char const* detail; // must occur in the call's line
};

#if defined(__x86_64__)
Expected const common_case[] = {
    { "execve", "rmdx\"" },
    { "arch_prctl", "" },
    { "set_tid_address", "" },
    { "poll", "([{fd=0, events=0}, {fd=1, events=0}, {fd=2, events=0}], 3, 0)" },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_IGN" },
    { "readlink", "(\"/proc/self/exe\"" },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_DFL" },
    { "execve", "/ormadex\", [\"" },
};
#elif defined(__aarch64__)
Expected const common_case[] = {
    { "execve", "rmdx\"" },
    { "set_tid_address", "" },
    { "ppoll", "([{fd=0, events=0}, {fd=1, events=0}, {fd=2, events=0}], 3, {tv_sec=0, tv_nsec=0}" },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_IGN" },
    { "readlinkat", "\"/proc/self/exe\"" },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_DFL" },
    { "execve", "/ormadex\", [\"" },
};
#endif

// "1234 name(args) = result" -> name, args and all.
bool split_line(char const* line, size_t length, Text& name, Text& rest)
{
    char const* end = line + length;
    char const* at = line;
    while (at < end && *at >= '0' && *at <= '9')
        ++at;
    while (at < end && *at == ' ')
        ++at;
    char const* open = static_cast<char const*>(memchr(at, '(', static_cast<size_t>(end - at)));
    // Lines starting with + or - are strace's exit and signal notes, not calls. Refusing them
    // keeps them from using up an expected entry.
    if (open == nullptr || at == end || *at == '+' || *at == '-')
        return false;
    name = Text(at, static_cast<size_t>(open - at));
    rest = Text(open, static_cast<size_t>(end - open));
    return true;
}

Text check_trace(Context& context, Case const&)
{
    if (context.strace.empty())
        return Text("strace is needed for this case and was not found on PATH");
    char name[32];
    snprintf(name, sizeof name, "%03d", ++context.serial);
    // add changes the Text it is called on, so the copy keeps context.scratch as it was.
    Text root = context.scratch.copy().add("/").add(name);
    mkdirat(context.scratch_fd, name, 0755);
    int dir = openat(context.scratch_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    write_file(dir, "stdin", Text(), 0644);
    // The last expected execve names /ormadex, so the probe's copy takes that name beside the
    // launcher.
    if (!copy_file(context.rmdx.data(), dir, "rmdx", 0755) || !copy_file(context.probe.data(), dir, "ormadex", 0755))
        return Text("cannot lay out the case");
    Text trace = root.copy().add("/trace");
    Spawn plan;
    plan.program = context.strace.copy();
    char const* const words[] = { context.strace.data(), "-f", "-o", trace.data(), "--" };
    for (char const* word : words)
        plan.argv.push(Text(word));
    plan.argv.push(root.copy().add("/rmdx"));
    plan.argv.push(Text("--list"));
    plan.env.push(Text("ORMADEX_REPORT=").add(root).add("/report"));
    plan.stdin_path = root.copy().add("/stdin");
    plan.cwd_fd = fcntl(dir, F_DUPFD_CLOEXEC, 0);
    Outcome outcome = spawn(plan);
    Text lines;
    // Read before remove_tree deletes it; the outcome is checked after that, so a failed run is
    // tidied up too.
    bool read = read_file(trace.data(), lines);
    close(dir);
    remove_tree(context.scratch_fd, name);
    if (!outcome.setup_error.empty() || !outcome.exited || outcome.status != 0 || !read)
        return Text("the traced run did not end well: ").add(outcome.setup_error).add(shown(outcome.err));

    // Compare call by call up to the target's exec.
    Text problems;
    size_t expected_count = sizeof common_case / sizeof common_case[0];
    size_t index = 0;
    char const* at = lines.data();
    char const* end = at + lines.size();
    Text seen;
    while (at < end && index < expected_count) {
        char const* line_end = static_cast<char const*>(memchr(at, '\n', static_cast<size_t>(end - at)));
        if (line_end == nullptr)
            line_end = end;
        Text call;
        Text rest;
        if (split_line(at, static_cast<size_t>(line_end - at), call, rest)) {
            seen.add(call).add(" ");
            Expected const& e = common_case[index];
            // Matching is by position, and index advances on a mismatch too, so one extra call
            // shifts the later comparisons. In the x86_64 table poll is call 4; in the aarch64 one
            // ppoll is call 3.
            if (!(call == Text(e.name)) || strstr(rest.data(), e.detail) == nullptr)
                problems.add(formatted("call %zu: expected %s%s, got ", index + 1, e.name, e.detail))
                    .add(shown(call))
                    .add(shown(rest))
                    .add("; ");
            ++index;
        }
        // After a last line without a newline this steps past end, which stops the loop.
        at = line_end + 1;
    }
    if (index < expected_count)
        problems.add("the trace ended early after: ").add(seen);
    return problems;
}

// check_trace ignores its Case, so another entry here would repeat the same check under a new
// name.
Case const cases[] = {
    { .name = "common case: start-up, poll, SIGPIPE ignored, readlink, SIGPIPE default, execve", .lanes = lane_native },
};

}

Group const trace_group = make_group("trace", cases, false, check_trace);
