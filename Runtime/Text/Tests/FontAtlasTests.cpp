/*
 * Checks the glyph atlas of dynamic fonts: how glyphs are placed, uploaded, grown, rebuilt and
 * found again. The fixture installs a device that records each sub-region upload and replays it
 * into a byte image, and MakeAtlasFont wakes a DejaVu Sans font over a fresh texture. A test then
 * usually clears the recorded uploads, caches some text and compares the font's rectangles and
 * character table with what reached the device. Rebuild notifications are collected by font name
 * in a list shared by the tests. The golden test depends on exact rasterizer output, the others on
 * sizes and relations.
 */
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Text/FontFaces.h"
#include "Runtime/Text/Tests/FontTestSupport.h"
#include "Runtime/Text/TextFormatChange.h"

#include "Platform/System/Fonts.h"

#include <chrono>
#include <tuple>

namespace
{

using namespace TextRenderingPrivate;

// One recorded sub-region upload. The size is in bytes, and with one byte per pixel it has to
// equal width times height.
struct Upload
{
    int32_t x, y, width, height;
    size_t size;
    int32_t colorSpace;
};

// Records every sub-region upload and whether one left the atlas texture.
class AtlasDevice : public RecordingGfxDevice
{
public:
    // The base class records the call first, so its call list stays complete. The checks here need
    // atlas to be set.
    void UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t size, int32_t mip, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t format, int32_t colorSpace) override
    {
        RecordingGfxDevice::UploadTextureSubData2D(texture, data, size, mip, x, y, width, height, format, colorSpace);
        uploads.push_back(Upload{x, y, width, height, size, colorSpace});
        // An upload at the origin is taken as the start of a fresh atlas: the image is emptied and
        // takes the texture's current size. Glyph uploads do not begin there, because a border
        // pixel precedes them.
        if (atlas != nullptr && x == 0 && y == 0)
            pixels.assign(static_cast<size_t>(atlas->GetDataWidth()) * atlas->GetDataHeight(), 0);
        // Only uploads that fit are copied, row by row from tightly packed data, so a misplaced
        // one cannot write past the image and is reported through outside instead.
        if (atlas != nullptr && !pixels.empty() && x >= 0 && y >= 0 && x + width <= atlas->GetDataWidth() &&
            y + height <= atlas->GetDataHeight())
            for (int32_t row = 0; row < height; ++row)
                std::copy_n(data + static_cast<size_t>(row) * width, width,
                            pixels.data() + static_cast<size_t>(y + row) * atlas->GetDataWidth() + x);
        if (atlas != nullptr && (x < 0 || y < 0 || x + width > atlas->GetDataWidth() ||
                                 y + height > atlas->GetDataHeight() || size != static_cast<size_t>(width) * height))
            outside = true;
    }
    std::vector<Upload> uploads;
    // The atlas as the uploads left it.
    std::vector<uint8_t> pixels;
    // Not owned. MakeAtlasFont points it at the newest font's texture and uploads are not matched
    // by texture ID, so the tests that read pixels or outside use a single font.
    Texture2D* atlas = nullptr;
    // Once set it stays set, so one check at the end of a test covers every upload before it.
    bool outside = false;
};

// Font names in the order of their rebuild notifications. It lies outside the fixture because the
// observer captures nothing.
std::vector<std::string> s_Notified;

class FontAtlasTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        SetGfxDevice(&device);
        savedMax = GetGraphicsCaps().maxTextureSize;
        // A fixed limit keeps the atlas growth independent of the graphics capabilities found at
        // start; TearDown puts the saved value back.
        GetGraphicsCaps().maxTextureSize = 4096;
        s_Notified.clear();
        SetTextureRebuiltObserver([](Font& font) { s_Notified.push_back(font.GetName()); });
    }
    void TearDown() override
    {
        // The observer goes first, so nothing is recorded during tear-down. The base tear-down
        // then still runs with this device installed, and the device is detached last, before the
        // fixture that owns it is destroyed.
        SetTextureRebuiltObserver(nullptr);
        FontTest::TearDown();
        GetGraphicsCaps().maxTextureSize = savedMax;
        SetGfxDevice(nullptr);
    }
    // A dynamic DejaVu Sans font with its own atlas texture, woken as loaded.
    Font& MakeAtlasFont(const char* name, int32_t size = 16, int32_t awakeMode = Font::kAwakeLoadedFromDisk)
    {
        Texture2D& texture = Make<Texture2D>();
        // Set before the awakening below, because that already builds the atlas and sends the
        // first uploads.
        device.atlas = &texture;
        Font& font = Make<Font>();
        font.SetName(name);
        font.m_ConvertCase = Font::kDynamicConvertCase;
        font.m_FontData = ReadFontFile("DejaVuSans.ttf");
        font.m_FontNames = {"DejaVu Sans"};
        font.m_FontSize = size;
        font.m_Texture = PPtr<Texture>(&texture);
        font.AwakeAfterLoad(awakeMode);
        return font;
    }
    static std::vector<uint16_t> Text(const char* text)
    {
        // Each char becomes one UTF-16 unit without a terminator, so the literals have to be
        // ASCII.
        return std::vector<uint16_t>(text, text + std::strlen(text));
    }

    AtlasDevice device;
    int32_t savedMax = 0;
};

// Mode 0 both notifies and refreshes the text meshes, mode 1 only notifies, and mode 4 only
// refreshes.
TEST_F(FontAtlasTest, WakingADynamicFontBuildsItsAtlasAndNotifiesByMode)
{
    struct Case
    {
        int32_t mode;
        size_t notified;
        int refreshes;
    } cases[] = {{0, 1, 1}, {1, 1, 0}, {4, 0, 1}};
    for (const Case& c : cases)
    {
        // Making a font already adds to both counters, so they are cleared before each awakening.
        s_Notified.clear();
        refreshCount = 0;
        Font& font = MakeAtlasFont("Woken", 16, c.mode);
        EXPECT_EQ(s_Notified.size(), c.notified) << c.mode;
        EXPECT_EQ(refreshCount, c.refreshes) << c.mode;
        Texture2D* atlas = font.GetAtlasTexture();
        ASSERT_NE(atlas, nullptr);
        EXPECT_EQ(atlas->GetDataWidth(), 256);
        EXPECT_EQ(atlas->GetDataHeight(), 256);
        EXPECT_EQ(font.pageSize, 128u); // 8 x the font size
        // The glyphs live on the device only: the texture's own update sends
        // no CPU data over them.
        EXPECT_TRUE(atlas->IsWrittenOnDevice());
        const auto fullUploads = [&]
        {
            // Finding the prefix at position 0 means "starts with"; the blank in it keeps longer
            // call names out of the count.
            return std::count_if(device.calls.begin(), device.calls.end(),
                                 [](const std::string& call) { return call.rfind("UploadTexture2D ", 0) == 0; });
        };
        const auto before = fullUploads();
        // At least one full upload created the texture. Without this check, the equal counts below
        // could mean that no such call is ever recorded.
        EXPECT_GE(before, 1);
        atlas->UpdateImageData();
        EXPECT_EQ(fullUploads(), before);
    }
}

TEST_F(FontAtlasTest, ControlCharactersCacheNothing)
{
    Font& font = MakeAtlasFont("Control");
    std::vector<uint16_t> text;
    for (uint16_t c = 0; c < 32; ++c)
        text.push_back(c);
    // Drops the uploads made while awakening, so the list shows only what the control characters
    // cause.
    device.uploads.clear();
    EXPECT_TRUE(font.CacheFontForText(text.data(), static_cast<int32_t>(text.size()), 0, 0, nullptr, 1.0f));
    EXPECT_TRUE(font.m_CharacterRects.empty());
    EXPECT_TRUE(device.uploads.empty());
    EXPECT_TRUE(font.HasCharacter(32, 0, 0)); // dynamic: any printable code
    EXPECT_FALSE(font.HasCharacter(31, 0, 0));
}

