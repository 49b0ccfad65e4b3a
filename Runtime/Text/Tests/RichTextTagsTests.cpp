#include "Runtime/Text/TextFormatChange.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TextRenderingPrivate;

namespace
{

std::vector<TextFormatChange> Parse(const std::u16string& text)
{
    return ParseRichTextTags(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()));
}

uint32_t Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a)
{
    return r | g << 8 | b << 16 | a << 24;
}

} // namespace

TEST(RichTextTags, RecordsOfBalancedTags)
{
    struct Case
    {
        std::u16string text;
        std::vector<std::vector<int32_t>> records; // start, length, flags
    };
    const Case cases[] = {
        {u"<b>word</b>", {{0, 3, 0x1}, {7, 4, 0x8001}}},
        {u"a<I>b</i>", {{1, 3, 0x2}, {5, 4, 0x8002}}},
        {u"<b><i>x</i></b>", {{0, 3, 0x1}, {3, 3, 0x2}, {7, 4, 0x8002}, {11, 4, 0x8001}}},
        {u"<size=20>x</size>", {{0, 9, 0x8}, {10, 7, 0x8008}}},
        {u"<color=red>x</color>", {{0, 11, 0x4}, {12, 8, 0x8004}}},
        {u"<material=2>x</material>", {{0, 12, 0x10}, {13, 11, 0x8010}}},
        // Not tags: no matching name, "<" last, a value on a closing tag.
        {u"<bold>x<", {}},
        {u"a<", {}},
        {u"<>", {}},
        {u"<b>x</b=1>", {}},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> got = Parse(c.text);
        ASSERT_EQ(got.size(), c.records.size()) << std::string(c.text.begin(), c.text.end());
        for (size_t k = 0; k < got.size(); ++k)
        {
            EXPECT_EQ(got[k].start, c.records[k][0]);
            EXPECT_EQ(got[k].length, c.records[k][1]);
            EXPECT_EQ(got[k].flags, c.records[k][2]);
        }
    }
}

TEST(RichTextTags, InvalidMarkupGivesNoRecords)
{
    for (const std::u16string text : {u"<b>never closed", u"<b><i>x</b></i>", u"x</b>", u"<b>a</b><width=3>", u"<x>",
                                      u"</height>", u"<quad>x</quad>"})
        EXPECT_TRUE(Parse(text).empty()) << std::string(text.begin(), text.end());
}

TEST(RichTextTags, BoldWithValueEndsAtTheEqualsSign)
{
    // The record covers "<b=" and the rest of the tag stays visible text.
    const std::vector<TextFormatChange> got = Parse(u"<b=x>y</b>");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].length, 3);
    EXPECT_EQ(got[1].start, 6);
}

TEST(RichTextTags, ColourValues)
{
    struct Case
    {
        std::u16string text;
        uint32_t color;
    };
    const Case cases[] = {
        {u"<color=#f00>x</color>", Rgba(255, 0, 0, 255)},
        {u"<COLOR=#F00>x</COLOR>", Rgba(255, 0, 0, 255)},
        {u"<color=#11223344>x</color>", Rgba(0x11, 0x22, 0x33, 0x44)},
        {u"<color=#1234>x</color>", Rgba(0x11, 0x22, 0x33, 0x44)},
        {u"<color=RED>x</color>", Rgba(255, 0, 0, 255)},
        {u"<color=\"lightblue\">x</color>", Rgba(173, 216, 230, 255)},
        {u"<color='navy'>x</color>", Rgba(0, 0, 128, 255)},
        {u"<color=nocolour>x</color>", 0xffffffffu},
        {u"<color=#12345>x</color>", 0xffffffffu},
        {u"<color=>x</color>", 0xffffffffu},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> got = Parse(c.text);
        ASSERT_EQ(got.size(), 2u) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(got[0].color, c.color) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(got[0].flags, kTextFormatColor);
    }
}

TEST(RichTextTags, NumberValues)
{
    struct Case
    {
        std::u16string text;
        int32_t size;
    };
    const Case cases[] = {
        {u"<size=20>x</size>", 20},
        {u"<size= -7>x</size>", -7},
        {u"<size=12px>x</size>", 12},
        {u"<size=px>x</size>", 0},
        {u"<size=\"30\">x</size>", 30},
        {u"<size=\"\">x</size>", 0},
        {u"<size=99999999999>x</size>", 2147483647},
    };
    for (const Case& c : cases)
    {
        const std::vector<TextFormatChange> got = Parse(c.text);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0].size, c.size) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(RichTextTags, QuadOpensAndClosesAtOnePosition)
{
    const std::vector<TextFormatChange> got = Parse(u"a<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>b");
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].start, 1);
    EXPECT_EQ(got[0].length, 54);
    EXPECT_EQ(got[0].flags, 0x20 | 0x8 | 0x10);
    EXPECT_EQ(got[0].material, 1);
    EXPECT_EQ(got[0].size, 20);
    EXPECT_FLOAT_EQ(got[0].x, 0.5f);
    EXPECT_FLOAT_EQ(got[0].y, 0.0f);
    EXPECT_FLOAT_EQ(got[0].width, 0.5f);
    EXPECT_FLOAT_EQ(got[0].height, 1.0f);
    EXPECT_EQ(got[1].start, 1);
    EXPECT_EQ(got[1].length, 0);
    EXPECT_EQ(got[1].flags, 0x20 | 0x8 | 0x10 | 0x8000);

    // Defaults, a colour attribute, quoted and unreadable values.
    const std::vector<TextFormatChange> plain = Parse(u"<quad color=#00ff00 x=\"0.25\" width=zz>");
    ASSERT_EQ(plain.size(), 2u);
    EXPECT_EQ(plain[0].flags, 0x20 | 0x4);
    EXPECT_EQ(plain[0].color, Rgba(0, 255, 0, 255));
    EXPECT_FLOAT_EQ(plain[0].x, 0.25f);
    EXPECT_FLOAT_EQ(plain[0].width, 1.0f);
    EXPECT_FLOAT_EQ(plain[0].height, 1.0f);
}

TEST(RichTextTags, OnlyTheLowByteOfACharacterCounts)
{
    // 0x162 has the low byte of "b".
    std::u16string text = u"<b>x</b>";
    text[1] = 0x162;
    text[6] = 0x162;
    EXPECT_EQ(Parse(text).size(), 2u);
}

TEST(RichTextTags, UnclosedTagRunsToTheEnd)
{
    // A size tag without ">" covers the rest of the text and is never closed.
    EXPECT_TRUE(Parse(u"<size=4").empty());
}
