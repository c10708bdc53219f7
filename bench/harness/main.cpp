// rmdx-bench: what running ormadex through rmdx costs, next to the least
// any launcher can cost and to the shell wrappers people write instead.
//
//   rmdx-bench ARCH PROGRAMS STAGE RESULTS TRACKED [ARCH=PROGRAMS ...]
//
// PROGRAMS holds the variants built for ARCH (see variant.cpp) and the
// no-op ormadex; they are staged under STAGE and run from there. Each
// further ARCH=PROGRAMS names the same programs built for another
// architecture, only for their sizes. The Markdown report goes to standard
// output and to RESULTS, and to TRACKED as well when RMDX_BENCH_UPDATE_RESULTS
// is 1. The number of rounds is RMDX_BENCH_ROUNDS (default below);
// RMDX_BENCH_SEED fixes the shuffle.
#include "bench/harness/figures.h"
#include "bench/harness/report.h"
#include "bench/harness/rounds.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

namespace {

// Enough for steady medians in a minute or two on a quiet machine.
constexpr int default_rounds = 1000;

long file_size(char const* directory, char const* file)
{
    char path[PATH_MAX];
    snprintf(path, sizeof path, "%s/%s", directory, file);
    struct stat status;
    return stat(path, &status) == 0 ? static_cast<long>(status.st_size) : -1;
}

void measure_sizes(ArchitectureSizes& architecture, char const* name, char const* programs, Variant const* variants)
{
    architecture.name = name;
    for (int v = 0; v < variant_count; ++v) {
        char bare[64];
        snprintf(bare, sizeof bare, "%s%s", bare_floor_prefix, layouts[same_length].directory);
        char const* program = variants[v].program != nullptr ? variants[v].program : bare;
        architecture.sizes[v] = programs != nullptr ? file_size(programs, program) : -1;
    }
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

    // Both layouts' targets have paths of one length, so one placement of
    // the arguments suits the direct runs of both.
    char const* target = figures.variants[direct_target].path[same_length];
    ArgumentVector arguments = build_arguments(*set.set, 1, argument_end_in_page(target, environment));
    Rounds rounds;
    bool ran = run_rounds(figures.variants, arguments, environment, set.rounds, shuffle_state, rounds);
    release_arguments(arguments);
    if (!ran)
        exit(1);

    long long* added = static_cast<long long*>(malloc(sizeof(long long) * set.rounds));
    if (added == nullptr)
        abort();
    for (int v = 0; v < variant_count; ++v) {
        VariantFigures& variant = set.variants[v];
        for (int layout = 0; layout < layout_count; ++layout) {
            if (v == direct_target)
                variant.time[layout] = summarize_nanoseconds(rounds.nanoseconds[layout][v], set.rounds);
            else {
                added_nanoseconds(rounds, layout, v, added);
                variant.time[layout] = summarize_nanoseconds(added, set.rounds);
            }
        }
        variant.waited_faults = median_count(rounds.faults[same_length][v], set.rounds);
        variant.calls = trace_system_calls(figures.variants[v], target, *set.set, environment, log_path);
        variant.faults = count_page_faults(figures.variants[v], *set.set, environment, log_path);
    }
    free(added);
    release_rounds(rounds);
}

bool write_results(char const* path, Figures const& figures)
{
    FILE* results = fopen(path, "w");
    if (results == nullptr) {
        perror(path);
        return false;
    }
    write_report(results, figures);
    if (fclose(results) != 0) {
        perror(path);
        return false;
    }
    return true;
}

}

int main(int argc, char** argv)
{
    if (argc < 6 || argc - 5 > architecture_limit) {
        fprintf(stderr, "usage: rmdx-bench ARCH PROGRAMS STAGE RESULTS TRACKED [ARCH=PROGRAMS ...]\n");
        return 2;
    }
    // Real paths, so that the target's exec shows in the trace under the
    // same name whichever way a variant finds it.
    char programs[PATH_MAX];
    char stage[PATH_MAX];
    if (realpath(argv[2], programs) == nullptr) {
        perror(argv[2]);
        return 2;
    }
    mkdir(argv[3], 0755);
    if (realpath(argv[3], stage) == nullptr) {
        perror(argv[3]);
        return 2;
    }

    static Figures figures;
    figures.machine = describe_machine();
    figures.seed = choose_seed();
    figures.base_rounds = choose_rounds();
    if (!stage_variants(figures.variants, programs, stage))
        return 1;
    measure_sizes(figures.architectures[0], argv[1], programs, figures.variants);
    figures.architecture_count = 1;
    for (int i = 6; i < argc; ++i) {
        char* equals = strchr(argv[i], '=');
        if (equals == nullptr) {
            fprintf(stderr, "rmdx-bench: %s: expected ARCH=PROGRAMS\n", argv[i]);
            return 2;
        }
        *equals = '\0';
        char const* directory = equals[1] != '\0' ? equals + 1 : nullptr;
        measure_sizes(figures.architectures[figures.architecture_count++], argv[i], directory, figures.variants);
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
    if (!write_results(argv[4], figures))
        return 1;
    char const* update = getenv("RMDX_BENCH_UPDATE_RESULTS");
    if (update != nullptr && strcmp(update, "1") == 0 && !write_results(argv[5], figures))
        return 1;
    return 0;
}
