#pragma once

#include "tests/behaviour/case.h"
#include "tests/behaviour/text.h"

// What every case run shares: the binaries under test, the lane, the
// tools, and the scratch directory that holds one directory per case.
struct Context {
    Text rmdx; // absolute
    Text probe; // absolute
    Lane lane = lane_native;
    // How long one run may take before it is killed and fails. A machine
    // under full-system emulation runs many times slower than the host,
    // the more so for a case that hands on 100,000 arguments.
    int case_seconds = 20;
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
