/*
 * Renders full-screen quads into single faces and mips of cube textures, either to blend two cubes
 * or to build a blurred mip chain. Both entry points fetch a filter material that is made on first
 * use, set up full-screen matrices and draw through a CubemapPassState with DrawCubeFace. The
 * convolution alternates between its two textures, blurring odd mips into destination and even
 * ones into source, because each level is made from the one before it. It then gathers the results
 * back into source.
 */
#include "Runtime/Camera/CubemapFilters.h"

#include "Runtime/Camera/DeferredRenderLoop.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kFaceCount = 6;
constexpr int32_t kLastFaceBit = 1 << 5;
// Convolution flag: no copy of the source's level above the first blurred one.
constexpr int32_t kConvolveSkipFirstCopy = 1;

// Cube directions at the quad corners (0, 0), (0, 1), (1, 1), (1, 0) of each face.
const Vector3f kFaceCorners[kFaceCount][4] = {
    {{1, 1, 1}, {1, -1, 1}, {1, -1, -1}, {1, 1, -1}},     {{-1, 1, -1}, {-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}},
    {{-1, 1, -1}, {-1, 1, 1}, {1, 1, 1}, {1, 1, -1}},     {{-1, -1, 1}, {-1, -1, -1}, {1, -1, -1}, {1, -1, 1}},
    {{-1, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}},     {{1, 1, -1}, {1, -1, -1}, {-1, -1, -1}, {-1, 1, -1}},
};
// Indexed by the same corner number as the second index of kFaceCorners, so the two tables must
// keep the same order.
const float kQuadCorners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};

// Looked up per call: the name table may be rebuilt between calls.
struct FilterNames
{
    FastPropertyName texA = DeferredPropertyName("_TexA");
    FastPropertyName texB = DeferredPropertyName("_TexB");
    FastPropertyName value = DeferredPropertyName("_value");
    FastPropertyName mainTex = DeferredPropertyName("_MainTex");
    FastPropertyName level = DeferredPropertyName("_Level");
    FastPropertyName texel = DeferredPropertyName("_Texel");
    FastPropertyName scale = DeferredPropertyName("_Scale");
    FastPropertyName radius = DeferredPropertyName("_Radius");
};


// The process keeps each filter material once made; a destroyed one is made again.
PPtr<Material> g_BlendMaterial;
PPtr<Material> g_CopyMaterial;
PPtr<Material> g_BlurMaterial;

Material* GetFilterMaterial(PPtr<Material>& holder, const char* shaderName)
{
    if (Material* material = holder)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    // The holder stays empty when the shader is missing, so the next call looks for it again.
    if (shader == nullptr)
        return nullptr;
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlagsBuiltin);
    holder = material;
    return material;
}

bool HasFace(int32_t faceMask, int32_t face)
{
    return (faceMask & (1 << face)) != 0;
}
} // namespace

CubemapPassState::CubemapPassState(GfxDevice& device)
    : m_Properties(kMemTempAlloc), m_Device(device)
{
}

void CubemapPassState::SetMaterial(Material* material)
{
    // Values set on the material itself must be in place before this call, since a repeated call
    // with the same material applies nothing. BlendCubemap therefore sets its textures and weight
    // first.
    if (material == m_Material)
        return;
    m_Material = material;
    Shader* shader = material->GetShader();
    m_Channels = material->SetPass(0, *GetSharedPassContext(), shader != nullptr ? shader->GetActiveSubShaderIndex() : 0);
}

void DrawCubeFace(GfxDevice& device, CubemapPassState& state, RenderTexture* texture, int32_t mip, int32_t face,
                  float z)
{
    RenderTexture::SetActive(texture, mip, face);
    const GraphicsCaps& caps = GetGraphicsCaps();
    if (caps.prefersFullClears || caps.forceFrameClear)
    {
        const float color[4] = {1, 0, 0, 0};
        device.Clear(kGfxClearColor, color, 1.0f, 0);
    }
    // Has to follow the SetActive above, as the offset depends on the size of the mip being drawn.
    if (caps.halfTexelOffset)
    {
        // The half texel is one of this mip's viewport.
        ShaderWarmUpDeviceAdapter adapter(device);
        LoadFullScreenOrthoMatrix(false, adapter, -1.0f, 100.0f);
    }
    // The device gets the values before the sheet is cleared for the next quad, which is why
    // callers set their properties again for each face.
    device.SetShaderPropertiesCopied(state.GetProperties());
    state.GetProperties().Clear(true);
    device.ImmediateBegin(kPrimitiveQuads, state.GetChannels());
    for (int32_t corner = 0; corner < 4; ++corner)
    {
        const Vector3f& direction = kFaceCorners[face][corner];
        device.ImmediateTexCoordAll(direction.x, direction.y, direction.z);
        device.ImmediateVertex(kQuadCorners[corner][0], kQuadCorners[corner][1], z);
    }
    device.ImmediateEnd();
}

