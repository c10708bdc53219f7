#pragma once

#include "support/bytes.h"
#include "support/io_error.h"

// The line for a step that failed on a file: "rmdx: cannot ", `action`,
// " ", the path by the display rule, ": ", the error's description, "\n".
ByteBuffer failure_line(ByteView action, ByteView path, IoError error);
