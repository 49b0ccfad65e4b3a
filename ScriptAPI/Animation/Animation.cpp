/*
 * Implements the animation types that scripts see and describes them to the script runtime. The
 * Animator methods here forward to engine bindings chosen by a signature string, and state queries
 * come back as raw integers that are reinterpreted as AnimatorStateInfo. The state and transition
 * records hold hashes instead of names, so their name tests hash the argument through
 * Animator::StringToHash and compare numbers. The RegisterClass functions list fields, methods and
 * base classes, and RegisterAnimationTypes adds the types to an image.
 */
#include "ScriptAPI/Animation/Animation.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"

#include <bit>

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// ---- Records ---------------------------------------------------------------------------------

bool AnimatorStateInfo::IsName(srt::String* name) const
{
    // Hashed once for three comparisons, since each StringToHash call goes through a binding. Only
    // hashes are compared, so a caller may pass any of the name forms the record holds.
    const int32_t hash = Animator::StringToHash(name);
    return hash == m_FullPath || hash == m_Name || hash == m_Path;
}

bool AnimatorStateInfo::IsTag(srt::String* tag) const
{
    // The record stores the tag as a hash only, so the tag's text cannot be read back from it.
    return Animator::StringToHash(tag) == m_Tag;
}

bool AnimatorTransitionInfo::IsName(srt::String* name) const
{
    // The second hash is computed only when the full path does not match. The user name is not
    // considered here; IsUserName tests that one.
    return Animator::StringToHash(name) == m_FullPath || Animator::StringToHash(name) == m_Name;
}

bool AnimatorTransitionInfo::IsUserName(srt::String* name) const
{
    return Animator::StringToHash(name) == m_UserName;
}

// Gives both strings a real object, not null. GetHashCode_impl passes m_FunctionName through
// srt::Checked, so a new event already has something to hash.
void AnimationEvent::ctor()
{
    m_FunctionName = srt::StringNew("");
    m_StringParameter = srt::StringNew("");
}

srt::Object* AnimationEvent::get_animationState()
{
    // An event that was never fired has source 0 and logs here too, not only one fired by an
    // Animator. Logging does not stop the call.
    if (m_Source != 1)
        Debug::LogError(srt::StringNew("AnimationEvent was not fired by an Animation component: it has no "
                                       "animation state."));
    return m_StateSender;
}

AnimatorStateInfo AnimationEvent::get_animatorStateInfo()
{
    // Anything but source 2 logs, including 0. The record is returned by value, so changing the
    // result does not alter the event.
    if (m_Source != 2)
        Debug::LogError(srt::StringNew("AnimationEvent was not fired by an Animator: its animator state info "
                                       "is not set."));
    return m_AnimatorStateInfo;
}

AnimatorClipInfo AnimationEvent::get_animatorClipInfo()
{
    // The same source test as for the state info, so checking get_isFiredByAnimator first avoids
    // both messages.
    if (m_Source != 2)
        Debug::LogError(srt::StringNew("AnimationEvent was not fired by an Animator: its animator clip info "
                                       "is not set."));
    return m_AnimatorClipInfo;
}

// Only the function name and the time count, so events that differ just in their parameters share
// a hash. With a name hash of 10 and a time hash of 7 the result is 10 * 33 + 7 = 337.
int32_t AnimationEvent::GetHashCode_impl()
{
    const int32_t name = srt::ObjectGetHashCode(srt::Checked(m_FunctionName));
    // The time is a plain float, so it is boxed to get an object whose hash code can be asked for.
    const int32_t time = srt::ObjectGetHashCode(srt::Box(m_Time));
    return name * 33 + time; // script code wraps
}

// ---- Animator --------------------------------------------------------------------------------

namespace
{
// Reinterprets the nine integers as the nine four-byte fields without converting any value.
// Element 0 becomes m_Name, element 7 m_Tag and element 8 m_Loop. Element 3 carries the bits of a
// float: 0x3F800000 there reads as a normalized time of 1.0. Reordering the fields of
// AnimatorStateInfo would therefore silently mix up the values.
AnimatorStateInfo FromRecord(const kvapi::AnimatorStateInfoRecord& record)
{
    return std::bit_cast<AnimatorStateInfo>(record);
}
} // namespace

