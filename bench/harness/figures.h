#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/machine.h"
#include "bench/harness/page_faults.h"
#include "bench/harness/statistics.h"
#include "bench/harness/system_calls.h"
#include "bench/harness/variant.h"

// Everything the report shows, gathered before any of it is written.
struct VariantFigures {
    // For the direct target its own run; for the others what they added.
    Summary time;
    SystemCalls calls;
    PageFaults faults;
    // Median of the kernel's own account at wait4(), used where perf is not.
    long waited_faults;
};

struct SetFigures {
    ArgumentSet const* set;
    int rounds;
    VariantFigures variants[variant_count];
};

struct Sizes {
    // Stripped sizes in bytes, -1 where the file was not built.
    long x86_64[variant_count];
    long aarch64[variant_count];
};

struct Figures {
    Machine machine;
    unsigned long long seed;
    int base_rounds;
    Variant variants[variant_count];
    SetFigures sets[argument_set_count];
    Sizes sizes;
};
