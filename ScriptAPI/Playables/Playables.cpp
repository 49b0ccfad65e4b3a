/*
 * Gives scripts their view of the engine's playable nodes and forwards their calls to it. A node
 * is held as a small value, a handle with a version, while its connections, weights, time and play
 * state are read and written through engine calls. A public member typically copies that value,
 * passes the copy to an INTERNAL_CALL function, and that function hands its address to the engine
 * binding looked up by its signature text. The animation types wrap such a value and build input
 * editing on top of it, where indices are checked before a disconnect or a weight change. A custom
 * animation node must already hold a valid handle when its constructor runs. The last part
 * registers the types and their members under the names scripts use.
 */
#include "ScriptAPI/Playables/Playables.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"

#include <string>

// The engine's name of the handle record; the script record has its layout.
struct PlayableHandle;

namespace KavelEngine::Experimental::Director
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

namespace
{
// Views a script value as the engine's handle record without converting it. The pointer refers to
// the caller's own storage, so whatever the engine writes through it lands in that Playable, which
// is how GetInput and GetOutput receive their results. The fields of Playable must therefore keep
// the engine record's layout.
PlayableHandle* Record(Playable& playable)
{
    return &ToBindingRecord<PlayableHandle>(playable);
}

[[noreturn]] void RaiseIndexOutOfRange(const std::string& message)
{
    srt::Raise("System", "IndexOutOfRangeException", message.c_str());
}

// Each call hands the engine a copy of its own, as the members do.
bool ConnectCopies(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Playables::ConnectInternal(source, target, sourceOutputPort, targetInputPort);
}

// Makes no bounds check of its own. SetInput, SetInputs and RemoveInput each run CheckInputBounds
// on the index before they call it, and a new caller has to do the same.
void DisconnectCopy(Playable target, int32_t inputPort)
{
    Playables::DisconnectInternal(target, inputPort);
}

// The by-value parameter is the copy: the binding function takes its Playable by reference and so
// gets the address of this parameter, not of the caller's handle. The index must have been checked
// beforehand.
void SetWeightOfCopy(Playable target, int32_t inputIndex, float weight)
{
    Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(target, inputIndex, weight);
}

// Disposal is optional for an enumerator, so one that does not implement IDisposable is left
// alone, as is a null one. SetInputs calls this on both its normal and its failing path.
void DisposeEnumerator(srt::Object* enumerator)
{
    if (enumerator != nullptr && srt::ObjectIsInstanceOf(enumerator, srt::ClassOf<srt::IDisposable>()))
        srt::IDisposable::Dispose(enumerator);
}
} // namespace

// Instance members pass the address of a copy, so the engine never writes
// into the value they were called on.
void Playable::Destroy()
{
    Playable copy = *this;
    Playables::InternalDestroy(copy);
}

// Passes the value to the static overload, whose by-value parameter serves as the copy that the
// other instance members make by hand.
bool Playable::IsValid()
{
    return IsValid(*this);
}

bool Playable::IsValid(Playable playable)
{
    return INTERNAL_CALL_IsValidInternal(playable);
}

bool Playable::Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort)
{
    return Playables::ConnectInternal(source, target, sourceOutputPort, targetInputPort);
}

// The check is made against the target, because inputPort numbers the target's inputs. An index
// outside its range raises before the engine is called, so nothing is disconnected in that case.
void Playable::Disconnect(Playable target, int32_t inputPort)
{
    target.CheckInputBounds(inputPort);
    Playables::DisconnectInternal(target, inputPort);
}

int32_t Playable::get_inputCount()
{
    Playable copy = *this;
    return INTERNAL_CALL_GetInputCountInternal(copy);
}

int32_t Playable::get_outputCount()
{
    Playable copy = *this;
    return INTERNAL_CALL_GetOutputCountInternal(copy);
}

PlayState Playable::get_state()
{
    Playable copy = *this;
    return INTERNAL_CALL_GetPlayStateInternal(copy);
}

void Playable::set_state(PlayState value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetPlayStateInternal(copy, value);
}

double Playable::get_time()
{
    Playable copy = *this;
    return INTERNAL_CALL_GetTimeInternal(copy);
}

void Playable::set_time(double value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetTimeInternal(copy, value);
}

double Playable::get_duration()
{
    Playable copy = *this;
    return INTERNAL_CALL_GetDurationInternal(copy);
}

