/*
 * Turns property list text into value trees and back, and checks what survives. Text goes through
 * the helper below into the parser, while values built in code go out through the writer and are
 * parsed again, so a round trip exercises both ends at once. Input that is refused must return
 * false and leave the caller's value alone. The last test repeats the trip through a file on disk.
 * Each test builds its own values, so the order they run in does not matter.
 */
#include "Platform/System/PropertyList.h"
#include "Platform/System/Tests/TempFolder.h"

#include <cmath>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>

using sys::PlistValue;

namespace
{
// The parser takes a pointer and a length, so the text needs no terminator. The error pointer may
// stay null when a test only wants the result.
bool Parse(const std::string& text, PlistValue& out, std::string* error = nullptr)
{
    return sys::ParsePropertyList(text.data(), text.size(), out, error);
}
} // namespace

TEST(PropertyList, ReadsEveryKindOfValue)
{
    const std::string text = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>Name</key><string>Kavel &amp; co</string>
    <key>Empty</key><string></string>
    <key>Count</key><integer>-42</integer>
    <key>Ratio</key><real>0.5</real>
    <key>On</key><true/>
    <key>Off</key><false/>
    <key>When</key><date>2024-01-02T03:04:05Z</date>
    <key>Blob</key><data>AAEC/w==</data>
    <key>List</key><array><integer>1</integer><string>two</string></array>
</dict>
</plist>)";
    PlistValue root;
    ASSERT_TRUE(Parse(text, root));
    EXPECT_EQ(root.Find("Name")->StringValue(), "Kavel & co");
    EXPECT_EQ(root.Find("Empty")->GetType(), PlistValue::Type::String);
    EXPECT_EQ(root.Find("Empty")->StringValue(), "");
    EXPECT_EQ(root.Find("Count")->IntegerValue(), -42);
    EXPECT_TRUE(root.Find("Count")->IsIntegerNumber());
    // The element names no width, so a plain real reads back as a double, code 'd'.
    EXPECT_EQ(root.Find("Ratio")->TypeCode(), 'd');
    EXPECT_TRUE(root.Find("On")->BoolValue());
    EXPECT_FALSE(root.Find("Off")->BoolValue());
    EXPECT_EQ(root.Find("When")->GetType(), PlistValue::Type::Date);
    // AAEC decodes to 00 01 02 and /w== to the single byte ff. The explicit length 4 is needed
    // because the expected bytes begin with a zero, which would otherwise end the string at once.
    EXPECT_EQ(root.Find("Blob")->StringValue(), std::string("\x00\x01\x02\xff", 4));
    ASSERT_EQ(root.Find("List")->ArrayItems().size(), 2u);
    EXPECT_EQ(root.Find("List")->ArrayItems()[1].StringValue(), "two");
    EXPECT_EQ(root.Find("Missing"), nullptr);
}

TEST(PropertyList, RoundTripKeepsNumberTypeCodes)
{
    PlistValue root = PlistValue::MakeDictionary();
    root.DictionaryItems()["int"] = PlistValue::Integer(7, 'i');
    // 1 << 40 is 1099511627776, too big for 32 bits, so a reader or writer that narrowed it would
    // be noticed.
    root.DictionaryItems()["long"] = PlistValue::Integer(1LL << 40, 'q');
    // A float is compared after narrowing to float, but the double next to it must come back
    // exactly, so the writer has to print enough digits for 0.1 to parse to the same 64-bit value.
    root.DictionaryItems()["float"] = PlistValue::Real(0.1, 'f');
    root.DictionaryItems()["double"] = PlistValue::Real(0.1, 'd');
    root.DictionaryItems()["data"] = PlistValue::Data(std::string("\0ab", 3));
    // The angle brackets must be escaped on the way out or they would read as a tag, and the two
    // bytes between them are one UTF-8 character that must stay whole.
    root.DictionaryItems()["text"] = PlistValue::String("<\xc3\xa9>");

    PlistValue back;
    ASSERT_TRUE(Parse(sys::WritePropertyList(root), back));
    EXPECT_EQ(back.Find("int")->TypeCode(), 'i');
    EXPECT_EQ(back.Find("long")->IntegerValue(), 1LL << 40);
    EXPECT_EQ(back.Find("float")->TypeCode(), 'f');
    EXPECT_EQ(static_cast<float>(back.Find("float")->RealValue()), 0.1f);
    EXPECT_EQ(back.Find("double")->RealValue(), 0.1);
    EXPECT_EQ(back.Find("data")->StringValue(), std::string("\0ab", 3));
    EXPECT_EQ(back.Find("text")->StringValue(), "<\xc3\xa9>");
}

