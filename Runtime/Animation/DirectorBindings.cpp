/*
 * Exposes playables and director players to scripts as internal calls. Most playable calls take a
 * handle, turn it into a live Playable through Checked and forward to that object. Calls that
 * change inputs, weights or lifetime first test the playable's restriction bits, and a refused one
 * logs an error and changes nothing. The register functions at the end tie script-side names to
 * these functions and are themselves handed to the binding list as function pointers.
 */
#include "Runtime/Animation/DirectorBindings.h"

#include "Runtime/Animation/DirectorManager.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <cstdint>

namespace directorbind
{
const char* const kCannotChangeInputs = "Cannot change inputs on playables where canChangeInputs is false.";
const char* const kCannotSetWeights = "Cannot change weights on playables where canSetWeights is false.";
const char* const kCannotDestroy = "Cannot destroy playables where canDestroy is false.";

// Logs an error instead of raising an exception, so the calling script carries on after a refused
// call.
void LogRefusal(const char* message)
{
    LogMessage(message, 0, "", 0, kLogModeError, 0);
}

// The handle check has to come first, because node is then followed without a null test of its
// own. A node with no target raises, so callers can use the returned reference directly.
Playable& Checked(const PlayableHandle* handle)
{
    CheckPlayableHandle(*handle);
    Playable* playable = handle->node->target;
    if (playable == nullptr)
        RaiseNullException("%s", "(null)");
    return *playable;
}

// Bypasses Checked, which would raise on a node without a target, so a script can ask about a
// handle and get a plain answer.
bool Playable_IsValidInternal(PlayableHandle* handle)
{
    return handle->IsValid();
}

int32_t Playable_GetPlayStateInternal(PlayableHandle* handle)
{
    return Checked(handle).GetPlayState();
}

void Playable_SetPlayStateInternal(PlayableHandle* handle, int32_t state)
{
    Checked(handle).SetPlayState(static_cast<PlayState>(state));
}

double Playable_GetTimeInternal(PlayableHandle* handle)
{
    return Checked(handle).GetTime();
}

void Playable_SetTimeInternal(PlayableHandle* handle, double time)
{
    Checked(handle).SetTime(time);
}

double Playable_GetDurationInternal(PlayableHandle* handle)
{
    return Checked(handle).GetDuration();
}

void Playable_SetDurationInternal(PlayableHandle* handle, double duration)
{
    Checked(handle).SetDuration(duration);
}

int32_t Playable_GetInputCountInternal(PlayableHandle* handle)
{
    return Checked(handle).GetInputCount();
}

// Counts slots, including those with no playable attached; Playable_GetOutputInternal answers such
// a slot with the null handle.
int32_t Playable_GetOutputCountInternal(PlayableHandle* handle)
{
    return static_cast<int32_t>(Checked(handle).Outputs().size());
}

// Writes out in every case. With three slots, index -1 or 3 gives the null handle, and so does
// index 1 when nothing is connected there.
void WriteSlotHandle(const dynamic_array<PlayableConnection>& slots, int32_t index, PlayableHandle* out)
{
    if (index >= 0 && index < static_cast<int32_t>(slots.size()) && slots[static_cast<size_t>(index)].playable)
        *out = GetPlayableHandle(slots[static_cast<size_t>(index)].playable);
    else
        *out = NullPlayableHandle();
}

void Playable_GetInputInternal(PlayableHandle* handle, int32_t index, PlayableHandle* out)
{
    WriteSlotHandle(Checked(handle).Inputs(), index, out);
}

void Playable_GetOutputInternal(PlayableHandle* handle, int32_t index, PlayableHandle* out)
{
    WriteSlotHandle(Checked(handle).Outputs(), index, out);
}

void Playable_SetInputWeightFromIndexInternal(PlayableHandle* handle, int32_t index, float weight)
{
    Playable& playable = Checked(handle);
    // Tested before the write, so a refused call leaves the old weight in place.
    if ((playable.GetRestrictions() & kPlayableCannotSetWeights) != 0)
    {
        LogRefusal(kCannotSetWeights);
        return;
    }
    Playable::SetInputWeight(&playable, index, weight);
}

float Playable_GetInputWeightInternal(PlayableHandle* handle, int32_t index)
{
    Playable& playable = Checked(handle);
    // An index out of range reads as weight 0 and raises nothing: with two inputs, both -1 and 2
    // give 0.
    if (index < 0 || index >= playable.GetInputCount())
        return 0.0f;
    return Playable::GetInputWeight(&playable, index);
}

// Takes the handle as a separate node pointer and version. A null node raises, while a version
// that no longer matches returns null before the target is looked at.
ScriptingObjectPtr Playables_CastToInternal(ScriptingObjectPtr type, intptr_t node, int32_t version)
{
    PlayableHandleNode* handleNode = reinterpret_cast<PlayableHandleNode*>(node);
    if (handleNode == nullptr)
        RaiseNullException("%s", "(null)");
    if (handleNode->version != static_cast<uint32_t>(version))
        return nullptr;
    if (handleNode->target == nullptr)
        RaiseNullException("%s", "(null)");
    ScriptingClassPtr klass = ScriptingClassFromSystemType(type);
    // A type without a script class and a failed cast both end in the invalid cast exception, so a
    // null result tells the script only that the versions differ.
    ScriptingObjectPtr cast = klass != nullptr ? CastPlayableToScriptObject(handleNode->target, klass) : nullptr;
    if (cast == nullptr)
        RaiseInvalidCastException("Invalid cast between unrelated Playable types");
    return cast;
}

void Playables_InternalDestroy(PlayableHandle* handle)
{
    // The restriction is read from the playable the handle names; the other nodes of its tree are
    // not asked here.
    Playable& playable = Checked(handle);
    if ((playable.GetRestrictions() & kPlayableCannotDestroy) != 0)
    {
        LogRefusal(kCannotDestroy);
        return;
    }
    // Raises the versions of the tree's handle nodes.
    DestroyPlayableTree(&playable);
}

bool Playables_ConnectInternal(PlayableHandle* source, PlayableHandle* target, int32_t sourceOutputPort,
                               int32_t targetInputPort)
{
    Playable& targetPlayable = Checked(target);
    // Unlike the target, the source may have a null node, and ConnectPlayables then receives a
    // null source. Both handles are checked before the restriction is looked at.
    CheckPlayableHandleArgument(*source, true);
    Playable* sourcePlayable = source->node != nullptr ? source->node->target : nullptr;
    // Only the target's restriction counts, because the connection changes the target's inputs.
    if ((targetPlayable.GetRestrictions() & kPlayableCannotChangeInputs) != 0)
    {
        LogRefusal(kCannotChangeInputs);
        return false;
    }
    return ConnectPlayables(sourcePlayable, &targetPlayable, sourceOutputPort, targetInputPort);
}

void Playables_DisconnectInternal(PlayableHandle* handle, int32_t inputPort)
{
    Playable& playable = Checked(handle);
    // The restriction belongs to the playable that loses an input, not to the one connected there.
    if ((playable.GetRestrictions() & kPlayableCannotChangeInputs) != 0)
    {
        LogRefusal(kCannotChangeInputs);
        return;
    }
    DisconnectPlayableInput(&playable, inputPort);
}

constexpr uint32_t kGenericMixerKind = 3;

void GenericMixerPlayable_InternalCreate(PlayableHandle* out)
{
    // The pointer is not kept in this function; the handle written to out is what a script later
    // passes to the other calls, including Playables_InternalDestroy.
    Playable* mixer = KavelNew<Playable>(kMemDirector, kGenericMixerKind);
    *out = GetPlayableHandle(mixer);
}

// The class ID passed to the lookup is what makes the static_cast to DirectorPlayer valid.
DirectorPlayer& PlayerReceiver(ScriptingObjectPtr self)
{
    return *static_cast<DirectorPlayer*>(GetEngineObjectOfClassOrRaise(self, DirectorPlayer::kClassID));
}

void DirectorPlayer_Stop(ScriptingObjectPtr self)
{
    PlayerReceiver(self).Stop();
}

void DirectorPlayer_SetTime(ScriptingObjectPtr self, double time)
{
    PlayerReceiver(self).SetTime(time);
}
} // namespace directorbind

