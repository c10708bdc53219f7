// rmdx_behaviour: runs the built rmdx from outside, case by case, and
// compares what it does with what it must do.
//
//   rmdx_behaviour --rmdx PATH --probe PATH [--lane native|vm|qemu-user]
//                  [--group NAME] [--emulator CMD]
//
// One line per case, then "N passed, N failed"; the exit status is 0 only
// when nothing failed. Cases that a lane cannot run faithfully are counted
// and named per group, never dropped silently, and a group of which no
// case runs fails: no run passes having run nothing.
#include "tests/behaviour/context.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

// The groups, each defined by the file of its name in groups/, in the order
// a run takes them. The build makes one test of each file there, which
// asks for its group by name: a file that is missing here fails that test
// (no such group), a name here without its file fails the link.
extern Group const arguments_group;
extern Group const paths_group;
extern Group const descriptors_group;
extern Group const signals_group;
extern Group const diagnostics_group;
extern Group const namespaces_group;
extern Group const faults_group;
extern Group const memory_group;
extern Group const sandbox_group;
extern Group const privileges_group;
extern Group const trace_group;

namespace {

Group const* const groups[] = {
    &arguments_group,
    &paths_group,
    &descriptors_group,
    &signals_group,
    &diagnostics_group,
    &namespaces_group,
    &faults_group,
    &memory_group,
    &sandbox_group,
    &privileges_group,
    &trace_group,
};

[[noreturn]] void usage(char const* problem)
{
    fprintf(stderr,
        "rmdx_behaviour: %s\n"
        "usage: rmdx_behaviour --rmdx PATH --probe PATH [--lane native|vm|qemu-user] [--group NAME] [--emulator CMD]\n",
        problem);
    exit(2);
}

Text absolute(char const* path)
{
    char resolved[4096];
    if (realpath(path, resolved) == nullptr)
        usage(formatted("cannot find %s", path).data());
    return Text(resolved);
}

// Why a case does not run in the lane, or nullptr when it does.
char const* left_out(Case const& c, Lane lane)
{
    // The test machines have strace and root, as the native lane does, so
    // they run its cases as well.
    unsigned runs = lane == lane_vm ? kernel_lanes : lane;
    if (c.lanes & runs)
        return nullptr;
    if (lane == lane_qemu)
        return "not faithful under user-mode emulation";
    return "not faithful in this lane";
}

char const* lane_name(Lane lane)
{
    return lane == lane_native ? "native" : lane == lane_vm ? "vm"
                                                            : "qemu-user";
}

}

Text find_program(char const* name)
{
    if (strchr(name, '/') != nullptr) {
        if (access(name, X_OK) == 0)
            return Text(name);
        return Text();
    }
    char const* path = getenv("PATH");
    if (path == nullptr)
        path = "/usr/local/bin:/usr/bin:/bin";
    while (*path != '\0') {
        char const* end = strchr(path, ':');
        size_t length = end != nullptr ? static_cast<size_t>(end - path) : strlen(path);
        Text candidate = Text(path, length).add("/").add(name);
        if (length > 0 && access(candidate.data(), X_OK) == 0)
            return candidate;
        path += length + (end != nullptr ? 1 : 0);
    }
    return Text();
}

