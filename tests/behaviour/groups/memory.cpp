// Address space. The launcher holds its arguments once, where the kernel
// put them: under a limit that lets the target run with them directly it
// runs the target. Only a pointer array too large for its inline bytes
// is mapped, and when that mapping fails the launcher says so and ends by
// SIGABRT on purpose, and runs nothing; never a SIGSEGV on a null pointer.
//
// The probe keeps a hex report of everything it received, twice the
// bytes of its arguments, so a limit it can run under leaves room for a
// second copy of long arguments: the arguments that show a copy are many
// short ones, whose copy (with its pointers, 11 bytes each) outweighs the
// probe's report of them (9 bytes each). 112,000 of them take some
// 2,350 KiB run directly and 2,460 KiB copied once more.
#include "tests/behaviour/case.h"

#include <signal.h>

namespace {

// 100,000 empty arguments fit the exec of the launcher under this limit,
// but not a mapping of their pointers as well, which take 8 or 4 bytes
// an entry.
constexpr long pointer_array_limit = (sizeof(char*) == 8 ? 1300L : 750L) * 1024;

Case const cases[] = {
    { .name = "100,000 empty arguments under a small RLIMIT_AS: the reason, then SIGABRT", .generated_count = 100000, .generated_size = 0, .address_space_limit = pointer_array_limit, .end = End::fails, .signal = SIGABRT, .err = "rmdx: out of memory\n" },
    { .name = "112,000 arguments of 2 bytes under RLIMIT_AS of 2,400 KiB: the target runs", .generated_count = 112000, .generated_size = 2, .address_space_limit = 2400L * 1024 },
};

}

Group const memory_group = make_group("memory", cases);
