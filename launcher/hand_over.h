#pragma once

#include "launcher/argument_list.h"
#include "support/io_error.h"
#include "support/native_path.h"

// Replaces the process image with `program`, run with entry 0 set to the
// program path and then the arguments after entry 0 of `arguments`.
// `program` gets a zero byte behind its bytes, for the kernel. Returns only
// when that failed.
IoError hand_over(NativePath& program, ArgumentList const& arguments);
