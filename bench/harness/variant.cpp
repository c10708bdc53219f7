#include "bench/harness/variant.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

Layout const layouts[layout_count] = {
    { "same", 0, "A: every path as long as the target's" },
    { "long", 40, "B: every path 40 bytes longer than the target's" },
};

namespace {

struct Name {
    char const* shown;
    char const* program;
    char const* stem;
};

constexpr char target_name[] = "ormadex";

constexpr Name names[variant_count] = {
    { "ormadex, direct", "ormadex", target_name },
    { "rmdx", "rmdx", "rmdx" },
    { "rmdx, second copy (A/A)", "rmdx", "rmdx-aa" },
    { "rmdx, static PIE", "rmdx-pie", "rmdx-pie" },
    { "bare floor", nullptr, "bare" },
    { "design floor", "floor-design", "design" },
    { "sh + `readlink -f`", "wrapper-readlink", "sh-rl" },
    { "sh + `${0%/*}`", "wrapper-parameter", "sh-pe" },
};

bool copy_file(char const* from, char const* to)
{
    int in = open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        fprintf(stderr, "rmdx-bench: %s: %s\n", from, strerror(errno));
        return false;
    }
    unlink(to);
    int out = open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0755);
    bool copied = out >= 0;
    char buffer[65536];
    while (copied) {
        ssize_t got = read(in, buffer, sizeof buffer);
        if (got == 0)
            break;
        copied = got > 0 && write(out, buffer, static_cast<size_t>(got)) == got;
    }
    if (!copied)
        fprintf(stderr, "rmdx-bench: cannot copy %s to %s: %s\n", from, to, strerror(errno));
    close(in);
    if (out >= 0 && close(out) != 0)
        copied = false;
    return copied;
}

}

bool stage_variants(Variant (&variants)[variant_count], char const* programs, char const* stage)
{
    if (mkdir(stage, 0755) != 0 && errno != EEXIST) {
        fprintf(stderr, "rmdx-bench: mkdir %s: %s\n", stage, strerror(errno));
        return false;
    }
    for (int layout = 0; layout < layout_count; ++layout) {
        Layout const& place = layouts[layout];
        char directory[PATH_MAX];
        snprintf(directory, sizeof directory, "%s/%s", stage, place.directory);
        if (mkdir(directory, 0755) != 0 && errno != EEXIST) {
            fprintf(stderr, "rmdx-bench: mkdir %s: %s\n", directory, strerror(errno));
            return false;
        }
        size_t length = sizeof target_name - 1 + static_cast<size_t>(place.extra_length);
        for (int v = 0; v < variant_count; ++v) {
            Name const& name = names[v];
            variants[v].name = name.shown;
            variants[v].program = name.program;
            variants[v].stem = name.stem;

            // The target keeps its own name: it is what the others find.
            char file[256];
            snprintf(file, sizeof file, "%s", name.stem);
            if (v != direct_target) {
                for (size_t at = strlen(file); at < length; ++at)
                    file[at] = '_';
                file[length] = '\0';
            }
            int written = snprintf(variants[v].path[layout], sizeof variants[v].path[layout], "%s/%s", directory, file);
            if (written < 0 || static_cast<size_t>(written) >= sizeof variants[v].path[layout]) {
                fprintf(stderr, "rmdx-bench: %s: path too long\n", directory);
                return false;
            }

            char source[PATH_MAX];
            if (name.program != nullptr)
                snprintf(source, sizeof source, "%s/%s", programs, name.program);
            else
                snprintf(source, sizeof source, "%s/%s%s", programs, bare_floor_prefix, place.directory);
            if (!copy_file(source, variants[v].path[layout]))
                return false;
        }
    }
    return true;
}
