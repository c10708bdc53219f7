#include "bench/harness/report.h"

#include <string.h>

namespace {

constexpr int launcher_and_floors[] = { launcher, bare_floor, design_floor };

// Goals the figures are compared with; printed, never enforced.
constexpr double design_floor_ratio_goal = 1.05;
constexpr int system_call_goal = 7;
constexpr long x86_64_size_goal = 10 * 1024;
constexpr long aarch64_size_goal = 16 * 1024;

char const* with_commas(long value, char (&text)[32])
{
    char digits[32];
    snprintf(digits, sizeof digits, "%ld", value < 0 ? -value : value);
    size_t length = strlen(digits);
    size_t at = 0;
    if (value < 0)
        text[at++] = '-';
    for (size_t i = 0; i < length; ++i) {
        if (i != 0 && (length - i) % 3 == 0)
            text[at++] = ',';
        text[at++] = digits[i];
    }
    text[at] = '\0';
    return text;
}

double ratio(SetFigures const& set, int variant, int floor)
{
    double below = set.variants[floor].time.median;
    return below > 0 ? set.variants[variant].time.median / below : 0;
}

void write_heading(FILE* out, Figures const& figures)
{
    Machine const& machine = figures.machine;
    fprintf(out, "# What rmdx costs per run\n\n");
    fprintf(out, "Measured %s on %s, %ld CPUs%s, %s (%s). Base rounds %d (each set shows its own),"
                 " shuffle seed %llu.\n\n",
        machine.date, machine.processor, machine.processors, machine.virtual_machine ? ", virtual machine" : "",
        machine.kernel, machine.architecture, figures.base_rounds, figures.seed);
    fprintf(out,
        "Every round runs each variant once, in a shuffled order, and each variant ends by running the static\n"
        "no-op `ormadex`. *Added* is a variant's run minus the direct run of `ormadex` in the same round, so a\n"
        "slow spell of the machine cancels out. Times are medians over the rounds; *fifths* are the medians of\n"
        "the five consecutive blocks of rounds (if they disagree, the machine drifted). The bare floor only\n"
        "execs a path fixed at build time; the design floor also reads /proc/self/exe first, the least a\n"
        "launcher that finds its target beside its own file can do.\n\n");
}

void write_faults(FILE* out, SetFigures const& set, int variant)
{
    VariantFigures const& figures = set.variants[variant];
    bool from_perf = figures.faults.state == PageFaults::counted
        && set.variants[direct_target].faults.state == PageFaults::counted;
    long count = from_perf ? figures.faults.count : figures.waited_faults;
    long direct = from_perf ? set.variants[direct_target].faults.count : set.variants[direct_target].waited_faults;
    if (variant == direct_target)
        fprintf(out, " %ld |", count);
    else
        fprintf(out, " %ld (%+ld) |", count, count - direct);
}

void write_calls(FILE* out, SystemCalls const& calls)
{
    switch (calls.state) {
    case SystemCalls::counted:
        fprintf(out, " %d |", calls.count);
        break;
    case SystemCalls::strace_missing:
        fprintf(out, " no strace |");
        break;
    case SystemCalls::strace_failed:
        fprintf(out, " strace failed |");
        break;
    case SystemCalls::target_not_reached:
        fprintf(out, " target not seen |");
        break;
    }
}

void write_set(FILE* out, Figures const& figures, SetFigures const& set)
{
    fprintf(out, "## %s (%d rounds)\n\n", set.set->name, set.rounds);
    fprintf(out, "| Variant | Added µs | × bare floor | × design floor | Fifths, min–max | Fifths, µs |"
                 " System calls to the target's exec | Page faults per run (added) |\n");
    fprintf(out, "|---|--:|--:|--:|--:|--:|--:|--:|\n");
    for (int v = 0; v < variant_count; ++v) {
        Summary const& time = set.variants[v].time;
        if (v == direct_target)
            fprintf(out, "| %s | (runs in %.1f) | | |", figures.variants[v].name, time.median);
        else
            fprintf(out, "| %s | %.1f | %.2f | %.2f |", figures.variants[v].name, time.median,
                ratio(set, v, bare_floor), ratio(set, v, design_floor));
        fprintf(out, " %.1f–%.1f |", time.block_min, time.block_max);
        for (int block = 0; block < block_count; ++block)
            fprintf(out, "%s%.1f", block == 0 ? " " : " · ", time.blocks[block]);
        fprintf(out, " |");
        write_calls(out, set.variants[v].calls);
        write_faults(out, set, v);
        fprintf(out, "\n");
    }
    fprintf(out, "\n");
}

void write_growth(FILE* out, Figures const& figures)
{
    SetFigures const& none = figures.sets[0];
    fprintf(out, "## Growth with the arguments\n\n");
    fprintf(out, "Added µs per run; in brackets the growth over %s. rmdx copies its arguments, the floors hand"
                 " theirs to the kernel as they came.\n\n",
        none.set->name);
    fprintf(out, "| Arguments | rmdx | bare floor | design floor | rmdx × bare | rmdx × design | %s | %s |\n",
        figures.variants[shell_readlink].name, figures.variants[shell_parameter].name);
    fprintf(out, "|---|--:|--:|--:|--:|--:|--:|--:|\n");
    for (int s = 0; s < argument_set_count; ++s) {
        SetFigures const& set = figures.sets[s];
        fprintf(out, "| %s |", set.set->name);
        for (int v : launcher_and_floors)
            fprintf(out, " %.1f (%+.1f) |", set.variants[v].time.median,
                set.variants[v].time.median - none.variants[v].time.median);
        fprintf(out, " %.2f | %.2f | %.1f | %.1f |\n", ratio(set, launcher, bare_floor),
            ratio(set, launcher, design_floor), set.variants[shell_readlink].time.median,
            set.variants[shell_parameter].time.median);
    }
    fprintf(out, "\n");
}

void write_size(FILE* out, long size)
{
    char text[32];
    if (size < 0)
        fprintf(out, " not built |");
    else
        fprintf(out, " %s B |", with_commas(size, text));
}

void write_sizes(FILE* out, Figures const& figures)
{
    fprintf(out, "## Stripped sizes\n\n| Program | x86_64 | aarch64 |\n|---|--:|--:|\n");
    for (int v = 0; v < variant_count; ++v) {
        fprintf(out, "| %s%s |", figures.variants[v].name, v >= shell_readlink ? " (script)" : "");
        write_size(out, figures.sizes.x86_64[v]);
        write_size(out, figures.sizes.aarch64[v]);
        fprintf(out, "\n");
    }
    fprintf(out, "\n");
}

char const* size_verdict(long size, long goal)
{
    if (size < 0)
        return "–";
    return size <= goal ? "yes" : "no";
}

void write_goals(FILE* out, Figures const& figures)
{
    int worst = 0;
    for (int s = 1; s < argument_set_count; ++s) {
        if (ratio(figures.sets[s], launcher, design_floor) > ratio(figures.sets[worst], launcher, design_floor))
            worst = s;
    }
    double worst_ratio = ratio(figures.sets[worst], launcher, design_floor);
    SystemCalls const& calls = figures.sets[0].variants[launcher].calls;
    long x86_64_size = figures.sizes.x86_64[launcher];
    long aarch64_size = figures.sizes.aarch64[launcher];
    char text[32];

    fprintf(out, "## Goals\n\n| Goal | Measured | Reached |\n|---|---|---|\n");
    fprintf(out, "| rmdx adds ≤ %.2f × the design floor, every argument set | %.2f × at worst (%s) | %s |\n",
        design_floor_ratio_goal, worst_ratio, figures.sets[worst].set->name,
        worst_ratio <= design_floor_ratio_goal ? "yes" : "no");
    if (calls.state == SystemCalls::counted)
        fprintf(out, "| %d system calls to the target's exec, 0 arguments | %d | %s |\n", system_call_goal,
            calls.count, calls.count == system_call_goal ? "yes" : "no");
    else
        fprintf(out, "| %d system calls to the target's exec, 0 arguments | not counted | – |\n", system_call_goal);
    fprintf(out, "| stripped size ≤ %s B on x86_64 |", with_commas(x86_64_size_goal, text));
    write_size(out, x86_64_size);
    fprintf(out, " %s |\n", size_verdict(x86_64_size, x86_64_size_goal));
    fprintf(out, "| stripped size ≤ %s B on aarch64 |", with_commas(aarch64_size_goal, text));
    write_size(out, aarch64_size);
    fprintf(out, " %s |\n\n", size_verdict(aarch64_size, aarch64_size_goal));
}

void write_notes(FILE* out, Figures const& figures)
{
    SetFigures const& none = figures.sets[0];
    fprintf(out, "## Notes\n\n");
    for (int v : launcher_and_floors) {
        if (none.variants[v].calls.state == SystemCalls::counted)
            fprintf(out, "- System calls of %s, %s: %s.\n", figures.variants[v].name, none.set->name,
                none.variants[v].calls.names);
    }
    fprintf(out, "- System calls are counted with `strace -f` over one run, from the variant's own exec up to the"
                 " exec of the target, children included%s.\n",
        none.variants[launcher].calls.state == SystemCalls::strace_missing ? " (strace is not installed here)" : "");
    PageFaults::State faults = none.variants[direct_target].faults.state;
    if (faults == PageFaults::counted)
        fprintf(out, "- Page faults: `perf stat -e page-faults`, median of %d runs, counted from the variant's"
                     " exec to the end of the target, children included.\n",
            page_fault_runs);
    else
        fprintf(out, "- Page faults: `perf stat -e page-faults` %s here; the figures are the kernel's minor and"
                     " major faults at wait4(), median over the rounds.\n",
            faults == PageFaults::perf_missing ? "is not installed" : "cannot count them");
    fprintf(out, "- The benchmark checks that every run reaches the target and exits 0; it asserts nothing about"
                 " speed.\n");
}

}

void write_report(FILE* out, Figures const& figures)
{
    write_heading(out, figures);
    for (int s = 0; s < argument_set_count; ++s)
        write_set(out, figures, figures.sets[s]);
    write_growth(out, figures);
    write_sizes(out, figures);
    write_goals(out, figures);
    write_notes(out, figures);
}
