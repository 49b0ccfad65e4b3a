/*
 * Checks the printf-style formatters, the number-to-text helpers and LabeledString, which keeps
 * short text in an inline buffer and longer text on the heap under a memory label. The tests
 * compare exact lengths and pointer identity, so a changed buffer size or storage rule fails here.
 */
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/LabeledString.h"

#include <climits>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>

TEST(FormatString, FormatsAndCutsAt10239Characters)
{
    EXPECT_EQ(FormatString("%s %d %x %llu", "id", -3, 255u, 18446744073709551615ull), "id -3 ff 18446744073709551615");
    EXPECT_EQ(FormatString("%s", ""), "");

    const std::string longText(20000, 'q');
    const std::string cut = FormatString("%s", longText.c_str());
    EXPECT_EQ(cut.size(), 10239u);
    EXPECT_EQ(cut, longText.substr(0, 10239));
    EXPECT_EQ(FormatString("ab%s", longText.c_str()).substr(0, 4), "abqq");
}

TEST(FormatString, NumberTexts)
{
    EXPECT_EQ(IntToString(0), "0");
    // INT32_MIN has no positive 32-bit counterpart, so a conversion that simply negates first
    // would overflow.
    EXPECT_EQ(IntToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(UnsignedIntToString(UINT32_MAX), "4294967295");
    EXPECT_EQ(UInt64ToString(UINT64_MAX), "18446744073709551615");
}

namespace
{
int CallFormatIntoBuffer(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // The length is kept in a local because va_end has to run before the function returns.
    const int length = FormatIntoBuffer(buffer, size, format, args);
    va_end(args);
    return length;
}
} // namespace

TEST(FormatString, FormatIntoBufferReportsTheFullLength)
{
    char buffer[4];
    // The result is the untruncated length, 6, while the buffer receives three characters and the
    // terminator. A result not below the buffer size therefore signals a cut.
    EXPECT_EQ(CallFormatIntoBuffer(buffer, sizeof(buffer), "%s", "abcdef"), 6);
    EXPECT_STREQ(buffer, "abc");
}

TEST(LabeledString, KeepsShortTextsInlineAndLongOnesOnTheHeap)
{
    LabeledString s(kMemFile);
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");

    s = "seven!!";
    EXPECT_EQ(s.size(), 7u);
    EXPECT_EQ(s.capacity(), LabeledString::kInlineCapacity);
    // Remembered while the text is inline: seven characters fit, and the eighth forces a different
    // address.
    const char* inlineBuffer = s.c_str();

    s = "eight!!!";
    EXPECT_STREQ(s.c_str(), "eight!!!");
    EXPECT_NE(s.c_str(), inlineBuffer);
    EXPECT_EQ(s.label(), kMemFile);

    // Copies keep the label; moves take over the heap text.
    LabeledString copy(s);
    EXPECT_EQ(copy.view(), "eight!!!");
    EXPECT_EQ(copy.label(), kMemFile);
    EXPECT_NE(copy.c_str(), s.c_str());
    const char* heap = copy.c_str();
    LabeledString moved(std::move(copy));
    EXPECT_EQ(moved.c_str(), heap);
    EXPECT_TRUE(copy.empty());

    // Assigning from its own text, and shrinking back into the buffer it has.
    moved.assign(moved.c_str() + 2, 3);
    // The source lies inside the string's own storage, so assign must not release or overwrite it
    // before copying characters 2 to 4.
    EXPECT_EQ(moved.view(), "ght");
    moved = nullptr;
    EXPECT_TRUE(moved.empty());
}

TEST(LabeledString, FormatLabeledStringUsesTheTemporaryLabel)
{
    const LabeledString s = FormatLabeledString("%d-%s", 42, "a long enough text");
    EXPECT_EQ(s.view(), "42-a long enough text");
    EXPECT_EQ(s.label(), kMemTempAlloc);
}
