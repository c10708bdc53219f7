// A file-system path as bytes, with no encoding assumed.
#pragma once

#include "support/bytes.h"

using NativePath = ByteBuffer;
