/*
 * Checks string helpers, the two UTF-8/UTF-16 converters, the UTF-16 string class and a date
 * conversion against fixed inputs. Larger groups run as tables: each row holds an input and its
 * expected result, and the loop streams the input into the failure message so that a broken row
 * can be found. The converter tests also place a guard value behind the output and start the count
 * at a wrong number, so a write past the end or a count left unset shows up. The copy buffer keeps
 * its text between calls, so the order of steps in its test matters.
 */
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Core/Strings/UnicodeConversion.h"
#include "Runtime/Core/Utilities/DateTime.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Reduces a comparison result to -1, 0 or 1, so the table fixes the order of two strings and not
// the size of the difference.
int Sign(int value)
{
    return (value > 0) - (value < 0);
}
} // namespace

TEST(StringUtility, Comparisons)
{
    struct Case
    {
        const char* a;
        const char* b;
        int strCmp;
        int strICmp;
    };
    // As a signed byte, 0xE9 would be negative and sort before "z". The "[" row also fixes the
    // direction of folding: 0x5B lies below "a" (0x61) but above "A" (0x41), so folding to upper
    // case would turn its result to 1.
    const Case cases[] = {
        {"ABC", "abc", -1, 0}, {"abc", "abc", 0, 0}, {"ab", "abc", -1, -1},
        {"b", "a", 1, 1},      {"\xE9", "z", 1, 1}, // bytes compare unsigned
        {"[", "a", -1, -1},                         // '[' (0x5B) is not folded
        {"Z", "a", -1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Sign(StrCmp(c.a, c.b)), c.strCmp) << c.a << " " << c.b;
        EXPECT_EQ(Sign(StrICmp(c.a, c.b)), c.strICmp) << c.a << " " << c.b;
    }
    // Here the exact value counts: the result is the difference of the first unequal bytes, -2.
    EXPECT_EQ(StrCmp("a", "c"), 'a' - 'c');

    EXPECT_EQ(StartsWith("prefix.txt", "pre"), 1);
    EXPECT_EQ(StartsWith("prefix.txt", ""), 1);
    EXPECT_EQ(StartsWith("pre", "prefix"), 0);
    EXPECT_EQ(StartsWith("Prefix", "pre"), 0);
    EXPECT_EQ(EndsWith("file.TXT", 8, ".TXT", 4), 1);
    EXPECT_EQ(EndsWith("file.TXT", 8, ".txt", 4), 0);
    // A suffix longer than the text must give 0 rather than compare from before its start.
    EXPECT_EQ(EndsWith("txt", 3, ".txt", 4), 0);
    EXPECT_EQ(EndsWithCaseInsensitive("file.TXT", 8, ".txt", 4), 1);
    EXPECT_EQ(EndsWithCaseInsensitive("file.TXT", 8, "", 0), 1);
}

TEST(StringUtility, NumberParsing)
{
    EXPECT_EQ(StringToLong("  -42abc"), -42);
    EXPECT_EQ(StringToLong("x1"), 0);
    EXPECT_EQ(StringToUInt64("18446744073709551615"), UINT64_MAX);

    struct Case
    {
        const char* text;
        float value;
        int length;
    };
    // The length is the number of characters consumed. Parsing stops at an exponent, so "1e5"
    // gives 1 with length 1, and leading blanks are not skipped, so " 1" gives 0 with length 0. A
    // point needs no digit on either side: "3." consumes 2 characters and "-.5" consumes 3.
    const Case cases[] = {
        {"12.5", 12.5f, 4}, {"-0.25x", -0.25f, 5}, {"+7", 7.0f, 2}, {"3.", 3.0f, 2},
        {"1e5", 1.0f, 1},   {" 1", 0.0f, 0},       {"", 0.0f, 0},   {"-.5", -0.5f, 3},
    };
    for (const Case& c : cases)
    {
        // No row expects -1, so a call that leaves the length unwritten fails.
        int length = -1;
        EXPECT_FLOAT_EQ(SimpleStringToFloat(c.text, &length), c.value) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
    }
    EXPECT_FLOAT_EQ(SimpleStringToFloat("0.125"), 0.125f);
}

TEST(StringUtility, JoiningAndTrimming)
{
    EXPECT_EQ(ConcatStrings("ab", "cd"), "abcd");
    EXPECT_EQ(ConcatStrings(std::string("ab"), ""), "ab");
    EXPECT_EQ(JoinWithSeparator("a", ", ", "b"), "a, b");
    // The separator appears just when both sides have text.
    EXPECT_EQ(JoinWithSeparator("", ", ", "b"), "b");
    EXPECT_EQ(JoinWithSeparator("a", ", ", ""), "a");
    EXPECT_EQ(TrimString("  a b \t", " \t"), "a b");
    EXPECT_EQ(TrimString("    ", " "), "");
    EXPECT_EQ(TrimString(" a ", ""), " a ");
}

