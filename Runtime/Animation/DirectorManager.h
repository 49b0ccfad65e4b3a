#pragma once

#include "Runtime/Animation/DirectorPlayer.h"

#include <mutex>
#include <vector>

struct GraphEntry
{
    PlayableGraph* graph;
    DirectorPlayer* player;
    uint32_t outputIndex;
    Playable* root;
    uint64_t topologyHash;
};

constexpr int32_t kDirectorStageCount = 7;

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

    // While a stage pass runs the addition is queued for the next pass.
    void AddGraph(PlayableGraph* graph);
    void RemoveGraph(PlayableGraph* graph);
    void QueueGraphRemoval(PlayableGraph* graph);
    void RemovePlayer(DirectorPlayer* player);
    void RunStage(int32_t stage);
    // With the time manager's deltas and time scale.
    void AdvanceFrameGraphs();
    void AdvanceFixedGraphs();
    void AdvanceFrameGraphs(float deltaTime, float unscaledDeltaTime, float timeScale);
    void AdvanceFixedGraphs(float fixedDeltaTime, float timeScale);

    bool IsProcessing() const { return m_Processing; }
    const dynamic_array<PlayableGraph*>& FrameGraphs() const { return m_FrameGraphs; }
    const dynamic_array<PlayableGraph*>& FixedGraphs() const { return m_FixedGraphs; }
    const dynamic_array<GraphEntry>& JobPrepareList(int32_t stage) const { return m_JobPrepare[stage]; }
    const dynamic_array<GraphEntry>& MainThreadPrepareList(int32_t stage) const { return m_MainPrepare[stage]; }

private:
    struct FrameProcessorRecord
    {
        FrameProcessorCallback callback;
        dynamic_array<GraphEntry> entries;
    };

    static AtomicNode* NewQueueNode(void* payload);
    void ProcessPendingRemovals();
    void AdvanceGraphs(dynamic_array<PlayableGraph*>& graphs, float deltaTime, float unscaledDeltaTime,
                       float timeScale);

    dynamic_array<GraphEntry> m_JobPrepare[kDirectorStageCount];
    dynamic_array<GraphEntry> m_MainPrepare[kDirectorStageCount];
    std::vector<FrameProcessorRecord> m_Processors[kDirectorStageCount];
    dynamic_array<PlayableGraph*> m_FrameGraphs;
    dynamic_array<PlayableGraph*> m_FixedGraphs;
    bool m_Processing = false;
    AtomicStack m_PendingAdditions;
    AtomicStack m_PendingRemovals;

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
