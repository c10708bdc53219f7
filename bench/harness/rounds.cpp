#include "bench/harness/rounds.h"
#include "bench/harness/spawn.h"

#include <stdlib.h>

namespace {

// Runs before the first recorded round warm the page cache and the
// branch predictors, and let the clock settle.
constexpr int warm_up_rounds = 3;

unsigned next_random(unsigned long long& state)
{
    // xorshift64*: plenty for shuffling a handful of entries.
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    return static_cast<unsigned>((state * 2685821657736338717ULL) >> 32);
}

void shuffle(int (&order)[variant_count], unsigned long long& seed)
{
    for (int i = variant_count - 1; i > 0; --i) {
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

int run_rounds(Variant const (&variants)[variant_count], ArgumentVector& arguments, char* const* environment,
    int count, unsigned long long& seed, Rounds& rounds)
{
    rounds.count = count;
    for (int v = 0; v < variant_count; ++v) {
        rounds.nanoseconds[v] = allocate<long long>(count);
        rounds.faults[v] = allocate<long>(count);
    }
    int order[variant_count];
    for (int v = 0; v < variant_count; ++v)
        order[v] = v;

    for (int round = -warm_up_rounds; round < count; ++round) {
        shuffle(order, seed);
        for (int v : order) {
            arguments.entries[0] = const_cast<char*>(variants[v].path);
            RunCost cost = run_timed(variants[v].path, arguments.entries, environment);
            if (!cost.succeeded)
                return v;
            if (round >= 0) {
                rounds.nanoseconds[v][round] = cost.nanoseconds;
                rounds.faults[v][round] = cost.faults;
            }
        }
    }
    return -1;
}

void added_nanoseconds(Rounds const& rounds, int variant, long long* added)
{
    for (int round = 0; round < rounds.count; ++round)
        added[round] = rounds.nanoseconds[variant][round] - rounds.nanoseconds[direct_target][round];
}

void release_rounds(Rounds& rounds)
{
    for (int v = 0; v < variant_count; ++v) {
        free(rounds.nanoseconds[v]);
        free(rounds.faults[v]);
    }
}
