// The fault matrix on the real binary, by strace's syscall tampering
// (strace -f -e inject=SYSCALL:...:when=N). An injected call is not made
// by the kernel; strace hands back the error or the return value given.
//
// when=N counts calls of that name in the traced process, and the counts
// come from the undisturbed trace that the "trace" group pins down: musl's
// start-up makes no poll, readlink or write before main; the launcher then
// makes poll (1), rt_sigaction to ignore SIGPIPE (1), readlink (1),
// rt_sigaction back to default (2) and execve (1: strace 6.1 does not count
// its own exec of the launcher, only the calls after it). A failed exec is
// followed by the line's write (1) and, when that fails, the fault
// report's write (2).
#include "tests/behaviour/case.h"
#include "tests/behaviour/lines.h"
#include "tests/behaviour/system_calls.h"

#include <errno.h>
#include <signal.h>

namespace {

#define MISSING_LINE HAND_OVER_LINE("No such file or directory (os error 2)")
// clang-format 14 and 19 lay out a braced list in a macro differently.
// clang-format off
#define EXEC_FAILS(errno_name, description)                                                                 \
    {                                                                                                       \
        .name = "execve " errno_name, .lanes = lane_native, .inject = "execve:error=" errno_name ":when=1", \
        .end = End::fails, .status = 1, .err = HAND_OVER_LINE(description)                                  \
    }
// An error by name, with the number the architecture's headers give it:
// most are the same everywhere, but MIPS numbers ELOOP 90 and
// ENAMETOOLONG 78, not 40 and 36.
#define DECIMAL(number) #number
#define ERROR_NUMBER(name) DECIMAL(name)
#define EXEC_FAILS_WITH(name, text) EXEC_FAILS(#name, text " (os error " ERROR_NUMBER(name) ")")
// A number no error of the architecture has (all end at EHWPOISON: 133,
// or 168 on MIPS, whose EDQUOT is 1133), so the C library has no text for
// it. 132 would not do: it is ENOBUFS on MIPS.
#define UNNAMED_ERROR 200
static_assert(UNNAMED_ERROR > EHWPOISON && UNNAMED_ERROR != EDQUOT, "UNNAMED_ERROR names an error here");
#define READLINK_FAILS(errno_name, why)                                                                              \
    {                                                                                                                \
        .name = "readlink " errno_name ": own-path line" why, .lanes = lane_native,                                  \
        .inject = READLINK_CALL ":error=" errno_name ":when=1", .end = End::fails, .status = 1, .err = OWN_PATH_LINE \
    }
#define POLL_FALLS_BACK(errno_name, closed, which)                                                                                        \
    {                                                                                                                                     \
        .name = "poll " errno_name ": F_GETFD one by one, the same filling (" which ")", .lanes = lane_native, .setup = closed,           \
        .inject = POLL_CALL ":error=" errno_name ":when=1",                                                                               \
        .trace_shows = "(INJECTED)|" FCNTL_CALL "(0, F_GETFD)|" FCNTL_CALL "(1, F_GETFD)|" FCNTL_CALL "(2, F_GETFD)|execve(", .status = 0 \
    }
// clang-format on

Case const cases[] = {
    READLINK_FAILS("EACCES", ""),
    READLINK_FAILS("ENOENT", ""),
    READLINK_FAILS("EINTR", " (not retried)"),

    // The target exists; only the injected error keeps it from running.
    EXEC_FAILS_WITH(ENOENT, "No such file or directory"),
    EXEC_FAILS_WITH(EACCES, "Permission denied"),
    EXEC_FAILS_WITH(ENOEXEC, "Exec format error"),
    EXEC_FAILS_WITH(ENOTDIR, "Not a directory"),
    EXEC_FAILS_WITH(ELOOP, "Symbolic link loop"),
    EXEC_FAILS_WITH(ENAMETOOLONG, "Filename too long"),
    EXEC_FAILS_WITH(E2BIG, "Argument list too long"),
    EXEC_FAILS_WITH(ETXTBSY, "Text file busy"),
    EXEC_FAILS_WITH(ENOMEM, "Out of memory"),
    EXEC_FAILS("80", "No error information (os error 80)"),
    EXEC_FAILS(ERROR_NUMBER(UNNAMED_ERROR), "No error information (os error " ERROR_NUMBER(UNNAMED_ERROR) ")"),
    EXEC_FAILS("4095", "No error information (os error 4095)"),

    // Writing the hand-over line for a missing target.
    { .name = "write ENOSPC: fault report, 101", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=ENOSPC:when=1", .end = End::fails, .status = 101, .err = FAULT_REPORT("No space left on device (os error 28)") },
    { .name = "write EPIPE: fault report, 101", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=EPIPE:when=1", .end = End::fails, .status = 101, .err = FAULT_REPORT("Broken pipe (os error 32)") },
    { .name = "write EIO: fault report, 101", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=EIO:when=1", .end = End::fails, .status = 101, .err = FAULT_REPORT("I/O error (os error 5)") },
    { .name = "write EBADF: dropped silently, status 1", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=EBADF:when=1", .end = End::fails, .status = 1 },
    { .name = "write EINTR three times: repeated, the line once", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=EINTR:when=1..3", .end = End::fails, .status = 1, .err = MISSING_LINE },
    // retval=3 makes strace skip the call and claim 3 bytes written, so the
    // first 3 bytes never reach the pipe. A launcher that goes on from byte
    // 3 leaves exactly that gap; one that started over would show the whole
    // line, one that stopped would show nothing. (The diagnostics group has
    // a real short write, with every byte arriving.)
    { .name = "write taking 3 bytes: continued from byte 3", .lanes = lane_native, .target = Target::nothing, .inject = "write:retval=3:when=1", .end = End::fails, .status = 1, .err = "x: cannot run {T}: No such file or directory (os error 2)\n" },
    { .name = "write taking no bytes: fault report, 101", .lanes = lane_native, .target = Target::nothing, .inject = "write:retval=0:when=1", .end = End::fails, .status = 101, .err = FAULT_REPORT("failed to write whole buffer") },
    { .name = "the fault report failing too: ignored, 101", .lanes = lane_native, .target = Target::nothing, .inject = "write:error=ENOSPC:when=1+", .end = End::fails, .status = 101 },

    // Start-up's descriptor check.
    { .name = "poll EINTR three times: repeated, the same filling", .lanes = lane_native, .setup = close_in | close_err, .inject = POLL_CALL ":error=EINTR:when=1..3", .trace_shows = "(INJECTED)|(INJECTED)|(INJECTED)|" POLL_CALL "([{fd=0, events=0}, {fd=1, events=0}, {fd=2, events=0}], 3, " },
    POLL_FALLS_BACK("EAGAIN", close_in | close_err, "0 and 2 closed"),
    POLL_FALLS_BACK("ENOMEM", close_out, "1 closed"),
    POLL_FALLS_BACK("EINVAL", close_in | close_out | close_err, "all three closed"),
    POLL_FALLS_BACK("EINVAL", 0, "none closed"),
    { .name = "poll EINVAL, then F_GETFD on 0 failing with EIO: 0 counts as open, nothing filled",
        .lanes = lane_native,
        .inject = POLL_CALL ":error=EINVAL:when=1 " FCNTL_CALL ":error=EIO:when=1",
        .trace_shows = "(INJECTED)|" FCNTL_CALL "(0, F_GETFD)|= -1 EIO (Input/output error) (INJECTED)|" FCNTL_CALL "(1, F_GETFD)|" FCNTL_CALL "(2, F_GETFD)|execve(" },
    // Any other failure of poll, a sandbox's refusal among them, falls back too.
    POLL_FALLS_BACK("EPERM", close_out, "1 closed"),
    POLL_FALLS_BACK("EFAULT", close_in | close_err, "0 and 2 closed"),
    // An O_PATH descriptor is open, though poll() answers POLLNVAL for it:
    // F_GETFD is asked for that one, and it is not filled.
    { .name = "0 O_PATH: poll's POLLNVAL asked again by F_GETFD, 0 kept", .lanes = lane_native, .setup = path_in, .inject = POLL_CALL ":delay_enter=1:when=1", .trace_shows = "{fd=0, revents=POLLNVAL}|" FCNTL_CALL "(0, F_GETFD)|= 0|execve(" },
    { .name = "/dev/null cannot be opened for a closed 1: the reason, then SIGABRT, nothing runs", .lanes = lane_native, .setup = close_out, .inject = OPEN_CALL ":error=EACCES:when=1", .trace_shows = "\"/dev/null\", O_RDWR|= -1 EACCES (Permission denied) (INJECTED)", .end = End::fails, .signal = SIGABRT, .err = "rmdx: cannot open /dev/null: Permission denied (os error 13)\n" },

    // Out of memory: a link text past the inline bytes of the path needs a
    // mapping, the launcher's first. (The arguments need none: they are
    // handed on where the kernel put them.)
    { .name = "no memory for a long own path: the reason, then SIGABRT, nothing runs", .lanes = lane_native, .deep = 600, .inject = MMAP_CALL ":error=ENOMEM:when=1", .end = End::fails, .signal = SIGABRT, .err = "rmdx: out of memory\n" },

    // The hand-over's change of SIGPIPE.
    { .name = "rt_sigaction failing at the hand-over: its errno in the line", .lanes = lane_native, .inject = "rt_sigaction:error=EINVAL:when=2", .end = End::fails, .status = 1, .err = HAND_OVER_LINE("Invalid argument (os error 22)") },
    { .name = "... SIGPIPE then still ignored: a pipe without a reader gives 101, not death", .lanes = lane_native, .setup = err_no_reader, .inject = "rt_sigaction:error=EINVAL:when=2", .end = End::fails, .status = 101 },
};

}

extern Group const faults_group = make_group("faults", cases);
