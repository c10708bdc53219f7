#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/variant.h"

// The raw figures of one argument set: for each layout, variant and round
// the time and the page faults of its run.
struct Rounds {
    int count;
    long long* nanoseconds[layout_count][variant_count];
    long* faults[layout_count][variant_count];
};

// Runs `count` rounds after a few unrecorded ones. Each round runs every
// variant of every layout once, in an order shuffled anew, so a slow
// spell of the machine falls on all of them alike and not on whichever
// always runs third. Returns false, naming the variant on standard error,
// when one failed to reach the target and exit 0.
bool run_rounds(Variant const (&variants)[variant_count], ArgumentVector& arguments, char* const* environment,
    int count, unsigned long long& seed, Rounds& rounds);

// What the variant added over the direct run of the same layout and round.
void added_nanoseconds(Rounds const& rounds, int layout, int variant, long long* added);

void release_rounds(Rounds& rounds);
