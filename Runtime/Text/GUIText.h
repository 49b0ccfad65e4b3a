#pragma once

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/IMGUI/GUIElement.h"

#include <string>

class Material;

namespace TextRenderingPrivate
{

class Font;
struct CachedTextMesh;

// The legacy screen-space text: its transform position is read in viewport
// coordinates, the camera's GUI layer draws it over the scene. The text comes
// from the text mesh cache at every draw; nothing generated is kept here.
class GUIText : public GUIElement
{
    KAVEL_DECLARE_OBJECT_CLASS(GUIText, GUIElement, 132)
    KAVEL_DECLARE_SERIALIZE(GUIText)

public:
    GUIText(MemLabelId label, ObjectCreationMode mode);

    // The class's clean-up forgets the built-in font, so that the next
    // registration checks it again.
    static void CleanupClass();

    void ResetToDefaults() override;

    const std::string& GetText() const { return m_Text; }
    void SetText(const std::string& text) { m_Text = text; }
    // The resolved font, else the built-in font.
    Font* GetFont() const;
    void SetFont(PPtr<Font> font) { m_Font = font; }
    int16_t GetAlignment() const { return m_Alignment; }
    void SetAlignment(int16_t alignment) { m_Alignment = alignment; }

    // The font and material to draw with; false when the built-in font or
    // its material is missing where one is needed.
    bool GetFontAndMaterial(Font*& font, Material*& material) const;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // Fields, public to the text code and its tests.
    std::string m_Text;
    int16_t m_Anchor = 0;
    int16_t m_Alignment = 0;
    Vector2f m_PixelOffset{0, 0};
    float m_LineSpacing = 1;
    float m_TabSize = 4;
    PPtr<Font> m_Font;
    PPtr<Material> m_Material;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    ColorRGBA32 m_Color{255, 255, 255, 255};
    bool m_PixelCorrect = true;
    bool m_RichText = true;

private:
    // The cache entry and the anchor offset of its text; null for an empty
    // text or without the text module.
    CachedTextMesh* GetPlacedText(Font& font, Vector2f& anchorOffset) const;
};

} // namespace TextRenderingPrivate
