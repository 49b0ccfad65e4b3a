/*
 * Checks the text layout through Run, which lays out a string with a TextLayoutSettings and
 * returns vertices, indices by material slot, cursors, advances and lines. Tests start from Plain
 * and change the settings they are about. Most expected numbers come from the static test font: a
 * letter advances by 10, a blank by 5, and a line is 12 high. A character has four vertices even
 * when it is part of a tag, so character i starts at vertex i * 4; a text that is not cut short by
 * height ends with one more quad.
 */
#include "Runtime/Text/Tests/TextTestSupport.h"

#include <cmath>

using TextRenderingPrivate::KerningPair;

namespace
{

TextLayoutSettings Plain()
{
    TextLayoutSettings s;
    // Too high for these texts to reach, so a line is dropped only where a test lowers the limit.
    s.maxHeight = 1e30f;
    return s;
}

} // namespace

TEST_F(TextLayoutTest, EmptyTextIsOneDegenerateQuadAndOneLine)
{
    Font& font = MakeStaticFont();
    const Result r = Run(font, u"", Plain());
    EXPECT_TRUE(r.fits);
    EXPECT_EQ(r.vertexCount, 4);
    EXPECT_EQ(r.characterCount, 1);
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].height, 12);
    EXPECT_FLOAT_EQ(r.rect.width, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(r.vertices[k].position.x, r.vertices[0].position.x);
}

TEST_F(TextLayoutTest, GlyphQuadsCornersAndTextureCoordinates)
{
    Font& font = MakeStaticFont();
    const Result r = Run(font, u"AF", Plain());
    // Baseline of the first line at the ascent (9): quad rows 1 and 9.
    const float xs[4] = {1, 9, 9, 1}, ys[4] = {1, 1, 9, 9};
    const float us[4] = {0.1f, 0.4f, 0.4f, 0.1f}, vs[4] = {0.6f, 0.6f, 0.2f, 0.2f};
    // y grows downward while v falls: corner 0 is the upper left with v = 0.6, corner 3 the lower
    // left with 0.2.
    for (int k = 0; k < 4; ++k)
    {
        EXPECT_FLOAT_EQ(r.vertices[k].position.x, xs[k]);
        EXPECT_FLOAT_EQ(r.vertices[k].position.y, ys[k]);
        EXPECT_FLOAT_EQ(r.vertices[k].uv0.x, us[k]);
        EXPECT_FLOAT_EQ(r.vertices[k].uv0.y, vs[k]);
    }
    // The flipped glyph swaps the first and third coordinates.
    EXPECT_FLOAT_EQ(r.vertices[4].uv0.x, us[2]);
    EXPECT_FLOAT_EQ(r.vertices[4].uv0.y, vs[2]);
    EXPECT_FLOAT_EQ(r.vertices[6].uv0.x, us[0]);
    EXPECT_FLOAT_EQ(r.vertices[6].uv0.y, vs[0]);
    EXPECT_FLOAT_EQ(r.vertices[4].position.x, 11);
    // Two triangles a quad, (1, 2, 0) and (2, 3, 0), then the same plus 4. The end quad has
    // vertices but no indices.
    const std::vector<uint16_t> expected{1, 2, 0, 2, 3, 0, 5, 6, 4, 6, 7, 4};
    EXPECT_EQ(r.indices[0], expected);
    EXPECT_FLOAT_EQ(r.rect.width, 20);
    EXPECT_FLOAT_EQ(r.rect.y, 0);
    EXPECT_FLOAT_EQ(r.rect.height, 12);
}

TEST_F(TextLayoutTest, AlignmentPlacesTheLine)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        int32_t alignment;
        float firstCursor, rectX;
    };
    // The last line is measured up to its end, blank included.
    for (const Case c : {Case{0, 0, 0}, Case{1, -12.5f, -12.5f}, Case{2, -25, -25}, Case{5, 0, 0}})
    {
        // "AA " is 10 + 10 + 5 = 25 wide, so it starts at -12.5 when centred and at -25 when right
        // aligned. Alignment 5 is outside 0 to 2: the line stays at 0 and the rect has no width.
        TextLayoutSettings s = Plain();
        s.alignment = c.alignment;
        const Result r = Run(font, u"AA ", s);
        EXPECT_FLOAT_EQ(r.cursors[0].x, c.firstCursor) << c.alignment;
        EXPECT_FLOAT_EQ(r.rect.x, c.rectX) << c.alignment;
        EXPECT_FLOAT_EQ(r.rect.width, c.alignment <= 2 ? 25.0f : 0.0f) << c.alignment;

        // A wrapped line is measured up to its last character before the blank.
        s.maxWidth = 35;
        const Result wrapped = Run(font, u"AA AAA", s);
        // The text wraps into lines of 20 and 30, so the starts scale from the 25 above: centred,
        // -12.5 * 20 / 25 = -10, then -15.
        EXPECT_FLOAT_EQ(wrapped.cursors[0].x, c.firstCursor * 20 / 25) << c.alignment;
        EXPECT_FLOAT_EQ(wrapped.cursors[3].x, c.firstCursor * 30 / 25) << c.alignment;
    }
}

