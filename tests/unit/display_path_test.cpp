/*
 * Feeds byte strings to display_path and compares the text it appends to an empty buffer.
 * Well-formed UTF-8 must come through unchanged, control and zero bytes included, while ill-formed
 * parts turn into replacement characters.
 */
#include "support/display_path.h"
#include "test_bytes.h"

#include <gtest/gtest.h>

namespace {

// The UTF-8 form of U+FFFD, the replacement character.
std::string const U = "\xEF\xBF\xBD";

std::string shown(std::string const& bytes)
{
    ByteBuffer text;
    display_path(text, as_view(bytes));
    return as_string(text);
}

struct Case {
    std::string bytes;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
void PrintTo(Case const& c, std::ostream* out) { *out << testing::PrintToString(c.bytes); }

class DisplayPath : public testing::TestWithParam<Case> { };

TEST_P(DisplayPath, ReplacesEachMaximalIllFormedSubpart)
{
    auto const& c = GetParam();
    EXPECT_EQ(shown(c.bytes), c.expected);
}

// One replacement covers the longest start of a sequence that could still have become valid. E1 80
// before "A" is such a start and gives one; in ED A0 80 the A0 may not follow ED, so each byte
// gives its own. The zero-byte case passes its length, 10, because a plain literal would end at
// the zero.
INSTANTIATE_TEST_SUITE_P(Table, DisplayPath,
    testing::Values(
        Case { "", "" },
        Case { "/opt/tools/bin/ormadex", "/opt/tools/bin/ormadex" },
        Case { "line\nfeed\ttab\x01", "line\nfeed\ttab\x01" },
        Case { std::string("nul\0inside", 10), std::string("nul\0inside", 10) },
        // Well-formed sequences of every length, at the edges of their ranges.
        Case { "\xC2\x80\xDF\xBF", "\xC2\x80\xDF\xBF" },
        Case { "\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF", "\xE0\xA0\x80\xED\x9F\xBF\xEF\xBF\xBF" },
        Case { "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF", "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF" },
        // The examples of the substitution rule.
        Case { "a\xFF\x62", "a" + U + "b" },
        Case { "\xE0\x80", U + U },
        Case { "\xE1\x80\x41", U + "A" },
        Case { "\xED\xA0\x80", U + U + U },
        Case { "\xC0\xAF", U + U },
        Case { "\xF0\x9F\x98", U },
        // Bytes that open nothing, and cuts at the end.
        Case { "\x80\xBF", U + U },
        Case { "\xC1\xF5\xFF", U + U + U },
        Case { "\xC2", U },
        Case { "\xE2\x82", U },
        Case { "x\xF4\x90\x80\x80", "x" + U + U + U + U },
        Case { "\xF0\x9F\x98\x41\xF0\x9F\x98\x80", U + "A\xF0\x9F\x98\x80" }));

// The output is three times the input here: 3000 bad bytes become 9000 bytes.
TEST(DisplayPathLong, LongTextsLeaveTheInlineBytes)
{
    std::string path(3000, '\xFF');
    std::string expected;
    for (int i = 0; i < 3000; ++i)
        expected += U;
    EXPECT_EQ(shown(path), expected);
}

}
