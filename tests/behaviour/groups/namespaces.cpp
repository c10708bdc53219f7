// Conditions that need root: a proc file system that is not there (a
// private mount namespace with /proc detached) and a launcher in the root
// directory (a chroot with proc mounted inside).
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"

#include <signal.h>

namespace {

char const* const two[] = { "a b", "", nullptr };

Case const cases[] = {
    { .name = "proc not mounted: own-path line, nothing runs", .setup = no_proc, .end = End::fails, .status = 1, .err = OWN_PATH_LINE },
    { .name = "proc not mounted, stderr a pipe without a reader: EPIPE (SIGPIPE still ignored), 101",
        .setup = no_proc | err_no_reader,
        .end = End::fails,
        .status = 101 },
    { .name = "launcher in the root directory: the target is /ormadex", .dir = "", .via = Via::chroot, .args = two },
    { .name = "launcher in / with 0 and 2 closed: filled inside the chroot", .dir = "", .via = Via::chroot, .setup = close_in | close_err },
    { .name = "no /dev/null for a closed descriptor: SIGABRT, nothing runs", .dir = "", .via = Via::chroot, .setup = close_out | no_dev, .end = End::fails, .signal = SIGABRT },
};

}

Group const namespaces_group = make_group("namespaces", cases, true);
