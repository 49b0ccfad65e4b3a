#pragma once

// The text module's interface: the only way code outside the text module
// reaches text layout. Fetched with GetITextRendering, null while the module
// is absent; callers test it before every use.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

#include <cstdint>

namespace TextRenderingPrivate
{
class Font;
struct CachedTextMesh;
} // namespace TextRenderingPrivate

namespace TextRendering
{

class ITextRendering
{
public:
    virtual ~ITextRendering() = default;
    // A null font means the built-in font.
    virtual TextRenderingPrivate::CachedTextMesh*
    GetCachedTextMesh(const uint16_t* text, int32_t length, TextRenderingPrivate::Font* font, int32_t anchor,
                      int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color, int32_t fontSize,
                      float wrapWidth, float tabSize, float lineSpacing, float snapScale, int32_t fontStyle) = 0;
    virtual Vector2f GetCursorPosition(const TextRenderingPrivate::CachedTextMesh& mesh, const Rectf& rect,
                                       int32_t index) = 0;
    virtual int32_t GetCursorIndexAtPosition(const TextRenderingPrivate::CachedTextMesh& mesh, const Rectf& rect,
                                             const Vector2f& position) = 0;
    virtual void ClearTextMeshCache() = 0;
    // The number of leading characters whose advances stay within the width,
    // or -1 when a character before that has no advance.
    virtual int32_t CountCharactersThatFit(TextRenderingPrivate::Font& font, const uint16_t* text, int32_t length,
                                           int32_t size, int32_t style, float width) = 0;
};

} // namespace TextRendering

namespace TextRenderingPrivate
{

// The module: forwards the interface to the text mesh cache and counts
// characters; one instance (label Font) exists while it is initialised.
class TextRenderingModule : public TextRendering::ITextRendering
{
public:
    // Run from the engine's module lists.
    static void Create();
    static void Destroy();

    CachedTextMesh* GetCachedTextMesh(const uint16_t* text, int32_t length, Font* font, int32_t anchor,
                                      int32_t alignment, bool richText, bool pixelCorrect, ColorRGBA32 color,
                                      int32_t fontSize, float wrapWidth, float tabSize, float lineSpacing,
                                      float snapScale, int32_t fontStyle) override;
    Vector2f GetCursorPosition(const CachedTextMesh& mesh, const Rectf& rect, int32_t index) override;
    int32_t GetCursorIndexAtPosition(const CachedTextMesh& mesh, const Rectf& rect, const Vector2f& position) override;
    void ClearTextMeshCache() override;
    int32_t CountCharactersThatFit(Font& font, const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                   float width) override;
};

// Hands Create and Destroy down to the build's module list, at the module's place.
void RegisterTextRenderingModule();

// After a font texture rebuild: the cache cleared and every text mesh
// applied again.
void RefreshAllTextMeshesNow();
// Every font's atlas reset, then every text mesh refreshed; no font sends
// its rebuilt notification.
void RebuildAllFontTextures();

} // namespace TextRenderingPrivate
