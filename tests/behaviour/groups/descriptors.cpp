// Descriptors: closed standard ones are filled from /dev/null (read-write,
// the later ones duplicates of the first), open ones are left as they
// are, and every other inherited descriptor stays under its number. (All
// three open, the table unchanged, is the arguments group's first row.)
#include "tests/behaviour/case.h"

namespace {

Case const cases[] = {
    { .name = "only 1 closed: /dev/null read-write", .setup = close_out },
    { .name = "all three closed: 0 /dev/null read-write, 1 and 2 duplicates of it",
        .setup = close_in | close_out | close_err },
    { .name = "0 and 2 closed: 0 opened, 2 a duplicate of it", .setup = close_in | close_err },
    { .name = "only 0 closed", .setup = close_in },
    { .name = "only 2 closed", .setup = close_err },
    { .name = "1 and 2 closed: 1 opened, 2 a duplicate of it", .setup = close_out | close_err },
    { .name = "descriptor 5 inherited under its number", .setup = fd5 },
    { .name = "a close-on-exec descriptor 5 is gone", .setup = fd5_cloexec },
    { .name = "0 and 1 closed beside an open descriptor 5", .setup = close_in | close_out | fd5 },
};

}

extern Group const descriptors_group = make_group("descriptors", cases);
