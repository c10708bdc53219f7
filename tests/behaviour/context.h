#pragma once

#include "tests/behaviour/case.h"
#include "tests/behaviour/text.h"

// What every case run shares: the binaries under test, the lane, the
// tools, and the scratch directory that holds one directory per case.
struct Context {
    Text rmdx; // absolute
    Text probe; // absolute
    Lane lane = lane_native;
    // How long one run may take before it is killed and fails
    // (behaviour_case_seconds of tables/limits.txt; in a test machine
    // behaviour_vm_case_seconds).
    int case_seconds = RMDX_BEHAVIOUR_CASE_SECONDS;
    TextList emulator; // the words of --emulator, its program resolved
    Text strace; // resolved path; empty when not found
    Text scratch; // absolute
    int scratch_fd = -1;
    int serial = 0;
};

// Verdict of one case: empty when it passed, else what differed.
Text run_case(Context& context, Case const& c);

// The program `name` looked up along the driver's own PATH.
Text find_program(char const* name);
