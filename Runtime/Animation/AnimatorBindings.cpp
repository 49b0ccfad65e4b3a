/*
 * Exposes the Animator to scripts as internal calls and keeps the one record of script classes the
 * animation code works with. A call resolves its script object to the engine's Animator, turns a
 * parameter name into a hash where it takes one, and forwards to the Animator's own method;
 * StringToHash alone needs no object. The class record is a heap object built on first request,
 * refilled in place by a rebuild and freed by a clear, so a reference to it holds only until the
 * next clear.
 */
#include "Runtime/Animation/AnimatorBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Scripting/BindingAdapters.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <cstring>
#include <new>
#include <string>

namespace
{
constexpr const char* kAnimationEngineAssembly = "KavelEngine.dll";
constexpr const char* kEngineNamespace = "KavelEngine";
constexpr const char* kDirectorNamespace = "KavelEngine.Experimental.Director";

// Owned by this file: null before the first build and again after a clear.
AnimationScriptingClasses* g_AnimationScriptingClasses = nullptr;
// Stays true after a clear, because the callbacks are registered once however often the record is
// built again.
bool g_AnimationScriptingCallbacksRegistered = false;

// StateInfoOf copies byte for byte, so a field added on one side has to stop the build here: nine
// int32_t words make 36 bytes. Only the size is checked; two swapped fields would still compile.
static_assert(sizeof(AnimatorStateInfoRecord) == sizeof(AnimatorStateInfo));

// The result is dereferenced with no null test, so the lookup has to leave by raising when self
// does not stand for an Animator. Its class check is also what makes the static_cast valid.
Animator& AnimatorOrRaise(ScriptingObjectPtr self)
{
    return *static_cast<Animator*>(GetEngineObjectOfClassOrRaise(self, Animator::kClassID));
}

// A null name gives 0 without any conversion. The hash travels as a signed number and callers cast
// it to uint32_t, which keeps its bits: -1 becomes 4294967295.
int32_t HashOf(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    return Animator::StringToHash(BindingStringArg(name).ToUTF8().c_str());
}

// Only a failed operation pays for the name's conversion.
void ReportIfFailed(const Animator& animator, int32_t result, ScriptingStringPtr name)
{
    if (result != kParameterDone)
        animator.ReportParameterError(result, BindingStringArg(name).ToUTF8());
}

// The callers pass 0 in which for the current state and 1 for the next one.
AnimatorStateInfoRecord StateInfoOf(Animator& animator, int32_t layer, int32_t which)
{
    AnimatorStateInfo info;
    animator.GetStateInfo(layer, which, info);
    AnimatorStateInfoRecord record;
    // Copying bytes keeps the floats' bits in the int32_t words; assigning them would convert the
    // values and turn 0.5 into 0.
    std::memcpy(record.data(), info.values, sizeof(record));
    return record;
}

bool Animator_get_isInitialized(ScriptingObjectPtr self)
{
    return AnimatorOrRaise(self).IsInitialized();
}

int32_t Animator_get_layerCount(ScriptingObjectPtr self)
{
    return AnimatorOrRaise(self).GetLayerCount();
}

AnimatorStateInfoRecord Animator_GetCurrentAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex)
{
    return StateInfoOf(AnimatorOrRaise(self), layerIndex, 0);
}

AnimatorStateInfoRecord Animator_GetNextAnimatorStateInfo(ScriptingObjectPtr self, int32_t layerIndex)
{
    return StateInfoOf(AnimatorOrRaise(self), layerIndex, 1);
}

bool Animator_IsInTransition(ScriptingObjectPtr self, int32_t layerIndex)
{
    return AnimatorOrRaise(self).IsInTransition(layerIndex);
}

void Animator_CrossFade(ScriptingObjectPtr self, int32_t stateNameHash, float transitionDuration, int32_t layer,
                        float normalizedTime)
{
    // Scripts pass the duration before the layer and the time, while the engine method takes it
    // last. Both are floats, so exchanging them would compile and silently blend wrongly.
    AnimatorOrRaise(self).CrossFade(static_cast<uint32_t>(stateNameHash), layer, normalizedTime, transitionDuration);
}

void Animator_Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    // Playing a state is a cross-fade of zero duration, the same as Animator::PlayState.
    AnimatorOrRaise(self).CrossFade(static_cast<uint32_t>(stateNameHash), layer, normalizedTime, 0.0f);
}

ScriptingObjectPtr Animator_get_runtimeAnimatorController(ScriptingObjectPtr self)
{
    return AnimatorOrRaise(self).GetControllerForScript();
}

int32_t Animator_StringToHash(ScriptingStringPtr name)
{
    return HashOf(name);
}

void Animator_SetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name, bool value)
{
    Animator& animator = AnimatorOrRaise(self);
    ReportIfFailed(animator, animator.SetBool(static_cast<uint32_t>(HashOf(name)), value), name);
}

bool Animator_GetBoolString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOrRaise(self);
    // Gives the script a defined answer, false, when the read fails without writing a value; the
    // failure itself is reported separately.
    bool value = false;
    ReportIfFailed(animator, animator.GetBool(static_cast<uint32_t>(HashOf(name)), value), name);
    return value;
}

void Animator_SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOrRaise(self);
    ReportIfFailed(animator, animator.SetTrigger(static_cast<uint32_t>(HashOf(name))), name);
}

