#pragma once

#include <cstdint>

class RenderTexture;

// Get flags.
enum TemporaryRenderTextureFlags : uint32_t
{
    kTempRTCube = 1 << 0,
    // A new texture waits for its first use to be created; a reused one has
    // its old contents discarded.
    kTempRTDeferredCreation = 1 << 1,
    kTempRTSampledDepth = 1 << 2,
};

// How a script asks the texture to read and write: 0 default, 1 linear, 2 sRGB.
enum RenderTextureReadWrite : int32_t
{
    kRTReadWriteDefault = 0,
    kRTReadWriteLinear = 1,
    kRTReadWriteSRGB = 2,
};

// Hands out render textures matching a request and keeps returned ones for
// reuse, so that a steady frame creates no GPU memory. Returned textures not
// taken again within the collection age are destroyed. Main thread only.
class TemporaryRenderTexturePool
{
public:
    TemporaryRenderTexturePool();
    ~TemporaryRenderTexturePool();
    TemporaryRenderTexturePool(const TemporaryRenderTexturePool&) = delete;
    TemporaryRenderTexturePool& operator=(const TemporaryRenderTexturePool&) = delete;

    // Null, silently, for an invalid request (see the flags above; a width
    // or height below 1 takes the current camera's size, or -n a part of it).
    RenderTexture* Get(int32_t width, int32_t height, int32_t depthFormat, int32_t format, uint32_t flags,
                       int32_t readWrite, int32_t vrUsage, int32_t antiAliasing);
    // Null does nothing; a texture not handed out is logged and left alone.
    void Release(RenderTexture* texture);
    // Advances the frame and destroys free textures older than maxAge frames.
    void GarbageCollect(int32_t maxAge);
    // Destroys every pooled texture, handed out or free.
    void DestroyAll();

    int32_t GetDefaultVRUsage() const { return m_DefaultVRUsage; }
    void SetDefaultVRUsage(int32_t usage) { m_DefaultVRUsage = usage; }
    int32_t GetFrameCounter() const { return m_FrameCounter; }
    uint64_t GetFreeCount() const;
    uint64_t GetInUseCount() const;

private:
    struct State;
    State* m_State;
    int32_t m_DefaultVRUsage = 0;
    int32_t m_CreatedCount = 0;
    int32_t m_FrameCounter = 0;
};

// Called by a pooled texture as it is destroyed: its entry no longer names a
// live texture, so it is never handed out again (a free entry goes at its
// next collection; a handed-out one stays until DestroyAll).
void ForgetTemporaryRenderTexture(RenderTexture& texture);

// The process's pool: null before start-up and after shutdown.
TemporaryRenderTexturePool* GetTemporaryRenderTexturePool();
void CreateTemporaryRenderTexturePool();
void DestroyTemporaryRenderTexturePool();

// The scripting GetTemporary: a depth buffer of 0 bits or less gets none, up
// to 16 a 16-bit one, else 24 bits with stencil; creation is deferred.
RenderTexture* GetTemporaryForScript(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                     int32_t readWrite, int32_t antiAliasing);
void ReleaseTemporaryForScript(RenderTexture* texture);

// Fills the slots through which the player, scene loading and device
// creation reach render textures and the pool, and has the built-in
// textures made when engine graphics are initialised.
void InstallRenderTextureSlots();
