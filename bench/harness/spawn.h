#pragma once

// What one run of a variant cost, seen from the parent.
struct RunCost {
    long long nanoseconds;
    // Minor and major faults of the process and everything it waited for,
    // as the kernel accounts them to the parent at wait4().
    long faults;
    bool succeeded;
};

// Runs `path` with `arguments` and a fixed environment and waits for it;
// the clock spans the spawn, the whole run and the wait. `name` is the
// variant's, for the message that ends the benchmark when the run does
// not end within its bound, or when its wait fails.
RunCost run_timed(char const* name, char const* path, char* const* arguments, char* const* environment);

// Runs a tool found on PATH with its output sent to /dev/null. Returns its
// exit status (128 + the signal that killed it), or -1 when it could not
// be started (not installed). A run
// that does not end in time, or whose wait fails, ends the benchmark, as
// run_timed's does.
int run_tool(char const* name, char* const* arguments, char* const* environment);
