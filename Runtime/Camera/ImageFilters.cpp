/*
 * Runs a camera's image filters as two chains, one after the opaque geometry and one after
 * everything, and draws the full-screen blits they are built on. Prepare takes two temporary
 * textures from the pool: the scene is drawn into the first, and the second carries the
 * after-opaque result on to the final chain. DoRender then runs a chain by passing textures from
 * filter to filter, and gives both textures back after the final chain. While a filter runs,
 * g_FilterCall lets GetRenderTargetSurfaces pair the final destination with the scene's depth.
 * InstallImageFilterSlots connects all this to the camera setup and the render loop.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderSetup.h"
#include "Runtime/Camera/RenderLoop.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/RectInt.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Files/ShaderWarmUpDevice.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceAdapters.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/RuntimeShader.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "Runtime/Textures/Texture/ClearAndBlitQuads.h"
#include "Runtime/Textures/Texture/RenderTexture.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <cstdio>

namespace
{
// The place of the component on its game object, which orders the filters. Without a component or
// game object it is -1, so such a filter sorts ahead of those with a place of 0 or more.
int32_t ComponentIndex(const Component* component)
{
    const GameObject* gameObject = component != nullptr ? component->GetGameObjectPtr() : nullptr;
    return gameObject != nullptr ? gameObject->GetComponentIndex(component) : -1;
}

// Compacts the array in place: kept never passes i, so an entry is overwritten only after it was
// looked at, and the remaining filters keep their order. A filter matches only when both component
// and function are the same, so one component may register several functions.
void RemoveMatching(dynamic_array<ImageFilter>& filters, const Component* component, ImageFilterFunc renderFunc)
{
    size_t kept = 0;
    for (size_t i = 0; i < filters.size(); ++i)
        if (filters[i].component != component || filters[i].renderFunc != renderFunc)
            filters[kept++] = filters[i];
    filters.resize_uninitialized(kept);
}
} // namespace

ImageFilters::ImageFilters() : m_AfterOpaque(kMemDynamicArray), m_AfterEverything(kMemDynamicArray) {}

// Removing the same component and function first, from both lists, means that adding a filter
// again replaces it, and also moves it when afterOpaque changed.
void ImageFilters::AddImageFilter(const ImageFilter& filter)
{
    RemoveImageFilter(filter.component, filter.renderFunc);
    dynamic_array<ImageFilter>& filters = filter.afterOpaque ? m_AfterOpaque : m_AfterEverything;
    // Searches from the back for the last entry whose index is not greater, so filters with equal
    // indices stay in the order they were added. With indices 1, 3, 3, 5 and a new 3, position
    // goes from 4 to 3 and the new filter lands just before the 5.
    const int32_t index = ComponentIndex(filter.component);
    size_t position = filters.size();
    while (position > 0 && ComponentIndex(filters[position - 1].component) > index)
        --position;
    filters.insert(filters.begin() + position, &filter, &filter + 1);
}

void ImageFilters::RemoveImageFilter(Component* component, ImageFilterFunc renderFunc)
{
    RemoveMatching(m_AfterOpaque, component, renderFunc);
    RemoveMatching(m_AfterEverything, component, renderFunc);
}

// Tells where the image lies when the final chain starts. The test mirrors the choice of target in
// DoRender's after-opaque stage: the second texture holds the image only if after-opaque filters
// ran and wrote there. The two conditions must be changed together, or the final chain reads a
// texture nobody wrote.
RenderTexture* ImageFilters::GetFinalChainSource(bool forceIntoRT, bool grabbed) const
{
    if (m_AfterOpaque.empty() || (m_AfterEverything.empty() && !forceIntoRT) || (!forceIntoRT && grabbed))
        return firstTargetTexture;
    return secondTargetTexture;
}

// ---- Chains -----------------------------------------------------------------------------------

namespace
{
// What a running chain tells the blits: a filter's function is running, the
// chain's source and its final destination. Saved and restored around each
// chain, so chains nest when a filter renders another camera.
struct FilterCallState
{
    // True only around one filter's surface lookup and function call; a blit outside that stretch
    // gets the destination's own depth.
    bool running = false;
    // The texture the chain started from, not the current filter's input; its depth surface is the
    // scene's depth.
    RenderTexture* source = nullptr;
    // Null stands for the back buffer, as everywhere in the blits.
    RenderTexture* finalDestination = nullptr;
};
FilterCallState g_FilterCall;
// The quad depth of every blit, and the load action that clears a surface.
constexpr float kQuadDepth = 0.1f;
constexpr uint8_t kLoadActionClear = 1;
// Keeps the message in Prepare to one for the whole run, although Prepare is called again for
// later renders.
bool g_LoggedNoImageFilters = false;
PPtr<Material> g_BlitCopyMaterial;

FastPropertyName BlitPropertyName(const char* text)
{
    FastPropertyName name;
    name.Init(text);
    return name;
}

// The chain textures are sized to the render area, whose sides need not be powers of two, so
// render textures alone are not enough.
bool CanUseImageFilters()
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return caps.hasRenderTextures && caps.renderTextureNpotLevel > 0;
}

void LogBlitError(const char* text, InstanceID context = 0)
{
    LogMessage(text, 0, __FILE__, __LINE__, kLogModeError, context);
}

// Texture rectangle of a blit source: only the part that holds image data
// when the texture is larger on the GPU.
Rectf BlitSourceRect(const Texture* source)
{
    // A padded image of 100 by 50 in a 128 by 64 GPU texture gives a rectangle of 0.78125 by
    // 0.78125, which keeps the padding out of the blit. A null source, another usage mode or a GPU
    // size of 0 gives the full rectangle; the size test also keeps the divisions below from
    // dividing by zero.
    constexpr int32_t kUsagePaddedImage = 6;
    if (source == nullptr || source->GetUsageMode() != kUsagePaddedImage || source->GetGpuWidth() <= 0 ||
        source->GetGpuHeight() <= 0)
        return Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    return Rectf(0.0f, 0.0f, float(source->GetDataWidth()) / float(source->GetGpuWidth()),
                 float(source->GetDataHeight()) / float(source->GetGpuHeight()));
}

// A negative texel height marks a texture whose rows run the other way; the blits then swap the v
// coordinate. Null counts as not flipped.
bool IsFlipped(const Texture* source)
{
    return source != nullptr && source->GetTexelSizeY() < 0.0f;
}

// Binds one colour and one depth surface, either of which may be null. The load and discard
// actions set on the surfaces beforehand go into the setup here, which is how the depth clear
// requested in DoRender reaches the bind.
void BindBlitSurfaces(RenderSurfaceHandle color, RenderSurfaceHandle depth, RenderTexture* owner, int32_t cubeFace,
                  uint32_t flags)
{
    RenderTargetSetup setup;
    setup.color[0] = color;
    setup.depth = depth;
    setup.colorCount = 1;
    setup.cubemapFace = cubeFace;
    if (color != nullptr)
        TakeSurfaceActions(color, setup.colorLoadAction[0], setup.colorDiscard[0]);
    if (depth != nullptr)
        TakeSurfaceActions(depth, setup.depthLoadAction, setup.depthDiscard);
    RenderTexture* const textures[1] = {owner};
    RenderTexture::SetActive(setup, textures, 1, flags);
}
} // namespace

// Gives a pool texture that the caller must release, or null without a pool or device. The size is
// passed as a code, -1 or, for a halved side, -2, and the pool works out the pixels.
RenderTexture* ImageFilters::GetTemporaryRT(bool withDepth, bool hdr, int32_t antiAliasing, bool halfWidth,
                                            bool halfHeight)
{
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    GfxDevice* device = GetGfxDevice();
    if (pool == nullptr || device == nullptr)
        return nullptr;
    const int32_t format = hdr ? device->GetDefaultHDRRenderTextureFormat() : device->GetDefaultRenderTextureFormat();
    RenderTexture* texture = pool->Get(halfWidth ? -2 : -1, halfHeight ? -2 : -1, withDepth ? kRTDepth24Stencil : 0,
                                       format, 0, kRTReadWriteDefault, pool->GetDefaultVRUsage(), antiAliasing);
    if (texture != nullptr)
    {
        // Pool textures are reused, so the sign and name left by an earlier user are set anew.
        texture->SetTexelHeightSign(false);
        texture->SetName("ImageEffects Temp");
    }
    return texture;
}

RenderTexture* ImageFilters::ReplaceWithLDR(RenderTexture* texture)
{
    // Taken before the old texture is released, so that the pool cannot hand the same one straight
    // back.
    RenderTexture* replacement = GetTemporaryRT(false, false, 1, false, false);
    if (texture != nullptr)
        GetTemporaryRenderTexturePool()->Release(texture);
    // When the old texture was one of the two chain textures, the field takes over the
    // replacement, which is then released with the chain. Otherwise the caller alone holds it.
    if (texture != nullptr && texture == firstTargetTexture)
        firstTargetTexture = replacement;
    else if (texture != nullptr && texture == secondTargetTexture)
        secondTargetTexture = replacement;
    return replacement;
}

// Gives a texture back and clears whichever field names it, so that a later release of the fields
// cannot return the same texture twice. Null is ignored.
void ImageFilters::ReleaseChainTexture(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    if (TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool())
        pool->Release(texture);
    if (texture == firstTargetTexture)
        firstTargetTexture = nullptr;
    if (texture == secondTargetTexture)
        secondTargetTexture = nullptr;
}

void ImageFilters::Prepare(bool forceIntoRT, bool usingHDR, int32_t antiAliasing)
{
    if (!HasFilters() && !forceIntoRT)
        return;
    if (!CanUseImageFilters())
    {
        if (!g_LoggedNoImageFilters)
            LogBlitError("can't use image filters (npot-RT are not supported or RT are disabled completely)");
        g_LoggedNoImageFilters = true;
        return;
    }
    // A render that never reached its final chain must not keep its textures out of the pool.
    ReleaseChainTexture(firstTargetTexture);
    ReleaseChainTexture(secondTargetTexture);
    // Only the first texture has a depth buffer, since the scene is rendered into it. The second
    // is a filter destination and borrows the first one's depth through GetRenderTargetSurfaces.
    firstTargetTexture = GetTemporaryRT(true, usingHDR, antiAliasing, false, false);
    // The second texture receives the output of the after-opaque chain, so a single filter there
    // that turns the image to LDR makes an HDR format pointless.
    bool secondHDR = usingHDR;
    for (const ImageFilter& filter : m_AfterOpaque)
        secondHDR = secondHDR && !filter.transformsToLDR;
    secondTargetTexture = GetTemporaryRT(false, secondHDR, antiAliasing, false, false);
}

void ImageFilters::DoRender(ShaderPassContext& passContext, RenderTexture* finalTarget, bool forceIntoRT,
                            bool afterOpaque, bool grabbedFromScreen, bool usingHDR)
{
    GfxDevice* device = GetGfxDevice();
    if (!CanUseImageFilters() || device == nullptr)
        return;
    // What is bound now stands as the answer for GetTargetTexture unless a filter or the copy
    // below draws something.
    targetTexture = RenderTexture::FindForSurface(device->GetActiveRenderColorSurface(0));
    const FilterCallState saved = g_FilterCall;

    RenderTexture* source;
    if (!afterOpaque)
        source = GetFinalChainSource(forceIntoRT, grabbedFromScreen);
    else
    {
        // The opaque stage writes to the second texture when a final chain will read it or the
        // image has to stay in a texture; otherwise it writes to the target it was given.
        source = firstTargetTexture;
        if (forceIntoRT || (!m_AfterEverything.empty() && !grabbedFromScreen))
            finalTarget = secondTargetTexture;
    }
    g_FilterCall = {false, source, finalTarget};

    // Filters may add or remove filters while they run.
    const dynamic_array<ImageFilter>& chain = afterOpaque ? m_AfterOpaque : m_AfterEverything;
    dynamic_array<ImageFilter> filters(kMemTempAlloc);
    filters.assign(chain.begin(), chain.end());
    RenderTexture* current = source;
    RenderTexture* spare = nullptr;
    bool hdr = usingHDR;
    const size_t count = filters.size();
    for (size_t i = 0; i < count; ++i)
    {
        const ImageFilter& filter = filters[i];
        // The last filter writes to the final target, each earlier one to a temporary. One filter
        // alone therefore needs no temporary at all.
        RenderTexture* destination = finalTarget;
        if (i + 1 < count)
        {
            if (filter.transformsToLDR && hdr)
            {
                // From this filter on, the image is LDR, so an HDR spare is swapped for an LDR
                // one. If the spare was the first chain texture, the field now names the
                // replacement.
                spare = ReplaceWithLDR(spare);
                hdr = false;
            }
            if (spare == nullptr)
                spare = GetTemporaryRT(false, hdr, 1, false, false);
            destination = spare;
        }

        // Set before the lookup below and not just around the function, so that the surfaces
        // DoRender discards are the same ones the filter's own blits will bind.
        g_FilterCall.running = true;
        RenderSurfaceHandle color = nullptr;
        RenderSurfaceHandle depth = nullptr;
        // When the destination cannot be created the filter is skipped, but the chain still moves
        // on to the next one.
        if (GetRenderTargetSurfaces(destination, color, depth))
        {
            // The filter writes every pixel: nothing needs loading.
            if (color != nullptr && !color->backBuffer)
                device->DiscardContents(color);
            // The final destination may be sharing the scene's depth here. That depth must
            // survive, because geometry drawn after the chain tests against it. With a source
            // present, the back buffer's depth is kept too.
            const bool sceneDepth = source != nullptr && depth == source->GetDepthSurface();
            if (depth != nullptr && (source == nullptr || (!sceneDepth && !depth->backBuffer)))
                device->DiscardContents(depth);
            if (filter.renderFunc != nullptr)
                filter.renderFunc(filter.component, current, destination);
        }
        g_FilterCall.running = false;

        // The input of the filter that turned the image to LDR is still HDR, so it must not come
        // back as the spare. With current null, the next step that needs a temporary asks for an
        // LDR one.
        if (filter.transformsToLDR && usingHDR && !hdr && current != nullptr)
        {
            ReleaseChainTexture(current);
            current = nullptr;
        }
        if (current != nullptr)
            current->SetTexelHeightSign(false);
        // A temporary of the chain's own that neither the next filter nor the
        // fields hold any more would be lost to the pool.
        if (spare != nullptr && spare != current && spare != destination && spare != finalTarget &&
            spare != firstTargetTexture && spare != secondTargetTexture)
            ReleaseChainTexture(spare);
        // The input just read becomes the next spare, so two textures serve a chain of any length.
        // Three filters without a format change run first texture to A, A to first texture, first
        // texture to final target.
        spare = current;
        current = destination;
    }

    bool copied = false;
    // No filter ran, yet the scene was forced into a texture, so it still has to be copied to the
    // final target.
    if (!afterOpaque && forceIntoRT && count == 0)
    {
        // The blit covers the whole back buffer, so its old depth is cleared when the blit binds
        // it instead of being loaded.
        if (finalTarget == nullptr)
            if (RenderSurfaceHandle backDepth = device->GetBackBufferDepthSurface())
                backDepth->loadAction = kLoadActionClear;
        Blit(passContext, source, finalTarget);
        copied = true;
    }

    // Geometry drawn after the chain depth-tests against the scene's depth.
    RenderSurfaceHandle sourceDepth = source != nullptr ? source->GetDepthSurface() : nullptr;
    // Rebinds the active colour surface with the scene's depth, but only if size and sample count
    // agree, as surfaces bound together must match. Without an active depth surface the width
    // stays 0 and nothing is rebound.
    if (sourceDepth != nullptr && finalTarget != nullptr)
    {
        const RenderSurface* active = device->GetActiveRenderDepthSurface();
        const int32_t activeWidth = active != nullptr ? active->width : 0;
        const int32_t activeHeight = active != nullptr ? active->height : 0;
        const int32_t activeSamples = active != nullptr ? active->samples : 1;
        if (active != sourceDepth && activeSamples == sourceDepth->samples && activeWidth == sourceDepth->width &&
            activeHeight == sourceDepth->height)
            BindBlitSurfaces(device->GetActiveRenderColorSurface(0), sourceDepth, finalTarget, -1, 0);
    }

    if (count > 0 || copied)
        targetTexture = finalTarget;
    // The last destination is the caller's target, never a chain texture to give back.
    for (RenderTexture* texture : {current, spare})
        if (texture != nullptr && texture != firstTargetTexture && texture != secondTargetTexture &&
            texture != finalTarget)
            ReleaseChainTexture(texture);
    // The after-opaque stage leaves both textures in place because the final chain still reads
    // from them; only the final chain gives them back.
    if (!afterOpaque)
    {
        // The second texture is about to return to the pool, so it must not be reported as the
        // target afterwards.
        if (targetTexture == secondTargetTexture)
            targetTexture = nullptr;
        ReleaseChainTexture(firstTargetTexture);
        ReleaseChainTexture(secondTargetTexture);
    }
    // Brings back the state of an outer chain when this one ran inside a filter that rendered
    // another camera.
    g_FilterCall = saved;
}

// ---- Blits ------------------------------------------------------------------------------------

bool GetRenderTargetSurfaces(RenderTexture* texture, RenderSurfaceHandle& color, RenderSurfaceHandle& depth)
{
    // Creation may be put off until first use, so it is forced here. False is returned only when
    // it fails, and the two handles are then left as the caller set them.
    if (texture != nullptr)
    {
        texture->Create();
        if (!texture->IsCreated())
            return false;
    }
    RenderTexture* source = g_FilterCall.source;
    // The scene's depth replaces the destination's own only if width and height are equal, since a
    // depth surface of another size cannot be bound with the colour.
    if (g_FilterCall.running && texture != nullptr && texture == g_FilterCall.finalDestination && source != nullptr &&
        source->GetWidth() == texture->GetWidth() && source->GetHeight() == texture->GetHeight())
    {
        source->Create();
        color = texture->GetColorSurface();
        depth = source->GetDepthSurface();
        return true;
    }
    if (texture != nullptr)
    {
        color = texture->GetColorSurface();
        depth = texture->GetDepthSurface();
        return true;
    }
    // A null texture means the back buffer. Without a device both handles are null and the answer
    // is still true.
    GfxDevice* device = GetGfxDevice();
    color = device != nullptr ? device->GetBackBufferColorSurface() : nullptr;
    depth = device != nullptr ? device->GetBackBufferDepthSurface() : nullptr;
    return true;
}

void SetBlitRenderTarget(RenderTexture* dest, bool setRT, int32_t cubeFace)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const RenderTexture* active = RenderTexture::FindForSurface(device->GetActiveRenderColorSurface(0));
    const bool msaa = active != nullptr && active->GetAntiAliasing() > 1;
    // With setRT off the current target normally stays. It is bound anew all the same if the
    // active target is multisampled, so that it is resolved, or if random-write targets are set.
    if (!msaa && !setRT && !device->HasRandomWriteTargets())
        return;
    RenderSurfaceHandle color = nullptr;
    RenderSurfaceHandle depth = nullptr;
    if (GetRenderTargetSurfaces(dest, color, depth))
        BindBlitSurfaces(color, depth, dest, cubeFace, msaa ? uint32_t(kRTActivateResolveAll) : 0u);
}

// Draws the source over the whole destination with one pass of the material, or with all of them
// for pass -1. A missing device, material or shader makes it do nothing.
void ImageFilters::Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* dest, Material* material,
                        int32_t pass, bool setRT, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (device == nullptr || shader == nullptr)
        return;
    const int32_t passCount = material->GetPassCount();
    // A material with 3 passes accepts -1 to 2. The check comes before the target is bound, so a
    // refused blit leaves the render target as it was.
    if (pass < -1 || pass >= passCount)
    {
        char text[512];
        std::snprintf(text, sizeof text, "Invalid pass number (%d) for Graphics.Blit (Material \"%s\" with %d passes)",
                      int(pass), material->GetName(), int(passCount));
        LogBlitError(text, material->GetInstanceID());
        return;
    }
    SetBlitRenderTarget(dest, setRT, cubeFace);

    // The source goes into a sheet that lives for this call only, so a shared material is not
    // changed by the blit.
    ShaderPropertySheet sheet(kMemTempAlloc);
    const FullScreenMatrices matrices(*device);
    const FastPropertyName mainTex = BlitPropertyName("_MainTex");
    if (source != nullptr && material->HasProperty(mainTex))
    {
        if (scale.x == 1.0f && scale.y == 1.0f && offset.x == 0.0f && offset.y == 0.0f)
            sheet.SetTexture(mainTex, source);
        else
            sheet.SetTextureWithScaleOffset(mainTex, source, scale, offset);
    }
    // The hash must be taken after the last property is set, as it describes the sheet's contents.
    sheet.ComputeHash();
    const bool flip = IsFlipped(source);
    const Rectf rect = BlitSourceRect(source);
    const int32_t subShader = shader->GetActiveSubShaderIndex();
    // The passes run over first up to but not including end: with 4 passes, -1 gives 0 to 4 and 2
    // gives 2 to 3.
    const int32_t first = pass == -1 ? 0 : pass;
    const int32_t end = pass == -1 ? passCount : pass + 1;
    for (int32_t p = first; p < end; ++p)
    {
        const ShaderChannelBindings* channels = material->SetPass(p, passContext, subShader);
        device->SetShaderPropertiesCopied(sheet);
        DrawBlitQuad(*device, channels, flip, rect);
    }
}

void ImageFilters::Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* dest)
{
    // Only a null source with a real destination goes on to grab the pixels of the current target.
    // With both null, the copy material is still drawn to the back buffer, without a source
    // texture.
    if (source != nullptr || dest == nullptr)
    {
        if (Material* copy = GetBlitCopyMaterial())
            Blit(passContext, source, dest, copy, -1, true, -1, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
        return;
    }
    // The area to grab is the current camera's rectangle; the destination's full size serves only
    // when no camera is rendering.
    Rectf rect(0.0f, 0.0f, float(dest->GetWidth()), float(dest->GetHeight()));
    RenderManager* manager = GetRenderManagerPtr();
    if (const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr)
        rect = camera->GetRenderRectangle();
    const RectInt pixels = RoundToRectInt(rect);
    dest->GrabPixels(pixels.x, pixels.y, pixels.width, pixels.height);
}

// Draws all passes of the material with one texture coordinate per offset, so that a shader can
// sample the source several times, as for a blur. Offsets are in source texels. An offset count of
// 0 draws the quad without texture coordinates.
void ImageFilters::BlitMultiTap(ShaderPassContext& passContext, Texture* source, RenderTexture* dest,
                                Material* material, const Vector2f* offsets, int32_t offsetCount, int32_t cubeFace)
{
    GfxDevice* device = GetGfxDevice();
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    if (device == nullptr || shader == nullptr || (offsets == nullptr && offsetCount > 0))
        return;
    SetBlitRenderTarget(dest, true, cubeFace);

    ShaderPropertySheet sheet(kMemTempAlloc);
    const FastPropertyName mainTex = BlitPropertyName("_MainTex");
    const bool hasMainTex = material->HasProperty(mainTex);
    Vector2f scale(0.0f, 0.0f);
    bool flip = false;
    if (source != nullptr)
    {
        if (hasMainTex)
            sheet.SetTexture(mainTex, source);
        // Turns texels into texture coordinates. For a 512 by 256 source the offset (2, -1) moves
        // u by 2/512 and v by -1/256, about 0.0039 each way. Without a source the scale stays 0,
        // so the taps all fall on the corner itself.
        scale = Vector2f(1.0f / float(source->GetGpuWidth()), 1.0f / float(source->GetGpuHeight()));
        flip = IsFlipped(source);
    }
    sheet.ComputeHash();
    const FullScreenMatrices matrices(*device);

    const Vector2f firstOffset = offsetCount > 0 ? offsets[0] : Vector2f(0.0f, 0.0f);
    const float f0 = flip ? 1.0f : 0.0f;
    const float f1 = flip ? 0.0f : 1.0f;
    const struct
    {
        float u, v, x, y;
    } corners[] = {{0, f0, 0, 0}, {0, f1, 0, 1}, {1, f1, 1, 1}, {1, f0, 1, 0}};
    const FastPropertyName blurOffsets = BlitPropertyName("_BlurOffsets");
    const int32_t subShader = shader->GetActiveSubShaderIndex();
    const int32_t passCount = material->GetPassCount();
    for (int32_t p = 0; p < passCount; ++p)
    {
        // Written to the material itself, before SetPass applies it, and it stays there
        // afterwards. Only the first offset is passed on; the last component tells the shader
        // whether the source is flipped.
        material->SetColor(blurOffsets, ColorRGBA(firstOffset.x, firstOffset.y, 0.0f, flip ? 1.0f : 0.0f));
        const ShaderChannelBindings* channels = material->SetPass(p, passContext, subShader);
        device->SetShaderPropertiesCopied(sheet);
        device->ImmediateBegin(kPrimitiveQuads, channels);
        for (const auto& corner : corners)
        {
            // The coordinates come before the vertex because an immediate-mode vertex takes the
            // values current when it is issued.
            for (int32_t tap = 0; tap < offsetCount; ++tap)
            {
                // A flipped source already has its corners' v swapped, so the vertical offset
                // changes sign as well to keep its direction on screen.
                const float y = flip ? -offsets[tap].y : offsets[tap].y;
                device->ImmediateTexCoord(tap, offsets[tap].x * scale.x + corner.u, y * scale.y + corner.v, 0.0f);
            }
            device->ImmediateVertex(corner.x, corner.y, kQuadDepth);
        }
        device->ImmediateEnd();
    }
    // Drops the material's reference to a texture. This happens without a source too, so a texture
    // the caller had set there is gone after the call.
    if (hasMainTex)
        material->SetTexture(mainTex, nullptr);
}

// Draws from material data recorded earlier instead of a live material. The source only supplies
// the flip and the rectangle here; its binding must already be among the recorded properties.
void BlitFromCommandBuffer(ShaderPassContext& passContext, Texture* source, RenderTexture* dest,
                           const SharedMaterialData& materialData, Shader& shader, int32_t pass, bool setRT,
                           int32_t cubeFace)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    SetBlitRenderTarget(dest, setRT, cubeFace);
    const bool flip = IsFlipped(source);
    const Rectf rect = BlitSourceRect(source);
    const FullScreenMatrices matrices(*device);

    Shadeform::RuntimeShader* runtime = shader.GetRuntimeShader();
    const int32_t subShaderIndex = shader.GetActiveSubShaderIndex();
    // The target is bound by now, so on this return and on a refused pass number the destination
    // stays active with nothing drawn into it.
    if (runtime == nullptr || subShaderIndex < 0 || subShaderIndex >= runtime->GetSubShaderCount())
        return;
    Shadeform::SubShader& subShader = runtime->GetSubShader(subShaderIndex);
    const int32_t passCount = subShader.GetPassCount();
    if (pass < -1 || pass >= passCount)
    {
        char text[512];
        const Shader* recorded = materialData.shader != nullptr ? materialData.shader : &shader;
        std::snprintf(text, sizeof text, "Invalid pass number (%d) for Graphics.Blit. Material=%s, npasses=%d",
                      int(pass), recorded->GetName(), int(passCount));
        LogBlitError(text);
        return;
    }
    // The recorded keywords must hold for every pass below, since they take part in choosing the
    // shader variant; the scope therefore lasts until the function ends.
    const PassContextKeywordsScope keywords(passContext, materialData.keywords);
    const int32_t first = pass == -1 ? 0 : pass;
    const int32_t end = pass == -1 ? passCount : pass + 1;
    for (int32_t p = first; p < end; ++p)
    {
        const ShaderChannelBindings* channels =
            subShader.GetPass(p).ApplyPass(static_cast<int32_t>(materialData.stateHash), &materialData.properties,
                                           passContext, shader.GetInstanceID(), subShaderIndex, nullptr, nullptr);
        DrawBlitQuad(*device, channels, flip, rect);
    }
}

// Unlike Blit, this changes the material for good, and resets scale and offset so that the whole
// source is shown.
void SetMainTextureForBlit(Material* material, Texture* texture)
{
    const FastPropertyName mainTex = BlitPropertyName("_MainTex");
    if (material == nullptr || texture == nullptr || !material->HasProperty(mainTex))
        return;
    material->SetTexture(mainTex, texture);
    material->SetTextureScaleAndOffset(mainTex, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}

// Makes the copy material on first use and again if the kept reference no longer resolves. A
// failed shader lookup is not remembered, so a later call tries again.
Material* GetBlitCopyMaterial()
{
    if (Material* material = g_BlitCopyMaterial)
        return material;
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader("Hidden/BlitCopy") : nullptr;
    if (shader == nullptr)
    {
        LogBlitError("Unable to use Blit. Shader is not yet initialized!");
        return nullptr;
    }
    Material* material = Material::CreateMaterial(shader, kMaterialHideFlagsBuiltin);
    g_BlitCopyMaterial = material;
    return material;
}

// ---- Slots ------------------------------------------------------------------------------------

void InstallImageFilterSlots()
{
    CameraRenderSetupHooks setup = GetCameraRenderSetupHooks();
    // This one slot decides for the whole group: if it is already filled, none of the five is
    // touched. Working on a copy of the current hooks keeps the other slots as they are.
    if (setup.prepareImageFilters == nullptr)
    {
        setup.hasAfterOpaqueFilters = [](const Camera& camera)
        { return !const_cast<Camera&>(camera).GetRenderLoop().GetImageFilters().GetAfterOpaqueFilters().empty(); };
        setup.prepareImageFilters = [](Camera& camera, bool needsIntermediate, bool hdr, int32_t antiAliasing)
        { camera.GetRenderLoop().GetImageFilters().Prepare(needsIntermediate, hdr, antiAliasing); };
        setup.getImageFilterTarget = [](Camera& camera)
        { return camera.GetRenderLoop().GetImageFilters().GetTargetTexture(); };
        setup.getFirstImageFilterTarget = [](Camera& camera)
        { return camera.GetRenderLoop().GetImageFilters().GetFirstTargetTexture(); };
        setup.blit = [](RenderTexture* source, RenderTexture* destination)
        {
            if (ShaderPassContext* passContext = GetSharedPassContext())
                ImageFilters::Blit(*passContext, source, destination);
        };
        SetCameraRenderSetupHooks(&setup);
    }
    RenderLoopFunctions loops = GetRenderLoopFunctions();
    if (loops.renderImageFilters == nullptr)
    {
        loops.renderImageFilters = [](ImageFilters& filters, ShaderPassContext& passContext, RenderTexture* finalTarget,
                                      bool forceIntoRT, bool afterOpaque, bool grabbedFromScreen, bool usingHDR)
        { filters.DoRender(passContext, finalTarget, forceIntoRT, afterOpaque, grabbedFromScreen, usingHDR); };
        SetRenderLoopFunctions(&loops);
    }
}
