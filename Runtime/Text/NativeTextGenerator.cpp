/*
 * Lays out a string for given settings and stores vertices, cursor positions and lines relative to
 * a pivot, with y pointing up. Populate runs one layout, or a search over sizes for best fit, each
 * trial with a new TextMeshGenerator writing into the vertex buffer. The last trial's results then
 * all get the same offset and y flip, so they stay aligned with each other. The trial observer is
 * file-wide and is called before each layout.
 */
#include "Runtime/Text/NativeTextGenerator.h"

#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshGenerator.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <memory>

namespace TextRenderingPrivate
{
namespace
{

TextTrialObserver s_TrialObserver = nullptr;

// A pixel size: floored, within 0 to the metric cap.
int32_t PixelSize(double v)
{
    v = std::floor(v);
    // Written as a negated test so that NaN also ends up as 0; the cap is checked before the cast,
    // which therefore never sees a value out of range.
    if (!(v > 0))
        return 0;
    return v >= Font::kMaxFontSize ? Font::kMaxFontSize : static_cast<int32_t>(v);
}

float Round(float v)
{
    return std::floor(v + 0.5f);
}

} // namespace

void SetTextTrialObserver(TextTrialObserver observer)
{
    s_TrialObserver = observer;
}

UIVertex DefaultUIVertex()
{
    UIVertex v;
    v.position = Vector3f(0, 0, 0);
    v.normal = Vector3f(0, 0, -1);
    v.color = ColorRGBA32(255, 255, 255, 255);
    v.uv0 = Vector2f(0, 0);
    v.uv1 = Vector2f(0, 0);
    v.tangent = Vector4f(1, 0, 0, -1);
    return v;
}

bool NativeTextGenerator::Populate(const uint16_t* text, int32_t length, const TextGenerationSettings& settings)
{
    // Cleared first and set again at the very end: after a failed call the old results are still
    // stored but no longer count as populated.
    m_Populated = false;
    if (settings.font == nullptr)
        return false;
    Font& font = *settings.font;
    length = std::max(length, 0);

    const int32_t anchor = settings.anchor;
    int32_t alignment = 0;
    // Anchors 0 to 8 form a grid of three columns by rows of three, so 5 is the right column of
    // the middle row. Other values align left and get no anchor offset below.
    if (anchor >= 0 && anchor <= 8)
        alignment = anchor % 3;

    // Mode 1 lifts the limit on its axis. The small slack lets text exactly as large as the box
    // still count as inside it.
    const float widthLimit = settings.horizontalMode == 1 ? FLT_MAX : settings.extents.x * settings.scale + 0.0001f;
    const float heightLimit = settings.verticalMode == 1 ? FLT_MAX : settings.extents.y * settings.scale + 0.0001f;

    int32_t fontSize = settings.fontSize;
    if (fontSize == 0 && font.IsDynamic())
        fontSize = font.m_FontSize;
    // With both axes unlimited there is nothing to fit into, so the search is dropped.
    const bool bestFit = settings.bestFit && !(settings.horizontalMode == 1 && settings.verticalMode == 1);

    const int32_t base = PixelSize(static_cast<double>(fontSize) * settings.scale);
    int32_t low = PixelSize(static_cast<double>(settings.bestFitMinSize) * settings.scale);
    int32_t high =
        PixelSize(static_cast<double>(std::max(settings.bestFitMinSize, settings.bestFitMaxSize)) * settings.scale);
    int32_t size = base;
    if (bestFit)
        size = std::max(low, std::min(size, high));

    TextLayoutSettings layout;
    layout.color = ColorRGBA32::FromColorRGBA(settings.color);
    layout.fontSize = base;
    layout.maxWidth = widthLimit;
    layout.maxHeight = heightLimit;
    layout.richText = settings.richText;
    layout.fontStyle = settings.fontStyle;
    layout.scale = settings.scale;
    layout.lineSpacing = settings.lineSpacing;
    layout.snapScale = 1;
    layout.alignment = alignment;
    layout.tabSize = 4;
    layout.pixelSnap = true;
    layout.keepLinesOutOfBounds = settings.keepLinesOutOfBounds;
    layout.alignByGeometry = settings.alignByGeometry;

    const int32_t capacity = TextVertexCapacity(length);
    std::unique_ptr<TextMeshGenerator> generator;
    for (;;)
    {
        if (s_TrialObserver != nullptr)
            s_TrialObserver(size);
        m_Vertices.resize(static_cast<size_t>(capacity), DefaultUIVertex());
        // The layout keeps the base size and shrinks or grows through this ratio: base 20 at size
        // 15 gives 0.75. A base of 0 uses 1 to avoid dividing by zero.
        layout.sizeRatio = base != 0 ? static_cast<float>(size) / static_cast<float>(base) : 1.0f;
        generator = std::make_unique<TextMeshGenerator>(text, length, font, layout, m_Vertices.data(), capacity);
        generator->Prepare();
        const bool fits = generator->Layout();
        if (!bestFit || low >= high)
            break;
        if (fits)
            low = size;
        else
            high = size - 1;
        // Rounding up is what ends the search: with low 15 and high 16, rounding down would try 15
        // forever. From 10 to 20 starting at 14, where 15 is the largest fit, the trials are 14,
        // 17, 15, 16 and 15 again, so the generator left behind holds the final size. If even the
        // minimum fails, it is laid out once more and kept.
        size = (low + high + 1) / 2;
    }

    const Rectf rect = generator->GetRect();
    const float W = settings.updateBounds && settings.horizontalMode == 1
                        ? rect.width
                        : settings.extents.x * settings.scale + 0.0001f;
    const float H = settings.updateBounds && settings.verticalMode == 1 ? rect.height
                                                                        : settings.extents.y * settings.scale + 0.0001f;
    m_RectExtents = Vector2f(W, H);

    float ox = 0, oy = 0;
    if (anchor >= 0 && anchor <= 8)
    {
        const int32_t column = anchor % 3, row = anchor / 3;
        ox = column == 0 ? 0 : column == 1 ? W / 2 : W;
        // For H 100 and a text 40 high with rect.y 0, the rows give 0, 30 and 60.
        oy = row == 0 ? -rect.y : row == 1 ? (H - rect.height) / 2 - rect.y : H - (rect.y + rect.height);
    }
    ox = Round(ox - settings.pivot.x * W);
    // Layout y runs downward while the pivot is measured from the bottom, hence 1 - pivot.y.
    oy = Round(oy - (1 - settings.pivot.y) * H);

    m_VertexCount = generator->GetVertexCount();
    // Cuts the buffer from its capacity to the vertices really written, before the loop moves
    // them.
    m_Vertices.resize(static_cast<size_t>(m_VertexCount));
    for (UIVertex& v : m_Vertices)
    {
        v.position.x += ox;
        v.position.y = -(v.position.y + oy);
    }

    const int32_t characterCount = generator->GetCharacterCount();
    m_Characters.resize(static_cast<size_t>(characterCount));
    for (int32_t i = 0; i < characterCount; ++i)
    {
        const Vector2f p = generator->GetCursorPositions()[i];
        m_Characters[i].cursorPosition = Vector2f(p.x + ox, -(p.y + oy));
        m_Characters[i].width = generator->GetAdvances()[i];
    }

    const std::vector<TextLine>& lines = generator->GetLines();
    m_Lines.resize(lines.size());
    for (size_t l = 0; l < lines.size(); ++l)
        m_Lines[l] = UILineInfo{lines[l].startCharacter, lines[l].height, -(lines[l].top + oy)};

    m_Populated = true;
    return true;
}

} // namespace TextRenderingPrivate
