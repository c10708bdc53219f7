#include "bench/harness/machine.h"

#include <stdio.h>
#include <string.h>
#include <sys/utsname.h>
#include <time.h>
#include <unistd.h>

namespace {

// The value of the first "key : value" line of /proc/cpuinfo whose key
// starts with `key`, without the line feed.
bool cpuinfo_value(char const* key, char* value, size_t size)
{
    FILE* info = fopen("/proc/cpuinfo", "r");
    if (info == nullptr)
        return false;
    char line[4096];
    bool found = false;
    while (!found && fgets(line, sizeof line, info) != nullptr) {
        char* colon = strchr(line, ':');
        if (strncmp(line, key, strlen(key)) != 0 || colon == nullptr)
            continue;
        char* start = colon + 1 + strspn(colon + 1, " \t");
        start[strcspn(start, "\n")] = '\0';
        snprintf(value, size, "%s", start);
        found = true;
    }
    fclose(info);
    return found;
}

}

Machine describe_machine()
{
    Machine machine = {};
    if (!cpuinfo_value("model name", machine.processor, sizeof machine.processor))
        snprintf(machine.processor, sizeof machine.processor, "unknown processor");
    machine.processors = sysconf(_SC_NPROCESSORS_ONLN);

    utsname names;
    if (uname(&names) == 0) {
        snprintf(machine.kernel, sizeof machine.kernel, "Linux %s", names.release);
        snprintf(machine.architecture, sizeof machine.architecture, "%s", names.machine);
    }

    // x86 guests see the "hypervisor" CPU flag; elsewhere it stays unknown.
    char flags[4096] = "";
    if (cpuinfo_value("flags", flags, sizeof flags)) {
        char const* at = strstr(flags, "hypervisor");
        machine.virtual_machine = at != nullptr;
    }

    time_t now = time(nullptr);
    tm utc;
    gmtime_r(&now, &utc);
    strftime(machine.date, sizeof machine.date, "%Y-%m-%d %H:%M UTC", &utc);
    return machine;
}
