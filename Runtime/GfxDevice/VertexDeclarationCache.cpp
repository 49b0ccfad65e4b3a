/*
 * Looks a key up in the main map without a lock, then in the pending map under the mutex, and
 * creates a declaration only when both miss.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclarationCache::VertexDeclarationCache()
    : m_Main(Map::allocator_type(kMemVertexData)), m_Pending(Map::allocator_type(kMemVertexData))
{
}

VertexDeclaration* VertexDeclarationCache::GetVertexDeclaration(const VertexChannelsDesc& key)
{
    // The main map changes only on the owner's thread while nobody looks up.
    const Map::const_iterator found = m_Main.find(key);
    if (found != m_Main.end())
        return found->second;

    // Held through search and creation, so two threads that miss on the same key cannot both
    // create it.
    Mutex::AutoLock lock(m_PendingMutex);
    const Map::const_iterator pending = m_Pending.find(key);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(key);
    m_Pending.emplace(key, declaration);
    return declaration;
}

void VertexDeclarationCache::MergePending()
{
    Mutex::AutoLock lock(m_PendingMutex);
    m_Main.merge(m_Pending); // entries whose key is already there stay behind
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    // After the merge one loop over the main map reaches the formerly pending declarations as
    // well.
    MergePending();
    for (const auto& entry : m_Main)
        DestroyVertexDeclaration(entry.second);
    m_Main.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_Pending.size();
}
