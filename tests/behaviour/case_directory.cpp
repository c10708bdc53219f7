#include "tests/behaviour/case_directory.h"
#include "tests/behaviour/files.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

CaseDirectory make_case_directory(Context& context)
{
    CaseDirectory directory;
    char name[32];
    snprintf(name, sizeof name, "%03d", ++context.serial);
    directory.name = Text(name);
    directory.path = context.scratch.copy().add("/").add(name);
    if (mkdirat(context.scratch_fd, name, 0755) != 0) {
        directory.error = formatted("case directory: %s", strerror(errno));
        return directory;
    }
    directory.fd = openat(context.scratch_fd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (directory.fd < 0)
        directory.error = formatted("case directory: open: %s", strerror(errno));
    else if (!write_file(directory.fd, "stdin", Text(), 0644))
        directory.error = formatted("case directory: stdin: %s", strerror(errno));
    return directory;
}

void remove_case_directory(Context& context, CaseDirectory& directory)
{
    if (directory.fd >= 0)
        close(directory.fd);
    directory.fd = -1;
    if (getenv("RMDX_BEHAVIOUR_KEEP") == nullptr)
        remove_tree(context.scratch_fd, directory.name.data());
}
