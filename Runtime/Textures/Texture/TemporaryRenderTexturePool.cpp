#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include "Runtime/Assets/LoadOperations.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/MemoryPool.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Shaders/GraphicsCaps.h"
#include "Runtime/Textures/Texture/BuiltinTextures.h"
#include "Runtime/Textures/Texture/RenderTexture.h"

#include <map>

namespace
{
constexpr int32_t kTempHideAndDontSave = 61;
constexpr int32_t kTempAwakeFromCode = 4;
constexpr int32_t kNodePoolChunkBytes = 32 * 1024;
constexpr int kMaxNodeSizes = 4;

// Fixed-size pools for the list and map nodes, one per node size, made on
// first use: a steady Get/Release cycle then does no general heap work.
class NodePools
{
public:
    ~NodePools()
    {
        for (int i = 0; i < m_Count; ++i)
            KavelDelete(m_Pools[i].pool, kMemPoolAlloc);
    }
    void* Allocate(size_t size)
    {
        MemoryPool* pool = Find(size, true);
        return pool != nullptr ? pool->Allocate(size) : MallocWithLabel(size, 16, kMemPoolAlloc, 0, __FILE__, __LINE__);
    }
    void Deallocate(void* block, size_t size)
    {
        if (MemoryPool* pool = Find(size, false))
            pool->Deallocate(block);
        else
            FreeWithLabel(block, kMemPoolAlloc);
    }

private:
    MemoryPool* Find(size_t size, bool create)
    {
        for (int i = 0; i < m_Count; ++i)
            if (m_Pools[i].size == size)
                return m_Pools[i].pool;
        if (!create || m_Count == kMaxNodeSizes)
            return nullptr;
        MemoryPool* pool = KavelNew<MemoryPool>(kMemPoolAlloc, false, "mempoolalloc", static_cast<int32_t>(size),
                                                kNodePoolChunkBytes, kMemPoolAlloc, 16);
        m_Pools[m_Count++] = {size, pool};
        return pool;
    }

    struct Entry
    {
        size_t size;
        MemoryPool* pool;
    };
    Entry m_Pools[kMaxNodeSizes] = {};
    int m_Count = 0;
};

// Single nodes come from the pools; anything larger from the heap.
template <class T> struct NodePoolAllocator
{
    using value_type = T;
    NodePools* pools;

    explicit NodePoolAllocator(NodePools* p) noexcept : pools(p) {}
    template <class U> NodePoolAllocator(const NodePoolAllocator<U>& other) noexcept : pools(other.pools) {}
    T* allocate(size_t count)
    {
        return static_cast<T*>(count == 1
                                   ? pools->Allocate(sizeof(T))
                                   : MallocWithLabel(count * sizeof(T), 16, kMemPoolAlloc, 0, __FILE__, __LINE__));
    }
    void deallocate(T* p, size_t count) noexcept
    {
        if (count == 1)
            pools->Deallocate(p, sizeof(T));
        else
            FreeWithLabel(p, kMemPoolAlloc);
    }
    template <class U> bool operator==(const NodePoolAllocator<U>& other) const noexcept
    {
        return pools == other.pools;
    }
    template <class U> bool operator!=(const NodePoolAllocator<U>& other) const noexcept
    {
        return pools != other.pools;
    }
};

struct TempRTDescriptor
{
    int32_t depthFormat;
    int32_t colorFormat;
    int32_t dimension;
    bool sRGB;
    int32_t vrUsage;
    int32_t antiAliasing;
    bool sampledDepth;
    int32_t width;
    int32_t height;

    // The sides first: they tell most requests apart.
    bool operator==(const TempRTDescriptor& o) const
    {
        return width == o.width && height == o.height && depthFormat == o.depthFormat &&
               colorFormat == o.colorFormat && dimension == o.dimension && sRGB == o.sRGB && vrUsage == o.vrUsage &&
               antiAliasing == o.antiAliasing && sampledDepth == o.sampledDepth;
    }
};

// A pooled texture. Free entries are also linked in release order, so that
// taking and returning a texture moves no node and allocates nothing.
struct TempRTEntry;
using TempRTNode = std::pair<const InstanceID, TempRTEntry>;
struct TempRTEntry
{
    TempRTDescriptor descriptor;
    int32_t lastUsedFrame = 0;
    bool free = false;
    TempRTNode* previousFree = nullptr;
    TempRTNode* nextFree = nullptr;
};

// A camera-relative side: -n is a part of the camera's, anything else the camera's.
int32_t CameraRelativeSide(int32_t requested, int32_t cameraSide)
{
    return requested < 0 ? cameraSide / -requested : cameraSide;
}

TemporaryRenderTexturePool* g_TempRTPool = nullptr;
} // namespace

