#pragma once

#include <limits.h>

// Where the programs are run from. The kernel copies the arguments at
// each exec to an address whose offset in its 4 KiB page follows from
// the length of the program's path; on some processors a copy whose
// destination lies up to 31 bytes above its source, modulo 4 KiB, runs
// some twenty times slower. A variant whose path is that much longer than
// the target's would be charged for it (or a floor slowed by it), so in
// each layout every program lies beside its own target under a name of
// one length: the target's own (7 bytes, "ormadex"), or 40 bytes more.
struct Layout {
    char const* directory;
    int extra_length;
    char const* shown;
};

enum LayoutIndex {
    same_length,
    longer_path,
    layout_count
};

extern Layout const layouts[layout_count];

// One way of getting from a caller to the no-op target. The first variant
// is the target run directly: every other one is measured against it.
struct Variant {
    char const* name;
    // The file it is staged from, in the directory of programs.
    char const* program;
    // The start of its staged name, padded to the layout's length.
    char const* stem;
    char path[layout_count][PATH_MAX];
};

enum VariantIndex {
    direct_target,
    launcher,
    launcher_copy,
    static_pie,
    bare_floor,
    design_floor,
    shell_readlink,
    shell_parameter,
    variant_count
};

// The bare floor is built once per layout, with that layout's target
// path fixed in it; its program is this prefix and the layout's directory.
constexpr char bare_floor_prefix[] = "floor-bare-";

// Copies every program from PROGRAMS into a directory per layout under
// STAGE, fresh files each time (the second rmdx is a file of its own, not
// a link), and fills in the paths. Returns false, having said why on
// standard error, when a file cannot be staged.
bool stage_variants(Variant (&variants)[variant_count], char const* programs, char const* stage);
