#pragma once

#include "Runtime/Animation/Playable.h"

#include <mutex>
#include <vector>

// The process-wide owner of the shared playable storage: the connection block
// pool, the handle nodes, the script callback cache and the queue of nodes
// waiting to be destroyed.
class DirectorManager
{
public:
    DirectorManager();
    DirectorManager(const DirectorManager&) = delete;
    DirectorManager& operator=(const DirectorManager&) = delete;
    ~DirectorManager();

    ConnectionBlockPool& GetBlockPool() { return m_BlockPool; }
    ScriptCallbackCache& GetCallbackCache() { return m_CallbackCache; }

    // A free handle node, or a new one at the late version.
    PlayableHandleNode* TakeHandleNode();
    // Queued until the next stage pass.
    void QueuePlayableDestroy(Playable* playable);
    // Releases, destroys and frees every queued node.
    void ProcessPendingDestroys();

private:
    static AtomicNode* NewQueueNode(void* payload);

    ConnectionBlockPool m_BlockPool;
    ScriptCallbackCache m_CallbackCache;
    AtomicStack m_PendingDestroys;
    AtomicStack m_FreeHandleNodes;
    // Every handle node made; freed only with the manager, so a stale handle
    // never reaches freed memory while the director runs.
    std::mutex m_HandleNodesMutex;
    std::vector<PlayableHandleNode*> m_HandleNodes;
};

// Null before the runtime statics are initialized and after shutdown.
DirectorManager* GetDirectorManagerPtr();
DirectorManager& GetDirectorManager();
