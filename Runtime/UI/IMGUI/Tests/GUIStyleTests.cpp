// Style drawing plans and measuring over a stand-in text module whose text
// meshes are 10 points per character and 20 points per line of ten.

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Tests/RuntimeStaticsScope.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"
#include "Runtime/Textures/Texture/Tests/Texture2DTestSupport.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUIState.h"
#include "Runtime/UI/IMGUI/GUIStyle.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace
{
using TextRenderingPrivate::CachedTextMesh;
using TextRenderingPrivate::Font;

// Widens each char to one 16-bit unit, so the argument has to be plain ASCII. No terminator is
// copied, and "" gives an empty vector.
std::vector<uint16_t> Text(const char* ascii)
{
    return std::vector<uint16_t>(ascii, ascii + std::strlen(ascii));
}

// Takes the place of the text module through SetITextRendering. Mesh sizes follow from the text
// length and from whether a wrap width is set, so expected values can be worked out by hand. The
// wrap width, colour and font size of the latest mesh request are kept for tests to read.
class StandInText final : public TextRendering::ITextRendering
{
public:
    CachedTextMesh* GetCachedTextMesh(const uint16_t*, int32_t length, Font*, int32_t, int32_t, bool, bool,
                                      ColorRGBA32 color, int32_t fontSize, float wrapWidth, float, float, float,
                                      int32_t) override
    {
        lastWrapWidth = wrapWidth;
        lastColor = color;
        lastFontSize = fontSize;
        // The caller receives a pointer into this container. Adding at the end of a deque leaves
        // references to earlier elements valid, where a growing vector could move them.
        CachedTextMesh& entry = entries.emplace_back();
        // Wraps when there is a wrap width and more than ten characters, rounding the line count
        // up. 19 characters give (19 + 9) / 10 = 2 lines, a mesh 100 wide and 40 high; without a
        // wrap width they stay one line of 190.
        const int32_t lines = length > 10 && wrapWidth > 0 ? (length + 9) / 10 : 1;
        entry.rect = Rectf(0, 0, 10.0f * static_cast<float>(lines > 1 ? 10 : length), 20.0f * static_cast<float>(lines));
        return &entry;
    }
    Vector2f GetCursorPosition(const CachedTextMesh&, const Rectf& rect, int32_t index) override
    {
        // The row length is fixed at ten and does not follow the wrap width given to
        // GetCachedTextMesh.
        return Vector2f(rect.x + 10.0f * static_cast<float>(index % 10), rect.y + 20.0f * static_cast<float>(index / 10));
    }
    int32_t GetCursorIndexAtPosition(const CachedTextMesh&, const Rectf& rect, const Vector2f& p) override
    {
        // Reverses GetCursorPosition for the first row; y is ignored, so a test can round-trip
        // indices below ten.
        return static_cast<int32_t>((p.x - rect.x) / 10);
    }
    void ClearTextMeshCache() override { entries.clear(); }
    int32_t CountCharactersThatFit(Font&, const uint16_t*, int32_t length, int32_t, int32_t, float width) override
    {
        // The cast truncates, so a width of 35 holds three characters, and the result never
        // exceeds the text's length.
        return std::min(length, static_cast<int32_t>(width / 10));
    }

    std::deque<CachedTextMesh> entries;
    // Stays at -1 until the first mesh request.
    float lastWrapWidth = -1;
    ColorRGBA32 lastColor{0, 0, 0, 0};
    int32_t lastFontSize = -1;
};

std::vector<std::string>& Logged()
{
    static std::vector<std::string> logged;
    return logged;
}
// Stores the log type as a number in front of the message, so one string comparison checks both
// severity and text.
void RecordLog(const std::string& message, const std::string&, LogType type, bool)
{
    Logged().push_back(std::to_string(static_cast<int>(type)) + " " + message);
}

class GUIStyleTest : public Texture2DFixture<FakeThreadableDevice>
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Font::kClassID, &Font::RegisterClass, nullptr, nullptr, nullptr);
        Texture2DFixture<FakeThreadableDevice>::SetUp();
        CreateGUIStates();
        // Beginning an event gives the clip state its root level, whose visible area decides what
        // PlanDraw culls.
        InputEvent event(0);
        event.type = 0;
        GetGUIState(0).clipState.Begin(event);
        SetITextRendering(&text);
        font = static_cast<Font*>(Object::Produce(Font::kClassID));
        made.push_back(font);
        // Line heights scale from this pair: 18 points of spacing at font size 16.
        font->m_LineSpacing = 18;
        font->m_FontSize = 16;
        style.font = font->GetInstanceID();
        Logged().clear();
        GlobalCallbacks::Get().logMessage.Register(&RecordLog);
    }
    void TearDown() override
    {
        GlobalCallbacks::Get().logMessage.Unregister(&RecordLog);
        // The text module is a member of this fixture, so the global pointer to it is cleared
        // while it still exists. The default font is reset too, because one test sets it.
        SetITextRendering(nullptr);
        SetDefaultGUIFont(0);
        DestroyGUIStates();
        Texture2DFixture<FakeThreadableDevice>::TearDown();
    }
    InstanceID MakeTexture(int32_t width, int32_t height)
    {
        Texture2D& texture = Make();
        texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1, 1, 0);
        return texture.GetInstanceID();
    }
    GUIState& State() { return GetGUIState(0); }

    // The first member declared here, so it is constructed before the ones below and destroyed
    // after them.
    RuntimeStaticsScope statics;
    StandInText text;
    Font* font = nullptr;
    GUIStyle style;
};

