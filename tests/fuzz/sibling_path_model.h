#pragma once

#include <string>

// A second reading of the sibling rule, written from the component rules
// alone: the path is split front to back into a list of components, and
// the result is assembled from that list. The launcher walks backwards
// from the end instead; the two meeting on every input is the check.
std::string model_sibling_path(std::string const& path, std::string const& name);
