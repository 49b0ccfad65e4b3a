/*
 * Draws a string at its transform's viewport position and reports the screen rectangle it covers.
 * Drawing and measuring take the same path: resolve a font and material, fetch the cached mesh
 * with its anchor offset, then place it either on whole pixels or scaled by the transform. The two
 * placements are written out separately in RenderGUIElement and GetScreenRect, so a change to one
 * has to be mirrored in the other. The built-in font and material are file-wide state, filled at
 * first need and kept until CleanupClass resets them.
 */
#include "Runtime/Text/GUIText.h"

#include "Runtime/Camera/ImmediateDraws.h"
#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Strings/UTF16String.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Text/Font.h"
#include "Runtime/Text/TextMeshCache.h"
#include "Runtime/Text/TextRendering.h"

#include <cmath>

namespace TextRenderingPrivate
{
KAVEL_IMPLEMENT_CLASS(GUIText)

namespace
{
// The built-in font and material of texts that lack either, checked once per
// class registration.
struct GUITextDefaults
{
    bool checked = false;
    PPtr<Font> font;
    PPtr<Material> material;
};
GUITextDefaults g_GUITextDefaults;

bool GUITextBuiltinFontAndMaterial(Font*& font, Material*& material)
{
    GUITextDefaults& d = g_GUITextDefaults;
    if (!d.checked)
    {
        // Set before the lookup, so a failed lookup is remembered as well and its message is
        // logged once instead of at every draw.
        d.checked = true;
        if (Font* builtin = GetBuiltinFont())
        {
            d.font = builtin;
            if (Material* m = builtin->m_DefaultMaterial)
                d.material = m;
            else
                LogMessage("Couldn't load default font material!", 0, __FILE__, __LINE__, kLogModeLog, 0);
        }
        else
            LogMessage("Couldn't load default font!", 0, __FILE__, __LINE__, kLogModeLog, 0);
    }
    // Both outputs are written even when the result is false, so either may be null then.
    font = d.font;
    material = d.material;
    return font != nullptr && material != nullptr;
}

float GUITextRound(float v)
{
    // Halves go up, also below zero: 2.5 gives 3 and -2.5 gives -2.
    return std::floor(v + 0.5f);
}

Vector3f GUITextWorldPosition(const GUIText& text)
{
    const Transform* transform = text.GetGameObjectPtr() != nullptr ? text.GetGameObject().QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
}

Vector3f GUITextWorldScale(const GUIText& text)
{
    const Transform* transform = text.GetGameObjectPtr() != nullptr ? text.GetGameObject().QueryTransform() : nullptr;
    return transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
}
} // namespace

GUIText::GUIText(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}

void GUIText::CleanupClass()
{
    g_GUITextDefaults = GUITextDefaults();
}

void GUIText::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Anchor = 0;
    m_Alignment = 0;
    m_PixelOffset = Vector2f(0, 0);
    m_LineSpacing = 1;
    m_TabSize = 4;
    m_PixelCorrect = true;
}

// Unlike GetFontAndMaterial, this asks for the built-in font directly and ignores materials, so it
// can return a font that has no material to draw with.
Font* GUIText::GetFont() const
{
    Font* font = m_Font;
    return font != nullptr ? font : GetBuiltinFont();
}

// The text's own material wins, then the default material of its own font, then the built-in one.
// A text with a material but no font keeps that material and borrows just the font. Once either is
// lacking, the built-in pair must be complete, even if a single half of it is used.
bool GUIText::GetFontAndMaterial(Font*& font, Material*& material) const
{
    font = m_Font;
    material = m_Material;
    if (font != nullptr && material == nullptr)
        material = font->m_DefaultMaterial;
    if (font != nullptr && material != nullptr)
        return true;
    Font* builtinFont = nullptr;
    Material* builtinMaterial = nullptr;
    if (!GUITextBuiltinFontAndMaterial(builtinFont, builtinMaterial))
        return false;
    if (font == nullptr)
        font = builtinFont;
    if (material == nullptr)
        material = builtinMaterial;
    return true;
}

