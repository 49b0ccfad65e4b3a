#pragma once

// How the immediate-mode GUI draws and measures a control: the native style
// record that a script-side GUIStyle owns, its eight interaction states and
// the content (text, tooltip, image) drawn with it. Every operation works on
// the current display's GUI state. Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Scripting/RectOffsetRecord.h"
#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>
#include <string>
#include <vector>

class Texture;
struct GUIState;
namespace TextRenderingPrivate
{
class Font;
struct CachedTextMesh;
} // namespace TextRenderingPrivate

struct GUIStyleState
{
    InstanceID background = 0;
    ColorRGBA textColor{0, 0, 0, 1};

    // The background while it is a live texture, else null.
    Texture* GetBackground() const;
};

// Text and tooltip in UTF-16, the image by instance id.
struct GUIContent
{
    std::vector<uint16_t> text;
    std::vector<uint16_t> tooltip;
    InstanceID image = 0;

    Texture* GetImage() const;
    void Clear()
    {
        text.clear();
        tooltip.clear();
        image = 0;
    }
};

enum GUIStyleStateIndex : int32_t
{
    kGUIStateNormal,
    kGUIStateHover,
    kGUIStateActive,
    kGUIStateFocused,
    kGUIStateOnNormal,
    kGUIStateOnHover,
    kGUIStateOnActive,
    kGUIStateOnFocused,
    kGUIStateCount
};

enum GUIImagePosition : int32_t
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

// Where the content of one draw goes: the image and text rectangles (zero
// when not placed) and the total size.
struct GUIContentLayout
{
    Rectf image{0, 0, 0, 0};
    Rectf text{0, 0, 0, 0};
    float width = 0, height = 0;
};

// Everything one style draw does, worked out before anything is drawn.
struct GUIStyleDrawPlan
{
    bool culled = false;
    Rectf rect{0, 0, 0, 0};
    int32_t state = kGUIStateNormal;
    Texture* background = nullptr;
    Rectf backgroundRect{0, 0, 0, 0};
    ColorRGBA backgroundColor{1, 1, 1, 1};
    ColorRGBA contentColor{1, 1, 1, 1};
    ColorRGBA textColor{0, 0, 0, 1};
    TextRenderingPrivate::CachedTextMesh* textMesh = nullptr;
    Texture* image = nullptr;
    GUIContentLayout layout;
    bool clipped = false; // the content has a clip rectangle of its own
    Rectf clipRect{0, 0, 0, 0};
    bool contentDropped = false;
};

struct GUIStyle
{
    std::string name;
    GUIStyleState states[kGUIStateCount];
    RectOffsetRecord border{0, 0, 0, 0};
    RectOffsetRecord margin{0, 0, 0, 0};
    RectOffsetRecord padding{0, 0, 0, 0};
    RectOffsetRecord overflow{0, 0, 0, 0};
    InstanceID font = 0;
    int32_t alignment = 0;
    bool wordWrap = false;
    bool richText = true;
    int32_t clipping = 0;
    int32_t imagePosition = kImageLeft;
    Vector2f contentOffset{0, 0};
    Vector2f clipOffset{0, 0};
    float fixedWidth = 0;
    float fixedHeight = 0;
    int32_t fontSize = 0;
    int32_t fontStyle = 0;
    bool stretchWidth = true;
    bool stretchHeight = false;

    // The stored form of a style inside a script object's fields; the clip
    // offset is not stored.
    template <class TransferFunction> void Transfer(TransferFunction& transfer);

