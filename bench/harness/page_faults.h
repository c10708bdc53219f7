#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/variant.h"

// Page faults of a whole run (the variant and the target it runs, with any
// child it waits for), from the kernel's page-faults event through
// perf stat: the median of a few runs.
struct PageFaults {
    enum State { counted,
        perf_missing,
        not_supported } state;
    long count;
};

// A fault count does not drift the way time does; a few runs only guard
// against the odd one that met a cold page cache.
constexpr int page_fault_runs = 5;

PageFaults count_page_faults(Variant const& variant, ArgumentSet const& set, char* const* environment,
    char const* log_path);
