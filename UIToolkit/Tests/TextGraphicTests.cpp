// UI texts over the fake text engine: stored settings, dirty marks, sizes,
// the glyph copy into the vertex helper and the font rebuild tracking.
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "UIToolkit/Core/CanvasUpdateRegistry.h"
#include "UIToolkit/Graphics/Text.h"
#include "UIToolkit/Layout/Layout.h"
#include "UIToolkit/Tests/LayoutTestSupport.h"
#include "UIToolkit/Tests/UIFakeEngine.h"
#include "UIToolkit/Tests/UITextFakes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KavelEngine;
using namespace KavelEngine::UI;
using uitest::Ui;
using uitest::UiNode;
using uitest::UiText;

namespace
{
// The registry's queues and the font tracker live for the whole process, so SetUp and TearDown
// both empty the queues, and s_Made remembers which texts have to be untracked afterwards.
class UITextTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(uitest::g_LayoutImagesAtStart);
        // Bindings and runtime must be up before the text fakes start and wrappers are made. A
        // failed ASSERT here ends SetUp and keeps the test body from running.
        ASSERT_TRUE(uitest::StartUiFakeEngine());
        uitest::StartUiTextFakes();
        uitest::ResetUiFakeLog();
        uitest::DrainLayoutQueue();
        Queue()->Clear();
        // Ui() outlives a test, so the first test that finds no default material makes both
        // objects and later tests reuse them.
        if (Ui().defaultMaterial == nullptr)
        {
            Ui().defaultMaterial = uitest::UiKeep(scriptapi_test::NewWrapper<Material>(uitest::UiNative()));
            Ui().whiteTexture = uitest::UiKeep(scriptapi_test::NewWrapper<Texture2D>(uitest::UiNative()));
        }
    }
    void TearDown() override
    {
        // The tracker is class-wide: leave it as the test found it.
        for (Text* t : s_Made)
            FontUpdateTracker::Untrack(t);
        s_Made.clear();
        uitest::DrainLayoutQueue();
        Queue()->Clear();
    }
    // Returns the registry's own set, not a copy, so clearing it takes the pending graphics out of
    // the registry.
    static ElementSet* Queue() { return CanvasUpdateRegistry::get_instance()->m_GraphicRebuildQueue; }
    static int32_t QueuedLayouts() { return CanvasUpdateRegistry::get_instance()->m_LayoutRebuildQueue->get_Count(); }

    // A text under a canvas, with a layout controller on its object so
    // that layout marks show.
    static Text* MakeText(const char* name, Font* font, bool enable = true)
    {
        UiNode* root = uitest::UiMakeRectNode("canvas");
        uitest::UiAddComponent<Canvas>(root, "canvas");
        UiNode* node = uitest::UiMakeRectNode(name, root);
        uitest::UiAddComponent<CanvasRenderer>(node, name);
        uitest::UiAddComponent<uitest::SelfSpy>(node, name);
        auto* text = uitest::UiAddComponent<Text>(node, name);
        // The constructor has to run before the next line, which reaches through m_FontData. The
        // font then goes straight into the field, so set-up does not pass through set_font.
        text->ctor();
        text->m_FontData->m_Font = font;
        // Noted before OnEnable, so TearDown can untrack the text even when a test stops at a
        // failed ASSERT.
        s_Made.push_back(text);
        if (enable)
            text->OnEnable();
        return text;
    }
    // Brings a text to rest between steps, so that whatever shows afterwards comes from the next
    // change alone. The flags go last, so nothing done while draining can leave them raised.
    static void Settle(Text* t)
    {
        uitest::DrainLayoutQueue();
        Queue()->Clear();
        t->m_VertsDirty = false;
        t->m_MaterialDirty = false;
    }
    static srt::String* S(const char* s) { return srt::StringNew(s); }
    // Filled by the static MakeText, hence static too; inline lets it be defined inside the class.
    static inline std::vector<Text*> s_Made;
};

