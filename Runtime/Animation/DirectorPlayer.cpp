/*
 * Drives one playable graph on behalf of a behaviour. Play builds a fresh graph and Stop releases
 * it; in between m_Graph is null, and the time and stage methods test for that before they touch
 * the graph. ProcessFramePass, which CollectFrameProcessors registers, walks the graph of each
 * entry it is given and calls ProcessFrame on the nodes it reaches.
 */
#include "Runtime/Animation/DirectorPlayer.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Serialization/TransferFunctions.h"

KAVEL_IMPLEMENT_ABSTRACT_CLASS(DirectorPlayer)

DirectorPlayer::DirectorPlayer(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // The behaviour part starts enabled.
}

template <class TransferFunction> void DirectorPlayer::Transfer(TransferFunction& transfer)
{
    // Only the behaviour part, already aligned to 4.
    Super::Transfer(transfer);
}

KAVEL_IMPLEMENT_SERIALIZE(DirectorPlayer)
KAVEL_INSTANTIATE_TRANSFER(DirectorPlayer)

void DirectorPlayer::CleanupBeforeDestroy()
{
    Behaviour::CleanupBeforeDestroy();
    // The manager may already be gone, so the player is removed only while there is one.
    if (DirectorManager* manager = GetDirectorManagerPtr())
        manager->RemovePlayer(this);
}

void DirectorPlayer::CollectFrameProcessors(std::vector<FrameProcessorStage>& processors)
{
    processors.push_back({&ProcessFramePass, 2});
}

void DirectorPlayer::OnGraphTopologyChanged(FrameData&, Playable*, int32_t)
{
}

uint32_t DirectorPlayer::GetTimeUpdateMode()
{
    return 1;
}

void DirectorPlayer::SetTime(double time)
{
    // Without a graph the time is dropped, not kept for the next Play, and GetTime returns 0.
    if (m_Graph != nullptr)
        m_Graph->frame.time = time;
}

double DirectorPlayer::GetTime()
{
    return m_Graph != nullptr ? m_Graph->frame.time : 0.0;
}

void DirectorPlayer::Play(Playable* root, ScriptingObjectPtr playerData)
{
    // Must come first: m_Graph is overwritten next, and it is the pointer Stop needs to release
    // the old graph.
    Stop();
    m_Graph = CreatePlayableGraph();
    SetPlayableGraphUpdateMode(m_Graph, GetTimeUpdateMode());
    // Does nothing on a null m_Graph, so it has to follow the assignment above.
    ApplyUpdateStage();
    BindPlayableGraph(m_Graph, root, this, -1, playerData);
    StartPlayableGraph(m_Graph);
}

void DirectorPlayer::Stop()
{
    if (m_Graph == nullptr)
        return;
    ReleasePlayableGraph(m_Graph);
    // Makes a second Stop return early instead of releasing the same graph twice.
    m_Graph = nullptr;
}

void DirectorPlayer::ApplyUpdateStage()
{
    if (m_Graph != nullptr)
        SetPlayableGraphStage(m_Graph, 2);
}

namespace
{
void CallProcessFrame(const FrameData& frame, Playable* node, Playable*, DirectorPlayer* player, int32_t outputIndex,
                      void* extra)
{
    node->ProcessFrame(outputIndex, frame, player, extra);
}
} // namespace

void ProcessFramePass(dynamic_array<GraphEntry>& entries)
{
    for (GraphEntry& entry : entries)
    {
        PlayableTraversal visitor;
        visitor.callback = &CallProcessFrame;
        visitor.followPlayingInputs = false;
        TraversePlayables(visitor, entry.graph->frame, entry.root, entry.player, static_cast<int32_t>(entry.outputIndex),
                          nullptr);
    }
}
