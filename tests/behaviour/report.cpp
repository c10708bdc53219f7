#include "tests/behaviour/report.h"
#include "tests/behaviour/case.h"

#include <fcntl.h>
#include <stdlib.h>
#include <string.h>

namespace {

bool hex_field(char const* start, char const* end, Text& out)
{
    return from_hex(start, static_cast<size_t>(end - start), out);
}

}

bool parse_report(Text const& text, ProbeReport& report)
{
    char const* at = text.data();
    char const* end = at + text.size();
    long argc = -1;
    while (at < end) {
        char const* line_end = static_cast<char const*>(memchr(at, '\n', static_cast<size_t>(end - at)));
        if (line_end == nullptr)
            return false;
        auto is = [&](char const* key) {
            size_t length = strlen(key);
            return static_cast<size_t>(line_end - at) >= length && memcmp(at, key, length) == 0;
        };
        Text value;
        if (is("argc ")) {
            argc = strtol(at + 5, nullptr, 10);
        } else if (is("arg ")) {
            if (!hex_field(at + 4, line_end, value))
                return false;
            report.argv.push(static_cast<Text&&>(value));
        } else if (is("env ")) {
            if (!hex_field(at + 4, line_end, value))
                return false;
            report.env.push(static_cast<Text&&>(value));
        } else if (is("fd ")) {
            if (report.fd_count == 64)
                return false;
            ReportedDescriptor& fd = report.fds[report.fd_count++];
            char* field;
            fd.fd = static_cast<int>(strtol(at + 3, &field, 10));
            fd.fd_flags = static_cast<int>(strtol(field, &field, 10));
            fd.access = static_cast<int>(strtol(field, &field, 10));
            fd.flags = static_cast<int>(strtol(field, &field, 10));
            fd.same = static_cast<int>(strtol(field, &field, 10));
            if (*field++ != ' ')
                return false;
            if (!(field[0] == '-' && field + 1 == line_end) && !hex_field(field, line_end, fd.link))
                return false;
        } else if (is("blocked") || is("ignored")) {
            (is("blocked") ? report.blocked : report.ignored) = Text(at, static_cast<size_t>(line_end - at));
        } else if (is("exe ")) {
            if (!hex_field(at + 4, line_end, report.exe))
                return false;
        } else if (is("exe-error ")) {
            report.exe = Text("(readlink failed: errno ").add(at + 10, static_cast<size_t>(line_end - at - 10)).add(")");
        } else if (is("cwd -")) {
            report.cwd = Text("(getcwd failed)");
        } else if (is("cwd ")) {
            if (!hex_field(at + 4, line_end, report.cwd))
                return false;
        } else if (is("secure ")) {
            report.secure = strtol(at + 7, nullptr, 10);
        } else if (is("ids ")) {
            report.ids = Text(at, static_cast<size_t>(line_end - at));
        } else if (is("nofile ")) {
            report.nofile = strtol(at + 7, nullptr, 10);
        } else if (is("capeff ")) {
            report.capeff = Text(at + 7, static_cast<size_t>(line_end - at - 7));
        } else {
            return false;
        }
        at = line_end + 1;
    }
    return argc >= 0 && static_cast<size_t>(argc) == report.argv.count();
}

