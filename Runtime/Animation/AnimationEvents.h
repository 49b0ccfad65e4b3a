#pragma once

// Animation events: which events of a clip a played time range crosses, and
// the call of one event on the script behaviours of the animated object.

#include <cstdint>

class AnimationClip;
class Component;
struct AnimationEvent;

// What the Animator knows of the state that played a clip.
struct AnimatorStateInfo
{
    int32_t values[9] = {};
};

// The clip's instance id and its weight in the state.
struct AnimatorClipInfo
{
    int32_t clipInstanceID = 0;
    float weight = 0;
};

// Fires the events of the clip between start and end (end included, start
// not; backwards the reverse) on the animator's game object. A looping clip
// fires each lap the range covers.
void FireAnimationEvents(AnimationClip& clip, Component& animator, const AnimatorStateInfo* stateInfo,
                         const AnimatorClipInfo* clipInfo, bool reverse, float start, float end);

// Calls the event's function on every script behaviour of the animator's
// game object that has it; false when the game object is not active.
bool FireAnimationEvent(AnimationEvent& event, Component& animator, const void* legacyState,
                        const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo);

// The events a range fires, in firing order, handed to fire(event); events
// fire once per lap they are crossed in.
using AnimationEventVisitor = void (*)(AnimationEvent& event, void* context);
void ForEachEventInRange(AnimationClip& clip, bool reverse, float start, float end, AnimationEventVisitor visit,
                         void* context);
