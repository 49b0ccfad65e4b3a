#pragma once

#include "Runtime/Animation/PlayableGraph.h"
#include "Runtime/Objects/Behaviour.h"

#include <vector>

struct GraphEntry;
// A pass over all entries of one stage registered for it.
using FrameProcessorCallback = void (*)(dynamic_array<GraphEntry>& entries);

struct FrameProcessorStage
{
    FrameProcessorCallback callback;
    int32_t stage;
};

// Plays a graph of playables. Abstract: subclasses say how their graphs are
// evaluated.
class DirectorPlayer : public Behaviour
{
    KAVEL_DECLARE_OBJECT_CLASS(DirectorPlayer, Behaviour, 320)
    KAVEL_DECLARE_SERIALIZE(DirectorPlayer)
public:
    DirectorPlayer(MemLabelId label, ObjectCreationMode mode);

    void CleanupBeforeDestroy() override;

    // Base: the ProcessFrame pass at stage 2.
    virtual void CollectFrameProcessors(std::vector<FrameProcessorStage>& processors);
    virtual void OnGraphTopologyChanged(FrameData& frame, Playable* root, int32_t outputIndex);
    virtual void UnusedDirectorHook() {}
    virtual uint32_t GetTimeUpdateMode();
    virtual void SetTime(double time);
    virtual double GetTime();
    virtual void Play(Playable* root, ScriptingObjectPtr playerData);
    virtual void Stop();
    virtual void ApplyUpdateStage();

    PlayableGraph* GetGraph() const { return m_Graph; }

protected:
    // A director player is on no behaviour update list.
    void RegisterWithManager() override {}
    void UnregisterFromManager() override {}

    PlayableGraph* m_Graph = nullptr;
};

// The base ProcessFrame pass: ProcessFrame on every node reached with a
// positive weight, not following playing inputs.
void ProcessFramePass(dynamic_array<GraphEntry>& entries);
