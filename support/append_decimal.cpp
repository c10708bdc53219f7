#include "support/append_decimal.h"

void append_decimal(ByteBuffer& text, int number)
{
    // Work in unsigned so that INT_MIN has a magnitude too.
    unsigned magnitude = number < 0 ? 0U - static_cast<unsigned>(number) : static_cast<unsigned>(number);
    char digits[12];
    size_t at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (number < 0)
        digits[--at] = '-';
    text.append(ByteView { digits + at, sizeof digits - at });
}
