#pragma once

#include "tests/behaviour/case.h"

// The system calls of a common-case run, from an undisturbed strace -f:
// what musl's start-up makes, then exactly the launcher's few calls, then
// the target's exec. The fault tables aim their when=N at these counts.
extern Group const trace_group;
