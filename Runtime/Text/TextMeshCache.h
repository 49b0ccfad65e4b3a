#pragma once

// One generated mesh per distinct text, font and settings, handed out to the
// legacy text users frame after frame and dropped after a few unused frames.
// Main thread only.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/ObjectTypes.h"

#include <cstdint>
#include <vector>

class Mesh;

namespace TextRenderingPrivate
{

class Font;

// The wildcard anchor of a lookup: matches any anchor and alignment.
constexpr int32_t kAnyTextAnchor = 9;

struct CachedTextMesh
{
    Mesh* mesh = nullptr;
    // The mesh's id, so that an entry outliving its mesh never touches it.
    InstanceID meshID = 0;
    InstanceID font = 0;
    Rectf rect{0, 0, 0, 0};
    int32_t anchor = 0;
    bool pixelCorrect = false;
    float wrapWidth = 0;
    int32_t alignment = 0;
    float lineSpacing = 1;
    float tabSize = 4;
    bool richText = false;
    int32_t fontSize = 0;
    float snapScale = 1;
    int32_t fontStyle = 0;
    ColorRGBA32 color{255, 255, 255, 255};
    std::vector<uint16_t> text;
    std::vector<Vector2f> cursorPositions;
    int32_t lastUsedFrame = 0;

    // Places the text's anchor point at the rectangle's matching point.
    Vector2f GetTextOffset(const Rectf& rect) const;
    // The cursor before the character at the index (clamped to the text).
    Vector2f GetCursorPosition(const Rectf& rect, int32_t index) const;
    // The character index nearest the position.
    int32_t GetCursorIndexAtPosition(const Rectf& rect, const Vector2f& position) const;
};

// The entry for the text and settings, generated when missing; null only
// when no font is given and the built-in font is missing. Valid until the
// next purge or clear.
CachedTextMesh* GetCachedTextMesh(const uint16_t* text, int32_t length, Font* font, int32_t anchor, int32_t alignment,
                                  bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                                  float wrapWidth, float tabSize, float lineSpacing, float snapScale,
                                  int32_t fontStyle);
// Drops the entries unused for more than 5 frames.
void PurgeUnusedTextMeshes();
void ClearTextMeshCache();
// The number of entries, for the module's users and tests.
size_t GetTextMeshCacheSize();

// A mesh of the text code's own: made from code, hidden and never saved.
Mesh* CreateHiddenTextMesh();

// The built-in "Arial.ttf", found once; null when missing.
Font* GetBuiltinFont();

} // namespace TextRenderingPrivate
