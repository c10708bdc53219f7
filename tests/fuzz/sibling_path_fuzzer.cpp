#include "launcher/sibling_path.h"
#include "sibling_path_model.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string>

// Input: the path, then optionally a zero byte and the name. Without a zero
// byte the name is the launcher's own "ormadex", so a plain path (a row of
// the examples table, say) is a seed as it stands. A link text never holds
// a zero byte, and neither does the path here.

namespace {

// Paths and names are bytes; the report shows them escaped.
std::string shown(std::string const& bytes)
{
    std::string text = "\"";
    for (unsigned char byte : bytes) {
        if (byte >= 0x20 && byte < 0x7F && byte != '"' && byte != '\\') {
            text += static_cast<char>(byte);
            continue;
        }
        char escaped[5];
        snprintf(escaped, sizeof escaped, "\\x%02X", byte);
        text += escaped;
    }
    return text + "\"";
}

[[noreturn]] void report_mismatch(std::string const& path, std::string const& name, std::string const& got,
    std::string const& expected)
{
    fprintf(stderr, "sibling_path mismatch\n  path:     %s\n  name:     %s\n  got:      %s\n  expected: %s\n",
        shown(path).c_str(), shown(name).c_str(), shown(got).c_str(), expected.c_str());
    abort();
}

}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string input(reinterpret_cast<char const*>(data), size);
    size_t zero = input.find('\0');
    std::string path = input.substr(0, zero);
    std::string name = zero == std::string::npos ? "ormadex" : input.substr(zero + 1);

    NativePath result = sibling_path({ path.data(), path.size() }, { name.data(), name.size() });
    std::string got(result.data(), result.size());
    std::string expected = model_sibling_path(path, name);
    if (got != expected)
        report_mismatch(path, name, got, shown(expected));
    // What the launch relies on: an absolute link text gives an absolute target.
    if (path.starts_with("/") && !got.starts_with("/"))
        report_mismatch(path, name, got, "(an absolute path)");
    return 0;
}
