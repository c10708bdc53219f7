// The design floor: the bare floor plus the one thing a launcher that
// finds its target beside its own real file cannot skip, the read of the
// /proc/self/exe link. Nothing else: no checks, no copies, no signals.
#include <limits.h>
#include <string.h>
#include <unistd.h>

namespace {

constexpr char target_name[] = "ormadex";

}

int main(int, char** argv)
{
    char path[PATH_MAX + sizeof target_name];
    ssize_t length = readlink("/proc/self/exe", path, PATH_MAX);
    if (length <= 0)
        return 127;
    size_t cut = static_cast<size_t>(length);
    while (path[cut - 1] != '/')
        --cut;
    memcpy(path + cut, target_name, sizeof target_name);
    execve(path, argv, environ);
    return 127;
}
