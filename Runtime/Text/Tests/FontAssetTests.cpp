/*
 * Checks how fonts are loaded, completed on awakening, written and queried. Most loading tests
 * fill a FontData, turn it into stored bytes of a chosen version with BuildFont and read them
 * through ReadConverting; the others set fields on a fresh Font directly. AwakeAfterLoad is a
 * separate step after reading, and the tests that need completed glyph entries, grid cells or
 * default names call it themselves. The round-trip tests store a font and read it into a second
 * one to compare.
 */
#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <cstdint>
#include <set>

namespace
{

using tools::font::FontData;
using tools::font::StoredCharacter;

// The default vertex rectangle is 4 wide, so a test can tell an advance taken from the record from
// one taken from the rectangle.
StoredCharacter Glyph(uint32_t index, float advance, std::array<float, 4> vert = {0, 0, 4, -6})
{
    StoredCharacter c;
    c.index = index;
    c.uv = {0.1f, 0.2f, 0.3f, 0.4f};
    c.vert = vert;
    c.advance = advance;
    return c;
}

TEST_F(FontTest, LookupCompletesStoredEntriesAndTheFirstOfEqualKeysWins)
{
    FontData data;
    data.fontSize = 12.9f; // truncated toward zero
    // An index of 0xffffffff is replaced by the entry's position in the table, so the first and
    // third glyphs become 0 and 2.
    data.characters = {Glyph(0xffffffffu, 1), Glyph(5, 2), Glyph(0xffffffffu, 3), Glyph(5, 4)};
    Font& font = ReadConverting(tools::font::BuildFont(data));
    font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    ASSERT_EQ(font.m_CharacterRects.size(), 4u);
    EXPECT_EQ(font.m_FontSize, 12);
    EXPECT_EQ(font.m_CharacterRects[0].index, 0u);
    EXPECT_EQ(font.m_CharacterRects[2].index, 2u);
    for (const CharacterInfo& info : font.m_CharacterRects)
        EXPECT_EQ(info.size, 12);
    // The keys are 0, 5 and 2. The second glyph 5 stays in the table but not in the lookup, so the
    // search below finds advance 2 and not 4.
    ASSERT_EQ(font.GetCharacterLookup().size(), 3u);
    const CharacterInfo* five = font.FindCharacter(5, 12, 0, 1.0f);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->advance, 2);
    EXPECT_EQ(font.FindCharacter(5, 12, 0, 2.0f), nullptr); // stored glyphs carry scale 1 only
}

// Case 1 works on the low byte in upper case: 0x0161 becomes 0x61, then 65, minus the start of 32
// gives 33. The byte is signed, so 0xe9 gives -23. Case 2 lowers instead ('A' to 97, minus 32 is
// 65), and the other cases only subtract the start.
TEST_F(FontTest, CharacterToIndexFollowsTheCaseConversion)
{
    struct Case
    {
        int32_t convertCase, start;
        uint32_t code;
        int32_t index;
    } cases[] = {
        {1, 32, 'a', 33}, {1, 32, 0x0161, 33},     {1, 32, 'A', 33},        {1, 0, 0xe9, -23},      {2, 32, 'A', 65},
        {2, 0, 'z', 'z'}, {0, 32, 0x0161, 0x0141}, {-2, 0, 0x4e2d, 0x4e2d}, {3, 10, 'a', 'a' - 10},
        // Offsets of a damaged file wrap instead of overflowing.
        {1, INT32_MIN, 'A', static_cast<int32_t>(65 - static_cast<int64_t>(INT32_MIN))},
        {1, INT32_MAX, 0xe9, static_cast<int32_t>(-23 - static_cast<int64_t>(INT32_MAX))},
    };
    Font& font = Make<Font>();
    for (const Case& c : cases)
    {
        font.m_ConvertCase = c.convertCase;
        font.m_AsciiStartOffset = c.start;
        EXPECT_EQ(font.CharacterToIndex(c.code), c.index) << c.convertCase << " " << c.code;
    }
}