TEST_F(FontAtlasTest, TheFirstGlyphTakesTheCornerOfTheFirstPage)
{
    Font& font = MakeAtlasFont("First");
    RenderedGlyph glyph;
    // Rendering the glyph directly gives its size without touching the atlas, so the expected
    // rectangle does not depend on one FreeType release.
    ASSERT_NE(font.RenderGlyph('H', 16, 1.0f, 0, glyph), nullptr);
    // A glyph wider than tall would be stored turned, and the widths and heights below would be
    // swapped.
    ASSERT_LE(glyph.width, glyph.rows);
    device.uploads.clear();
    const std::vector<uint16_t> text = Text("H");
    ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 0, nullptr, 1.0f));
    ASSERT_EQ(font.usedRects.size(), 1u);
    const AtlasRect r = font.usedRects[0];
    EXPECT_EQ(r.x, 0);
    EXPECT_EQ(r.y, 0);
    // One border pixel on each side adds 2 to both dimensions; the upload itself starts at (1, 1),
    // inside that border.
    EXPECT_EQ(r.width, glyph.width + 2);
    EXPECT_EQ(r.height, glyph.rows + 2);
    // A rectangle placed at the origin leaves two candidates, the corner to its right and the one
    // at its other end. The set is ordered by closeness to the origin, so the first has the
    // smaller x + y.
    ASSERT_EQ(font.freePositions.size(), 2u);
    EXPECT_EQ(font.freePositions.begin()->x + font.freePositions.begin()->y, std::min(r.width, r.height));
    EXPECT_EQ(font.freePositions.count(FreePosition{r.width, 0}), 1u);
    EXPECT_EQ(font.freePositions.count(FreePosition{0, r.height}), 1u);
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].x, 1);
    EXPECT_EQ(device.uploads[0].y, 1);
    EXPECT_EQ(device.uploads[0].width, glyph.width);
    EXPECT_EQ(device.uploads[0].height, glyph.rows);

    Rectf vert, uv;
    // Starts as true so that the check below proves the call writes it.
    bool flipped = true;
    font.GetCharacterRenderInfo('H', 0, 0, vert, uv, flipped, 1.0f);
    EXPECT_FALSE(flipped);
    EXPECT_FLOAT_EQ(uv.width, (glyph.width + 2) / 256.0f);
    // The height is negative because the glyph is stored upside down relative to v. The texture
    // and vertex rectangles both include the border.
    EXPECT_FLOAT_EQ(uv.height, -(glyph.rows + 2) / 256.0f);
    EXPECT_FLOAT_EQ(vert.width, glyph.vert.width + 2);
    EXPECT_EQ(font.GetCharacterAdvance('H', 0, 0, 1.0f), glyph.advance);
    EXPECT_EQ(font.GetCharacterAdvance('H', 0, 1, 1.0f), 0); // bold is not cached yet
}

