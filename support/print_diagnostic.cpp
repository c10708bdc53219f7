#include "support/print_diagnostic.h"
#include "support/abandon_launch.h"
#include "support/append_decimal.h"
#include "support/describe_error.h"
#include "support/write_to_stderr.h"

#include <errno.h>
#include <unistd.h>

// A line goes to descriptor 2 in as few write(2) calls as it takes
// (write_to_stderr), with no lock around them: the process has one thread,
// so nothing of its own can write in between.

namespace {

[[noreturn]] void report_write_fault(IoError error)
{
    ByteBuffer report;
    report.append("\nrmdx: fault in the main thread (tid ");
    append_decimal(report, gettid());
    report.append(") at print_diagnostic (support/print_diagnostic.cpp):\n");
    report.append("failed printing to stderr: ");
    describe_error(report, error);
    report.append("\n");
    // The fault report is the last thing the process says; a failure to
    // say it has nowhere to go, so it is ignored.
    (void)write_to_stderr(report.view());
    abandon_launch();
}

}

void print_diagnostic(ByteView line)
{
    auto written = write_to_stderr(line);
    if (!written.is_error())
        return;
    IoError const error = written.error();
    // Descriptor 2 is not open for writing: the caller chose to have no
    // standard error, and the line goes nowhere without complaint.
    if (error.is_os_error() && error.code() == EBADF)
        return;
    report_write_fault(error);
}
