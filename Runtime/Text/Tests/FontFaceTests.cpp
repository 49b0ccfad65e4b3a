/*
 * Exercises how a font finds, opens, caches and renders its faces, with real FreeType calls over
 * the DejaVu files installed on the machine. FontFaceTest installs a system lookup that records
 * its questions in s_Asked, so tests can check which names and styles were asked for, and in what
 * order, besides the glyph that came out. Style numbers are bit sets: 1 is bold, 2 italic, 3 both.
 * The lookup, the font folders and the allocation failure mode outlive a single test, so TearDown
 * puts them back.
 */
#include "Runtime/Assets/ResourceManager.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/Tests/FontTestSupport.h"

#include "Platform/System/Fonts.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <tuple>

namespace
{

using namespace TextRenderingPrivate;

// The system font lookup over the DejaVu folder, recording each question.
std::vector<std::tuple<std::string, bool, bool>> s_Asked;

// With no matching descriptor the result stays default-constructed, which is how the font code
// learns that the system has no such face. The question is recorded before the search, so misses
// show up in s_Asked too.
SystemFontMatch LookUpDejaVu(const std::string& family, bool bold, bool italic)
{
    s_Asked.emplace_back(family, bold, italic);
    SystemFontMatch out;
    if (auto match = sys::MatchFontDescriptor(family, bold, italic))
    {
        out.fontName = match->fontName;
        out.familyName = match->family;
        out.styleName = match->style;
        out.path = match->path;
        out.bold = match->bold;
        out.italic = match->italic;
    }
    return out;
}

// Answers every family with a face of another family.
std::string s_AliasPath, s_AliasFamily;
// The bold and italic flags of the answer stay at their defaults whatever was asked; family and
// path come from the two strings above, which a test must set before its first lookup.
SystemFontMatch LookUpAlias(const std::string& family, bool bold, bool italic)
{
    s_Asked.emplace_back(family, bold, italic);
    SystemFontMatch out;
    out.familyName = s_AliasFamily;
    out.path = s_AliasPath;
    return out;
}

class FontFaceTest : public FontTest
{
protected:
    void SetUp() override
    {
        // Folders and lookup are in place before FontTest::SetUp starts the font class, and
        // s_Asked is emptied because it still holds the questions of the previous test.
        sys::SetFontFolders({kDejaVuFolder});
        s_Asked.clear();
        SetSystemFontLookup(&LookUpDejaVu, nullptr);
        FontTest::SetUp();
    }
    void TearDown() override
    {
        // The base class goes first, so fonts are destroyed and classes cleaned up while the
        // lookup they were using is still installed.
        FontTest::TearDown();
        SetSystemFontLookup(nullptr, nullptr);
        SetFreeTypeAllocationFailureForTests(0);
        sys::SetFontFolders({});
    }
    // A dynamic font without data whose metrics are set, so that waking asks
    // the system nothing.
    Font& MakeWithMetrics(std::vector<std::string> names)
    {
        Font& font = Make<Font>();
        font.m_ConvertCase = Font::kDynamicConvertCase;
        font.m_FontNames = std::move(names);
        font.m_FontSize = 16;
        font.m_Ascent = 12;
        font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
        // This also makes it a precondition that the test has asked the system nothing before
        // calling the helper; later indices into s_Asked then count from the first question of the
        // rendering.
        EXPECT_TRUE(s_Asked.empty());
        return font;
    }
    // The failure mode is set between stopping and starting, so it strikes the library's
    // initialisation and not the cleanup. Mode 1 fails the memory manager, mode 2 lets that
    // succeed and fails the library after it, and 0 fails nothing. Stopping destroys the live
    // objects, so Font references obtained earlier are dangling afterwards.
    void RestartFontClass(int failureMode)
    {
        StopClasses();
        SetFreeTypeAllocationFailureForTests(failureMode);
        StartClasses();
    }
};

TEST_F(FontFaceTest, FreeTypeMemoryGoesThroughTheFontLabelAndIsAllReturned)
{
    const std::vector<char> data = ReadFontFile("DejaVuSans.ttf");
    ASSERT_FALSE(data.empty());
    // Starting the font class may already have allocated, so the test compares with this count and
    // not with zero.
    const int64_t before = GetFreeTypeMemoryStats().totalBlocks;
    Font& font = MakeDynamic(data);
    RenderedGlyph glyph;
    EXPECT_NE(font.RenderGlyph('A', 24, 1.0f, 0, glyph), nullptr);
    const FreeTypeMemoryStats used = GetFreeTypeMemoryStats();
    EXPECT_GT(used.totalBlocks, before);
    EXPECT_GT(used.liveBlocks, 0);
    EXPECT_TRUE(used.allAligned);
    // Blocks can reach zero only once both the font's faces and the library are gone, hence the
    // full stop of the classes. They are started again below so that TearDown has classes to clean
    // up.
    StopClasses();
    EXPECT_EQ(GetFreeTypeMemoryStats().liveBlocks, 0);
    StartClasses();
}

TEST_F(FontFaceTest, LibraryFailuresAreLoggedAndLaterOpeningsFailQuietly)
{
    {
        // A scope of its own keeps the messages of mode 1 out of the second capture, which checks
        // that "memory manager" is absent.
        LogCapture log;
        RestartFontClass(1);
        EXPECT_TRUE(log.Contains("FT_Init_FreeType: cannot allocate memory manager"));
        EXPECT_TRUE(log.Contains("Could not initialize FreeType"));
        FT_Library library = nullptr;
        FT_MemoryRec_ memoryTemplate{};
        // The failure mode is still in force after the restart, so a direct call fails too and
        // must leave the library pointer null.
        EXPECT_EQ(InitFreeTypeWithEngineMemory(&library, memoryTemplate), 7);
        EXPECT_EQ(library, nullptr);
    }
    LogCapture log;
    RestartFontClass(2);
    EXPECT_FALSE(log.Contains("memory manager"));
    EXPECT_TRUE(log.Contains("Could not initialize FreeType"));
    EXPECT_FALSE(IsFreeTypeLibraryAvailable());
    // Drops the start-up messages, so the final check covers just the opening and the rendering:
    // without a library both fail and log nothing.
    log.clear();
    Font& font = MakeDynamic(ReadFontFile("DejaVuSans.ttf"));
    EXPECT_TRUE(font.faceCache.empty());
    RenderedGlyph glyph;
    EXPECT_EQ(font.RenderGlyph('A', 16, 1.0f, 0, glyph), nullptr);
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(FontFaceTest, EmbeddedFacesAreCachedUnderTheirFamilyAndStyle)
{
    {
        LogCapture log;
        // A hundred bytes of 'x' are no font: the name list stays as given, and whatever the cache
        // recorded for it must be null. The loop also accepts an empty cache.
        Font& garbage = MakeDynamic(std::vector<char>(100, 'x'));
        EXPECT_TRUE(log.Contains("Failed to load font from memory"));
        EXPECT_EQ(garbage.m_FontNames, std::vector<std::string>{"Sans"});
        for (const auto& entry : garbage.faceCache)
            EXPECT_EQ(entry.second, nullptr) << entry.first.name;
    }
    Font& regular = MakeDynamic(ReadFontFile("DejaVuSans.ttf"), {"Sans"});
    // The family read from the file is put in front of the given names. The bold font below
    // already lists its family, so there the list must not gain a duplicate.
    EXPECT_EQ(regular.m_FontNames, (std::vector<std::string>{"DejaVu Sans", "Sans"}));
    EXPECT_EQ(regular.faceCache.count(FontKey{"DejaVu Sans", 0}), 1u);
    EXPECT_GT(regular.m_Ascent, 0);
    EXPECT_GT(regular.m_LineSpacing, regular.m_Ascent);

    Font& bold = MakeDynamic(ReadFontFile("DejaVuSans-Bold.ttf"), {"DejaVu Sans"});
    EXPECT_EQ(bold.m_FontNames, (std::vector<std::string>{"DejaVu Sans"}));
    // Indexing a missing key would insert a null entry, which the two assertions below catch. Bold
    // and plain must be separate faces although the embedded data holds just the bold one.
    FT_Face boldFace = bold.faceCache[FontKey{"DejaVu Sans", 1}];
    FT_Face plainFace = bold.faceCache[FontKey{"DejaVu Sans", 0}];
    ASSERT_NE(boldFace, nullptr);
    ASSERT_NE(plainFace, nullptr);
    EXPECT_NE(boldFace, plainFace);
}

TEST_F(FontFaceTest, StyledNamesAreTriedWholeThenStrippedWithTheirStyle)
{
    Font& font = MakeWithMetrics({"DejaVu Serif Bold Italic"});
    RenderedGlyph glyph;
    EXPECT_NE(font.RenderGlyph('A', 16, 1.0f, 0, glyph), nullptr);
    // At least two, since further questions may follow the ones checked here. The style words
    // leave the name and become flags, bold 1 plus italic 2, which gives the cache key its 3.
    ASSERT_GE(s_Asked.size(), 2u);
    EXPECT_EQ(s_Asked[0], std::make_tuple(std::string("DejaVu Serif Bold Italic"), false, false));
    EXPECT_EQ(s_Asked[1], std::make_tuple(std::string("DejaVu Serif"), true, true));
    EXPECT_EQ(font.faceCache.count(FontKey{"DejaVu Serif", 3}), 1u);
}

TEST_F(FontFaceTest, AStyledFaceLackingTheCharacterRetriesThePlainStyle)
{
    Font& font = MakeWithMetrics({"DejaVu Sans"});
    RenderedGlyph glyph;
    // Style 2 is asked for first, then style 0; as neither face has the character, the result is
    // null with zero advance and width.
    EXPECT_EQ(font.RenderGlyph(0x4e2d, 16, 1.0f, 2, glyph), nullptr); // a CJK code DejaVu lacks
    ASSERT_GE(s_Asked.size(), 2u);
    EXPECT_EQ(s_Asked[0], std::make_tuple(std::string("DejaVu Sans"), false, true));
    EXPECT_EQ(s_Asked[1], std::make_tuple(std::string("DejaVu Sans"), false, false));
    EXPECT_EQ(glyph.advance, 0);
    EXPECT_EQ(glyph.width, 0);
}

TEST_F(FontFaceTest, AliasedFamiliesShareTheScannedEntryOrRecordEmptyOnes)
{
    SetSystemFontLookup(&LookUpAlias, nullptr);
    s_AliasPath = std::string(kDejaVuFolder) + "DejaVuSansMono.ttf";
    s_AliasFamily = "DejaVu Sans Mono";
    FaceCache cache;
    EXPECT_NE(LoadSystemFace(cache, FontKey{"First", 0}), nullptr);  // scans, then copies the entry
    EXPECT_NE(LoadSystemFace(cache, FontKey{"Second", 0}), nullptr); // already scanned: copied again
    // The path still leads to the Mono file, but that file has no family of this name, so the scan
    // yields nothing for "Third" and both names are remembered as empty.
    s_AliasFamily = "Elsewhere";
    EXPECT_EQ(LoadSystemFace(cache, FontKey{"Third", 0}), nullptr);
    const size_t asked = s_Asked.size();
    // A fresh cache holds no faces, so these answers have to come from the table shared between
    // caches. The count stays at 3: one question each for First, Second and Third.
    FaceCache other;
    EXPECT_EQ(LoadSystemFace(other, FontKey{"Third", 0}), nullptr);
    EXPECT_EQ(LoadSystemFace(other, FontKey{"Elsewhere", 0}), nullptr); // stored empty with it
    EXPECT_NE(LoadSystemFace(other, FontKey{"First", 0}), nullptr);
    EXPECT_EQ(s_Asked.size(), asked); // the table answers
    EXPECT_EQ(asked, 3u);
    // Faces opened into these local caches belong to no font, so nothing else would close them
    // before the library is shut down.
    CloseFaces(cache);
    CloseFaces(other);
}

TEST_F(FontFaceTest, RenderingModesSelectTheLoadFlags)
{
    const std::pair<int32_t, int32_t> modes[] = {
        {0, FT_LOAD_NO_HINTING}, {1, FT_LOAD_DEFAULT}, {2, FT_LOAD_TARGET_MONO}, {3, FT_LOAD_NO_HINTING}};
    for (const auto& mode : modes)
        EXPECT_EQ(GetFreeTypeLoadFlags(mode.first), mode.second);
    LogCapture log;
    // A mode outside 0 to 3 is logged and treated like mode 0.
    EXPECT_EQ(GetFreeTypeLoadFlags(7), FT_LOAD_NO_HINTING);
    EXPECT_TRUE(log.Contains("Unknown font rendering mode."));
}

TEST_F(FontFaceTest, GlyphsRenderWithTheirPlacementAndSyntheticStyles)
{
    Font& font = MakeDynamic(ReadFontFile("DejaVuSans.ttf"), {"DejaVu Sans"});
    RenderedGlyph plain, bold, italic, space, mono;
    const uint8_t* rows = font.RenderGlyph('H', 32, 1.0f, 0, plain);
    ASSERT_NE(rows, nullptr);
    EXPECT_GT(plain.width, 10);
    EXPECT_GT(plain.rows, 20);
    EXPECT_GE(plain.pitch, plain.width);
    // The quad runs downwards from its top edge, so its height is negative: 23 rows of pixels give
    // -23.
    EXPECT_EQ(plain.vert.height, -static_cast<float>(plain.rows));
    EXPECT_EQ(plain.advance, std::floor(plain.advance));
    ASSERT_NE(font.RenderGlyph('H', 32, 1.0f, 1, bold), nullptr);
    EXPECT_GT(bold.width, plain.width);
    ASSERT_NE(font.RenderGlyph('H', 32, 1.0f, 2, italic), nullptr);
    EXPECT_GT(italic.width, plain.width);
    RenderedGlyph half;
    // A pixel scale of 2 doubles the bitmap and halves the units. If the plain glyph is 24 wide,
    // this one has about 48 pixels and still a vert.width near 24; the tolerance absorbs rounding
    // at the edges.
    ASSERT_NE(font.RenderGlyph('H', 32, 2.0f, 0, half), nullptr);
    EXPECT_NEAR(half.vert.width, plain.width, 2.0f); // twice the pixels at half the units

    // A null result alone does not mean failure: a space has no pixels, but its advance is filled
    // in.
    EXPECT_EQ(font.RenderGlyph(' ', 32, 1.0f, 0, space), nullptr);
    EXPECT_GT(space.advance, 0);

    // Read at each rendering, so the font need not be awoken again.
    font.m_FontRenderingMode = 2;
    const uint8_t* bits = font.RenderGlyph('H', 32, 1.0f, 0, mono);
    ASSERT_NE(bits, nullptr);
    bool sawInk = false;
    for (int32_t y = 0; y < mono.rows; ++y)
        for (int32_t x = 0; x < mono.width; ++x)
        {
            // Monochrome output is also one byte per pixel, either 0 or 255, with rows pitch bytes
            // apart. The sawInk flag keeps an entirely blank bitmap from passing.
            const uint8_t v = bits[y * mono.pitch + x];
            EXPECT_TRUE(v == 0 || v == 255) << int(v);
            sawInk = sawInk || v == 255;
        }
    EXPECT_TRUE(sawInk);
}

TEST_F(FontFaceTest, FallbackNamesEndWithThePlatformListAndLastResort)
{
    // Static, so that the lambda below can use it without a capture; the null entry ends the list.
    static const char* const platform[] = {"Platform One", "Platform Two", nullptr};
    StopClasses();
    SetSystemFontLookup(&LookUpDejaVu, [] { return static_cast<const char* const*>(platform); });
    StartClasses();
    const std::vector<std::string>& names = GetFallbackFontNames();
    // Nine built-in names at 0 to 8, two platform names at 9 and 10, and LastResort at 11 make 12.
    ASSERT_EQ(names.size(), 12u);
    EXPECT_EQ(names.front(), "Arial");
    EXPECT_EQ(names[8], "Nirmala UI");
    EXPECT_EQ(names[9], "Platform One");
    EXPECT_EQ(names.back(), "LastResort");
}

} // namespace

namespace
{

// Font files store numbers high byte first. The casts to uint8_t matter where char is signed,
// since a byte such as 0x80 would otherwise be sign-extended and spoil the high half. Bytes 01 02
// give 258. The index at + 1 must lie inside the data.
uint16_t ReadBig16(const std::vector<char>& d, size_t at)
{
    return static_cast<uint16_t>((static_cast<uint8_t>(d[at]) << 8) | static_cast<uint8_t>(d[at + 1]));
}

// The face with its family names renamed to an unused name id, so that
// FreeType finds no family name.
std::vector<char> WithoutFamilyName(std::vector<char> font)
{
    const uint16_t tables = ReadBig16(font, 4);
    for (uint16_t t = 0; t < tables; ++t)
    {
        // The table directory starts at byte 12 with 16 bytes per entry: the tag first, then the
        // table's offset as 32 bits at byte 8.
        const size_t entry = 12 + 16u * t;
        if (std::string(font.data() + entry, 4) != "name")
            continue;
        const size_t table = (static_cast<size_t>(ReadBig16(font, entry + 8)) << 16) | ReadBig16(font, entry + 10);
        const uint16_t count = ReadBig16(font, table + 2);
        for (uint16_t r = 0; r < count; ++r)
        {
            // Name records are 12 bytes each after a 6-byte header, with the name id at byte 6 of
            // the record. For record 2 that is table + 6 + 24 + 6 = table + 36.
            const size_t id = table + 6 + 12u * r + 6;
            const uint16_t nameID = ReadBig16(font, id);
            // These ids hold the family, the typographic family and the WWS family. Overwriting
            // just the id, in place, leaves the file's offsets and lengths valid.
            if (nameID == 1 || nameID == 16 || nameID == 21)
            {
                font[id] = 0;
                font[id + 1] = static_cast<char>(250);
            }
        }
    }
    return font;
}

TEST_F(FontFaceTest, AFaceWithoutFamilyNameIsListedUnderAPlaceholder)
{
    Font& font = MakeDynamic(WithoutFamilyName(ReadFontFile("DejaVuSans.ttf")), {"Sans"});
    // The placeholder is treated like a real family name: it goes in front of the list and keys
    // the cache. It is compared letter for letter, spelling included.
    EXPECT_EQ(font.m_FontNames, (std::vector<std::string>{"Unreadeable font name.", "Sans"}));
    EXPECT_EQ(font.faceCache.count(FontKey{"Unreadeable font name.", 0}), 1u);
}

TEST_F(FontFaceTest, TheBuiltinArialIsTheLastFaceSource)
{
    FakePersistentManager persistent;
    InitializeBuiltinResources();
    const InstanceID arialID = GetBuiltinResourceManager().GetResourceInstanceID(Font::kClassID, "Arial.ttf");
    ASSERT_NE(arialID, 0);
    // Producing the font under the id the built-in manager gives for "Arial.ttf" makes it the
    // object the fallback will find. Its data is a monospaced face, which lets the test recognise
    // it by its advances.
    auto* arial = static_cast<Font*>(Object::Produce(Font::kClassID, arialID, kMemBaseObject, kCreateObjectDefault));
    arial->m_ConvertCase = Font::kDynamicConvertCase;
    arial->m_FontData = ReadFontFile("DejaVuSansMono.ttf");
    arial->m_FontNames = {"Arial"};
    arial->m_FontSize = 16;
    arial->AwakeAfterLoad(Font::kAwakeLoadedFromDisk);

    SetSystemFontLookup(nullptr, nullptr); // no system face at all
    Font& font = MakeWithMetrics({"Nowhere"});
    RenderedGlyph glyph;
    EXPECT_NE(font.RenderGlyph('A', 16, 1.0f, 0, glyph), nullptr);
    RenderedGlyph narrow;
    EXPECT_NE(font.RenderGlyph('i', 16, 1.0f, 0, narrow), nullptr);
    EXPECT_EQ(glyph.advance, narrow.advance); // the built-in font's monospaced face
    // The face stays with the built-in font and is not entered in the borrowing font's cache.
    EXPECT_TRUE(font.faceCache.empty());
    // The objects go before the built-in resources, and both before the local persistent manager
    // leaves scope, which happens ahead of TearDown.
    DestroyLiveObjects();
    DestroyBuiltinResources();
}

} // namespace
