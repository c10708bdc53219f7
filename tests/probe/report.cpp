/*
 * Gathers a report in one growing heap buffer: text, hex and number all end in append, and
 * write_to later sends the whole buffer to a descriptor without clearing it.
 */
#include "tests/probe/report.h"

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

Report::~Report() { free(m_data); }

void Report::append(char const* bytes, size_t size)
{
    if (m_size + size > m_capacity) {
        // Adding size makes one growth enough for any append, while doubling keeps reallocations
        // rare: 5 bytes into an empty report give 0 * 2 + 5 + 256 = 261.
        size_t capacity = m_capacity * 2 + size + 256;
        char* grown = static_cast<char*>(realloc(m_data, capacity));
        // A probe that cannot hold its report cannot report; dying loudly
        // beats a report that silently lacks lines.
        if (grown == nullptr)
            abort();
        m_data = grown;
        m_capacity = capacity;
    }
    memcpy(m_data + m_size, bytes, size);
    m_size += size;
}

void Report::text(char const* text) { append(text, strlen(text)); }

void Report::hex(char const* bytes, size_t size)
{
    static char const digits[] = "0123456789abcdef";
    for (size_t i = 0; i < size; ++i) {
        // Where char is signed, 0xff would be -1 and index before the table.
        auto byte = static_cast<unsigned char>(bytes[i]);
        char pair[2] = { digits[byte >> 4], digits[byte & 15] };
        append(pair, 2);
    }
}

void Report::format_number_into(char* at, long value)
{
    char digits[24];
    size_t count = 0;
    // Negating in unsigned arithmetic keeps LONG_MIN defined, whose magnitude does not fit in a
    // long.
    unsigned long magnitude = value < 0 ? 0ul - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    // The body runs once even for zero, giving "0". Digits come out lowest first, so -42 is stored
    // as '2', '4' and copied back in reverse after the sign.
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *at++ = '-';
    while (count > 0)
        *at++ = digits[--count];
    *at = '\0';
}

void Report::number(long value)
{
    char text[24];
    format_number_into(text, value);
    this->text(text);
}

bool Report::write_to(int fd) const
{
    size_t done = 0;
    while (done < m_size) {
        // A short write resumes at done; an error or a zero return gives up, even after part went
        // out.
        ssize_t written = write(fd, m_data + done, m_size - done);
        if (written <= 0)
            return false;
        done += static_cast<size_t>(written);
    }
    return true;
}
