#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/ScriptableObject.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Playables/Playables.h"

#include <array>
#include <cstdint>
#include <limits>

namespace KavelEngine
{
// The range of a human bone's muscles.
struct HumanLimit
{
    KV_CLASS(HumanLimit);
    Vector3 m_Min;
    Vector3 m_Max;
    Vector3 m_Center;
    float m_AxisLength;
    int32_t m_UseDefaultValues;
};
static_assert(sizeof(HumanLimit) == 44);

// Which bone of a model stands for which bone of the human body.
struct HumanBone
{
    KV_CLASS(HumanBone);
    srt::String* m_BoneName;
    srt::String* m_HumanName;
    HumanLimit limit;

    srt::String* get_boneName() const { return m_BoneName; }
    void set_boneName(srt::String* value) { m_BoneName = value; }
    srt::String* get_humanName() const { return m_HumanName; }
    void set_humanName(srt::String* value) { m_HumanName = value; }
};
static_assert(sizeof(HumanBone) == 64);

// A bone of a model's skeleton in its rest pose.
struct SkeletonBone
{
    KV_CLASS(SkeletonBone);
    srt::String* name;
    Vector3 position;
    Quaternion rotation;
    Vector3 scale;
    int32_t transformModified;
};
static_assert(sizeof(SkeletonBone) == 56);

// The state of an Animator layer, as the engine fills it.
struct AnimatorStateInfo
{
    KV_CLASS(AnimatorStateInfo);
    int32_t m_Name; // the short name hash
    int32_t m_Path;
    int32_t m_FullPath;
    float m_NormalizedTime;
    float m_Length;
    float m_Speed;
    float m_SpeedMultiplier;
    int32_t m_Tag;
    int32_t m_Loop;

    // The hash of the name against the full path, the short name and the path hash, in that order.
    bool IsName(srt::String* name) const;
    bool IsTag(srt::String* tag) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_pathHash() const { return m_Path; }
    int32_t get_shortNameHash() const { return m_Name; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    float get_length() const { return m_Length; }
    float get_speed() const { return m_Speed; }
    float get_speedMultiplier() const { return m_SpeedMultiplier; }
    int32_t get_tagHash() const { return m_Tag; }
    bool get_loop() const { return m_Loop != 0; }
};
static_assert(sizeof(AnimatorStateInfo) == 36);

// A transition of an Animator layer, as the engine fills it.
struct AnimatorTransitionInfo
{
    KV_CLASS(AnimatorTransitionInfo);
    int32_t m_FullPath;
    int32_t m_UserName;
    int32_t m_Name;
    float m_NormalizedTime;
    bool m_AnyState;
    int32_t m_TransitionType; // bit 0 normal, bit 1 entry, bit 2 exit

    bool IsName(srt::String* name) const;
    bool IsUserName(srt::String* name) const;
    int32_t get_fullPathHash() const { return m_FullPath; }
    int32_t get_nameHash() const { return m_Name; }
    int32_t get_userNameHash() const { return m_UserName; }
    float get_normalizedTime() const { return m_NormalizedTime; }
    bool get_anyState() const { return m_AnyState; }
    bool get_entry() const { return (m_TransitionType & 2) != 0; }
    bool get_exit() const { return (m_TransitionType & 4) != 0; }
};
static_assert(sizeof(AnimatorTransitionInfo) == 24);

// A clip of a state with its weight.
struct AnimatorClipInfo
{
    KV_CLASS(AnimatorClipInfo);
    int32_t m_ClipInstanceID;
    float m_Weight;
};
static_assert(sizeof(AnimatorClipInfo) == 8);

// The record a method named by an animation event receives. The engine fills
// the fields in this order when it fires the event.
struct AnimationEvent : srt::Object
{
    KV_CLASS(AnimationEvent);
    float m_Time;
    srt::String* m_FunctionName;
    srt::String* m_StringParameter;
    // (Inside a managed class "Object" names the runtime's base class.)
    Ref<KavelEngine::Object> m_ObjectReferenceParameter;
    float m_FloatParameter;
    int32_t m_IntParameter;
    int32_t m_MessageOptions;
    int32_t m_Source; // 1 the legacy animation component, 2 an Animator, 0 not fired
    srt::Object* m_StateSender;
    AnimatorStateInfo m_AnimatorStateInfo;
    AnimatorClipInfo m_AnimatorClipInfo;

