#pragma once

#include <stddef.h>

// The probe's report, gathered in memory and written in one go at the end.
// Growth goes through realloc: the probe may take heap memory freely.
class Report {
public:
    Report() = default;
    Report(Report const&) = delete;
    Report& operator=(Report const&) = delete;
    ~Report();

    void text(char const* text);
    void hex(char const* bytes, size_t size);
    void number(long value);
    // Writes the decimal digits of `value` and a zero byte at `at`.
    static void format_number_into(char* at, long value);
    bool write_to(int fd) const;

private:
    void append(char const* bytes, size_t size);

    char* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity = 0;
};
