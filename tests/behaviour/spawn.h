#pragma once

#include "tests/behaviour/case.h"
#include "tests/behaviour/text.h"

#include <sys/types.h>

// One run of a program from an explicit parent state. The child starts
// from a normalised state (only the descriptors named here open, every
// signal disposition default, empty mask), then gets the case's setup,
// then execs.
struct Spawn {
    Text program; // the file given to execve (unless exec_fd is set)
    int exec_fd = -1; // execveat(exec_fd, "", AT_EMPTY_PATH) instead
    TextList argv;
    bool no_vector = false; // argv = { NULL }
    TextList env;
    unsigned setup = 0; // Setup bits
    Text stdin_path; // opened read-only as 0 (and as 2 for err_read_only)
    int extra_fd = -1; // becomes 5 when the setup asks for it
    int cwd_fd = -1; // fchdir before the exec
    Text chroot_dir; // with a private mount namespace and proc inside
    long address_space_limit = 0;
    long stack_limit = 0;
    bool as_nobody = false; // uid and gid 65534, no supplementary groups
    int effective_uid = -1; // only the effective uid set (real and saved kept), as setpriv --euid
    int effective_gid = -1; // only the effective gid, the groups kept, as setpriv --egid --keep-groups
    Filter filter = Filter::none;
    int timeout_seconds = 0; // the context's case_seconds: a run without a bound is refused
};

struct Outcome {
    Text out;
    Text err;
    bool err_captured = false;
    pid_t pid = -1;
    bool exited = false;
    int status = 0;
    int signal = 0;
    bool timed_out = false; // killed at the deadline
    bool output_capped = false; // killed for writing more than the driver keeps
    Text setup_error; // the child could not be set up or could not exec
};

Outcome spawn(Spawn& plan);