TEST_F(TextLayoutTest, TabStops)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        std::u16string text;
        int32_t tabSize;
        int32_t tabIndex;
        float advance;
        float nextX;
    };
    // A tab moves to the next multiple of the tab width, 8 * 5 = 40: from 20 it advances 20, but
    // from 40, already on a stop, a full 40.
    const Case cases[] = {
        {u"\tA", 8, 0, 40, 40},
        {u"AAAA\tA", 8, 4, 40, 80},
        {u"AA\tA", 8, 2, 20, 40},
        // No tab width: a blank without advance.
        {u"A\tA", 0, 1, 0, 10},
    };
    for (const Case& c : cases)
    {
        TextLayoutSettings s = Plain();
        s.tabSize = c.tabSize;
        const Result r = Run(font, c.text, s);
        EXPECT_EQ(r.tabWidth, c.tabSize * 5);
        EXPECT_FLOAT_EQ(r.advances[c.tabIndex], c.advance);
        EXPECT_FLOAT_EQ(r.cursors[c.tabIndex + 1].x, c.nextX);
    }
}

TEST_F(TextLayoutTest, WrappingSplitsWordsOnlyWhenNeeded)
{
    Font& font = MakeStaticFont();
    struct Case
    {
        std::u16string text;
        float width;
        bool fits;
        std::vector<int32_t> lineStarts;
    };
    // A line breaks after the blank before the word that does not fit: the first two words of "AA
    // AA AA" take 45 of 55, so line two starts at 6. A word too wide by itself is split, 3 letters
    // in 35, and that clears fits. Width 0 turns wrapping off.
    const Case cases[] = {
        {u"AAAAA", 35, false, {0, 3}},
        {u"AA AA", 35, true, {0, 3}},
        {u"AA AA AA", 55, true, {0, 6}},
        {u"AA AA", 0, true, {0}},
    };
    for (const Case& c : cases)
    {
        TextLayoutSettings s = Plain();
        s.maxWidth = c.width;
        const Result r = Run(font, c.text, s);
        EXPECT_EQ(r.fits, c.fits) << std::string(c.text.begin(), c.text.end());
        ASSERT_EQ(r.lines.size(), c.lineStarts.size());
        for (size_t l = 0; l < r.lines.size(); ++l)
        {
            EXPECT_EQ(r.lines[l].startCharacter, c.lineStarts[l]);
            // Every line starts at x = 0, one line height below the previous.
            EXPECT_FLOAT_EQ(r.cursors[c.lineStarts[l]].x, 0);
            EXPECT_FLOAT_EQ(r.lines[l].top, 12.0f * l);
            EXPECT_FLOAT_EQ(r.cursors[c.lineStarts[l]].y, 12.0f * l);
        }
    }
}

TEST_F(TextLayoutTest, HeightLimitDropsLines)
{
    Font& font = MakeStaticFont();
    for (const bool keep : {false, true})
    {
        TextLayoutSettings s = Plain();
        // Two lines take 24 and fit, a third would reach 36. fits is false either way; the flag
        // decides whether the third line is still laid out, which makes 5 characters and the end
        // quad.
        s.maxHeight = 25;
        s.keepLinesOutOfBounds = keep;
        const Result r = Run(font, u"A\nB\nC", s);
        EXPECT_FALSE(r.fits);
        EXPECT_EQ(r.lines.size(), keep ? 3u : 2u);
        EXPECT_EQ(r.vertexCount, keep ? 24 : 16);
        EXPECT_EQ(r.characterCount, keep ? 6 : 4);
    }
}

TEST_F(TextLayoutTest, KerningSpansBlanks)
{
    Font& font = MakeStaticFont();
    // A pair counts in its own order only and reaches across a blank: in "A B" the B starts at 10
    // + 5 - 2 = 13, while "BA" gets no shift.
    font.m_KerningValues = {KerningPair{'A', 'B', -2}, KerningPair{'B', 'C', 3}};
    const Result direct = Run(font, u"AB", Plain());
    EXPECT_FLOAT_EQ(direct.vertices[4].position.x, 10 - 2 + 1);
    const Result spaced = Run(font, u"A B", Plain());
    EXPECT_FLOAT_EQ(spaced.vertices[8].position.x, 15 - 2 + 1);
    const Result other = Run(font, u"BA", Plain());
    EXPECT_FLOAT_EQ(other.vertices[4].position.x, 11);
}

