#include "bench/harness/spawn.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>

namespace {

long long now()
{
    timespec time;
    clock_gettime(CLOCK_MONOTONIC, &time);
    return time.tv_sec * 1000000000LL + time.tv_nsec;
}

bool exited_cleanly(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

}

RunCost run_timed(char const* path, char* const* arguments, char* const* environment)
{
    RunCost cost = { 0, 0, false };
    pid_t child;
    int status = 0;
    rusage usage = {};
    // posix_spawn() starts the child with a vfork-like clone, so the parent's
    // memory is not copied and the spawn costs the same for every variant.
    long long start = now();
    if (posix_spawn(&child, path, nullptr, nullptr, arguments, environment) != 0)
        return cost;
    if (wait4(child, &status, 0, &usage) != child)
        return cost;
    cost.nanoseconds = now() - start;
    cost.faults = usage.ru_minflt + usage.ru_majflt;
    cost.succeeded = exited_cleanly(status);
    return cost;
}

int run_tool(char* const* arguments, char* const* environment)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child;
    int error = posix_spawnp(&child, arguments[0], &actions, nullptr, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return -1;
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}
