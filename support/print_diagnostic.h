#pragma once

#include "support/bytes.h"

// Writes one whole diagnostic line straight to descriptor 2. Returns once
// the line is written, or dropped because descriptor 2 is not open for
// writing. Any other failure of the write is reported as a fault and the
// launch is abandoned: this does not return then.
void print_diagnostic(ByteView line);
