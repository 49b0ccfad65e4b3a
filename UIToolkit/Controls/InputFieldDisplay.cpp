// What an input field shows: the label window, the caret and selection
// quads on the hidden caret object, the blink, and pointer selection.
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Layout/Layout.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace KavelEngine::UI
{
using EventSystems::EventSystem;
using EventSystems::InputButton;
using EventSystems::PointerEventData;

namespace
{
// Copies by length, and turns a null string into an empty one so that callers need no check of
// their own.
std::u16string DisplayChars(srt::String* s)
{
    return s == nullptr ? std::u16string() : std::u16string(s->chars(), static_cast<size_t>(s->length));
}
srt::String* DisplayString(const std::u16string& s)
{
    return srt::StringFromUTF16(s.data(), s.size());
}
UICharInfo CharAt(TextGenerator* gen, int32_t i)
{
    return gen->get_characters()->get_Item(i);
}
UILineInfo LineAt(TextGenerator* gen, int32_t i)
{
    return gen->get_lines()->get_Item(i);
}
int32_t LineCount(TextGenerator* gen)
{
    return gen->get_lines()->get_Count();
}
int32_t CharCount(TextGenerator* gen)
{
    return gen->get_characters()->get_Count();
}
// Exact on all four components. A quaternion and its negative describe the same rotation but
// compare as different, which costs no more than a needless copy in AssignPositioningIfNeeded.
bool QuatEqual(Quaternion a, Quaternion b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}
// Covers the same eight properties that AssignPositioningIfNeeded copies. A property added to one
// belongs in the other, or a change in it would go unnoticed.
bool PlacementEqual(RectTransform* a, RectTransform* b)
{
    return a->get_localPosition() == b->get_localPosition() &&
           QuatEqual(a->get_localRotation(), b->get_localRotation()) && a->get_localScale() == b->get_localScale() &&
           a->get_anchorMin() == b->get_anchorMin() && a->get_anchorMax() == b->get_anchorMax() &&
           a->get_anchoredPosition() == b->get_anchoredPosition() && a->get_sizeDelta() == b->get_sizeDelta() &&
           a->get_pivot() == b->get_pivot();
}
constexpr int32_t kCaretHideFlags = 52;
} // namespace

// Made on first use and then kept, so that repeated label updates refill one generator.
TextGenerator* InputField::get_cachedInputTextGenerator()
{
    if (m_InputTextCache == nullptr)
    {
        m_InputTextCache = kvapi::NewObject<TextGenerator>();
        m_InputTextCache->ctor();
    }
    return m_InputTextCache;
}

// One mesh for each field, made on first use; OnFillVBO refills it and the renderer is handed the
// same object again.
Mesh* InputField::get_mesh()
{
    if (m_Mesh == nullptr)
    {
        auto* mesh = kvapi::NewObject<Mesh>();
        mesh->ctor();
        m_Mesh = mesh;
    }
    return m_Mesh.object();
}

// ---- label ------------------------------------------------------------------------------------

void InputField::UpdateLabel()
{
    // Without a text component or a font nothing can be laid out. The flag turns away an update
    // that is triggered from inside this one.
    if (m_TextComponent == nullptr || Ref<Font>(m_TextComponent->get_font()) == nullptr || m_PreventFontCallback)
        return;
    m_PreventFontCallback = true;
    std::u16string full = DisplayChars(m_Text);
    srt::String* composition = Input::get_compositionString();
    if (composition != nullptr && composition->length > 0)
    {
        // The clamp keeps the split inside the text even if the caret index is out of date: caret
        // 9 in a text of 5 characters inserts the composition at 5.
        const auto at = static_cast<size_t>(std::clamp(m_CaretPosition, 0, static_cast<int32_t>(full.size())));
        full = full.substr(0, at) + DisplayChars(composition) + full.substr(at);
    }
    // Masked after the composition is merged in, so composed characters are hidden too. The mask
    // is as long as the text it replaces, which keeps caret indices valid in both.
    std::u16string processed = m_InputType == InputType::Password ? std::u16string(full.size(), m_AsteriskChar) : full;
    const bool isEmpty = full.empty();
    if (m_Placeholder != nullptr)
        m_Placeholder->set_enabled(isEmpty);
    if (!m_AllowInput)
    {
        // Without focus the scroll position left by editing is dropped, and the window is fitted
        // again from the start of the text.
        m_DrawStart = 0;
        m_DrawEnd = TextLength();
    }
    if (!isEmpty)
    {
        const Vector2 extents = m_TextComponent->get_rectTransform()->get_rect().get_size();
        TextGenerationSettings settings = m_TextComponent->BuildTextSettings(extents);
        // Characters outside the rectangle must be laid out as well, because the window can only
        // scroll to text whose measures the generator holds.
        settings.generateOutOfBounds = true;
        get_cachedInputTextGenerator()->Populate(DisplayString(processed), settings);
        // Follows the moving end of the selection. It has to come after Populate, whose line and
        // character measures it reads.
        SetDrawRangeToContainCaretPosition(caretSelectPositionInternal());
        const auto length = static_cast<int32_t>(processed.size());
        // The bounds can be out of date, since the call above leaves them untouched when the
        // layout has no lines. With a start of 3, an end of 12 and a length of 8 the label gets
        // characters 3 to 7.
        const int32_t start = std::clamp(m_DrawStart, 0, length);
        const int32_t end = std::clamp(std::min(m_DrawEnd, length), start, length);
        processed = processed.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
        // Restarts the blink, so that the caret is not in its hidden half just after the label has
        // changed.
        SetCaretVisible();
    }
    m_TextComponent->set_text(DisplayString(processed));
    // The window may have moved, so the caret and highlight quads have to be rebuilt along with
    // the label.
    MarkGeometryAsDirty();
    m_PreventFontCallback = false;
}

bool InputField::IsCaretInDrawRange()
{
    const int32_t a = caretPositionInternal();
    const int32_t b = caretSelectPositionInternal();
    // Both limits are inclusive: a caret at m_DrawEnd stands just after the last shown character
    // and still counts as visible.
    return a >= m_DrawStart && a <= m_DrawEnd && b >= m_DrawStart && b <= m_DrawEnd;
}

// Starts from the window left by the last call, shifts it when caretPos falls outside, and fills
// it to the size of the text rectangle. That memory is what keeps the text still while the caret
// moves within the window. Indices are those of the full layout.
void InputField::SetDrawRangeToContainCaretPosition(int32_t caretPos)
{
    TextGenerator* gen = get_cachedInputTextGenerator();
    if (LineCount(gen) <= 0)
        return;
    // Extents, widths and heights all come from the generator here, so they compare without any
    // pixels-per-unit scaling.
    const Vector2 extents = gen->get_rectExtents().get_size();
    if (get_multiLine())
    {
        srt::List<UILineInfo>* lines = gen->get_lines();
        const int32_t count = lines->get_Count();
        const float height = extents.y;
        const int32_t caretLine = DetermineCharacterLine(caretPos, gen);
        if (caretPos > m_DrawEnd)
        {
            // The caret is below the window, so its line becomes the last one shown.
            m_DrawEnd = GetLineEndPosition(gen, caretLine);
            const float bottom = lines->get_Item(caretLine).top + static_cast<float>(lines->get_Item(caretLine).height);
            int32_t startLine = caretLine;
            while (startLine > 0 && lines->get_Item(startLine - 1).top - bottom <= height)
                --startLine;
            m_DrawStart = GetLineStartPosition(gen, startLine);
        }
        else
        {
            // The caret is above the window, so its line becomes the first one and the loop below
            // fills the window downwards from it.
            if (caretPos < m_DrawStart)
                m_DrawStart = GetLineStartPosition(gen, caretLine);
            int32_t startLine = DetermineCharacterLine(m_DrawStart, gen);
            int32_t endLine = startLine;
            const float top = lines->get_Item(startLine).top;
            float bottom = lines->get_Item(endLine).top - static_cast<float>(lines->get_Item(endLine).height);
            while (endLine < count - 1)
            {
                bottom = lines->get_Item(endLine + 1).top - static_cast<float>(lines->get_Item(endLine + 1).height);
                if (top - bottom > height)
                    break;
                ++endLine;
            }
            m_DrawEnd = GetLineEndPosition(gen, endLine);
            // Gains lines only when the text ran out before the rectangle was full, for example
            // after trailing lines were deleted. After a break above, bottom belongs to the line
            // that did not fit, so this test fails at once.
            while (startLine > 0 && lines->get_Item(startLine - 1).top - bottom <= height)
                --startLine;
            m_DrawStart = GetLineStartPosition(gen, startLine);
        }
        return;
    }
    srt::List<UICharInfo>* characters = gen->get_characters();
    const int32_t visible = gen->get_characterCountVisible();
    const float width = extents.x;
    // The text may have become shorter since the last call.
    m_DrawEnd = std::min(m_DrawEnd, visible);
    float accumulated = 0.0f;
    // The second test is for a scrolled field with the caret at the window's end: measuring back
    // from the caret brings earlier text into view after a deletion. With m_DrawStart at 0 nothing
    // is hidden on the left, so the other branch is enough.
    if (caretPos > m_DrawEnd || (caretPos == m_DrawEnd && m_DrawStart > 0))
    {
        m_DrawEnd = caretPos;
        // Walks left from the caret while the widths fit. With five characters of width 10, a
        // rectangle 35 wide and the caret at 5, it takes characters 4, 3 and 2; character 1 would
        // make 40, so m_DrawStart ends at 2.
        for (m_DrawStart = m_DrawEnd - 1; m_DrawStart >= 0; --m_DrawStart)
        {
            const float w = characters->get_Item(m_DrawStart).width;
            if (accumulated + w > width)
                break;
            accumulated += w;
        }
        // The loop stops on the first character that does not fit, or at -1, which is one place
        // too far left in both cases.
        ++m_DrawStart;
    }
    else
    {
        if (caretPos < m_DrawStart)
            m_DrawStart = caretPos;
        // Collapsed to nothing so that the loop below measures the window afresh from its start.
        m_DrawEnd = m_DrawStart;
    }
    // Serves both branches: accumulated holds the width already taken left of the caret in the
    // first and 0 in the second, so this fills just the room that remains.
    while (m_DrawEnd < visible)
    {
        accumulated += characters->get_Item(m_DrawEnd).width;
        if (accumulated > width)
            break;
        ++m_DrawEnd;
    }
}

// ---- line helpers -----------------------------------------------------------------------------

int32_t InputField::DetermineCharacterLine(int32_t charPos, TextGenerator* generator)
{
    const int32_t count = LineCount(generator);
    for (int32_t i = 0; i < count - 1; ++i)
        if (LineAt(generator, i + 1).startCharacter > charPos)
            return i;
    // An empty layout gives -1, so a caller must check the line count first or be able to handle
    // that result.
    return count - 1;
}

int32_t InputField::GetLineStartPosition(TextGenerator* gen, int32_t line)
{
    // Lines out of range are pulled to the first or last one. The layout must have at least one
    // line, or the limits of the clamp would cross.
    line = std::clamp(line, 0, LineCount(gen) - 1);
    return LineAt(gen, line).startCharacter;
}

int32_t InputField::GetLineEndPosition(TextGenerator* gen, int32_t line)
{
    line = std::max(line, 0);
    if (line + 1 < LineCount(gen))
        return LineAt(gen, line + 1).startCharacter - 1;
    return gen->get_characterCountVisible();
}

// Keeps the horizontal position: the result is the first character of the line above whose x is at
// or beyond that of originalPos, or the last index of that line if none is.
int32_t InputField::LineUpCharacterPosition(int32_t originalPos, bool goToFirstChar)
{
    TextGenerator* gen = get_cachedInputTextGenerator();
    if (originalPos >= CharCount(gen))
        return 0;
    const float x = CharAt(gen, originalPos).cursorPosition.x;
    const int32_t line = DetermineCharacterLine(originalPos, gen);
    // Nothing lies above the first line, so goToFirstChar decides between the start of the text
    // and staying put.
    if (line <= 0)
        return goToFirstChar ? 0 : originalPos;
    const int32_t end = LineAt(gen, line).startCharacter - 1;
    for (int32_t i = LineAt(gen, line - 1).startCharacter; i < end; ++i)
        if (CharAt(gen, i).cursorPosition.x >= x)
            return i;
    return end;
}

int32_t InputField::LineDownCharacterPosition(int32_t originalPos, bool goToLastChar)
{
    TextGenerator* gen = get_cachedInputTextGenerator();
    // Past the visible characters there is no x to match, so the move goes to the end of the text.
    if (originalPos >= gen->get_characterCountVisible())
        return TextLength();
    const float x = CharAt(gen, originalPos).cursorPosition.x;
    const int32_t line = DetermineCharacterLine(originalPos, gen);
    if (line + 1 >= LineCount(gen))
        return goToLastChar ? TextLength() : originalPos;
    const int32_t end = GetLineEndPosition(gen, line + 1);
    // Same search as in the upward move. An x of 25 over characters at 0, 10, 20 and 30 picks the
    // one at 30, as the nearest is not sought, only the first that is not further left.
    for (int32_t i = LineAt(gen, line + 1).startCharacter; i < end; ++i)
        if (CharAt(gen, i).cursorPosition.x >= x)
            return i;
    return end;
}

// The result may be -1 for a point above the first line or the line count for one below the last,
// so the caller can tell these from a point on a line.
int32_t InputField::GetUnclampedCharacterLineFromPosition(Vector2 pos, TextGenerator* generator)
{
    if (!get_multiLine())
        return 0;
    // Scaled into the generator's units, in which line tops and heights are given. Values fall
    // from one line to the next.
    const float y = pos.y * m_TextComponent->get_pixelsPerUnit();
    float previousBottom = 0.0f;
    const int32_t count = LineCount(generator);
    for (int32_t i = 0; i < count; ++i)
    {
        const UILineInfo line = LineAt(generator, i);
        const float top = line.top;
        const float bottom = top - static_cast<float>(line.height);
        if (y > top)
        {
            // The value is negative for a gap between lines, so the limit lies halfway into the
            // gap. With the upper bottom at -20 and this top at -24 the limit is -22: a y of -21
            // goes to the upper line and -23 to this one.
            const float leading = top - previousBottom;
            return y > top - 0.5f * leading ? i - 1 : i;
        }
        if (y > bottom)
            return i;
        previousBottom = bottom;
    }
    return count;
}

// Maps a point local to the text rectangle to an index in the drawn window. Callers add
// m_DrawStart to get an index into the whole text.
int32_t InputField::GetCharacterIndexFromPosition(Vector2 pos)
{
    TextGenerator* gen = m_TextComponent->get_drawGenerator();
    if (LineCount(gen) == 0)
        return 0;
    const int32_t line = GetUnclampedCharacterLineFromPosition(pos, gen);
    if (line < 0)
        return 0;
    if (line >= LineCount(gen))
        return gen->get_characterCountVisible();
    const int32_t start = LineAt(gen, line).startCharacter;
    const int32_t end = GetLineEndPosition(gen, line);
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const int32_t visible = gen->get_characterCountVisible();
    for (int32_t i = start; i < end && i < visible; ++i)
    {
        const UICharInfo info = CharAt(gen, i);
        const float cursorX = info.cursorPosition.x / ppu;
        // Takes the character if the point is nearer to its left edge than to its right, so the
        // caret falls on the closer side. A glyph from 10 to 18 takes a point at 13, while 15
        // passes on to the next index.
        if (pos.x - cursorX < cursorX + info.width / ppu - pos.x)
            return i;
    }
    return end;
}

// ---- caret ------------------------------------------------------------------------------------

void InputField::SetCaretVisible()
{
    if (!m_AllowInput)
        return;
    m_CaretVisible = true;
    m_BlinkStartTime = Time::get_unscaledTime();
    SetCaretActive();
}

void InputField::SetCaretActive()
{
    if (!m_AllowInput)
        return;
    if (m_CaretBlinkRate > 0.0f)
    {
        if (m_BlinkCoroutine == nullptr)
        {
            m_BlinkCoroutine = CaretBlink().object();
            StartCoroutine(m_BlinkCoroutine);
        }
    }
    else
    {
        m_CaretVisible = true;
    }
}

// Wakes on every resume while the field is focused and the rate is above zero. The rate is read
// anew each time, so a change takes effect without a restart.
srt::Enumerator InputField::CaretBlink()
{
    m_CaretVisible = true;
    co_yield nullptr;
    while (get_isFocused() && m_CaretBlinkRate > 0.0f)
    {
        const float period = 1.0f / m_CaretBlinkRate;
        // Visible in the first half of each period. At a rate of 2 the period is 0.5 s; 0.6 s
        // after the start the remainder is 0.1, below 0.25, so the caret shows.
        const bool on = std::fmod(Time::get_unscaledTime() - m_BlinkStartTime, period) < period * 0.5f;
        if (m_CaretVisible != on)
        {
            m_CaretVisible = on;
            // With a selection the highlight is drawn in place of the caret, so blinking changes
            // nothing on screen and needs no rebuild.
            if (!hasSelection())
                MarkGeometryAsDirty();
        }
        co_yield nullptr;
    }
    // Cleared on the way out so that SetCaretActive can start a new blink when focus returns.
    m_BlinkCoroutine = nullptr;
}

void InputField::GiveCaretMaterial()
{
    m_CachedInputRenderer->set_materialCount(1);
    m_CachedInputRenderer->SetMaterial(Graphic::get_defaultGraphicMaterial(), 0);
    // The quads carry their colour in the vertices, and plain white lets it through unchanged.
    m_CachedInputRenderer->SetTexture(Texture2D::get_whiteTexture().object());
}

void InputField::MarkGeometryAsDirty()
{
    // Only registers the field for the canvas update; the quads themselves are rebuilt later,
    // through Rebuild.
    CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
}

void InputField::Rebuild(CanvasUpdateStage update)
{
    if (update == CanvasUpdateStage::LateBeforeRender)
        UpdateGeometry();
}

void InputField::UpdateGeometry()
{
    if (!get_shouldHideMobileInput())
        return;
    // The caret object is created once, when it is first needed; later calls go straight on to
    // refilling the mesh.
    if (m_CachedInputRenderer == nullptr && m_TextComponent != nullptr)
    {
        std::string name = srt::StringToUTF8(get_gameObject()->get_name());
        name += Texts::kCaretSuffix;
        auto* go = kvapi::NewObject<GameObject>();
        go->ctor(srt::StringNew(name.c_str()));
        go->set_hideFlags(static_cast<HideFlags>(kCaretHideFlags));
        go->get_transform()->SetParent(m_TextComponent->get_transform()->get_parent().object(), true);
        // Siblings are drawn in order, so as the first one the caret and highlight lie behind the
        // text.
        go->get_transform()->SetAsFirstSibling();
        go->set_layer(get_gameObject()->get_layer());
        caretRectTrans = go->AddComponent<RectTransform>();
        m_CachedInputRenderer = go->AddComponent<CanvasRenderer>();
        GiveCaretMaterial();
        Ref<LayoutElement> element = go->AddComponent<LayoutElement>();
        // Keeps a layout group on the shared parent from moving the caret object away from the
        // text.
        if (element != nullptr)
            element->set_ignoreLayout(true);
        // The quads are computed in the text's local space, so the caret rectangle needs the same
        // placement to line up with it.
        AssignPositioningIfNeeded();
    }
    // Still null when there is no text component to place the caret object beside.
    if (m_CachedInputRenderer == nullptr)
        return;
    OnFillVBO(get_mesh());
    m_CachedInputRenderer->SetMesh(get_mesh());
}

void InputField::AssignPositioningIfNeeded()
{
    if (m_TextComponent == nullptr || caretRectTrans == nullptr)
        return;
    RectTransform* text = m_TextComponent->get_rectTransform();
    RectTransform* caret = caretRectTrans.object();
    // Leaves the transform untouched when nothing differs.
    if (PlacementEqual(text, caret))
        return;
    caret->set_localPosition(text->get_localPosition());
    caret->set_localRotation(text->get_localRotation());
    caret->set_localScale(text->get_localScale());
    caret->set_anchorMin(text->get_anchorMin());
    caret->set_anchorMax(text->get_anchorMax());
    // Position and size are set after the anchors they are measured from.
    caret->set_anchoredPosition(text->get_anchoredPosition());
    caret->set_sizeDelta(text->get_sizeDelta());
    caret->set_pivot(text->get_pivot());
}

void InputField::OnFillVBO(Mesh* vbo)
{
    auto* helper = kvapi::NewObject<VertexHelper>();
    helper->ctor();
    try
    {
        if (m_AllowInput && m_TextComponent != nullptr)
        {
            const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
            const Vector2 size = rect.get_size();
            const Vector2 pivot = Text::AnchorPivot(m_TextComponent->get_alignment());
            // The point of the rectangle that the alignment holds on to, such as its centre for a
            // pivot of 0.5 and 0.5.
            const Vector2 reference{Mathf::Lerp(rect.get_xMin(), rect.get_xMax(), pivot.x),
                                    Mathf::Lerp(rect.get_yMin(), rect.get_yMax(), pivot.y)};
            const Vector2 adjusted = m_TextComponent->PixelAdjustPoint(reference);
            Vector2 offset{adjusted.x - reference.x + size.x * pivot.x, adjusted.y - reference.y + size.y * pivot.y};
            // Keeps only the fraction, from -0.5 up to but not including 0.5: 120.3 becomes 0.3
            // and 120.7 becomes -0.3. The quads are thus shifted by half a unit at most, to follow
            // the text's pixel adjustment.
            offset.x = offset.x - std::floor(0.5f + offset.x);
            offset.y = offset.y - std::floor(0.5f + offset.y);
            if (!hasSelection())
                GenerateCaret(helper, offset);
            else
                GenerateHighlight(helper, offset);
        }
        // Also runs without focus, when the helper holds no quads.
        helper->FillMesh(vbo);
    }
    catch (...)
    {
        // The helper has to be disposed on both paths: here before the exception is passed on, and
        // after the try block otherwise.
        helper->Dispose();
        throw;
    }
    helper->Dispose();
}

void InputField::CreateCursorVerts()
{
    // The parts that stay the same are set once here; GenerateCaret rewrites just colour and
    // position for each draw.
    m_CursorVerts = kvapi::NewArray<UIVertex>(4);
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex v = UIVertex::simpleVert;
        v.uv0 = Vector2{0.0f, 0.0f};
        m_CursorVerts->data()[i] = v;
    }
}