// A stored real read as a whole number truncates toward zero; beyond the
// 64-bit range it saturates and a value that is no number reads as 0 (a
// notification's "repeatInterval" of 1e300 was undefined behaviour).
TEST(PropertyList, RealsReadAsWholeNumbersSaturate)
{
    // The edges are uneven: 9223372036854775808.0 is 2^63, one past the largest int64_t, so it
    // saturates, while -2^63 is exactly the smallest and is in range. The largest int64_t has no
    // exact double and rounds up to 2^63, so a limit check done in doubles must treat equality as
    // too big.
    const struct
    {
        double real;
        int64_t whole;
    } cases[] = {
        {-2.5, -2},
        {1e300, std::numeric_limits<int64_t>::max()},
        {-1e300, std::numeric_limits<int64_t>::min()},
        {9223372036854775808.0, std::numeric_limits<int64_t>::max()},
        {-9223372036854775808.0, std::numeric_limits<int64_t>::min()},
        {std::numeric_limits<double>::infinity(), std::numeric_limits<int64_t>::max()},
        {std::nan(""), 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlistValue::Real(c.real).IntegerValue(), c.whole) << c.real;
}

TEST(PropertyList, RejectsMalformedLists)
{
    const char* cases[] = {
        "",
        "<plist><dict><key>a</key><string>b</string>",         // truncated
        "<plist><dict><key>a</key></dict></plist>",            // key without value
        "<plist><dict><string>b</string></dict></plist>",      // value without key
        "<plist><integer>x</integer></plist>",                 // not a number
        "<plist><string>a</string><string>b</string></plist>", // two roots
        "<plist><widget/></plist>",                            // unknown element
        "<notplist/>",
    };
    for (const char* text : cases)
    {
        // Starting from a known string shows that a failed parse writes nothing to the output,
        // even when it fails after reading part of the list.
        PlistValue out = PlistValue::String("untouched");
        std::string error;
        EXPECT_FALSE(Parse(text, out, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
        EXPECT_EQ(out.StringValue(), "untouched") << text;
    }
}

TEST(PropertyList, DataIsStrictBase64)
{
    // Q is 16 and R is 17 in the base64 alphabet. QQ== gives 010000 010000, which is the byte
    // 01000001 ('A') and four zero bits; QR== gives the same byte but leaves 0001 over, so it is
    // refused.
    struct Case
    {
        const char* text;
        bool accepted;
        std::string bytes;
    };
    const Case cases[] = {
        {"", true, ""},
        {"QQ==", true, "A"},
        {"QUI=", true, "AB"},
        {"QUJD", true, "ABC"},
        {"\n\tAAEC\n  /w==\n", true, std::string("\x00\x01\x02\xff", 4)}, // whitespace between groups
        {"QQ", false, ""},     // a group cut short without padding
        {"QUJDR", false, ""},  // a dangling character
        {"Q=Q=", false, ""},   // padding inside a group
        {"QQ==QQ==", false, ""}, // data after the padding
        {"QQ===", false, ""},  // too much padding
        {"QQ*=", false, ""},   // a character outside the alphabet
        {"QR==", false, ""},   // bits left over past the last byte
    };
    for (const Case& c : cases)
    {
        PlistValue out;
        const bool parsed = Parse(std::string("<plist><data>") + c.text + "</data></plist>", out);
        ASSERT_EQ(parsed, c.accepted) << c.text;
        if (parsed)
        {
            EXPECT_EQ(out.GetType(), PlistValue::Type::Data) << c.text;
            EXPECT_EQ(out.StringValue(), c.bytes) << c.text;
        }
    }
    // Every length of the last group comes back through the writer.
    for (size_t length = 0; length <= 5; ++length)
    {
        // Lengths 0 to 5 leave remainders 0, 1 and 2 after division by three, which covers no
        // padding, two signs and one sign. The explicit length keeps the zero byte at index 1 from
        // cutting the data short.
        const std::string bytes = std::string("\xff\x00\x80z\x01", length);
        PlistValue back;
        ASSERT_TRUE(Parse(sys::WritePropertyList(PlistValue::Data(bytes)), back)) << length;
        EXPECT_EQ(back.StringValue(), bytes) << length;
    }
}

TEST(PropertyList, CopiesDoNotShareChanges)
{
    PlistValue a = PlistValue::MakeDictionary();
    a.DictionaryItems()["k"] = PlistValue::Integer(1);
    // The change is made through the copy after both hold the same key, so a dictionary still
    // shared between them would turn the value in a into 2.
    PlistValue b = a;
    b.DictionaryItems()["k"] = PlistValue::Integer(2);
    EXPECT_EQ(a.Find("k")->IntegerValue(), 1);
    EXPECT_EQ(b.Find("k")->IntegerValue(), 2);
}

TEST(PropertyList, AtomicWriteReplacesFileAndLeavesNoTemporary)
{
    TempFolder folder;
    const std::string path = folder.Path() + "/list.plist";
    // The stream is a temporary that closes at the end of this statement, so the old contents are
    // on disk before the replacement starts.
    std::ofstream(path) << "garbage";
    ASSERT_TRUE(sys::WritePropertyListFileAtomically(path, PlistValue::String("fresh")));
    PlistValue back;
    ASSERT_TRUE(sys::ReadPropertyListFile(path, back));
    EXPECT_EQ(back.StringValue(), "fresh");
    // One entry means that only list.plist is left; a temporary file kept beside it would make
    // two.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path()))
        ++files;
    EXPECT_EQ(files, 1);
    // The parent folder does not exist, and the writer must report that as a failure.
    EXPECT_FALSE(sys::WritePropertyListFileAtomically(folder.Path() + "/missing/list.plist", back));
}
