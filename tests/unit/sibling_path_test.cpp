/*
 * Checks sibling_path against a table of paths, each with the result expected when its last
 * component gives way to "ormadex". Two further tests cover a name that starts with a slash and a
 * path of several thousand bytes.
 */
#include "launcher/sibling_path.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::string path;
    std::string expected;
};

// Labels a case by its path, with unprintable bytes escaped.
void PrintTo(Case const& c, std::ostream* out) { *out << testing::PrintToString(c.path); }

class SiblingPath : public testing::TestWithParam<Case> { };

TEST_P(SiblingPath, ReplacesTheFinalNameComponent)
{
    auto const& c = GetParam();
    // The path is added to the message because the comparison itself shows just the two results.
    EXPECT_EQ(as_string(sibling_path(as_view(c.path), "ormadex")), c.expected) << "path: " << c.path;
}

// When the last component is a name, the result keeps the path up to the end of the component
// before it, so separators and "." entries in between vanish: "/opt//tools//rmdx" keeps
// "/opt//tools" and gains "/ormadex". A lone name such as "tools/" leaves nothing in front. A
// root, a leading "." or a ".." is no name, so such a path stays whole and gains a slash only if
// it lacks one: "//" gives "//ormadex" and "/opt/tools/.." gives "/opt/tools/../ormadex".
INSTANTIATE_TEST_SUITE_P(Table, SiblingPath,
    testing::Values(
        // Absolute paths as the kernel gives them.
        Case { "/opt/tools/bin/rmdx", "/opt/tools/bin/ormadex" },
        Case { "/opt/tools/bin/rmdx (deleted)", "/opt/tools/bin/ormadex" },
        Case { "/rmdx", "/ormadex" },
        Case { "//rmdx", "/ormadex" },
        Case { "///rmdx", "/ormadex" },
        Case { "/opt//tools//rmdx", "/opt//tools/ormadex" },
        Case { "/opt/tools/./rmdx", "/opt/tools/ormadex" },
        Case { "/opt/tools/././/rmdx", "/opt/tools/ormadex" },
        Case { "/opt/tools/bin/", "/opt/tools/ormadex" },
        Case { "/opt/tools/bin/.", "/opt/tools/ormadex" },
        Case { "/opt/tools/bin/./", "/opt/tools/ormadex" },
        Case { "/opt/tools/..", "/opt/tools/../ormadex" },
        Case { "/opt/tools/../", "/opt/tools/../ormadex" },
        Case { "/opt/../rmdx", "/opt/../ormadex" },
        Case { "/..", "/../ormadex" },
        Case { "/", "/ormadex" },
        Case { "//", "//ormadex" },
        Case { "/.", "/./ormadex" },
        Case { "/./rmdx", "/ormadex" },
        // Names hold any byte but "/": blanks, dots, ill-formed UTF-8.
        Case { "/dir with blanks/rmdx", "/dir with blanks/ormadex" },
        Case { "/a\xff\xfe/rmdx", "/a\xff\xfe/ormadex" },
        Case { "/opt/.../rmdx", "/opt/.../ormadex" },
        Case { "/opt/.hidden", "/opt/ormadex" },
        Case { "/opt/line\nfeed", "/opt/ormadex" },
        // Relative paths.
        Case { "rmdx", "ormadex" },
        Case { "tools/", "ormadex" },
        Case { "tools/rmdx", "tools/ormadex" },
        Case { "./rmdx", "./ormadex" },
        Case { ".//rmdx", "./ormadex" },
        Case { "./tools/rmdx", "./tools/ormadex" },
        Case { "a/./", "ormadex" },
        Case { "../rmdx", "../ormadex" },
        Case { ".", "./ormadex" },
        Case { "./", "./ormadex" },
        Case { "..", "../ormadex" },
        Case { "", "ormadex" }));

TEST(SiblingPathName, NameBeginningWithSlashReplacesThePath)
{
    EXPECT_EQ(as_string(sibling_path("/opt/tools/rmdx", "/etc/other")), "/etc/other");
}

TEST(SiblingPathName, LongPathsLeaveTheInlineBytes)
{
    // The directory is 5001 bytes long, and the result must hold all of it.
    std::string directory = "/" + std::string(5000, 'd');
    EXPECT_EQ(as_string(sibling_path(as_view(directory + "/rmdx"), "ormadex")), directory + "/ormadex");
}

}
