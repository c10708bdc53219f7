// Address space. The launcher holds its arguments once, where the kernel
// put them, and hands the kernel the vector it received: under a limit
// that lets the target run with them directly it runs the target, on any
// page size. (Running out of memory, which only a long own path can still
// meet, is in the fault matrix.)
//
// The probe keeps a hex report of everything it received, twice the
// bytes of its arguments, so a limit it can run under leaves room for a
// second copy of long arguments: the arguments that show a copy are many
// short ones, whose copy (with its pointers, 11 bytes each) outweighs the
// probe's report of them (9 bytes each). 112,000 of them take some
// 2,350 KiB run directly and 2,460 KiB copied once more.
#include "tests/behaviour/case.h"

namespace {

Case const cases[] = {
    { .name = "112,000 arguments of 2 bytes under RLIMIT_AS of 2,400 KiB: the target runs", .generated_count = 112000, .generated_size = 2, .address_space_limit = 2400L * 1024 },
};

}

extern Group const memory_group = make_group("memory", cases);