TEST_F(GUIStyleTest, OnlyStatesWithABackgroundAreSelected)
{
    const InstanceID image = MakeTexture(4, 4);
    struct Case
    {
        const char* name;
        std::vector<int32_t> withBackground;
        bool hover, active, on, focus, disabled;
        int32_t expected;
    };
    // The flags read hover, active, on, focus, disabled. Active counts only together with hover,
    // and focus without a focused background falls back to hover even when the mouse is elsewhere.
    // Disabled drops to the normal state of the same on or off side. Normal is the last resort and
    // needs no background itself.
    const Case cases[] = {
        {"hover without background", {}, true, false, false, false, false, kGUIStateNormal},
        {"hover", {kGUIStateHover}, true, false, false, false, false, kGUIStateHover},
        {"focus falls back to hover, mouse elsewhere", {kGUIStateHover}, false, false, false, true, false,
         kGUIStateHover},
        {"focused", {kGUIStateHover, kGUIStateFocused}, true, false, false, true, false, kGUIStateFocused},
        {"active needs hover", {kGUIStateActive}, false, true, false, false, false, kGUIStateNormal},
        {"active", {kGUIStateHover, kGUIStateActive}, true, true, false, false, false, kGUIStateActive},
        {"disabled", {kGUIStateHover}, true, false, false, false, true, kGUIStateNormal},
        {"on without onNormal", {kGUIStateOnHover}, false, false, true, false, false, kGUIStateNormal},
        {"on normal", {kGUIStateOnNormal}, false, false, true, false, false, kGUIStateOnNormal},
        {"on hover", {kGUIStateOnNormal, kGUIStateOnHover}, true, false, true, false, false, kGUIStateOnHover},
        {"on disabled", {kGUIStateOnNormal, kGUIStateOnHover}, true, false, true, false, true, kGUIStateOnNormal},
    };
    for (const Case& c : cases)
    {
        GUIStyle s;
        for (int32_t i : c.withBackground)
            s.states[i].background = image;
        // A text colour alone must not make the hover state eligible: the first row has this
        // colour but no background, and still expects normal.
        s.states[kGUIStateHover].textColor = ColorRGBA(1, 0, 0, 1);
        State().enabled = c.disabled ? 0 : 1;
        EXPECT_EQ(s.SelectState(State(), c.hover, c.active, c.on, c.focus), c.expected) << c.name;
    }
    State().enabled = 1;
}

