/*
 * Drives playable graphs from the player loop. The prepare-frame and fixed-update hooks advance
 * graph time; each stage hook then applies queued additions, removals and destroys, prepares the
 * stage's graph entries on jobs or on the calling thread, and calls the frame processors. While a
 * stage works, m_Processing makes AddGraph queue instead of changing lists that are being walked.
 * The manager also owns the playable handle nodes, which are lent from a free stack and freed only
 * in its destructor.
 */
#include "Runtime/Animation/DirectorManager.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>

namespace
{
RuntimeStatic<DirectorManager> g_DirectorManager(kMemDirector, 16, "Director", "DirectorManager");
}

namespace
{
void HookPrepareFrame(int32_t)
{
    DirectorManager& manager = GetDirectorManager();
    // The pool is refilled before the graphs advance, while none of this hook's jobs are running.
    manager.GetBlockPool().Refill();
    manager.AdvanceFrameGraphs();
}
void HookFixedUpdate(int32_t)
{
    GetDirectorManager().AdvanceFixedGraphs();
}
// A hook is a plain function pointer and its argument is ignored, so the stage is fixed as a
// template argument, with one instantiation per stage.
template <int32_t Stage> void HookStage(int32_t)
{
    GetDirectorManager().RunStage(Stage);
}

struct DirectorHook
{
    PlayerLoopHookSlot slot;
    PlayerLoopHook hook;
};
// Read by both the constructor and the destructor, so a hook listed here is installed and taken
// out again. Stages 0 to 6 match kDirectorStageCount.
constexpr DirectorHook kDirectorHooks[] = {
    {kLoopHookDirectorPrepareFrame, &HookPrepareFrame}, {kLoopHookDirectorFixedUpdate, &HookFixedUpdate},
    {kLoopHookDirectorFixedPhase0, &HookStage<0>},      {kLoopHookDirectorFixedPhase1, &HookStage<1>},
    {kLoopHookDirectorPhase2, &HookStage<2>},           {kLoopHookDirectorPhase3, &HookStage<3>},
    {kLoopHookDirectorPhase4, &HookStage<4>},           {kLoopHookDirectorPhase5, &HookStage<5>},
    {kLoopHookDirectorPhase6, &HookStage<6>},
};

// Swaps the last element into the removed one's place.
template <class T, class Match> void RemoveSwapping(dynamic_array<T>& list, Match match)
{
    for (size_t i = 0; i < list.size();)
    {
        // The index stays after a removal because the element moved in is untested. Removing A
        // from [A, B, A] gives [A, B], tests slot 0 again and ends with [B]. The list's order is
        // not kept.
        if (match(list[i]))
        {
            list[i] = list.back();
            list.pop_back();
        }
        else
            ++i;
    }
}

// One for-each over the items on the job queue, waited for; inline when
// there is no queue.
void RunForEach(JobForEachFunc function, void* userData, int32_t count)
{
    if (count == 0)
        return;
    if (GetJobQueue() == nullptr)
    {
        for (int32_t i = 0; i < count; ++i)
            function(userData, static_cast<unsigned>(i));
        return;
    }
    // Waiting here lets callers pass userData that lives on their stack, as AdvanceGraphs does.
    JobFence fence;
    ScheduleJobForEach(fence, function, userData, count, nullptr, 0);
    SyncFence(fence);
}

// Shared by all indices of one for-each and only read. graphs points into the manager's own list,
// so that list must not change until the for-each is done.
struct AdvanceJob
{
    PlayableGraph** graphs;
    float deltaTime;
    float unscaledDeltaTime;
    float timeScale;
};

void AdvanceOne(void* userData, unsigned index)
{
    const AdvanceJob& job = *static_cast<const AdvanceJob*>(userData);
    PlayableGraph* graph = job.graphs[index];
    // Update mode 2 picks the unscaled delta. For fixed graphs the mode makes no difference, since
    // AdvanceFixedGraphs passes the fixed step as both deltas.
    AdvancePlayableGraph(graph, graph->updateMode == 2 ? job.unscaledDeltaTime : job.deltaTime, job.timeScale);
}

void PrepareEntry(GraphEntry& entry)
{
    PlayableGraph* graph = entry.graph;
    PlayableTraversal visitor;
    PreparePlayableTree(visitor, graph->frame, entry.root, entry.player, static_cast<int32_t>(entry.outputIndex));
    // The traversal hashes the tree as it prepares it, and a hash unlike the stored one means the
    // player must be told. The flag is set before the callback, which receives the same frame
    // data. Storing the new hash keeps the player from being notified again on the next pass for
    // the same tree.
    if (visitor.topologyHash != entry.topologyHash)
    {
        graph->frame.flags |= 1u;
        entry.player->OnGraphTopologyChanged(graph->frame, entry.root, static_cast<int32_t>(entry.outputIndex));
        entry.topologyHash = visitor.topologyHash;
    }
}

void PrepareJobEntry(void* userData, unsigned index)
{
    PrepareEntry(static_cast<GraphEntry*>(userData)[index]);
}
} // namespace

