#include "Runtime/Text/NativeTextGenerator.h"
#include "Runtime/Text/Tests/TextTestSupport.h"

#include <cstring>

using TextRenderingPrivate::NativeTextGenerator;
using TextRenderingPrivate::TextGenerationSettings;

namespace
{

std::vector<int32_t> s_Trials;

bool Populate(NativeTextGenerator& g, const std::u16string& text, const TextGenerationSettings& s)
{
    return g.Populate(reinterpret_cast<const uint16_t*>(text.data()), static_cast<int32_t>(text.size()), s);
}

} // namespace

class NativeTextGeneratorTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        TextLayoutTest::SetUp();
        s_Trials.clear();
        TextRenderingPrivate::SetTextTrialObserver([](int32_t size) { s_Trials.push_back(size); });
    }
    void TearDown() override
    {
        TextRenderingPrivate::SetTextTrialObserver(nullptr);
        TextLayoutTest::TearDown();
    }
    TextGenerationSettings Settings(Font& font)
    {
        TextGenerationSettings s;
        s.font = &font;
        s.extents = Vector2f(100, 50);
        s.pivot = Vector2f(0, 1);
        return s;
    }
};

TEST_F(NativeTextGeneratorTest, StaticFontAtSizeZeroUsesItsNativeSize)
{
    Font& font = MakeStaticFont();
    NativeTextGenerator g;
    ASSERT_TRUE(Populate(g, u"AA", Settings(font)));
    EXPECT_EQ(s_Trials, std::vector<int32_t>{0});
    ASSERT_EQ(g.GetLineCount(), 1);
    EXPECT_EQ(g.GetLines()[0].height, 12);
    EXPECT_FLOAT_EQ(g.GetCharacters()[1].width, 10);
    EXPECT_EQ(g.GetVertexCount(), 12);
    EXPECT_EQ(g.GetCharacterCount(), 3);
}

TEST_F(NativeTextGeneratorTest, BestFitTrials)
{
    Font& font = MakeDejaVu();
    struct Case
    {
        std::u16string text;
        Vector2f extents;
        int32_t horizontal, vertical;
        std::vector<int32_t> trials;
    };
    const Case cases[] = {
        {u"A", {1000, 1000}, 0, 0, {14, 27, 34, 37, 39, 40, 40}},
        {u"AAAA AAAA", {1, 1}, 0, 0, {14, 12, 11, 10}},
        // Overflowing both ways there is no best fit.
        {u"AAAA AAAA", {1, 1}, 1, 1, {14}},
        // One way still fits: the height limit fails every size.
        {u"A", {1000, 1}, 1, 0, {14, 12, 11, 10}},
    };
    for (const Case& c : cases)
    {
        s_Trials.clear();
        TextGenerationSettings s = Settings(font);
        s.fontSize = 14;
        s.bestFit = true;
        s.bestFitMinSize = 10;
        s.bestFitMaxSize = 40;
        s.extents = c.extents;
        s.horizontalMode = c.horizontal;
        s.verticalMode = c.vertical;
        NativeTextGenerator g;
        EXPECT_TRUE(Populate(g, c.text, s));
        EXPECT_EQ(s_Trials, c.trials);
    }
}

TEST_F(NativeTextGeneratorTest, AnchorAndPivotPlaceTheText)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        int32_t anchor;
        Vector2f pivot;
        float x, top;
    };
    // Extents (100, 50), a 20-wide one-line text of height 12.
    const Case cases[] = {
        {0, {0, 1}, 0, 0},   {0, {0.5f, 0.5f}, -50, 25}, {4, {0.5f, 0.5f}, -10, 6},
        {8, {0, 0}, 80, 12}, {2, {1, 1}, -20, 0},        {9, {0, 1}, 0, 0},
    };
    for (const Case& c : cases)
    {
        TextGenerationSettings s = Settings(font);
        s.anchor = c.anchor;
        s.pivot = c.pivot;
        NativeTextGenerator g;
        ASSERT_TRUE(Populate(g, u"AA", s));
        EXPECT_FLOAT_EQ(g.GetCharacters()[0].cursorPosition.x, c.x) << c.anchor;
        EXPECT_FLOAT_EQ(g.GetCharacters()[0].cursorPosition.y, c.top) << c.anchor;
        EXPECT_FLOAT_EQ(g.GetLines()[0].top, c.top) << c.anchor;
        // The glyph quad: one unit in, one unit down from the line's top (y up).
        EXPECT_FLOAT_EQ(g.GetVertices()[0].position.x, c.x + 1) << c.anchor;
        EXPECT_FLOAT_EQ(g.GetVertices()[0].position.y, c.top - 1) << c.anchor;
    }
}

TEST_F(NativeTextGeneratorTest, ExtentsAndTruncation)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        bool updateBounds;
        int32_t horizontal;
        bool keep;
        float width;
        int32_t lines;
    };
    for (const Case c :
         {Case{true, 1, false, 10, 2}, Case{false, 1, false, 100.0001f, 2}, Case{true, 0, true, 100.0001f, 3}})
    {
        TextGenerationSettings s = Settings(font);
        s.updateBounds = c.updateBounds;
        s.horizontalMode = c.horizontal;
        s.keepLinesOutOfBounds = c.keep;
        s.extents = Vector2f(100, 25);
        NativeTextGenerator g;
        ASSERT_TRUE(Populate(g, u"A\nB\nC", s));
        EXPECT_FLOAT_EQ(g.GetRectExtents().x, c.width);
        EXPECT_FLOAT_EQ(g.GetRectExtents().y, 25.0001f);
        EXPECT_EQ(g.GetLineCount(), c.lines);
        EXPECT_EQ(g.GetVertexCount(), c.lines == 2 ? 16 : 24);
        EXPECT_EQ(g.GetVertices().size(), static_cast<size_t>(g.GetVertexCount()));
        EXPECT_EQ(g.GetCharacterCount(), c.lines == 2 ? 4 : 6);
    }
}

TEST_F(NativeTextGeneratorTest, NewVerticesAndFailedPopulates)
{
    Font& font = MakeStaticFont();
    NativeTextGenerator g;
    TextGenerationSettings s = Settings(font);
    s.color = ColorRGBA(1, 0, 0, 0.5f);
    ASSERT_TRUE(Populate(g, u"A", s));
    for (const UIVertex& v : g.GetVertices())
    {
        EXPECT_EQ(v.normal.z, -1);
        EXPECT_EQ(v.tangent.x, 1);
        EXPECT_EQ(v.tangent.w, -1);
        EXPECT_EQ(v.color, ColorRGBA32(255, 0, 0, 128));
    }
    s.font = nullptr;
    EXPECT_FALSE(Populate(g, u"A", s));
    EXPECT_EQ(g.GetVertexCount(), 0);
    EXPECT_EQ(g.GetCharacterCount(), 0);
    EXPECT_EQ(g.GetLineCount(), 0);
    EXPECT_EQ(g.GetVertices().size(), 8u); // the previous results stay
}

TEST_F(NativeTextGeneratorTest, HugeTextsPopulateWithinTheCut)
{
    Font& font = MakeStaticFont();
    const std::u16string text(10000000, u'A');
    NativeTextGenerator g;
    TextGenerationSettings s = Settings(font);
    s.horizontalMode = 1;
    LogCapture log;
    ASSERT_TRUE(Populate(g, text, s));
    EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), 1);
    EXPECT_EQ(g.GetCharacterCount(), 16383);
    // Room for the cut text only.
    EXPECT_LE(g.GetVertices().capacity(), static_cast<size_t>(16384 * 4 + 4));
}
