#include "tests/behaviour/files.h"

#include <dirent.h>
#include <endian.h>
#include <fcntl.h>
#include <stdint.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

bool write_all(int fd, char const* bytes, size_t size)
{
    while (size > 0) {
        ssize_t written = write(fd, bytes, size);
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
    }
    return true;
}

}

bool read_file(char const* path, Text& content)
{
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[65536];
    ssize_t got;
    while ((got = read(fd, buffer, sizeof buffer)) > 0)
        content.add(buffer, static_cast<size_t>(got));
    close(fd);
    return got == 0;
}

bool write_file(int directory, char const* name, Text const& content, mode_t mode)
{
    int fd = openat(directory, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return false;
    bool done = write_all(fd, content.data(), content.size()) && fchmod(fd, mode) == 0;
    return close(fd) == 0 && done;
}

bool copy_file(char const* source, int directory, char const* name, mode_t mode)
{
    Text content;
    return read_file(source, content) && write_file(directory, name, content, mode);
}

bool give_file_capabilities(int directory, char const* name)
{
    // The kernel's vfs_cap_data, revision 2, little-endian on every
    // architecture (s390x's words too): permitted and inheritable words for
    // capabilities 0-31 and 32-63, and the effective flag, which raises the
    // permitted ones at exec. CAP_NET_BIND_SERVICE (10) is one that no case
    // uses.
    constexpr uint32_t revision_2 = 0x02000000;
    constexpr uint32_t effective = 0x000001;
    uint32_t const capability_data[5] = { htole32(revision_2 | effective), htole32(1U << 10), 0, 0, 0 };
    int fd = openat(directory, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool given = fsetxattr(fd, "security.capability", capability_data, sizeof capability_data, 0) == 0;
    return close(fd) == 0 && given;
}

void remove_tree(int directory, char const* name)
{
    if (unlinkat(directory, name, 0) == 0)
        return;
    int fd = openat(directory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        DIR* entries = fdopendir(fd);
        if (entries != nullptr) {
            // Names are collected first: removing while reading would
            // disturb the directory stream.
            TextList names;
            while (dirent* entry = readdir(entries)) {
                if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
                    names.push(Text(entry->d_name));
            }
            for (size_t i = 0; i < names.count(); ++i)
                remove_tree(dirfd(entries), names[i].data());
            closedir(entries);
        } else {
            close(fd);
        }
    }
    unlinkat(directory, name, AT_REMOVEDIR);
}
