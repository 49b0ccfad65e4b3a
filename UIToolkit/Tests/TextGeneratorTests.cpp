// The script side of text generation over a fake engine: the settings
// comparison, the generator's cache and validation, its derived measures and
// list views, and the font rebuild notifications.
#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Text/Text.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using uitest::Ui;
using uitest::UiText;

namespace
{
// Tests the script side of text generation by comparing what TextGenerator and Font do with what a
// fake text engine records. Tests build a font and a settings record, call the generator, and read
// the number of engine calls and the last values passed from UiText(). Much of this depends on the
// generator's cache, so Invalidate or a changed text is used where a new engine call is needed.
// The rebuild test instead binds script delegates to RebuildListener, whose calls collect in this
// list until SetUp clears it.
std::vector<std::string> g_RebuildCalls;

// A script class, so that delegates can bind to its methods by name. Both methods append to the
// same list, which records the order between static handlers and the font callback. A null font
// yields an empty name, hence the bare "static:" entries expected later.
struct RebuildListener : srt::Object
{
    KV_CLASS(RebuildListener);
    void OnStatic(srt::Object* font) { g_RebuildCalls.push_back("static:" + Ui().names[font]); }
    void OnFont() { g_RebuildCalls.push_back("font"); }
};
void RebuildListener::RegisterClass(srt::ClassBuilder<RebuildListener>& c)
{
    // The rebuild test looks the methods up by these strings, so they must stay in step with it.
    c.method<&RebuildListener::OnStatic>("OnStatic");
    c.method<&RebuildListener::OnFont>("OnFont");
}
const srt::ImageRegistration kTextGeneratorTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<RebuildListener>("UiTextTest", "RebuildListener"); },
};
// The comma expression declares the image during static initialisation, before a test starts the
// engine, and yields true for SetUp to assert. The 1 is the number of entries in the table above.
const bool g_TextGeneratorImage =
    (srt::DeclareImage("UIToolkitTextGeneratorTests.dll", kTextGeneratorTestImage, 1), true);

class UITextGeneratorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_TextGeneratorImage);
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiTextFakes();
        uitest::ResetUiFakeLog();
        g_RebuildCalls.clear();
    }
    static TextGenerator* NewGenerator()
    {
        auto* g = uitest::UiKeep(kvapi::NewObject<TextGenerator>());
        g->ctor();
        return g;
    }
    // Fields not set here stay zero, such as the pivot, the font style and the overflow modes. The
    // change rows and the expected engine values below build on that baseline.
    static TextGenerationSettings Settings(Font* font)
    {
        TextGenerationSettings s{};
        s.font = font;
        s.color = Color{1, 1, 1, 1};
        s.fontSize = 14;
        s.lineSpacing = 1;
        s.scaleFactor = 1;
        s.generationExtents = Vector2{100, 50};
        return s;
    }
    static srt::String* S(const char* text) { return srt::StringNew(text); }
};

TEST_F(UITextGeneratorTest, PopulateReachesTheEngineOnlyWhenTextOrComparedSettingsChange)
{
    Font* font = uitest::UiMakeFont("Sans");
    TextGenerator* g = NewGenerator();
    const TextGenerationSettings base = Settings(font);
    struct Row
    {
        const char* what;
        void (*change)(TextGenerationSettings&);
        bool generates;
    };
    // Out of bounds is not among the compared settings, so changing it alone keeps the cached
    // result. 1.0f - 1e-7f is a different float from 1.0f, so that row passes only because colours
    // are compared with a tolerance.
    const Row rows[] = {
        {"same", [](TextGenerationSettings&) {}, false},
        {"out of bounds only", [](TextGenerationSettings& s) { s.generateOutOfBounds = true; }, false},
        {"colour below tolerance", [](TextGenerationSettings& s) { s.color.r = 1.0f - 1e-7f; }, false},
        {"colour", [](TextGenerationSettings& s) { s.color.r = 0.5f; }, true},
        {"font size", [](TextGenerationSettings& s) { s.fontSize = 15; }, true},
        {"extents", [](TextGenerationSettings& s) { s.generationExtents.y = 51; }, true},
        {"pivot", [](TextGenerationSettings& s) { s.pivot.x = 0.5f; }, true},
        {"wrap", [](TextGenerationSettings& s) { s.horizontalOverflow = HorizontalWrapMode::Overflow; }, true},
        {"font", [](TextGenerationSettings& s) { s.font = nullptr; }, true},
    };
    for (const Row& row : rows)
    {
        // Forces the base text to be generated again, so each row starts from the same cached
        // settings. The count is taken only after that call.
        g->Invalidate();
        ASSERT_TRUE(g->Populate(S("abc"), base));
        const int32_t before = UiText().populateCalls;
        TextGenerationSettings changed = base;
        row.change(changed);
        g->Populate(S("abc"), changed);
        EXPECT_EQ(UiText().populateCalls - before, row.generates ? 1 : 0) << row.what;
    }
    g->Populate(S("abc"), base);
    const int32_t before = UiText().populateCalls;
    g->Populate(S("abd"), base);
    g->Populate(nullptr, base);
    g->Populate(nullptr, base);
    // The new text counts once and the first null once; the second null matches the remembered
    // text and is answered from the cache.
    EXPECT_EQ(UiText().populateCalls - before, 2);
}

