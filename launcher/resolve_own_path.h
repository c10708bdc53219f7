#pragma once

#include "support/native_path.h"
#include "support/result.h"

// The path of the executable file this process runs, as the kernel gives
// it through /proc/self/exe: absolute, with symbolic links resolved.
Result<NativePath> resolve_own_path();
