/*
 * Checks both conversion directions and the validity test with hand-written cases, random byte
 * mixes and a round trip over code points. Two helpers size the output buffers by the documented
 * worst case and shrink them to the count returned, so the tests also exercise those bounds. The
 * random test takes the system's iconv as a second opinion on which bytes are well formed and what
 * they decode to.
 */
#include "Platform/Unicode/Utf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <iconv.h>
#include <random>
#include <string>
#include <vector>

namespace
{
using Units = std::vector<uint16_t>;

// One unit per input byte is enough room: a four-byte sequence gives two units, and a malformed
// subpart of at least one byte gives one.
Units ToUtf16(const std::string& bytes)
{
    Units out(bytes.size());
    out.resize(unicode::Utf8ToUtf16(bytes.data(), bytes.size(), out.data()));
    return out;
}

// Three bytes per unit is the worst case, reached by units from U+0800 up; a surrogate pair needs
// only four bytes for its two units.
std::string ToUtf8(const std::u16string& units)
{
    std::string out(3 * units.size(), '\0');
    out.resize(unicode::Utf16ToUtf8(units.data(), units.size(), out.data()));
    return out;
}

// glibc's converter as the reference: the UTF-16 of well-formed input, or
// false when it refuses the bytes.
bool ReferenceUtf16(const std::string& bytes, Units& out)
{
    // Naming the byte order keeps iconv from putting a byte order mark before the text.
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string input = bytes;
    // An ASCII byte grows to two output bytes, the largest growth there is. The extra two keep the
    // buffer from being empty when the input is.
    std::vector<char> buffer(2 * bytes.size() + 2);
    char* in = input.data();
    size_t inLeft = input.size();
    char* o = buffer.data();
    size_t outLeft = buffer.size();
    // iconv reports malformed and cut-off input as an error, and the test of inLeft also demands
    // that all the input was consumed.
    const bool ok = iconv(cd, &in, &inLeft, &o, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(cd);
    out.clear();
    // Units are put together low byte first, as UTF-16LE lays them out, whatever the byte order of
    // the machine.
    for (char* c = buffer.data(); c + 1 < o; c += 2)
        out.push_back(static_cast<uint16_t>(static_cast<unsigned char>(c[0]) | static_cast<unsigned char>(c[1]) << 8));
    return ok;
}

// The expected units show where one malformed subpart ends and the next begins. E2 82 could still
// become a character, so both bytes share one U+FFFD, while E0 80 is ruled out at its second byte
// and each byte is replaced alone.
TEST(Utf8ToUtf16, ReplacesEachMaximalMalformedSubpart)
{
    struct Case
    {
        std::string bytes;
        Units units;
    };
    const Case cases[] = {
        {"", {}},
        {"Ab", {0x41, 0x62}},
        {"\xC3\xA9", {0xE9}},
        {"\xE2\x82\xAC", {0x20AC}},
        {"\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},     // U+10FFFF
        {"a\xFF" "b", {0x61, 0xFFFD, 0x62}},        // a byte that starts nothing
        {"\xE2\x82" "z", {0xFFFD, 0x7A}},           // a cut sequence is one subpart
        {"\xE4\xB8", {0xFFFD}},                     // cut at the end
        {"\xC0\x80", {0xFFFD, 0xFFFD}},             // C0 starts nothing: over-long
        {"\xE0\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // over-long three-byte form
        {"\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}}, // an encoded surrogate
        {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}}, // above U+10FFFF
        {"\x80\xBF", {0xFFFD, 0xFFFD}},                         // stray continuation bytes
        {"\xF0\x9F\x98" "\xC3\xA9", {0xFFFD, 0xE9}},            // a good sequence after a cut one
        // The example of the Unicode standard's recommendation.
        {"\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
         {0x61, 0xFFFD, 0xFFFD, 0xFFFD, 0x62, 0xFFFD, 0x63, 0xFFFD, 0xFFFD, 0x64}},
        // Malformed bytes on either side of an eight-byte ASCII run.
        {"\xFF" "abcdefghij\xC3", {0xFFFD, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 0xFFFD}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ToUtf16(c.bytes), c.units) << c.bytes;
        // Both overloads must give the same count and units. The size check below keeps the fixed
        // arrays large enough, as units never outnumber bytes.
        uint16_t asUint16[32];
        char16_t asChar16[32];
        ASSERT_LE(c.bytes.size(), 32u);
        const size_t n = unicode::Utf8ToUtf16(c.bytes.data(), c.bytes.size(), asUint16);
        ASSERT_EQ(unicode::Utf8ToUtf16(c.bytes.data(), c.bytes.size(), asChar16), n);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(asUint16[i], asChar16[i]);
    }
}

TEST(Utf8ToUtf16, ValidityAndOutputAgreeWithTheSystemConverter)
{
    // Random mixes of well-formed sequences and the bytes that break them.
    const std::vector<std::string> pieces = {"a", "z", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                             "\xEF\xBF\xBD", "\xC0", "\xC1", "\x80", "\xBF", "\xE0", "\xED",
                                             "\xA0", "\xF4", "\x90", "\xF5", "\xFF", "\xF0"};
    // A fixed seed makes each run produce the same byte strings, so a failing round can be
    // repeated.
    std::mt19937 random(7);
    for (int round = 0; round < 5000; ++round)
    {
        std::string bytes;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];
        const Units ours = ToUtf16(bytes);
        EXPECT_LE(ours.size(), bytes.size());
        Units reference;
        const bool valid = ReferenceUtf16(bytes, reference);
        // The two must agree on refusals as well as on acceptance. The units are compared for
        // valid input only, because iconv stops at the first malformed byte where our converter
        // goes on with U+FFFD.
        ASSERT_EQ(unicode::IsValidUtf8(bytes.data(), bytes.size()), valid) << bytes;
        if (valid)
            EXPECT_EQ(ours, reference) << bytes;
    }
}

// A lone surrogate is written as the three bytes its value would take, which IsValidUtf8 refuses,
// so such text does not come back as it was.
TEST(Utf16ToUtf8, PairsJoinAndLoneSurrogatesTakeThreeBytes)
{
    struct Case
    {
        std::u16string units;
        std::string bytes;
    };
    const Case cases[] = {
        {u"", ""},
        {u"Ab", "Ab"},
        {u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {{0xD83D, 'x'}, "\xED\xA0\xBDx"},                 // a lone high surrogate
        {{0xDE00}, "\xED\xB8\x80"},                       // a lone low surrogate
        {{0xDE00, 0xD83D}, "\xED\xB8\x80\xED\xA0\xBD"},   // the wrong order is no pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(ToUtf8(c.units), c.bytes);
}

TEST(Utf16ToUtf8, EveryCodePointComesBackThroughUtf8)
{
    // Each value below 0x20000 is tried, then every 97th, which keeps the run short while still
    // reaching the higher planes.
    for (uint32_t cp = 0; cp <= 0x10FFFF; cp += (cp < 0x20000 ? 1 : 97))
    {
        // Surrogate values are left out, since their three-byte form is not well-formed UTF-8 and
        // the validity check below would fail.
        if (cp >= 0xD800 && cp <= 0xDFFF)
            continue;
        std::u16string units;
        // U+1F600 less 0x10000 is 0xF600; its upper bits give 0x3D and its lower ten 0x200, so the
        // pair is D83D DE00.
        if (cp >= 0x10000)
            units = {char16_t(0xD800 + ((cp - 0x10000) >> 10)), char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF))};
        else
            units = {char16_t(cp)};
        const std::string bytes = ToUtf8(units);
        ASSERT_TRUE(unicode::IsValidUtf8(bytes.data(), bytes.size())) << cp;
        const Units back = ToUtf16(bytes);
        ASSERT_EQ(std::u16string(back.begin(), back.end()), units) << cp;
    }
}

// Each refused entry breaks a different rule, and the empty string counts as valid.
TEST(IsValidUtf8, RefusesMalformedBytes)
{
    struct Case
    {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"\xc3\xa9", true},
        {"\xf0\x9f\x98\x80", true},
        {"\xc3", false},             // cut short
        {"\xc0\xaf", false},         // overlong
        {"\xed\xa0\x80", false},     // surrogate
        {"\xf4\x90\x80\x80", false}, // above U+10FFFF
        {"\xff", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(unicode::IsValidUtf8(c.bytes.data(), c.bytes.size()), c.valid) << c.bytes;
}
} // namespace