void InputField::GenerateCaret(VertexHelper* vbo, Vector2 roundingOffset)
{
    // In the hidden half of a blink no quad is added, so the mesh is filled without a caret.
    if (!m_CaretVisible)
        return;
    if (m_CursorVerts == nullptr)
        CreateCursorVerts();
    const float width = static_cast<float>(m_CaretWidth);
    // Turns a text index into one in the drawn window: caret 7 with m_DrawStart at 3 becomes 4. A
    // caret left of the window is held at its start.
    int32_t adjustedPos = std::max(0, caretPositionInternal() - m_DrawStart);
    TextGenerator* gen = m_TextComponent->get_drawGenerator();
    if (gen == nullptr || LineCount(gen) == 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    float x = 0.0f;
    if (adjustedPos < CharCount(gen))
        x = CharAt(gen, adjustedPos).cursorPosition.x / ppu;
    // A caret that would fall beyond the right side of the rectangle is drawn at that side.
    x = std::min(x, rect.get_xMax());
    const int32_t line = DetermineCharacterLine(adjustedPos, gen);
    const float top = LineAt(gen, line).top / ppu;
    const float height = static_cast<float>(LineAt(gen, line).height) / ppu;
    const Color32 color = static_cast<Color32>(get_caretColor());
    // The line's top is the upper edge, so the caret hangs down from it: a top of 20 and a height
    // of 16 span 4 to 20.
    const Vector2 corners[4] = {{x, top - height}, {x + width, top - height}, {x + width, top}, {x, top}};
    for (int32_t i = 0; i < 4; ++i)
    {
        UIVertex& v = m_CursorVerts->data()[i];
        v.color = color;
        v.position = Vector3{corners[i].x + roundingOffset.x, corners[i].y + roundingOffset.y, 0.0f};
    }
    vbo->AddUIVertexQuad(m_CursorVerts);
    Input::set_compositionCursorPos(Vector2{x, static_cast<float>(Screen::get_height()) - top});
}

void InputField::GenerateHighlight(VertexHelper* vbo, Vector2 roundingOffset)
{
    int32_t start = std::max(0, caretPositionInternal() - m_DrawStart);
    int32_t end = std::max(0, caretSelectPositionInternal() - m_DrawStart);
    // The anchor lies after the moving end when the selection was made backwards.
    if (start > end)
        std::swap(start, end);
    TextGenerator* gen = m_TextComponent->get_drawGenerator();
    if (gen == nullptr || LineCount(gen) <= 0)
        return;
    const float ppu = m_TextComponent->get_pixelsPerUnit();
    const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
    int32_t line = DetermineCharacterLine(start, gen);
    int32_t lineEnd = GetLineEndPosition(gen, line);
    UIVertex vert = UIVertex::simpleVert;
    vert.uv0 = Vector2{0.0f, 0.0f};
    vert.color = static_cast<Color32>(m_SelectionColor);
    const int32_t count = CharCount(gen);
    int32_t runStart = start;
    for (int32_t c = start; c < end && c < count; ++c)
    {
        // A quad is closed only at the last character of a line or of the selection; those in
        // between just lengthen the run.
        if (c != lineEnd && c != end - 1)
            continue;
        const UICharInfo first = CharAt(gen, runStart);
        const UICharInfo last = CharAt(gen, c);
        // line is advanced after each quad without a check, so the clamp keeps this lookup within
        // the layout.
        const UILineInfo info = LineAt(gen, std::min(line, LineCount(gen) - 1));
        const float left = first.cursorPosition.x / ppu;
        float right = (last.cursorPosition.x + last.width) / ppu;
        // A right edge that falls outside on either side is moved to the right side of the
        // rectangle, so even one lying too far left gives a quad that reaches the edge.
        if (right > rect.get_xMax() || right < rect.get_xMin())
            right = rect.get_xMax();
        const float top = info.top / ppu;
        const float bottom = top - static_cast<float>(info.height) / ppu;
        // Triangle indices count from the start of the whole mesh, so they need the number of
        // vertices added by earlier lines: the second quad uses 4 to 7.
        const int32_t base = vbo->get_currentVertCount();
        const Vector2 corners[4] = {{left, bottom}, {right, bottom}, {right, top}, {left, top}};
        for (const Vector2& p : corners)
        {
            vert.position = Vector3{p.x + roundingOffset.x, p.y + roundingOffset.y, 0.0f};
            vbo->AddVert(vert);
        }
        vbo->AddTriangle(base, base + 1, base + 2);
        vbo->AddTriangle(base + 2, base + 3, base);
        // The next run begins right after this line's last character, with the line number and its
        // end moved along to match.
        runStart = c + 1;
        ++line;
        lineEnd = GetLineEndPosition(gen, line);
    }
}

// ---- pointer ----------------------------------------------------------------------------------

bool InputField::MayDrag(PointerEventData* eventData)
{
    // The pointer handlers rely on this test before they dereference m_TextComponent, so it must
    // stay part of the condition.
    return IsActive() && IsInteractable() && eventData->button == InputButton::Left && m_TextComponent != nullptr &&
           m_Keyboard == nullptr;
}

void InputField::OnPointerDown_impl(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    EventSystem::get_current()->SetSelectedGameObject(get_gameObject().object(), eventData);
    const bool hadFocusBefore = m_AllowInput;
    Selectable::OnPointerDown_impl(eventData);
    if (!InPlaceEditing() && (m_Keyboard == nullptr || !m_Keyboard->get_active()))
    {
        OnSelect(eventData);
        return;
    }
    // A press on a field that did not have focus leaves the caret indices alone here; a press once
    // it is focused places the caret.
    if (hadFocusBefore)
    {
        Vector2 local{0.0f, 0.0f};
        RectTransformUtility::ScreenPointToLocalPointInRectangle(
            m_TextComponent->get_rectTransform(), eventData->position, eventData->get_pressEventCamera(), local);
        // Both ends go to the pressed character, which drops any selection. The index found is
        // relative to the window: 4 with m_DrawStart at 3 gives 7.
        m_CaretPosition = m_CaretSelectPosition = GetCharacterIndexFromPosition(local) + m_DrawStart;
        ClampPos(m_CaretPosition);
        ClampPos(m_CaretSelectPosition);
    }
    UpdateLabel();
    eventData->Use();
}

void InputField::OnBeginDrag(PointerEventData* eventData)
{
    // Without this flag OnDrag would still move the selection, but the scrolling coroutine would
    // end at its first test.
    if (MayDrag(eventData))
        m_UpdateDrag = true;
}

void InputField::OnEndDrag(PointerEventData* eventData)
{
    if (MayDrag(eventData))
        m_UpdateDrag = false;
}

void InputField::OnDrag(PointerEventData* eventData)
{
    if (!MayDrag(eventData))
        return;
    RectTransform* textRect = m_TextComponent->get_rectTransform();
    Vector2 local{0.0f, 0.0f};
    RectTransformUtility::ScreenPointToLocalPointInRectangle(textRect, eventData->position,
                                                             eventData->get_pressEventCamera(), local);
    // Changes the moving end alone, so the selection grows or shrinks from the anchor.
    m_CaretSelectPosition = GetCharacterIndexFromPosition(local) + m_DrawStart;
    ClampPos(m_CaretSelectPosition);
    MarkGeometryAsDirty();
    // Renewed on each drag event and read by the running coroutine, so bringing the pointer back
    // inside stops the scrolling.
    m_DragPositionOutOfBounds = !RectTransformUtility::RectangleContainsScreenPoint(textRect, eventData->position,
                                                                                    eventData->get_pressEventCamera());
    // A pointer held still outside may bring no more drag events, so a coroutine keeps the
    // selection growing. The handle limits it to one at a time.
    if (m_DragPositionOutOfBounds && m_DragCoroutine == nullptr)
    {
        m_DragCoroutine = MouseDragOutsideRect(eventData).object();
        StartCoroutine(m_DragCoroutine);
    }
    eventData->Use();
}

srt::Enumerator InputField::MouseDragOutsideRect(PointerEventData* eventData)
{
    while (m_UpdateDrag && m_DragPositionOutOfBounds)
    {
        // The position is read from eventData on each pass, so the direction follows the pointer
        // as that object is updated.
        Vector2 local{0.0f, 0.0f};
        RectTransformUtility::ScreenPointToLocalPointInRectangle(
            m_TextComponent->get_rectTransform(), eventData->position, eventData->get_pressEventCamera(), local);
        const Rect rect = m_TextComponent->get_rectTransform()->get_rect();
        // Scrolls along one axis, by lines in a multi-line field and by characters otherwise. The
        // first argument asks for the selection to be extended, not for a plain caret move.
        if (get_multiLine())
        {
            if (local.y > rect.get_yMax())
                MoveUp(true, true);
            else if (local.y < rect.get_yMin())
                MoveDown(true, true);
        }
        else
        {
            if (local.x < rect.get_xMin())
                MoveLeft(true, false);
            else if (local.x > rect.get_xMax())
                MoveRight(true, false);
        }
        // Slides the window along to the moved end, so that the next pass goes on from there.
        UpdateLabel();
        // Real time, so that a paused game still scrolls the selection.
        const float until = Time::get_realtimeSinceStartup() + (get_multiLine() ? 0.1f : 0.05f);
        // Yields until the time is up: 0.1 s for a line or 0.05 s for a character, so at most
        // about 10 lines or 20 characters a second.
        while (Time::get_realtimeSinceStartup() < until)
            co_yield nullptr;
    }
    // Lets a later drag outside the rectangle start a new coroutine.
    m_DragCoroutine = nullptr;
}

Vector2 InputField::ScreenToLocal(Vector2 screen)
{
    Canvas* canvas = m_TextComponent != nullptr ? m_TextComponent->get_canvas() : nullptr;
    // With no canvas to define a mapping, the point is returned as it came.
    if (Ref<Canvas>(canvas) == nullptr)
        return screen;
    Transform* text = m_TextComponent->get_transform().object();
    // In this mode the screen point is used directly as a world point, so no camera ray is needed.
    if (canvas->get_renderMode() == 0)
    {
        const Vector3 local = text->InverseTransformPoint(Vector3{screen.x, screen.y, 0.0f});
        return Vector2{local.x, local.y};
    }
    Ref<Camera> camera = canvas->get_worldCamera();
    if (camera == nullptr)
        return Vector2{0.0f, 0.0f};
    const Ray ray = camera->ScreenPointToRay(Vector3{screen.x, screen.y, 0.0f});
    const Vector3 normal = text->get_forward();
    const float facing = Vector3::Dot(ray.direction, normal);
    // A ray along the plane or away from it meets it nowhere.
    if (std::fabs(facing) < 1e-6f)
        return Vector2{0.0f, 0.0f};
    // Distance along the ray to the plane through the text. From z -10 along (0, 0, 1) to a plane
    // at z 0 with normal (0, 0, 1) it is 10 / 1 = 10. A negative result means the plane lies
    // behind the ray's origin.
    const float enter = Vector3::Dot(text->get_position() - ray.origin, normal) / facing;
    if (enter < 0.0f)
        return Vector2{0.0f, 0.0f};
    const Vector3 local = text->InverseTransformPoint(ray.GetPoint(enter));
    return Vector2{local.x, local.y};
}
} // namespace KavelEngine::UI
