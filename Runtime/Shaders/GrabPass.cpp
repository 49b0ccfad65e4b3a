/*
 * Hands out the textures that grab passes copy the rendered image into, and decides when each copy
 * runs. A grab either copies at once through GrabIntoTexture, or is set up by PrepareGrabRecord
 * and copied when SetGrabTextureFromMap reaches it. Both routes take their texture from
 * GetGrabTexture, which keeps one default texture and a list of named ones in file-level state.
 * ReleaseGrabTextures has to run at the end of each camera render, since a named entry left behind
 * would make the next camera reuse an old image.
 */
#include "Runtime/Shaders/GrabPass.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"

#include <algorithm>

namespace
{
constexpr int32_t kDefaultTextureFormat = 7;
constexpr int32_t kDefaultHDRTextureFormat = 9;
constexpr int32_t kFilterBilinear = 1;

struct NamedGrab
{
    int32_t name;
    RenderTexture* texture;
};

// Not owned. Held textures are released through whichever host is set at that time, so change it
// only while no grab textures are held.
GrabPassHost* g_Host = nullptr;
RenderTexture* g_DefaultGrabTexture = nullptr;
dynamic_array<NamedGrab> g_NamedGrabs(kMemDynamicArray);

// Where a grab copies from when no grab map prepared it.
RectInt GetGrabRect(GrabPassHost& host, const Camera& camera)
{
    // A bound render texture is copied whole; the camera's rectangle matters only for the back
    // buffer.
    if (RenderTexture* active = host.GetActiveRenderTexture())
    {
        const GrabTextureInfo info = host.GetTextureInfo(*active);
        return {0, 0, info.width, info.height};
    }
    return host.GetCameraPixelRect(camera);
}

void CopyTargetInto(RenderSurfaceHandle color, const RectInt& rect)
{
    if (GfxDevice* device = GetGfxDevice())
        device->GrabIntoRenderTexture(color, nullptr, rect.x, rect.y, rect.width, rect.height);
}

void SetGrabTextureProperty(ShaderPropertySheet& sheet, FastPropertyName name, const GrabTextureInfo& info)
{
    sheet.SetTextureByIDAndSize(name, info.textureID, info.width, info.height, info.texelSizeX, info.texelSizeY);
    sheet.SetTextureScaleOffset(name, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

FastPropertyName NameOrDefault(FastPropertyName name, bool& unnamed)
{
    unnamed = !name.IsValid();
    return unnamed ? GetDefaultGrabTextureName() : name;
}
} // namespace

void SetGrabPassHost(GrabPassHost* host)
{
    g_Host = host;
}

GrabPassHost* GetGrabPassHost()
{
    return g_Host;
}

GrabMap::~GrabMap()
{
    // Records were allocated with this same label in PrepareGrabRecord, so they are released with
    // it.
    for (auto& entry : m_Records)
        entry.second->ReleaseWithLabel(m_Label);
}

GrabRecord* GrabMap::Find(FastPropertyName name) const
{
    const auto found = m_Records.find(name.index);
    return found != m_Records.end() ? found->second : nullptr;
}

FastPropertyName GetDefaultGrabTextureName()
{
    // Looked up on use: the registry may have been made anew since the last grab.
    FastPropertyName name;
    name.Init("_GrabTexture");
    return name;
}

RectInt ClipGrabRect(RectInt rect, int32_t textureWidth, int32_t textureHeight)
{
    if (rect.x < 0)
    {
        // The width has to shrink before x is zeroed. With x -10 and width 100 the result is x 0
        // and width 90, and a 64 wide texture then limits it to 64.
        rect.width += rect.x;
        rect.x = 0;
    }
    if (rect.y < 0)
    {
        rect.height += rect.y;
        rect.y = 0;
    }
    rect.width = std::min(rect.width, textureWidth);
    rect.height = std::min(rect.height, textureHeight);
    return rect;
}

RenderTexture* GetGrabTexture(const Camera& camera, FastPropertyName name, bool unnamed, bool grabNow,
                              bool& alreadyGrabbed)
{
    alreadyGrabbed = false;
    if (g_Host == nullptr)
        return nullptr;
    GrabPassHost& host = *g_Host;
    const RectInt rect = GetGrabRect(host, camera);
    auto newTexture = [&]
    {
        const int32_t format = host.IsCameraHDR(camera) ? kDefaultHDRTextureFormat : kDefaultTextureFormat;
        return host.GetTemporaryTexture(rect.width, rect.height, 0, format, 1);
    };

    RenderTexture* texture = nullptr;
    if (unnamed)
    {
        // The old texture goes back before the new request, so at most one default grab texture is
        // held. If the pool then returns null, the pointer is null too and nothing is released
        // twice.
        if (g_DefaultGrabTexture != nullptr)
            host.ReleaseTemporaryTexture(g_DefaultGrabTexture);
        texture = g_DefaultGrabTexture = newTexture();
    }
    else
    {
        for (const NamedGrab& grab : g_NamedGrabs)
        {
            // Entries whose request failed hold null and are skipped, so a later grab of that name
            // asks the pool again.
            if (grab.name == name.index && grab.texture != nullptr)
            {
                alreadyGrabbed = true;
                return grab.texture;
            }
        }
        texture = newTexture();
        g_NamedGrabs.push_back({name.index, texture});
    }
    if (texture == nullptr)
        return nullptr;

    host.SetTextureName(*texture, "GrabPass Temp");
    // The surfaces must exist before the colour surface is read, here for an immediate copy and in
    // PrepareGrabRecord for a later one.
    host.CreateTexture(*texture);
    host.SetNotFlipped(*texture);
    if (grabNow)
    {
        const GrabTextureInfo info = host.GetTextureInfo(*texture);
        CopyTargetInto(info.color, ClipGrabRect(rect, info.width, info.height));
    }
    host.SetFilterMode(*texture, kFilterBilinear);
    return texture;
}

void GrabIntoTexture(FastPropertyName grabName, ShaderPassContext& context)
{
    const Camera* camera = g_Host != nullptr ? g_Host->GetCurrentCamera() : nullptr;
    if (camera == nullptr)
        return;
    bool unnamed, alreadyGrabbed;
    const FastPropertyName name = NameOrDefault(grabName, unnamed);
    RenderTexture* texture = GetGrabTexture(*camera, name, unnamed, true, alreadyGrabbed);
    // A camera was found, so g_Host is not null here.
    if (texture != nullptr)
        SetGrabTextureProperty(context.m_Properties, name, g_Host->GetTextureInfo(*texture));
}

void SetGrabTextureFromMap(FastPropertyName grabName, ShaderPassContext& context, GrabMap& map)
{
    bool unnamed;
    const FastPropertyName name = NameOrDefault(grabName, unnamed);
    GrabRecord* record = map.Find(name);
    if (record == nullptr)
        return;
    // A named grab copies once; an unnamed one every time.
    if ((record->m_Flags & (GrabRecord::kUnnamed | GrabRecord::kGrabbed)) != GrabRecord::kGrabbed)
    {
        CopyTargetInto(record->m_Color, record->m_Rect);
        record->m_Flags |= GrabRecord::kGrabbed;
    }
    context.m_Properties.CopyTextureProperty(name, *record);
}

bool PrepareGrabRecord(GrabMap& map, const Shadeform::Pass& pass, const Camera& camera,
                       ShaderPropertySheet& globalProperties)
{
    bool unnamed, alreadyGrabbed;
    const FastPropertyName name = NameOrDefault(pass.m_GrabTextureName, unnamed);
    // The first pass to use a name prepares it for the whole map. This also means Insert below
    // cannot overwrite a record and lose its reference.
    if (map.Find(name) != nullptr)
        return true;
    RenderTexture* texture = GetGrabTexture(camera, name, unnamed, false, alreadyGrabbed);
    if (texture == nullptr)
        return false;
    GrabPassHost& host = *g_Host;
    const GrabTextureInfo info = host.GetTextureInfo(*texture);
    // The texture stays in the file-level state, so ReleaseGrabTextures still returns it to the
    // pool.
    if (info.color == nullptr)
        return false;

    GrabRecord* record = KavelNew<GrabRecord>(map.GetLabel(), map.GetLabel());
    record->m_Color = info.color;
    // The copy happens later, so its source is the camera's own target and not whatever is bound
    // now. The texture was sized from GetGrabRect, which can differ, hence the clipping below.
    RectInt target = host.GetCameraPixelRect(camera);
    if (RenderTexture* targetTexture = host.GetCameraTargetTexture(camera))
    {
        const GrabTextureInfo targetInfo = host.GetTextureInfo(*targetTexture);
        target = {0, 0, targetInfo.width, targetInfo.height};
    }
    record->m_Rect = ClipGrabRect(target, info.width, info.height);
    // A named texture that already existed starts out as grabbed, so SetGrabTextureFromMap will
    // not copy over it.
    record->m_Flags = (unnamed ? GrabRecord::kUnnamed : 0) | (alreadyGrabbed ? GrabRecord::kGrabbed : 0);
    SetGrabTextureProperty(*record, name, info);
    map.Insert(name, record);
    globalProperties.CopyTextureProperty(name, *record);
    return true;
}

void ReleaseGrabTextures()
{
    // Without a host the textures cannot be returned and are only forgotten.
    if (g_Host != nullptr)
    {
        if (g_DefaultGrabTexture != nullptr)
            g_Host->ReleaseTemporaryTexture(g_DefaultGrabTexture);
        for (const NamedGrab& grab : g_NamedGrabs)
            if (grab.texture != nullptr)
                g_Host->ReleaseTemporaryTexture(grab.texture);
    }
    g_DefaultGrabTexture = nullptr;
    // The list's memory is kept for the next camera render.
    g_NamedGrabs.clear();
}

void ResetGrabTextures()
{
    g_DefaultGrabTexture = nullptr;
    // A fresh array replaces the old one, so unlike in ReleaseGrabTextures the storage is not
    // kept.
    g_NamedGrabs = dynamic_array<NamedGrab>(kMemDynamicArray);
}
