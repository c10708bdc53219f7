#include "launcher/exec_vector.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace {

NativePath path_of(std::string const& bytes)
{
    NativePath path;
    path.append(as_view(bytes));
    return path;
}

// The one way into the vector's own two slots: a process started with no
// argument vector. Every kernel the test lanes boot hands such a program
// [""] instead (from 5.18 on, and Debian's 5.10 took the change), so only
// this table reaches it. The kernel's vector is then a lone null, with the
// environment right behind it: entry 0 must not be written there.
TEST(ExecVector, NoReceivedVectorGetsOneEntryAndTheNull)
{
    char* received[] = { nullptr, const_cast<char*>("HOME=/") };
    NativePath program = path_of("/opt/bin/ormadex");
    {
        ExecVector vector(program, ArgumentList::received(0, received));
        ASSERT_FALSE(vector.contains_nul());
        EXPECT_STREQ(vector.program(), "/opt/bin/ormadex");
        EXPECT_EQ(vector.entries()[0], vector.program());
        EXPECT_EQ(vector.entries()[1], nullptr);
    }
    EXPECT_EQ(received[0], nullptr);
    EXPECT_STREQ(received[1], "HOME=/");
}

// The received vector itself is handed on, entry 0 pointed at the program
// path for the exec and given back afterwards.
TEST(ExecVector, ReceivedVectorKeepsItsArgumentsInPlace)
{
    char* received[] = { const_cast<char*>("rmdx"), const_cast<char*>("a"), const_cast<char*>(""), nullptr };
    NativePath program = path_of(std::string(300, 'd') + "/ormadex"); // past the inline bytes
    {
        ExecVector vector(program, ArgumentList::received(3, received));
        ASSERT_FALSE(vector.contains_nul());
        EXPECT_EQ(std::string(vector.program()), std::string(300, 'd') + "/ormadex");
        char* const* entries = vector.entries();
        EXPECT_EQ(entries[0], vector.program());
        EXPECT_EQ(entries[1], received[1]);
        EXPECT_EQ(entries[2], received[2]);
        EXPECT_EQ(entries[3], nullptr);
    }
    EXPECT_STREQ(received[0], "rmdx");
}

TEST(ExecVector, ZeroByteInTheProgramPathIsMarked)
{
    char* received[] = { const_cast<char*>("rmdx"), nullptr };
    NativePath program = path_of(std::string("/opt/b\0n/ormadex", 16));
    ExecVector vector(program, ArgumentList::received(1, received));
    EXPECT_TRUE(vector.contains_nul());
}

}
