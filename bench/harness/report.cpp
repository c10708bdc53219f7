#include "bench/harness/report.h"

#include <string.h>

namespace {

constexpr int launcher_and_floors[] = { launcher, bare_floor, design_floor };

// Goals the figures are compared with; printed, never enforced.
constexpr double design_floor_ratio_goal = 1.05;
constexpr int system_call_goal = 7;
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

double ratio(SetFigures const& set, int layout, int variant, int below)
{
    double under = set.variants[below].time[layout].median;
    return under > 0 ? set.variants[variant].time[layout].median / under : 0;
}

// The worse of the two layouts: a goal is met only where both meet it.
double worst_ratio(SetFigures const& set, int variant, int below)
{
    double worst = 0;
    for (int layout = 0; layout < layout_count; ++layout) {
        double r = ratio(set, layout, variant, below);
        worst = r > worst ? r : worst;
    }
    return worst;
}

void write_heading(FILE* out, Figures const& figures)
{
    Machine const& machine = figures.machine;
    fprintf(out, "# What rmdx costs per run\n\n");
    fprintf(out,
        "What the figures mean: the time each way of starting the no-op `ormadex` adds to running it directly,"
        " measured interleaved on this one machine, so the ratios compare the variants here and now; they are"
        " not what a run costs on another machine, under another load, or with a target that does real work.\n\n");
    fprintf(out, "Measured %s on %s, %ld CPUs%s, %s (%s), programs built for %s. Base rounds %d (each set"
                 " shows its own), shuffle seed %llu.\n\n",
        machine.date, machine.processor, machine.processors, machine.virtual_machine ? ", virtual machine" : "",
        machine.kernel, machine.architecture, figures.architectures[0].name, figures.base_rounds, figures.seed);
    fprintf(out,
        "Every round runs each variant once in each of two layouts, all in one shuffled order, and each variant\n"
        "ends by running the static no-op `ormadex` that lies beside it. *Added* is a variant's run minus the\n"
        "direct run of `ormadex` in the same layout and round, so a slow spell of the machine cancels out. Times\n"
        "are medians over the rounds; *fifths* are the medians of the five consecutive blocks of rounds (if they\n"
        "disagree, the machine drifted). The bare floor only execs a path fixed at build time; the design floor\n"
        "also reads /proc/self/exe first, the least a launcher that finds its target beside its own file can do.\n"
        "The second copy of rmdx (A/A) is the same program from a file of its own: how far it lies from rmdx is\n"
        "how finely this run resolves. rmdx, static PIE is rmdx built with RMDX_STATIC_PIE: loaded at a random\n"
        "address, it relocates itself at start (its RELRO marking makes nothing read-only under musl).\n\n");
    fprintf(out,
        "The kernel copies the arguments at each exec to an offset in the page that follows from the length of\n"
        "the program's path, and on some processors a copy whose destination lies up to 31 bytes above its\n"
        "source (modulo 4 KiB) runs many times slower. So in each layout every program lies beside its target\n"
        "under a name of one length, and the harness places its own arguments at the offset they get in the\n"
        "target's stack:\n\n");
    for (Layout const& layout : layouts)
        fprintf(out, "- %s (`%s/`, names of %d bytes).\n", layout.shown, layout.directory, 7 + layout.extra_length);
    fprintf(out, "\n");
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
    fprintf(out, "| Variant | A: added µs | A: × bare floor | A: × design floor | A: fifths, µs |"
                 " B: added µs | B: × design floor | B: fifths, µs |"
                 " System calls to the target's exec | Page faults per run (added) |\n");
    fprintf(out, "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (int v = 0; v < variant_count; ++v) {
        fprintf(out, "| %s |", figures.variants[v].name);
        for (int layout = 0; layout < layout_count; ++layout) {
            Summary const& time = set.variants[v].time[layout];
            if (v == direct_target)
                fprintf(out, " (runs in %.1f) |%s |", time.median, layout == same_length ? " |" : "");
            else if (layout == same_length)
                fprintf(out, " %.1f | %.2f | %.2f |", time.median, ratio(set, layout, v, bare_floor),
                    ratio(set, layout, v, design_floor));
            else
                fprintf(out, " %.1f | %.2f |", time.median, ratio(set, layout, v, design_floor));
            fprintf(out, " %.1f–%.1f |", time.block_min, time.block_max);
        }
        write_calls(out, set.variants[v].calls);
        write_faults(out, set, v);
        fprintf(out, "\n");
    }
    fprintf(out, "\n");
}

void write_comparison(FILE* out, Figures const& figures)
{
    fprintf(out, "## rmdx against the design floor\n\n");
    fprintf(out, "Added µs per run. The A/A column is the second copy of rmdx over rmdx: the noise of the method;"
                 " PIE ÷ rmdx is the static PIE over rmdx, to be read against it.\n\n");
    fprintf(out, "| Arguments | A: rmdx | A: static PIE | A: design floor | A: rmdx × design | A: PIE × design |"
                 " A: PIE ÷ rmdx | A: A/A |"
                 " B: rmdx | B: static PIE | B: design floor | B: rmdx × design | B: PIE × design |"
                 " B: PIE ÷ rmdx | B: A/A |\n");
    fprintf(out, "|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    for (int s = 0; s < argument_set_count; ++s) {
        SetFigures const& set = figures.sets[s];
        fprintf(out, "| %s |", set.set->name);
        for (int layout = 0; layout < layout_count; ++layout)
            fprintf(out, " %.1f | %.1f | %.1f | %.3f | %.3f | %.3f | %.3f |",
                set.variants[launcher].time[layout].median, set.variants[static_pie].time[layout].median,
                set.variants[design_floor].time[layout].median, ratio(set, layout, launcher, design_floor),
                ratio(set, layout, static_pie, design_floor), ratio(set, layout, static_pie, launcher),
                ratio(set, layout, launcher_copy, launcher));
        fprintf(out, "\n");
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
    fprintf(out, "## Stripped sizes\n\n| Program |");
    for (int a = 0; a < figures.architecture_count; ++a)
        fprintf(out, " %s |", figures.architectures[a].name);
    fprintf(out, "\n|---|");
    for (int a = 0; a < figures.architecture_count; ++a)
        fprintf(out, "--:|");
    fprintf(out, "\n");
    for (int v = 0; v < variant_count; ++v) {
        if (v == launcher_copy)
            continue;
        fprintf(out, "| %s%s |", figures.variants[v].name, v >= shell_readlink ? " (script)" : "");
        for (int a = 0; a < figures.architecture_count; ++a)
            write_size(out, figures.architectures[a].sizes[v]);
        fprintf(out, "\n");
    }
    fprintf(out, "\n");
}

void write_goals(FILE* out, Figures const& figures)
{
    fprintf(out, "## Goals\n\n| Goal | Measured | Reached |\n|---|---|---|\n");
    for (int s = 0; s < argument_set_count; ++s) {
        SetFigures const& set = figures.sets[s];
        double worst = worst_ratio(set, launcher, design_floor);
        fprintf(out, "| rmdx adds ≤ %.2f × the design floor, %s | A %.3f · B %.3f × | %s |\n",
            design_floor_ratio_goal, set.set->name, ratio(set, same_length, launcher, design_floor),
            ratio(set, longer_path, launcher, design_floor), worst <= design_floor_ratio_goal ? "yes" : "no");
    }
    SetFigures const& none = figures.sets[0];
    SystemCalls const& calls = none.variants[launcher].calls;
    if (calls.state == SystemCalls::counted)
        fprintf(out, "| %d system calls to the target's exec, %s | %d | %s |\n", system_call_goal, none.set->name,
            calls.count, calls.count == system_call_goal ? "yes" : "no");
    else
        fprintf(out, "| %d system calls to the target's exec, %s | not counted | – |\n", system_call_goal,
            none.set->name);
    // A run's faults move by one or two with where the kernel puts the
    // stack and the vDSO, so the goal takes the median over every round,
    // not over the few runs under perf.
    long launcher_faults = none.variants[launcher].waited_faults;
    long floor_faults = none.variants[design_floor].waited_faults;
    long added = launcher_faults - floor_faults;
    fprintf(out,
        "| no page faults added over the design floor, %s | rmdx %ld, design floor %ld (%+ld), median over the"
        " %d rounds at wait4() | %s |\n",
        none.set->name, launcher_faults, floor_faults, added, none.rounds, added <= 0 ? "yes" : "no");
    for (int a = 0; a < figures.architecture_count; ++a) {
        ArchitectureSizes const& architecture = figures.architectures[a];
        if (strcmp(architecture.name, "aarch64") != 0)
            continue;
        char text[32];
        long size = architecture.sizes[launcher];
        fprintf(out, "| stripped size ≤ %s B on aarch64 |", with_commas(aarch64_size_goal, text));
        write_size(out, size);
        char const* verdict = size <= aarch64_size_goal ? "yes" : "no";
        fprintf(out, " %s |\n", size < 0 ? "–" : verdict);
    }
    fprintf(out, "\n");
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
    fprintf(out, "- System calls are counted with `strace -f` over one run in layout A, from the variant's own exec"
                 " up to the exec of the target, children included%s.\n",
        none.variants[launcher].calls.state == SystemCalls::strace_missing ? " (strace is not installed here)" : "");
    PageFaults::State faults = none.variants[direct_target].faults.state;
    if (faults == PageFaults::counted)
        fprintf(out, "- Page faults: `perf stat -e page-faults`, median of %d runs in layout A, counted from the"
                     " variant's exec to the end of the target, children included.\n",
            page_fault_runs);
    else
        fprintf(out, "- Page faults: `perf stat -e page-faults` %s here; the figures are the kernel's minor and"
                     " major faults at wait4(), median over the rounds in layout A.\n",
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
    write_comparison(out, figures);
    write_sizes(out, figures);
    write_goals(out, figures);
    write_notes(out, figures);
}
