// The meta-pass render of a system's renderers into an off-screen texture
// whose coordinates are their lightmap coordinates, read back as RGBA.

#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"
#include "Runtime/GI/Enlighten/GIDebugOverlay.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Meshes/MeshRenderingNodeData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Image/Image.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cstring>

namespace
{
// Draws every material slot of one object with that material's meta pass, or with the fallback's.
// An object whose renderer, mesh or materials are missing is skipped silently.
void DrawMetaObject(const GIMetaObject& object, int32_t mode, uint32_t drawFlags, Material* fallback,
                    int32_t fallbackPass, ShaderPassContext& passContext)
{
    // Terrains would draw here through a terrain module; none is registered.
    auto* renderer = static_cast<MeshRenderer*>(FindGIMeshRenderer(object.instanceID));
    if (renderer == nullptr)
        return;
    const Mesh* mesh = renderer->GetCachedMesh();
    const int32_t materialCount = renderer->GetMaterialCount();
    if (mesh == nullptr || materialCount == 0)
        return;
    GfxDevice& device = *GetGfxDevice();
    {
        // Set once per object and before any of its slots is drawn, since the placement holds for
        // all its sub-meshes. Both lightmap vectors get the same value, so a pass may read either
        // one.
        DynamicPropertySheetContext sheet(device);
        sheet.SetBuiltinVector(kBuiltinVectorLightmapST, object.lightmapST);
        sheet.SetBuiltinVector(kBuiltinVectorDynamicLightmapST, object.lightmapST);
        ApplyDynamicProperties(sheet);
    }
    for (int32_t i = 0; i < materialCount; ++i)
    {
        Material* material = PPtr<Material>(renderer->GetMaterial(i));
        if (material == nullptr)
            continue;
        Material* drawn = material;
        int32_t pass = GetMetaPassIndex(material->GetShader());
        // A shader without a meta pass is replaced by the default material, so the object still
        // contributes, though with that material's look.
        if (pass < 0)
        {
            drawn = fallback;
            pass = fallbackPass;
        }
        // Only this slot is given up; the object's other materials are still drawn.
        if (drawn == nullptr || pass < 0)
        {
            ConsolePrintf("GI: material does not have Meta pass, and could not find default material. Object will "
                          "not be affecting GI.\n");
            continue;
        }
        // The object's own material is asked, not the one drawn: the flags of the fallback would
        // say nothing about whether this surface emits. In albedo mode no slot is filtered.
        if (mode == 1 && !IsGIMetaEmissionDrawn(*material, drawFlags))
            continue;
        // The pass index was found in the active sub-shader of the drawn material's shader, so the
        // sub-shader must come from that same shader and not from the object's own.
        const int32_t subShader = drawn->GetShader()->GetActiveSubShaderIndex();
        if (const ShaderChannelBindings* channels = drawn->SetPass(pass, passContext, subShader))
            DrawGIRendererSubMesh(*channels, *renderer, renderer->GetSubMeshIndex(i));
    }
}
} // namespace

// Gathers the mesh's streams for one sub-mesh and draws them with the channels the current pass
// wants. The caller must have set that pass already, as DrawMetaObject does with SetPass.
void DrawGIRendererSubMesh(const ShaderChannelBindings& channels, const MeshRenderer& renderer, int32_t subMesh)
{
    const Mesh* mesh = renderer.GetCachedMesh();
    if (mesh == nullptr)
        return;
    MeshRenderingNodeData data;
    data.Fill(*mesh, renderer.GetCachedAdditionalMesh(), renderer.GetInstanceID());
    DrawStreams streams;
    DrawRange range;
    if (GetDrawStreamsAndRange(data, channels.channelMask, subMesh, streams, range))
        GetGfxDevice()->DrawBuffers(streams.indexBuffer, streams.streams, streams.streamCount, &range, 1,
                                    streams.declaration, channels);
    // Pairs with Fill and runs also when there was nothing to draw.
    data.Release();
}