// Before version 5 the stored descent of -7 is ignored and ascent minus line spacing is used: 12 -
// 10 = 2. Version 1 first adds 1 to the spacing, so its descent is 12 - 11 = 1.
TEST_F(FontTest, OldVersionsDeriveTheDescentAndVersionOneWidensTheLineSpacing)
{
    struct Case
    {
        int16_t version;
        float lineSpacing, descent;
    } cases[] = {{5, 10, -7}, {4, 10, 2}, {3, 10, 2}, {2, 10, 2}, {1, 11, 1}};
    for (const Case& c : cases)
    {
        FontData data;
        data.lineSpacing = 10;
        data.ascent = 12;
        data.descent = -7;
        Font& font = ReadConverting(tools::font::BuildFont(data, c.version));
        EXPECT_EQ(font.m_LineSpacing, c.lineSpacing) << c.version;
        EXPECT_EQ(font.m_Descent, c.descent) << c.version;
        EXPECT_EQ(font.m_Ascent, 12) << c.version;
    }
}

TEST_F(FontTest, GridFontOverItsTextureGetsPixelUnits)
{
    Texture2D& texture = Make<Texture2D>();
    // 256 by 128 pixels over 16 by 8 cells makes each cell 16 pixels square, and 1/16 is the pixel
    // scale expected below.
    ASSERT_TRUE(texture.InitTexture(256, 128, kTexFormatAlpha8, 0, 1, 1, 0));
    FontData data;
    data.gridFont = true;
    data.fontCountX = 16;
    data.fontCountY = 8;
    data.lineSpacing = 1;
    data.asciiStartOffset = 32;
    // Code 35 less the start offset of 32 is cell 3. Its advance is the later value times the cell
    // width: 0.25 * 16 = 4.
    data.perCharacterKerning = {{32 + 3, 0.5f}, {32 + 3, 0.25f}};
    for (int16_t version : {3, 2, 1})
    {
        Font& font = ReadConverting(tools::font::BuildFont(data, version));
        // The texture must be attached between reading and awakening, since the pixel sizes depend
        // on its dimensions.
        font.m_Texture = PPtr<Texture>(&texture);
        font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
        ASSERT_EQ(font.m_CharacterRects.size(), 128u) << version;
        EXPECT_FLOAT_EQ(font.m_PixelScale, 0.0625f);
        for (const CharacterInfo& info : font.m_CharacterRects)
        {
            EXPECT_EQ(info.vert.x, 0);
            EXPECT_EQ(info.vert.y, 0);
            EXPECT_EQ(info.vert.width, 16);
            EXPECT_EQ(info.vert.height, -16);
        }
        EXPECT_EQ(font.m_CharacterRects[0].advance, 16);
        EXPECT_EQ(font.m_CharacterRects[3].advance, 4);          // the last pair for that cell
        const CharacterInfo& cell17 = font.m_CharacterRects[17]; // column 1, row 1
        EXPECT_FLOAT_EQ(cell17.uv.x, 1.0f / 16);
        // Rows count from the top while v runs upward, so row 1 of 8 has its lower edge at 0.75.
        EXPECT_FLOAT_EQ(cell17.uv.y, 1.0f - 1.0f / 8 - 1.0f / 8);
        EXPECT_FLOAT_EQ(cell17.uv.height, 1.0f / 8);
        // Version 1 raises the stored spacing of 1 to 2 before the scaling to pixels, giving 32
        // instead of 16.
        EXPECT_FLOAT_EQ(font.m_LineSpacing, (version == 1 ? 2.0f : 1.0f) * 16);
    }
}

TEST_F(FontTest, HostileGridSizesLoadWithoutGridEntries)
{
    // 65536 * 65536 wraps to 0 in 32 bits, and -4 * -4 is a plausible 16, so checking the product
    // alone would not reject these grids.
    const std::pair<int32_t, int32_t> grids[] = {{65536, 65536}, {0, 8}, {-4, -4}, {65537, 1}};
    for (const auto& grid : grids)
    {
        LogCapture log;
        FontData data;
        data.gridFont = true;
        data.fontCountX = grid.first;
        data.fontCountY = grid.second;
        data.characters = {Glyph(1, 2)};
        Font& font = ReadConverting(tools::font::BuildFont(data, 3));
        EXPECT_EQ(font.m_CharacterRects.size(), 1u);
        // The comparison also fails for a NaN, such as a division by a zero count could produce.
        EXPECT_GE(font.m_PixelScale, 0);
        EXPECT_TRUE(log.Contains("invalid character grid")) << grid.first;
    }
}