void expect_descriptors(unsigned setup, Text const& case_dir, ExpectedDescriptors& expected)
{
    int first_filled = -1;
    int first_path = -1;
    for (int fd = 0; fd < 3; ++fd) {
        ExpectedDescriptor& e = expected.fds[expected.count++];
        e.fd = fd;
        e.same = fd;
        e.prefix = false;
        if (setup & (path_in << fd)) {
            if (first_path < 0)
                first_path = fd;
            e.same = first_path;
            // musl counts O_PATH into O_ACCMODE, other C libraries not.
            e.access = O_PATH & O_ACCMODE;
            e.link = case_dir.copy();
            e.o_path = true;
        } else if (setup & (close_in << fd)) {
            if (first_filled < 0)
                first_filled = fd;
            e.same = first_filled;
            e.access = O_RDWR;
            e.link = Text("/dev/null");
        } else if (fd == 0 || (fd == 2 && (setup & err_read_only))) {
            e.access = O_RDONLY;
            e.link = case_dir.copy().add("/stdin");
        } else if (fd == 2 && (setup & err_dev_full)) {
            e.access = O_WRONLY;
            e.link = Text("/dev/full");
        } else {
            e.access = O_WRONLY;
            e.link = Text("pipe:");
            e.prefix = true;
        }
    }
    if (setup & fd5) {
        ExpectedDescriptor& e = expected.fds[expected.count++];
        e.fd = 5;
        e.same = 5;
        e.access = O_RDONLY;
        e.link = case_dir.copy().add("/extra");
        e.prefix = false;
    }
}

void compare_descriptors(ExpectedDescriptors const& expected, ProbeReport const& report, Text& problems)
{
    auto describe = [](Text& into, int fd, int access, int same, Text const& link, bool prefix, bool o_path) {
        into.add_number(fd).add("=").add(o_path ? "path" : access == O_RDONLY ? "r"
                : access == O_WRONLY                                          ? "w"
                                                                              : "rw");
        if (same != fd)
            into.add("(same as ").add_number(same).add(")");
        into.add(":").add(shown(link)).add(prefix ? "*" : "").add(" ");
    };
    Text want;
    Text got;
    bool ok = expected.count == report.fd_count;
    for (int i = 0; i < expected.count; ++i) {
        ExpectedDescriptor const& e = expected.fds[i];
        describe(want, e.fd, e.access, e.same, e.link, e.prefix, e.o_path);
        if (i >= report.fd_count)
            continue;
        ReportedDescriptor const& r = report.fds[i];
        bool link_ok = e.prefix ? r.link.starts_with(e.link.data()) : r.link == e.link;
        bool o_path = (r.flags & O_PATH) != 0;
        ok = ok && r.fd == e.fd && r.access == e.access && o_path == e.o_path && r.same == e.same && link_ok
            && r.fd_flags == 0;
    }
    for (int i = 0; i < report.fd_count; ++i) {
        ReportedDescriptor const& r = report.fds[i];
        describe(got, r.fd, r.access, r.same, r.link, false, (r.flags & O_PATH) != 0);
        if (r.fd_flags != 0)
            got.add("(close-on-exec!) ");
    }
    if (!ok)
        problems.add("descriptors: expected ").add(want).add("got ").add(got).add("; ");
}

void compare_lists(char const* what, TextList const& expected, TextList const& got, Text& problems)
{
    bool same = expected.count() == got.count();
    for (size_t i = 0; same && i < expected.count(); ++i)
        same = expected[i] == got[i];
    if (same)
        return;
    auto show = [](TextList const& list) {
        Text text = formatted("%zu entries [", list.count());
        for (size_t i = 0; i < list.count(); ++i) {
            if (i == 6 && list.count() > 8) {
                text.add(formatted(" ... %zu more", list.count() - i));
                break;
            }
            Text entry = shown(list[i]);
            if (entry.size() > 120)
                entry = Text(entry.data(), 120).add("...");
            text.add(i == 0 ? "\"" : ", \"").add(entry).add("\"");
        }
        return text.add("]");
    };
    size_t first = 0;
    while (first < expected.count() && first < got.count() && expected[first] == got[first])
        ++first;
    problems.add(what).add(formatted(" differs from entry %zu: expected ", first)).add(show(expected)).add(", got ").add(show(got)).add("; ");
}

bool same_entries(TextList const& expected, TextList const& got)
{
    if (expected.count() != got.count())
        return false;
    for (size_t i = 0; i < expected.count(); ++i) {
        size_t in_expected = 0;
        size_t in_got = 0;
        for (size_t j = 0; j < expected.count(); ++j) {
            in_expected += expected[j] == expected[i];
            in_got += got[j] == expected[i];
        }
        if (in_expected != in_got)
            return false;
    }
    return true;
}
