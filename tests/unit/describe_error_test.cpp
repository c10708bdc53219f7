#include "support/describe_error.h"
#include "test_bytes.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEST(DescribeError, FixedMessageStandsAlone)
{
    EXPECT_EQ(as_string(describe_error(IoError::from_message("nul byte found in provided data"))),
        "nul byte found in provided data");
}

// The texts themselves are the C library's; this build's library may not
// be the shipped one, so only the number's form is fixed here. The shipped
// texts are checked on the real binary.
TEST(DescribeError, OsErrorEndsWithItsNumberInDecimal)
{
    struct Case {
        int code;
        std::string suffix;
    };
    for (auto const& c : { Case { 2, " (os error 2)" }, Case { 0, " (os error 0)" }, Case { 131, " (os error 131)" },
             Case { -1, " (os error -1)" }, Case { INT_MAX, " (os error 2147483647)" },
             Case { INT_MIN, " (os error -2147483648)" } }) {
        std::string text = as_string(describe_error(IoError::from_errno(c.code)));
        ASSERT_GT(text.size(), c.suffix.size()) << c.code;
        EXPECT_EQ(text.substr(text.size() - c.suffix.size()), c.suffix) << c.code;
        EXPECT_EQ(text.substr(0, text.size() - c.suffix.size()), std::strerror(c.code)) << c.code;
    }
}

}