// The globals are set before the first SetPass, so every pass drawn below sees them. The fallback
// and its pass are looked up once and shared by all objects; a fallback pass of -1 makes
// DrawMetaObject report the slots that need it.
void DrawGIMetaPass(uint32_t drawFlags, const std::vector<GIMetaObject>& objects, int32_t mode)
{
    ShaderPassContext* passContext = GetSharedPassContext();
    SetGIMetaPassGlobals(drawFlags, mode);
    if (passContext == nullptr || GetGfxDevice() == nullptr)
        return;
    Material* fallback = Material::GetDefaultMaterial();
    const int32_t fallbackPass = fallback != nullptr ? GetMetaPassIndex(fallback->GetShader()) : -1;
    for (const GIMetaObject& object : objects)
        DrawMetaObject(object, mode, drawFlags, fallback, fallbackPass, *passContext);
}

// Renders the objects into a temporary target, reads it back and converts it. The early failures
// leave the image untouched; after them it is resized and written even when the readback fails, so
// the caller must look at the result before using it.
bool RenderGIMetaToImage(int32_t mode, int32_t width, int32_t height, const std::vector<GIMetaObject>& objects,
                         uint32_t drawFlags, std::vector<uint8_t>& image)
{
    GfxDevice* device = GetGfxDevice();
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    if (device == nullptr || pool == nullptr || width <= 0 || height <= 0)
        return false;
    Image read(width, height, kTexFormatARGB32);
    // Emission goes to a linear target, while albedo takes the default read-write mode; the
    // device's sRGB writing is then matched to whatever the target got.
    RenderTexture* target =
        pool->Get(width, height, kRTDepthNone, 0, 0, mode == 1 ? kRTReadWriteLinear : kRTReadWriteDefault, 0, 1);
    if (target == nullptr)
        return false;
    // A frame is opened only when none is running, and only then closed again below; ending a
    // frame that the caller began would cut it short.
    const bool beganFrame = !device->IsInsideFrame();
    if (beganFrame)
        device->BeginFrame();

    const bool savedSRGB = device->GetSRGBWrite();
    device->SetSRGBWrite(target->GetSRGB());
    RenderTexture::SetActive(target);
    // Alpha 0 marks texels that nothing covered, which is how DilateGIImage recognises the holes
    // to fill.
    const float clear[4] = {0, 0, 0, 0};
    device->Clear(kGfxClearAll, clear, 1.0f, 0);

    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();
    const bool savedInvert = device->GetInvertProjection();
    device->SetInvertProjection(false);
    Matrix4x4f projection, identity;
    // The unit square of lightmap coordinates covers the whole target: in a target 256 wide, x =
    // 0.5 lands on the edge between pixels 127 and 128. World and view stay identity so that
    // nothing else moves the vertices.
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 1.0f);
    identity.SetIdentity();
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);

    DrawGIMetaPass(drawFlags, objects, mode);
    // Thin triangles cover no pixel centre when filled; drawn again as lines
    // where the device can.
    const bool savedWireframe = device->GetWireframe();
    device->SetWireframe(true);
    // Objects, flags and mode are the same as in the filled draw, so the lines add the missing
    // texels with the same shading.
    DrawGIMetaPass(drawFlags, objects, mode);
    device->SetWireframe(savedWireframe);

    // Has to happen before the target goes back to the pool, where another user could take and
    // overwrite it.
    const bool readBack = device->ReadbackImage(read, 0, 0, width, height, 0, 0);

    device->SetInvertProjection(savedInvert);
    device->SetWorldMatrix(savedWorld);
    device->SetViewMatrix(savedView);
    device->SetProjectionMatrix(savedProjection);
    pool->Release(target);
    if (beganFrame)
        device->EndFrame();

    const size_t texels = size_t(width) * size_t(height);
    image.resize(texels * 4);
    for (int32_t y = 0; y < height; ++y)
    {
        // Rows are fetched one by one because the image decides where each starts, while the
        // output is packed without gaps. The bytes 255, 10, 20, 30 of a texel become 10, 20, 30,
        // 255.
        const uint8_t* row = read.GetRowPtr(y);
        uint8_t* out = image.data() + size_t(y) * size_t(width) * 4;
        for (int32_t x = 0; x < width; ++x)
        {
            // ARGB to RGBA.
            out[x * 4 + 0] = row[x * 4 + 1];
            out[x * 4 + 1] = row[x * 4 + 2];
            out[x * 4 + 2] = row[x * 4 + 3];
            out[x * 4 + 3] = row[x * 4 + 0];
        }
    }
    device->SetSRGBWrite(savedSRGB);
    // The render target active before the call is not remembered, so a caller that was drawing
    // into one must set it again.
    RenderTexture::SetActive(nullptr);
    return readBack;
}