void Playable::set_duration(double value)
{
    Playable copy = *this;
    INTERNAL_CALL_SetDurationInternal(copy, value);
}

// Asks the engine for the count once and then for each input in turn, so n inputs cost n + 1
// engine calls and a new array. A node without inputs gives an empty array, not null.
srt::Array<Playable>* Playable::GetInputs()
{
    const int32_t count = get_inputCount();
    srt::Array<Playable>* inputs = kvapi::NewArray<Playable>(count);
    for (int32_t i = 0; i < count; ++i)
        inputs->data()[i] = GetInput(i);
    return inputs;
}

// The engine returns the input through the last argument. The result starts zeroed, so it has a
// defined value even if the engine writes nothing. The port is not checked here, and
// CheckInputBounds must not be added: it calls GetInputs, which calls GetInput, so the two would
// recurse without end on any node that has inputs.
Playable Playable::GetInput(int32_t inputPort)
{
    Playable copy = *this;
    Playable result{};
    INTERNAL_CALL_GetInputInternal(copy, inputPort, result);
    return result;
}

// Works as GetInput does, with a zeroed result for the engine to fill, and passes the port on
// without a check. CheckInputBounds would not fit here, since it counts inputs and not outputs.
Playable Playable::GetOutput(int32_t outputPort)
{
    Playable copy = *this;
    Playable result{};
    INTERNAL_CALL_GetOutputInternal(copy, outputPort, result);
    return result;
}

// True is the only value this returns; a bad index leaves through the exception raised by the
// bounds check, before any weight is changed.
bool Playable::SetInputWeight(int32_t inputIndex, float weight)
{
    CheckInputBounds(inputIndex);
    Playable copy = *this;
    INTERNAL_CALL_SetInputWeightFromIndexInternal(copy, inputIndex, weight);
    return true;
}

// Unlike SetInputWeight, this sends the index to the engine without a bounds check, so no
// IndexOutOfRangeException is raised from here.
float Playable::GetInputWeight(int32_t inputIndex)
{
    Playable copy = *this;
    return INTERNAL_CALL_GetInputWeightInternal(copy, inputIndex);
}

// Either returns true or raises, and never returns false, so callers can ignore the result. With 3
// inputs, index 2 passes, while 3 raises with a message that gives both the index and the count.
// The count is the length of a freshly built GetInputs array, so every check of a non-negative
// index costs an allocation and one engine call per input.
bool Playable::CheckInputBounds(int32_t inputIndex, bool acceptAny)
{
    // This test has to come before the one for negative numbers, which would otherwise reject -1
    // even when the caller accepts any input.
    if (inputIndex == -1 && acceptAny)
        return true;
    if (inputIndex < 0)
        RaiseIndexOutOfRange("The input index must not be negative.");
    const srt::Array<Playable>* inputs = GetInputs();
    if (inputIndex < inputs->Length())
        return true;
    RaiseIndexOutOfRange("Input index " + std::to_string(inputIndex) + " is out of range: the playable has " +
                         std::to_string(inputs->Length()) + " inputs.");
}

// Null answers false before the argument is used. Otherwise the two hash codes are compared, so a
// change to the formula in GetHashCode also changes which values count as equal.
bool Playable::Equals(srt::Object* other)
{
    if (other == nullptr)
        return false;
    return srt::ObjectGetHashCode(other) == GetHashCode();
}

int32_t Playable::GetHashCode()
{
    // Keeps the low 32 bits of the handle and mixes in the version with XOR. On a 64-bit platform,
    // handle 0x100000010 with version 3 gives 0x10 ^ 3 = 0x13, which is 19. The step through
    // unsigned types makes the truncation well defined for handles with high bits set.
    return version ^ static_cast<int32_t>(static_cast<uint32_t>(static_cast<uintptr_t>(handle.value)));
}

// The pattern for the binding functions below: the first macro argument is the native signature,
// the second the text that names the binding, and the call follows in its own parentheses. The two
// must describe the same parameters in the same order, so a Playable& in the text stands opposite
// a PlayableHandle* in the signature.
bool Playable::INTERNAL_CALL_IsValidInternal(Playable& self)
{
    return KV_BINDING(bool(PlayableHandle*),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                      "IsValidInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self));
}

PlayState Playable::INTERNAL_CALL_GetPlayStateInternal(Playable& self)
{
    // Enums cross to the engine as plain int32_t and are cast back on this side, so the numbers of
    // PlayState have to agree with those the engine uses.
    return static_cast<PlayState>(KV_BINDING(
        int32_t(PlayableHandle*), "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                                  "GetPlayStateInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self)));
}

