#pragma once

#include "support/bytes.h"

// Appends the path's bytes to `text` as UTF-8 text: each maximal
// ill-formed subpart becomes one U+FFFD, everything else (control bytes
// included) is copied.
void display_path(ByteBuffer& text, ByteView path);
