// Out of memory while the argument vector is built: the launcher says so
// and ends by SIGABRT on purpose, and runs nothing; never a SIGSEGV on a
// null pointer. The address-space limit leaves room for the exec of the
// launcher with its 1.5 MB of arguments, but not for a second copy.
#include "tests/behaviour/case.h"

#include <signal.h>

namespace {

Case const cases[] = {
    { .name = "1.5 MB of arguments under a small RLIMIT_AS: the reason, then SIGABRT", .generated_count = 1000, .generated_size = 1500, .address_space_limit = 2600L * 1024, .end = End::fails, .signal = SIGABRT, .err = "rmdx: out of memory\n" },
};

}

Group const memory_group = make_group("memory", cases);