TEST_F(UITextTest, StoredSizesAreBroughtIntoRange)
{
    struct Row
    {
        int32_t size, min, max;
        int32_t wantSize, wantMin, wantMax;
    };
    // The rows follow one rule: size lies in 0 to 300, min in 0 to size, max in size to 300. So
    // 500/600/5 gives size 300, min cut to 300 and max raised to 300; -4/3/2 gives size 0, which
    // pulls min down to 0 and leaves max at 2; 20/30/10 moves both limits onto the size.
    const Row rows[] = {
        {500, 600, 5, 300, 300, 300}, {-4, 3, 2, 0, 0, 2}, {14, 10, 40, 14, 10, 40}, {20, 30, 10, 20, 20, 20}};
    for (const Row& row : rows)
    {
        FontData* data = FontData::CreateDefault();
        // Written straight to the fields, as loaded data would be, so that OnAfterDeserialize has
        // out-of-range values to work on.
        data->m_FontSize = row.size, data->m_MinSize = row.min, data->m_MaxSize = row.max;
        data->OnAfterDeserialize();
        EXPECT_EQ(data->m_FontSize, row.wantSize) << row.size;
        EXPECT_EQ(data->m_MinSize, row.wantMin) << row.size;
        EXPECT_EQ(data->m_MaxSize, row.wantMax) << row.size;
    }
    FontData* fresh = FontData::CreateDefault();
    EXPECT_EQ(fresh->m_FontSize, 14);
    EXPECT_TRUE(fresh->m_RichText);
    EXPECT_EQ(fresh->m_LineSpacing, 1.0f);
    // Two calls give two records, so texts do not end up editing the same defaults.
    EXPECT_NE(fresh, FontData::CreateDefault());
}

TEST_F(UITextTest, SettersMarkOnlyWhatTheyChange)
{
    Text* t = MakeText("label", uitest::UiMakeFont("Sans"));
    struct Row
    {
        const char* what;
        void (*change)(Text*);
        bool vertices;
        bool layout;
    };
    // The rows share one text and lean on their order: "same text" needs the "abc" set just before
    // it, and "null on text" needs a text to remove. Likewise "same font size" repeats the 20 of
    // the row above.
    const Row rows[] = {
        {"null on empty", [](Text* x) { x->set_text(nullptr); }, false, false},
        {"text", [](Text* x) { x->set_text(S("abc")); }, true, true},
        {"same text", [](Text* x) { x->set_text(S("abc")); }, false, false},
        {"null on text", [](Text* x) { x->set_text(nullptr); }, true, false},
        {"same line spacing", [](Text* x) { x->set_lineSpacing(1.0f); }, false, false},
        {"line spacing", [](Text* x) { x->set_lineSpacing(1.5f); }, true, true},
        {"align by geometry", [](Text* x) { x->set_alignByGeometry(true); }, true, false},
        {"font size", [](Text* x) { x->set_fontSize(20); }, true, true},
        {"same font size", [](Text* x) { x->set_fontSize(20); }, false, false},
        {"alignment", [](Text* x) { x->set_alignment(TextAnchor::LowerRight); }, true, true},
    };
    for (const Row& row : rows)
    {
        // Without this, the marks of the row before, or of OnEnable for the first row, would count
        // as this row's.
        Settle(t);
        row.change(t);
        EXPECT_EQ(t->m_VertsDirty, row.vertices) << row.what;
        EXPECT_EQ(QueuedLayouts() != 0, row.layout) << row.what;
    }
    // The last null was stored as an empty string, so readers get a text of length zero and not a
    // null.
    EXPECT_STREQ(srt::StringToUTF8(t->get_text()).c_str(), "");
    EXPECT_NE(t->get_text(), nullptr);
}

TEST_F(UITextTest, PixelsPerUnitFollowsTheFontKind)
{
    // With a dynamic font, or with none, the canvas scale is the answer. A bitmap font answers
    // with its own size over the text's, 32 / 16 = 2 below, whatever the canvas scale.
    UiText().canvasScale = 3.0f;
    Text* dynamicText = MakeText("dyn", uitest::UiMakeFont("Sans"));
    EXPECT_FLOAT_EQ(dynamicText->get_pixelsPerUnit(), 3.0f);
    Text* bitmap = MakeText("bitmap", uitest::UiMakeFont("Pixel", false, 32));
    bitmap->set_fontSize(16);
    EXPECT_FLOAT_EQ(bitmap->get_pixelsPerUnit(), 2.0f);
    // A text size of 0 cannot be divided by; the expected answer is the neutral 1.
    bitmap->set_fontSize(0);
    EXPECT_FLOAT_EQ(bitmap->get_pixelsPerUnit(), 1.0f);
    Text* none = MakeText("none", nullptr);
    EXPECT_FLOAT_EQ(none->get_pixelsPerUnit(), 3.0f);

    // A non-dynamic font takes neither size nor best-fit limits from the text.
    bitmap->set_fontSize(16);
    const TextGenerationSettings s = bitmap->BuildTextSettings(Vector2{50, 20});
    EXPECT_EQ(s.fontSize, 0);
    EXPECT_EQ(s.resizeTextMinSize, 0);
    EXPECT_EQ(s.resizeTextMaxSize, 0);
    EXPECT_FLOAT_EQ(s.scaleFactor, 2.0f);
    EXPECT_EQ(s.generationExtents.x, 50.0f);
    // The dynamic font does take the text's values: the default size 14 and the upper best-fit
    // limit 40.
    const TextGenerationSettings d = dynamicText->BuildTextSettings(Vector2{50, 20});
    EXPECT_EQ(d.fontSize, 14);
    EXPECT_EQ(d.resizeTextMaxSize, 40);
    EXPECT_FALSE(d.generateOutOfBounds);
}