void Playable::INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState playState)
{
    KV_BINDING(void(PlayableHandle*, int32_t),
               "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_SetPlayStateInternal(KavelEngine."
               "Experimental.Director.Playable&,KavelEngine.Experimental.Director.PlayState)")
    (Record(self), static_cast<int32_t>(playState));
}

double Playable::INTERNAL_CALL_GetTimeInternal(Playable& self)
{
    return KV_BINDING(double(PlayableHandle*),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                      "GetTimeInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self));
}

void Playable::INTERNAL_CALL_SetTimeInternal(Playable& self, double time)
{
    KV_BINDING(void(PlayableHandle*, double), "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                                              "SetTimeInternal(KavelEngine.Experimental.Director.Playable&,System."
                                              "Double)")
    (Record(self), time);
}

double Playable::INTERNAL_CALL_GetDurationInternal(Playable& self)
{
    return KV_BINDING(double(PlayableHandle*),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                      "GetDurationInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self));
}

void Playable::INTERNAL_CALL_SetDurationInternal(Playable& self, double duration)
{
    KV_BINDING(void(PlayableHandle*, double), "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                                              "SetDurationInternal(KavelEngine.Experimental.Director.Playable&,"
                                              "System.Double)")
    (Record(self), duration);
}

int32_t Playable::INTERNAL_CALL_GetInputCountInternal(Playable& self)
{
    return KV_BINDING(int32_t(PlayableHandle*),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                      "GetInputCountInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self));
}

int32_t Playable::INTERNAL_CALL_GetOutputCountInternal(Playable& self)
{
    return KV_BINDING(int32_t(PlayableHandle*),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_"
                      "GetOutputCountInternal(KavelEngine.Experimental.Director.Playable&)")(Record(self));
}

// The last parameter is an output: the engine writes the input it found into the caller's Playable
// through the record pointer. Self and playable should be separate objects, as they are in
// GetInput, or the result would overwrite the node being asked.
void Playable::INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& playable)
{
    KV_BINDING(void(PlayableHandle*, int32_t, PlayableHandle*),
               "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputInternal(KavelEngine.Experimental."
               "Director.Playable&,System.Int32,KavelEngine.Experimental.Director.Playable&)")
    (Record(self), index, Record(playable));
}

void Playable::INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& playable)
{
    KV_BINDING(void(PlayableHandle*, int32_t, PlayableHandle*),
               "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_GetOutputInternal(KavelEngine.Experimental."
               "Director.Playable&,System.Int32,KavelEngine.Experimental.Director.Playable&)")
    (Record(self), index, Record(playable));
}

void Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight)
{
    KV_BINDING(void(PlayableHandle*, int32_t, float),
               "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal(KavelEngine."
               "Experimental.Director.Playable&,System.Int32,System.Single)")
    (Record(self), index, weight);
}

float Playable::INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index)
{
    return KV_BINDING(float(PlayableHandle*, int32_t),
                      "KavelEngine.Experimental.Director.Playable::INTERNAL_CALL_GetInputWeightInternal(KavelEngine."
                      "Experimental.Director.Playable&,System.Int32)")(Record(self), index);
}

// Takes the handle and the version as two separate values instead of a record pointer. Script
// objects are translated in both directions, the type on the way in with ToBinding and the result
// on the way out with FromBinding.
srt::Object* Playables::CastToInternal(srt::SystemType* type, srt::IntPtr handle, int32_t version)
{
    return FromBinding(KV_BINDING(ScriptingObject * (ScriptingObject*, intptr_t, int32_t),
                                  "KavelEngine.Experimental.Director.Playables::CastToInternal(System.Type,System."
                                  "IntPtr,System.Int32)")(ToBinding(type), handle.value, version));
}

void Playables::INTERNAL_CALL_InternalDestroy(Playable& playable)
{
    KV_BINDING(void(PlayableHandle*), "KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_InternalDestroy("
                                      "KavelEngine.Experimental.Director.Playable&)")
    (Record(playable));
}

bool Playables::INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort,
                                              int32_t targetInputPort)
{
    return KV_BINDING(bool(PlayableHandle*, PlayableHandle*, int32_t, int32_t),
                      "KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_ConnectInternal(KavelEngine."
                      "Experimental.Director.Playable&,KavelEngine.Experimental.Director.Playable&,System.Int32,"
                      "System.Int32)")(Record(source), Record(target), sourceOutputPort, targetInputPort);
}

