// Arguments, entry 0, environment and exit status: the target gets every
// argument after the first byte for byte, entry 0 set to its own path
// whatever the launcher was called, the environment entry for entry, and
// its exit status reaches the caller.
#include "tests/behaviour/case.h"

namespace {

char const* const three_plain[] = { "--list", "a", "b", nullptr };
char const* const blank_empty_ff[] = { "a b", "", "\xff", nullptr };
char const* const control_and_ill_formed[] = { "line\nfeed", "\ttab", " ", "\xc3\x28", "\xc3\xa9", "\x01\x7f", nullptr };
char const* const look_like_options[] = { "--", "-", "--rmdx", "--help", "-v", nullptr };
char const* const version_alone[] = { "--version", nullptr };
char const* const empties[] = { "", "", "x", "", nullptr };

Case const cases[] = {
    // The parent state untouched: the other groups' rows differ from this one in one thing each.
    { .name = "no arguments, from the normalised parent: one entry, the target path; descriptors, mask and dispositions as they were; status 0", .lanes = every_lane },
    { .name = "blank inside, empty, 0xFF: each one entry, in order", .lanes = every_lane, .args = blank_empty_ff },
    { .name = "three plain arguments", .lanes = every_lane, .args = three_plain },
    { .name = "control bytes and ill-formed UTF-8 pass unchanged", .lanes = every_lane, .args = control_and_ill_formed },
    { .name = "options are not interpreted", .lanes = every_lane, .args = look_like_options },
    { .name = "--version alone goes to the target: the launcher has no version output of its own", .lanes = every_lane, .args = version_alone },
    { .name = "empty arguments are neither dropped nor merged", .lanes = every_lane, .args = empties },
    { .name = "300 short arguments of every byte value but zero", .lanes = every_lane, .generated_count = 300, .generated_size = 5 },
    { .name = "one argument of 5000 bytes", .lanes = every_lane, .generated_count = 1, .generated_size = 5000 },
    { .name = "2000 empty arguments: each one entry", .lanes = every_lane, .generated_count = 2000, .generated_size = 0 },
    { .name = "100 arguments of 1 KiB", .lanes = every_lane, .generated_count = 100, .generated_size = 1024 },

    // Entry 0 of the launcher serves for nothing.
    { .name = "entry 0 a bare name", .argv0 = Argv0::bare_name, .args = three_plain },
    { .name = "entry 0 a wrong path", .argv0 = Argv0::wrong_path, .args = three_plain },
    { .name = "entry 0 empty", .argv0 = Argv0::empty },
    // Every kernel the lanes boot starts a program exec'd with no vector
    // with [""] instead (from 5.18 on; Debian's 5.10 took the change too,
    // and warns "NULL argv: empty string added"), so here the launcher
    // sees an empty entry 0. Its own path for argc 0 is the unit table's.
    { .name = "empty argument vector (the kernel hands on [\"\"]): one entry, the target path", .argv0 = Argv0::no_vector },
    { .name = "entry 0 already the target path: no self-exec guard", .argv0 = Argv0::target_path },

    { .name = "environment entry for entry: empty values, no '=', duplicates, odd bytes", .setup = rich_env },
    { .name = "target exit status 1 passes through", .lanes = every_lane, .status = 1 },
    { .name = "target exit status 101 passes through", .lanes = every_lane, .status = 101 },
    { .name = "target exit status 255 passes through", .lanes = every_lane, .status = 255 },
};

}

extern Group const arguments_group = make_group("arguments", cases);
