#pragma once

#include "tests/behaviour/context.h"

// One case's own directory below the scratch directory, numbered by the
// case's place in the run, with an empty file "stdin" in it for the run's
// descriptor 0.
struct CaseDirectory {
    Text name; // below the scratch directory
    Text path; // absolute
    int fd = -1;
    Text error; // why it could not be made; empty when it was
};

CaseDirectory make_case_directory(Context& context);
// Closes it and removes it with everything in it, unless the environment
// has RMDX_BEHAVIOUR_KEEP (for a look at a failed case).
void remove_case_directory(Context& context, CaseDirectory& directory);
