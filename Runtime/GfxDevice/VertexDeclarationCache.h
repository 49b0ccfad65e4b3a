#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/LabeledAllocator.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <map>

// A device's vertex declarations by channel description, each created once.
// Any thread may look one up; new ones wait in a locked pending map until the
// owner merges them into the main map, which lookups then read without a
// lock. The owner merges and clears only while no other thread uses the cache.
class VertexDeclarationCache
{
public:
    VertexDeclarationCache();
    // The declarations must have been destroyed by Clear before.
    virtual ~VertexDeclarationCache() = default;
    VertexDeclarationCache(const VertexDeclarationCache&) = delete;
    VertexDeclarationCache& operator=(const VertexDeclarationCache&) = delete;

    virtual VertexDeclaration* GetVertexDeclaration(const VertexChannelsDesc& key);

    // Moves the pending declarations into the main map (a key already there
    // keeps its declaration) and empties the pending map. Owner only.
    void MergePending();
    // Merges, then destroys every declaration and empties the cache. Owner only.
    void Clear();

    // Entries of the main map (owner only) and of the pending map.
    size_t GetMergedCount() const { return m_Main.size(); }
    size_t GetPendingCount();

protected:
    virtual VertexDeclaration* CreateVertexDeclaration(const VertexChannelsDesc& key) = 0;
    virtual void DestroyVertexDeclaration(VertexDeclaration* declaration) = 0;

private:
    using Map = std::map<VertexChannelsDesc, VertexDeclaration*, BytewiseLess<VertexChannelsDesc>,
                         LabeledAllocator<std::pair<const VertexChannelsDesc, VertexDeclaration*>>>;

    Map m_Main;
    Map m_Pending; // guarded by m_PendingMutex
    Mutex m_PendingMutex;
};
