#include "bench/harness/spawn.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

namespace {

long long now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

volatile sig_atomic_t bound_passed = 0;

void note_bound_passed(int) { bound_passed = 1; }

// The bound is an alarm, set and cleared outside the timed span: a wait
// that polled would add its own calls to every run it measures. The alarm
// interrupts the wait (no SA_RESTART).
void arm_bound()
{
    struct sigaction action = {};
    action.sa_handler = note_bound_passed;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    bound_passed = 0;
    alarm(RMDX_BENCH_RUN_SECONDS);
}

[[noreturn]] void stop_bench(char const* name, char const* what)
{
    fprintf(stderr, "rmdx-bench: %s: %s; the benchmark stops\n", name, what);
    exit(1);
}

// Waits for `child` until the bound: a run that is still going then is
// killed, and that ends the benchmark, as a wait that fails does.
void wait_within_bound(char const* name, pid_t child, int& status, rusage& usage)
{
    for (;;) {
        if (wait4(child, &status, 0, &usage) == child)
            return;
        if (errno != EINTR)
            stop_bench(name, strerror(errno));
        if (bound_passed) {
            kill(child, SIGKILL);
            // A run asleep in the kernel beyond the kill's reach is left
            // behind after the kill's grace, not waited for without end.
            bound_passed = 0;
            alarm(RMDX_BENCH_KILL_GRACE_SECONDS);
            while (wait4(child, &status, 0, &usage) < 0 && errno == EINTR && !bound_passed) { }
            alarm(0);
            char what[128];
            if (bound_passed)
                snprintf(what, sizeof what, "no end within %d s, killed, and not gone %d s later", RMDX_BENCH_RUN_SECONDS,
                    RMDX_BENCH_KILL_GRACE_SECONDS);
            else
                snprintf(what, sizeof what, "no end within %d s, killed", RMDX_BENCH_RUN_SECONDS);
            stop_bench(name, what);
        }
    }
}

}

RunCost run_timed(char const* name, char const* path, char* const* arguments, char* const* environment)
{
    RunCost cost = { 0, 0, false };
    pid_t child;
    int status = 0;
    rusage usage = {};
    char label[PATH_MAX + 64];
    snprintf(label, sizeof label, "%s (%s)", name, path);
    arm_bound();
    // posix_spawn() starts the child with a vfork-like clone, so the parent's
    // memory is not copied and the spawn costs the same for every variant.
    long long start = now();
    if (posix_spawn(&child, path, nullptr, nullptr, arguments, environment) != 0) {
        alarm(0);
        return cost;
    }
    wait_within_bound(label, child, status, usage);
    cost.nanoseconds = now() - start;
    alarm(0);
    cost.faults = usage.ru_minflt + usage.ru_majflt;
    cost.succeeded = exited_cleanly(status);
    return cost;
}

int run_tool(char const* name, char* const* arguments, char* const* environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    arm_bound();
    int error = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        alarm(0);
        return -1;
    }
    int status = 0;
    rusage usage = {};
    char label[128];
    snprintf(label, sizeof label, "%s under %s", name, arguments[0]);
    wait_within_bound(label, child, status, usage);
    alarm(0);
    // A tool killed by a signal failed; it was there, so it is not -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
