#pragma once

#include "support/bytes.h"

// An ordered list of byte strings, read in place from an argument vector:
// each entry is the bytes before its terminating zero byte.
class ArgumentList {
public:
    ArgumentList() = default;
    ArgumentList(char const* const* entries, size_t count)
        : m_entries(entries)
        , m_count(count)
    {
    }

    // Every entry after the first; none for a vector of zero or one entries.
    static ArgumentList after_first(int argc, char const* const* argv)
    {
        if (argc <= 1)
            return {};
        return { argv + 1, static_cast<size_t>(argc - 1) };
    }

    size_t count() const { return m_count; }
    ByteView operator[](size_t index) const { return ByteView::from_c_string(m_entries[index]); }

private:
    char const* const* m_entries = nullptr;
    size_t m_count = 0;
};
