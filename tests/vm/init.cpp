// The first process of the test machine. It prepares the few file
// systems the tests need, runs the test command given after "--" on the
// kernel command line, reports how that command ended on the serial
// console, hands its status to qemu and powers the machine off.
//
// /proc is mounted for the test command; the cases that want it absent
// take it away themselves. Nothing here writes to the console through a
// buffer, so the report cannot be lost when the machine goes down.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/io.h> // ioperm() and outb() where the processor has ports
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

void say(char const* text)
{
    (void)!write(2, text, strlen(text));
}

void prepare(char const* type, char const* target)
{
    mkdir(target, 0755);
    if (mount(type, target, type, 0, nullptr) != 0) {
        dprintf(2, "vm init: cannot mount %s on %s: %s\n", type, target, strerror(errno));
    }
}

// The kernel gives init a console only when the archive has a /dev/console
// node; making the node would need root where the archive is built, so the
// console comes from devtmpfs instead.
void attach_console()
{
    int console = open("/dev/console", O_RDWR | O_NOCTTY);
    if (console < 0) {
        return;
    }
    for (int fd = 0; fd <= 2; ++fd) {
        if (console != fd) {
            dup2(console, fd);
        }
    }
    if (console > 2) {
        close(console);
    }
}

// Runs the command and waits for it; as process 1 this also reaps every
// orphan the tests leave behind, until the command itself has ended.
int run(char** command)
{
    pid_t child = fork();
    if (child < 0) {
        say("vm init: cannot fork\n");
        return -1;
    }
    if (child == 0) {
        char* environment[] = { const_cast<char*>("PATH=/lane:/bin"), const_cast<char*>("HOME=/"), nullptr };
        execve(command[0], command, environment);
        dprintf(2, "vm init: cannot run %s: %s\n", command[0], strerror(errno));
        _exit(127);
    }
    for (;;) {
        int status = 0;
        pid_t ended = waitpid(-1, &status, 0);
        if (ended < 0 && errno != EINTR) {
            say("vm init: lost the test command\n");
            return -1;
        }
        if (ended == child) {
            return status;
        }
    }
}

// Hands the status to the emulator, so that the host learns the outcome
// even when the console is lost. This is the one place that differs by
// processor: Arm, RISC-V and MIPS have semihosting, x86 qemu's
// isa-debug-exit port, POWER and IBM Z neither (main ends process 1 on a
// failure instead). Each returns only when qemu was started without it;
// the power-off that follows then leaves qemu's status at 0, and the
// console report alone tells. No system call is involved, so no system
// call number can tell them apart: the choice is the instruction set's (a
// trap instruction against port I/O), made here once.
#if defined(__aarch64__) || defined(__arm__)
// The semihosting call SYS_EXIT_EXTENDED with the reason
// ADP_Stopped_ApplicationExit ends qemu with the given status. (On aarch64
// plain SYS_EXIT takes the same block; on 32-bit Arm it takes no status.)
void exit_emulator(unsigned long status)
{
    unsigned long block[2] = { 0x20026, status };
    // clang-format 14 and 19 indent the operands of asm differently.
    // clang-format off
#if defined(__aarch64__)
    register unsigned long operation asm("x0") = 0x18;
    register unsigned long* parameters asm("x1") = block;
    asm volatile("hlt #0xf000"
                 : "+r"(operation)
                 : "r"(parameters)
                 : "memory");
#else
    register unsigned long operation asm("r0") = 0x20;
    register unsigned long* parameters asm("r1") = block;
#if defined(__thumb__)
    asm volatile("svc #0xab"
                 : "+r"(operation)
                 : "r"(parameters)
                 : "memory");
#else
    asm volatile("svc #0x123456"
                 : "+r"(operation)
                 : "r"(parameters)
                 : "memory");
#endif
#endif
    // clang-format on
}
#elif defined(__riscv)
// The same call through RISC-V's semihosting sequence, which must stay
// uncompressed: qemu recognises the ebreak by the two instructions around
// it.
void exit_emulator(unsigned long status)
{
    unsigned long block[2] = { 0x20026, status };
    register unsigned long operation asm("a0") = 0x18;
    register unsigned long* parameters asm("a1") = block;
    // clang-format 14 and 19 indent the operands of asm differently.
    // clang-format off
    asm volatile(".option push\n"
                 ".option norvc\n"
                 "slli zero, zero, 0x1f\n"
                 "ebreak\n"
                 "srai zero, zero, 7\n"
                 ".option pop"
                 : "+r"(operation)
                 : "r"(parameters)
                 : "memory");
    // clang-format on
}
#elif defined(__mips__)
// MIPS's semihosting (UHI): operation 1, exit, in $25 with the status in
// $4, through sdbbp 1.
void exit_emulator(unsigned long status)
{
    register unsigned long operation asm("$25") = 1;
    register unsigned long code asm("$4") = status;
    // clang-format off
    asm volatile("sdbbp 1"
                 : "+r"(operation)
                 : "r"(code)
                 : "memory");
    // clang-format on
}
#elif defined(__x86_64__) || defined(__i386__)
constexpr unsigned short debug_exit_port = 0xf4; // as run_vm.sh places the device

// A value written to the isa-debug-exit port ends qemu with the status
// (value << 1) | 1, which the host script turns back.
void exit_emulator(unsigned long status)
{
    if (ioperm(debug_exit_port, 1, 1) != 0) {
        dprintf(2, "vm init: no access to the debug exit port: %s\n", strerror(errno));
        return;
    }
    outb(static_cast<unsigned char>(status), debug_exit_port);
}
#else
void exit_emulator(unsigned long)
{
}
#endif

}

int main(int argc, char** argv)
{
    prepare("devtmpfs", "/dev");
    attach_console();
    prepare("proc", "/proc");
    prepare("tmpfs", "/tmp");

    int exit_status = 1;
    if (argc < 2) {
        say("vm init: no test command after -- on the kernel command line\n");
    } else {
        int status = run(argv + 1);
        if (status < 0) {
            say("vm init: test command did not run\n");
        } else if (WIFEXITED(status)) {
            exit_status = WEXITSTATUS(status);
            dprintf(2, "vm init: test command exited with status %d\n", exit_status);
        } else {
            dprintf(2, "vm init: test command killed by signal %d\n", WTERMSIG(status));
        }
    }
    // The marker the host looks for: without it the run never completed.
    dprintf(2, "vm init: done, status %d\n", exit_status);
    sync();
    exit_emulator(static_cast<unsigned long>(exit_status));
    // No emulator took the status: a power-off says 0; for a failure,
    // process 1 ends and the kernel's panic reaches qemu (run_vm.sh starts
    // such machines with panic=0 and qemu's panic action exit-failure).
    if (exit_status == 0) {
        reboot(RB_POWER_OFF);
    }
    return exit_status;
}
