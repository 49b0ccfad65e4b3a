/*
 * Draws a texture as a nine-slice rectangle placed by the object's transform, and exposes the
 * texture to scripts. A property sheet carries the texture and its scale to the shader, while
 * colour, inset and borders go into vertices built anew for each draw. The sheet depends on the
 * cached texture size and mip skip, so these are set before it is rebuilt. Rendering compares them
 * with the live texture first, rebuilds the sheet if they differ, and then submits the geometry
 * once per shader pass.
 */
#include "Runtime/UI/IMGUI/GUITexture.h"

#include "Runtime/Camera/ScreenSpace.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture/Texture.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kGUITextureDimension2D = 2;

// The master texture limit drops top mip levels, so it has no bearing on a texture without a mip
// chain.
int32_t MipSkipOf(const Texture& texture)
{
    return texture.HasMipMap() ? Texture::GetMasterTextureLimit() : 0;
}
} // namespace

KAVEL_IMPLEMENT_CLASS(GUITexture)

GUITexture::GUITexture(MemLabelId label, ObjectCreationMode mode)
    : GUIElement(label, mode), m_CachedMipSkip(Texture::GetMasterTextureLimit())
{
}

GUITexture::~GUITexture()
{
    ReleasePropertySheet();
}

// Nothing reset here feeds the property sheet: these values are read when the vertices are built,
// so the next draw picks them up without a rebuild.
void GUITexture::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Color = ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f);
    m_PixelInset = Rectf(0, 0, 0, 0);
    m_LeftBorder = m_RightBorder = m_TopBorder = m_BottomBorder = 0;
}

void GUITexture::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    // The sheet is not serialized, so it is made once the texture reference has been loaded. The
    // cached size may still be 0 at this point; the first draw then sees the mismatch and builds
    // the sheet again with the real size.
    BuildPropertySheet();
}

Texture* GUITexture::GetTexture() const
{
    return m_Texture.Dereference();
}

void GUITexture::SetTexture(Texture* texture)
{
    // Only the id is kept, and GetTexture resolves it on each call, so callers must be ready for
    // null even after a texture was set.
    m_Texture = PPtr<Texture>(texture != nullptr ? texture->GetInstanceID() : 0);
    if (texture != nullptr)
    {
        m_CachedWidth = texture->GetDataWidth();
        m_CachedHeight = texture->GetDataHeight();
        m_CachedMipSkip = MipSkipOf(*texture);
    }
    else
        m_CachedMipSkip = Texture::GetMasterTextureLimit();
    BuildPropertySheet();
}

// The first build gets here with a null sheet. The pointer is cleared because the destructor
// releases through this method too.
void GUITexture::ReleasePropertySheet()
{
    ThreadSharedObject::ReleaseAndDelete(m_Sheet);
    m_Sheet = nullptr;
}

void GUITexture::BuildPropertySheet()
{
    GetGUITextureMaterial();
    const Texture* texture = GetTexture();
    // Leaves before the release, so an earlier sheet stays in place while there is no texture.
    // Drawing checks the texture before it uses the sheet.
    if (texture == nullptr)
        return;
    ReleasePropertySheet();
    m_Sheet = new ShaderPropertySheet(kMemShader);
    ++m_SheetBuilds;
    Vector2f scale(1, 1);
    const bool powerOfTwo = IsPowerOfTwo(m_CachedWidth) && IsPowerOfTwo(m_CachedHeight);
    // Where the device needs power-of-two sizes, the GPU texture can be larger than the image, and
    // the scale limits sampling to the part that holds it. For a 100x60 image in a 128x64 texture
    // the scale is 0.78125 by 0.9375.
    if (texture->GetDimension() == kGUITextureDimension2D && !powerOfTwo && !texture->CanUseNonPowerOfTwo())
    {
        // The cached skip can still be the master limit set by the constructor, so the mip check
        // is repeated here.
        const int32_t s = texture->HasMipMap() ? m_CachedMipSkip : 0;
        // Both sizes are shifted to the first mip in use. The lower bound of 1 keeps the divisor
        // from becoming zero on small textures: 4 >> 3 is 0.
        const int32_t gpuWidth = std::max(texture->GetGpuWidth() >> s, 1);
        const int32_t gpuHeight = std::max(texture->GetGpuHeight() >> s, 1);
        scale = Vector2f(static_cast<float>(m_CachedWidth >> s) / static_cast<float>(gpuWidth),
                         static_cast<float>(m_CachedHeight >> s) / static_cast<float>(gpuHeight));
    }
    m_Sheet->SetTextureWithScaleOffset(GUIPropertyName("_MainTex"), texture, scale, Vector2f(0, 0));
}

// Position is the centre and scale the size, both as fractions of the camera rectangle; the inset
// then adds pixels. With an 800 pixel wide camera, position 0.5, scale 0.25 and an inset of x 10
// and width 30, x is 0.375 * 800 + 10 = 310 and the width is 200 + 30 = 230. The camera's own x
// and y are ignored, so the result is relative to its corner.
Rectf GUITexture::GetScreenRect(const Rectf& camera)
{
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
    const Vector3f p = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    const Vector3f s = transform != nullptr ? transform->GetWorldScaleLossy() : Vector3f(1, 1, 1);
    const float x = (p.x - s.x / 2) * camera.width + m_PixelInset.x;
    const float y = (p.y - s.y / 2) * camera.height + m_PixelInset.y;
    const float width = (p.x + s.x / 2) * camera.width + m_PixelInset.x + m_PixelInset.width - x;
    const float height = (p.y + s.y / 2) * camera.height + m_PixelInset.y + m_PixelInset.height - y;
    return Rectf(x, y, width, height);
}

