#pragma once

#include "support/bytes.h"
#include "support/io_error.h"

// The error description: for an OS error, the C library's text followed by
// " (os error N)"; for a fixed message, the message itself.
ByteBuffer describe_error(IoError error);
