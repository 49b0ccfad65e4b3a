/*
 * Recycles render textures, so that a repeated request of the same shape costs a list scan instead
 * of a new texture. Get takes a matching free entry or has State build one; Release appends the
 * entry to the free list, stamped with the frame counter; GarbageCollect advances that counter and
 * destroys what has stayed free too long. Texture and entry point at each other, so whichever goes
 * first must cut both pointers. The functions at the end manage one global pool and install the
 * callbacks that drive it.
 */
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

#include <cstring>
#include <map>

namespace
{
constexpr int32_t kTempHideAndDontSave = 61;
constexpr int32_t kTempAwakeFromCode = 4;
constexpr int32_t kNodePoolChunkBytes = 32 * 1024;
// Node sizes beyond this many are served from the heap instead.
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
        // Pools are never removed and a full table never gains a size, so a size that went to the
        // heap in Allocate is not found here either. Each block thus returns to where it came
        // from.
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
        // Only Allocate may create a pool; Deallocate merely looks one up.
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
        // The map rebinds this allocator to its own node type, so sizeof(T) is the size of a whole
        // tree node, not of the stored pair.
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
        // Equal allocators can free each other's memory, which holds only when they share the same
        // pools.
        return pools == other.pools;
    }
    template <class U> bool operator!=(const NodePoolAllocator<U>& other) const noexcept
    {
        return pools != other.pools;
    }
};

} // namespace

// A pooled texture, handed out or free. Free entries are also linked in
// release order, so that taking and returning a texture moves no node and
// allocates nothing. The texture points back at its entry, which makes
// Release and the liveness check of reuse direct: a texture being destroyed
// clears texture here before it can be found again.
struct TemporaryRenderTextureEntry
{
    // What a request asks for, every field compared. Whole words with no
    // padding, so that a comparison is a few wide loads and no branches.
    struct Descriptor
    {
        int32_t width;
        int32_t height;
        int32_t depthFormat;
        int32_t colorFormat;
        int32_t dimension;
        int32_t sRGB; // 0 or 1
        int32_t vrUsage;
        int32_t antiAliasing;
        int32_t sampledDepth; // 0 or 1

        bool operator==(const Descriptor& o) const
        {
            // Nine 32-bit fields are compared as four 64-bit words plus one 32-bit word. XOR
            // leaves a bit set wherever two words differ, and OR collects them, so the result is 0
            // only when all fields match. memcpy does the loads without alignment or aliasing
            // trouble.
            uint64_t a[4], b[4];
            uint32_t aLast, bLast;
            std::memcpy(a, this, sizeof(a));
            std::memcpy(b, &o, sizeof(b));
            std::memcpy(&aLast, reinterpret_cast<const char*>(this) + sizeof(a), sizeof(aLast));
            std::memcpy(&bLast, reinterpret_cast<const char*>(&o) + sizeof(b), sizeof(bLast));
            return (((a[0] ^ b[0]) | (a[1] ^ b[1]) | (a[2] ^ b[2]) | (a[3] ^ b[3])) | (aLast ^ bLast)) == 0;
        }
    };
    // A new field changes the size and stops the build here, a reminder to extend the comparison
    // above as well.
    static_assert(sizeof(Descriptor) == 4 * sizeof(uint64_t) + sizeof(uint32_t), "no padding between the fields");

    Descriptor descriptor;
    InstanceID id = 0;
    int32_t lastUsedFrame = 0;
    bool free = false;
    // Null once the texture is destroyed.
    RenderTexture* texture = nullptr;
    // Lets Release reject a texture whose entry belongs to another pool.
    const void* owner = nullptr; // the pool's state
    TemporaryRenderTextureEntry* previousFree = nullptr;
    TemporaryRenderTextureEntry* nextFree = nullptr;
};

namespace
{
using TempRTEntry = TemporaryRenderTextureEntry;
using TempRTDescriptor = TemporaryRenderTextureEntry::Descriptor;
using TempRTNode = std::pair<const InstanceID, TempRTEntry>;

// A camera-relative side: -n is a part of the camera's, anything else the camera's.
int32_t CameraRelativeSide(int32_t requested, int32_t cameraSide)
{
    // With a camera side of 1920, a request of -2 gives 960 and a request of 0 gives 1920.
    return requested < 0 ? cameraSide / -requested : cameraSide;
}

// Null before creation and after destruction; the free functions below check it on each call.
TemporaryRenderTexturePool* g_TempRTPool = nullptr;
} // namespace

