// Signal state: the mask and every disposition but SIGPIPE's reach the
// target as the parent left them; SIGPIPE is at its default whatever the
// parent set. (A default parent, nothing blocked or ignored, SIGPIPE not
// left ignored, is the arguments group's first row.)
#include "tests/behaviour/case.h"

#include <signal.h>

namespace {

Case const cases[] = {
    { .name = "parent ignoring SIGINT and SIGPIPE: SIGINT still ignored, SIGPIPE default", .setup = ignore_int_pipe },
    { .name = "SIGUSR1 blocked stays blocked", .setup = block_usr1 },
    { .name = "SIGPIPE blocked stays blocked", .setup = block_pipe },
    { .name = "all of it at once", .setup = ignore_int_pipe | block_usr1 | block_pipe },
};

}

extern Group const signals_group = make_group("signals", cases);