bool Animator::get_isInitialized()
{
    // The pattern of the binding calls below: the function type gives the native signature, and
    // the string names the script method with its parameter types. The two describe the same call,
    // so a changed parameter has to be changed in both. Instance methods pass themselves as the
    // first argument.
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.Animator::get_isInitialized()")(ToBinding(this));
}

int32_t Animator::get_layerCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Animator::get_layerCount()")(ToBinding(this));
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int32_t layerIndex)
{
    // The binding returns the plain integer record by value, and FromRecord gives it its script
    // type.
    return FromRecord(KV_BINDING(kvapi::AnimatorStateInfoRecord(ScriptingObject*, int32_t),
                                 "KavelEngine.Animator::GetCurrentAnimatorStateInfo(System.Int32)")(ToBinding(this),
                                                                                                    layerIndex));
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int32_t layerIndex)
{
    // Uses the same record layout as the current state, and so the same conversion.
    return FromRecord(KV_BINDING(kvapi::AnimatorStateInfoRecord(ScriptingObject*, int32_t),
                                 "KavelEngine.Animator::GetNextAnimatorStateInfo(System.Int32)")(ToBinding(this),
                                                                                                 layerIndex));
}

bool Animator::IsInTransition(int32_t layerIndex)
{
    return KV_BINDING(bool(ScriptingObject*, int32_t), "KavelEngine.Animator::IsInTransition(System.Int32)")(
        ToBinding(this), layerIndex);
}

// The duration stands between the hash and the layer, whereas Play has no duration; keep the
// argument order in step with the signature string. The defaults of -1 and negative infinity are
// passed on as they are, with no substitution on this side.
void Animator::CrossFade(int32_t stateNameHash, float transitionDuration, int32_t layer, float normalizedTime)
{
    KV_BINDING(void(ScriptingObject*, int32_t, float, int32_t, float),
               "KavelEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single)")
    (ToBinding(this), stateNameHash, transitionDuration, layer, normalizedTime);
}

// The overloads that take a name end here. Play(name) calls Play(name, -1, negative infinity),
// which hashes the name and calls this one with the same layer and time.
void Animator::Play(int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    KV_BINDING(void(ScriptingObject*, int32_t, int32_t, float),
               "KavelEngine.Animator::Play(System.Int32,System.Int32,System.Single)")
    (ToBinding(this), stateNameHash, layer, normalizedTime);
}

Ref<RuntimeAnimatorController> Animator::get_runtimeAnimatorController()
{
    // The binding hands back an untyped script object; FromBinding turns it into a typed
    // reference.
    return FromBinding<RuntimeAnimatorController>(KV_BINDING(
        ScriptingObject * (ScriptingObject*), "KavelEngine.Animator::get_runtimeAnimatorController()")(ToBinding(this)));
}

// Static, so no animator is passed. The name tests of the state and transition records and the
// Play overloads by name all hash through here, and those tests only work while this hash agrees
// with the one the engine stored.
int32_t Animator::StringToHash(srt::String* name)
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Animator::StringToHash(System.String)")(ToBinding(name));
}

// The target of the public SetBool. The name travels as a string and is not hashed on this side,
// unlike in Play.
void Animator::SetBoolString(srt::String* name, bool value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, bool),
               "KavelEngine.Animator::SetBoolString(System.String,System.Boolean)")
    (ToBinding(this), ToBinding(name), value);
}

// GetBool forwards here, with the name again passed as a string.
bool Animator::GetBoolString(srt::String* name)
{
    return KV_BINDING(bool(ScriptingObject*, ScriptingObject*), "KavelEngine.Animator::GetBoolString(System.String)")(
        ToBinding(this), ToBinding(name));
}

// Carries only a name and no value; clearing goes through the separate ResetTriggerString.
void Animator::SetTriggerString(srt::String* name)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Animator::SetTriggerString(System.String)")
    (ToBinding(this), ToBinding(name));
}

void Animator::ResetTriggerString(srt::String* name)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.Animator::ResetTriggerString(System.String)")
    (ToBinding(this), ToBinding(name));
}

// ---- Registration ----------------------------------------------------------------------------

