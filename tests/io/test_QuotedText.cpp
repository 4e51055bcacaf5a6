// Names quoted in messages: one line whatever the name holds.
#include "QuotedText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(QuotedTextTest, PrintableTextIsOnlyQuoted)
{
    EXPECT_EQ(quotedText("trace.csv"), "'trace.csv'");
    EXPECT_EQ(quotedText(""), "''");
    EXPECT_EQ(quotedText("it's"), "'it's'");
}

TEST(QuotedTextTest, ControlCharactersAreEscapedSoTheMessageStaysOneLine)
{
    EXPECT_EQ(quotedText("a\nb"), "'a\\nb'");
    EXPECT_EQ(quotedText("a\rb\tc"), "'a\\x0db\\x09c'");
    EXPECT_EQ(quotedText(std::string("\x7f\x01", 2)), "'\\x7f\\x01'");
    EXPECT_EQ(quotedText(std::string("a\0b", 3)), "'a\\x00b'");
}

TEST(QuotedTextTest, BytesAboveAsciiPassAsTheyAre)
{
    // UTF-8 and stray bytes alike: a file name is bytes, not text.
    EXPECT_EQ(quotedText("caf\xc3\xa9 \xfe"), "'caf\xc3\xa9 \xfe'");
}

} // namespace
