#pragma once

#include <string>

// The display rule read straight off the table of well-formed UTF-8 byte
// sequences: at each position, the longest prefix of any row that the
// bytes match is the maximal subpart; a whole row is copied, anything
// shorter becomes one U+FFFD.
std::string model_display_path(std::string const& bytes);