TEST_F(GUIStyleTest, DrawsSnapToPixelsAndCullOnlyVertically)
{
    const GUIContent empty;
    // The size comes from the rounded edges. The left edge 10.4 becomes 10 and the right edge 60.6
    // becomes 61, so the width is 51; vertically 20.6 and 30.6 become 21 and 31, which leaves 10.
    GUIStyleDrawPlan plan = style.PlanDraw(State(), Rectf(10.4f, 20.6f, 50.2f, 10), empty, false, false, false, false);
    EXPECT_FALSE(plan.culled);
    EXPECT_EQ(plan.rect.x, 10);
    EXPECT_EQ(plan.rect.y, 21);
    EXPECT_EQ(plan.rect.width, 51);
    EXPECT_EQ(plan.rect.height, 10);
    // For the same input the selection is 50 wide, one less than the plan, because its width is
    // taken from 50.2 itself and not from the two rounded edges.
    const Rectf selection = style.SelectionDrawRect(Rectf(10.4f, 20.6f, 50.2f, 10));
    EXPECT_EQ(selection.x, 10);
    EXPECT_EQ(selection.y, 21);
    EXPECT_EQ(selection.width, 50);
    EXPECT_EQ(selection.height, 10);
    // The root level's visible area runs from -10000 to 30000.
    EXPECT_FALSE(style.PlanDraw(State(), Rectf(1e6f, 0, 10, 10), empty, false, false, false, false).culled);
    // A top at 31000 starts past 30000, and a rectangle from -10100 to -10090 ends before -10000,
    // so both miss the area vertically. The x of 1e6 above is just as far out and is still not
    // culled.
    EXPECT_TRUE(style.PlanDraw(State(), Rectf(0, 31000, 10, 10), empty, false, false, false, false).culled);
    EXPECT_TRUE(style.PlanDraw(State(), Rectf(0, -10100, 10, 10), empty, false, false, false, false).culled);
}

TEST_F(GUIStyleTest, ColoursComeFromTheTintsAndHalveWhenDisabled)
{
    style.states[kGUIStateNormal].background = MakeTexture(8, 8);
    style.states[kGUIStateNormal].textColor = ColorRGBA(1, 1, 1, 1);
    style.overflow = RectOffsetRecord{1, 2, 3, 4};
    GUIContent content;
    content.text = Text("label");
    State().color = ColorRGBA(0.5f, 1, 1, 1);
    State().backgroundColor = ColorRGBA(1, 0.5f, 1, 1);
    State().contentColor = ColorRGBA(1, 1, 0.5f, 1);
    for (int32_t enabled : {1, 0})
    {
        State().enabled = enabled;
        const GUIStyleDrawPlan plan = style.PlanDraw(State(), Rectf(0, 0, 100, 30), content, false, false, false, false);
        // The tints multiply per channel: (0.5, 1, 1) by (1, 0.5, 1) gives the background (0.5,
        // 0.5, 1), and with the content tint the white text becomes (0.5, 1, 0.5). Disabling
        // halves the alpha alone.
        const float alpha = enabled != 0 ? 1.0f : 0.5f;
        EXPECT_EQ(plan.backgroundColor, ColorRGBA(0.5f, 0.5f, 1, alpha));
        EXPECT_EQ(plan.textColor, ColorRGBA(0.5f, 1, 0.5f, alpha));
        EXPECT_EQ(plan.contentColor.a, alpha);
        // Overflow grows the background outwards. Left 1 and top 3 move the corner to (-1, -3);
        // the width gains 1 + 2 and the height 3 + 4.
        EXPECT_EQ(plan.backgroundRect.x, -1);
        EXPECT_EQ(plan.backgroundRect.y, -3);
        EXPECT_EQ(plan.backgroundRect.width, 103);
        EXPECT_EQ(plan.backgroundRect.height, 37);
        ASSERT_NE(plan.textMesh, nullptr);
        // Half of 255 is 127.5, which rounds up to 128.
        EXPECT_EQ(text.lastColor.a, enabled != 0 ? 255 : 128);
    }
    State().enabled = 1;
}