// The characters of a text are cached at the size and style its format
// changes give them; the tags' own characters need no glyphs.
TEST_F(FontAtlasTest, FormatChangesSetTheSizeAndStyleOfTheCachedGlyphs)
{
    using Change = TextFormatChange;
    // Also used for closing records, by adding the closing flag.
    const auto opening = [](int32_t start, int32_t length, int32_t flags, int32_t size = 0)
    {
        Change c;
        c.start = start;
        c.length = length;
        c.flags = flags;
        c.size = size;
        return c;
    };
    // In the first case "c" stands at index 4, after the opening record that covers 1 to 3, and is
    // bold; "d" at 9 follows the closing record and is plain again. Styles are 1 for bold and 2
    // for italic.
    struct Case
    {
        const char* text;
        std::vector<Change> changes;
        // (character, size, style) of every glyph cached, in index order.
        std::vector<std::tuple<char, int32_t, int32_t>> cached;
    } cases[] = {
        {"a<b>c</b>d", {opening(1, 3, kTextFormatBold), opening(5, 4, kTextFormatBold | kTextFormatClosing)},
         {{'a', 16, 0}, {'c', 16, 1}, {'d', 16, 0}}},
        {"<i><size=30>x</size></i>y",
         {opening(0, 3, kTextFormatItalic), opening(3, 9, kTextFormatSize, 30),
          opening(13, 7, kTextFormatSize | kTextFormatClosing), opening(20, 4, kTextFormatItalic | kTextFormatClosing)},
         {{'x', 30, 2}, {'y', 16, 0}}},
        // A size of 0 is the font's own; sizes are capped at 500.
        {"<size=0>p<size=900>A", {opening(0, 8, kTextFormatSize, 0), opening(9, 10, kTextFormatSize, 900)},
         {{'A', 500, 0}, {'p', 16, 0}}},
        // A closing record with nothing open keeps the call's own format;
        // a tag running past the end leaves nothing after it.
        {"m</b>n<b", {opening(1, 4, kTextFormatBold | kTextFormatClosing), opening(6, 40, kTextFormatBold)},
         {{'m', 16, 0}, {'n', 16, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new font for each case, so its lookup holds only the glyphs of that text.
        Font& font = MakeAtlasFont("Formats");
        const std::vector<uint16_t> text = Text(c.text);
        ASSERT_TRUE(font.CacheFontForText(text.data(), static_cast<int32_t>(text.size()), 0, 0, &c.changes, 1.0f));
        std::vector<std::tuple<char, int32_t, int32_t>> cached;
        for (const CharacterInfo& info : font.GetCharacterLookup())
            cached.emplace_back(static_cast<char>(info.index), info.size, info.style);
        // Sorted by character, then size and style, to match the expected lists; 'A' therefore
        // comes before 'p' although the text has them the other way round.
        std::sort(cached.begin(), cached.end());
        EXPECT_EQ(cached, c.cached);
    }
}

TEST_F(FontAtlasTest, WideGlyphsAreStoredTurned)
{
    Font& font = MakeAtlasFont("Wide");
    RenderedGlyph glyph;
    ASSERT_NE(font.RenderGlyph(0x2014, 16, 1.0f, 0, glyph), nullptr); // an em dash
    // The test means something only for a glyph wider than tall, which an em dash is.
    ASSERT_GT(glyph.width, glyph.rows);
    device.uploads.clear();
    const uint16_t dash = 0x2014;
    ASSERT_TRUE(font.CacheFontForText(&dash, 1, 0, 0, nullptr, 1.0f));
    ASSERT_EQ(device.uploads.size(), 1u);
    EXPECT_EQ(device.uploads[0].width, glyph.rows); // the texture holds it rows-wide
    EXPECT_EQ(device.uploads[0].height, glyph.width);
    ASSERT_EQ(font.m_CharacterRects.size(), 1u);
    EXPECT_TRUE(font.m_CharacterRects[0].flipped);
    // The border is added after turning, so the atlas rectangle's width comes from the glyph's
    // rows.
    EXPECT_EQ(font.usedRects[0].width, glyph.rows + 2);
}

TEST_F(FontAtlasTest, AtlasGrowsOneSideAtATime)
{
    Font& font = Make<Font>();
    // From 256 by 256 the height doubles first, then the width catches up, so the sides never
    // differ by more than a factor of two.
    const std::pair<uint32_t, uint32_t> sizes[] = {{256, 512}, {512, 512}, {512, 1024}, {1024, 1024}};
    for (const auto& size : sizes)
    {
        font.GrowAtlas(10);
        EXPECT_EQ(font.atlasWidth, size.first);
        EXPECT_EQ(font.atlasHeight, size.second);
    }
    EXPECT_EQ(font.pageSize, 64u); // the smallest power of two at least 4 x 10
    // A size of 0 asks for no larger page and must not reduce the existing one.
    font.GrowAtlas(0);
    EXPECT_EQ(font.pageSize, 64u);
}

TEST_F(FontAtlasTest, TheTextureLimitIsLoggedAndLaterUploadsStayInside)
{
    Font& font = MakeAtlasFont("Limited");
    // Lowered only after the font was woken, so its texture is already 256 wide and larger than
    // the new limit.
    GetGraphicsCaps().maxTextureSize = 128;
    LogCapture log;
    EXPECT_FALSE(font.ResetGlyphAtlas());
    EXPECT_TRUE(log.Contains("Failed to update dynamic font (Limited) texture; all the needed characters do not fit "
                             "onto a single texture (max size 128). Try using less text or a smaller font size."));
    // After the failure the font plans with 128 by 128 while the texture still has 256. The next
    // caching call has to bring the two together before it uploads.
    EXPECT_EQ(font.atlasWidth, 128u);
    EXPECT_EQ(font.atlasHeight, 128u);
    EXPECT_EQ(font.GetAtlasTexture()->GetDataWidth(), 256); // the texture is as it was
    device.uploads.clear();
    const std::vector<uint16_t> text = Text("Wg");
    EXPECT_TRUE(font.CacheFontForText(text.data(), 2, 0, 0, nullptr, 1.0f));
    EXPECT_FALSE(device.outside);
    EXPECT_EQ(font.GetAtlasTexture()->GetDataWidth(), 128);
    EXPECT_FALSE(font.IsAtlasStale());
}

TEST_F(FontAtlasTest, HostileTextsFailInBoundedTime)
{
    Font& font = MakeAtlasFont("Hostile");
    // 16382 different codes from 32 upward, at size 500 far more than a 4096 by 4096 atlas can
    // hold. The call must give up at the limit rather than keep growing or rebuilding.
    std::vector<uint16_t> text;
    for (uint32_t c = 32; text.size() < 16382; ++c)
        text.push_back(static_cast<uint16_t>(c));
    LogCapture log;
    EXPECT_FALSE(font.CacheFontForText(text.data(), static_cast<int32_t>(text.size()), 500, 0, nullptr, 1.0f));
    EXPECT_TRUE(log.Contains("(max size 4096)"));
    EXPECT_EQ(font.atlasWidth, 4096u);
    EXPECT_EQ(font.atlasHeight, 4096u);
    EXPECT_FALSE(device.outside);
    // Negative, zero and oversized values. The return value is left open, since the atlas has just
    // overflowed; only uploads outside the texture count as a failure.
    for (int32_t size : {-5, 0, 1, 501, 100000})
    {
        const std::vector<uint16_t> small = Text("ab");
        font.CacheFontForText(small.data(), 2, size, 3, nullptr, 1.0f);
        EXPECT_FALSE(device.outside) << size;
    }
}

TEST_F(FontAtlasTest, RebuildsNotifyOnceFromTheOutermost)
{
    Font& outer = MakeAtlasFont("Outer", 200);
    Font& inner = MakeAtlasFont("Inner", 200);
    // Static so that the lambda below can reach the inner font without a capture.
    static Font* s_Inner = nullptr;
    s_Inner = &inner;
    // Makes the refresh after the outer font's rebuild cache text in the inner font, whose own
    // rebuild then runs nested in the outer one.
    SetRefreshAllTextMeshesFunction(
        []
        {
            ++refreshCount;
            const std::vector<uint16_t> text = Text("MW");
            s_Inner->CacheFontForText(text.data(), 2, 0, 0, nullptr, 1.0f);
        });
    // Cleared after both fonts are made, since waking them also notifies.
    s_Notified.clear();
    refreshCount = 0;
    const std::vector<uint16_t> text = Text("MW");
    EXPECT_TRUE(outer.CacheFontForText(text.data(), 2, 0, 0, nullptr, 1.0f));
    EXPECT_GE(refreshCount, 2); // the outer's refresh and the inner's own
    // The inner font is rebuilt as well, as the refresh count shows, yet only the outermost
    // rebuild may notify.
    EXPECT_EQ(s_Notified, std::vector<std::string>{"Outer"});
    // Two glyphs at size 200 need more than the initial atlas, which confirms that a rebuild took
    // place.
    EXPECT_GT(outer.atlasWidth * outer.atlasHeight, 256u * 256u);
}

TEST_F(FontAtlasTest, UploadsCarryTheTexturesColourSpaceOnlyInLinear)
{
    auto* settings = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    settings->ResetToDefaults();
    SetManagerInContext(ManagerContext::kPlayerSettings, settings);
    SetSRGBSupportFunction([] { return true; });
    for (int32_t space : {0, 1})
    {
        settings->m_ActiveColorSpace = space;
        // Confirms that the setting took effect; otherwise both rounds could run in the same
        // colour space.
        ASSERT_EQ(GetActiveColorSpace(), space);
        Font& font = MakeAtlasFont("Spaces");
        // The texture stores 1 in both rounds, so a different value in the upload can only come
        // from the active colour space.
        font.GetAtlasTexture()->SetStoredColorSpaceNoDirty(1);
        device.uploads.clear();
        const std::vector<uint16_t> text = Text("Q");
        ASSERT_TRUE(font.CacheFontForText(text.data(), 1, 0, 0, nullptr, 1.0f));
        ASSERT_EQ(device.uploads.size(), 1u);
        EXPECT_EQ(device.uploads[0].colorSpace, space) << space;
    }
    // Managers and support functions are global, so they are removed before the next test.
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    SetSRGBSupportFunction(nullptr);
}

TEST_F(FontAtlasTest, ARebuildKeepsOnlyTheGlyphsOfTheCurrentFrame)
{
    // The clock stands still; the test relies on the frame count, which Update advances.
    TimeManager::SetRealtimeFunction([] { return 1.0; });
    auto* time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
    SetManagerInContext(ManagerContext::kTimeManager, time);
    time->ResetTime();
    time->Update();
    Font& font = MakeAtlasFont("Frames");
    const std::vector<uint16_t> earlier = Text("abc");
    ASSERT_TRUE(font.CacheFontForText(earlier.data(), 3, 0, 0, nullptr, 1.0f));
    time->Update();
    // Without a new frame, "abc" would count as current and survive the rebuild, and the test
    // would prove nothing.
    ASSERT_NE(time->GetFrameCount(), font.m_CharacterRects[0].lastUsedFrame);
    const std::vector<uint16_t> now = Text("XYZ");
    ASSERT_TRUE(font.CacheFontForText(now.data(), 3, 0, 0, nullptr, 1.0f));
    s_Notified.clear();
    const std::vector<uint16_t> large = Text("MNOPQRS"); // more than the atlas holds at this size
    ASSERT_TRUE(font.CacheFontForText(large.data(), 7, 120, 0, nullptr, 1.0f));
    EXPECT_EQ(s_Notified.size(), 1u); // it was rebuilt
    // "abc" was last used in the previous frame and is dropped; "XYZ" was cached in this frame and
    // is placed again beside the new large glyphs.
    EXPECT_FALSE(font.IsCharacterCached('a', 0, 0, 1.0f));
    EXPECT_TRUE(font.IsCharacterCached('X', 0, 0, 1.0f));
    EXPECT_TRUE(font.IsCharacterCached('M', 120, 0, 1.0f));
    SetManagerInContext(ManagerContext::kTimeManager, nullptr);
    TimeManager::SetRealtimeFunction(nullptr);
}

// FNV-1a over the atlas bytes.
uint64_t HashBytes(const std::vector<uint8_t>& bytes)
{
    // The 64-bit offset basis and prime. The byte is mixed in before the multiplication, and the
    // unsigned product is meant to wrap.
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : bytes)
        h = (h ^ b) * 1099511628211ull;
    return h;
}

TEST_F(FontAtlasTest, AtlasBytesMatchTheStoredExpectation)
{
    // Exact for one FreeType release (2.12.1) and DejaVu Sans 2.37.
    Font& font = MakeAtlasFont("Golden", 16);
    const std::vector<uint16_t> text = Text("Kavel 0123 agW!");
    ASSERT_TRUE(font.CacheFontForText(text.data(), static_cast<int32_t>(text.size()), 0, 0, nullptr, 1.0f));
    // The image is filled from the uploads and not read from the texture, so this first makes sure
    // that an upload at the origin gave it its full size.
    ASSERT_EQ(device.pixels.size(), 256u * 256u);
    size_t ink = 0;
    for (uint8_t v : device.pixels)
        ink += v != 0;
    // Tells a blank or nearly blank atlas from one whose bytes merely differ.
    EXPECT_GT(ink, 300u);
    // Rasterizing, placement order and border all enter the hash, so a deliberate change to one of
    // them needs a new value; a failure prints the actual hash in hexadecimal.
    EXPECT_EQ(HashBytes(device.pixels), 0x8c122da57990d06eull) << std::hex << HashBytes(device.pixels);
}

TEST_F(FontAtlasTest, StaticFontsAnswerFromTheirTableOnly)
{
    Font& font = Make<Font>();
    font.m_FontSize = 12;
    CharacterInfo info;
    info.index = 'A';
    info.advance = 6;
    font.m_CharacterRects = {info};
    font.m_Tracking = 1.5f;
    font.AwakeAfterLoad(Font::kAwakeLoadedFromDisk);
    // A static font has nothing to cache, so even a null text at a foreign size succeeds.
    EXPECT_TRUE(font.CacheFontForText(nullptr, 0, 30, 0, nullptr, 1.0f));
    // The stored advance times the tracking: 6 * 1.5 = 9.
    EXPECT_EQ(font.GetCharacterAdvance('A', 0, 0, 1.0f), 9);
    EXPECT_TRUE(font.HasCharacter('A', 12, 0));
    LogCapture log;
    // Size 13 and style 1 are overrides, and each call logs the message once. Size 12 above is the
    // font's own and is accepted.
    EXPECT_FALSE(font.HasCharacter('A', 13, 0));
    EXPECT_FALSE(font.HasCharacter('A', 12, 1));
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 2);
    EXPECT_FALSE(font.IsCharacterCached('A', 12, 0, 2.0f));
}

} // namespace

