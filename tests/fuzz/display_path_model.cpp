#include "display_path_model.h"

#include <array>

namespace {

struct Range {
    unsigned char low;
    unsigned char high;
};

// One row per shape of well-formed sequence; unused byte positions are empty.
struct Row {
    size_t length;
    std::array<Range, 4> bytes;
};

constexpr Range tail = { 0x80, 0xBF };

constexpr std::array<Row, 9> well_formed = { {
    { 1, { { { 0x00, 0x7F } } } },
    { 2, { { { 0xC2, 0xDF }, tail } } },
    { 3, { { { 0xE0, 0xE0 }, { 0xA0, 0xBF }, tail } } },
    { 3, { { { 0xE1, 0xEC }, tail, tail } } },
    { 3, { { { 0xED, 0xED }, { 0x80, 0x9F }, tail } } },
    { 3, { { { 0xEE, 0xEF }, tail, tail } } },
    { 4, { { { 0xF0, 0xF0 }, { 0x90, 0xBF }, tail, tail } } },
    { 4, { { { 0xF1, 0xF3 }, tail, tail, tail } } },
    { 4, { { { 0xF4, 0xF4 }, { 0x80, 0x8F }, tail, tail } } },
} };

// How many bytes from `at` on agree with the start of `row`.
size_t matched(Row const& row, std::string const& bytes, size_t at)
{
    size_t count = 0;
    while (count < row.length && at + count < bytes.size()) {
        auto byte = static_cast<unsigned char>(bytes[at + count]);
        if (byte < row.bytes[count].low || byte > row.bytes[count].high)
            break;
        ++count;
    }
    return count;
}

}

std::string model_display_path(std::string const& bytes)
{
    std::string text;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t longest = 0;
        bool whole = false;
        for (Row const& row : well_formed) {
            size_t count = matched(row, bytes, at);
            if (count > longest)
                longest = count;
            if (count == row.length)
                whole = true;
        }
        if (whole) {
            text += bytes.substr(at, longest);
        } else {
            text += "\xEF\xBF\xBD";
        }
        // A byte that starts no row is a subpart of its own.
        at += longest == 0 ? 1 : longest;
    }
    return text;
}