struct TemporaryRenderTexturePool::State
{
    NodePools pools;
    // Every pooled texture by id, handed out or free.
    std::map<InstanceID, TempRTEntry, std::less<InstanceID>, NodePoolAllocator<TempRTNode>> entries{
        NodePoolAllocator<TempRTNode>(&pools)};
    // The free entries, oldest release first.
    TempRTNode* firstFree = nullptr;
    TempRTNode* lastFree = nullptr;
    uint64_t freeCount = 0;

    void PushFree(TempRTNode& node, int32_t frame)
    {
        node.second.free = true;
        node.second.lastUsedFrame = frame;
        node.second.previousFree = lastFree;
        node.second.nextFree = nullptr;
        (lastFree != nullptr ? lastFree->second.nextFree : firstFree) = &node;
        lastFree = &node;
        ++freeCount;
    }
    // Unlinks a free entry and returns the one after it.
    TempRTNode* UnlinkFree(TempRTNode& node)
    {
        TempRTNode* previous = node.second.previousFree;
        TempRTNode* next = node.second.nextFree;
        (previous != nullptr ? previous->second.nextFree : firstFree) = next;
        (next != nullptr ? next->second.previousFree : lastFree) = previous;
        node.second.free = false;
        node.second.previousFree = node.second.nextFree = nullptr;
        --freeCount;
        return next;
    }
};

TemporaryRenderTexturePool::TemporaryRenderTexturePool() : m_State(KavelNew<State>(kMemRenderer)) {}

TemporaryRenderTexturePool::~TemporaryRenderTexturePool()
{
    KavelDelete(m_State, kMemRenderer);
}

uint64_t TemporaryRenderTexturePool::GetFreeCount() const
{
    return m_State->freeCount;
}

uint64_t TemporaryRenderTexturePool::GetInUseCount() const
{
    return m_State->entries.size() - m_State->freeCount;
}

RenderTexture* TemporaryRenderTexturePool::Get(int32_t width, int32_t height, int32_t depthFormat, int32_t format,
                                               uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing)
{
    format = ResolveRenderTextureFormat(format);
    const bool sRGB = readWrite != kRTReadWriteLinear && GetActiveColorSpace() == 1 &&
                      format != ResolveRenderTextureFormat(kRTFormatDefaultHDR);
    const bool cube = (flags & kTempRTCube) != 0;

    if (width < 1 || height < 1)
    {
        int32_t cameraWidth = 0, cameraHeight = 0;
        if (cube || !GetCurrentCameraPixelSize(cameraWidth, cameraHeight))
            return nullptr;
        width = CameraRelativeSide(width, cameraWidth);
        height = CameraRelativeSide(height, cameraHeight);
    }
    if (antiAliasing != 1 && antiAliasing != 2 && antiAliasing != 4 && antiAliasing != 8)
        return nullptr;
    if (cube && (width != height || !IsPowerOfTwo(width)))
        return nullptr;

    const TempRTDescriptor wanted{depthFormat, format,       cube ? kTexDimCUBE : kTexDim2D,     sRGB,
                                  vrUsage,     antiAliasing, (flags & kTempRTSampledDepth) != 0, width,
                                  height};

    for (TempRTNode* node = m_State->firstFree; node != nullptr; node = node->second.nextFree)
    {
        // The descriptor first: it is cheaper than the id lookup.
        if (!(node->second.descriptor == wanted))
            continue;
        RenderTexture* texture = FindLiveRenderTexture(node->first);
        if (texture == nullptr)
            continue;
        m_State->UnlinkFree(*node);
        GLTextureSettings& settings = texture->GetSettings();
        settings = GLTextureSettings();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        if ((flags & kTempRTDeferredCreation) != 0)
            texture->DiscardContents(true, true);
        texture->SetTexelHeightSign(true);
        return texture;
    }

    ++m_CreatedCount;
    auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    texture->SetHideFlags(kTempHideAndDontSave);
    texture->SetName(FormatString("TempBuffer %d %ix%i", m_CreatedCount, width, height).c_str());
    texture->SetWidth(width);
    texture->SetHeight(height);
    texture->SetColorFormat(format);
    texture->SetDepthFormat(depthFormat);
    texture->SetDimension(wanted.dimension);
    texture->SetSRGB(sRGB);
    texture->SetVRUsage(vrUsage);
    texture->SetAntiAliasing(antiAliasing);
    texture->SetSampledDepth(wanted.sampledDepth);
    texture->AwakeAfterLoad(kTempAwakeFromCode);
    if ((flags & kTempRTDeferredCreation) == 0)
        texture->Create();
    const auto placed = m_State->entries.try_emplace(texture->GetInstanceID()).first;
    if (placed->second.free) // a destroyed free texture's id, taken again
        m_State->UnlinkFree(*placed);
    placed->second.descriptor = wanted;
    return texture;
}