DirectorManager* GetDirectorManagerPtr()
{
    return g_DirectorManager.Get();
}

// Dereferences without a test; code that may run outside the manager's lifetime needs
// GetDirectorManagerPtr.
DirectorManager& GetDirectorManager()
{
    return *g_DirectorManager.Get();
}

DirectorManager::DirectorManager()
{
    m_BlockPool.SetGrowthFactor(1.0f);
    m_HandleNodes.reserve(kPlayableHandlePreallocated);
    for (int32_t i = 0; i < kPlayableHandlePreallocated; ++i)
    {
        PlayableHandleNode* node = KavelNew<PlayableHandleNode>(kMemDirector);
        node->Clear();
        node->version = kPlayableHandleFirstVersion;
        // Each node goes into two places: m_HandleNodes owns it, and the free stack only lends it
        // out.
        m_HandleNodes.push_back(node);
        m_FreeHandleNodes.Push(node);
    }
    // Installed last, when the handle nodes are ready for use.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (const DirectorHook& h : kDirectorHooks)
        hooks.slots[h.slot] = h.hook;
}

DirectorManager::~DirectorManager()
{
    // The hooks must not reach a manager that is gone.
    PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    // A slot is cleared only if it still holds this manager's hook, so one that was replaced in
    // the meantime stays.
    for (const DirectorHook& h : kDirectorHooks)
        if (hooks.slots[h.slot] == h.hook)
            hooks.slots[h.slot] = nullptr;
    ProcessPendingRemovals();
    // Deletes just the queue nodes; the graphs they name are not freed here.
    while (AtomicNode* node = m_PendingAdditions.Pop())
        KavelDelete(node, kMemDirector);
    ProcessPendingDestroys();
    // Emptied without deleting, because the same nodes are in m_HandleNodes and the loop below
    // deletes each of them once.
    while (m_FreeHandleNodes.Pop() != nullptr)
    {
    }
    for (PlayableHandleNode* node : m_HandleNodes)
        KavelDelete(node, kMemDirector);
}

PlayableHandleNode* DirectorManager::TakeHandleNode()
{
    // A recycled node keeps the version it carries instead of being reset, since older handles to
    // it are told apart by that number.
    if (AtomicNode* node = m_FreeHandleNodes.Pop())
        return static_cast<PlayableHandleNode*>(node);
    PlayableHandleNode* node = KavelNew<PlayableHandleNode>(kMemDirector);
    node->Clear();
    node->version = kPlayableHandleLateVersion;
    // The lock covers only the vector; the free stack is atomic and is popped without it.
    std::lock_guard<std::mutex> lock(m_HandleNodesMutex);
    m_HandleNodes.push_back(node);
    return node;
}

// Wraps a raw pointer for one of the pending stacks. The node does not own its payload, and
// whoever pops it deletes the node.
AtomicNode* DirectorManager::NewQueueNode(void* payload)
{
    AtomicNode* node = KavelNew<AtomicNode>(kMemDirector);
    node->Clear();
    node->SetData(0, payload);
    return node;
}

void DirectorManager::QueuePlayableDestroy(Playable* playable)
{
    m_PendingDestroys.Push(NewQueueNode(playable));
}