struct TemporaryRenderTexturePool::State
{
    // Must stay declared before the map: members are destroyed in reverse order, and the map gives
    // its nodes back to these pools while it is being destroyed.
    NodePools pools;
    // Every pooled texture by id, handed out or free.
    std::map<InstanceID, TempRTEntry, std::less<InstanceID>, NodePoolAllocator<TempRTNode>> entries{
        NodePoolAllocator<TempRTNode>(&pools)};
    // The free entries, oldest release first.
    TempRTEntry* firstFree = nullptr;
    TempRTEntry* lastFree = nullptr;
    uint64_t freeCount = 0;

    void PushFree(TempRTEntry& entry, int32_t frame)
    {
        entry.free = true;
        entry.lastUsedFrame = frame;
        // Appending at the tail keeps the list in release order. With an empty list there is no
        // last entry, so firstFree is set instead.
        entry.previousFree = lastFree;
        entry.nextFree = nullptr;
        (lastFree != nullptr ? lastFree->nextFree : firstFree) = &entry;
        lastFree = &entry;
        ++freeCount;
    }
    // Unlinks a free entry and returns the one after it.
    TempRTEntry* UnlinkFree(TempRTEntry& entry)
    {
        // Both neighbours are read before the links are cleared, which lets GarbageCollect go on
        // from the returned entry. At either end of the list, firstFree or lastFree takes the
        // place of the missing neighbour.
        TempRTEntry* previous = entry.previousFree;
        TempRTEntry* next = entry.nextFree;
        (previous != nullptr ? previous->nextFree : firstFree) = next;
        (next != nullptr ? next->previousFree : lastFree) = previous;
        entry.free = false;
        entry.previousFree = entry.nextFree = nullptr;
        --freeCount;
        return next;
    }
    // A new texture for the request, entered as handed out.
    [[gnu::noinline]] RenderTexture* CreateTexture(const TempRTDescriptor& wanted, uint32_t flags,
                                                   int32_t createdCount);

    // The entry's texture, if it still exists, no longer points back: it is
    // about to be destroyed or to outlive the pool.
    static RenderTexture* Detach(TempRTEntry& entry)
    {
        RenderTexture* texture = entry.texture;
        if (texture != nullptr)
            texture->SetTemporaryPoolEntry(nullptr);
        entry.texture = nullptr;
        return texture;
    }
};

void ForgetTemporaryRenderTexture(RenderTexture& texture)
{
    // The entry itself stays in the map with a null texture. Get skips it; a free one leaves
    // through GarbageCollect, a handed-out one when its id is taken again or in DestroyAll.
    if (TempRTEntry* entry = texture.GetTemporaryPoolEntry())
        entry->texture = nullptr;
    texture.SetTemporaryPoolEntry(nullptr);
}

TemporaryRenderTexturePool::TemporaryRenderTexturePool() : m_State(KavelNew<State>(kMemRenderer)) {}

TemporaryRenderTexturePool::~TemporaryRenderTexturePool()
{
    // Textures still alive (DestroyAll did not run) stay, outside any pool.
    for (TempRTNode& node : m_State->entries)
        State::Detach(node.second);
    // The entries die with the state, so the loop above must first clear the textures' pointers to
    // them.
    KavelDelete(m_State, kMemRenderer);
}

uint64_t TemporaryRenderTexturePool::GetFreeCount() const
{
    return m_State->freeCount;
}

uint64_t TemporaryRenderTexturePool::GetInUseCount() const
{
    // Entries that are not free count as handed out, including those whose texture has been
    // destroyed meanwhile.
    return m_State->entries.size() - m_State->freeCount;
}