void TemporaryRenderTexturePool::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    const InstanceID id = texture->GetInstanceID();
    const auto found = m_State->entries.find(id);
    if (found == m_State->entries.end() || found->second.free)
    {
        LogMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                   kLogModeError, id);
        return;
    }
    m_State->PushFree(*found, m_FrameCounter);
}

void TemporaryRenderTexturePool::GarbageCollect(int32_t maxAge)
{
    ++m_FrameCounter;
    for (TempRTNode* node = m_State->firstFree; node != nullptr;)
    {
        const int32_t age = m_FrameCounter - node->second.lastUsedFrame;
        if (age <= maxAge && age >= 0)
        {
            node = node->second.nextFree;
            continue;
        }
        const InstanceID id = node->first;
        node = m_State->UnlinkFree(*node);
        m_State->entries.erase(id);
        DestroySingleObject(FindLiveRenderTexture(id));
    }
}

void TemporaryRenderTexturePool::DestroyAll()
{
    // Handed-out textures first, then the free ones in release order.
    for (const TempRTNode& node : m_State->entries)
        if (!node.second.free)
            DestroySingleObject(FindLiveRenderTexture(node.first));
    for (const TempRTNode* node = m_State->firstFree; node != nullptr; node = node->second.nextFree)
        DestroySingleObject(FindLiveRenderTexture(node->first));
    m_State->firstFree = m_State->lastFree = nullptr;
    m_State->freeCount = 0;
    m_State->entries.clear();
}

TemporaryRenderTexturePool* GetTemporaryRenderTexturePool()
{
    return g_TempRTPool;
}

void CreateTemporaryRenderTexturePool()
{
    if (g_TempRTPool == nullptr)
        g_TempRTPool = KavelNew<TemporaryRenderTexturePool>(kMemRenderer);
}

void DestroyTemporaryRenderTexturePool()
{
    if (g_TempRTPool == nullptr)
        return;
    g_TempRTPool->DestroyAll();
    KavelDelete(g_TempRTPool, kMemRenderer);
    g_TempRTPool = nullptr;
}

RenderTexture* GetTemporaryForScript(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                     int32_t readWrite, int32_t antiAliasing)
{
    if (g_TempRTPool == nullptr)
        return nullptr;
    const int32_t depthFormat = depthBits <= 0 ? kRTDepthNone : depthBits <= 16 ? kRTDepth16 : kRTDepth24Stencil;
    return g_TempRTPool->Get(width, height, depthFormat, format, kTempRTDeferredCreation, readWrite,
                             g_TempRTPool->GetDefaultVRUsage(), antiAliasing);
}

void ReleaseTemporaryForScript(RenderTexture* texture)
{
    if (g_TempRTPool != nullptr)
        g_TempRTPool->Release(texture);
}

void InstallRenderTextureSlots()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.createTemporaryRenderTexturePool = &CreateTemporaryRenderTexturePool;
    subsystems.destroyTemporaryRenderTexturePool = &DestroyTemporaryRenderTexturePool;
    subsystems.releaseUnusedTemporaries = [](int32_t frames)
    {
        if (g_TempRTPool != nullptr)
            g_TempRTPool->GarbageCollect(frames);
    };
    subsystems.setBackBufferActive = [] { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); };
    GetGfxDeviceCreationSlots().setBackBufferActive = [] { RenderTexture::SetActive(nullptr, 0, -1, 0, 0); };
    // Until the render-settings class runs it as its post-initialise
    // callback, the built-in textures are made once engine graphics exist.
    CallbackArray<>& graphicsReady = GlobalCallbacks::Get().initializedEngineGraphics;
    graphicsReady.Unregister(&BuiltinTextures::Initialize);
    graphicsReady.Register(&BuiltinTextures::Initialize);
    SetSceneLoadCompletionHook(
        []
        {
            if (g_TempRTPool != nullptr)
                g_TempRTPool->GarbageCollect(0);
        });
}
