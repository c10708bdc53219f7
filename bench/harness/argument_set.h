#pragma once

#include <stddef.h>

// The arguments every variant is run with in one part of the benchmark.
// The launcher copies its arguments and the floors do not, so the sets
// range from none to as many and as long as the kernel accepts.
struct ArgumentSet {
    char const* name;
    size_t count;
    size_t length;
    // The share of the base number of rounds this set runs, in percent:
    // a round of the large sets costs many milliseconds.
    int rounds_percent;
};

constexpr int argument_set_count = 4;
extern ArgumentSet const argument_sets[argument_set_count];

// A null-terminated vector: `prefix` leading entries for the caller to
// fill (the program and, for a tool, the tool's own options), then the
// set's arguments.
struct ArgumentVector {
    char** entries;
    size_t prefix;
    char* text;
};

ArgumentVector build_arguments(ArgumentSet const& set, size_t prefix);
void release_arguments(ArgumentVector& vector);
