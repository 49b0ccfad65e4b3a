/*
 * Draws a debug view over each camera's image: the selected object's bounds and one of its
 * system's GI textures, with the mesh's lightmap UVs laid over it as wireframe. CreateOverlay
 * makes the single overlay and hooks AfterCamera into the render module, which leads to
 * DrawAfterCamera for each camera. There the selection may step on a timer, the texture is fetched
 * again if its hash changed, and DrawBounds and DrawTextureView do the drawing. Both put back the
 * device state they change, as rendering goes on after them. Materials are held by instance id and
 * looked up at each use.
 */
#include "Runtime/GI/Enlighten/GIDebugOverlay.h"

#include "Runtime/Camera/PerObjectPropertyCaches.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/GI/DynamicPropertySheet.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/GIAlbedoEmission.h"
#include "Runtime/GI/Enlighten/GIMetaPass.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>

namespace
{
constexpr int32_t kMeshRendererClassID = 23;
constexpr int32_t kTerrainClassID = 218;
constexpr int32_t kLightClassID = 108;

// Matches the exact class, not derived ones. Callers cast the result with static_cast and rely on
// this test for it.
Object* FindOfClass(InstanceID id, int32_t classID)
{
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->GetClassIDFromFlags() == classID ? object : nullptr;
}

GIDebugOverlay* s_Overlay = nullptr;

constexpr int32_t kGIDebugMaterialHideFlags = 61;

Material* MakeDebugMaterial(const char* shaderName)
{
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    return shader != nullptr ? Material::CreateMaterial(shader, kGIDebugMaterialHideFlags) : nullptr;
}

// Static and dynamic placement get the same value, so what is shown does not depend on which of
// the two a shader reads.
void SetShownLightmapST(GfxDevice& device, const Vector4f& st)
{
    DynamicPropertySheetContext sheet(device);
    sheet.SetBuiltinVector(kBuiltinVectorLightmapST, st);
    sheet.SetBuiltinVector(kBuiltinVectorDynamicLightmapST, st);
    ApplyDynamicProperties(sheet);
}

// Null means nothing may be drawn: there is no shader, no pass, or the pass gave no channels.
// Callers skip their geometry then.
const ShaderChannelBindings* ApplyFirstPass(Material& material, ShaderPassContext& context)
{
    Shader* shader = material.GetShader();
    if (shader == nullptr || material.GetPassCount() < 1)
        return nullptr;
    return material.SetPass(0, context, shader->GetActiveSubShaderIndex());
}

// Texture coordinates equal positions, both from 0 to 1. Under the 0 to 1 orthographic projection
// of DrawTextureView the quad fills the viewport, so the viewport alone decides place and size.
void DrawUnitQuad(GfxDevice& device, const ShaderChannelBindings* channels)
{
    device.ImmediateBegin(kPrimitiveQuads, channels);
    const float corners[4][2] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (const auto& corner : corners)
    {
        device.ImmediateTexCoordAll(corner[0], corner[1], 0.0f);
        device.ImmediateVertex(corner[0], corner[1], 0.0f);
    }
    device.ImmediateEnd();
}

void AfterCamera(Camera&)
{
    if (s_Overlay != nullptr)
        s_Overlay->DrawAfterCamera();
}

void CreateOverlay(void*)
{
    if (s_Overlay != nullptr)
        return;
    s_Overlay = KavelNew<GIDebugOverlay>(kMemGI);
    // The current hooks are copied and one entry is replaced, so those set by other modules
    // survive.
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.giPerCameraUpdate = &AfterCamera;
    SetRenderModuleHooks(&hooks);
}

void DestroyOverlay(void*)
{
    // The hook is removed only if it is still this one, since another module may have replaced it.
    // This happens before the delete, so that no camera calls into an overlay that is going away.
    if (GetRenderModuleHooks().giPerCameraUpdate == &AfterCamera)
    {
        RenderModuleHooks hooks = GetRenderModuleHooks();
        hooks.giPerCameraUpdate = nullptr;
        SetRenderModuleHooks(&hooks);
    }
    KavelDelete(s_Overlay, kMemGI);
    s_Overlay = nullptr;
}
} // namespace

