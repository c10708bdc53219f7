#pragma once

// The system calls whose names and numbers differ by architecture, chosen
// by what its system call table has, never by the processor. musl makes
// the older call wherever the architecture still has it, and strace shows
// and injects by the name the kernel knows, so the names follow the table.
// A family's numbers list both calls; where one is missing, the other
// stands twice.
#include <sys/syscall.h>

#ifdef SYS_poll
#define POLL_CALL "poll"
#define POLL_ZERO_TIMEOUT "0)" // how strace shows the timeout of the check
constexpr long poll_calls[2] = { SYS_poll, SYS_ppoll };
#else
#define POLL_CALL "ppoll"
#define POLL_ZERO_TIMEOUT "{tv_sec=0, tv_nsec=0}"
constexpr long poll_calls[2] = { SYS_ppoll, SYS_ppoll };
#endif

#ifdef SYS_readlink
#define READLINK_CALL "readlink"
#define READLINK_PATH "(\"/proc/self/exe\"" // its first argument
constexpr long readlink_calls[2] = { SYS_readlink, SYS_readlinkat };
#else
#define READLINK_CALL "readlinkat"
#define READLINK_PATH "\"/proc/self/exe\"" // behind the directory
constexpr long readlink_calls[2] = { SYS_readlinkat, SYS_readlinkat };
#endif

#ifdef SYS_open
#define OPEN_CALL "open"
#else
#define OPEN_CALL "openat"
#endif

#ifdef SYS_fcntl64
#define FCNTL_CALL "fcntl64"
#else
#define FCNTL_CALL "fcntl"
#endif

#ifdef SYS_mmap2
#define MMAP_CALL "mmap2"
#else
#define MMAP_CALL "mmap"
#endif