void DirectorManager::ProcessPendingDestroys()
{
    // Popping one at a time keeps nodes queued by a release callback in this pass.
    while (AtomicNode* node = m_PendingDestroys.Pop())
    {
        // The payload is read before its queue node is deleted.
        Playable* playable = static_cast<Playable*>(node->Data(0));
        KavelDelete(node, kMemDirector);
        playable->ReleaseResources();
        KavelDelete(playable, kMemDirector);
    }
}

// The graph stays in the lists until the next stage pass, so this does not disturb a pass that is
// running.
void DirectorManager::QueueGraphRemoval(PlayableGraph* graph)
{
    m_PendingRemovals.Push(NewQueueNode(graph));
}

void DirectorManager::AddGraph(PlayableGraph* graph)
{
    if (m_Processing)
    {
        m_PendingAdditions.Push(NewQueueNode(graph));
        return;
    }
    // A stage past the end is clamped, so 9 becomes 6. Stage 0 graphs advance with the fixed step
    // and all others with the frame.
    const uint32_t stage = std::min<uint32_t>(graph->stage, kDirectorStageCount - 1);
    (stage == 0 ? m_FixedGraphs : m_FrameGraphs).push_back(graph);
    std::vector<FrameProcessorStage> processors;
    for (size_t j = 0; j < graph->players.size(); ++j)
    {
        // The graph's players, output indices, roots and hashes are parallel arrays, and one entry
        // is made per index. Graphs without script callbacks are prepared on jobs, the others on
        // the thread that runs the stage.
        const GraphEntry entry{graph, graph->players[j], static_cast<uint32_t>(graph->outputIndices[j]),
                               graph->roots[j], graph->hashes[j]};
        (graph->frame.noScriptCallbacks ? m_JobPrepare : m_MainPrepare)[stage].push_back(entry);
        processors.clear();
        graph->players[j]->CollectFrameProcessors(processors);
        for (const FrameProcessorStage& p : processors)
        {
            // Processor stages out of range are dropped, not clamped as the graph's own stage is.
            if (p.stage < 0 || p.stage >= kDirectorStageCount)
                continue;
            std::vector<FrameProcessorRecord>& records = m_Processors[p.stage];
            // Entries with the same callback share one record per stage, so ten players using it
            // lead to one call with ten entries.
            auto record = std::find_if(records.begin(), records.end(),
                                       [&](const FrameProcessorRecord& r) { return r.callback == p.callback; });
            if (record == records.end())
            {
                records.push_back({p.callback, dynamic_array<GraphEntry>()});
                record = records.end() - 1;
            }
            record->entries.push_back(entry);
        }
    }
}

void DirectorManager::RemoveGraph(PlayableGraph* graph)
{
    const size_t before = m_FrameGraphs.size() + m_FixedGraphs.size();
    RemoveSwapping(m_FrameGraphs, [&](PlayableGraph* g) { return g == graph; });
    RemoveSwapping(m_FixedGraphs, [&](PlayableGraph* g) { return g == graph; });
    // Unchanged sizes mean the graph was not listed, so a second removal ends here.
    if (m_FrameGraphs.size() + m_FixedGraphs.size() == before)
        return;
    const auto ofGraph = [&](const GraphEntry& e) { return e.graph == graph; };
    // Must clamp just as AddGraph does, and the graph's stage must not change while it is listed,
    // or its entries would be looked for in the wrong lists.
    const uint32_t stage = std::min<uint32_t>(graph->stage, kDirectorStageCount - 1);
    RemoveSwapping(m_JobPrepare[stage], ofGraph);
    RemoveSwapping(m_MainPrepare[stage], ofGraph);
    for (std::vector<FrameProcessorRecord>& records : m_Processors)
        for (FrameProcessorRecord& record : records)
            RemoveSwapping(record.entries, ofGraph);
}

void DirectorManager::RemovePlayer(DirectorPlayer* player)
{
    for (size_t i = 0; i < m_FrameGraphs.size();)
    {
        PlayableGraph* graph = m_FrameGraphs[i];
        // Only a graph whose sole player is this one goes; a graph shared with other players
        // stays. RemoveGraph moves another graph into slot i, so i does not advance.
        if (graph->players.size() == 1 && graph->players[0] == player)
            RemoveGraph(graph);
        else
            ++i;
    }
    player->Stop();
}