Object* FindObjectByInstanceID(InstanceID id)
{
    return id != 0 ? Object::FindInIDMap(id) : nullptr;
}
Object* FindGIMeshRenderer(InstanceID id)
{
    return FindOfClass(id, kMeshRendererClassID);
}
Object* FindGITerrain(InstanceID id)
{
    return FindOfClass(id, kTerrainClassID);
}
Object* FindGILight(InstanceID id)
{
    return FindOfClass(id, kLightClassID);
}

ColorRGBA GetGIDebugWireColor()
{
    return ColorRGBA(0.4902f, 0.6902f, 0.9804f, 0.3725f);
}

ColorRGBA GetGIDebugFrameColor(bool scaled)
{
    return scaled ? ColorRGBA(1, 1, 1, 1) : ColorRGBA(0.9490f, 0.7216f, 0.2667f, 1.0f);
}

// Kind 2 gets 97, the same value as kGIEmissiveFixedPointMaximum; kinds 3 and 5 get 5, and the
// others -1.
Vector4f GetGIDebugDecodeHDR(int32_t kind)
{
    const float x = kind == 2 ? 97.0f : (kind == 3 || kind == 5) ? 5.0f : -1.0f;
    return Vector4f(x, 1.0f, 0.0f, 0.0f);
}

float GetGIDebugConvertToLinearSpace(int32_t kind, bool linearColorSpace)
{
    // Needed only for kinds 2 and 3, and only while the project's active colour space is not
    // linear.
    return (kind == 2 || kind == 3) && !linearColorSpace ? 1.0f : 0.0f;
}

// Scales the texture to the largest size that fits with its proportions kept. A 256 × 128 texture
// on a 1930 × 1090 screen allows 1920 / 256 = 7.5 by width and 1080 / 128 = 8.44 by height; the
// smaller wins and gives 1920 × 960. A scale of zero or less asks for the texture's own size.
void FitGIDebugView(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale,
                    float& width, float& height)
{
    width = float(textureWidth);
    height = float(textureHeight);
    if (scale <= 0.0f || textureWidth <= 0 || textureHeight <= 0)
        return;
    const float byWidth = float(screenWidth - 10) / float(textureWidth);
    const float byHeight = float(screenHeight - 10) / float(textureHeight);
    // The clamp covers screens under 10 pixels, where the margin would turn the factor negative.
    const float factor = std::max(0.0f, std::min(byWidth, byHeight)) * scale;
    width = float(textureWidth) * factor;
    height = float(textureHeight) * factor;
}

// Each half size grows by one percent, 10 to 10.1, which keeps the lines just outside the object's
// box. The box grows about its centre, so the centre itself is not needed.
void GrowGIDebugBounds(const float[3], const float extents[3], float outExtents[3])
{
    for (int i = 0; i < 3; ++i)
        outExtents[i] = extents[i] * 1.01f;
}

GIDebugOverlay::~GIDebugOverlay()
{
    // The overlay owns the texture it was given by the runtime manager and is the one to destroy
    // it.
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
}

// Lists the selectable objects in system order and, within a system, in renderer order.
// StepSelection rebuilds the list each time, so an index has a meaning only against the mapping of
// that moment.
void GIDebugOverlay::CollectEntries(std::vector<Entry>& out)
{
    const EnlightenSceneMapping& mapping = GetRealtimeGISceneMapping();
    for (uint32_t s = 0; s < mapping.m_Systems.size(); ++s)
    {
        const EnlightenSystemInformation& system = mapping.m_Systems[s];
        const EnlightenRendererInformation* renderers = mapping.GetSystemRenderers(int32_t(s));
        const uint32_t count = mapping.GetSystemRendererCount(int32_t(s));
        for (uint32_t r = 0; renderers != nullptr && r < count; ++r)
        {
            const InstanceID id = renderers[r].renderer.GetInstanceID();
            int32_t firstSystem = -1;
            // A terrain is listed once, by the entry of its first chunk.
            if (mapping.FindTerrainChunks(id, firstSystem, nullptr, nullptr) && firstSystem != int32_t(s))
                continue;
            out.push_back({id, system.inputSystemHash});
        }
    }
}

