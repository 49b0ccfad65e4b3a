#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"

class Component;
class Material;
class Object;
class RenderTexture;
class Shader;
class ShaderPassContext;
class SharedMaterialData;
class Texture;
struct RenderSurface;
struct Vector2f;

// Runs a component's image effect: reads `source`, writes `destination`
// (null for the back buffer).
using ImageFilterFunc = void (*)(Object* component, Object* source, Object* destination);

// One registered image filter. The component and the function together
// identify it.
struct ImageFilter
{
    Component* component = nullptr;
    ImageFilterFunc renderFunc = nullptr;
    // Turns a high-dynamic-range image into a low-dynamic-range one.
    bool transformsToLDR = false;
    // Belongs to the chain that runs right after the opaque geometry.
    bool afterOpaque = false;
};

// The image filters of one camera render loop: two chains in execution
// order and the temporary textures they read and write.
class ImageFilters
{
public:
    ImageFilters();

    // Replaces an entry of the same component and function, keeping each
    // chain ordered by the components' places on their game object
    // (equal places keep registration order).
    void AddImageFilter(const ImageFilter& filter);
    // Removes every entry of the component and function from both chains.
    void RemoveImageFilter(Component* component, ImageFilterFunc renderFunc);

    const dynamic_array<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const dynamic_array<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }
    bool HasFilters() const { return !m_AfterOpaque.empty() || !m_AfterEverything.empty(); }

    // Gets the two temporaries the camera renders into before the chains
    // run; nothing without filters unless forceIntoRT.
    void Prepare(bool forceIntoRT, bool usingHDR, int32_t antiAliasing);
    // Runs the after-opaque or the final chain into finalTarget (null for the
    // back buffer). grabbedFromScreen: the scene was drawn into the back
    // buffer and copied into the chain's source before the call. The final
    // chain gives both temporaries back to the pool.
    void DoRender(ShaderPassContext& passContext, RenderTexture* finalTarget, bool forceIntoRT, bool afterOpaque,
                  bool grabbedFromScreen, bool usingHDR);

    // A plain copy through the blit-copy material; without a source, the
    // current camera's region of the active target is copied into dest.
    static void Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* dest);
    // Draws a full-screen quad with pass `pass` of the material (-1: every
    // pass), the source as "_MainTex" with the given scale and offset. setRT
    // binds dest even when the bound target could stay; cubeFace -1 for none.
    static void Blit(ShaderPassContext& passContext, Texture* source, RenderTexture* dest, Material* material,
                     int32_t pass, bool setRT, int32_t cubeFace, const Vector2f& scale, const Vector2f& offset);
    // Every pass with one texture coordinate per offset (in source texels).
    static void BlitMultiTap(ShaderPassContext& passContext, Texture* source, RenderTexture* dest, Material* material,
                             const Vector2f* offsets, int32_t offsetCount, int32_t cubeFace);

    RenderTexture* GetFirstTargetTexture() const { return firstTargetTexture; }
    RenderTexture* GetTargetTexture() const { return targetTexture; }
    // The texture the final chain reads: the first texture while the
    // after-opaque chain is empty, or while nothing forces an intermediate
    // target and either the final chain is empty or the frame was grabbed;
    // else the second.
    RenderTexture* GetFinalChainSource(bool forceIntoRT, bool grabbed) const;

    // Pool textures the chains get and release themselves: the first with
    // a depth buffer, the second without; targetTexture holds the camera's
    // image after the last chain ran (null for the back buffer).
    RenderTexture* firstTargetTexture = nullptr;
    RenderTexture* secondTargetTexture = nullptr;
    RenderTexture* targetTexture = nullptr;

private:
    RenderTexture* GetTemporaryRT(bool withDepth, bool hdr, int32_t antiAliasing, bool halfWidth, bool halfHeight);
    // Swaps `texture` for an LDR temporary, in whichever field held it.
    RenderTexture* ReplaceWithLDR(RenderTexture* texture);
    void ReleaseChainTexture(RenderTexture* texture);

    dynamic_array<ImageFilter> m_AfterOpaque;
    dynamic_array<ImageFilter> m_AfterEverything;
};

// The blit of a command buffer: the recorded render-ready material data of
// `shader` instead of a material object.
void BlitFromCommandBuffer(ShaderPassContext& passContext, Texture* source, RenderTexture* dest,
                           const SharedMaterialData& materialData, Shader& shader, int32_t pass, bool setRT,
                           int32_t cubeFace);
// Points the material's "_MainTex" (when it has one) at the texture, unscaled.
void SetMainTextureForBlit(Material* material, Texture* texture);
// The process's blit-copy material, made on first use; null (logged on every
// call) while "Hidden/BlitCopy" cannot be found.
Material* GetBlitCopyMaterial();
// The surfaces a blit or a filter draws into: the texture's own (created
// first), the back buffer's for null, or, for the running chain's final
// destination, its colour with the same-sized chain source's depth. False
// when the texture cannot be created.
bool GetRenderTargetSurfaces(RenderTexture* texture, RenderSurface*& color, RenderSurface*& depth);
// Binds dest for a blit when setRT asks, the active target is multisampled
// or random-write targets are bound; otherwise the bound target stays.
void SetBlitRenderTarget(RenderTexture* dest, bool setRT, int32_t cubeFace);

// Fills the camera set-up and render-loop slots through which cameras reach
// their filters and the plain blit. Slots already filled are kept.
void InstallImageFilterSlots();
