#pragma once

#include "support/bytes.h"
#include "support/io_error.h"

// Appends the error description to `text`: for an OS error, the C
// library's text followed by " (os error N)"; for a fixed message, the
// message itself.
void describe_error(ByteBuffer& text, IoError error);
