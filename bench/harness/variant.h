#pragma once

#include <limits.h>

// One way of getting from a caller to the no-op target. The first variant
// is the target run directly: every other one is measured against it.
struct Variant {
    char const* name;
    char const* file;
    char path[PATH_MAX];
};

enum VariantIndex {
    direct_target,
    launcher,
    bare_floor,
    design_floor,
    shell_readlink,
    shell_parameter,
    variant_count
};

// Fills the paths of all variants from the directory they were staged in.
void stage_variants(Variant (&variants)[variant_count], char const* stage);