TEST_F(TextLayoutTest, MissingGlyphTakesItsAdvanceAndDrawsNothing)
{
    Font& font = MakeStaticFont();
    const Result r = Run(font, u"A~A", Plain());
    EXPECT_FLOAT_EQ(r.advances[1], 0);
    // The missing glyph keeps its place in the vertex array as a flat quad, so later characters
    // keep their index.
    EXPECT_FLOAT_EQ(r.vertices[4].position.x, r.vertices[5].position.x);
    EXPECT_FLOAT_EQ(r.cursors[2].x, 10);
}

TEST_F(TextLayoutTest, PaddingFreeGlyphsGrowByHalfAPixel)
{
    Font& font = MakeStaticFont();
    Texture2D& texture = Make<Texture2D>();
    // The texture's size sets the step, half a texel: 0.5 / 64 in u and 0.5 / 32 in v. Unequal
    // sides make a mix-up of the two show.
    ASSERT_TRUE(texture.InitTexture(64, 32, kTexFormatAlpha8, 0, 1, 1, 0));
    font.m_Texture = &texture;
    font.m_CharacterPadding = 0;
    const Result r = Run(font, u"A", Plain());
    EXPECT_FLOAT_EQ(r.vertices[0].position.x, 0.5f);
    EXPECT_FLOAT_EQ(r.vertices[0].position.y, 0.5f);
    EXPECT_FLOAT_EQ(r.vertices[2].position.x, 9.5f);
    EXPECT_FLOAT_EQ(r.vertices[2].position.y, 9.5f);
    EXPECT_FLOAT_EQ(r.vertices[3].uv0.x, 0.1f - 0.5f / 64);
    EXPECT_FLOAT_EQ(r.vertices[3].uv0.y, 0.2f - 0.5f / 32);
    EXPECT_FLOAT_EQ(r.vertices[1].uv0.x, 0.4f + 0.5f / 64);
    EXPECT_FLOAT_EQ(r.vertices[1].uv0.y, 0.6f + 0.5f / 32);
}

