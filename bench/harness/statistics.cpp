#include "bench/harness/statistics.h"

#include <stdlib.h>
#include <string.h>

namespace {

int compare_long_long(void const* a, void const* b)
{
    long long x = *static_cast<long long const*>(a);
    long long y = *static_cast<long long const*>(b);
    return (x > y) - (x < y);
}

int compare_long(void const* a, void const* b)
{
    long x = *static_cast<long const*>(a);
    long y = *static_cast<long const*>(b);
    return (x > y) - (x < y);
}

// Sorts a copy, so the values stay in round order for the blocks.
double median_nanoseconds(long long const* values, int count)
{
    long long* sorted = static_cast<long long*>(malloc(sizeof(long long) * (count > 0 ? count : 1)));
    if (sorted == nullptr)
        abort();
    memcpy(sorted, values, sizeof(long long) * count);
    qsort(sorted, count, sizeof(long long), compare_long_long);
    double middle = count == 0 ? 0
        : count % 2 == 1       ? static_cast<double>(sorted[count / 2])
                               : (sorted[count / 2 - 1] + sorted[count / 2]) / 2.0;
    free(sorted);
    return middle;
}

}

Summary summarize_nanoseconds(long long const* values, int count)
{
    Summary summary;
    summary.median = median_nanoseconds(values, count) / 1000;
    for (int block = 0; block < block_count; ++block) {
        int begin = count * block / block_count;
        int end = count * (block + 1) / block_count;
        summary.blocks[block] = median_nanoseconds(values + begin, end - begin) / 1000;
    }
    summary.block_min = summary.blocks[0];
    summary.block_max = summary.blocks[0];
    for (double block : summary.blocks) {
        summary.block_min = block < summary.block_min ? block : summary.block_min;
        summary.block_max = block > summary.block_max ? block : summary.block_max;
    }
    return summary;
}

long median_count(long const* values, int count)
{
    if (count == 0)
        return 0;
    long* sorted = static_cast<long*>(malloc(sizeof(long) * count));
    if (sorted == nullptr)
        abort();
    memcpy(sorted, values, sizeof(long) * count);
    qsort(sorted, count, sizeof(long), compare_long);
    long middle = sorted[count / 2];
    free(sorted);
    return middle;
}