TEST_F(GUIStyleTest, ContentIsLaidOutByImagePositionAndAlignment)
{
    struct Case
    {
        const char* name;
        int32_t imagePosition;
        int32_t alignment;
        Rectf content;
        Vector2f image, text;
        Rectf expectedImage, expectedText;
    };
    // In the first row the 64 by 64 image is halved to fit the height of 32, and the text sits at
    // (32 - 20) / 2 = 6 beside it. For middle centre, (200 - 100) / 2 = 50 and (100 - 20) / 2 =
    // 40. For image above, the 40 wide image has 30 free on each side and the text starts below it
    // at 40.
    const Case cases[] = {
        {"image left scales to the height", kImageLeft, 0, Rectf(0, 0, 132, 32), {64, 64}, {100, 20},
         Rectf(0, 0, 32, 32), Rectf(33, 6, 100, 20)},
        {"alignment 9 is the top-left", kImageLeft, 9, Rectf(5, 7, 300, 100), {0, 0}, {100, 20}, Rectf(0, 0, 0, 0),
         Rectf(5, 7, 100, 20)},
        {"middle centre", kTextOnly, 4, Rectf(0, 0, 200, 100), {0, 0}, {100, 20}, Rectf(0, 0, 0, 0),
         Rectf(50, 40, 100, 20)},
        {"lower right", kTextOnly, 8, Rectf(0, 0, 200, 100), {0, 0}, {100, 20}, Rectf(0, 0, 0, 0),
         Rectf(100, 80, 100, 20)},
        {"image above", kImageAbove, 0, Rectf(0, 0, 100, 100), {40, 40}, {100, 20}, Rectf(30, 0, 40, 40),
         Rectf(0, 40, 100, 20)},
        {"image only may not grow", kImageOnly, 0, Rectf(0, 0, 100, 100), {40, 20}, {100, 20}, Rectf(0, 0, 40, 20),
         Rectf(0, 0, 0, 0)},
        {"unknown position places nothing", 7, 0, Rectf(0, 0, 100, 100), {40, 20}, {100, 20}, Rectf(0, 0, 0, 0),
         Rectf(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        // A fresh style for each row. It needs no font, because LayoutContent receives the
        // measured image and text sizes as arguments.
        GUIStyle s;
        s.imagePosition = c.imagePosition;
        s.alignment = c.alignment;
        const GUIContentLayout layout = s.LayoutContent(c.content, c.image.x, c.image.y, c.text.x, c.text.y);
        const Rectf* got[2] = {&layout.image, &layout.text};
        const Rectf* want[2] = {&c.expectedImage, &c.expectedText};
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(got[i]->x, want[i]->x) << c.name << " " << i;
            EXPECT_EQ(got[i]->y, want[i]->y) << c.name << " " << i;
            EXPECT_EQ(got[i]->width, want[i]->width) << c.name << " " << i;
            EXPECT_EQ(got[i]->height, want[i]->height) << c.name << " " << i;
        }
    }
}

TEST_F(GUIStyleTest, ClippedContentThatFitsSetsNoClipAndContentOutsideIsDropped)
{
    style.states[kGUIStateNormal].background = MakeTexture(8, 8);
    style.clipping = 1;
    GUIContent content;
    content.text = Text("0123456789");
    // Ten characters measure 100 by 20 and fit into 200 by 40, so the plan asks for no clip
    // although the style has clipping on.
    const GUIStyleDrawPlan fits = style.PlanDraw(State(), Rectf(0, 0, 200, 40), content, false, false, false, false);
    EXPECT_FALSE(fits.clipped);
    EXPECT_FALSE(fits.contentDropped);
    // Too narrow, and moved far outside the visible area by its offset.
    style.contentOffset = Vector2f(50000, 0);
    const GUIStyleDrawPlan outside =
        style.PlanDraw(State(), Rectf(0, 0, 50, 40), content, false, false, false, false);
    EXPECT_TRUE(outside.clipped);
    EXPECT_TRUE(outside.contentDropped);
    // Dropping concerns the content alone. The style's rectangle is still in view, so the
    // background stays in the plan.
    EXPECT_NE(outside.background, nullptr);
    EXPECT_FALSE(outside.culled);
    style.contentOffset = Vector2f(0, 0);
    const GUIStyleDrawPlan narrow = style.PlanDraw(State(), Rectf(0, 0, 50, 40), content, false, false, false, false);
    EXPECT_TRUE(narrow.clipped);
    EXPECT_EQ(narrow.clipRect.width, 50);
}

TEST_F(GUIStyleTest, SizesFollowFixedSizesPaddingAndImages)
{
    const InstanceID image = MakeTexture(64, 64);
    style.padding = RectOffsetRecord{2, 3, 4, 5};
    struct Case
    {
        const char* name;
        float fixedWidth;
        const char* text;
        InstanceID image;
        Vector2f constraints;
        Vector2f expected;
    };
    const Case cases[] = {
        {"fixed width", 100, "abc", 0, {0, 0}, {100, 20 + 9}},
        {"empty content: one line", 0, "", 0, {0, 0}, {5, 18 + 9}},
        {"text", 0, "0123456789", 0, {0, 0}, {100 + 5, 20 + 9}},
        {"image left fitted to the constraints", 0, "0123456789", image, {132, 32}, {132 + 5, 32 + 9}},
        {"image left unconstrained", 0, "0123456789", image, {0, 0}, {164 + 5, 64 + 9}},
    };
    for (const Case& c : cases)
    {
        style.fixedWidth = c.fixedWidth;
        GUIContent content;
        content.text = Text(c.text);
        content.image = c.image;
        const Vector2f size = style.CalcSizeWithConstraints(State(), content, c.constraints);
        EXPECT_EQ(size.x, c.expected.x) << c.name;
        EXPECT_EQ(size.y, c.expected.y) << c.name;
    }
    style.fixedWidth = 0;
    style.fixedHeight = 40;
    GUIContent content;
    content.text = Text("abc");
    // A fixed height is returned as it is, without the padding that the measured height below
    // gets.
    EXPECT_EQ(style.CalcHeight(State(), content, 100), 40);
    style.fixedHeight = 0;
    EXPECT_EQ(style.CalcHeight(State(), content, 100), 20 + 9);
}

TEST_F(GUIStyleTest, MinimumWidthsOfWrappingStylesStopAt32)
{
    style.padding = RectOffsetRecord{2, 3, 0, 0};
    struct Case
    {
        const char* name;
        bool wrap;
        const char* text;
        float min, max;
    };
    // Padding adds 5 to each result. The 19 characters measure 190, and wrapping lets the minimum
    // drop to 32 but no lower. Text already narrower than that, 20 for "ab", keeps its own width.
    // Without wrapping the minimum equals the maximum.
    const Case cases[] = {
        {"long wrapping text", true, "a long line of text", 32 + 5, 190 + 5},
        {"narrow wrapping text", true, "ab", 20 + 5, 20 + 5},
        {"long text without wrap", false, "a long line of text", 190 + 5, 190 + 5},
    };
    for (const Case& c : cases)
    {
        style.wordWrap = c.wrap;
        GUIContent content;
        content.text = Text(c.text);
        float minWidth = -1, maxWidth = -1;
        style.CalcMinMaxWidth(State(), content, minWidth, maxWidth);
        EXPECT_EQ(minWidth, c.min) << c.name;
        EXPECT_EQ(maxWidth, c.max) << c.name;
    }
}

TEST_F(GUIStyleTest, LineHeightsCapTheFontSizeAt500)
{
    struct Case
    {
        int32_t fontSize;
        float expected;
    };
    // Size 0 stands for the font's own size and gives 18. Size 32 is twice 16 and gives 36, while
    // 600 is treated as 500 and gives 18 * 500 / 16 = 562.5.
    const Case cases[] = {{0, 18}, {32, 36}, {500, 18 * 500 / 16.0f}, {600, 18 * 500 / 16.0f}};
    for (const Case& c : cases)
    {
        style.fontSize = c.fontSize;
        EXPECT_FLOAT_EQ(style.GetLineHeight(), c.expected) << c.fontSize;
    }
}

TEST_F(GUIStyleTest, WithoutAFontNothingIsMeasuredAndTheLogSaysSo)
{
    style.font = 0;
    // With neither a font on the style nor a default GUI font the height is 0, and a message is
    // logged instead of an exception being raised.
    EXPECT_EQ(style.GetLineHeight(), 0);
    ASSERT_FALSE(Logged().empty());
    EXPECT_EQ(Logged().back(), std::to_string(static_cast<int>(kLogTypeLog)) +
                                   " Couldn't load default font or font material!");
    // The default GUI font stands in for a style without one.
    SetDefaultGUIFont(font->GetInstanceID());
    EXPECT_EQ(style.GetLineHeight(), 18);
}

TEST_F(GUIStyleTest, WithoutTheTextModuleNoCharactersFitAndWidthsStay)
{
    GUIContent content;
    content.text = Text("abcdef");
    EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(content.text, 35), 3);
    SetITextRendering(nullptr);
    EXPECT_EQ(style.GetNumCharactersThatFitWithinWidth(content.text, 35), 0);
    // Marker values: without the text module CalcMinMaxWidth leaves its outputs unwritten, so a
    // caller has to initialise them.
    float minWidth = 7, maxWidth = 9;
    style.CalcMinMaxWidth(State(), content, minWidth, maxWidth);
    EXPECT_EQ(minWidth, 7);
    EXPECT_EQ(maxWidth, 9);
    EXPECT_EQ(style.CalcSize(State(), content).x, 0);
}