void GIDebugOverlay::StepSelection(int32_t delta)
{
    std::vector<Entry> entries;
    CollectEntries(entries);
    if (entries.empty())
        return;
    const int32_t size = int32_t(entries.size());
    // Wraps in both directions and also brings back an index left over from a longer list. With 5
    // entries, stepping -1 from 0 gives -1 and then 4; stepping 1 from 7 gives 8 % 5 = 3.
    int32_t index = (m_SelectedIndex + delta) % size;
    if (index < 0)
        index += size;
    m_SelectedIndex = index;
    m_SelectedRenderer = entries[size_t(index)].renderer;
    m_SystemGuid = entries[size_t(index)].systemGuid;
}

void GIDebugOverlay::RefreshTexture()
{
    if (EnlightenRuntimeManager* manager = GetEnlightenRuntimeManager())
        RefreshTexture(*manager);
}

// The hash stands for both system and kind, so a change of selection, of kind or of the texture
// itself is noticed by one comparison, and an unchanged texture costs no new fetch.
void GIDebugOverlay::RefreshTexture(EnlightenRuntimeManager& manager)
{
    const Hash128 hash = manager.GetGITextureHash(m_SystemGuid, m_TextureKind);
    if (hash == m_TextureHash)
        return;
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    m_Texture = manager.GetGITexture(m_SystemGuid, m_TextureKind);
    // Kept even when the fetch gave null, so a missing texture is not asked for again until its
    // hash changes.
    m_TextureHash = hash;
}

void GIDebugOverlay::DrawAfterCamera()
{
    if (!IsWorldPlaying() || !HasEnlightenRuntimeManager())
        return;
    if (m_Cycling && !m_CyclingPaused)
    {
        const double now = GetTimeSinceStartup();
        // This runs once per camera. Moving the next step on at once keeps several cameras in one
        // frame from each stepping the selection, and counting from now means a long pause causes
        // one step, not a burst.
        if (now > m_NextCyclingStep)
        {
            m_NextCyclingStep = now + double(m_CyclingInterval);
            StepSelection(1);
        }
    }
    Object* selected = FindObjectByInstanceID(m_SelectedRenderer);
    if (selected == nullptr)
        return;
    // Has to follow the stepping above, so that the texture drawn belongs to the object selected
    // in this same call.
    RefreshTexture();
    // The bounds need no texture, so they are drawn even when the system has none. Terrains and
    // lights fail the class test and get no box.
    if (auto* renderer = static_cast<MeshRenderer*>(FindGIMeshRenderer(m_SelectedRenderer)))
        DrawBounds(renderer->GetWorldAABB());
    if (m_Texture == nullptr)
        return;
    // Shown with the view's filter mode, the texture's own put back after.
    const int32_t ownFilter = m_Texture->GetSettings().m_FilterMode;
    m_Texture->SetFilterMode(m_FilterMode);
    DrawTextureView(*m_Texture, selected, m_TextureKind, 1.0f);
    m_Texture->SetFilterMode(ownFilter);
}

void GIDebugOverlay::MakeMaterials()
{
    if (m_MaterialsMade)
        return;
    // Set before the attempts, so a shader that is not found is not searched for on every draw.
    // Its material id stays 0, the getter returns null and that part of the view is left out.
    m_MaterialsMade = true;
    Material* texture = MakeDebugMaterial("Hidden/GIDebug/TextureUV");
    Material* color = MakeDebugMaterial("Unlit/Color");
    Material* uv = MakeDebugMaterial("Hidden/GIDebug/UV1sAsPositions");
    // The id is stored instead of the pointer, so a material destroyed elsewhere is found as null,
    // not as a dangling address.
    m_TextureMaterial = texture != nullptr ? texture->GetInstanceID() : 0;
    m_ColorMaterial = color != nullptr ? color->GetInstanceID() : 0;
    m_UVMaterial = uv != nullptr ? uv->GetInstanceID() : 0;
}

