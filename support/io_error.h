// The failure of a system operation: an OS error number, read right after
// the failing call, or a fixed message.
#pragma once

class IoError {
public:
    static IoError from_errno(int code) { return IoError(code, nullptr); }
    static IoError from_message(char const* message) { return IoError(0, message); }

    bool is_os_error() const { return m_message == nullptr; }
    int code() const { return m_code; }
    char const* message() const { return m_message; }

private:
    IoError(int code, char const* message)
        : m_code(code)
        , m_message(message)
    {
    }

    int m_code;
    char const* m_message;
};