TEST_F(GUIStyleTest, CursorPositionsAndIndicesGoThroughTheContentRectAndOffsets)
{
    style.padding = RectOffsetRecord{4, 0, 6, 0};
    style.contentOffset = Vector2f(1, 2);
    style.clipOffset = Vector2f(10, 0);
    GUIContent content;
    content.text = Text("abcdef");
    const Vector2f p = style.GetCursorPixelPosition(State(), Rectf(100, 200, 300, 40), content, 3);
    EXPECT_EQ(p.x, 100 + 4 + 30 + 1 + 10);
    EXPECT_EQ(p.y, 200 + 6 + 2);
    // Feeding the position back returns 3 only if the reverse path takes off the same padding and
    // offsets that the forward path added.
    EXPECT_EQ(style.GetCursorStringIndex(State(), Rectf(100, 200, 300, 40), content, p), 3);
    // A wrapping style wraps at the content width minus a left image.
    style.wordWrap = true;
    content.image = MakeTexture(20, 20);
    style.GetTextMesh(State(), Rectf(0, 0, 104, 40), content, ColorRGBA(1, 1, 1, 1));
    // The width of 104 less the left padding of 4 leaves 100, of which the image takes 20.
    EXPECT_EQ(text.lastWrapWidth, 100 - 20);
}

