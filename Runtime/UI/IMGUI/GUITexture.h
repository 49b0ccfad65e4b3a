#pragma once

// A GUI element that draws one texture as a flat screen-space rectangle:
// the transform's position and scale place it in viewport units, a pixel
// inset moves and grows it, and four borders keep the texture's edges
// unstretched.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialization/TransferMacros.h"
#include "Runtime/UI/IMGUI/GUIElement.h"

#include <cstdint>

class Texture;
class ShaderPropertySheet;
struct GUIVertex;

class GUITexture : public GUIElement
{
    KAVEL_DECLARE_OBJECT_CLASS(GUITexture, GUIElement, 131)
    KAVEL_DECLARE_SERIALIZE(GUITexture)

public:
    GUITexture(MemLabelId label, ObjectCreationMode mode);
    ~GUITexture() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    // Colour, inset and borders; the texture is kept.
    void ResetToDefaults() override;

    void SetTexture(Texture* texture);
    Texture* GetTexture() const;

    void RenderGUIElement(const Rectf& cameraRect) override;
    Rectf GetScreenRect(const Rectf& cameraRect) override;

    // The 16 vertices of the drawn rectangle (the indices are the 54 of the
    // nine-slice grid), for a camera with that pixel rectangle.
    void BuildGeometry(const Rectf& cameraRect, int32_t textureWidth, int32_t textureHeight,
                       GUIVertex* vertices);
    const ShaderPropertySheet* GetPropertySheet() const { return m_Sheet; }
    int32_t GetSheetBuilds() const { return m_SheetBuilds; }

    PPtr<Texture> m_Texture;
    ColorRGBA m_Color{0.5f, 0.5f, 0.5f, 0.5f};
    Rectf m_PixelInset{0, 0, 0, 0};
    int32_t m_LeftBorder = 0;
    int32_t m_RightBorder = 0;
    int32_t m_TopBorder = 0;
    int32_t m_BottomBorder = 0;

private:
    void BuildPropertySheet();
    void ReleasePropertySheet();

    ShaderPropertySheet* m_Sheet = nullptr;
    int32_t m_CachedWidth = 0;
    int32_t m_CachedHeight = 0;
    int32_t m_CachedMipSkip;
    int32_t m_SheetBuilds = 0;
};

// "KavelEngine.GUITexture::set_texture" and "get_texture".
void RegisterGUITextureBindings();