void DirectorManager::ProcessPendingRemovals()
{
    while (AtomicNode* node = m_PendingRemovals.Pop())
    {
        PlayableGraph* graph = static_cast<PlayableGraph*>(node->Data(0));
        KavelDelete(node, kMemDirector);
        RemoveGraph(graph);
        // Freed only after RemoveGraph has taken out the entries that point to it. A graph that is
        // not released just leaves the lists.
        if (graph->released)
            FreePlayableGraph(graph);
    }
}

void DirectorManager::RunStage(int32_t stage)
{
    if (stage < 0 || stage >= kDirectorStageCount)
        return;
    std::vector<PlayableGraph*> additions;
    // Drains additions for all stages, whichever stage happens to run first.
    while (AtomicNode* node = m_PendingAdditions.Pop())
    {
        additions.push_back(static_cast<PlayableGraph*>(node->Data(0)));
        KavelDelete(node, kMemDirector);
    }
    // The stack gives the newest first; additions keep their order.
    // A graph released since it was queued waits only for its removal: its
    // player may be gone already.
    for (auto it = additions.rbegin(); it != additions.rend(); ++it)
        if (!(*it)->released)
            AddGraph(*it);
    // Removals follow additions, so a graph queued for both is added and then fully taken out.
    // They precede destroys, so a removed graph's entries are gone before a playable they name as
    // root can be deleted.
    ProcessPendingRemovals();
    ProcessPendingDestroys();

    // From here the lists must hold still, because the jobs work on jobs.data() directly.
    m_Processing = true;
    dynamic_array<GraphEntry>& jobs = m_JobPrepare[stage];
    const int32_t jobCount = static_cast<int32_t>(jobs.size());
    JobFence fence;
    const bool onQueue = jobCount > 0 && GetJobQueue() != nullptr;
    if (onQueue)
        ScheduleJobForEach(fence, &PrepareJobEntry, jobs.data(), jobCount, nullptr, 0);
    // Runs alongside the scheduled jobs, so this thread does its own entries instead of waiting.
    for (GraphEntry& entry : m_MainPrepare[stage])
        PrepareEntry(entry);
    // Both branches finish the job entries before the frame processors see them. Without a queue
    // they run inline here, after the main-thread entries.
    if (onQueue)
        SyncFence(fence);
    else
        RunForEach(&PrepareJobEntry, jobs.data(), jobCount);
    // Still inside the processing span, so a graph added by a callback waits for the next pass.
    for (FrameProcessorRecord& record : m_Processors[stage])
        record.callback(record.entries);
    m_Processing = false;
}

void DirectorManager::AdvanceGraphs(dynamic_array<PlayableGraph*>& graphs, float deltaTime, float unscaledDeltaTime,
                                    float timeScale)
{
    AdvanceJob job{graphs.data(), deltaTime, unscaledDeltaTime, timeScale};
    RunForEach(&AdvanceOne, &job, static_cast<int32_t>(graphs.size()));
}

void DirectorManager::AdvanceFrameGraphs(float deltaTime, float unscaledDeltaTime, float timeScale)
{
    if (!m_FrameGraphs.empty())
        AdvanceGraphs(m_FrameGraphs, deltaTime, unscaledDeltaTime, timeScale);
}

void DirectorManager::AdvanceFixedGraphs(float fixedDeltaTime, float timeScale)
{
    if (!m_FixedGraphs.empty())
        AdvanceGraphs(m_FixedGraphs, fixedDeltaTime, fixedDeltaTime, timeScale);
}

void DirectorManager::AdvanceFrameGraphs()
{
    const TimeManager* time = GetTimeManagerPtr();
    // Without a time manager there is no delta to apply, and the graphs keep their time.
    if (m_FrameGraphs.empty() || time == nullptr)
        return;
    AdvanceFrameGraphs(time->GetDeltaTime(), static_cast<float>(time->GetUnscaledDeltaTime()), time->GetTimeScale());
}

void DirectorManager::AdvanceFixedGraphs()
{
    const TimeManager* time = GetTimeManagerPtr();
    if (m_FixedGraphs.empty() || time == nullptr)
        return;
    AdvanceFixedGraphs(time->GetFixedDeltaTime(), time->GetTimeScale());
}
