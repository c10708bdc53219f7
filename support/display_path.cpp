#include "support/display_path.h"

namespace {

constexpr ByteView replacement_character = "\xEF\xBF\xBD";

// How many bytes a sequence opened by `lead` has; 0 for a byte that opens none.
size_t sequence_length(unsigned char lead)
{
    if (lead <= 0x7F)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The second byte's range narrows after a few leads, which is what keeps
// overlong forms, surrogates and code points past U+10FFFF out.
bool second_byte_fits(unsigned char lead, unsigned char byte)
{
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead == 0xE0)
        low = 0xA0;
    else if (lead == 0xED)
        high = 0x9F;
    else if (lead == 0xF0)
        low = 0x90;
    else if (lead == 0xF4)
        high = 0x8F;
    return byte >= low && byte <= high;
}

}

void display_path(ByteBuffer& text, ByteView path)
{
    auto const* in = reinterpret_cast<unsigned char const*>(path.data);
    size_t at = 0;
    while (at < path.size) {
        size_t const length = sequence_length(in[at]);
        if (length == 0) {
            text.append(replacement_character);
            ++at;
            continue;
        }
        // Count the bytes that meet the rules; stop at the first that does not.
        size_t good = 1;
        while (good < length && at + good < path.size) {
            unsigned char const byte = in[at + good];
            bool const fits = good == 1 ? second_byte_fits(in[at], byte) : (byte >= 0x80 && byte <= 0xBF);
            if (!fits)
                break;
            ++good;
        }
        if (good == length)
            text.append(ByteView { path.data + at, length });
        else
            text.append(replacement_character);
        at += good;
    }
}