void Playables::INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort)
{
    KV_BINDING(void(PlayableHandle*, int32_t),
               "KavelEngine.Experimental.Director.Playables::INTERNAL_CALL_DisconnectInternal(KavelEngine."
               "Experimental.Director.Playable&,System.Int32)")
    (Record(target), inputPort);
}

// The value starts zeroed and the engine fills it in through InternalCreate. That call returns
// nothing, so a caller who needs to know whether a node was made has to test the handle's
// validity.
GenericMixerPlayable GenericMixerPlayable::Create()
{
    GenericMixerPlayable playable{};
    InternalCreate(playable);
    return playable;
}

// The binding text names the mixer type, but the pointer passed is that of its handle member. This
// holds only while the mixer consists of that one record, so no further field should be put in
// front of it.
void GenericMixerPlayable::InternalCreate(GenericMixerPlayable& playable)
{
    KV_BINDING(void(PlayableHandle*), "KavelEngine.Experimental.Director.GenericMixerPlayable::InternalCreate("
                                      "KavelEngine.Experimental.Director.GenericMixerPlayable&)")
    (Record(playable.handle));
}

// Both ports are passed as -1, the value CheckInputBounds treats as any input, instead of a
// definite port. The returned index is the last one after the connection: a node that had 2 inputs
// and now has 3 returns 2. A refused connection raises, so no index is returned for it.
int32_t AnimationPlayable::AddInput(AnimationPlayable input)
{
    if (!ConnectCopies(input.handle, handle, -1, -1))
        srt::RaiseInvalidOperation("AddInput failed: the playable refused the connection.");
    return get_inputCount() - 1;
}

// Replaces what is connected at an existing index; it does not add inputs, since an index equal to
// the count raises. With 2 inputs, index 1 is accepted and index 2 is not.
bool AnimationPlayable::SetInput(AnimationPlayable source, int32_t index)
{
    handle.CheckInputBounds(index);
    // An occupied input is disconnected before the new source is tried. If the engine then refuses
    // the connection, the result is false and the former input is already gone.
    if (handle.GetInput(index).IsValid())
    {
        handle.CheckInputBounds(index);
        DisconnectCopy(handle, index);
    }
    return ConnectCopies(source.handle, handle, -1, index);
}

// Replaces the whole set of inputs, filling existing ones from index 0 and asking for more when
// the sources outnumber them. Connected inputs get weight 1 and leftover ones weight 0. With 4
// inputs and 2 sources, inputs 0 and 1 are connected at weight 1, while 2 and 3 stay disconnected
// at weight 0. The result is true if at least one connection succeeded, so an empty sequence gives
// false.
bool AnimationPlayable::SetInputs(srt::Object* sources)
{
    for (int32_t j = 0; j < get_inputCount(); ++j)
    {
        handle.CheckInputBounds(j);
        DisconnectCopy(handle, j);
    }
    // Comes after the loop above, so a null argument raises when the old inputs have already been
    // disconnected.
    if (sources == nullptr)
        srt::RaiseNullReference();
    int32_t i = 0;
    bool any = false;
    // Obtained outside the try block: if this call fails, there is no enumerator yet to dispose.
    srt::Object* enumerator = srt::IEnumerable::GetEnumerator(sources);
    // The enumerator is disposed however the loop ends.
    try
    {
        while (srt::IEnumerator::MoveNext(enumerator))
        {
            // Each element has to be a boxed AnimationPlayable, because it is unboxed as exactly
            // that type before its handle is taken.
            const Playable source = srt::Unbox<AnimationPlayable>(srt::IEnumerator::get_Current(enumerator)).handle;
            // The count is read anew for each source because a connection made with -1 may have
            // raised it. With 2 inputs and 3 sources, the first two go to inputs 0 and 1, and the
            // third takes the -1 branch.
            const bool connected =
                i < get_inputCount() ? ConnectCopies(source, handle, -1, i) : ConnectCopies(source, handle, -1, -1);
            // The connection is made in its own statement above. Were that call moved to the right
            // of the ||, it would be skipped for every source after the first success.
            any = any || connected;
            // After a -1 connection this also tests that the node has really grown. If it was
            // refused and the count is still 2, index 2 raises here, and the sources after it are
            // not read.
            handle.CheckInputBounds(i);
            SetWeightOfCopy(handle, i, 1.0f);
            ++i;
        }
    }
    catch (...)
    {
        // Disposes first and then rethrows the same exception with a bare throw, so the caller
        // sees the original error. The normal path has its own call after the try block, which
        // keeps an enumerator from being disposed twice.
        DisposeEnumerator(enumerator);
        throw;
    }
    DisposeEnumerator(enumerator);
    // Continues from the value of i that the loop above left, which is the number of sources read,
    // so only inputs without a source are set to 0.
    for (; i < get_inputCount(); ++i)
    {
        handle.CheckInputBounds(i);
        SetWeightOfCopy(handle, i, 0.0f);
    }
    return any;
}