Material* GIDebugOverlay::GetTextureMaterial()
{
    MakeMaterials();
    return static_cast<Material*>(FindOfClass(m_TextureMaterial, Material::kClassID));
}
Material* GIDebugOverlay::GetColorMaterial()
{
    MakeMaterials();
    return static_cast<Material*>(FindOfClass(m_ColorMaterial, Material::kClassID));
}
Material* GIDebugOverlay::GetUVMaterial()
{
    MakeMaterials();
    return static_cast<Material*>(FindOfClass(m_UVMaterial, Material::kClassID));
}

// The camera's view and projection stay in use; only the world matrix is replaced, because the
// bounds are already in world space.
void GIDebugOverlay::DrawBounds(const AABB& bounds)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetSharedPassContext();
    Material* material = GetColorMaterial();
    if (device == nullptr || context == nullptr || material == nullptr)
        return;
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    Matrix4x4f identity;
    identity.SetIdentity();
    device->SetWorldMatrix(identity);
    material->SetColor(GIPropertyName("_Color"), GetGIDebugWireColor());
    if (const ShaderChannelBindings* channels = ApplyFirstPass(*material, *context))
    {
        float extents[3];
        GrowGIDebugBounds(&bounds.m_Center.x, &bounds.m_Extent.x, extents);
        const Vector3f c = bounds.m_Center;
        // The bits of the index choose the signs: 1 for x, 2 for y, 4 for z. Corner 5 lies at +x,
        // -y, +z.
        auto corner = [&](int i)
        {
            return Vector3f(c.x + ((i & 1) ? extents[0] : -extents[0]), c.y + ((i & 2) ? extents[1] : -extents[1]),
                            c.z + ((i & 4) ? extents[2] : -extents[2]));
        };
        device->ImmediateBegin(kPrimitiveLines, channels);
        // Corners differing in one bit share an edge: twelve of them.
        for (int a = 0; a < 8; ++a)
            for (int bit = 1; bit < 8; bit <<= 1)
                if ((a & bit) == 0)
                {
                    // Edges start only at the corner whose bit is clear, so 0 to 1 is drawn and 1
                    // to 0 is not.
                    const Vector3f from = corner(a), to = corner(a | bit);
                    device->ImmediateVertex(from.x, from.y, from.z);
                    device->ImmediateVertex(to.x, to.y, to.z);
                }
        device->ImmediateEnd();
    }
    device->SetWorldMatrix(savedWorld);
}