RenderTexture* TemporaryRenderTexturePool::Get(int32_t width, int32_t height, int32_t depthFormat, int32_t format,
                                               uint32_t flags, int32_t readWrite, int32_t vrUsage, int32_t antiAliasing)
{
    // Resolved before the comparison, so that a request for a default format and one for the
    // concrete format behind it share the same pooled textures.
    format = ResolveRenderTextureFormat(format);
    // sRGB needs all three: the request is not explicitly linear, the active colour space is 1,
    // and the format is not the one the device uses for default HDR.
    const bool sRGB = readWrite != kRTReadWriteLinear && GetActiveColorSpace() == 1 &&
                      format != ResolveRenderTextureFormat(kRTFormatDefaultHDR);
    const bool cube = (flags & kTempRTCube) != 0;

    // One side below 1 makes both sides camera-relative: 512x0 with a 1920x1080 camera becomes
    // 1920x1080, and the 512 is lost. Cubes have no camera-relative size and give null, as does a
    // missing current camera.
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

    // Holds resolved values only, so camera-relative requests match by their final size. The
    // deferred-creation flag is left out: a pooled texture can serve a request with or without it.
    const TempRTDescriptor wanted{.width = width,
                                  .height = height,
                                  .depthFormat = depthFormat,
                                  .colorFormat = format,
                                  .dimension = cube ? kTexDimCUBE : kTexDim2D,
                                  .sRGB = sRGB,
                                  .vrUsage = vrUsage,
                                  .antiAliasing = antiAliasing,
                                  .sampledDepth = (flags & kTempRTSampledDepth) != 0};

    // Scans from the oldest release and takes the first full match, so the texture that has been
    // free longest goes out first.
    for (TempRTEntry* entry = m_State->firstFree; entry != nullptr; entry = entry->nextFree)
    {
        // A destroyed texture has cleared its entry's pointer.
        RenderTexture* texture = entry->texture;
        if (texture == nullptr || !(entry->descriptor == wanted))
            continue;
        // Only the free list changes; the map entry stays and now counts as handed out.
        m_State->UnlinkFree(*entry);
        GLTextureSettings& settings = texture->GetSettings();
        // The previous user may have changed the sampler settings, so they are reset before reuse;
        // ApplySettings must come after the changes.
        settings = GLTextureSettings();
        settings.m_WrapMode = kTexWrapClamp;
        settings.m_Aniso = 0;
        texture->ApplySettings();
        // Only deferred requests discard the old contents; other requests skip this step.
        if ((flags & kTempRTDeferredCreation) != 0)
            texture->DiscardContents(true, true);
        texture->SetTexelHeightSign(true);
        return texture;
    }

    // The counter grows only when no free texture matched, so it numbers creations, not requests.
    return m_State->CreateTexture(wanted, flags, ++m_CreatedCount);
}

RenderTexture* TemporaryRenderTexturePool::State::CreateTexture(const TempRTDescriptor& wanted, uint32_t flags,
                                                                int32_t createdCount)
{
    auto* texture = static_cast<RenderTexture*>(Object::Produce(RenderTexture::kClassID, 0, kMemBaseObject));
    if (texture == nullptr)
        return nullptr;
    // Everything up to AwakeAfterLoad has to come before Create, because most of the setters
    // refuse a texture that already has surfaces.
    texture->ResetToDefaults();
    texture->SetHideFlags(kTempHideAndDontSave);
    texture->SetName(FormatString("TempBuffer %d %ix%i", createdCount, wanted.width, wanted.height).c_str());
    texture->SetWidth(wanted.width);
    texture->SetHeight(wanted.height);
    texture->SetColorFormat(wanted.colorFormat);
    texture->SetDepthFormat(wanted.depthFormat);
    texture->SetDimension(wanted.dimension);
    texture->SetSRGB(wanted.sRGB != 0);
    texture->SetVRUsage(wanted.vrUsage);
    texture->SetAntiAliasing(wanted.antiAliasing);
    texture->SetSampledDepth(wanted.sampledDepth != 0);
    texture->AwakeAfterLoad(kTempAwakeFromCode);
    // A deferred texture is returned without surfaces, which are made later on demand.
    if ((flags & kTempRTDeferredCreation) == 0)
        texture->Create();
    const InstanceID id = texture->GetInstanceID();
    // std::map never moves its nodes, so the address of the entry can be kept in the texture and
    // in the free list. A container that relocates its elements would break both.
    TempRTEntry& entry = entries.try_emplace(id).first->second;
    // try_emplace finds the old entry when the id was used before. Still being linked as free, it
    // would otherwise be offered to another request while this texture is in use.
    if (entry.free) // a destroyed free texture's id, taken again
        UnlinkFree(entry);
    Detach(entry);
    // Stores the request rather than the texture's own values, since later lookups compare
    // requests.
    entry.descriptor = wanted;
    entry.id = id;
    entry.owner = this;
    entry.texture = texture;
    texture->SetTemporaryPoolEntry(&entry);
    return texture;
}

