#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/variant.h"

// The system calls a variant makes from its own start up to the exec of
// the target, counted from an strace -f log of one run. The exec of the
// variant itself is the first; the exec of the target ends the count and
// is not in it, so the direct run counts none.
struct SystemCalls {
    enum State { counted,
        strace_missing,
        strace_failed,
        target_not_reached } state;
    int count;
    // The calls' names in order, for the table's footnote.
    char names[512];
};

SystemCalls trace_system_calls(Variant const& variant, char const* target, ArgumentSet const& set,
    char* const* environment, char const* log_path);
