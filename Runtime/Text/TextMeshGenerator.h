#pragma once

// The one text layout engine: places one quad per source character of a
// UTF-16 text with its markup, breaks and aligns lines, and reports the
// text's extent, cursor positions and lines. Layout space: x right, y down,
// the first line's top at y = 0.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Text/TextFormatChange.h"
#include "Runtime/UI/UIVertex.h"

#include <cstdint>
#include <vector>

namespace TextRenderingPrivate
{

class Font;

constexpr int32_t kMaxTextMaterials = 8;
// Four vertices per character and 16-bit indices.
constexpr int32_t kMaxTextCharacters = 16382;

struct TextLine
{
    int32_t startCharacter = 0;
    int32_t height = 0;
    float top = 0;
};

struct TextFormat
{
    int32_t style = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t size = 0;
    int32_t material = 0;
};

struct TextLayoutSettings
{
    ColorRGBA32 color{255, 255, 255, 255};
    int32_t fontSize = 0;
    float maxWidth = 0;
    float maxHeight = 3.402823466e+38f;
    bool richText = false;
    int32_t fontStyle = 0;
    float scale = 1;
    float lineSpacing = 1;
    float snapScale = 1;
    float sizeRatio = 1;
    int32_t alignment = 0;
    int32_t tabSize = 4; // in spaces
    bool pixelSnap = false;
    bool keepLinesOutOfBounds = false;
    bool alignByGeometry = false;
};

// The output room a text needs: four vertices per character plus the
// virtual line end, never more than the layout can fill.
int32_t TextVertexCapacity(int32_t textLength);

// A font's line height at a size (capped): its own when the size or its
// size is 0.
float FontLineHeight(const Font& font, float size);

class TextMeshGenerator
{
public:
    // Characters past the cut are never laid out and are not kept. The
    // vertex array is the caller's, its vertices' normal, second uv and
    // tangent filled beforehand; it holds TextVertexCapacity(length) vertices.
    TextMeshGenerator(const uint16_t* text, int32_t length, Font& font, const TextLayoutSettings& settings,
                      UIVertex* vertices, int32_t vertexCount);

    void Prepare();
    // True when the text fits: no word split by wrapping, no line below the
    // height limit.
    bool Layout();
    Rectf GetRect() const;

    int32_t GetVertexCount() const { return m_VertexCursor; }
    const std::vector<uint16_t>& GetIndices(int32_t material) const { return m_Indices[material]; }
    std::vector<uint16_t>& GetIndexList(int32_t material) { return m_Indices[material]; }
    int32_t GetMaterialCount() const { return m_MaterialCount; }
    // One per laid-out character plus the virtual line end.
    int32_t GetCharacterCount() const { return m_CharacterCount; }
    const std::vector<Vector2f>& GetCursorPositions() const { return m_CursorPositions; }
    const std::vector<float>& GetAdvances() const { return m_Advances; }
    const std::vector<TextLine>& GetLines() const { return m_Lines; }
    const std::vector<TextFormatChange>& GetFormatChanges() const { return m_FormatChanges; }
    int32_t GetFontSize() const { return m_FontSize; }
    int32_t GetTabWidth() const { return m_TabSize; }
    int32_t GetMaxCharacters() const { return m_MaxCharacters; }

private:
    struct Metrics
    {
        float lineHeight, ascent, descent;
    };
    Metrics MetricsFor(float size) const;
    float Snap(float v) const;
    void ApplyFormatChanges(int32_t& n);
    void WriteQuad(int32_t n, float left, float top, float right, float bottom, const Vector2f uv[4]);
    void WriteDegenerate(int32_t n);
    void PlaceGlyph(int32_t n, uint16_t c);
    void PlaceQuad(int32_t n, const TextFormatChange& change);
    void PlaceBlank(int32_t n);
    void PlaceTab(int32_t n);
    bool EndLine(int32_t n);
    bool Wrap(int32_t n);
    void StartWord(int32_t n);
    void AlignLine(int32_t a, int32_t b, int32_t e);
    bool FinishLine(int32_t a, int32_t b);
    void MoveCharacters(int32_t a, int32_t b, float dx, float dy);
    float Kerning(uint16_t previous, uint16_t c, int32_t size) const;

    std::vector<TextFormatChange> m_FormatChanges;
    std::vector<uint16_t> m_Indices[kMaxTextMaterials];
    UIVertex* m_Vertices;
    int32_t m_OutputCount;
    int32_t m_VertexCursor = 0;
    Font& m_Font;
    int32_t m_FontSize = 0;
    float m_Scale;
    std::vector<uint16_t> m_Text;
    int32_t m_Alignment;
    float m_MaxWidth, m_MaxHeight;
    bool m_RichText, m_PixelSnap;
    int32_t m_FontStyle;
    int32_t m_TabSize;
    float m_LineSpacing, m_SizeRatio, m_SnapScale;
    bool m_KeepLinesOutOfBounds, m_AlignByGeometry;
    ColorRGBA32 m_Color;

    int32_t m_LineStart = 0, m_WordStart = 0, m_BreakIndex = 0, m_Whitespace = 0;
    int32_t m_Previous = -1;
    float m_WordStartX = 0, m_CursorX = 0, m_CursorY = 0;
    float m_LineWidth = 0, m_WordWidth = 0, m_WidestLine = 0;
    float m_MinY = 0, m_MaxY = 0, m_PreviousDescent = 0;
    size_t m_NextChange = 0;
    int32_t m_MaterialCount = 1;
    int32_t m_MaxCharacters = 0;
    int32_t m_CharacterCount = 0;
    bool m_Fits = true;
    bool m_Stopped = false;
    std::vector<TextFormat> m_Formats;
    std::vector<Vector2f> m_CursorPositions;
    std::vector<float> m_Advances;
    std::vector<float> m_FontSizes;
    std::vector<TextLine> m_Lines;
};

} // namespace TextRenderingPrivate
