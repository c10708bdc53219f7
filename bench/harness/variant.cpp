#include "bench/harness/variant.h"

#include <stdio.h>

namespace {

struct Name {
    char const* shown;
    char const* file;
};

constexpr Name names[variant_count] = {
    { "ormadex, direct", "ormadex" },
    { "rmdx", "rmdx" },
    { "bare floor", "floor-bare" },
    { "design floor", "floor-design" },
    { "sh + `readlink -f`", "wrapper-readlink" },
    { "sh + `${0%/*}`", "wrapper-parameter" },
};

}

void stage_variants(Variant (&variants)[variant_count], char const* stage)
{
    for (int i = 0; i < variant_count; ++i) {
        variants[i].name = names[i].shown;
        variants[i].file = names[i].file;
        snprintf(variants[i].path, sizeof variants[i].path, "%s/%s", stage, names[i].file);
    }
}