TEST_F(TextLayoutTest, TagsTakeNoRoomAndQuadsDraw)
{
    Font& font = MakeStaticFont();
    TextLayoutSettings s = Plain();
    s.richText = true;
    const Result quad = Run(font, u"<quad material=1 size=20 x=0.5 y=0 width=0.5 height=1>A", s);
    EXPECT_EQ(quad.materialCount, 2);
    ASSERT_EQ(quad.indices[1].size(), 6u);
    EXPECT_EQ(quad.indices[0].size(), 6u); // the "A"
    // The quad sits on the tag's first character. It is 20 high, its size, and 20 * 0.5 / 1 = 10
    // wide; x, y, width and height also choose the texture part.
    const UIVertex* q = quad.vertices.data();
    EXPECT_FLOAT_EQ(q[1].position.x - q[0].position.x, 10);
    EXPECT_FLOAT_EQ(q[3].position.y - q[0].position.y, 20);
    EXPECT_FLOAT_EQ(q[0].uv0.x, 0.5f);
    EXPECT_FLOAT_EQ(q[0].uv0.y, 1.0f);
    EXPECT_FLOAT_EQ(q[2].uv0.x, 1.0f);
    EXPECT_FLOAT_EQ(q[2].uv0.y, 0.0f);
    // The tag's other characters are degenerate; the "A" follows the quad.
    const size_t a = (quad.vertices.size() / 4 - 2) * 4;
    // The last quad is the end and the one before it the "A", which starts at 10, plus its own
    // margin of 1.
    EXPECT_FLOAT_EQ(quad.vertices[a].position.x, 11);
    EXPECT_EQ(quad.lines.size(), 1u);
    EXPECT_EQ(quad.lines[0].height, 24);

    // A closed colour tag colours only its word, the tags cost no width.
    const Result colour = Run(font, u"<color=#f00>A</color>B", s);
    // The opening tag is characters 0 to 11, "A" is 12, the closing tag 13 to 20 and "B" 21.
    EXPECT_EQ(colour.vertices[12 * 4].color, ColorRGBA32(255, 0, 0, 255));
    EXPECT_EQ(colour.vertices[21 * 4].color, ColorRGBA32(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(colour.vertices[21 * 4].position.x, 11);
    EXPECT_FLOAT_EQ(colour.rect.width, 20);

    // Invalid markup is laid out as text.
    const Result visible = Run(font, u"<b>A", s);
    // The bold tag is not closed, so its 3 characters count as letters of 10 and the "A" starts at
    // 30.
    EXPECT_FLOAT_EQ(visible.cursors[3].x, 30);
}

TEST_F(TextLayoutTest, MaterialSlotsOutsideTheRangeBecomeSlotZero)
{
    Font& font = MakeStaticFont();
    TextLayoutSettings s = Plain();
    s.richText = true;
    LogCapture log;
    const Result r = Run(font, u"<material=9>A</material><material=-1>B</material><material=7>C</material>", s);
    // 9 and -1 lie outside 0 to 7 and log once each; their letters share slot 0, 2 * 6 = 12
    // indices. Slot 7 is the last valid one and raises the count to 8.
    EXPECT_EQ(log.Count("Only 8 materials are allowed per TextMesh."), 2);
    EXPECT_EQ(r.materialCount, 8);
    EXPECT_EQ(r.indices[0].size(), 12u);
    EXPECT_EQ(r.indices[7].size(), 6u);
}

TEST_F(TextLayoutTest, NegativeSizeTagIsThePlainSize)
{
    // Size overrides need a dynamic font, hence DejaVu. Both -20 and 0 must fall back to the 20 of
    // the settings.
    Font& font = MakeDejaVu();
    TextLayoutSettings s = Plain();
    s.richText = true;
    s.fontSize = 20;
    const Result negative = Run(font, u"<size=-20>x</size>", s);
    const Result zero = Run(font, u"<size=0>x</size>", s);
    const Result plain = Run(font, u"x", s);
    ASSERT_EQ(negative.lines.size(), 1u);
    EXPECT_EQ(negative.lines[0].height, zero.lines[0].height);
    EXPECT_GT(negative.lines[0].height, 0);
    EXPECT_EQ(negative.lines[0].height, plain.lines[0].height);
    EXPECT_FLOAT_EQ(negative.rect.width, zero.rect.width);
    EXPECT_FLOAT_EQ(negative.rect.width, plain.rect.width);
    EXPECT_GT(negative.rect.height, 0);
}

TEST_F(TextLayoutTest, BoldTagsLayOutBoldGlyphs)
{
    Font& font = MakeDejaVu();
    TextLayoutSettings s = Plain();
    s.richText = true;
    s.fontSize = 16;
    const Result r = Run(font, u"<b>mm</b>m", s);
    Rectf boldVert, boldUv, vert, uv;
    bool flipped = false;
    font.GetCharacterRenderInfo('m', 16, 1, boldVert, boldUv, flipped, 1.0f);
    font.GetCharacterRenderInfo('m', 16, 0, vert, uv, flipped, 1.0f);
    // If both glyphs had the same u, the checks below could not tell which one was used.
    ASSERT_NE(boldUv.x, uv.x);
    // The word uses the bold glyph, the letter after the tag the regular one.
    EXPECT_FLOAT_EQ(r.vertices[3 * 4 + 3].uv0.x, boldUv.x);
    // Corner 3 holds the origin of the texture rect, and a flip swaps corners 0 and 2, so flipped
    // does not matter here.
    EXPECT_FLOAT_EQ(r.vertices[9 * 4 + 3].uv0.x, uv.x);
    const float advance = font.GetCharacterAdvance('m', 16, 1, 1.0f);
    ASSERT_GT(advance, 0);
    EXPECT_FLOAT_EQ(r.cursors[9].x, 2 * advance);
    for (const int tag : {0, 1, 2, 5, 6, 7, 8})
    {
        EXPECT_FLOAT_EQ(r.advances[tag], 0);
        EXPECT_EQ(r.vertices[tag * 4].position.x, r.vertices[tag * 4 + 2].position.x);
    }
}

TEST_F(TextLayoutTest, LongTextsAreCut)
{
    Font& font = MakeStaticFont();
    // The limit is 16383 quads with the end included: 16382 characters just fit, while 16383 would
    // need one quad more and are cut. The three lengths therefore end at the same size, within
    // reach of 16-bit indices.
    for (const int32_t length : {16382, 16383, 20000})
    {
        LogCapture log;
        const Result r = Run(font, std::u16string(static_cast<size_t>(length), u'A'), Plain());
        const bool cut = length >= 16383;
        EXPECT_EQ(log.Count("String too long for TextMeshGenerator. Cutting off characters."), cut ? 1 : 0);
        EXPECT_EQ(r.characterCount, 16383);
        EXPECT_EQ(r.vertexCount, 16383 * 4);
    }
}
