// Under a seccomp filter, as sandboxes deploy the launcher: a refused
// poll must not cost the run (fcntl still examines the descriptors), a
// refused link read is the own-path failure, and a filter that kills is
// the sandbox's end, not the launcher's.
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"

#include <signal.h>

namespace {

Case const cases[] = {
    { .name = "poll refused with EPERM: closed 1 still filled, the target runs", .setup = close_out, .filter = Filter::poll_eperm },
    { .name = "poll refused with ENOSYS: closed 0 and 2 still filled, the target runs", .setup = close_in | close_err, .filter = Filter::poll_enosys },
    { .name = "readlink refused: own-path line, nothing runs", .filter = Filter::readlink_eperm, .end = End::fails, .status = 1, .err = OWN_PATH_LINE },
    { .name = "poll with the kill action: death by SIGSYS, nothing written", .filter = Filter::poll_kill, .end = End::fails, .signal = SIGSYS },
};

}

extern Group const sandbox_group = make_group("sandbox", cases);
