#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Behaviour.h"

#include <cstddef>
#include <cstdint>

namespace srt
{
class ImageBuilder;
}

// Handles to the engine's playable nodes and the director player. The script
// side holds handles only; the engine validates them on every call.
namespace KavelEngine::Experimental::Director
{
enum class PlayState : int32_t
{
    Paused = 0,
    Playing = 1,
};

// What the engine hands a script node's "PrepareFrame"; copied, never read here.
struct FrameData
{
    KV_CLASS(FrameData);
    uint32_t frameCount;
    double time;
    double lastTime;
    float timeScale;
};
static_assert(sizeof(FrameData) == 32);

// The handle record: the engine's handle slot, then the version it must
// still carry. All zeros is a handle that was never created.
struct Playable
{
    KV_CLASS(Playable);
    srt::IntPtr handle;
    int32_t version;

    void Destroy();
    bool IsValid();
    static bool IsValid(Playable playable);
    static bool Connect(Playable source, Playable target, int32_t sourceOutputPort, int32_t targetInputPort);
    static void Disconnect(Playable target, int32_t inputPort);

    int32_t get_inputCount();
    int32_t get_outputCount();
    PlayState get_state();
    void set_state(PlayState value);
    double get_time();
    void set_time(double value);
    double get_duration();
    void set_duration(double value);

    // One binding call per input after the count: the bounds checks pay it.
    srt::Array<Playable>* GetInputs();
    Playable GetInput(int32_t inputPort);
    Playable GetOutput(int32_t outputPort);
    bool SetInputWeight(int32_t inputIndex, float weight);
    float GetInputWeight(int32_t inputIndex);

    bool CheckInputBounds(int32_t inputIndex) { return CheckInputBounds(inputIndex, false); }
    // -1 passes when acceptAny is set; otherwise raises IndexOutOfRangeException
    // unless 0 <= inputIndex < the input count.
    bool CheckInputBounds(int32_t inputIndex, bool acceptAny);

    // False for null; otherwise other's own hash code against this one's.
    bool Equals(srt::Object* other);
    int32_t GetHashCode();

    // Bindings.
    static bool INTERNAL_CALL_IsValidInternal(Playable& self);
    static PlayState INTERNAL_CALL_GetPlayStateInternal(Playable& self);
    static void INTERNAL_CALL_SetPlayStateInternal(Playable& self, PlayState playState);
    static double INTERNAL_CALL_GetTimeInternal(Playable& self);
    static void INTERNAL_CALL_SetTimeInternal(Playable& self, double time);
    static double INTERNAL_CALL_GetDurationInternal(Playable& self);
    static void INTERNAL_CALL_SetDurationInternal(Playable& self, double duration);
    static int32_t INTERNAL_CALL_GetInputCountInternal(Playable& self);
    static int32_t INTERNAL_CALL_GetOutputCountInternal(Playable& self);
    static void INTERNAL_CALL_GetInputInternal(Playable& self, int32_t index, Playable& playable);
    static void INTERNAL_CALL_GetOutputInternal(Playable& self, int32_t index, Playable& playable);
    static void INTERNAL_CALL_SetInputWeightFromIndexInternal(Playable& self, int32_t index, float weight);
    static float INTERNAL_CALL_GetInputWeightInternal(Playable& self, int32_t index);
};
static_assert(sizeof(Playable) == 16 && offsetof(Playable, handle) == 0 && offsetof(Playable, version) == 8,
              "pointer, then version");

// The destroy, connect, disconnect and cast bindings.
struct Playables : srt::Object
{
    KV_CLASS(Playables);

    static void InternalDestroy(Playable& playable) { INTERNAL_CALL_InternalDestroy(playable); }
    static bool ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort, int32_t targetInputPort)
    {
        return INTERNAL_CALL_ConnectInternal(source, target, sourceOutputPort, targetInputPort);
    }
    static void DisconnectInternal(Playable& target, int32_t inputPort)
    {
        INTERNAL_CALL_DisconnectInternal(target, inputPort);
    }