void HumanLimit::RegisterClass(srt::ClassBuilder<HumanLimit>& c)
{
    // The C++ members are public; srt::Private applies to the field as the script runtime is told
    // of it.
    c.field<&HumanLimit::m_Min>("m_Min", srt::Private);
    c.field<&HumanLimit::m_Max>("m_Max", srt::Private);
    c.field<&HumanLimit::m_Center>("m_Center", srt::Private);
    c.field<&HumanLimit::m_AxisLength>("m_AxisLength", srt::Private);
    c.field<&HumanLimit::m_UseDefaultValues>("m_UseDefaultValues", srt::Private);
}

void HumanBone::RegisterClass(srt::ClassBuilder<HumanBone>& c)
{
    c.field<&HumanBone::m_BoneName>("m_BoneName", srt::Private);
    c.field<&HumanBone::m_HumanName>("m_HumanName", srt::Private);
    // Registered without the private flag, so scripts use this field directly, while the two names
    // go through their accessors.
    c.field<&HumanBone::limit>("limit");
    c.method<&HumanBone::get_boneName>("get_boneName");
    c.method<&HumanBone::set_boneName>("set_boneName");
    c.method<&HumanBone::get_humanName>("get_humanName");
    c.method<&HumanBone::set_humanName>("set_humanName");
}

void SkeletonBone::RegisterClass(srt::ClassBuilder<SkeletonBone>& c)
{
    // All fields are registered without the private flag and there are no accessors, so these
    // names are what script code uses and renaming one would break it.
    c.field<&SkeletonBone::name>("name");
    c.field<&SkeletonBone::position>("position");
    c.field<&SkeletonBone::rotation>("rotation");
    c.field<&SkeletonBone::scale>("scale");
    c.field<&SkeletonBone::transformModified>("transformModified");
}

void AnimatorStateInfo::RegisterClass(srt::ClassBuilder<AnimatorStateInfo>& c)
{
    // Listed in the order of the struct, which is also the element order of the record that
    // FromRecord reinterprets.
    c.field<&AnimatorStateInfo::m_Name>("m_Name", srt::Private);
    c.field<&AnimatorStateInfo::m_Path>("m_Path", srt::Private);
    c.field<&AnimatorStateInfo::m_FullPath>("m_FullPath", srt::Private);
    c.field<&AnimatorStateInfo::m_NormalizedTime>("m_NormalizedTime", srt::Private);
    c.field<&AnimatorStateInfo::m_Length>("m_Length", srt::Private);
    c.field<&AnimatorStateInfo::m_Speed>("m_Speed", srt::Private);
    c.field<&AnimatorStateInfo::m_SpeedMultiplier>("m_SpeedMultiplier", srt::Private);
    c.field<&AnimatorStateInfo::m_Tag>("m_Tag", srt::Private);
    // Kept as a 32-bit integer because the engine's record consists of four-byte elements;
    // get_loop turns any nonzero value into true.
    c.field<&AnimatorStateInfo::m_Loop>("m_Loop", srt::Private);
    c.method<&AnimatorStateInfo::IsName>("IsName");
    c.method<&AnimatorStateInfo::IsTag>("IsTag");
    c.method<&AnimatorStateInfo::get_fullPathHash>("get_fullPathHash");
    // Marked obsolete but still working: it returns m_Path, which IsName also still compares
    // against.
    c.method<&AnimatorStateInfo::get_pathHash>("get_pathHash")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Use AnimatorStateInfo.fullPathHash instead."));
    c.method<&AnimatorStateInfo::get_shortNameHash>("get_shortNameHash");
    c.method<&AnimatorStateInfo::get_normalizedTime>("get_normalizedTime");
    c.method<&AnimatorStateInfo::get_length>("get_length");
    c.method<&AnimatorStateInfo::get_speed>("get_speed");
    c.method<&AnimatorStateInfo::get_speedMultiplier>("get_speedMultiplier");
    c.method<&AnimatorStateInfo::get_tagHash>("get_tagHash");
    c.method<&AnimatorStateInfo::get_loop>("get_loop");
}

