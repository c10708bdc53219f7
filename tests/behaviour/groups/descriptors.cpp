// Descriptors: closed standard ones are filled from /dev/null (read-write,
// the later ones duplicates of the first), open ones are left as they
// are, and every other inherited descriptor stays under its number. An
// O_PATH descriptor is open, though poll() calls it invalid: it is handed
// on as it is, and no /dev/null descriptor is left above 2. (All three
// open, the table unchanged, is the arguments group's first row.)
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
    { .name = "0 O_PATH on a directory: kept, nothing above 2", .setup = path_in },
    { .name = "0, 1 and 2 O_PATH on a directory: kept, nothing above 2", .setup = path_in | path_out | path_err },
    { .name = "0 O_PATH under RLIMIT_NOFILE 3: runs, kept", .setup = path_in | nofile_3 },
    { .name = "0, 1 and 2 O_PATH under RLIMIT_NOFILE 3: runs, kept", .setup = path_in | path_out | path_err | nofile_3 },
    { .name = "0 closed, 1 O_PATH: 0 /dev/null, 1 kept", .setup = close_in | path_out },
};

}

extern Group const descriptors_group = make_group("descriptors", cases);