    // Bindings. The cast gives the script object of the class for a handle,
    // null for a stale version.
    static srt::Object* CastToInternal(srt::SystemType* type, srt::IntPtr handle, int32_t version);
    static void INTERNAL_CALL_InternalDestroy(Playable& playable);
    static bool INTERNAL_CALL_ConnectInternal(Playable& source, Playable& target, int32_t sourceOutputPort,
                                              int32_t targetInputPort);
    static void INTERNAL_CALL_DisconnectInternal(Playable& target, int32_t inputPort);
};

// A node that mixes its inputs by weight; the engine makes it.
struct GenericMixerPlayable
{
    KV_CLASS(GenericMixerPlayable);
    Playable handle;

    static GenericMixerPlayable Create();
    Playable get_handle() const { return handle; }
    void Destroy() { handle.Destroy(); }
    static Playable op_Implicit(GenericMixerPlayable playable) { return playable.handle; }

    // Binding.
    static void InternalCreate(GenericMixerPlayable& playable);
};
static_assert(sizeof(GenericMixerPlayable) == sizeof(Playable));

// An animation node, with input editing on top of the handle's members.
struct AnimationPlayable
{
    KV_CLASS(AnimationPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
    // The index of the new input; a refused connection raises InvalidOperationException.
    int32_t AddInput(AnimationPlayable input);
    bool SetInput(AnimationPlayable source, int32_t index);
    // Empties every input, connects the sources in order with weight 1 (new
    // inputs past the old count) and gives the inputs left over weight 0.
    // True when any source connected.
    bool SetInputs(srt::Object* sources);
    bool RemoveInput(int32_t index);
    bool RemoveAllInputs();
    bool Equals(srt::Object* other);
    int32_t GetHashCode() { return handle.GetHashCode(); }
    bool IsValid() { return handle.IsValid(); }
    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t index) { return handle.GetInput(index); }
    static Playable op_Implicit(AnimationPlayable playable) { return playable.handle; }
};
static_assert(sizeof(AnimationPlayable) == sizeof(Playable));

// Static forms of the input editing, on a copy of the value.
struct AnimationPlayableStatics : srt::Object
{
    KV_CLASS(AnimationPlayableStatics);
    static int32_t AddInput(AnimationPlayable playable, AnimationPlayable input) { return playable.AddInput(input); }
    static bool SetInput(AnimationPlayable playable, AnimationPlayable source, int32_t index)
    {
        return playable.SetInput(source, index);
    }
    static bool SetInputs(AnimationPlayable playable, srt::Object* sources) { return playable.SetInputs(sources); }
    static bool RemoveInput(AnimationPlayable playable, int32_t index) { return playable.RemoveInput(index); }
    static bool RemoveAllInputs(AnimationPlayable playable) { return playable.RemoveAllInputs(); }
};

// Static forms of the handle's members, on a copy of the handle.
struct PlayableStatics : srt::Object
{
    KV_CLASS(PlayableStatics);
    void ctor() {}
    static bool IsValid(Playable playable) { return playable.IsValid(); }
    static int32_t GetInputCount(Playable playable) { return playable.get_inputCount(); }
    static int32_t GetOutputCount(Playable playable) { return playable.get_outputCount(); }
    static PlayState GetPlayState(Playable playable) { return playable.get_state(); }
    static void SetPlayState(Playable playable, PlayState state) { playable.set_state(state); }
    static double GetTime(Playable playable) { return playable.get_time(); }
    static void SetTime(Playable playable, double time) { playable.set_time(time); }
    static double GetDuration(Playable playable) { return playable.get_duration(); }
    static void SetDuration(Playable playable, double duration) { playable.set_duration(duration); }
    static Playable GetInput(Playable playable, int32_t inputPort) { return playable.GetInput(inputPort); }
    static Playable GetOutput(Playable playable, int32_t outputPort) { return playable.GetOutput(outputPort); }
    static float GetInputWeight(Playable playable, int32_t index) { return playable.GetInputWeight(index); }
    static void SetInputWeight(Playable playable, int32_t inputIndex, float weight)
    {
        playable.SetInputWeight(inputIndex, weight);
    }
    static bool Equals(Playable playable, srt::Object* other) { return playable.Equals(other); }
    static bool CheckInputBounds(Playable playable, int32_t inputIndex)
    {
        playable.CheckInputBounds(inputIndex);
        return true;
    }
};

