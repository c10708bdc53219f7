#include "display_path_model.h"
#include "support/display_path.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

namespace {

[[noreturn]] void report_mismatch(char const* what, std::string const& input, std::string const& got,
    std::string const& expected)
{
    fprintf(stderr, "%s mismatch\n  input:   ", what);
    for (unsigned char byte : input)
        fprintf(stderr, " %02X", byte);
    fprintf(stderr, "\n  got:     ");
    for (unsigned char byte : got)
        fprintf(stderr, " %02X", byte);
    fprintf(stderr, "\n  expected:");
    for (unsigned char byte : expected)
        fprintf(stderr, " %02X", byte);
    fprintf(stderr, "\n");
    abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string input(reinterpret_cast<char const*>(data), size);
    std::string expected = model_display_path(input);

    // The hand-over line appends the text behind what it already holds; a
    // prefix whose length follows the input's puts the seam on every side
    // of the buffer's inline bytes.
    std::string prefix(size % 300, 'p');
    ByteBuffer line;
    line.append(ByteView { prefix.data(), prefix.size() });
    display_path(line, { input.data(), input.size() });
    std::string got(line.data(), line.size());
    if (got != prefix + expected)
        report_mismatch("display_path", input, got, prefix + expected);
    return 0;
}
