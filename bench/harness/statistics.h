#pragma once

// Rounds are cut into this many consecutive blocks. Their medians show how
// far the figure moved while the benchmark ran: if the machine drifted, the
// blocks disagree even though each round compares like with like.
constexpr int block_count = 5;

struct Summary {
    double median;
    double block_min;
    double block_max;
    double blocks[block_count];
};

// Summary of `count` values given in nanoseconds, in microseconds.
Summary summarize_nanoseconds(long long const* values, int count);

long median_count(long const* values, int count);
