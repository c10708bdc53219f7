#pragma once

#include "support/bytes.h"

// Appends `number` in decimal: a minus sign for a negative one, no leading
// zeros, no fill.
void append_decimal(ByteBuffer& text, int number);