bool BlendCubemap(Texture* a, Texture* b, RenderTexture* destination, float t)
{
    Material* material = GetFilterMaterial(g_BlendMaterial, "Hidden/CubeBlend");
    if (material == nullptr)
        return false;
    GfxDevice* device = GetGfxDevice();
    // With no device or destination nothing is drawn, yet the result is still true.
    if (device == nullptr || destination == nullptr)
        return true;
    const FilterNames names;
    material->SetTexture(names.texA, a);
    material->SetTexture(names.texB, b);
    material->SetFloat(names.value, std::min(std::max(t, 0.0f), 1.0f));

    RenderTexture::SetActive(destination, 0, 0);
    {
        const FullScreenMatrices matrices(*device);
        CubemapPassState state(*device);
        state.SetMaterial(material);
        int32_t level = 0;
        // A width of 4 gives sizes 4, 2 and 1 as levels 0, 1 and 2; the next halving reaches 0 and
        // ends the loop.
        for (int32_t size = destination->GetWidth(); size > 0; size /= 2, ++level)
        {
            for (int32_t face = 0; face < kFaceCount; ++face)
            {
                state.GetProperties().SetFloat(names.level, 0, float(level));
                DrawCubeFace(*device, state, destination, level, face, kCubeFaceQuadDepth);
            }
        }
        RenderTexture::SetActive(nullptr);
    }
    return true;
}

namespace
{
// Draws the faces of the mask from one texture's level into a mip of
// another, each quad nearer than the last.
class ConvolutionPass
{
public:
    ConvolutionPass(GfxDevice& device, int32_t faceMask) : m_Device(device), m_State(device), m_FaceMask(faceMask) {}

    void Copy(Material* copy, RenderTexture* from, float level, RenderTexture* into, int32_t mip)
    {
        Draw(copy, from, level, into, mip, nullptr);
    }
    void Blur(Material* blur, RenderTexture* from, float level, RenderTexture* into, int32_t mip, float texel)
    {
        Draw(blur, from, level, into, mip, &texel);
    }

private:
    void Draw(Material* material, RenderTexture* from, float level, RenderTexture* into, int32_t mip,
              const float* texel)
    {
        for (int32_t face = 0; face < kFaceCount; ++face)
        {
            if (!HasFace(m_FaceMask, face))
                continue;
            m_State.SetMaterial(material);
            ShaderPropertySheet& properties = m_State.GetProperties();
            // A null texel marks a plain copy, which needs none of the blur's properties.
            if (texel != nullptr)
            {
                properties.SetFloat(m_Names.texel, 0, *texel);
                properties.SetFloat(m_Names.scale, 0, 1.0f);
                properties.SetFloat(m_Names.radius, 0, 3.0f);
            }
            properties.SetFloat(m_Names.level, 0, level);
            properties.SetTexture(m_Names.mainTex, from);
            DrawCubeFace(m_Device, m_State, into, mip, face, m_Z);
            // The depth runs on across the Copy and Blur calls of one pass. It starts one step
            // short of 1, so quad n, counted from 0, lies at 1 - (n + 1) / 65536.
            m_Z -= kCubeFaceQuadDepthStep;
        }
    }

    const FilterNames m_Names;
    GfxDevice& m_Device;
    CubemapPassState m_State;
    int32_t m_FaceMask;
    float m_Z = kCubeFaceQuadDepth;
};

// The source level the gloss pass reads for mip t of a cube of the given width.
float GlossSourceLevel(int32_t t, int32_t size, int32_t width)
{
    if (size <= 1)
        return 7.0f;
    // The wanted blur follows a power curve of the mip: for width 128 and t = 3, b is 0.5^1.9 *
    // 256, about 68.6.
    const float b = std::pow(float(t) / 6.0f, 1.9f) * 2.0f * float(width);
    // Left open where b < 1 (widths up to 8): the sharpest level.
    if (b < 1.0f)
        return 0.0f;
    // f becomes the largest power of two not above b, capped at 256, and the result is a piecewise
    // linear approximation of log2(b) - 1. For b = 68.6, f ends at 64 and the level is 6 - 1 + 4.6
    // / 64, about 5.07; b = 256 gives exactly 7.
    float f = 256.0f;
    while (f > b)
        f *= 0.5f;
    return std::log2(f) - 1.0f + (b - f) / f;
}
} // namespace

