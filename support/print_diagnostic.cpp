#include "support/print_diagnostic.h"
#include "support/abandon_launch.h"
#include "support/append_decimal.h"
#include "support/describe_error.h"

#include <errno.h>
#include <unistd.h>

// The line is written with write(2) and nothing else, so no stdio buffer
// can hold a part of it back. The process has one thread, which makes the
// standard-error lock that keeps a line together a lock no one else takes.

namespace {

// The fault report is the last thing the process says; a failure to say
// it has nowhere to go, so it is ignored.
void write_ignoring_failures(ByteView bytes)
{
    size_t done = 0;
    while (done < bytes.size) {
        ssize_t const written = write(STDERR_FILENO, bytes.data + done, bytes.size - done);
        if (written > 0)
            done += static_cast<size_t>(written);
        else if (written < 0 && errno == EINTR)
            continue;
        else
            return;
    }
}

[[noreturn]] void report_write_fault(IoError error)
{
    ByteBuffer report;
    report.append("\nrmdx: fault in the main thread (tid ");
    append_decimal(report, gettid());
    report.append(") at print_diagnostic (support/print_diagnostic.cpp):\n");
    report.append("failed printing to stderr: ");
    report.append(describe_error(error).view());
    report.append("\n");
    write_ignoring_failures(report.view());
    abandon_launch();
}

}

void print_diagnostic(ByteView line)
{
    size_t done = 0;
    while (done < line.size) {
        ssize_t const written = write(STDERR_FILENO, line.data + done, line.size - done);
        if (written > 0) {
            done += static_cast<size_t>(written);
            continue;
        }
        if (written == 0)
            report_write_fault(IoError::from_message("failed to write whole buffer"));
        int const error = errno;
        if (error == EINTR)
            continue;
        // Descriptor 2 is not open for writing: the caller chose to have no
        // standard error, and the line goes nowhere without complaint.
        if (error == EBADF)
            return;
        report_write_fault(IoError::from_errno(error));
    }
}
