#pragma once

#include "support/bytes.h"

// The path's bytes as UTF-8 text: each maximal ill-formed subpart becomes
// one U+FFFD, everything else (control bytes included) is copied.
ByteBuffer display_path(ByteView path);

// The same rule, appended to `text`.
void append_display_text(ByteBuffer& text, ByteView bytes);