void TemporaryRenderTexturePool::Release(RenderTexture* texture)
{
    if (texture == nullptr)
        return;
    // The texture's entry is the in-use map's entry of its id.
    TempRTEntry* entry = texture->GetTemporaryPoolEntry();
    // Three cases end here: a texture no pool holds, one held by another pool, and one already
    // released. Pushing the last a second time would corrupt the free list's links.
    if (entry == nullptr || entry->owner != m_State || entry->free)
    {
        LogMessage("Attempting to release RenderTexture that were not gotten as a temp buffer", 0, __FILE__, __LINE__,
                   kLogModeError, texture->GetInstanceID());
        return;
    }
    // The surfaces are kept, which is what makes reuse cheap; only GarbageCollect or DestroyAll
    // destroys the texture.
    m_State->PushFree(*entry, m_FrameCounter);
}

void TemporaryRenderTexturePool::GarbageCollect(int32_t maxAge)
{
    // Time here is the number of calls to this method. A texture released at count 5 with maxAge 2
    // survives counts 6 and 7 and is destroyed at 8. Because the count rises first, maxAge 0
    // destroys every free texture.
    ++m_FrameCounter;
    for (TempRTEntry* entry = m_State->firstFree; entry != nullptr;)
    {
        const int32_t age = m_FrameCounter - entry->lastUsedFrame;
        // A negative age, a stamp ahead of the counter, counts as expired, so such an entry cannot
        // stay forever.
        if (age <= maxAge && age >= 0)
        {
            entry = entry->nextFree;
            continue;
        }
        TempRTEntry& old = *entry;
        // The order matters: unlinking yields the next entry, detaching takes the texture out, and
        // only then may the node be erased, after which old is invalid. The texture goes last and,
        // being detached, cannot reach the erased entry.
        entry = m_State->UnlinkFree(old);
        RenderTexture* texture = State::Detach(old);
        m_State->entries.erase(old.id);
        DestroySingleObject(texture);
    }
}

void TemporaryRenderTexturePool::DestroyAll()
{
    // Handed-out textures first, then the free ones in release order.
    for (TempRTNode& node : m_State->entries)
        if (!node.second.free)
            DestroySingleObject(State::Detach(node.second));
    // The links are not undone one by one; the nodes stay in place until the map is cleared below,
    // so nextFree is still readable after each destruction.
    for (TempRTEntry* entry = m_State->firstFree; entry != nullptr; entry = entry->nextFree)
        DestroySingleObject(State::Detach(*entry));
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
    // Needed before the delete, because the pool's destructor only detaches its textures and
    // leaves them alive.
    g_TempRTPool->DestroyAll();
    KavelDelete(g_TempRTPool, kMemRenderer);
    g_TempRTPool = nullptr;
}

RenderTexture* GetTemporaryForScript(int32_t width, int32_t height, int32_t depthBits, int32_t format,
                                     int32_t readWrite, int32_t antiAliasing)
{
    if (g_TempRTPool == nullptr)
        return nullptr;
    // Depth bits round up to the next format: 0 or less gives none, 1 to 16 gives 16-bit, and
    // anything above, such as 24 or 32, gives 24-bit with stencil.
    const int32_t depthFormat = depthBits <= 0 ? kRTDepthNone : depthBits <= 16 ? kRTDepth16 : kRTDepth24Stencil;
    return g_TempRTPool->Get(width, height, depthFormat, format, kTempRTDeferredCreation, readWrite,
                             g_TempRTPool->GetDefaultVRUsage(), antiAliasing);
}

void ReleaseTemporaryForScript(RenderTexture* texture)
{
    // Once the pool is gone the call does nothing; its textures were already destroyed with it.
    if (g_TempRTPool != nullptr)
        g_TempRTPool->Release(texture);
}

void InstallRenderTextureSlots()
{
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    subsystems.createTemporaryRenderTexturePool = &CreateTemporaryRenderTexturePool;
    subsystems.destroyTemporaryRenderTexturePool = &DestroyTemporaryRenderTexturePool;
    // The pool is looked up when the callback runs, so the slots may be installed before it exists
    // and stay valid after it is destroyed.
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
    // Unregistering first keeps a repeated install from registering the callback twice.
    graphicsReady.Unregister(&BuiltinTextures::Initialize);
    graphicsReady.Register(&BuiltinTextures::Initialize);
    SetSceneLoadCompletionHook(
        []
        {
            // An age of 0 drops every free texture once a scene has loaded; those handed out are
            // untouched.
            if (g_TempRTPool != nullptr)
                g_TempRTPool->GarbageCollect(0);
        });
}