    void ctor();
    float get_time() { return m_Time; }
    void set_time(float value) { m_Time = value; }
    srt::String* get_functionName() { return m_FunctionName; }
    void set_functionName(srt::String* value) { m_FunctionName = value; }
    srt::String* get_stringParameter() { return m_StringParameter; }
    void set_stringParameter(srt::String* value) { m_StringParameter = value; }
    srt::String* get_data() { return m_StringParameter; }
    void set_data(srt::String* value) { m_StringParameter = value; }
    float get_floatParameter() { return m_FloatParameter; }
    void set_floatParameter(float value) { m_FloatParameter = value; }
    int32_t get_intParameter() { return m_IntParameter; }
    void set_intParameter(int32_t value) { m_IntParameter = value; }
    Ref<KavelEngine::Object> get_objectReferenceParameter() { return m_ObjectReferenceParameter; }
    void set_objectReferenceParameter(KavelEngine::Object* value) { m_ObjectReferenceParameter = value; }
    int32_t get_messageOptions() { return m_MessageOptions; }
    void set_messageOptions(int32_t value) { m_MessageOptions = value; }
    bool get_isFiredByLegacy() { return m_Source == 1; }
    bool get_isFiredByAnimator() { return m_Source == 2; }
    // Each logs an error when the event came from the other source and still
    // returns what is stored.
    srt::Object* get_animationState();
    AnimatorStateInfo get_animatorStateInfo();
    AnimatorClipInfo get_animatorClipInfo();
    // hash(functionName) * 33 + hash(time), wrapping.
    int32_t GetHashCode_impl();
};

// The controller asset an Animator plays.
struct RuntimeAnimatorController : Object
{
    KV_CLASS(RuntimeAnimatorController);
};
static_assert(sizeof(RuntimeAnimatorController) == sizeof(Object));

// The component that plays an animator controller on its game object.
struct Animator : Experimental::Director::DirectorPlayer
{
    KV_CLASS(Animator);

    // Bindings.
    bool get_isInitialized();
    int32_t get_layerCount();
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int32_t layerIndex);
    AnimatorStateInfo GetNextAnimatorStateInfo(int32_t layerIndex);
    bool IsInTransition(int32_t layerIndex);
    void CrossFade(int32_t stateNameHash, float transitionDuration, int32_t layer = -1,
                   float normalizedTime = -std::numeric_limits<float>::infinity());
    void Play(int32_t stateNameHash, int32_t layer = -1,
              float normalizedTime = -std::numeric_limits<float>::infinity());
    Ref<RuntimeAnimatorController> get_runtimeAnimatorController();
    static int32_t StringToHash(srt::String* name);
    void SetBoolString(srt::String* name, bool value);
    bool GetBoolString(srt::String* name);
    void SetTriggerString(srt::String* name);
    void ResetTriggerString(srt::String* name);

    // By name.
    bool GetBool(srt::String* name) { return GetBoolString(name); }
    void SetBool(srt::String* name, bool value) { SetBoolString(name, value); }
    void SetTrigger(srt::String* name) { SetTriggerString(name); }
    void ResetTrigger(srt::String* name) { ResetTriggerString(name); }
    void Play(srt::String* stateName) { Play(stateName, -1, -std::numeric_limits<float>::infinity()); }
    void Play(srt::String* stateName, int32_t layer, float normalizedTime)
    {
        Play(StringToHash(stateName), layer, normalizedTime);
    }
};
static_assert(sizeof(Animator) == sizeof(Object));

// A data asset attached to states of a controller; scripts override the
// notifications, which the engine calls by name.
struct StateMachineBehaviour : ScriptableObject
{
    KV_CLASS(StateMachineBehaviour);
    using ControllerPlayable = Experimental::Director::AnimatorControllerPlayable;

    void ctor() { ScriptableObject::ctor(); }
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateEnter(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateUpdate(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateExit(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateMove(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t) {}
    void OnStateIK(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable) {}
    void OnStateMachineEnter(Animator*, int32_t) {}
    void OnStateMachineEnter(Animator*, int32_t, ControllerPlayable) {}
    void OnStateMachineExit(Animator*, int32_t) {}
    void OnStateMachineExit(Animator*, int32_t, ControllerPlayable) {}
};
static_assert(sizeof(StateMachineBehaviour) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// The state record as the two state-info bindings return it by value.
using AnimatorStateInfoRecord = std::array<int32_t, 9>;
void RegisterAnimationTypes(srt::ImageBuilder& image);
} // namespace kvapi
