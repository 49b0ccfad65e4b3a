/*
 * Stores one shadow-map record per light id in an ordered map hidden behind Impl, with the cache
 * and the map's nodes allocated under the shadow label. The static functions take the cache as a
 * pointer, and a null one acts as empty: lookups find nothing and inserts are dropped. Clear hands
 * the textures back to the pool, whereas destroying the cache frees just the records, so Clear has
 * to come first.
 */
#include "Runtime/Camera/CameraShadowMapCache.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Textures/Texture/TemporaryRenderTexturePool.h"

#include <limits>
#include <map>
#include <new>

namespace
{
// The cache's nodes carry the shadow label.
template <class T> struct ShadowLabelAllocator
{
    using value_type = T;
    ShadowLabelAllocator() = default;
    // std::map rebinds the allocator to its internal node type, which needs this conversion; there
    // is no state to carry over.
    template <class U> ShadowLabelAllocator(const ShadowLabelAllocator<U>&) {}
    T* allocate(size_t count)
    {
        void* p = MallocWithLabel(count * sizeof(T), 16, kMemShadow, kAllocateOptionNone, "", __LINE__);
        if (p == nullptr)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { FreeWithLabel(p, kMemShadow); }
    // The allocators hold no state, so memory from one may be freed through another.
    template <class U> bool operator==(const ShadowLabelAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const ShadowLabelAllocator<U>&) const { return false; }
};
} // namespace

struct CameraShadowMapCache::Impl
{
    std::map<int32_t, CachedShadowMap, std::less<int32_t>,
             ShadowLabelAllocator<std::pair<const int32_t, CachedShadowMap>>>
        records;
};

CameraShadowMapCache::CameraShadowMapCache() : m_Impl(KavelNew<Impl>(kMemShadow)) {}

CameraShadowMapCache::~CameraShadowMapCache()
{
    KavelDelete(m_Impl, kMemShadow);
}

CameraShadowMapCache* CameraShadowMapCache::Create()
{
    return KavelNew<CameraShadowMapCache>(kMemShadow);
}

void CameraShadowMapCache::Destroy(CameraShadowMapCache* cache)
{
    KavelDelete(cache, kMemShadow);
}

const CachedShadowMap* CameraShadowMapCache::Find(const CameraShadowMapCache* cache, int32_t lightInstanceID)
{
    if (cache == nullptr)
        return nullptr;
    const auto it = cache->m_Impl->records.find(lightInstanceID);
    // The pointer refers into the map's node: later inserts leave it valid, while Clear and
    // Destroy end it.
    return it != cache->m_Impl->records.end() ? &it->second : nullptr;
}

void CameraShadowMapCache::Insert(CameraShadowMapCache* cache, const CachedShadowMap& record, int32_t lightInstanceID)
{
    // The record of a refused duplicate is not stored, so Clear will not release the shadow map it
    // names.
    if (cache != nullptr)
        cache->m_Impl->records.emplace(lightInstanceID, record);
}

void CameraShadowMapCache::Clear(CameraShadowMapCache* cache)
{
    if (cache == nullptr)
        return;
    TemporaryRenderTexturePool* pool = GetTemporaryRenderTexturePool();
    for (auto& entry : cache->m_Impl->records)
        if (entry.second.shadowMap != nullptr && pool != nullptr)
            pool->Release(entry.second.shadowMap);
    cache->m_Impl->records.clear();
}

int32_t CameraShadowMapCache::GetCount(const CameraShadowMapCache* cache)
{
    return cache != nullptr ? static_cast<int32_t>(cache->m_Impl->records.size()) : 0;
}
