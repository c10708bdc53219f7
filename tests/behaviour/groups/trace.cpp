// The system calls of a common-case run, from an undisturbed strace -f:
// what musl's start-up makes, then exactly the launcher's few calls, then
// the target's exec. The fault tables aim their when=N at these counts.
#include "tests/behaviour/case_directory.h"
#include "tests/behaviour/files.h"
#include "tests/behaviour/spawn.h"
#include "tests/behaviour/system_calls.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace {

struct Expected {
    char const* name; // or names, "|"-separated, any one of which may appear; nullptr: none
    char const* detail; // must occur in the call's line
};

// musl's start-up sets the thread pointer by a system call where the
// processor has no register for user space to write (aarch64 has one).
#if defined(SYS_arch_prctl) || defined(SYS_set_thread_area) || defined(__ARM_NR_set_tls)
#define THREAD_POINTER_CALL "arch_prctl|set_thread_area|set_tls"
#else
#define THREAD_POINTER_CALL nullptr // not made here
#endif

Expected const common_case[] = {
    { "execve", "rmdx\"" },
    { THREAD_POINTER_CALL, "" },
    { "set_tid_address", "" },
    { POLL_CALL, "([{fd=0, events=0}, {fd=1, events=0}, {fd=2, events=0}], 3, " POLL_ZERO_TIMEOUT },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_IGN" },
    { READLINK_CALL, READLINK_PATH },
    { "rt_sigaction", "(SIGPIPE, {sa_handler=SIG_DFL" },
    { "execve", "/ormadex\", [\"" },
};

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
    if (open == nullptr || at == end || *at == '+' || *at == '-')
        return false;
    name = Text(at, static_cast<size_t>(open - at));
    rest = Text(open, static_cast<size_t>(end - open));
    return true;
}

bool one_of(Text const& call, char const* names)
{
    for (char const* at = names;;) {
        char const* end = strchr(at, '|');
        size_t length = end != nullptr ? static_cast<size_t>(end - at) : strlen(at);
        if (call.size() == length && memcmp(call.data(), at, length) == 0)
            return true;
        if (end == nullptr)
            return false;
        at = end + 1;
    }
}

Text check_trace(Context& context, Case const&)
{
    if (context.strace.empty())
        return Text("strace is needed for this case and was not found on PATH");
    CaseDirectory directory = make_case_directory(context);
    Text const& root = directory.path;
    if (!directory.error.empty() || !copy_file(context.rmdx.data(), directory.fd, "rmdx", 0755)
        || !copy_file(context.probe.data(), directory.fd, "ormadex", 0755)) {
        remove_case_directory(context, directory);
        return Text("cannot lay out the case: ").add(directory.error);
    }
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
    plan.cwd_fd = fcntl(directory.fd, F_DUPFD_CLOEXEC, 0);
    plan.timeout_seconds = context.case_seconds;
    Outcome outcome = spawn(plan);
    Text lines;
    bool read = read_file(trace.data(), lines);
    remove_case_directory(context, directory);
    if (!outcome.setup_error.empty() || !outcome.exited || outcome.status != 0 || !read)
        return Text("the traced run did not end well: ").add(outcome.setup_error).add(shown(outcome.err));

    // Compare call by call up to the target's exec.
    Text problems;
    Expected const* wanted[sizeof common_case / sizeof common_case[0]];
    size_t expected_count = 0;
    for (Expected const& e : common_case) {
        if (e.name != nullptr)
            wanted[expected_count++] = &e;
    }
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
            Expected const& e = *wanted[index];
            if (!one_of(call, e.name) || strstr(rest.data(), e.detail) == nullptr)
                problems.add(formatted("call %zu: expected %s%s, got ", index + 1, e.name, e.detail))
                    .add(shown(call))
                    .add(shown(rest))
                    .add("; ");
            ++index;
        }
        at = line_end + 1;
    }
    if (index < expected_count)
        problems.add("the trace ended early after: ").add(seen);
    return problems;
}

Case const cases[] = {
    { .name = "common case: start-up, poll, SIGPIPE ignored, readlink, SIGPIPE default, execve", .lanes = lane_native },
};

}

extern Group const trace_group = make_group("trace", cases, false, check_trace);
