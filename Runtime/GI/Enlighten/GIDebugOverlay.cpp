#include "Runtime/GI/Enlighten/GIDebugOverlay.h"

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/EnlightenSceneMapping.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Textures/Texture/Texture2D.h"

#include <algorithm>

namespace
{
constexpr int32_t kMeshRendererClassID = 23;
constexpr int32_t kTerrainClassID = 218;
constexpr int32_t kLightClassID = 108;

Object* FindOfClass(InstanceID id, int32_t classID)
{
    Object* object = FindObjectByInstanceID(id);
    return object != nullptr && object->GetClassIDFromFlags() == classID ? object : nullptr;
}

GIDebugOverlay* s_Overlay = nullptr;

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
    RenderModuleHooks hooks = GetRenderModuleHooks();
    hooks.giPerCameraUpdate = &AfterCamera;
    SetRenderModuleHooks(&hooks);
}

void DestroyOverlay(void*)
{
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

Vector4f GetGIDebugDecodeHDR(int32_t kind)
{
    const float x = kind == 2 ? 97.0f : (kind == 3 || kind == 5) ? 5.0f : -1.0f;
    return Vector4f(x, 1.0f, 0.0f, 0.0f);
}

float GetGIDebugConvertToLinearSpace(int32_t kind, bool linearColorSpace)
{
    return (kind == 2 || kind == 3) && !linearColorSpace ? 1.0f : 0.0f;
}

void FitGIDebugView(int32_t textureWidth, int32_t textureHeight, int32_t screenWidth, int32_t screenHeight, float scale,
                    float& width, float& height)
{
    width = float(textureWidth);
    height = float(textureHeight);
    if (scale <= 0.0f || textureWidth <= 0 || textureHeight <= 0)
        return;
    const float byWidth = float(screenWidth - 10) / float(textureWidth);
    const float byHeight = float(screenHeight - 10) / float(textureHeight);
    const float factor = std::max(0.0f, std::min(byWidth, byHeight)) * scale;
    width = float(textureWidth) * factor;
    height = float(textureHeight) * factor;
}

void GrowGIDebugBounds(const float[3], const float extents[3], float outExtents[3])
{
    for (int i = 0; i < 3; ++i)
        outExtents[i] = extents[i] * 1.01f;
}

GIDebugOverlay::~GIDebugOverlay()
{
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
}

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

void GIDebugOverlay::RefreshTexture(EnlightenRuntimeManager& manager)
{
    const Hash128 hash = manager.GetGITextureHash(m_SystemGuid, m_TextureKind);
    if (hash == m_TextureHash)
        return;
    if (m_Texture != nullptr)
        DestroySingleObject(m_Texture);
    m_Texture = manager.GetGITexture(m_SystemGuid, m_TextureKind);
    m_TextureHash = hash;
}

void GIDebugOverlay::DrawAfterCamera()
{
    if (!IsWorldPlaying() || !HasEnlightenRuntimeManager())
        return;
    if (m_Cycling && !m_CyclingPaused)
    {
        const double now = GetTimeSinceStartup();
        if (now > m_NextCyclingStep)
        {
            m_NextCyclingStep = now + double(m_CyclingInterval);
            StepSelection(1);
        }
    }
    if (FindObjectByInstanceID(m_SelectedRenderer) == nullptr)
        return;
    RefreshTexture();
}

GIDebugOverlay& GetGIDebugOverlay()
{
    return *s_Overlay;
}

bool HasGIDebugOverlay()
{
    return s_Overlay != nullptr;
}

void RegisterGIDebugOverlayStatic()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RuntimeStaticRegistry::Add(&CreateOverlay, &DestroyOverlay, 0, nullptr);
}