// Draws three layers in order: a frame, the texture over it, then the mesh's UVs as wireframe. The
// viewport is changed for placement, and all four saved states are set back at the end whichever
// layers were drawn.
void GIDebugOverlay::DrawTextureView(Texture2D& texture, Object* object, int32_t kind, float scale)
{
    GfxDevice* device = GetGfxDevice();
    ShaderPassContext* context = GetSharedPassContext();
    if (device == nullptr || context == nullptr)
        return;
    const RectInt savedViewport = device->GetViewport();
    const Matrix4x4f savedProjection = device->GetProjectionMatrix();
    const Matrix4x4f savedView = device->GetViewMatrix();
    const Matrix4x4f savedWorld = device->GetWorldMatrix();
    float width = 0, height = 0;
    // The camera's viewport is the space to fit into, so it must be read before the smaller ones
    // below are set.
    FitGIDebugView(texture.GetDataWidth(), texture.GetDataHeight(), savedViewport.width, savedViewport.height, scale,
                   width, height);
    const int32_t w = int32_t(width), h = int32_t(height);
    Matrix4x4f projection, identity;
    projection.SetOrtho(0.0f, 1.0f, 0.0f, 1.0f, -1.0f, 100.0f);
    identity.SetIdentity();
    device->SetProjectionMatrix(projection);
    device->SetViewMatrix(identity);
    device->SetWorldMatrix(identity);

    bool frameDrawn = false, textureDrawn = false;
    if (Material* frame = GetColorMaterial())
    {
        frame->SetColor(GIPropertyName("_Color"), GetGIDebugFrameColor(scale > 0.0f));
        // One pixel larger on each side than the texture's viewport at 5, 5. The frame is a full
        // quad, and the texture drawn afterwards covers all of it but this border.
        device->SetViewport(RectInt{4, 4, w + 2, h + 2});
        if (const ShaderChannelBindings* channels = ApplyFirstPass(*frame, *context))
        {
            DrawUnitQuad(*device, channels);
            frameDrawn = true;
        }
    }
    // Kinds 5 and 6 are laid out by the static lightmap placement, the rest by the dynamic one.
    // The same choice picks the shader's UV switch and the wireframe's placement, which must agree
    // for the lines to lie on the right texels.
    const bool staticUV = kind == 5 || kind == 6;
    if (Material* shown = GetTextureMaterial())
    {
        shown->SetTexture(GIPropertyName("_MainTex"), &texture);
        shown->SetFloat(GIPropertyName("_StaticUV1"), staticUV ? 1.0f : 0.0f);
        const Vector4f decode = GetGIDebugDecodeHDR(kind);
        shown->SetColor(GIPropertyName("_Decode_HDR"), ColorRGBA(decode.x, decode.y, decode.z, decode.w));
        shown->SetFloat(GIPropertyName("_ConvertToLinearSpace"),
                        GetGIDebugConvertToLinearSpace(kind, GetActiveColorSpace() == 1));
        // Identity placement, since the quad's coordinates already span the whole texture.
        SetShownLightmapST(*device, Vector4f(1, 1, 0, 0));
        device->SetViewport(RectInt{5, 5, w, h});
        if (const ShaderChannelBindings* channels = ApplyFirstPass(*shown, *context))
        {
            DrawUnitQuad(*device, channels);
            textureDrawn = true;
        }
    }
    // Terrains would draw their mesh here through a terrain module; none is registered.
    auto* renderer = static_cast<MeshRenderer*>(FindGIMeshRenderer(object != nullptr ? object->GetInstanceID() : 0));
    Material* wire = GetUVMaterial();
    // The lines have a meaning only on top of the picture, so both quads must have been drawn; the
    // viewport is then still the texture's. At a scale of zero or less the picture is shown
    // without them.
    if (scale > 0.0f && frameDrawn && textureDrawn && renderer != nullptr && wire != nullptr &&
        renderer->GetCachedMesh() != nullptr)
    {
        Vector4f st = renderer->GetRendererData().lightmapST;
        if (!staticUV)
        {
            const EnlightenRendererInformation* information =
                GetRealtimeGISceneMapping().FindRendererInformation(renderer->GetInstanceID());
            // The mapping's placement comes first; a renderer the mapping does not know falls back
            // to the one stored in its own data.
            st = information != nullptr ? GetRendererDynamicLightmapST(renderer, *information)
                                        : renderer->GetRendererData().dynamicLightmapST;
        }
        wire->SetColor(GIPropertyName("_Color"), GetGIDebugWireColor());
        wire->SetFloat(GIPropertyName("_StaticUV1"), staticUV ? 1.0f : 0.0f);
        SetShownLightmapST(*device, st);
        // Wireframe is a device-wide state, so the previous value is kept and set again once the
        // sub-meshes are drawn.
        const bool savedWireframe = device->GetWireframe();
        device->SetWireframe(true);
        if (const ShaderChannelBindings* channels = ApplyFirstPass(*wire, *context))
            for (uint32_t sub = 0; sub < renderer->GetCachedMesh()->GetSubMeshCount(); ++sub)
                DrawGIRendererSubMesh(*channels, *renderer, int32_t(sub));
        device->SetWireframe(savedWireframe);
    }

    device->SetViewport(savedViewport);
    device->SetProjectionMatrix(savedProjection);
    device->SetViewMatrix(savedView);
    device->SetWorldMatrix(savedWorld);
}

GIDebugOverlay& GetGIDebugOverlay()
{
    // There is no null check: call this only while HasGIDebugOverlay returns true, between
    // CreateOverlay and DestroyOverlay.
    return *s_Overlay;
}

bool HasGIDebugOverlay()
{
    return s_Overlay != nullptr;
}

void RegisterGIDebugOverlayStatic()
{
    // Keeps a repeated call from adding the create and destroy pair to the registry a second time.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RuntimeStaticRegistry::Add(&CreateOverlay, &DestroyOverlay, 0, nullptr);
}