    // ---- Drawing ----
    void Draw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus) const;
    void DrawWithControlId(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t controlId,
                           bool on) const;
    void DrawCursor(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t index,
                    const ColorRGBA& cursorColor) const;
    void DrawWithTextSelection(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                               bool isActive, bool on, bool hasKeyboardFocus, bool drawAsComposition, int32_t first,
                               int32_t last, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const;
    // What Draw would do.
    GUIStyleDrawPlan PlanDraw(GUIState& state, const Rectf& rect, const GUIContent& content, bool isHover,
                              bool isActive, bool on, bool hasKeyboardFocus) const;

    // The bars of the cursor (first == last) or of the selection between
    // first and last in the text-selection draw's rectangle: one, or on
    // several lines two or three. The clip-texture matrix follows the
    // content rectangle.
    int32_t CursorOrSelectionBars(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first,
                                  int32_t last, Rectf bars[3]) const;
    // The rectangle the text-selection draw uses: each component rounded.
    Rectf SelectionDrawRect(const Rectf& rect) const;
    // The state index the flags select; only states with a live background count.
    int32_t SelectState(const GUIState& state, bool isHover, bool isActive, bool on, bool hasKeyboardFocus) const;
    // The content's image and text placed in the content rectangle.
    GUIContentLayout LayoutContent(const Rectf& contentRect, float imageWidth, float imageHeight, float textWidth,
                                   float textHeight) const;

    // The style's font, the default GUI font, or the built-in "Arial.ttf".
    TextRenderingPrivate::Font* ResolveFont() const;
    TextRenderingPrivate::CachedTextMesh* GetTextMesh(const GUIState& state, const Rectf& rect,
                                                      const GUIContent& content, const ColorRGBA& color) const;

    // ---- Measuring ----
    float GetLineHeight() const;
    Vector2f CalcSize(const GUIState& state, const GUIContent& content) const
    {
        return CalcSizeWithConstraints(state, content, Vector2f(0, 0));
    }
    Vector2f CalcSizeWithConstraints(const GUIState& state, const GUIContent& content,
                                     const Vector2f& constraints) const;
    float CalcHeight(const GUIState& state, const GUIContent& content, float width) const;
    // Leaves both unchanged without the text module.
    void CalcMinMaxWidth(const GUIState& state, const GUIContent& content, float& minWidth, float& maxWidth) const;
    Vector2f GetCursorPixelPosition(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                    int32_t index) const;
    int32_t GetCursorStringIndex(const GUIState& state, const Rectf& rect, const GUIContent& content,
                                 const Vector2f& point) const;
    int32_t GetNumCharactersThatFitWithinWidth(const std::vector<uint16_t>& text, float width) const;

    Rectf ContentRect(const Rectf& rect) const
    {
        return Rectf(rect.x + padding.left, rect.y + padding.top, rect.width - padding.Horizontal(),
                     rect.height - padding.Vertical());
    }

private:
    // Background, colours, text mesh, image, layout and clipping of a plan
    // whose rectangle and state are set.
    void PlanContent(const GUIState& state, const GUIContent& content, GUIStyleDrawPlan& plan) const;
    ColorRGBA MeasureColor(const GUIState& state) const;
    void DrawPlan(GUIState& state, const GUIStyleDrawPlan& plan) const;
    void DrawBackground(GUIState& state, const GUIStyleDrawPlan& plan) const;
    void DrawContent(GUIState& state, const GUIStyleDrawPlan& plan) const;
    // Rect minus padding, clipped to the visible rectangle when the style
    // clips, moved by the offsets; the clip-texture matrix follows it.
    Rectf SelectionRect(const GUIState& state, const Rectf& rect) const;
    void DrawBar(const GUIState& state, const Rectf& rect, const ColorRGBA& color) const;
    void DrawCursorOrSelection(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t first,
                               int32_t last, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor) const;
    void DrawCompositionUnderline(GUIState& state, const Rectf& rect, const GUIContent& content, int32_t stateIndex,
                                  int32_t first, int32_t last) const;
};

// Lets the script-field serializer store fields of the script-side style
// class (while the module runs).
void RegisterGUIStyleFieldHooks();
void UnregisterGUIStyleFieldHooks();

// The font used when a style has none; by instance id.
void SetDefaultGUIFont(InstanceID font);
InstanceID GetDefaultGUIFont();

// The two reused content records: general calls and prefix labels.
GUIContent& GetGUIContentTemp();
GUIContent& GetGUIPrefixLabelContentTemp();