CachedTextMesh* GUIText::GetPlacedText(Font& font, Vector2f& anchorOffset) const
{
    // Through the text module, as every text user outside it: without it
    // there is nothing to draw.
    TextRendering::ITextRendering* textRendering = GetITextRendering();
    if (m_Text.empty() || textRendering == nullptr)
        return nullptr;
    const UTF16String text(m_Text.c_str());
    CachedTextMesh* entry =
        textRendering->GetCachedTextMesh(text.text(), text.length(), &font, m_Anchor, m_Alignment, m_RichText,
                                         m_PixelCorrect, m_Color, m_FontSize, 0, m_TabSize, m_LineSpacing, 1,
                                         m_FontStyle);
    if (entry == nullptr)
        return nullptr;
    // Written only when an entry is returned. The offset is in the units of the mesh: the pixel
    // path adds it as it is, the scaled path multiplies it by sx and sy first.
    anchorOffset = entry->GetTextOffset(Rectf{0, 0, -entry->rect.width, 2 * entry->rect.height});
    return entry;
}

void GUIText::RenderGUIElement(const Rectf& cameraRect)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return;
    Vector2f offset;
    CachedTextMesh* entry = GetPlacedText(*font, offset);
    // A null entry gives a null mesh, so the mesh test below also guards the later reads of
    // entry->rect.
    Mesh* mesh = entry != nullptr ? entry->mesh : nullptr;
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* passContext = GetSharedPassContext();
    if (mesh == nullptr || mesh->GetSharedMeshData().GetIndexCount() == 0 || device == nullptr ||
        passContext == nullptr)
        return;
    // The generator aligns lines around x = 0; the drawn text's left edge
    // goes to the anchor offset.
    const float W = entry->rect.width;
    // Centred lines reach from -W/2 to W/2 and right-aligned ones end at 0, hence shifts of W/2
    // and W. A centred width of 101 moves by 51 rather than 50.5 in pixel mode, which keeps the
    // glyphs on whole pixels. GetScreenRect needs no such shift because its rectangle already
    // starts at the left edge.
    if (m_Alignment == 1)
        offset.x += m_PixelCorrect ? GUITextRound(W / 2) : W / 2;
    else if (m_Alignment == 2)
        offset.x += W;

    ShaderWarmUpDeviceAdapter adapter(*device);
    // Has to precede the first matrix change below, as it records the matrices the device holds at
    // this point.
    const DeviceMatricesState savedMatrices(adapter);
    const Vector3f p = GUITextWorldPosition(*this);
    Matrix4x4f matrix;
    if (m_PixelCorrect)
    {
        LoadPixelMatrix(Rectf{0, 0, cameraRect.width, cameraRect.height}, *device, true, false);
        // The sum is rounded once, after the pixel offset is added: a position of 0.5 on a width
        // of 1023 with no offset gives 511.5, drawn at 512.
        const Vector3f t(GUITextRound(p.x * cameraRect.width + m_PixelOffset.x),
                         GUITextRound(p.y * cameraRect.height + m_PixelOffset.y), 0);
        Matrix4x4f translate, flip, anchor;
        translate.SetTranslate(t);
        flip.SetScale(Vector3f(1, -1, 1));
        anchor.SetTranslate(Vector3f(offset.x, -offset.y, 0));
        // Applied from right to left, this takes a mesh point (x, y) to (t.x + offset.x + x, t.y +
        // offset.y - y). The anchor's y is negated because the flip follows it.
        matrix = translate * flip * anchor;
    }
    else
    {
        Matrix4x4f projection;
        projection.SetOrtho(0, 1, 0, 1, -1, 100);
        device->SetProjectionMatrix(projection);
        const Vector3f s = GUITextWorldScale(*this);
        // Mesh units become fractions of the viewport here. With a pixel scale of 0.1 and a
        // transform scale of 1, k is 0.005, so a text 40 units wide covers 0.2 of the width. The
        // negative sy turns the mesh's downward y upward, and subtracting offset.y * sy therefore
        // raises the text for a positive offset, as in pixel mode.
        const float k = font->m_PixelScale * 0.05f;
        const float sx = s.x * k, sy = s.y * k * -1;
        Matrix4x4f translate, scale;
        translate.SetTranslate(Vector3f(p.x + offset.x * sx, p.y - offset.y * sy, 0));
        scale.SetScale(Vector3f(sx, sy, 1));
        matrix = translate * scale;
    }
    device->SetWorldMatrix(Matrix4x4f().SetIdentity());
    // The whole placement sits in the view matrix, so the mesh from the cache is drawn without
    // touching its vertices.
    device->SetViewMatrix(matrix);
    Shader* shader = material->GetShader();
    const int32_t subShader = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    // A pass for which SetPass returns null is skipped and the remaining ones still draw.
    for (int32_t pass = 0; pass < material->GetPassCount(); ++pass)
        if (const ShaderChannelBindings* channels = material->SetPass(pass, *passContext, subShader))
            DrawMeshDynamic(*channels, *mesh, GetTrailVertexFormat());
}

