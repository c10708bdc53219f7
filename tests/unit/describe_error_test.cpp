#include "support/describe_error.h"
#include "test_bytes.h"

#include <climits>
#include <gtest/gtest.h>

namespace {

std::string described_after(std::string const& prefix, IoError error)
{
    ByteBuffer line;
    line.append(as_view(prefix));
    describe_error(line, error);
    return as_string(line);
}

// The description goes behind what the line already holds, whatever its
// length: across the buffer's inline bytes too.
TEST(DescribeError, FixedMessageIsAppendedAsItIs)
{
    for (size_t length : { size_t { 0 }, size_t { 20 }, ByteBuffer::inline_capacity - 5, size_t { 1000 } }) {
        std::string prefix(length, 'p');
        EXPECT_EQ(described_after(prefix, IoError::from_message("nul byte found in provided data")),
            prefix + "nul byte found in provided data")
            << length;
    }
}

// The texts themselves are the C library's; this build's library may not
// be the shipped one, so only the number's form is fixed here, and the one
// text that glibc and musl share. The shipped texts are checked on the
// real binary.
TEST(DescribeError, OsErrorEndsWithItsNumberInDecimal)
{
    struct Case {
        int code;
        std::string suffix;
    };
    for (auto const& c : { Case { 2, " (os error 2)" }, Case { 0, " (os error 0)" }, Case { 131, " (os error 131)" },
             Case { -1, " (os error -1)" }, Case { INT_MAX, " (os error 2147483647)" },
             Case { INT_MIN, " (os error -2147483648)" } }) {
        std::string text = described_after("x: ", IoError::from_errno(c.code));
        ASSERT_GT(text.size(), 3 + c.suffix.size()) << c.code;
        EXPECT_EQ(text.substr(0, 3), "x: ") << c.code;
        EXPECT_EQ(text.substr(text.size() - c.suffix.size()), c.suffix) << c.code;
        EXPECT_EQ(text.find('\0'), std::string::npos) << c.code;
    }
    EXPECT_EQ(described_after("", IoError::from_errno(2)), "No such file or directory (os error 2)");
}

}
