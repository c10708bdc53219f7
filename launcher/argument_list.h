#pragma once

#include <stddef.h>

// An ordered list of arguments, read in place from the argument vector
// the process received: each entry is a zero-terminated string that the
// kernel wrote and nothing here ever changes, valid until the exec.
class ArgumentList {
public:
    ArgumentList() = default;
    ArgumentList(char* const* entries, size_t count)
        : m_entries(entries)
        , m_count(count)
    {
    }

    // Every entry after the first; none for a vector of zero or one entries.
    static ArgumentList after_first(int argc, char* const* argv)
    {
        if (argc <= 1)
            return {};
        return { argv + 1, static_cast<size_t>(argc - 1) };
    }

    size_t count() const { return m_count; }
    // The string itself, not a copy: the kernel can be handed it as it is.
    char* entry(size_t index) const { return m_entries[index]; }

private:
    char* const* m_entries = nullptr;
    size_t m_count = 0;
};