void AnimatorTransitionInfo::RegisterClass(srt::ClassBuilder<AnimatorTransitionInfo>& c)
{
    c.field<&AnimatorTransitionInfo::m_FullPath>("m_FullPath", srt::Private);
    c.field<&AnimatorTransitionInfo::m_UserName>("m_UserName", srt::Private);
    c.field<&AnimatorTransitionInfo::m_Name>("m_Name", srt::Private);
    c.field<&AnimatorTransitionInfo::m_NormalizedTime>("m_NormalizedTime", srt::Private);
    // A one-byte bool followed by a 32-bit integer leaves three bytes of padding. Four 4-byte
    // fields, the bool with its padding and the last integer make the 24 bytes the header asserts.
    c.field<&AnimatorTransitionInfo::m_AnyState>("m_AnyState", srt::Private);
    // A set of bits that get_entry and get_exit test with 2 and 4. A value of 3 means entry is
    // true and exit is false.
    c.field<&AnimatorTransitionInfo::m_TransitionType>("m_TransitionType", srt::Private);
    c.method<&AnimatorTransitionInfo::IsName>("IsName");
    c.method<&AnimatorTransitionInfo::IsUserName>("IsUserName");
    c.method<&AnimatorTransitionInfo::get_fullPathHash>("get_fullPathHash");
    c.method<&AnimatorTransitionInfo::get_nameHash>("get_nameHash");
    c.method<&AnimatorTransitionInfo::get_userNameHash>("get_userNameHash");
    c.method<&AnimatorTransitionInfo::get_normalizedTime>("get_normalizedTime");
    c.method<&AnimatorTransitionInfo::get_anyState>("get_anyState");
    c.method<&AnimatorTransitionInfo::get_entry>("get_entry");
    c.method<&AnimatorTransitionInfo::get_exit>("get_exit");
}

void AnimatorClipInfo::RegisterClass(srt::ClassBuilder<AnimatorClipInfo>& c)
{
    c.field<&AnimatorClipInfo::m_ClipInstanceID>("m_ClipInstanceID", srt::Private);
    c.field<&AnimatorClipInfo::m_Weight>("m_Weight", srt::Private);
}

void AnimationEvent::RegisterClass(srt::ClassBuilder<AnimationEvent>& c)
{
    // Sealed, so script classes cannot derive from it.
    c.flags(srt::TypeSealed);
    // The fields follow the declaration order in the header, which is the order the engine fills.
    // A new field has to fit that order in both places.
    c.field<&AnimationEvent::m_Time>("m_Time", srt::Private);
    c.field<&AnimationEvent::m_FunctionName>("m_FunctionName", srt::Private);
    c.field<&AnimationEvent::m_StringParameter>("m_StringParameter", srt::Private);
    c.field<&AnimationEvent::m_ObjectReferenceParameter>("m_ObjectReferenceParameter", srt::Private);
    c.field<&AnimationEvent::m_FloatParameter>("m_FloatParameter", srt::Private);
    c.field<&AnimationEvent::m_IntParameter>("m_IntParameter", srt::Private);
    c.field<&AnimationEvent::m_MessageOptions>("m_MessageOptions", srt::Private);
    // Decides which of the sender and animator fields are meaningful; the three getters that
    // depend on it test it before returning.
    c.field<&AnimationEvent::m_Source>("m_Source", srt::Private);
    c.field<&AnimationEvent::m_StateSender>("m_StateSender", srt::Private);
    c.field<&AnimationEvent::m_AnimatorStateInfo>("m_AnimatorStateInfo", srt::Private);
    c.field<&AnimationEvent::m_AnimatorClipInfo>("m_AnimatorClipInfo", srt::Private);
    c.constructor<&AnimationEvent::ctor>();
    c.method<&AnimationEvent::get_time>("get_time");
    c.method<&AnimationEvent::set_time>("set_time");
    c.method<&AnimationEvent::get_functionName>("get_functionName");
    c.method<&AnimationEvent::set_functionName>("set_functionName");
    c.method<&AnimationEvent::get_stringParameter>("get_stringParameter");
    c.method<&AnimationEvent::set_stringParameter>("set_stringParameter");
    // An older name for stringParameter, not separate storage: both pairs of accessors use
    // m_StringParameter, so a value set through one is read through the other.
    c.method<&AnimationEvent::get_data>("get_data")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Use stringParameter instead"));
    c.method<&AnimationEvent::set_data>("set_data")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Use stringParameter instead"));
    c.method<&AnimationEvent::get_floatParameter>("get_floatParameter");
    c.method<&AnimationEvent::set_floatParameter>("set_floatParameter");
    c.method<&AnimationEvent::get_intParameter>("get_intParameter");
    c.method<&AnimationEvent::set_intParameter>("set_intParameter");
    c.method<&AnimationEvent::get_objectReferenceParameter>("get_objectReferenceParameter");
    c.method<&AnimationEvent::set_objectReferenceParameter>("set_objectReferenceParameter");
    c.method<&AnimationEvent::get_messageOptions>("get_messageOptions");
    c.method<&AnimationEvent::set_messageOptions>("set_messageOptions");
    c.method<&AnimationEvent::get_isFiredByLegacy>("get_isFiredByLegacy");
    c.method<&AnimationEvent::get_isFiredByAnimator>("get_isFiredByAnimator");
    c.method<&AnimationEvent::get_animationState>("get_animationState");
    c.method<&AnimationEvent::get_animatorStateInfo>("get_animatorStateInfo");
    c.method<&AnimationEvent::get_animatorClipInfo>("get_animatorClipInfo");
    // Registered as a virtual under the runtime's own method name, so hashing an event from script
    // code reaches GetHashCode_impl.
    c.virtual_method<&AnimationEvent::GetHashCode_impl>("GetHashCode");
}