// A bad index raises before anything is disconnected, so true is the only result.
bool AnimationPlayable::RemoveInput(int32_t index)
{
    handle.CheckInputBounds(index);
    handle.CheckInputBounds(index);
    DisconnectCopy(handle, index);
    return true;
}

bool AnimationPlayable::RemoveAllInputs()
{
    // The count is taken once, before the loop, which relies on a disconnect leaving the number of
    // inputs as it was. If it shrank the node, the later indices would fail the bounds check in
    // RemoveInput. A node without inputs returns true at once.
    const int32_t count = get_inputCount();
    for (int32_t i = 0; i < count; ++i)
        RemoveInput(i);
    return true;
}

bool AnimationPlayable::Equals(srt::Object* other)
{
    return other != nullptr && handle.Equals(other);
}

bool AnimatorControllerPlayable::Equals(srt::Object* other)
{
    return other != nullptr && handle.Equals(other);
}

// Succeeds only for an object whose handle was made valid before the constructor ran. Any other
// construction, such as a plain new in a script, ends in the exception below.
void CustomAnimationPlayable::ctor()
{
    if (handle.IsValid())
        return;
    const std::string type = srt::ClassGetFullName(klass);
    const std::string message = type + " cannot be constructed by a script. " + type +
                                " nodes are made by the engine, which gives them their handle first. " + type +
                                " objects reach scripts through a cast of such a node.";
    srt::RaiseInvalidOperation(message.c_str());
}

Playable CustomAnimationPlayable::op_Implicit(CustomAnimationPlayable* playable)
{
    return srt::Checked(playable)->handle;
}

// Goes through op_Implicit so that the pointer passes the same Checked call there, then wraps the
// resulting handle value. The new wrapper refers to the same engine node.
AnimationPlayable CustomAnimationPlayable::ToAnimationPlayable(CustomAnimationPlayable* playable)
{
    return AnimationPlayable{op_Implicit(playable)};
}

// DirectorPlayer is a script object and not a handle value, so the binding receives the object
// itself through ToBinding and no copy is made.
void DirectorPlayer::Stop()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Experimental.Director.DirectorPlayer::Stop()")(ToBinding(this));
}

void DirectorPlayer::SetTime(double time)
{
    KV_BINDING(void(ScriptingObject*, double), "KavelEngine.Experimental.Director.DirectorPlayer::SetTime(System."
                                               "Double)")
    (ToBinding(this), time);
}

void FrameData::RegisterClass(srt::ClassBuilder<FrameData>& c)
{
    c.field<&FrameData::frameCount>("frameCount");
    c.field<&FrameData::time>("time");
    c.field<&FrameData::lastTime>("lastTime");
    c.field<&FrameData::timeScale>("timeScale");
}