TEST_F(UITextTest, AnchorPivotsOfTheNineAnchorsAndOutOfRange)
{
    // Anchors run left to right, then top to bottom: x is 0, 0.5 or 1 by column and y falls from 1
    // to 0 over the rows. Anchor 5 is row 1, column 2, hence {1, 0.5}.
    const float want[9][2] = {{0, 1}, {0.5f, 1}, {1, 1}, {0, 0.5f}, {0.5f, 0.5f}, {1, 0.5f}, {0, 0}, {0.5f, 0}, {1, 0}};
    for (int32_t a = 0; a < 9; ++a)
    {
        const Vector2 p = Text::AnchorPivot(static_cast<TextAnchor>(a));
        EXPECT_EQ(p.x, want[a][0]) << a;
        EXPECT_EQ(p.y, want[a][1]) << a;
    }
    // One value past each end of the nine anchors.
    for (int32_t a : {9, -1})
    {
        const Vector2 p = Text::AnchorPivot(static_cast<TextAnchor>(a));
        EXPECT_EQ(p.x + p.y, 0.0f) << a;
    }
}

TEST_F(UITextTest, GlyphQuadsAreScaledIntoTheVertexHelperWithoutTheLastFour)
{
    UiText().canvasScale = 2.0f;
    Text* t = MakeText("label", uitest::UiMakeFont("Sans"));
    t->set_text(S("ab"));
    VertexHelper* vh = Graphic::get_sharedVertexHelper();
    // A leftover vertex: the count of 8 below, and not 9, shows that populating clears the helper
    // before adding the glyphs.
    vh->AddVert(Vector3{9, 9, 9}, Color32{0, 0, 0, 0}, Vector2{0, 0});
    t->OnPopulateMesh(vh);
    // Two glyphs of four vertices each, and two triangles per quad make 12 indices. It is an
    // ASSERT because vertex 5 is read next.
    ASSERT_EQ(vh->get_currentVertCount(), 8);
    EXPECT_EQ(vh->get_currentIndexCount(), 12);
    UIVertex v{};
    vh->PopulateUIVertex(v, 5); // second glyph's top-right: (20 + 20) / 2 in x
    EXPECT_FLOAT_EQ(v.position.x, 20.0f);
    EXPECT_FLOAT_EQ(v.position.y, 0.0f);
    EXPECT_EQ(UiText().populateCalls, 1);
    t->OnPopulateMesh(vh);
    EXPECT_EQ(UiText().populateCalls, 1); // the generator's cache answers
    EXPECT_EQ(vh->get_currentVertCount(), 8);

    // These four are just the ones that get dropped, so nothing is left to draw. The text changes
    // too, since "ab" again would be answered from the cache without a look at the forced count.
    UiText().forcedVertexCount = 4;
    t->set_text(S("abc"));
    t->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 0);

    // Without a font the vertex helper is left as it was.
    Text* bare = MakeText("bare", nullptr);
    vh->AddVert(Vector3{1, 1, 1}, Color32{0, 0, 0, 0}, Vector2{0, 0});
    bare->OnPopulateMesh(vh);
    EXPECT_EQ(vh->get_currentVertCount(), 1);
    // The helper is shared by the graphics, so the leftover vertex must not reach later tests.
    vh->Clear();
}

TEST_F(UITextTest, PreferredSizesMeasureWithTheLayoutGenerator)
{
    UiText().canvasScale = 2.0f;
    Text* t = MakeText("label", uitest::UiMakeFont("Sans"));
    t->set_text(S("abcd"));
    EXPECT_FLOAT_EQ(t->get_preferredWidth(), 40.0f); // 4 glyphs of 20 pixels, 2 pixels a unit
    EXPECT_TRUE(UiText().last.updateBounds);
    EXPECT_FLOAT_EQ(t->get_preferredHeight(), 20.0f);
    EXPECT_EQ(t->get_minWidth(), 0.0f);
    EXPECT_EQ(t->get_flexibleHeight(), -1.0f);
    EXPECT_EQ(t->m_DrawGenerator->m_HasGenerated, false); // measuring keeps the drawing result
}