int main(int argc, char** argv)
{
    // The driver's own standard descriptors must be open, or the first
    // file it opens would land on one of them (CI may start it so).
    for (int fd = 0; fd < 3; ++fd) {
        if (fcntl(fd, F_GETFD) == -1)
            open("/dev/null", O_RDWR);
    }

    Context context;
    char const* rmdx = nullptr;
    char const* probe = nullptr;
    char const* only_group = nullptr;
    char const* emulator = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (i + 1 >= argc)
            usage(formatted("%s needs a value", argv[i]).data());
        char const* option = argv[i];
        char const* value = argv[++i];
        if (strcmp(option, "--rmdx") == 0)
            rmdx = value;
        else if (strcmp(option, "--probe") == 0)
            probe = value;
        else if (strcmp(option, "--group") == 0)
            only_group = value;
        else if (strcmp(option, "--emulator") == 0)
            emulator = value;
        else if (strcmp(option, "--lane") == 0) {
            if (strcmp(value, "native") == 0)
                context.lane = lane_native;
            else if (strcmp(value, "vm") == 0)
                context.lane = lane_vm;
            else if (strcmp(value, "qemu-user") == 0)
                context.lane = lane_qemu;
            else
                usage("unknown lane");
        } else {
            usage(formatted("unknown option %s", option).data());
        }
    }
    if (rmdx == nullptr || probe == nullptr)
        usage("--rmdx and --probe are required");
    if (emulator != nullptr) {
        context.lane = lane_qemu;
        Text words(emulator);
        char* save = nullptr;
        for (char* word = strtok_r(const_cast<char*>(words.data()), " \t", &save); word != nullptr; word = strtok_r(nullptr, " \t", &save)) {
            if (context.emulator.count() == 0)
                context.emulator.push(find_program(word));
            else
                context.emulator.push(Text(word));
        }
        if (context.emulator.count() == 0 || context.emulator[0].empty())
            usage("the emulator was not found");
    } else if (context.lane == lane_qemu) {
        usage("--lane qemu-user needs --emulator CMD");
    }
    if (context.lane == lane_vm)
        context.case_seconds = RMDX_BEHAVIOUR_VM_CASE_SECONDS;
    if (only_group != nullptr) {
        bool known = false;
        for (Group const* group : groups)
            known = known || strcmp(only_group, group->name) == 0;
        if (!known)
            usage(formatted("no group named %s", only_group).data());
    }
    context.rmdx = absolute(rmdx);
    context.probe = absolute(probe);
    context.strace = find_program("strace");

    char const* tmp = getenv("TMPDIR");
    Text scratch = Text(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp").add("/rmdx-behaviour.XXXXXX");
    if (mkdtemp(const_cast<char*>(scratch.data())) == nullptr)
        usage("cannot make a scratch directory");
    context.scratch = absolute(scratch.data());
    context.scratch_fd = open(context.scratch.data(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Searchable, not readable, by others: some cases run as uid 65534.
    if (context.scratch_fd < 0 || fchmod(context.scratch_fd, 0711) != 0)
        usage("cannot open the scratch directory");

    int passed = 0;
    int failed = 0;
    for (Group const* group : groups) {
        if (only_group != nullptr && strcmp(only_group, group->name) != 0)
            continue;
        int not_run = 0;
        int ran = 0;
        char const* reason = nullptr;
        for (size_t i = 0; i < group->count; ++i) {
            Case const& c = group->cases[i];
            if (char const* why = left_out(c, context.lane)) {
                ++not_run;
                reason = why;
                continue;
            }
            Text problems;
            if (group->needs_root && geteuid() != 0)
                problems = Text("needs root (a private mount namespace or a chroot); run the driver as root");
            else if (group->special != nullptr)
                problems = group->special(context, c);
            else
                problems = run_case(context, c);
            ++ran;
            if (problems.empty()) {
                ++passed;
                printf("ok   %s: %s\n", group->name, c.name);
            } else {
                ++failed;
                printf("FAIL %s: %s: %s\n", group->name, c.name, problems.data());
            }
            fflush(stdout);
        }
        if (not_run > 0)
            printf("lane %s: %s: %d case%s not run in this lane (%s)\n", lane_name(context.lane), group->name, not_run,
                not_run == 1 ? "" : "s", reason);
        // A group that runs nothing has proved nothing: whatever left its
        // cases out (a lane, a filter, a table that lost them) fails it.
        if (ran == 0) {
            ++failed;
            printf("FAIL %s: no case of the group runs in lane %s (%zu defined, %d left out)\n", group->name,
                lane_name(context.lane), group->count, not_run);
        }
    }
    if (getenv("RMDX_BEHAVIOUR_KEEP") == nullptr)
        rmdir(context.scratch.data());
    printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
