#pragma once

#include "support/native_path.h"

// The path of the file `name` in the directory that holds the last name
// component of `path`. Pure: only the bytes of `path` are looked at, and
// nothing is resolved on disk.
NativePath sibling_path(ByteView path, ByteView name);
