/*
 * Runs the life cycle of a graph: binding adds outputs, starting resolves the script data and
 * registers the graph with the director manager, and advancing steps the clock in its frame data.
 * Outputs live in parallel arrays, so a bind appends to every one of them. Releasing hands a
 * started graph to the manager's removal queue and frees any other at once, so the pointer must
 * not be used after release.
 */
#include "Runtime/Animation/PlayableGraph.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Scripting/ScriptingApi.h"

PlayableGraph* CreatePlayableGraph()
{
    return KavelNew<PlayableGraph>(kMemDirector);
}

void FreePlayableGraph(PlayableGraph* graph)
{
    KavelDelete(graph, kMemDirector);
}

void BindPlayableGraph(PlayableGraph* graph, Playable* root, DirectorPlayer* player, int32_t outputIndex,
                       ScriptingObjectPtr playerData)
{
    if (root == nullptr)
    {
        LogMessage("The playable you are trying to bind is null.", 0, "", 0, kLogModeError, 0);
        return;
    }
    if (player == nullptr)
    {
        LogMessage("The player you are trying to bind is null.", 0, "", 0, kLogModeError, 0);
        return;
    }
    // Both null checks come first, so a rejected bind leaves the parallel arrays equally long.
    graph->players.push_back(player);
    // Every node has one output port.
    graph->outputIndices.push_back(outputIndex < 0 ? 0 : outputIndex);
    graph->roots.push_back(root);
    graph->frame.frameCounter = 0;
    // The first bind that supplies data creates the handle; later data is ignored while it exists.
    if (playerData != nullptr && graph->playerDataHandle == 0)
        graph->playerDataHandle = ScriptingGCHandleNew(playerData);
    PlayableTraversal visitor;
    // back() passes the clamped index, so -1 is prepared as 0; the traversal then yields the hash
    // that completes this output.
    PreparePlayableTree(visitor, graph->frame, root, player, graph->outputIndices.back());
    graph->frame.noScriptCallbacks = visitor.noScriptCallbacks ? 1 : 0;
    graph->hashes.push_back(visitor.topologyHash);
}

void StartPlayableGraph(PlayableGraph* graph)
{
    if (graph->started)
        return;
    graph->frame.playerData =
        graph->playerDataHandle != 0 ? ScriptingGCHandleGetTarget(graph->playerDataHandle) : nullptr;
    if (graph->updateMode != kPlayableGraphManualUpdate)
        GetDirectorManager().AddGraph(graph);
    graph->started = 1;
}

void ReleasePlayableGraph(PlayableGraph* graph)
{
    graph->released = 1;
    if (graph->playerDataHandle != 0)
        ScriptingGCHandleFree(graph->playerDataHandle);
    graph->playerDataHandle = 0;
    if (graph->started)
    {
        GetDirectorManager().QueueGraphRemoval(graph);
        graph->started = 0;
    }
    else
    {
        // Never handed to the manager: nothing else will free it.
        FreePlayableGraph(graph);
    }
}

void SetPlayableGraphUpdateMode(PlayableGraph* graph, uint32_t mode)
{
    if (mode == kPlayableGraphManualUpdate)
        GetDirectorManager().RemoveGraph(graph);
    graph->updateMode = mode;
}

void SetPlayableGraphStage(PlayableGraph* graph, uint32_t stage)
{
    if (!graph->started)
        graph->stage = stage;
}

void AdvancePlayableGraph(PlayableGraph* graph, float deltaTime, float timeScale)
{
    graph->frame.flags = 0;
    graph->frame.timeScale = timeScale;
    graph->frame.frameCounter += 1;
    // Saved before time moves: at 1.0 with a delta of 0.5 the frame runs from 1.0 to 1.5. The
    // scale is recorded above but not applied to the delta.
    graph->frame.lastTime = graph->frame.time;
    graph->frame.time += deltaTime;
}

void AdvancePlayableGraph(PlayableGraph* graph, float deltaTime)
{
    const TimeManager* time = GetTimeManagerPtr();
    AdvancePlayableGraph(graph, deltaTime, time != nullptr ? time->GetTimeScale() : 1.0f);
}