TEST_F(UITextGeneratorTest, NonDynamicFontsDropSizeStyleAndBestFitWithOneWarningEach)
{
    Font* bitmap = uitest::UiMakeFont("Pixel", false, 32);
    TextGenerator* g = NewGenerator();
    TextGenerationSettings s = Settings(bitmap);
    g->Populate(S("hi"), s);
    EXPECT_EQ(UiText().last.fontSize, 0);
    EXPECT_EQ(UiText().last.fontStyle, 0);
    // The size of 14 causes the single warning, and the style is already zero. The font is passed
    // along as the log context.
    ASSERT_EQ(Ui().logged.size(), 1u);
    EXPECT_NE(Ui().logged[0].find("Pixel"), std::string::npos) << Ui().logged[0];
    EXPECT_EQ(Ui().logContext[0], bitmap);
    // The generator remembers the caller's settings, not the corrected ones, so asking again with
    // the same values can still match the cache.
    EXPECT_EQ(g->m_LastSettings.fontSize, 14);

    uitest::ResetUiFakeLog();
    // With the size already zero, best fit is the only setting left to correct, so the one warning
    // must come from it.
    s.fontSize = 0;
    s.resizeTextForBestFit = true;
    g->Populate(S("hi"), s);
    EXPECT_FALSE(UiText().last.bestFit);
    EXPECT_EQ(Ui().logged.size(), 1u);

    // Without a font nothing is logged, but the values are still cleared.
    uitest::ResetUiFakeLog();
    s = Settings(nullptr);
    s.fontStyle = FontStyle::Bold;
    g->Populate(S("hi"), s);
    EXPECT_EQ(UiText().last.fontSize, 0);
    EXPECT_EQ(UiText().last.fontStyle, 0);
    EXPECT_TRUE(Ui().logged.empty());
}

TEST_F(UITextGeneratorTest, PreferredSizesForceOverflowAndAskForBounds)
{
    Font* font = uitest::UiMakeFont("Sans");
    TextGenerator* g = NewGenerator();
    const TextGenerationSettings s = Settings(font);
    EXPECT_FLOAT_EQ(g->GetPreferredWidth(S("abcd"), s), 40.0f);
    // Both overflow modes are forced, so the extents of 100 by 50 cannot limit the measured width.
    EXPECT_EQ(UiText().last.horizontalOverflow, 1);
    EXPECT_EQ(UiText().last.verticalOverflow, 1);
    EXPECT_TRUE(UiText().last.updateBounds);
    const int32_t before = UiText().populateCalls;
    EXPECT_FLOAT_EQ(g->GetPreferredHeight(S("abcd"), s), 20.0f);
    EXPECT_EQ(UiText().populateCalls - before, 1);
    // The height query leaves horizontal wrapping as given, so its settings differ from those of
    // the width query and cost one more generation. The repeated call below matches the cache and
    // adds none.
    EXPECT_EQ(UiText().last.horizontalOverflow, 0);
    g->GetPreferredHeight(S("abcd"), s);
    EXPECT_EQ(UiText().populateCalls - before, 1);
}

TEST_F(UITextGeneratorTest, VisibleCharactersCountWholeDrawnQuads)
{
    Font* font = uitest::UiMakeFont("Sans");
    TextGenerator* g = NewGenerator();
    struct Row
    {
        int32_t vertices;
        const char* text;
        int32_t visible;
    };
    // The results fit (vertices - 4) / 4, held between zero and the text length. 12 vertices give
    // 2, 44 give 10 but are cut to the 5 characters of the text, and 2 vertices must not go
    // negative.
    const Row rows[] = {{2, "abcdefghij", 0}, {4, "abcdefghij", 0}, {44, "abcde", 5}, {12, "abcde", 2}, {40, "", 0}};
    for (const Row& row : rows)
    {
        UiText().forcedVertexCount = row.vertices;
        // Neighbouring rows can share text and settings, so without this the cache would answer
        // and the new vertex count would not be used.
        g->Invalidate();
        g->Populate(S(row.text), Settings(font));
        EXPECT_EQ(g->get_characterCountVisible(), row.visible) << row.vertices << " " << row.text;
    }
}

