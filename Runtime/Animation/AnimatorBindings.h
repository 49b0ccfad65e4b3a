#pragma once

// The Animator as scripts reach it: its thirteen bindings, and the script
// classes the animation code hands to scripts, looked up in "KavelEngine.dll"
// once per load of the script classes.

#include "Runtime/Scripting/ScriptingTypes.h"

#include <array>
#include <cstdint>

// The state record as it crosses to scripts by value: the nine words of the
// engine's AnimatorStateInfo (floats as their bits), the script side's
// record of the same layout.
using AnimatorStateInfoRecord = std::array<int32_t, 9>;

struct AnimationScriptingClasses
{
    ScriptingClassPtr animationEvent = nullptr;
    ScriptingClassPtr animationState = nullptr;
    ScriptingClassPtr animator = nullptr;
    ScriptingClassPtr animatorClipInfo = nullptr;
    ScriptingClassPtr animatorStateInfo = nullptr;
    ScriptingClassPtr animatorTransitionInfo = nullptr;
    ScriptingClassPtr animationClipPlayable = nullptr;
    ScriptingClassPtr animationLayerMixerPlayable = nullptr;
    ScriptingClassPtr animationMixerPlayable = nullptr;
    ScriptingClassPtr animationPlayable = nullptr;
    ScriptingClassPtr animatorControllerPlayable = nullptr;
    ScriptingClassPtr customAnimationPlayable = nullptr;
    ScriptingClassPtr humanBone = nullptr;
    ScriptingClassPtr skeletonBone = nullptr;
};

// Built on first use; rebuilt and cleared with the bridge's class caches.
AnimationScriptingClasses& GetAnimationScriptingClasses();
void RebuildAnimationScriptingClasses();
void ClearAnimationScriptingClasses();
// Whether the record exists (for tests).
bool HasAnimationScriptingClasses();

// The Animator's binding family.
void RegisterAnimatorBindings();