// Every entry is found under its own key and no other, whether its character
// has one entry or a long run of sizes, styles and scales.
TEST_F(FontAtlasTest, LookupsFindEachEntryUnderItsOwnKeyOnly)
{
    Font& font = Make<Font>();
    font.m_ConvertCase = Font::kDynamicConvertCase;
    font.m_FontSize = 16;
    struct Entry
    {
        uint32_t code;
        int32_t size, style;
        float scale;
    };
    std::vector<Entry> entries;
    // Codes on both sides of 65, two of them adjacent, so that the long run below has neighbours
    // in the lookup.
    for (uint32_t code : {33u, 40u, 41u, 90u, 0xffffu})
        entries.push_back({code, 16, 0, 1.0f});
    // Sizes 1 to 30 in two styles make 60 entries for one character. Odd sizes have scale 1 and
    // even ones scale 2, so each size and style exists at one scale only.
    for (int32_t size = 1; size <= 30; ++size) // one character with a long run
        for (int32_t style : {0, 3})
            entries.push_back({65, size, style, size % 2 ? 1.0f : 2.0f});
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const Entry& e = entries[entries.size() - 1 - i]; // not in lookup order
        // The texture rectangle's width carries the insertion number, which identifies the entry
        // when it is read back.
        font.AddCharacterInfo(Rectf{0, 0, static_cast<float>(i), 1}, Rectf{0, 0, 1, 1}, e.code, false, e.size,
                              e.style, 1, e.scale);
    }
    for (size_t i = 0; i < entries.size(); ++i)
    {
        // The same reversed order as on insertion, so i is again the number stored in the entry.
        const Entry& e = entries[entries.size() - 1 - i];
        SCOPED_TRACE(testing::Message() << e.code << " " << e.size << " " << e.style << " " << e.scale);
        Rectf vert, uv;
        bool flipped = true;
        font.GetCharacterRenderInfo(e.code, e.size, e.style, vert, uv, flipped, e.scale);
        EXPECT_EQ(uv.width, static_cast<float>(i));
        // The other scale was not added for this size and style.
        EXPECT_EQ(font.FindCharacter(static_cast<int32_t>(e.code), e.size, e.style, e.scale == 1.0f ? 2.0f : 1.0f),
                  nullptr);
        // Flipping the lowest style bit turns 0 into 1 and 3 into 2, neither of which was added.
        EXPECT_EQ(font.FindCharacter(static_cast<int32_t>(e.code), e.size, e.style ^ 1, e.scale), nullptr);
    }
    // Codes next to existing ones, and one past 0xffff, where a search that stops at a neighbour
    // or cuts the code to 16 bits would show.
    for (uint32_t absent : {32u, 34u, 64u, 66u, 0x10000u})
        EXPECT_EQ(font.FindCharacter(static_cast<int32_t>(absent), 16, 0, 1.0f), nullptr) << absent;
    // Sizes 31 and 0 lie just outside the run, so the search must not settle for its last or first
    // entry.
    EXPECT_EQ(font.FindCharacter(65, 31, 0, 1.0f), nullptr);
    EXPECT_EQ(font.FindCharacter(65, 0, 0, 1.0f), nullptr);
}
