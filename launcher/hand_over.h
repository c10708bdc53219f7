#pragma once

#include "launcher/argument_list.h"
#include "support/io_error.h"
#include "support/native_path.h"

// Replaces the process image with `program`, run with entry 0 set to the
// program path and then `arguments`. Returns only when that failed.
IoError hand_over(NativePath const& program, ArgumentList const& arguments);