int32_t ConvolveCubemap(RenderTexture* source, RenderTexture* destination, int32_t flags, int32_t faceMask,
                        int32_t firstMip, int32_t lastMip, bool finish)
{
    if (source == nullptr || destination == nullptr)
        return -1;
    Material* copy = GetFilterMaterial(g_CopyMaterial, "Hidden/CubeCopy");
    Material* blur = GetFilterMaterial(g_BlurMaterial, "Hidden/CubeBlur");
    GfxDevice* device = GetGfxDevice();
    if (copy == nullptr || blur == nullptr || device == nullptr)
        return -1;

    source->SetFilterMode(kTexFilterNearest);
    destination->SetFilterMode(kTexFilterNearest);
    // A frame is opened only when none is running, and the same flag decides whether it is closed,
    // so a caller's own frame stays open.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();
    RenderTexture::SetActive(source, 0, 0);
    int32_t result = 0;
    {
        const FullScreenMatrices matrices(*device);
        ConvolutionPass pass(*device, faceMask);
        const int32_t width = source->GetWidth();
        const bool sameTexture = source == destination;

        bool complete = false;
        float texel = 0.0f;
        int32_t level = 1;
        for (int32_t size = width / 2; size >= 1 && level <= lastMip; size /= 2, ++level)
        {
            // One texel of the level being written, not of the larger level being read.
            texel = 1.0f / float(size);
            if (level < firstMip)
            {
                // When the work resumes at an even firstMip, its first blur reads the odd level
                // before it from destination. For firstMip 4, mip 3 is therefore copied over from
                // source first. An odd firstMip reads its even predecessor from source and needs
                // no copy.
                if (!sameTexture && level == firstMip - 1 && (level & 1) != 0 && (flags & kConvolveSkipFirstCopy) == 0)
                    pass.Copy(copy, source, float(firstMip - 1), destination, firstMip - 1);
            }
            else if ((level & 1) != 0)
                pass.Blur(blur, source, float(level - 1), destination, level, texel);
            else
                pass.Blur(blur, destination, float(level - 1), source, level, texel);
            // Reflects the last level visited, so a lastMip that ends the loop early leaves it
            // false. For width 128, size 1 is level 7.
            complete = size == 1;
        }

        if (complete && finish)
        {
            int32_t mip = 0;
            for (int32_t size = width; size >= 1; size /= 2, ++mip)
            {
                // Odd mips from firstMip up were already blurred into destination. The others are
                // taken from source, so destination holds the whole chain before the gloss pass
                // reads it.
                if (mip < firstMip || (mip & 1) == 0)
                    pass.Copy(copy, source, float(mip), destination, mip);
            }
            // The gloss levels are fractional, so reads must blend between neighbouring mips.
            destination->SetFilterMode(kTexFilterTrilinear);
            // Starting at mip 1 leaves the source's sharpest level as it was.
            mip = 1;
            for (int32_t size = width / 2; size >= 1; size /= 2, ++mip)
                pass.Copy(copy, destination, GlossSourceLevel(mip, size, width), source, mip);
            result = (faceMask & kLastFaceBit) != 0 ? 1 : 0;
        }
        else if (!sameTexture)
        {
            // e is the size of odd mip i, so it is divided by 4 as i rises by 2: width 128 gives
            // mips 1, 3, 5 and 7 with sizes 64, 16, 4 and 1. These go back to source to join the
            // even mips blurred there.
            for (int32_t e = width / 2, i = 1; e >= 1; i += 2)
            {
                if (firstMip <= i && i <= lastMip)
                {
                    pass.Copy(copy, destination, float(i), source, i);
                    // Each copied mip overwrites the result, so the last one copied decides it: 1
                    // needs a mip of size 1 and face 5 in the mask.
                    result = (faceMask & kLastFaceBit) != 0 && e == 1 ? 1 : 0;
                }
                if (e < 4)
                    break;
                e /= 4;
            }
        }
        RenderTexture::SetActive(nullptr);
        if (result == 1)
            source->SetFilterMode(kTexFilterTrilinear);
    }
    if (beganFrame)
        device->EndFrame();
    return result;
}