void GUITexture::BuildGeometry(const Rectf& cameraRect, int32_t textureWidth, int32_t textureHeight,
                               GUIVertex* vertices)
{
    const Rectf r = GetScreenRect(cameraRect);
    // The edges are rounded, not the size, so rectangles that share an edge still meet. From x
    // 10.4 and width 20.3 the edges become 10 and 31, a width of 21.
    const float left = std::floor(r.x + 0.5f), right = std::floor(r.x + r.width + 0.5f);
    const float bottom = std::floor(r.y + 0.5f), top = std::floor(r.y + r.height + 0.5f);
    const float tw = static_cast<float>(textureWidth), th = static_cast<float>(textureHeight);
    // Borders keep their texel size on screen, and only the middle column and row stretch. A left
    // border of 16 on a 64 texel wide texture ends 16 pixels in, at u 0.25. The texture size must
    // not be zero, as it is a divisor.
    const float xs[4] = {left, left + m_LeftBorder, right - m_RightBorder, right};
    const float us[4] = {0, m_LeftBorder / tw, 1 - m_RightBorder / tw, 1};
    const float ys[4] = {bottom, bottom + m_BottomBorder, top - m_TopBorder, top};
    const float vs[4] = {0, m_BottomBorder / th, 1 - m_TopBorder / th, 1};
    const ColorRGBA32 colour = ColorRGBA32::FromColorRGBA(m_Color);
    // Rows run from bottom to top, and the shared nine-slice indices rely on this numbering: row
    // 2, column 1 is vertex 9.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            vertices[4 * row + column] = GUIVertex{xs[column], ys[row], 0, colour, us[column], vs[row]};
}

void GUITexture::RenderGUIElement(const Rectf& cameraRect)
{
    Texture* texture = GetTexture();
    if (texture == nullptr)
        return;
    const int32_t width = texture->GetDataWidth(), height = texture->GetDataHeight();
    const int32_t mipSkip = MipSkipOf(*texture);
    // The texture can change size, or the master limit can change, without SetTexture being
    // called. The sheet is null when the texture could not be resolved at load time.
    if (width != m_CachedWidth || height != m_CachedHeight || mipSkip != m_CachedMipSkip || m_Sheet == nullptr)
    {
        m_CachedWidth = width;
        m_CachedHeight = height;
        m_CachedMipSkip = mipSkip;
        BuildPropertySheet();
    }
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetSharedPassContext();
    Material* material = GetGUITextureMaterial();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    Shadeform::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const int32_t subShaderIndex = shader != nullptr ? shader->GetActiveSubShaderIndex() : 0;
    if (device == nullptr || context == nullptr || runtime == nullptr || subShaderIndex < 0 ||
        subShaderIndex >= runtime->GetSubShaderCount())
        return;
    ShaderWarmUpDeviceAdapter adapter(*device);
    // Must come before the pixel matrix is loaded, since it captures the matrices to put back when
    // the function ends.
    const DeviceMatricesState savedMatrices(adapter);
    // Starts at 0,0 to match GetScreenRect, which also leaves out the camera's offset.
    LoadPixelMatrix(Rectf(0, 0, cameraRect.width, cameraRect.height), *device, true, false);
    // BuildGeometry writes 16 vertices without checking the array's size.
    GUIVertex vertices[kGUIMaxVertices];
    BuildGeometry(cameraRect, width, height, vertices);
    Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    // A pass must be applied before its geometry is submitted, because applying it yields the
    // channel bindings the submission needs. A pass that yields none is skipped.
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
        if (const ShaderChannelBindings* channels = subShader.GetPass(i).ApplyPass(
                0, m_Sheet, *context, shader->GetInstanceID(), subShaderIndex, nullptr, nullptr))
            SubmitGUIGeometry(*channels, vertices, kGUIMaxVertices, GetGUINineSliceIndices(), kGUIMaxIndices);
}

template <class TransferFunction> void GUITexture::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Transfer(m_PixelInset, "m_PixelInset");
    transfer.Transfer(m_LeftBorder, "m_LeftBorder");
    transfer.Transfer(m_RightBorder, "m_RightBorder");
    transfer.Transfer(m_TopBorder, "m_TopBorder");
    transfer.Transfer(m_BottomBorder, "m_BottomBorder");
}

KAVEL_IMPLEMENT_SERIALIZE(GUITexture)

namespace
{
void GUITexture_set_texture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    auto& element = *static_cast<GUITexture*>(GetEngineObjectOfClassOrRaise(self, GUITexture::kClassID));
    // A null script reference becomes a null texture, which clears the element's texture, whereas
    // an unusable element raises an error above.
    element.SetTexture(static_cast<Texture*>(GetEngineObjectOfClassOrNull(texture, Texture::kClassID)));
}
ScriptingObjectPtr GUITexture_get_texture(ScriptingObjectPtr self)
{
    auto& element = *static_cast<GUITexture*>(GetEngineObjectOfClassOrRaise(self, GUITexture::kClassID));
    Texture* texture = element.GetTexture();
    return texture != nullptr ? GetOrCreateScriptingWrapper(texture) : nullptr;
}
} // namespace

void RegisterGUITextureBindings()
{
    RegisterInternalCall("KavelEngine.GUITexture::set_texture", &GUITexture_set_texture);
    RegisterInternalCall("KavelEngine.GUITexture::get_texture", &GUITexture_get_texture);
}
KAVEL_INSTANTIATE_TRANSFER(GUITexture)