void Playable::RegisterClass(srt::ClassBuilder<Playable>& c)
{
    // The fields are registered as private, so scripts see a handle value only as a whole and work
    // with it through the methods.
    c.field<&Playable::handle>("handle", srt::Private);
    c.field<&Playable::version>("version", srt::Private);
    c.method<&Playable::Destroy>("Destroy");
    // IsValid is overloaded, so a cast is needed to pick one function before its address can be a
    // template argument. Both overloads keep the same script name and differ in their parameters;
    // CheckInputBounds below is handled the same way.
    c.method<static_cast<bool (Playable::*)()>(&Playable::IsValid)>("IsValid");
    c.method<static_cast<bool (*)(Playable)>(&Playable::IsValid)>("IsValid");
    c.method<&Playable::Connect>("Connect");
    c.method<&Playable::Disconnect>("Disconnect");
    c.method<&Playable::get_inputCount>("get_inputCount");
    c.method<&Playable::get_outputCount>("get_outputCount");
    c.method<&Playable::get_state>("get_state");
    c.method<&Playable::set_state>("set_state");
    c.method<&Playable::get_time>("get_time");
    c.method<&Playable::set_time>("set_time");
    c.method<&Playable::get_duration>("get_duration");
    c.method<&Playable::set_duration>("set_duration");
    c.method<&Playable::GetInputs>("GetInputs");
    c.method<&Playable::GetInput>("GetInput");
    c.method<&Playable::GetOutput>("GetOutput");
    c.method<&Playable::SetInputWeight>("SetInputWeight");
    c.method<&Playable::GetInputWeight>("GetInputWeight");
    c.method<static_cast<bool (Playable::*)(int32_t)>(&Playable::CheckInputBounds)>("CheckInputBounds");
    c.method<static_cast<bool (Playable::*)(int32_t, bool)>(&Playable::CheckInputBounds)>("CheckInputBounds");
    // Registered as virtual methods, unlike the rest, so that equality and hashing reached through
    // the base object type arrive at these versions. They belong together, because Equals compares
    // hash codes.
    c.virtual_method<&Playable::Equals>("Equals");
    c.virtual_method<&Playable::GetHashCode>("GetHashCode");
    c.method<&Playable::INTERNAL_CALL_IsValidInternal>("INTERNAL_CALL_IsValidInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetPlayStateInternal>("INTERNAL_CALL_GetPlayStateInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_SetPlayStateInternal>("INTERNAL_CALL_SetPlayStateInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetTimeInternal>("INTERNAL_CALL_GetTimeInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_SetTimeInternal>("INTERNAL_CALL_SetTimeInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetDurationInternal>("INTERNAL_CALL_GetDurationInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_SetDurationInternal>("INTERNAL_CALL_SetDurationInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetInputCountInternal>("INTERNAL_CALL_GetInputCountInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetOutputCountInternal>("INTERNAL_CALL_GetOutputCountInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetInputInternal>("INTERNAL_CALL_GetInputInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetOutputInternal>("INTERNAL_CALL_GetOutputInternal", srt::Private);
    c.method<&Playable::INTERNAL_CALL_SetInputWeightFromIndexInternal>("INTERNAL_CALL_SetInputWeightFromIndexInternal",
                                                                       srt::Private);
    c.method<&Playable::INTERNAL_CALL_GetInputWeightInternal>("INTERNAL_CALL_GetInputWeightInternal", srt::Private);
}

void Playables::RegisterClass(srt::ClassBuilder<Playables>& c)
{
    // Abstract together with sealed is how .NET metadata marks a static class: it can be neither
    // instantiated nor derived from.
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&Playables::CastToInternal>("CastToInternal");
    c.method<&Playables::InternalDestroy>("InternalDestroy");
    c.method<&Playables::ConnectInternal>("ConnectInternal");
    c.method<&Playables::DisconnectInternal>("DisconnectInternal");
    c.method<&Playables::INTERNAL_CALL_InternalDestroy>("INTERNAL_CALL_InternalDestroy", srt::Private);
    c.method<&Playables::INTERNAL_CALL_ConnectInternal>("INTERNAL_CALL_ConnectInternal", srt::Private);
    c.method<&Playables::INTERNAL_CALL_DisconnectInternal>("INTERNAL_CALL_DisconnectInternal", srt::Private);
}

void GenericMixerPlayable::RegisterClass(srt::ClassBuilder<GenericMixerPlayable>& c)
{
    c.field<&GenericMixerPlayable::handle>("handle", srt::Private);
    c.method<&GenericMixerPlayable::Create>("Create");
    c.method<&GenericMixerPlayable::get_handle>("get_handle");
    c.method<&GenericMixerPlayable::Destroy>("Destroy");
    c.method<&GenericMixerPlayable::op_Implicit>("op_Implicit");
    c.method<&GenericMixerPlayable::InternalCreate>("InternalCreate", srt::Private);
}

void AnimationPlayable::RegisterClass(srt::ClassBuilder<AnimationPlayable>& c)
{
    c.field<&AnimationPlayable::handle>("handle", srt::Private);
    c.method<&AnimationPlayable::get_handle>("get_handle");
    c.method<&AnimationPlayable::AddInput>("AddInput");
    c.method<&AnimationPlayable::SetInput>("SetInput");
    c.method<&AnimationPlayable::SetInputs>("SetInputs");
    c.method<&AnimationPlayable::RemoveInput>("RemoveInput");
    c.method<&AnimationPlayable::RemoveAllInputs>("RemoveAllInputs");
    c.virtual_method<&AnimationPlayable::Equals>("Equals");
    c.virtual_method<&AnimationPlayable::GetHashCode>("GetHashCode");
    c.method<&AnimationPlayable::IsValid>("IsValid");
    c.method<&AnimationPlayable::get_inputCount>("get_inputCount");
    c.method<&AnimationPlayable::GetInput>("GetInput");
    c.method<&AnimationPlayable::op_Implicit>("op_Implicit");
}

void AnimationPlayableStatics::RegisterClass(srt::ClassBuilder<AnimationPlayableStatics>& c)
{
    c.flags(srt::TypeAbstract | srt::TypeSealed);
    c.method<&AnimationPlayableStatics::AddInput>("AddInput");
    c.method<&AnimationPlayableStatics::SetInput>("SetInput");
    c.method<&AnimationPlayableStatics::SetInputs>("SetInputs");
    c.method<&AnimationPlayableStatics::RemoveInput>("RemoveInput");
    c.method<&AnimationPlayableStatics::RemoveAllInputs>("RemoveAllInputs");
}

void PlayableStatics::RegisterClass(srt::ClassBuilder<PlayableStatics>& c)
{
    // This class gets a constructor and no abstract or sealed flags, so scripts can create
    // instances of it, in contrast to AnimationPlayableStatics.
    c.constructor<&PlayableStatics::ctor>();
    c.method<&PlayableStatics::IsValid>("IsValid");
    c.method<&PlayableStatics::GetInputCount>("GetInputCount");
    c.method<&PlayableStatics::GetOutputCount>("GetOutputCount");
    c.method<&PlayableStatics::GetPlayState>("GetPlayState");
    c.method<&PlayableStatics::SetPlayState>("SetPlayState");
    c.method<&PlayableStatics::GetTime>("GetTime");
    c.method<&PlayableStatics::SetTime>("SetTime");
    c.method<&PlayableStatics::GetDuration>("GetDuration");
    c.method<&PlayableStatics::SetDuration>("SetDuration");
    c.method<&PlayableStatics::GetInput>("GetInput");
    c.method<&PlayableStatics::GetOutput>("GetOutput");
    c.method<&PlayableStatics::GetInputWeight>("GetInputWeight");
    c.method<&PlayableStatics::SetInputWeight>("SetInputWeight");
    c.method<&PlayableStatics::Equals>("Equals");
    c.method<&PlayableStatics::CheckInputBounds>("CheckInputBounds");
}

void AnimatorControllerPlayable::RegisterClass(srt::ClassBuilder<AnimatorControllerPlayable>& c)
{
    c.field<&AnimatorControllerPlayable::handle>("handle", srt::Private);
    c.method<&AnimatorControllerPlayable::get_handle>("get_handle");
    c.virtual_method<&AnimatorControllerPlayable::Equals>("Equals");
    c.virtual_method<&AnimatorControllerPlayable::GetHashCode>("GetHashCode");
    c.method<&AnimatorControllerPlayable::op_Implicit>("op_Implicit");
}

// This class and the two after it register no members of their own, so their empty bodies add
// nothing to the type names given in RegisterDirectorTypes.
void AnimationClipPlayable::RegisterClass(srt::ClassBuilder<AnimationClipPlayable>&) {}
void AnimationMixerPlayable::RegisterClass(srt::ClassBuilder<AnimationMixerPlayable>&) {}
void AnimationLayerMixerPlayable::RegisterClass(srt::ClassBuilder<AnimationLayerMixerPlayable>&) {}

void CustomAnimationPlayable::RegisterClass(srt::ClassBuilder<CustomAnimationPlayable>& c)
{
    c.field<&CustomAnimationPlayable::handle>("handle", srt::Private);
    // The constructor is open to scripts, but it raises unless the object already holds a valid
    // handle.
    c.constructor<&CustomAnimationPlayable::ctor>();
    c.method<&CustomAnimationPlayable::get_handle>("get_handle");
    c.method<&CustomAnimationPlayable::SetHandle>("SetHandle", srt::Private);
    c.method<&CustomAnimationPlayable::Destroy>("Destroy");
    c.method<&CustomAnimationPlayable::PrepareFrame>("PrepareFrame");
    c.method<&CustomAnimationPlayable::OnSetTime>("OnSetTime");
    c.method<&CustomAnimationPlayable::OnSetPlayState>("OnSetPlayState");
    c.method<&CustomAnimationPlayable::get_inputCount>("get_inputCount");
    c.method<&CustomAnimationPlayable::GetInput>("GetInput");
    c.method<&CustomAnimationPlayable::get_outputCount>("get_outputCount");
    c.method<&CustomAnimationPlayable::GetOutput>("GetOutput");
    c.method<&CustomAnimationPlayable::GetInputWeight>("GetInputWeight");
    c.method<&CustomAnimationPlayable::SetInputWeight>("SetInputWeight");
    c.method<&CustomAnimationPlayable::get_state>("get_state");
    c.method<&CustomAnimationPlayable::set_state>("set_state");
    c.method<&CustomAnimationPlayable::get_time>("get_time");
    c.method<&CustomAnimationPlayable::set_time>("set_time");
    c.method<&CustomAnimationPlayable::get_duration>("get_duration");
    c.method<&CustomAnimationPlayable::set_duration>("set_duration");
    c.method<&CustomAnimationPlayable::AddInput>("AddInput");
    c.method<&CustomAnimationPlayable::SetInput>("SetInput");
    c.method<&CustomAnimationPlayable::SetInputs>("SetInputs");
    c.method<&CustomAnimationPlayable::RemoveInput>("RemoveInput");
    c.method<&CustomAnimationPlayable::RemoveAllInputs>("RemoveAllInputs");
    c.method<&CustomAnimationPlayable::op_Implicit>("op_Implicit");
    c.method<&CustomAnimationPlayable::ToAnimationPlayable>("ToAnimationPlayable");
}

void DirectorPlayer::RegisterClass(srt::ClassBuilder<DirectorPlayer>& c)
{
    // Sets Behaviour as the script base class; no other class registered here names one.
    c.extends<Behaviour>();
    c.method<&DirectorPlayer::Stop>("Stop");
    c.method<&DirectorPlayer::SetTime>("SetTime");
}
} // namespace KavelEngine::Experimental::Director

namespace kvapi
{
// Ties each C++ type to the namespace and name that scripts use. A type added to this part of the
// interface needs a line here as well as its RegisterClass function.
void RegisterDirectorTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::Experimental::Director;
    constexpr const char* kNamespace = "KavelEngine.Experimental.Director";
    image.add_enum<PlayState>(kNamespace, "PlayState",
                              [](srt::EnumBuilder<PlayState>& e)
                              {
                                  e.value("Paused", PlayState::Paused);
                                  e.value("Playing", PlayState::Playing);
                              });
    image.add<FrameData>(kNamespace, "FrameData");
    image.add<Playable>(kNamespace, "Playable");
    image.add<Playables>(kNamespace, "Playables");
    image.add<GenericMixerPlayable>(kNamespace, "GenericMixerPlayable");
    image.add<AnimationPlayable>(kNamespace, "AnimationPlayable");
    image.add<AnimationPlayableStatics>(kNamespace, "AnimationPlayableStatics");
    image.add<PlayableStatics>(kNamespace, "PlayableStatics");
    image.add<AnimatorControllerPlayable>(kNamespace, "AnimatorControllerPlayable");
    image.add<AnimationClipPlayable>(kNamespace, "AnimationClipPlayable");
    image.add<AnimationMixerPlayable>(kNamespace, "AnimationMixerPlayable");
    image.add<AnimationLayerMixerPlayable>(kNamespace, "AnimationLayerMixerPlayable");
    image.add<CustomAnimationPlayable>(kNamespace, "CustomAnimationPlayable");
    image.add<DirectorPlayer>(kNamespace, "DirectorPlayer");
}
} // namespace kvapi