TEST_F(UITextGeneratorTest, ListViewsFetchOncePerGenerationAndCopiesAlwaysFetch)
{
    Font* font = uitest::UiMakeFont("Sans");
    TextGenerator* g = NewGenerator();
    // These are the lengths of the backing arrays, not element counts: 204 is four vertices for
    // each of the 51 character slots.
    EXPECT_EQ(g->m_Verts->_items->Length(), 204);
    EXPECT_EQ(g->m_Characters->_items->Length(), 51);
    EXPECT_EQ(g->m_Lines->_items->Length(), 20);
    g->Populate(S("ab"), Settings(font));
    srt::List<UIVertex>* verts = g->get_verts();
    // Two characters give (2 + 1) * 4 = 12 vertices, one quad more than the text has.
    EXPECT_EQ(verts->get_Count(), 12);
    EXPECT_EQ(g->get_characters()->get_Count(), 2);
    EXPECT_EQ(g->get_lines()->get_Count(), 1);
    verts->Clear();
    EXPECT_EQ(g->get_verts()->get_Count(), 0); // the cached list is handed back as it stands
    auto* mine = kvapi::NewObject<srt::List<UIVertex>>();
    mine->ctor();
    // Fills the caller's list from the engine, so it gets all 12 vertices although the cached list
    // was just emptied.
    g->GetVertices(mine);
    EXPECT_EQ(mine->get_Count(), 12);
    g->Populate(S("abc"), Settings(font));
    // New text starts a new generation, which makes the getter fetch again: (3 + 1) * 4 = 16.
    EXPECT_EQ(g->get_verts()->get_Count(), 16);
}

TEST_F(UITextGeneratorTest, ADisposedGeneratorRaisesGetRef)
{
    TextGenerator* g = NewGenerator();
    g->Dispose();
    EXPECT_EQ(scriptapi_test::RaisedBy([&] { g->get_vertexCount(); }), "System.NullReferenceException: GetRef");
    // A fresh generator has no cached text to match, so this call has to reach the disposed engine
    // object.
    EXPECT_EQ(scriptapi_test::RaisedBy([&] { g->Populate(S("x"), Settings(nullptr)); }),
              "System.NullReferenceException: GetRef");
}

TEST_F(UITextGeneratorTest, TextureRebuiltRunsStaticHandlersThenTheFontCallback)
{
    Font* font = uitest::UiMakeFont("Sans");
    auto* listener = uitest::UiKeep(kvapi::NewObject<RebuildListener>());
    auto* handler = static_cast<Font::TextureRebuiltHandler*>(
        srt::DelegateNew(srt::ClassOf<Font::TextureRebuiltHandler>(), listener,
                         srt::ClassGetMethodByName(srt::ClassOf<RebuildListener>(), "OnStatic", -1)));
    font->m_FontTextureRebuildCallback = static_cast<Font::FontTextureRebuildCallback*>(
        srt::DelegateNew(srt::ClassOf<Font::FontTextureRebuildCallback>(), listener,
                         srt::ClassGetMethodByName(srt::ClassOf<RebuildListener>(), "OnFont", -1)));
    Font::add_textureRebuilt(handler);
    // Adding the same handler twice keeps both registrations, so it runs twice per rebuild.
    Font::add_textureRebuilt(handler);
    Font::InvokeTextureRebuilt_Internal(font);
    EXPECT_EQ(g_RebuildCalls, (std::vector<std::string>{"static:Sans", "static:Sans", "font"}));

    g_RebuildCalls.clear();
    // The static handlers run before the font is used, so they are still called with null and the
    // exception comes afterwards. rfind with position 0 checks only that the message starts with
    // the type name.
    EXPECT_EQ(scriptapi_test::RaisedBy([] { Font::InvokeTextureRebuilt_Internal(nullptr); })
                  .rfind("System.NullReferenceException", 0),
              0u);
    EXPECT_EQ(g_RebuildCalls, (std::vector<std::string>{"static:", "static:"}));
    // Each removal takes off one registration, so two are needed. The event then goes back to
    // null, and the static field keeps no handler for later tests.
    Font::remove_textureRebuilt(handler);
    Font::remove_textureRebuilt(handler);
    EXPECT_EQ(Font::textureRebuilt, nullptr);
}

TEST(UIVertexDefaults, WhiteColourFlippedTangentAndBackFacingNormal)
{
    // Each channel is at most 255, so the sum reaches 4 * 255 = 1020 only if all four are full.
    EXPECT_EQ(UIVertex::s_DefaultColor.r + UIVertex::s_DefaultColor.g + UIVertex::s_DefaultColor.b +
                  UIVertex::s_DefaultColor.a,
              4 * 255);
    EXPECT_EQ(UIVertex::s_DefaultTangent.w, -1.0f);
    EXPECT_EQ(UIVertex::s_DefaultTangent.x, 1.0f);
    EXPECT_EQ(UIVertex::simpleVert.normal.z, -1.0f);
    EXPECT_EQ(UIVertex::simpleVert.tangent.w, -1.0f);
    EXPECT_EQ(UIVertex::simpleVert.color.a, 255);
}
} // namespace
