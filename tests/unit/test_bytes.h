/*
 * Converts between std::string and the byte types by explicit size, so zero bytes survive.
 */
#pragma once

#include "support/bytes.h"

#include <string>

inline std::string as_string(ByteBuffer const& bytes) { return std::string(bytes.data(), bytes.size()); }
inline ByteView as_view(std::string const& bytes) { return { bytes.data(), bytes.size() }; }
