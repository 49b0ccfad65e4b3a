/*
 * Checks the text module's character counting and the reactions that empty the text mesh cache.
 * Each test runs with a freshly created module and an observer that counts announced texture
 * rebuilds. One helper puts a text into the cache and another asks the module interface how many
 * characters fit a width. The second test destroys the module midway and creates it again, which
 * shows what depends on it being alive.
 */
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Text/Tests/TextTestSupport.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"

namespace
{
int s_Rebuilt = 0;
}

class TextRenderingModuleTest : public TextLayoutTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        TextLayoutTest::SetUp();
        s_Rebuilt = 0;
        TextRenderingPrivate::SetTextureRebuiltObserver([](Font&) { ++s_Rebuilt; });
        TextRenderingPrivate::TextRenderingModule::Create();
    }
    void TearDown() override
    {
        // The module goes first, then the cached meshes, and the base class comes last because it
        // tears down the fonts the cache was filled from.
        TextRenderingPrivate::TextRenderingModule::Destroy();
        TextRenderingPrivate::ClearTextMeshCache();
        TextRenderingPrivate::SetTextureRebuiltObserver(nullptr);
        TextLayoutTest::TearDown();
    }
    void Cache(Font& font, const std::u16string& text)
    {
        TextRenderingPrivate::GetCachedTextMesh(reinterpret_cast<const uint16_t*>(text.data()),
                                                static_cast<int32_t>(text.size()), &font, 0, 0, false, false,
                                                ColorRGBA32(255, 255, 255, 255), 0, 0, 4, 1, 1, 0);
    }
    static int32_t Count(Font& font, const std::u16string& text, int32_t size, float width)
    {
        return GetITextRendering()->CountCharactersThatFit(font, reinterpret_cast<const uint16_t*>(text.data()),
                                                           static_cast<int32_t>(text.size()), size, 0, width);
    }
};

// Letters advance 10, so width 25 holds two (20 fits, 30 does not) and width 40 holds four, as an
// exact fit counts. A character without a glyph gives -1 only when it is reached: in "AA~A" width
// 15 ends at the second letter and returns 1, while width 100 reaches '~'.
TEST_F(TextRenderingModuleTest, CountCharactersThatFit)
{
    ASSERT_NE(GetITextRendering(), nullptr);
    Font& font = MakeStaticFont();
    struct Case
    {
        std::u16string text;
        float width;
        int32_t count;
    };
    const Case cases[] = {
        {u"AAAA", 0, 0}, {u"", 100, 0}, {u"AAAA", 25, 2}, {u"AAAA", 40, 4}, {u"AA~A", 100, -1}, {u"AA~A", 15, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Count(font, c.text, 0, c.width), c.count) << std::string(c.text.begin(), c.text.end());

    // A dynamic font caches at its own size only: other sizes count as missing
    // until a layout cached them.
    Font& dynamic = MakeDejaVu(16);
    EXPECT_GT(Count(dynamic, u"abc", 16, 1000), 0);
    EXPECT_EQ(Count(dynamic, u"abc", 30, 1000), -1);
    dynamic.CacheFontForText(reinterpret_cast<const uint16_t*>(u"abc"), 3, 30, 0, nullptr, 1.0f);
    EXPECT_EQ(Count(dynamic, u"abc", 30, 1000), 3);
}

// The reactions stay registered after Destroy but leave the cache alone until a module exists
// again. This test makes no TextMesh component, so nothing fills the cache again after a reaction
// has emptied it.
TEST_F(TextRenderingModuleTest, ReactionsInstalledAtCreationOutliveTheModule)
{
    Font& font = MakeDejaVu(16);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookTextMeshCleanup], nullptr);
    struct Case
    {
        const char* name;
        void (*run)();
    };
    const Case lists[] = {
        {"scene loaded", [] { GlobalCallbacks::Get().didLoadLevel.Invoke(); }},
        {"device cleanup", [] { GetGfxDeviceCleanupCallbacks().Invoke(); }},
        {"device recreated", [] { GetGfxDeviceRecreateCallbacks().Invoke(); }},
        {"font refresh", [] { TextRenderingPrivate::RefreshAllTextMeshes(); }},
    };
    for (const Case& c : lists)
    {
        Cache(font, u"text");
        ASSERT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u);
        c.run();
        EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u) << c.name;
    }

    // Rebuilding resets every font's atlas without announcing it.
    Cache(font, u"glyphs");
    ASSERT_TRUE(font.IsCharacterCached('g', 0, 0, 1.0f));
    // Filling the atlas may itself have been announced, so the counter restarts and covers the
    // rebuild alone.
    s_Rebuilt = 0;
    TextRenderingPrivate::RebuildAllFontTextures();
    EXPECT_FALSE(font.IsCharacterCached('g', 0, 0, 1.0f));
    EXPECT_EQ(s_Rebuilt, 0);

    TextRenderingPrivate::TextRenderingModule::Destroy();
    EXPECT_EQ(GetITextRendering(), nullptr);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookTextMeshCleanup], nullptr);
    for (const Case& c : lists)
    {
        if (c.run == lists[3].run)
            continue; // the fonts' own entry works without the module
        // The same text and settings find the same entry on each pass, so the size stays 1 rather
        // than growing. That size also requires the "glyphs" entry to be gone by now.
        Cache(font, u"kept");
        c.run();
        EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u) << c.name;
    }
    GetPlayerLoopHooks().slots[kLoopHookTextMeshCleanup](0);
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 1u);

    // Made again, the module does not register twice.
    TextRenderingPrivate::TextRenderingModule::Create();
    ASSERT_NE(GetITextRendering(), nullptr);
    GlobalCallbacks::Get().didLoadLevel.Invoke();
    EXPECT_EQ(TextRenderingPrivate::GetTextMeshCacheSize(), 0u);
}