void Animator_ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = AnimatorOrRaise(self);
    ReportIfFailed(animator, animator.ResetTrigger(static_cast<uint32_t>(HashOf(name))), name);
}
} // namespace

// Each string joins the script class and its method with "::", property getters under their get_
// name. A new binding function is out of scripts' reach until it has an entry here.
void RegisterAnimatorBindings()
{
    RegisterInternalCall("KavelEngine.Animator::get_isInitialized", &Animator_get_isInitialized);
    RegisterInternalCall("KavelEngine.Animator::get_layerCount", &Animator_get_layerCount);
    RegisterInternalCall("KavelEngine.Animator::GetCurrentAnimatorStateInfo", &Animator_GetCurrentAnimatorStateInfo);
    RegisterInternalCall("KavelEngine.Animator::GetNextAnimatorStateInfo", &Animator_GetNextAnimatorStateInfo);
    RegisterInternalCall("KavelEngine.Animator::IsInTransition", &Animator_IsInTransition);
    RegisterInternalCall("KavelEngine.Animator::CrossFade", &Animator_CrossFade);
    RegisterInternalCall("KavelEngine.Animator::Play", &Animator_Play);
    RegisterInternalCall("KavelEngine.Animator::get_runtimeAnimatorController",
                         &Animator_get_runtimeAnimatorController);
    RegisterInternalCall("KavelEngine.Animator::StringToHash", &Animator_StringToHash);
    RegisterInternalCall("KavelEngine.Animator::SetBoolString", &Animator_SetBoolString);
    RegisterInternalCall("KavelEngine.Animator::GetBoolString", &Animator_GetBoolString);
    RegisterInternalCall("KavelEngine.Animator::SetTriggerString", &Animator_SetTriggerString);
    RegisterInternalCall("KavelEngine.Animator::ResetTriggerString", &Animator_ResetTriggerString);
}

// Allocates the record only when there is none and otherwise overwrites its fields, so references
// handed out earlier stay valid and see the new classes. It serves both the first request and the
// class cache's callback.
void RebuildAnimationScriptingClasses()
{
    if (g_AnimationScriptingClasses == nullptr)
        g_AnimationScriptingClasses = new (MallocWithLabel(sizeof(AnimationScriptingClasses), 16, kMemScriptManager, 0,
                                                           nullptr, 0)) AnimationScriptingClasses();
    AnimationScriptingClasses& c = *g_AnimationScriptingClasses;
    const char* const a = kAnimationEngineAssembly;
    c.animationEvent = FindScriptingClassOrReport(a, kEngineNamespace, "AnimationEvent");
    c.animationState = FindScriptingClass(a, kEngineNamespace, "AnimationState");
    c.animator = FindScriptingClass(a, kEngineNamespace, "Animator");
    c.animatorClipInfo = FindScriptingClass(a, kEngineNamespace, "AnimatorClipInfo");
    c.animatorStateInfo = FindScriptingClassOrReport(a, kEngineNamespace, "AnimatorStateInfo");
    c.animatorTransitionInfo = FindScriptingClassOrReport(a, kEngineNamespace, "AnimatorTransitionInfo");
    c.animationClipPlayable = FindScriptingClass(a, kDirectorNamespace, "AnimationClipPlayable");
    c.animationLayerMixerPlayable = FindScriptingClass(a, kDirectorNamespace, "AnimationLayerMixerPlayable");
    c.animationMixerPlayable = FindScriptingClass(a, kDirectorNamespace, "AnimationMixerPlayable");
    c.animationPlayable = FindScriptingClass(a, kDirectorNamespace, "AnimationPlayable");
    c.animatorControllerPlayable = FindScriptingClass(a, kDirectorNamespace, "AnimatorControllerPlayable");
    c.customAnimationPlayable = FindScriptingClassOrReport(a, kDirectorNamespace, "CustomAnimationPlayable");
    c.humanBone = FindScriptingClassOrReport(a, kEngineNamespace, "HumanBone");
    c.skeletonBone = FindScriptingClassOrReport(a, kEngineNamespace, "SkeletonBone");
}

void ClearAnimationScriptingClasses()
{
    if (g_AnimationScriptingClasses == nullptr)
        return;
    // Placement new built the record in labelled memory, so it takes an explicit destructor call
    // and a free under the same label; a plain delete would not match.
    g_AnimationScriptingClasses->~AnimationScriptingClasses();
    FreeWithLabel(g_AnimationScriptingClasses, kMemScriptManager);
    // Without this reset the next request would return freed memory instead of building a new
    // record.
    g_AnimationScriptingClasses = nullptr;
}

bool HasAnimationScriptingClasses()
{
    return g_AnimationScriptingClasses != nullptr;
}

AnimationScriptingClasses& GetAnimationScriptingClasses()
{
    if (g_AnimationScriptingClasses == nullptr)
    {
        RebuildAnimationScriptingClasses();
        if (!g_AnimationScriptingCallbacksRegistered)
        {
            // Registered only after the first build, so from then on the bridge can refresh or
            // drop the record. A request that follows a clear builds it again but skips this step.
            RegisterScriptingClassCacheCallbacks(&RebuildAnimationScriptingClasses, &ClearAnimationScriptingClasses);
            g_AnimationScriptingCallbacksRegistered = true;
        }
    }
    return *g_AnimationScriptingClasses;
}