// The stand-in places character i at (10 (i mod 10), 20 (i div 10)) from the
// text's corner: 25 characters run over three lines.
TEST_F(GUIStyleTest, ASelectionOverSeveralLinesDrawsUpToThreeBars)
{
    GUIContent content;
    content.text = Text("abcdefghijklmnopqrstuvwxy");
    const Rectf r(0, 0, 100, 80);
    const float l = style.GetLineHeight();
    // Expected bars are built from the style's own cursor positions, so the cases below check how
    // bars join up and not where characters land.
    const auto at = [&](int32_t i) { return style.GetCursorPixelPosition(State(), r, content, i); };
    struct Case
    {
        const char* name;
        int32_t first, last;
        std::vector<Rectf> bars;
    };
    const Vector2f a = at(3), z = at(23), lineStart = at(20), sameLine = at(7);
    // The first row passes its ends in reverse and must give the same bars as 3 to 23. Its first
    // bar runs to the right edge and the last ends one pixel past the cursor. The middle one fills
    // the gap: the rows are 40 apart and a line is 18 high, so it is 22 high. Index 20 starts a
    // row, so nothing is selected there and the third bar is omitted. A plain cursor is one pixel
    // wide.
    const Case cases[] = {
        {"three lines", 23, 3,
         {Rectf(a.x, a.y, r.width - a.x, l), Rectf(0, a.y + l, r.width, z.y - a.y - l), Rectf(0, z.y, z.x + 1, l)}},
        {"ending at a line start", 3, 20,
         {Rectf(a.x, a.y, r.width - a.x, l), Rectf(0, a.y + l, r.width, lineStart.y - a.y - l)}},
        {"one line", 3, 7, {Rectf(a.x, a.y, sameLine.x - a.x + 1, l)}},
        {"a cursor", 7, 7, {Rectf(sameLine.x, sameLine.y, 1, l)}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Rectf bars[3];
        const int32_t count = style.CursorOrSelectionBars(State(), r, content, c.first, c.last, bars);
        // ASSERT, because the loop uses this count to index the expected bars and a larger count
        // would read past their end.
        ASSERT_EQ(count, static_cast<int32_t>(c.bars.size()));
        for (int32_t i = 0; i < count; ++i)
        {
            const Rectf& e = c.bars[static_cast<size_t>(i)];
            EXPECT_EQ((std::vector<float>{bars[i].x, bars[i].y, bars[i].width, bars[i].height}),
                      (std::vector<float>{e.x, e.y, e.width, e.height}))
                << i;
        }
    }
    // A cursor after the last character at the rectangle's right edge steps back a pixel.
    Rectf bar[3];
    content.text = Text("abcde");
    // Five characters of 10 end at 50, which is the rectangle's full width, so an unshifted bar
    // would lie just outside it.
    ASSERT_EQ(style.CursorOrSelectionBars(State(), Rectf(0, 0, 50, 20), content, 5, 5, bar), 1);
    EXPECT_EQ(bar[0].x, style.GetCursorPixelPosition(State(), Rectf(0, 0, 50, 20), content, 5).x - 1);
}
} // namespace