TEST_F(UITextTest, TheTrackerFollowsEnabledTextsAndTheirFonts)
{
    Font* sans = uitest::UiMakeFont("Sans");
    Font* serif = uitest::UiMakeFont("Serif");
    Text* a = MakeText("a", sans);
    Text* b = MakeText("b", sans);
    auto* byFont = FontUpdateTracker::get_textsByFont();
    srt::List<Text*>* list = nullptr;
    // An ASSERT, since list stays null when the font has no entry and the next line reads through
    // it.
    ASSERT_TRUE(byFont->TryGetValue(sans, list));
    EXPECT_EQ(list->get_Count(), 2);
    EXPECT_TRUE(FontUpdateTracker::IsSubscribed());
    // b still uses the font, so the entry has to outlast a's leaving. It goes with its last text,
    // which set_font on b brings about next.
    a->OnDisable();
    EXPECT_TRUE(byFont->ContainsKey(sans));
    b->set_font(serif);
    EXPECT_FALSE(byFont->ContainsKey(sans));
    EXPECT_TRUE(byFont->ContainsKey(serif));
    // With no text left the tracker also takes its handler off the static event, which therefore
    // ends up null.
    b->OnDisable();
    EXPECT_EQ(byFont->get_Count(), 0);
    EXPECT_FALSE(FontUpdateTracker::IsSubscribed());
    EXPECT_EQ(Font::textureRebuilt, nullptr);
}

TEST_F(UITextTest, AFontRebuildRelaysItsTextsUnlessTheTextCausedIt)
{
    Font* sans = uitest::UiMakeFont("Sans");
    Text* t = MakeText("label", sans);
    t->set_text(S("hello"));
    VertexHelper* vh = Graphic::get_sharedVertexHelper();
    // Gives the drawing generator a result, so that the rebuild below has something to invalidate.
    t->OnPopulateMesh(vh);
    Settle(t);

    // Raised outside the registry's passes: everything is marked dirty.
    Font::InvokeTextureRebuilt_Internal(sans);
    EXPECT_TRUE(t->m_VertsDirty);
    EXPECT_TRUE(t->m_MaterialDirty);
    EXPECT_FALSE(t->m_DrawGenerator->m_HasGenerated);

    // Raised during the registry's graphic pass: the geometry is rebuilt at once.
    Settle(t);
    // The renderer's count runs on from earlier geometry updates, so the check is on the
    // difference.
    const int32_t meshes = Ui().renderers[t->get_canvasRenderer()].setMeshCalls;
    // The flag is raised by hand in place of a real pass and lowered right after the call, as the
    // registry is a singleton that later tests use too.
    CanvasUpdateRegistry::get_instance()->m_PerformingGraphicUpdate = true;
    Font::InvokeTextureRebuilt_Internal(sans);
    CanvasUpdateRegistry::get_instance()->m_PerformingGraphicUpdate = false;
    EXPECT_EQ(Ui().renderers[t->get_canvasRenderer()].setMeshCalls, meshes + 1);
    EXPECT_FALSE(t->m_VertsDirty);

    // Raised by the text's own population: ignored.
    Settle(t);
    // A lambda can name a static without capturing it. The separate assignment gives it this run's
    // font, where an initialiser would run once per process.
    static Font* s_Font;
    s_Font = sans;
    UiText().duringPopulate = [] { Font::InvokeTextureRebuilt_Internal(s_Font); };
    t->OnPopulateMesh(vh);
    // The hook sits in shared state; left in place it would fire in other tests' populations.
    UiText().duringPopulate = nullptr;
    EXPECT_FALSE(t->m_VertsDirty);
    EXPECT_TRUE(t->m_DrawGenerator->m_HasGenerated);
    vh->Clear();

    // A destroyed text still listed untracks itself.
    t->m_NativePtr.value = 0;
    // The zero native pointer makes the wrapper count as destroyed. The text was the font's last
    // entry, so its removal takes the font and the subscription along.
    Font::InvokeTextureRebuilt_Internal(sans);
    EXPECT_FALSE(FontUpdateTracker::get_textsByFont()->ContainsKey(sans));
    EXPECT_FALSE(FontUpdateTracker::IsSubscribed());
}
} // namespace