void RuntimeAnimatorController::RegisterClass(srt::ClassBuilder<RuntimeAnimatorController>& c)
{
    // Adds no fields or methods. The type exists so that a controller reference has a class of its
    // own, and its size must stay equal to that of Object.
    c.extends<Object>();
}

void Animator::RegisterClass(srt::ClassBuilder<Animator>& c)
{
    using PlayHash = void (Animator::*)(int32_t, int32_t, float);
    using PlayName = void (Animator::*)(srt::String*);
    using PlayNameAt = void (Animator::*)(srt::String*, int32_t, float);
    // The defaults of the last two parameters, layer and normalizedTime, as text. They mirror the
    // C++ default arguments in the header, so a change there has to be repeated here.
    static const char* const kLayerAndTimeDefaults[] = {"-1", "float.NegativeInfinity"};
    c.extends<Experimental::Director::DirectorPlayer>();
    c.method<&Animator::get_isInitialized>("get_isInitialized");
    c.method<&Animator::get_layerCount>("get_layerCount");
    c.method<&Animator::GetCurrentAnimatorStateInfo>("GetCurrentAnimatorStateInfo");
    c.method<&Animator::GetNextAnimatorStateInfo>("GetNextAnimatorStateInfo");
    c.method<&Animator::IsInTransition>("IsInTransition");
    kvapi::AddDefaultArguments(c.method<&Animator::CrossFade>("CrossFade"), kLayerAndTimeDefaults);
    // Play has three overloads, so its bare address would be ambiguous and each cast picks one.
    // Only the hash overload gets default arguments.
    kvapi::AddDefaultArguments(c.method<static_cast<PlayHash>(&Animator::Play)>("Play"), kLayerAndTimeDefaults);
    // The short form by name is a method of its own instead of an overload with defaults; it fills
    // in -1 and negative infinity itself.
    c.method<static_cast<PlayName>(&Animator::Play)>("Play");
    c.method<static_cast<PlayNameAt>(&Animator::Play)>("Play");
    c.method<&Animator::get_runtimeAnimatorController>("get_runtimeAnimatorController");
    c.method<&Animator::StringToHash>("StringToHash");
    // The four String variants are private to scripts, which call GetBool, SetBool, SetTrigger and
    // ResetTrigger instead.
    c.method<&Animator::SetBoolString>("SetBoolString", srt::Private);
    c.method<&Animator::GetBoolString>("GetBoolString", srt::Private);
    c.method<&Animator::SetTriggerString>("SetTriggerString", srt::Private);
    c.method<&Animator::ResetTriggerString>("ResetTriggerString", srt::Private);
    c.method<&Animator::GetBool>("GetBool");
    c.method<&Animator::SetBool>("SetBool");
    c.method<&Animator::SetTrigger>("SetTrigger");
    c.method<&Animator::ResetTrigger>("ResetTrigger");
}