void RegisterPlayableBindings()
{
    using namespace directorbind;
// Builds the script name and the function name from one token: IsValidInternal binds
// "Playable::INTERNAL_CALL_IsValidInternal" to Playable_IsValidInternal. Renaming one of these
// functions therefore means renaming its script-side call too.
#define KV_PLAYABLE_BINDING(name)                                                                                      \
    RegisterInternalCall("KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_" #name, &Playable_##name)
    KV_PLAYABLE_BINDING(IsValidInternal);
    KV_PLAYABLE_BINDING(GetPlayStateInternal);
    KV_PLAYABLE_BINDING(SetPlayStateInternal);
    KV_PLAYABLE_BINDING(GetTimeInternal);
    KV_PLAYABLE_BINDING(SetTimeInternal);
    KV_PLAYABLE_BINDING(GetDurationInternal);
    KV_PLAYABLE_BINDING(SetDurationInternal);
    KV_PLAYABLE_BINDING(GetInputCountInternal);
    KV_PLAYABLE_BINDING(GetOutputCountInternal);
    KV_PLAYABLE_BINDING(GetInputInternal);
    KV_PLAYABLE_BINDING(GetOutputInternal);
    KV_PLAYABLE_BINDING(SetInputWeightFromIndexInternal);
    KV_PLAYABLE_BINDING(GetInputWeightInternal);
#undef KV_PLAYABLE_BINDING
}

void RegisterPlayablesBindings()
{
    using namespace directorbind;
    // This name has no INTERNAL_CALL_ prefix, while the other three below do; the strings are what
    // scripts are matched by, so the difference has to stay.
    RegisterInternalCall("KavelEngine.Experimental.Director.Playables::CastToInternal", &Playables_CastToInternal);
    RegisterInternalCall("KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy",
                         &Playables_InternalDestroy);
    RegisterInternalCall("KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal",
                         &Playables_ConnectInternal);
    RegisterInternalCall("KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal",
                         &Playables_DisconnectInternal);
}

void RegisterGenericMixerPlayableBindings()
{
    RegisterInternalCall("KavelEngine.Experimental.Director.GenericMixerPlayable::InternalCreate",
                         &directorbind::GenericMixerPlayable_InternalCreate);
}

void RegisterDirectorPlayerBindings()
{
    RegisterInternalCall("KavelEngine.Experimental.Director.DirectorPlayer::Stop", &directorbind::DirectorPlayer_Stop);
    RegisterInternalCall("KavelEngine.Experimental.Director.DirectorPlayer::SetTime",
                         &directorbind::DirectorPlayer_SetTime);
}

// Passes the register functions as pointers and does not call them itself.
void AddDirectorBindingFamilies()
{
    AddBindingFamily("Experimental.Director.DirectorPlayer", &RegisterDirectorPlayerBindings);
    AddBindingFamily("Experimental.Director.GenericMixerPlayable", &RegisterGenericMixerPlayableBindings);
    AddBindingFamily("Experimental.Director.Playable", &RegisterPlayableBindings);
    AddBindingFamily("Experimental.Director.Playables", &RegisterPlayablesBindings);
}
