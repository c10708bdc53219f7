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
// the clock spans the spawn, the whole run and the wait.
RunCost run_timed(char const* path, char* const* arguments, char* const* environment);

// Runs a tool found on PATH with its output sent to /dev/null. Returns its
// exit status, or -1 when it could not be started (not installed).
int run_tool(char* const* arguments, char* const* environment);
