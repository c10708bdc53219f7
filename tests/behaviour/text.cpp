/*
 * Owned byte strings and the list that holds them, plus helpers that escape, decode and format
 * bytes. Appending goes through add(bytes, size), which grows the buffer and restores the closing
 * zero byte; the other appenders, copies and helpers lead there. Allocation goes through grow,
 * which aborts on failure, so callers here check no pointer.
 */
#include "tests/behaviour/text.h"

#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

// The driver cannot go on without memory; nothing it could report then
// would be trustworthy.
void* grow(void* block, size_t size)
{
    void* grown = realloc(block, size);
    if (grown == nullptr) {
        fputs("rmdx_behaviour: out of memory\n", stderr);
        abort();
    }
    return grown;
}

}

Text::Text(Text&& other)
    : m_data(other.m_data)
    , m_size(other.m_size)
    , m_capacity(other.m_capacity)
{
    // The emptied source holds no block, so its destructor frees nothing and a later add starts
    // afresh from capacity 0.
    other.m_data = nullptr;
    other.m_size = other.m_capacity = 0;
}

Text& Text::operator=(Text&& other)
{
    if (this != &other) {
        free(m_data);
        m_data = other.m_data;
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        other.m_data = nullptr;
        other.m_size = other.m_capacity = 0;
    }
    return *this;
}

Text& Text::operator=(Text const& other)
{
    // Without this test, self-assignment would lose the content, since the size is reset before
    // the bytes are read.
    if (this != &other) {
        m_size = 0;
        add(other.data(), other.m_size);
    }
    return *this;
}

Text::~Text() { free(m_data); }

Text& Text::add(char const* bytes, size_t size)
{
    // The extra 1 is the closing zero byte, so even an empty add to a new Text allocates. Adding 4
    // bytes to a new Text needs 5 and reserves 10; 5 more then need exactly 10 and fit.
    if (m_size + size + 1 > m_capacity) {
        m_capacity = (m_size + size + 1) * 2;
        m_data = static_cast<char*>(grow(m_data, m_capacity));
    }
    if (size != 0)
        memcpy(m_data + m_size, bytes, size);
    m_size += size;
    m_data[m_size] = '\0';
    return *this;
}

Text& Text::add(char const* text) { return add(text, strlen(text)); }

Text& Text::add_number(long value)
{
    char digits[24];
    snprintf(digits, sizeof digits, "%ld", value);
    return add(digits);
}

bool Text::operator==(Text const& other) const
{
    return m_size == other.m_size && memcmp(data(), other.data(), m_size) == 0;
}

bool Text::starts_with(char const* prefix) const
{
    size_t length = strlen(prefix);
    return m_size >= length && memcmp(data(), prefix, length) == 0;
}

TextList::~TextList()
{
    for (size_t i = 0; i < m_count; ++i)
        m_items[i].~Text();
    free(m_items);
    free(m_pointers);
}

void TextList::push(Text text)
{
    if (m_count == m_capacity) {
        size_t capacity = m_capacity * 2 + 8;
        m_items = static_cast<Text*>(grow(m_items, capacity * sizeof(Text)));
        // The move assignment below frees the slot's old pointer, so new slots must be zero, not
        // what realloc left there. Capacity runs 8, 24, 56.
        memset(static_cast<void*>(m_items + m_capacity), 0, (capacity - m_capacity) * sizeof(Text));
        m_capacity = capacity;
    }
    m_items[m_count++] = static_cast<Text&&>(text);
}

char* const* TextList::pointers()
{
    m_pointers = static_cast<char**>(grow(m_pointers, (m_count + 1) * sizeof(char*)));
    for (size_t i = 0; i < m_count; ++i)
        m_pointers[i] = const_cast<char*>(m_items[i].data());
    m_pointers[m_count] = nullptr;
    return m_pointers;
}

Text shown(Text const& bytes)
{
    Text out;
    for (size_t i = 0; i < bytes.size(); ++i) {
        // Unsigned, or a byte such as 0x80 could go negative and print as more than two hex
        // digits.
        auto byte = static_cast<unsigned char>(bytes.data()[i]);
        if (byte == '\n')
            out.add("\\n");
        else if (byte == '\\')
            out.add("\\\\");
        else if (byte >= 0x20 && byte < 0x7F)
            out.add_char(static_cast<char>(byte));
        else {
            char escape[8];
            snprintf(escape, sizeof escape, "\\x%02x", byte);
            out.add(escape);
        }
    }
    return out;
}

bool from_hex(char const* hex, size_t size, Text& out)
{
    auto value = [](char digit) {
        if (digit >= '0' && digit <= '9')
            return digit - '0';
        if (digit >= 'a' && digit <= 'f')
            return digit - 'a' + 10;
        return -1;
    };
    if (size % 2 != 0)
        return false;
    for (size_t i = 0; i < size; i += 2) {
        int high = value(hex[i]);
        int low = value(hex[i + 1]);
        // Pairs decoded before a bad one stay in out. "2f" gives 2 * 16 + 15 = 47, a slash.
        if (high < 0 || low < 0)
            return false;
        out.add_char(static_cast<char>(high * 16 + low));
    }
    return true;
}

Text formatted(char const* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    va_list again;
    // The first vsnprintf only measures, but uses up its arguments, so the second needs its own
    // copy.
    va_copy(again, arguments);
    int length = vsnprintf(nullptr, 0, format, arguments);
    va_end(arguments);
    Text text;
    if (length > 0) {
        char* bytes = static_cast<char*>(grow(nullptr, static_cast<size_t>(length) + 1));
        vsnprintf(bytes, static_cast<size_t>(length) + 1, format, again);
        text.add(bytes, static_cast<size_t>(length));
        free(bytes);
    }
    va_end(again);
    return text;
}
