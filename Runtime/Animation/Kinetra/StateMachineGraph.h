#pragma once

// What the state machine needs of the playable graph that the controller
// playable builds for it. The runtime drives the graph only through this
// interface, so it never depends on the playable classes themselves.

#include "Runtime/Serialization/InstanceID.h"

#include <cstdint>

class Object;

namespace kinetra
{

struct StateMachineMemory;

// A playable of the graph, as the graph names it; null for none.
using PlayableRef = void*;

// The parameters a state update hands a clip playable; the graph keeps one
// block per clip playable and the update writes them in place.
struct ClipPlayableParameters
{
    float m_Speed = 1;
    bool m_Mirror = false;
    float m_CycleOffset = 0;
    uint32_t m_StateNameID = 0;
    uint32_t m_StatePathID = 0;
    uint32_t m_StateFullPathID = 0;
    uint32_t m_StateTagID = 0;
    bool m_Loop = false;
    bool m_IKOnFeet = false;
    float m_CurrentTime = 0;
    float m_PreviousTime = 0;
    StateMachineMemory* m_StateMachineMemory = nullptr;
    uint32_t m_FirstEval = 0;
    bool m_WriteDefaults = false;
    float m_NormalizedTime = 0;
    float m_StateDuration = 0;
    float m_StateSpeed = 1;
    float m_SpeedModifier = 1;
};

// The controller playable's handle as a script value argument.
struct PlayableHandleArgument
{
    void* m_Handle = nullptr;
    uint32_t m_Version = 0;
};

class StateMachineGraph
{
public:
    // ---- Every playable ----
    virtual int32_t GetInputCount(PlayableRef playable) = 0;
    // The playable connected at the input, null for none or a missing input.
    virtual PlayableRef GetInput(PlayableRef playable, int32_t input) = 0;
    // -1 for an input that does not exist.
    virtual float GetInputWeight(PlayableRef playable, int32_t input) = 0;
    // Ignored when the weight is negative or the input does not exist.
    virtual void SetInputWeight(PlayableRef playable, int32_t input, float weight) = 0;
    virtual void Connect(PlayableRef source, PlayableRef destination, int32_t sourceOutput,
                         int32_t destinationInput) = 0;
    virtual void Disconnect(PlayableRef playable, int32_t input) = 0;

    // ---- Clip playables ----
    // Whether the bound motion is an animation clip (or derived); its length.
    virtual bool GetClipMotion(PlayableRef clipPlayable, float& length) = 0;
    // Binds the clip (an animation clip object) and sets the playable's
    // duration to its length.
    virtual void SetClip(PlayableRef clipPlayable, ::Object* clip) = 0;
    virtual void RemoveClip(PlayableRef clipPlayable) = 0;
    // Null for a playable that is no clip playable.
    virtual ClipPlayableParameters* GetClipParameters(PlayableRef clipPlayable) = 0;
    virtual uint32_t GetStateEventFlags(PlayableRef clipPlayable) = 0;
    virtual void SetStateEventFlags(PlayableRef clipPlayable, uint32_t flags) = 0;

    // ---- Pose playables ----
    // The pose playable takes a fresh pose at its next evaluation.
    virtual void SetPoseCapture(PlayableRef posePlayable) = 0;

    // ---- The controller playable ----
    virtual PlayableHandleArgument GetPlayableHandle() = 0;

protected:
    ~StateMachineGraph() = default;
};

// A clip of the controller replaced by another: the instance id of the clip
// to replace and the reference of the replacing clip.
struct ClipOverrideEntry
{
    InstanceID m_OriginalClip = 0;
    InstanceID m_OverrideClip = 0;
};

struct ClipOverrideList
{
    const ClipOverrideEntry* m_Entries = nullptr;
    uint32_t m_Count = 0;
};

} // namespace kinetra