// The camera rectangle is ignored: the result is in pixels of the whole screen as the screen
// manager reports it. A text without a usable font and material, which would not draw either,
// yields an empty rectangle.
Rectf GUIText::GetScreenRect(const Rectf&)
{
    Font* font = nullptr;
    Material* material = nullptr;
    if (m_Text.empty() || !GetFontAndMaterial(font, material))
        return Rectf{0, 0, 0, 0};
    Vector2f offset;
    CachedTextMesh* entry = GetPlacedText(*font, offset);
    const ScreenManager* screenManager = GetScreenManagerPtr();
    if (entry == nullptr || screenManager == nullptr)
        return Rectf{0, 0, 0, 0};
    const float W = entry->rect.width, H = entry->rect.height;
    const Vector3f p = GUITextWorldPosition(*this);
    const float screenWidth = static_cast<float>(screenManager->GetWidth());
    const float screenHeight = static_cast<float>(screenManager->GetHeight());
    Rectf r;
    if (m_PixelCorrect)
    {
        // y is the top edge and the height is negative, as the text hangs down from its anchor in
        // a space where y grows upward.
        r = Rectf{GUITextRound(screenWidth * p.x + m_PixelOffset.x) + offset.x,
                  GUITextRound(screenHeight * p.y + m_PixelOffset.y) + offset.y, W, -H};
    }
    else
    {
        const Vector3f s = GUITextWorldScale(*this);
        const float k = font->m_PixelScale * 0.05f;
        const float sx = s.x * k, sy = s.y * k * -1;
        r = Rectf{(offset.x * sx + p.x) * screenWidth, (p.y - offset.y * sy) * screenHeight, W * sx * screenWidth,
                  H * sy * screenHeight};
    }
    // Turns a top edge with a negative height into a bottom edge with a positive one: y 300 and
    // height -20 become y 280 and height 20. In the scaled path a negative y scale already gives a
    // positive height and skips this.
    if (r.height < 0)
    {
        r.y += r.height;
        r.height = -r.height;
    }
    return r;
}

// One field list serves each transfer type it is instantiated for, so a new serialized field is
// added here once, after the base class's own fields.
template <class TransferFunction> void GUIText::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_Text, "m_Text", kMetaScriptField);
    transfer.Transfer(m_Anchor, "m_Anchor", kMetaScriptField);
    transfer.Transfer(m_Alignment, "m_Alignment", kMetaScriptField);
    transfer.Transfer(m_PixelOffset, "m_PixelOffset");
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_TabSize, "m_TabSize");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelCorrect, "m_PixelCorrect");
    transfer.Transfer(m_RichText, "m_RichText");
}

KAVEL_IMPLEMENT_SERIALIZE(GUIText)
KAVEL_INSTANTIATE_TRANSFER(GUIText)

} // namespace TextRenderingPrivate
