#pragma once

// The UI toolkit's text layout: one generator per script text generator,
// run with one settings value and optional best-fit sizing, its results kept
// as UI vertices, characters and lines in the layout rectangle's space
// (x right, y up, the rectangle's pivot at the origin).

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/UI/UIVertex.h"

#include <cstdint>
#include <vector>

namespace TextRenderingPrivate
{

class Font;

struct UICharInfo
{
    Vector2f cursorPosition;
    float width;
};
static_assert(sizeof(UICharInfo) == 12);

struct UILineInfo
{
    int32_t startCharacter;
    int32_t height;
    float top;
};
static_assert(sizeof(UILineInfo) == 12);

struct TextGenerationSettings
{
    Font* font = nullptr;
    ColorRGBA color{1, 1, 1, 1};
    int32_t fontSize = 0;
    float lineSpacing = 1;
    bool richText = true;
    float scale = 1;
    int32_t fontStyle = 0;
    int32_t anchor = 0;
    bool alignByGeometry = false;
    bool bestFit = false;
    int32_t bestFitMinSize = 0;
    int32_t bestFitMaxSize = 0;
    bool updateBounds = false;
    int32_t verticalMode = 0;   // 0 truncate, 1 overflow
    int32_t horizontalMode = 0; // 0 wrap, 1 overflow
    Vector2f extents{0, 0};
    Vector2f pivot{0, 0};
    bool keepLinesOutOfBounds = false;
};

class NativeTextGenerator
{
public:
    // False without a font; the previous results then stay but count as none.
    bool Populate(const uint16_t* text, int32_t length, const TextGenerationSettings& settings);

    bool IsPopulated() const { return m_Populated; }
    Vector2f GetRectExtents() const { return m_RectExtents; }
    int32_t GetVertexCount() const { return m_Populated ? m_VertexCount : 0; }
    int32_t GetCharacterCount() const { return m_Populated ? static_cast<int32_t>(m_Characters.size()) : 0; }
    int32_t GetLineCount() const { return m_Populated ? static_cast<int32_t>(m_Lines.size()) : 0; }
    const std::vector<UIVertex>& GetVertices() const { return m_Vertices; }
    const std::vector<UICharInfo>& GetCharacters() const { return m_Characters; }
    const std::vector<UILineInfo>& GetLines() const { return m_Lines; }

private:
    std::vector<UIVertex> m_Vertices;
    std::vector<UICharInfo> m_Characters;
    std::vector<UILineInfo> m_Lines;
    bool m_Populated = false;
    Vector2f m_RectExtents{0, 0};
    int32_t m_VertexCount = 0;
};

// The vertex a populate starts every new vertex from.
UIVertex DefaultUIVertex();

// Test seam: called with the size of every layout trial.
using TextTrialObserver = void (*)(int32_t size);
void SetTextTrialObserver(TextTrialObserver observer);

} // namespace TextRenderingPrivate
