#pragma once

#include "support/bytes.h"

// Ends a process that must not go on (no /dev/null for a closed standard
// descriptor, no memory), after saying why in `line` when descriptor 2
// takes it. The end is death by SIGABRT: never the launcher's failure
// status 1 nor 101, so that no caller reads it as an ordinary failure.
[[noreturn]] void deliberate_end(ByteView line);