void StateMachineBehaviour::RegisterClass(srt::ClassBuilder<StateMachineBehaviour>& c)
{
    using State = void (StateMachineBehaviour::*)(Animator*, AnimatorStateInfo, int32_t);
    using StateOnPlayable = void (StateMachineBehaviour::*)(Animator*, AnimatorStateInfo, int32_t, ControllerPlayable);
    using Machine = void (StateMachineBehaviour::*)(Animator*, int32_t);
    using MachineOnPlayable = void (StateMachineBehaviour::*)(Animator*, int32_t, ControllerPlayable);
    c.extends<ScriptableObject>();
    // Abstract with a protected constructor (Family): scripts cannot create this type itself, but
    // their subclasses can chain to its constructor.
    c.flags(srt::TypeAbstract);
    c.constructor<&StateMachineBehaviour::ctor>(srt::Family);
    // Each notification is registered twice under one name, with and without the controller
    // playable, and the cast selects the overload. The base bodies are empty, so a subclass
    // overrides just the ones it needs.
    c.virtual_method<static_cast<State>(&StateMachineBehaviour::OnStateEnter)>("OnStateEnter");
    c.virtual_method<static_cast<StateOnPlayable>(&StateMachineBehaviour::OnStateEnter)>("OnStateEnter");
    c.virtual_method<static_cast<State>(&StateMachineBehaviour::OnStateUpdate)>("OnStateUpdate");
    c.virtual_method<static_cast<StateOnPlayable>(&StateMachineBehaviour::OnStateUpdate)>("OnStateUpdate");
    c.virtual_method<static_cast<State>(&StateMachineBehaviour::OnStateExit)>("OnStateExit");
    c.virtual_method<static_cast<StateOnPlayable>(&StateMachineBehaviour::OnStateExit)>("OnStateExit");
    c.virtual_method<static_cast<State>(&StateMachineBehaviour::OnStateMove)>("OnStateMove");
    c.virtual_method<static_cast<StateOnPlayable>(&StateMachineBehaviour::OnStateMove)>("OnStateMove");
    c.virtual_method<static_cast<State>(&StateMachineBehaviour::OnStateIK)>("OnStateIK");
    c.virtual_method<static_cast<StateOnPlayable>(&StateMachineBehaviour::OnStateIK)>("OnStateIK");
    // The state machine notifications receive no AnimatorStateInfo, only the animator and an
    // integer, hence their own pair of function types.
    c.virtual_method<static_cast<Machine>(&StateMachineBehaviour::OnStateMachineEnter)>("OnStateMachineEnter");
    c.virtual_method<static_cast<MachineOnPlayable>(&StateMachineBehaviour::OnStateMachineEnter)>(
        "OnStateMachineEnter");
    c.virtual_method<static_cast<Machine>(&StateMachineBehaviour::OnStateMachineExit)>("OnStateMachineExit");
    c.virtual_method<static_cast<MachineOnPlayable>(&StateMachineBehaviour::OnStateMachineExit)>(
        "OnStateMachineExit");
}
} // namespace KavelEngine

namespace kvapi
{
// Both sides are 36 bytes, nine elements of four. This guards the reinterpretation in FromRecord
// when a field is added or removed, but it cannot notice two fields that swap places.
static_assert(sizeof(AnimatorStateInfoRecord) == sizeof(KavelEngine::AnimatorStateInfo));

void RegisterAnimationTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // Types that are embedded by value come before their holders: HumanLimit before HumanBone, and
    // the state and clip records before AnimationEvent.
    image.add<HumanLimit>("KavelEngine", "HumanLimit");
    image.add<HumanBone>("KavelEngine", "HumanBone");
    image.add<SkeletonBone>("KavelEngine", "SkeletonBone");
    image.add<AnimatorStateInfo>("KavelEngine", "AnimatorStateInfo");
    image.add<AnimatorTransitionInfo>("KavelEngine", "AnimatorTransitionInfo");
    image.add<AnimatorClipInfo>("KavelEngine", "AnimatorClipInfo");
    image.add<AnimationEvent>("KavelEngine", "AnimationEvent");
    image.add<RuntimeAnimatorController>("KavelEngine", "RuntimeAnimatorController");
    image.add<Animator>("KavelEngine", "Animator");
    image.add<StateMachineBehaviour>("KavelEngine", "StateMachineBehaviour");
}
} // namespace kvapi
