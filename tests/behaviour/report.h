#pragma once

#include "tests/behaviour/text.h"

// The probe's report, read back (its format is described in the probe).
struct ReportedDescriptor {
    int fd;
    int fd_flags;
    int access;
    int flags; // the whole F_GETFL
    int same; // lowest descriptor sharing the open file description
    Text link;
};

struct ProbeReport {
    TextList argv;
    TextList env;
    ReportedDescriptor fds[64];
    int fd_count = 0;
    Text blocked; // "blocked 10 13"
    Text ignored;
    Text exe;
    Text cwd;
    long secure = -1; // its own AT_SECURE
    Text capeff; // as /proc/self/status gives it; "-" when unreadable
    Text ids; // "ids UID EUID GID EGID"
    long nofile = -1; // the soft RLIMIT_NOFILE it started with
};

bool parse_report(Text const& text, ProbeReport& report);

struct ExpectedDescriptor {
    int fd;
    int access;
    int same;
    Text link; // exact, or a prefix when `prefix`
    bool prefix;
    bool o_path = false; // opened with O_PATH, and still so
};

struct ExpectedDescriptors {
    ExpectedDescriptor fds[8];
    int count = 0;
};

// The table the target must inherit for a setup: the driver's normalised
// descriptors, with each closed standard one filled from /dev/null opened
// read-write, the first filled one opened and the later ones duplicates of
// it.
void expect_descriptors(unsigned setup, Text const& case_dir, ExpectedDescriptors& expected);
void compare_descriptors(ExpectedDescriptors const& expected, ProbeReport const& report, Text& problems);
// The same entries, each as often, in any order.
bool same_entries(TextList const& expected, TextList const& got);
void compare_lists(char const* what, TextList const& expected, TextList const& got, Text& problems);
