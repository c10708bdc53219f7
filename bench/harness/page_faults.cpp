#include "bench/harness/page_faults.h"
#include "bench/harness/spawn.h"
#include "bench/harness/statistics.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

char const* const perf_options[] = { "perf", "stat", "-x,", "-e", "page-faults", "-o", nullptr, "--" };
constexpr size_t option_count = sizeof perf_options / sizeof perf_options[0];
constexpr size_t log_option = 6;

// The log's data line is "count,unit,event,...": comments start with "#",
// and an event the machine cannot count reads "<not supported>".
bool read_count(char const* log_path, long& count)
{
    FILE* log = fopen(log_path, "r");
    if (log == nullptr)
        return false;
    char line[512];
    bool found = false;
    while (!found && fgets(line, sizeof line, log) != nullptr) {
        if (line[0] == '#' || line[0] == '\n')
            continue;
        char* end = nullptr;
        count = strtol(line, &end, 10);
        found = end != line && *end == ',';
        break;
    }
    fclose(log);
    remove(log_path);
    return found;
}

}

PageFaults count_page_faults(Variant const& variant, ArgumentSet const& set, char* const* environment,
    char const* log_path)
{
    PageFaults faults = { PageFaults::counted, 0 };
    ArgumentVector arguments = build_arguments(set, option_count + 1, 0);
    for (size_t i = 0; i < option_count; ++i)
        arguments.entries[i] = const_cast<char*>(i == log_option ? log_path : perf_options[i]);
    arguments.entries[option_count] = const_cast<char*>(variant.path[same_length]);

    long counts[page_fault_runs];
    for (int run = 0; run < page_fault_runs && faults.state == PageFaults::counted; ++run) {
        int status = run_tool(variant.name, arguments.entries, environment);
        if (status < 0)
            faults.state = PageFaults::perf_missing;
        else if (status != 0 || !read_count(log_path, counts[run]))
            faults.state = PageFaults::not_supported;
    }
    release_arguments(arguments);
    if (faults.state == PageFaults::counted)
        faults.count = median_count(counts, page_fault_runs);
    return faults;
}
