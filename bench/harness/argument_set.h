#pragma once

#include <stddef.h>

// The arguments every variant is run with in one part of the benchmark.
// The sets range from none to as many and as long as the kernel accepts.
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
    char* block;
};

// The set's strings lie one after another, as the kernel lays out those
// of a process, and the last one ends at `end_in_page` within a 4 KiB
// page: the caller chooses the offset at which the kernel will put them
// in the stack of the program it runs, so that the copy meets its source
// at the same offset in the page (see variant.h).
ArgumentVector build_arguments(ArgumentSet const& set, size_t prefix, size_t end_in_page);
void release_arguments(ArgumentVector& vector);

constexpr size_t alias_page = 4096;

// Where in its page the kernel ends the argument strings when it runs
// `program` with `environment`: the stack's top page holds, from its end
// down, one machine word, the program's path, the environment's strings,
// then the arguments'.
size_t argument_end_in_page(char const* program, char* const* environment);
