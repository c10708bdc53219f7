#pragma once

#include "support/bytes.h"

// Whether `path` is the file name under which the current image was
// executed. A target that is the launcher's own file name would start this
// same launcher again, and then again, without end.
bool is_own_image(ByteView path);
