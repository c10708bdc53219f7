#pragma once

#include "support/bytes.h"
#include "support/result.h"

// Writes all of `bytes` to descriptor 2 with write(2) and nothing else, so
// no stdio buffer can hold a part back: a short write goes on with the
// rest, an interrupted one is made again. Any other failure ends it, and a
// write that takes no bytes is one ("failed to write whole buffer"). The
// value, the count written, is then all of `bytes`: the callers look only
// at whether it failed.
Result<size_t> write_to_stderr(ByteView bytes);
