#pragma once

#include "bench/harness/figures.h"

#include <stdio.h>

// Writes the results as Markdown, the same text for the terminal and for
// the file the README shows.
void write_report(FILE* out, Figures const& figures);