// The node of an animator controller.
struct AnimatorControllerPlayable
{
    KV_CLASS(AnimatorControllerPlayable);
    Playable handle;

    Playable get_handle() const { return handle; }
    bool Equals(srt::Object* other);
    int32_t GetHashCode() { return handle.GetHashCode(); }
    static Playable op_Implicit(AnimatorControllerPlayable playable) { return playable.handle; }
};
static_assert(sizeof(AnimatorControllerPlayable) == sizeof(Playable));

// Script classes the engine binds to its node kinds by name; nothing of
// theirs runs on the script side.
struct AnimationClipPlayable : srt::Object
{
    KV_CLASS(AnimationClipPlayable);
};
struct AnimationMixerPlayable : srt::Object
{
    KV_CLASS(AnimationMixerPlayable);
};
struct AnimationLayerMixerPlayable : srt::Object
{
    KV_CLASS(AnimationLayerMixerPlayable);
};

// The base of script-written animation nodes. Only the engine makes them: it
// installs the handle through SetHandle before the constructor runs, and the
// constructor refuses an object without a valid handle.
struct CustomAnimationPlayable : srt::Object
{
    KV_CLASS(CustomAnimationPlayable);
    Playable handle;

    void ctor();
    Playable get_handle() const { return handle; }
    void SetHandle(int32_t version, srt::IntPtr playable)
    {
        handle.handle = playable;
        handle.version = version;
    }
    void Destroy() { handle.Destroy(); }

    // Overridden by derived nodes; the engine calls whichever a class has.
    void PrepareFrame(FrameData) {}
    void OnSetTime(float) {}
    void OnSetPlayState(PlayState) {}

    int32_t get_inputCount() { return handle.get_inputCount(); }
    Playable GetInput(int32_t inputPort) { return handle.GetInput(inputPort); }
    int32_t get_outputCount() { return handle.get_outputCount(); }
    Playable GetOutput(int32_t outputPort) { return handle.GetOutput(outputPort); }
    float GetInputWeight(int32_t index) { return handle.GetInputWeight(index); }
    void SetInputWeight(int32_t inputIndex, float weight) { handle.SetInputWeight(inputIndex, weight); }
    PlayState get_state() { return handle.get_state(); }
    void set_state(PlayState value) { handle.set_state(value); }
    double get_time() { return handle.get_time(); }
    void set_time(double value) { handle.set_time(value); }
    double get_duration() { return handle.get_duration(); }
    void set_duration(double value) { handle.set_duration(value); }

    int32_t AddInput(AnimationPlayable input) { return ToAnimationPlayable(this).AddInput(input); }
    bool SetInput(AnimationPlayable source, int32_t index) { return ToAnimationPlayable(this).SetInput(source, index); }
    bool SetInputs(srt::Object* sources) { return ToAnimationPlayable(this).SetInputs(sources); }
    bool RemoveInput(int32_t index) { return ToAnimationPlayable(this).RemoveInput(index); }
    bool RemoveAllInputs() { return ToAnimationPlayable(this).RemoveAllInputs(); }

    // Both raise NullReferenceException for a null object.
    static Playable op_Implicit(CustomAnimationPlayable* playable);
    static AnimationPlayable ToAnimationPlayable(CustomAnimationPlayable* playable);
};

// The component that plays a graph of playables.
struct DirectorPlayer : Behaviour
{
    KV_CLASS(DirectorPlayer);

    // Bindings.
    void Stop();
    void SetTime(double time);
};
static_assert(sizeof(DirectorPlayer) == sizeof(Object));
} // namespace KavelEngine::Experimental::Director

namespace kvapi
{
// The classes of KavelEngine.Experimental.Director.
void RegisterDirectorTypes(srt::ImageBuilder& image);
} // namespace kvapi