TEST_F(FontTest, DynamicFontDropsStoredGlyphsAndWritesNone)
{
    FontData data;
    data.convertCase = Font::kDynamicConvertCase;
    data.characters = {Glyph(1, 2), Glyph(2, 3)};
    data.fontNames = {"Sans"};
    data.fontData = {1, 2, 3};
    Font& font = ReadConverting(tools::font::BuildFont(data));
    EXPECT_TRUE(font.IsDynamic());
    EXPECT_TRUE(font.m_CharacterRects.empty());
    EXPECT_EQ(font.m_FontData.size(), 3u);
    EXPECT_EQ(font.m_FontNames, std::vector<std::string>{"Sans"});

    // A glyph present in memory must not reach the stored bytes either, while the font data must.
    font.m_CharacterRects.push_back(CharacterInfo());
    Font& copy = Make<Font>();
    ReadObject(copy, StoreObject(font));
    EXPECT_TRUE(copy.m_CharacterRects.empty());
    EXPECT_EQ(copy.m_FontData.size(), 3u);

    // The type tree still has to describe the element of the array that is written empty.
    auto tree = BuildObjectTree(font);
    TypeTreeIterator rects = FindChild(tree->Root(), "m_CharacterRects");
    ASSERT_FALSE(rects.IsNull());
    TypeTreeIterator element = FindChild(rects.Children(), "data");
    ASSERT_FALSE(element.IsNull());
    EXPECT_STREQ(element.Type(), "CharacterInfo");
    ExpectChildFields(
        element,
        {{"index", "unsigned int"}, {"uv", "Rectf"}, {"vert", "Rectf"}, {"advance", "float"}, {"flipped", "bool"}});
}

TEST_F(FontTest, WrittenFontReadsBackThroughEveryReader)
{
    Font& font = Make<Font>();
    font.m_AsciiStartOffset = 32;
    font.m_LineSpacing = 14;
    font.m_FontSize = 13;
    font.m_CharacterPadding = 2;
    font.m_KerningValues = {{65, 86, -1.5f}, {86, 65, -1.25f}};
    CharacterInfo info;
    info.index = 33;
    info.advance = 7;
    info.flipped = true;
    font.m_CharacterRects = {info};
    font.m_FontNames = {"A", "B"};
    font.m_Ascent = 11;
    font.m_Descent = -3;
    font.m_FontRenderingMode = 2;

    const StoredBytes stored = StoreObject(font);
    font.m_CharacterRects.push_back(info);
    const StoredBytes twoGlyphs = StoreObject(font);
    // An index of 4 bytes, two rectangles of 16, an advance of 4 and a bool padded to 4.
    EXPECT_EQ(twoGlyphs.Size() - stored.Size(), 44u); // one CharacterInfo record
    // Removed again so that the tree, the swapped bytes and the name comparison below come from
    // the same content as the first stored bytes.
    font.m_CharacterRects.pop_back();

    auto tree = BuildObjectTree(font);
    // Kind 0 reads the bytes directly, 1 converts them through the type tree, 2 reads them with
    // swapped byte order. The direct read must also consume every byte.
    for (int kind = 0; kind < 3; ++kind)
    {
        Font& copy = Make<Font>();
        if (kind == 0)
            EXPECT_EQ(ReadObject(copy, stored), stored.Size());
        else if (kind == 1)
            ReadObjectConverting(copy, *tree, stored);
        else
        {
            const StoredBytes swapped = StoreObject(font, kTransferSwapEndianness);
            ReadObject(copy, swapped, kTransferSwapEndianness);
        }
        EXPECT_EQ(copy.m_AsciiStartOffset, 32) << kind;
        EXPECT_EQ(copy.m_FontSize, 13) << kind;
        EXPECT_EQ(copy.m_CharacterPadding, 2) << kind;
        ASSERT_EQ(copy.m_KerningValues.size(), 2u) << kind;
        EXPECT_EQ(copy.m_KerningValues[1].first, 86) << kind;
        EXPECT_EQ(copy.m_KerningValues[1].value, -1.25f) << kind;
        ASSERT_EQ(copy.m_CharacterRects.size(), 1u) << kind;
        EXPECT_EQ(copy.m_CharacterRects[0].advance, 7) << kind;
        EXPECT_TRUE(copy.m_CharacterRects[0].flipped) << kind;
        EXPECT_EQ(copy.m_FontNames, font.m_FontNames) << kind;
        EXPECT_EQ(copy.m_Descent, -3) << kind;
        EXPECT_EQ(copy.m_FontRenderingMode, 2) << kind;
    }
}

