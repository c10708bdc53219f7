#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/machine.h"
#include "bench/harness/page_faults.h"
#include "bench/harness/statistics.h"
#include "bench/harness/system_calls.h"
#include "bench/harness/variant.h"

// Everything the report shows, gathered before any of it is written.
struct VariantFigures {
    // For the direct target its own run; for the others what they added,
    // in each layout.
    Summary time[layout_count];
    // Counts do not depend on where the programs lie: layout A only.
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

// Stripped sizes in bytes of the programs built for one architecture, -1
// where a file was not built.
struct ArchitectureSizes {
    char const* name;
    long sizes[variant_count];
};

constexpr int architecture_limit = 4;

struct Figures {
    Machine machine;
    unsigned long long seed;
    int base_rounds;
    Variant variants[variant_count];
    SetFigures sets[argument_set_count];
    ArchitectureSizes architectures[architecture_limit];
    int architecture_count;
};