TEST(StringUtility, SplitString)
{
    struct Case
    {
        const char* text;
        int maxParts;
        std::vector<std::string> pieces;
    };
    // Empty pieces are dropped, and a limit of zero or less means no limit. With a limit, the last
    // piece is the unsplit rest, separators included: for 2, "a" takes one comma and ",b,c"
    // remains.
    const Case cases[] = {
        {"a,,b,c", 0, {"a", "b", "c"}},
        {"a,,b,c", 2, {"a", ",b,c"}},
        {"a,,b,c", 3, {"a", "b", "c"}},
        {"a,,b,c", 1, {"a,,b,c"}},
        {"a,,b,c", -5, {"a", "b", "c"}},
        {",,a,", 0, {"a"}},
        {"", 0, {}},
        {",,,", 0, {}},
        {"abc", 0, {"abc"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, ',', c.maxParts), c.pieces) << c.text << " max " << c.maxParts;

    std::vector<std::string> appended{"x"};
    // This overload adds to the vector and keeps what it already holds.
    SplitString("1 2", ' ', appended);
    EXPECT_EQ(appended, (std::vector<std::string>{"x", "1", "2"}));
    // The length 7 covers "a/b//c/", so the text behind it must not be read as a piece.
    EXPECT_EQ(SplitCharRange("a/b//c/ignored", 7, '/'), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(StringUtility, BitArrayWordCount)
{
    // The count rounds up to whole 32-bit words: 32 bits fit in one, 33 need two.
    const uint32_t bits[] = {0, 1, 31, 32, 33, 64, 65};
    const uint32_t words[] = {0, 1, 1, 1, 2, 2, 3};
    for (size_t i = 0; i < 7; ++i)
        EXPECT_EQ(BitArrayWordCount(bits[i]), words[i]) << bits[i];
}

TEST(StringUtility, CopyBufferIsSharedAndGuarded)
{
    // Holds only while nothing in the process has set the buffer before.
    EXPECT_EQ(GetCopyBuffer(), "");
    SetCopyBuffer("copied");
    EXPECT_EQ(GetCopyBuffer(), "copied");
    std::thread writer([] { SetCopyBuffer("from another thread"); });
    // This read races with the writer, so both texts are valid results, but never a mixture of
    // them.
    const std::string seen = GetCopyBuffer();
    writer.join();
    EXPECT_TRUE(seen == "copied" || seen == "from another thread");
    EXPECT_EQ(GetCopyBuffer(), "from another thread");
}

TEST(UnicodeConversion, Utf8ToUtf16IsLenientAboutCutEndsAndFailsWholeOnMalformedText)
{
    struct Case
    {
        const char* utf8;
        size_t size;
        bool converted;
        std::vector<uint16_t> units;
    };
    // A sequence that runs past the given size is dropped and the text before it kept, with
    // success. A malformed one fails the whole call and leaves a count of 0, even after good
    // characters. The size is passed separately because a NUL does not end the text.
    const Case cases[] = {
        {"abc", 3, true, {0x61, 0x62, 0x63}},
        {"\xC3\xA9", 2, true, {0xE9}},                 // é
        {"\xE2\x82\xAC", 3, true, {0x20AC}},           // €
        {"\xF0\x9F\x98\x80", 4, true, {0xFFFD}},       // U+1F600: one replacement, no pair
        {"\xF4\x8F\xBF\xBF", 4, true, {0xFFFD}},       // U+10FFFF
        {"a\xE2\x82", 3, true, {0x61}},                // cut in a three-byte sequence
        {"a\xF0", 2, true, {0x61}},                     // cut right after a lead byte
        {"\xC3\x28", 2, false, {}},                     // a continuation byte missing
        {"a\xFF", 2, true, {0x61}},                      // announces six bytes: cut, not read
        {"\xFC\x80\x80\x80\x80\x80", 6, false, {}},   // six bytes, never well-formed
        {"\x80z", 2, false, {}},                         // a lone continuation byte
        {"\xC0\x80", 2, false, {}},                     // an over-long form
        {"\xE0\x80\x80", 3, false, {}},                 // over-long three bytes
        {"\xED\xA0\x80", 3, false, {}},                 // an encoded surrogate
        {"\xF4\x90\x80\x80", 4, false, {}},             // above U+10FFFF
        {"\xF5\x80\x80\x80", 4, false, {}},             // a lead byte past F4
        {"ok\0\xC3\xA9", 5, true, {0x6F, 0x6B, 0, 0xE9}}, // a NUL is a character
    };
    for (const Case& c : cases)
    {
        // UTF-16 never needs more units than the UTF-8 text has bytes, so the extra last unit must
        // keep its 0xBEEF.
        std::vector<uint16_t> units(c.size + 1, 0xBEEF);
        size_t count = 99;
        EXPECT_EQ(ConvertUtf8ToUtf16(c.utf8, c.size, units.data(), count), c.converted) << c.utf8;
        // Stops the test on a wrong count, since the next check uses it as the end of a range.
        ASSERT_EQ(count, c.units.size()) << c.utf8;
        EXPECT_EQ(std::vector<uint16_t>(units.begin(), units.begin() + count), c.units) << c.utf8;
        EXPECT_EQ(units[c.size], 0xBEEF) << "nothing past the room of one unit per byte";
    }
}

TEST(UnicodeConversion, Utf16ToUtf8JoinsPairsAndKeepsLoneSurrogates)
{
    struct Case
    {
        std::u16string units;
        std::string utf8;
    };
    // The pair D83D DE00 joins to 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four bytes. A lone
    // surrogate becomes three bytes, a form that the opposite conversion rejects, so such text
    // does not survive a round trip.
    const Case cases[] = {
        {u"abc", "abc"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xDE00", "\xED\xB8\x80"},
        {u"\xD83D", "\xED\xA0\xBD"},
        {u"\xDE00\xD83D", "\xED\xB8\x80\xED\xA0\xBD"}, // low before high: two lone units
        {u"", ""},
    };
    for (const Case& c : cases)
    {
        // Room for four bytes per unit, plus one guard byte that must stay '#'.
        std::string bytes(4 * c.units.size() + 1, '#');
        size_t count = 99;
        EXPECT_TRUE(ConvertUtf16ToUtf8(c.units.data(), c.units.size(), bytes.data(), count));
        EXPECT_EQ(bytes.substr(0, count), c.utf8);
        EXPECT_EQ(bytes.back(), '#');
    }
    // "abc" goes there and back unchanged.
    uint16_t units[3];
    size_t unitCount = 0;
    ASSERT_TRUE(ConvertUtf8ToUtf16("abc", 3, units, unitCount));
    ASSERT_EQ(unitCount, 3u);
    const std::u16string back(units, units + 3);
    char bytes[12];
    size_t byteCount = 0;
    ASSERT_TRUE(ConvertUtf16ToUtf8(back.data(), back.size(), bytes, byteCount));
    EXPECT_EQ(std::string(bytes, byteCount), "abc");
}

TEST(UTF16String, ConvertsFromUTF8ByTheLenientConversion)
{
    struct Case
    {
        const char* utf8;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        {"Ab", {0x41, 0x62}},
        {"\xC3\xA9", {0xE9}},                 // é
        {"\xE2\x82\xAC", {0x20AC}},           // €
        {"\xF0\x9F\x98\x80", {0xFFFD}},       // U+1F600: one replacement
        {"z\xE2\x82", {0x7A}},                // a text cut inside a sequence
        {"a\xC3\x28", {}},                     // malformed: the whole text is empty
        {"\xE2\x82"
         "z",
         {}},
    };
    for (const Case& c : cases)
    {
        const UTF16String s(c.utf8);
        ASSERT_EQ(s.length(), static_cast<int32_t>(c.units.size())) << c.utf8;
        // Malformed text also owns its storage although its length is 0, unlike the empty string
        // below.
        EXPECT_TRUE(s.owns());
        EXPECT_EQ(std::vector<uint16_t>(s.text(), s.text() + s.length()), c.units) << c.utf8;
    }

    const UTF16String empty("");
    EXPECT_EQ(empty.text(), nullptr);
    EXPECT_EQ(empty.length(), 0);
    EXPECT_FALSE(empty.owns());
}

TEST(UTF16String, CopiesOwnAndManagedTextIsBorrowed)
{
    const uint16_t managed[] = {0x48, 0x69};
    UTF16String s("owned text");
    // The pointer is borrowed, not copied, so the array must outlive its use through s.
    s.AssignManaged(managed, 2);
    EXPECT_EQ(s.text(), managed);
    EXPECT_EQ(s.length(), 2);
    EXPECT_FALSE(s.owns());

    // Copying a borrowed text allocates, which makes the copy independent of the lender.
    UTF16String copy(s);
    EXPECT_TRUE(copy.owns());
    EXPECT_NE(copy.text(), managed);
    EXPECT_EQ(copy.text()[1], 0x69);

    // A null pointer gives length 0 whatever length is passed.
    s.AssignManaged(nullptr, 5);
    EXPECT_EQ(s.length(), 0);
    // Assigning the empty string over an owning one must also clear the ownership.
    copy = s;
    EXPECT_EQ(copy.text(), nullptr);
    EXPECT_FALSE(copy.owns());
}

TEST(DateTime, FromUnixTime)
{
    // The low 32 bits become lowSeconds and the next 16 become highSeconds; the 1 at bit 48 is
    // dropped, which leaves 0x2345.
    const DateTime date = DateTimeFromUnixTime(0x0001234567890ABCll);
    EXPECT_EQ(date.highSeconds, 0x2345);
    EXPECT_EQ(date.fraction, 0);
    EXPECT_EQ(date.lowSeconds, 0x67890ABCu);
    DateTime cleared = date;
    cleared.Clear();
    EXPECT_EQ(cleared.highSeconds, 0);
    EXPECT_EQ(cleared.lowSeconds, 0u);
}