TEST_F(FontTest, OldCharacterRecordsReadTheirWidthAsTheAdvance)
{
    // A version-1 record names its advance "width"; any other version than 2
    // takes the advance from the vertex rectangle.
    FontData data;
    // The rectangle width of 5 and the advance of 9 differ, so the result shows which one was
    // used.
    data.characters = {Glyph(1, 9, {0, 0, 5, -6})};
    Font& old = ReadConverting(tools::font::BuildFont(data, 5, true));
    ASSERT_EQ(old.m_CharacterRects.size(), 1u);
    EXPECT_EQ(old.m_CharacterRects[0].advance, 5);
    Font& current = ReadConverting(tools::font::BuildFont(data, 5, false));
    EXPECT_EQ(current.m_CharacterRects[0].advance, 9);
}

TEST_F(FontTest, DynamicFontWithoutNamesLogsOnceAndUsesArial)
{
    LogCapture log;
    Font& font = Make<Font>();
    font.m_ConvertCase = Font::kDynamicConvertCase;
    font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    EXPECT_EQ(log.Count("Font does not contain font names!"), 1);
    EXPECT_EQ(font.m_FontNames, std::vector<std::string>{"Arial"});
}

TEST_F(FontTest, RemappingVisitsTheMaterialTheTextureAndEachFallbackFont)
{
    Font& font = Make<Font>();
    font.m_DefaultMaterial = PPtr<Material>(InstanceID(10));
    font.m_Texture = PPtr<Texture>(InstanceID(20));
    font.m_FallbackFonts = {PPtr<Font>(InstanceID(30)), PPtr<Font>(InstanceID(40))};
    struct Recorder : GenerateIDFunctor
    {
        std::set<InstanceID> seen;
        InstanceID GenerateInstanceID(InstanceID id, uint32_t) override
        {
            seen.insert(id);
            // Returning a changed ID lets the last check see that the result is written back: 40
            // becomes 41.
            return id + 1;
        }
    } recorder;
    PointerRemapTransfer remap(0, true);
    remap.SetGenerateIDFunctor(&recorder);
    font.TransferRemapPointers(remap);
    EXPECT_EQ(recorder.seen, (std::set<InstanceID>{10, 20, 30, 40}));
    EXPECT_EQ(font.m_FallbackFonts[1].GetInstanceID(), 41);
}

TEST_F(FontTest, TextureQueriesResolveLiveReferencesOnly)
{
    Font& font = Make<Font>();
    EXPECT_EQ(font.GetTexture(), 0);
    EXPECT_EQ(font.GetAtlasTexture(), nullptr);
    Texture2D& texture = Make<Texture2D>();
    font.m_Texture = PPtr<Texture>(&texture);
    EXPECT_EQ(font.GetTexture(), texture.GetInstanceID());
    EXPECT_EQ(font.GetAtlasTexture(), &texture);
    // No object has this ID, so the reference is set but resolves to nothing and the query reports
    // 0.
    font.m_Texture = PPtr<Texture>(InstanceID(123456));
    EXPECT_EQ(font.GetTexture(), 0);
}

TEST_F(FontTest, AwakeningRefreshesTextMeshesUnlessLoadedFromDisk)
{
    Font& font = Make<Font>();
    // The count stays at 0 only for this mode; the two other modes below each add one refresh.
    font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    EXPECT_EQ(refreshCount, 0);
    font.AwakeAfterLoad(0);
    EXPECT_EQ(refreshCount, 1);
    font.AwakeAfterLoad(4);
    EXPECT_EQ(refreshCount, 2);
}

} // namespace
