#include "bench/harness/rounds.h"
#include "bench/harness/spawn.h"

#include <stdio.h>
#include <stdlib.h>

namespace {

// Runs before the first recorded round warm the page cache and the
// branch predictors, and let the clock settle.
constexpr int warm_up_rounds = 3;
constexpr int run_count = static_cast<int>(layout_count) * static_cast<int>(variant_count);

unsigned next_random(unsigned long long& state)
{
    // xorshift64*: plenty for shuffling a handful of entries.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<unsigned>((state * 2685821657736338717ULL) >> 32);
}

void shuffle(int (&order)[run_count], unsigned long long& seed)
{
    for (int i = run_count - 1; i > 0; --i) {
        int j = static_cast<int>(next_random(seed) % static_cast<unsigned>(i + 1));
        int kept = order[i];
        order[i] = order[j];
        order[j] = kept;
    }
}

template<typename T>
T* allocate(int count)
{
    T* block = static_cast<T*>(calloc(count > 0 ? count : 1, sizeof(T)));
    if (block == nullptr)
        abort();
    return block;
}

}

bool run_rounds(Variant const (&variants)[variant_count], ArgumentVector& arguments, char* const* environment,
    int count, unsigned long long& seed, Rounds& rounds)
{
    rounds.count = count;
    for (int layout = 0; layout < layout_count; ++layout) {
        for (int v = 0; v < variant_count; ++v) {
            rounds.nanoseconds[layout][v] = allocate<long long>(count);
            rounds.faults[layout][v] = allocate<long>(count);
        }
    }
    int order[run_count];
    for (int run = 0; run < run_count; ++run)
        order[run] = run;

    for (int round = -warm_up_rounds; round < count; ++round) {
        shuffle(order, seed);
        for (int run : order) {
            int layout = run / variant_count;
            int v = run % variant_count;
            char const* path = variants[v].path[layout];
            arguments.entries[0] = const_cast<char*>(path);
            RunCost cost = run_timed(variants[v].name, path, arguments.entries, environment);
            if (!cost.succeeded) {
                fprintf(stderr, "rmdx-bench: %s did not run the target to a clean exit\n", path);
                return false;
            }
            if (round >= 0) {
                rounds.nanoseconds[layout][v][round] = cost.nanoseconds;
                rounds.faults[layout][v][round] = cost.faults;
            }
        }
    }
    return true;
}

void added_nanoseconds(Rounds const& rounds, int layout, int variant, long long* added)
{
    for (int round = 0; round < rounds.count; ++round)
        added[round] = rounds.nanoseconds[layout][variant][round] - rounds.nanoseconds[layout][direct_target][round];
}

void release_rounds(Rounds& rounds)
{
    for (int layout = 0; layout < layout_count; ++layout) {
        for (int v = 0; v < variant_count; ++v) {
            free(rounds.nanoseconds[layout][v]);
            free(rounds.faults[layout][v]);
        }
    }
}
