// Diagnostics from real conditions: the hand-over line with musl's texts,
// the display rule for odd directory names, and what standard error that
// does not take the line does to the end of the process.
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"

#include <signal.h>

namespace {

#define MISSING HAND_OVER_LINE("No such file or directory (os error 2)")

Case const cases[] = {
    { .name = "target missing", .lanes = every_lane, .target = Target::nothing, .end = End::fails, .status = 1, .err = MISSING },
    { .name = "target without execute permission", .lanes = every_lane, .target = Target::not_executable, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("Permission denied (os error 13)") },
    { .name = "target a directory", .lanes = every_lane, .target = Target::directory, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("Permission denied (os error 13)") },
    { .name = "target a text file without #!: not handed to a shell", .lanes = every_lane, .target = Target::text_file, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("Exec format error (os error 8)") },
    // Each maximal ill-formed subpart becomes one U+FFFD: FF; E0 then 80;
    // E1 80 before A; ED A0 80 (three); C0 AF (two); F0 9F 98 cut short by
    // the "/"; a well-formed e-acute stays.
    { .name = "ill-formed UTF-8 in the directory: one U+FFFD per maximal subpart", .lanes = every_lane, .dir = "a\xff"
                                                                                                               "b\xe0\x80"
                                                                                                               "c\xe1\x80"
                                                                                                               "A\xed\xa0\x80"
                                                                                                               "d\xc0\xaf"
                                                                                                               "e\xc3\xa9"
                                                                                                               "f\xf0\x9f\x98",
        .dir_shown = "a\xef\xbf\xbd"
                     "b\xef\xbf\xbd\xef\xbf\xbd"
                     "c\xef\xbf\xbd"
                     "A\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"
                     "d\xef\xbf\xbd\xef\xbf\xbd"
                     "e\xc3\xa9"
                     "f\xef\xbf\xbd",
        .target = Target::nothing,
        .end = End::fails,
        .status = 1,
        .err = MISSING },
    { .name = "blanks in the directory are shown as they are", .lanes = every_lane, .dir = "with two  blanks", .target = Target::nothing, .end = End::fails, .status = 1, .err = MISSING },
    { .name = "a line feed in the directory: the line spans two lines", .dir = "line\nfeed", .target = Target::nothing, .end = End::fails, .status = 1, .err = MISSING },
    { .name = "arguments that fit the launcher's exec but not the target's: E2BIG", .deep = 1500, .via = Via::relative_path, .argv0 = Argv0::empty, .fill_to_e2big = true, .end = End::fails, .status = 1, .err = HAND_OVER_LINE("Argument list too long (os error 7)") },

    // Standard error that does not take the line.
    { .name = "stderr read-only: nothing written, status 1", .target = Target::nothing, .setup = err_read_only, .end = End::fails, .status = 1 },
    { .name = "stderr closed: filled from /dev/null, which takes the line without a fault: status 1, not 101", .target = Target::nothing, .setup = close_err, .end = End::fails, .status = 1 },
    { .name = "stderr a pipe without a reader after a failed exec: death by SIGPIPE", .target = Target::nothing, .setup = err_no_reader, .end = End::fails, .signal = SIGPIPE },
    { .name = "the same with a parent ignoring SIGPIPE: still death by SIGPIPE", .target = Target::nothing, .setup = err_no_reader | ignore_int_pipe, .end = End::fails, .signal = SIGPIPE },
    { .name = "the same with SIGPIPE blocked by the parent: EPIPE, status 101", .target = Target::nothing, .setup = err_no_reader | block_pipe, .end = End::fails, .status = 101 },
    { .name = "stderr /dev/full: ENOSPC, status 101", .target = Target::nothing, .setup = err_dev_full, .end = End::fails, .status = 101 },
    // A line of about 4 KB (the target path) into a socket that takes
    // about half of it, stopped and continued while that half waits
    // unread: the kernel ends that write() early with the bytes it took,
    // and the reader must still see the whole line once, in order.
    { .name = "a real short write (stop and continue in mid-line) is continued", .deep = 4077, .target = Target::nothing, .via = Via::relative_path, .setup = stop_cont, .end = End::fails, .status = 1, .err = MISSING },
};

}

extern Group const diagnostics_group = make_group("diagnostics", cases);
