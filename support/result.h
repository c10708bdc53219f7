// A value or the IoError that kept it from being made: the program's one
// result type for an operation whose success has a value to hand back.
// The launch sequence turns an error into its diagnostic; the only other
// reports are print_diagnostic's, when that diagnostic cannot be written,
// and deliberate_end's line (no memory, no /dev/null).
#pragma once

#include "support/io_error.h"

template<typename T>
class [[nodiscard]] Result {
public:
    Result(T&& value)
        : m_value(static_cast<T&&>(value))
    {
    }
    Result(IoError error)
        : m_error(error)
        , m_is_error(true)
    {
    }

    bool is_error() const { return m_is_error; }
    IoError error() const { return m_error; }
    // Read in place: the value is not moved out again.
    T& value() { return m_value; }

private:
    T m_value {};
    IoError m_error = IoError::from_errno(0);
    bool m_is_error = false;
};
