#include "bench/harness/system_calls.h"
#include "bench/harness/spawn.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// Options ahead of the variant: follow every child, write no notes of
// attaching and exiting, and print strings long enough to hold the
// target's path in full.
char const* const strace_options[] = { "strace", "-f", "-qq", "-s", "4096", "-o", nullptr, "--" };
constexpr size_t option_count = sizeof strace_options / sizeof strace_options[0];
constexpr size_t log_option = 6;

// With -f every line starts with the process id. What follows is a call
// (possibly left unfinished and resumed on a later line, which counts once),
// a signal (---) or an exit (+++).
char const* call_of(char const* line)
{
    while (*line >= '0' && *line <= '9')
        ++line;
    while (*line == ' ')
        ++line;
    if (*line == '<' || *line == '-' || *line == '+' || *line == '\0' || *line == '\n')
        return nullptr;
    return line;
}

void append_name(SystemCalls& calls, char const* call)
{
    size_t length = strcspn(call, "(");
    size_t used = strlen(calls.names);
    if (used + length + 3 >= sizeof calls.names)
        return;
    if (used != 0)
        strcat(calls.names, ", ");
    strncat(calls.names, call, length);
}

bool is_target_exec(char const* call, char const* target)
{
    size_t target_length = strlen(target);
    return strncmp(call, "execve(\"", 8) == 0 && strncmp(call + 8, target, target_length) == 0
        && call[8 + target_length] == '"';
}

}

SystemCalls trace_system_calls(Variant const& variant, char const* target, ArgumentSet const& set,
    char* const* environment, char const* log_path)
{
    SystemCalls calls = { SystemCalls::counted, 0, "" };
    ArgumentVector arguments = build_arguments(set, option_count + 1, 0);
    for (size_t i = 0; i < option_count; ++i)
        arguments.entries[i] = const_cast<char*>(i == log_option ? log_path : strace_options[i]);
    arguments.entries[option_count] = const_cast<char*>(variant.path[same_length]);
    int status = run_tool(variant.name, arguments.entries, environment);
    release_arguments(arguments);
    // strace ends with the status of what it traced, which is 0 here; any
    // other status is strace's own failure (ptrace not permitted, say).
    if (status != 0) {
        calls.state = status < 0 ? SystemCalls::strace_missing : SystemCalls::strace_failed;
        return calls;
    }

    FILE* log = fopen(log_path, "r");
    calls.state = SystemCalls::target_not_reached;
    if (log == nullptr)
        return calls;
    char* line = nullptr;
    size_t capacity = 0;
    while (getline(&line, &capacity, log) >= 0) {
        char const* call = call_of(line);
        if (call == nullptr)
            continue;
        if (is_target_exec(call, target)) {
            calls.state = SystemCalls::counted;
            break;
        }
        ++calls.count;
        append_name(calls, call);
    }
    free(line);
    fclose(log);
    remove(log_path);
    return calls;
}
