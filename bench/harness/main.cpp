// rmdx-bench: what running ormadex through rmdx costs, next to the least
// any launcher can cost and to the shell wrappers people write instead.
//
//   rmdx-bench STAGE AARCH64-STAGE|- RESULTS
//
// STAGE holds the variants (see variant.cpp) beside the no-op ormadex;
// AARCH64-STAGE the same programs built for aarch64, only for their sizes.
// The Markdown report goes to standard output and to RESULTS. The number
// of rounds is RMDX_BENCH_ROUNDS (default below); RMDX_BENCH_SEED fixes the
// shuffle.
#include "bench/harness/figures.h"
#include "bench/harness/report.h"
#include "bench/harness/rounds.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// Enough for steady medians in well under a minute on a quiet machine.
constexpr int default_rounds = 1000;

long file_size(char const* directory, char const* file)
{
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", directory, file);
    struct stat status;
    return stat(path, &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

unsigned long long choose_seed()
{
    char const* fixed = getenv("RMDX_BENCH_SEED");
    if (fixed != nullptr)
        return strtoull(fixed, nullptr, 10);
    timespec time;
    clock_gettime(CLOCK_REALTIME, &time);
    return static_cast<unsigned long long>(time.tv_sec) * 1000000007ULL + time.tv_nsec;
}

int choose_rounds()
{
    char const* given = getenv("RMDX_BENCH_ROUNDS");
    int rounds = given != nullptr ? atoi(given) : default_rounds;
    return rounds < block_count ? block_count : rounds;
}

void measure_set(Figures& figures, SetFigures& set, char* const* environment, char const* stage,
    unsigned long long& shuffle_state)
{
    char log_path[PATH_MAX + sizeof "/tool.log"];
    snprintf(log_path, sizeof log_path, "%s/tool.log", stage);
    set.rounds = figures.base_rounds * set.set->rounds_percent / 100;
    set.rounds = set.rounds < block_count ? block_count : set.rounds;
    fprintf(stderr, "rmdx-bench: %s, %d rounds\n", set.set->name, set.rounds);

    ArgumentVector arguments = build_arguments(*set.set, 1);
    Rounds rounds;
    int failed = run_rounds(figures.variants, arguments, environment, set.rounds, shuffle_state, rounds);
    release_arguments(arguments);
    if (failed >= 0) {
        fprintf(stderr, "rmdx-bench: %s did not run the target to a clean exit\n", figures.variants[failed].path);
        exit(1);
    }

    long long* added = static_cast<long long*>(malloc(sizeof(long long) * set.rounds));
    if (added == nullptr)
        abort();
    for (int v = 0; v < variant_count; ++v) {
        VariantFigures& variant = set.variants[v];
        if (v == direct_target)
            variant.time = summarize_nanoseconds(rounds.nanoseconds[v], set.rounds);
        else {
            added_nanoseconds(rounds, v, added);
            variant.time = summarize_nanoseconds(added, set.rounds);
        }
        variant.waited_faults = median_count(rounds.faults[v], set.rounds);
        variant.calls = trace_system_calls(
            figures.variants[v], figures.variants[direct_target].path, *set.set, environment, log_path);
        variant.faults = count_page_faults(figures.variants[v], *set.set, environment, log_path);
    }
    free(added);
    release_rounds(rounds);
}

}

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: rmdx-bench STAGE AARCH64-STAGE|- RESULTS\n");
        return 2;
    }
    // The real path, so that the target's exec shows in the trace under the
    // same name whichever way a variant finds it.
    char stage[PATH_MAX];
    if (realpath(argv[1], stage) == nullptr) {
        perror(argv[1]);
        return 2;
    }

    static Figures figures;
    figures.machine = describe_machine();
    figures.seed = choose_seed();
    figures.base_rounds = choose_rounds();
    stage_variants(figures.variants, stage);
    for (int v = 0; v < variant_count; ++v) {
        figures.sizes.x86_64[v] = file_size(stage, figures.variants[v].file);
        figures.sizes.aarch64[v] = file_size(argv[2], figures.variants[v].file);
    }

    // The variants see only PATH, which the shell wrappers need: the same
    // small environment on every machine, copied by every exec.
    static char path_entry[4096];
    char const* path = getenv("PATH");
    snprintf(path_entry, sizeof path_entry, "PATH=%s", path != nullptr ? path : "/usr/bin:/bin");
    char* environment[] = { path_entry, nullptr };

    // The shuffle never leaves a zero state, whatever seed was given.
    unsigned long long shuffle_state = figures.seed ^ 0x9e3779b97f4a7c15ULL;
    shuffle_state = shuffle_state != 0 ? shuffle_state : 1;
    for (int s = 0; s < argument_set_count; ++s) {
        figures.sets[s].set = &argument_sets[s];
        measure_set(figures, figures.sets[s], environment, stage, shuffle_state);
    }

    write_report(stdout, figures);
    FILE* results = fopen(argv[3], "w");
    if (results == nullptr) {
        perror(argv[3]);
        return 1;
    }
    write_report(results, figures);
    return fclose(results) == 0 ? 0 : 1;
}