namespace
{
TEST_F(GUIStyleTest, ANonPowerOfTwoTextureGetsItsSizeScale)
{
    GetGraphicsCaps().npotLevel = 0;
    Texture2D& npot = Make();
    npot.InitTexture(24, 10, kTexFormatRGBA32, 0, 1, 1, 0);
    Texture2D& pot = Make();
    pot.InitTexture(32, 16, kTexFormatRGBA32, 0, 1, 1, 0);
    float sx = 0, sy = 0;
    GetGUITextureScale(npot, sx, sy);
    // The scale is the texture's own size over its size on the device. At level 0 the device size
    // is larger for 24 by 10, so the scale is below 1, while 32 by 16 is already a power of two
    // and keeps 1.
    EXPECT_FLOAT_EQ(sx, 24.0f / static_cast<float>(npot.GetGpuWidth()));
    EXPECT_FLOAT_EQ(sy, 10.0f / static_cast<float>(npot.GetGpuHeight()));
    EXPECT_LT(sx, 1.0f);
    GetGUITextureScale(pot, sx, sy);
    EXPECT_EQ(sx, 1.0f);
    EXPECT_EQ(sy, 1.0f);
    // A device that takes the size as it is needs no scale.
    GetGraphicsCaps().npotLevel = 2;
    // The same texture now gives 1, so the result follows the capability at the time of the call
    // and not the one in force when the texture was made.
    GetGUITextureScale(npot, sx, sy);
    EXPECT_EQ(sx, 1.0f);
}

TEST_F(GUIStyleTest, ANullTextureIsLoggedAndNotDrawn)
{
    DrawGUITexture(Rectf(0, 0, 10, 10), nullptr, ColorRGBA32(255, 255, 255, 255), nullptr);
    ASSERT_FALSE(Logged().empty());
    // Getting this far also shows that the call returned after logging and did not read through
    // the null pointer.
    EXPECT_EQ(Logged().back(), std::to_string(static_cast<int>(kLogTypeError)) + " DrawGUITexture: texture is null");
}

TEST_F(GUIStyleTest, TheClipTextureIsOpaqueInsideAClearBorder)
{
    Texture2D* clip = GetGUIClipTexture();
    ASSERT_NE(clip, nullptr);
    // The texture is made on first use and kept, so a second call has to return the same object.
    EXPECT_EQ(clip, GetGUIClipTexture());
    EXPECT_EQ(clip->GetDataWidth(), 16);
    EXPECT_EQ(clip->GetDataHeight(), 16);
    EXPECT_EQ(clip->GetTextureFormat(), kTexFormatAlpha8);
    EXPECT_EQ(clip->GetSettings().m_FilterMode, kTexFilterNearest);
    EXPECT_EQ(clip->GetSettings().m_WrapMode, kTexWrapClamp);
    EXPECT_EQ(clip->GetHideFlags(), 61);
    std::vector<ColorRGBA32> pixels(256);
    // The last argument matches the buffer's 16 * 16 = 256 pixels. ASSERT keeps the loop from
    // judging a buffer that was not filled.
    ASSERT_TRUE(clip->GetPixels32(0, pixels.data(), 256));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
        {
            // The clear ring is one pixel wide, which leaves 14 by 14 opaque pixels inside.
            const bool border = x == 0 || y == 0 || x == 15 || y == 15;
            EXPECT_EQ(pixels[static_cast<size_t>(y * 16 + x)].a, border ? 0 : 255) << x << "," << y;
        }
    // The clip texture outlives the call that made it, so the built-in textures are destroyed here
    // and do not reach the next test.
    BuiltinTextures::DestroyAll();
}
} // namespace
