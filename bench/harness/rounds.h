#pragma once

#include "bench/harness/argument_set.h"
#include "bench/harness/variant.h"

// The raw figures of one argument set: for each variant and round the time
// and the page faults of its run.
struct Rounds {
    int count;
    long long* nanoseconds[variant_count];
    long* faults[variant_count];
};

// Runs `count` rounds after a few unrecorded ones. Each round runs every
// variant once, in an order shuffled anew, so a slow spell of the machine
// falls on all of them alike and not on whichever always runs third.
// Returns the variant that failed to reach the target, or -1.
int run_rounds(Variant const (&variants)[variant_count], ArgumentVector& arguments, char* const* environment,
    int count, unsigned long long& seed, Rounds& rounds);

// What the variant added over the direct run of the same round.
void added_nanoseconds(Rounds const& rounds, int variant, long long* added);

void release_rounds(Rounds& rounds);
