// Conditions that need root: a proc file system that is not there (a
// private mount namespace with /proc detached), a launcher in the root
// directory (a chroot with proc mounted inside), and a chroot without
// /dev, where the launcher must end on purpose: by SIGABRT, or with the
// status a shell gives for it where it is a PID namespace's process 1,
// which does not die of a signal it sends itself.
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"

#include <signal.h>

namespace {

#define NO_DEV_NULL "rmdx: cannot open /dev/null: No such file or directory (os error 2)\n"

char const* const two[] = { "a b", "", nullptr };

Case const cases[] = {
    { .name = "proc not mounted: own-path line, nothing runs", .setup = no_proc, .end = End::fails, .status = 1, .err = OWN_PATH_LINE },
    { .name = "proc not mounted, stderr a pipe without a reader: EPIPE (SIGPIPE still ignored), 101",
        .setup = no_proc | err_no_reader,
        .end = End::fails,
        .status = 101 },
    { .name = "launcher in the root directory: the target is /ormadex", .dir = "", .via = Via::chroot, .args = two },
    { .name = "launcher in / with 0 and 2 closed: filled inside the chroot", .dir = "", .via = Via::chroot, .setup = close_in | close_err },
    { .name = "no /dev/null for a closed 1, 2 open: the reason, then SIGABRT, nothing runs", .dir = "", .via = Via::chroot, .setup = close_out | no_dev, .end = End::fails, .signal = SIGABRT, .err = NO_DEV_NULL },
    { .name = "the same with SIGABRT ignored and blocked by the parent: still SIGABRT", .dir = "", .via = Via::chroot, .setup = close_out | no_dev | ignore_block_abrt, .end = End::fails, .signal = SIGABRT, .err = NO_DEV_NULL },
    { .name = "the same as process 1 of a new PID namespace: the reason, then status 134", .dir = "", .via = Via::chroot, .setup = close_out | no_dev | pid_namespace, .end = End::fails, .status = 134, .err = NO_DEV_NULL },
    { .name = "the same with 2 a pipe without a reader (SIGPIPE not yet ignored): SIGABRT, not SIGPIPE", .dir = "", .via = Via::chroot, .setup = close_out | no_dev | err_no_reader, .end = End::fails, .signal = SIGABRT },
};

}

extern Group const namespaces_group = make_group("namespaces", cases, true);
