/*
 * Forwards the AudioSource calls of scripts to the engine by binding name, and builds the
 * delegates through which audio events reach scripts. ToBinding turns wrappers into the
 * ScriptingObject pointers that bindings take, and FromBinding turns returned ones back. Events
 * enter through the Invoke methods of AudioClip and AudioSettings, which pass one argument to a
 * stored delegate. A delegate can also wrap a plain native function: a small target object keeps
 * the address, and its own Invoke calls it. That wrapping looks up Invoke by name, so it depends
 * on the class registration in the second half.
 */
#include "ScriptAPI/Audio/Audio.h"

#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Events/EventAction.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

// The binding name spells out class, method and parameter types, and the C++ function type beside
// it has to agree. The object itself is passed as an extra first argument that the name leaves
// out.
float AudioSource::get_volume()
{
    return KV_BINDING(float(ScriptingObject*), "KavelEngine.AudioSource::get_volume()")(ToBinding(this));
}

void AudioSource::set_volume(float value)
{
    KV_BINDING(void(ScriptingObject*, float), "KavelEngine.AudioSource::set_volume(System.Single)")
    (ToBinding(this), value);
}

void AudioSource::set_pitch(float value)
{
    KV_BINDING(void(ScriptingObject*, float), "KavelEngine.AudioSource::set_pitch(System.Single)")
    (ToBinding(this), value);
}

// The engine answers with a ScriptingObject pointer, which FromBinding turns into the typed
// reference that scripts hold.
Ref<AudioClip> AudioSource::get_clip()
{
    return FromBinding<AudioClip>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.AudioSource::get_clip()")(ToBinding(this)));
}

void AudioSource::set_clip(AudioClip* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*), "KavelEngine.AudioSource::set_clip(KavelEngine.AudioClip)")
    (ToBinding(this), ToBinding(value));
}

bool AudioSource::get_isPlaying()
{
    return KV_BINDING(bool(ScriptingObject*), "KavelEngine.AudioSource::get_isPlaying()")(ToBinding(this));
}

// The count goes to the engine unscaled: 22050 asks for a start half a second later, since 22050 /
// 44100 = 0.5.
void AudioSource::Play(uint64_t delay)
{
    KV_BINDING(void(ScriptingObject*, uint64_t), "KavelEngine.AudioSource::Play(System.UInt64)")
    (ToBinding(this), delay);
}

// The 0 selects the uint64_t overload, so both forms use one binding and this one asks for no
// delay.
void AudioSource::Play()
{
    Play(0);
}

void AudioSource::PlayOneShot(AudioClip* clip, float volumeScale)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, float),
               "KavelEngine.AudioSource::PlayOneShot(KavelEngine.AudioClip,System.Single)")
    (ToBinding(this), ToBinding(clip), volumeScale);
}

// A scale of 1 leaves the volume as it is; the two-argument form makes the engine call.
void AudioSource::PlayOneShot(AudioClip* clip)
{
    PlayOneShot(clip, 1.0f);
}

// ---- Callbacks -------------------------------------------------------------------------------

namespace
{
// Runs the handlers at once and hands the callback the argument as the result.
template <class D, class A> srt::Object* InvokeAtOnce(D* handlers, A argument, srt::Delegate* callback)
{
    // The handlers have to finish first: a reader callback's array is then already filled when the
    // callback receives it.
    handlers->Invoke(argument);
    // A plain value needs a box to travel as an object. Position 4096 becomes one boxed 4096, and
    // the callback and the caller get that same object.
    srt::Object* result = srt::Box(argument);
    if (callback != nullptr)
    {
        // DynamicInvoke takes its arguments as an array of object pointers; the single entry means
        // that the callback has to accept exactly one parameter.
        void* block[1] = {result};
        callback->DynamicInvoke(block);
    }
    return result;
}

// Makes a delegate of class D whose target is a new T holding the function's address. D and T must
// belong together: the address is stored as a bare integer, and T's Invoke casts it back to D's
// NativeFunction type.
template <class D, class T, class F> D* NativeHandler(F function)
{
    // Checked before the target is made, so a null function fails here and not later, when an
    // event would call through it.
    if (function == nullptr)
        srt::RaiseArgumentNull("function");
    auto* target = kvapi::NewObject<T>();
    target->m_Function = {reinterpret_cast<intptr_t>(function)};
    // The lookup asks for a method named Invoke with one parameter. RegisterNativeTarget supplies
    // that name, so a change there has to be made here too.
    return static_cast<D*>(
        srt::DelegateNew(srt::ClassOf<D>(), target, srt::ClassGetMethodByName(srt::ClassOf<T>(), "Invoke", 1)));
}

// A combined value of another delegate class is refused.
template <class D> D* AsHandler(srt::Delegate* combined)
{
    // Null is let through because removing the last handler leaves no delegate at all, which is a
    // valid state for the event.
    if (combined != nullptr && !srt::ObjectIsInstanceOf(combined, srt::ClassOf<D>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return static_cast<D*>(combined);
}

// Shared by the three callback classes; D has to declare Invoke, BeginInvoke and EndInvoke under
// exactly these names.
template <class D> void RegisterAudioCallback(srt::ClassBuilder<D>& c)
{
    c.template extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.template method<&D::Invoke>("Invoke");
    c.template method<&D::BeginInvoke>("BeginInvoke");
    c.template method<&D::EndInvoke>("EndInvoke");
}

// T needs an m_Function field and a one-argument Invoke, the method that NativeHandler binds its
// delegates to.
template <class T> void RegisterNativeTarget(srt::ClassBuilder<T>& c)
{
    c.flags(srt::TypeSealed);
    c.template field<&T::m_Function>("m_Function", srt::Private);
    c.template method<&T::Invoke>("Invoke");
}
} // namespace

// The handlers get the caller's own array and return nothing, so the samples they write into it
// are the only output.
void AudioClip::PCMReaderCallback::Invoke(srt::Array<float>* data)
{
    EventAction<srt::Array<float>*>::InvokeAll(this, data);
}
srt::Object* AudioClip::PCMReaderCallback::BeginInvoke(srt::Array<float>* data, srt::Delegate* callback, srt::Object*)
{
    return InvokeAtOnce(this, data, callback);
}
// There is nothing to wait for or to return: BeginInvoke has already run the handlers by the time
// it hands out a result.
void AudioClip::PCMReaderCallback::EndInvoke(srt::Object*) {}
AudioClip::PCMReaderCallback* AudioClip::PCMReaderCallback::FromNativeFunction(NativeFunction function)
{
    return NativeHandler<PCMReaderCallback, NativePCMReaderTarget>(function);
}
// Only the address of the samples is passed on, without a length, so the native function has to
// know the sample count by other means.
void AudioClip::NativePCMReaderTarget::Invoke(srt::Array<float>* data)
{
    reinterpret_cast<PCMReaderCallback::NativeFunction>(m_Function.value)(data != nullptr ? data->data() : nullptr);
}

void AudioClip::PCMSetPositionCallback::Invoke(int32_t position)
{
    EventAction<int32_t>::InvokeAll(this, position);
}
srt::Object* AudioClip::PCMSetPositionCallback::BeginInvoke(int32_t position, srt::Delegate* callback, srt::Object*)
{
    return InvokeAtOnce(this, position, callback);
}
void AudioClip::PCMSetPositionCallback::EndInvoke(srt::Object*) {}
AudioClip::PCMSetPositionCallback* AudioClip::PCMSetPositionCallback::FromNativeFunction(NativeFunction function)
{
    return NativeHandler<PCMSetPositionCallback, NativePCMSetPositionTarget>(function);
}
// The cast restores the type that NativeHandler erased; it must name the same signature that
// FromNativeFunction accepted.
void AudioClip::NativePCMSetPositionTarget::Invoke(int32_t position)
{
    reinterpret_cast<PCMSetPositionCallback::NativeFunction>(m_Function.value)(position);
}

// Entry point for sample requests. Without a callback the array is left exactly as the caller
// passed it.
void AudioClip::InvokePCMReaderCallback_Internal(srt::Array<float>* data)
{
    if (PCMReaderCallback* callback = m_PCMReaderCallback)
        callback->Invoke(data);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (PCMSetPositionCallback* callback = m_PCMSetPositionCallback)
        callback->Invoke(position);
}

void AudioSettings::AudioConfigurationChangeHandler::Invoke(bool deviceWasChanged)
{
    EventAction<bool>::InvokeAll(this, deviceWasChanged);
}
srt::Object* AudioSettings::AudioConfigurationChangeHandler::BeginInvoke(bool deviceWasChanged,
                                                                         srt::Delegate* callback, srt::Object*)
{
    return InvokeAtOnce(this, deviceWasChanged, callback);
}
void AudioSettings::AudioConfigurationChangeHandler::EndInvoke(srt::Object*) {}
AudioSettings::AudioConfigurationChangeHandler*
AudioSettings::AudioConfigurationChangeHandler::FromNativeFunction(NativeFunction function)
{
    return NativeHandler<AudioConfigurationChangeHandler, NativeAudioConfigurationTarget>(function);
}
void AudioSettings::NativeAudioConfigurationTarget::Invoke(bool deviceWasChanged)
{
    reinterpret_cast<AudioConfigurationChangeHandler::NativeFunction>(m_Function.value)(deviceWasChanged);
}

void AudioSettings::add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler)
{
    // The field is assigned only after AsHandler accepts the combined delegate, so a refused
    // handler leaves the earlier list in place.
    OnAudioConfigurationChanged = AsHandler<AudioConfigurationChangeHandler>(
        srt::Delegate::Combine(OnAudioConfigurationChanged, handler));
}

void AudioSettings::remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler)
{
    // Once the last handler is gone the field holds null again, and the null check in
    // InvokeOnAudioConfigurationChanged then skips the call.
    OnAudioConfigurationChanged = AsHandler<AudioConfigurationChangeHandler>(
        srt::Delegate::Remove(OnAudioConfigurationChanged, handler));
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    // The delegate is read once into a local. A handler that adds or removes handlers replaces the
    // static field, while this call carries on with the delegate it started with.
    if (AudioConfigurationChangeHandler* handlers = OnAudioConfigurationChanged)
        handlers->Invoke(deviceWasChanged);
}

// ---- Registration ----------------------------------------------------------------------------

void AudioClip::PCMReaderCallback::RegisterClass(srt::ClassBuilder<PCMReaderCallback>& c)
{
    RegisterAudioCallback(c);
}
void AudioClip::NativePCMReaderTarget::RegisterClass(srt::ClassBuilder<NativePCMReaderTarget>& c)
{
    RegisterNativeTarget(c);
}
void AudioClip::PCMSetPositionCallback::RegisterClass(srt::ClassBuilder<PCMSetPositionCallback>& c)
{
    RegisterAudioCallback(c);
}
void AudioClip::NativePCMSetPositionTarget::RegisterClass(srt::ClassBuilder<NativePCMSetPositionTarget>& c)
{
    RegisterNativeTarget(c);
}
void AudioSettings::AudioConfigurationChangeHandler::RegisterClass(
    srt::ClassBuilder<AudioConfigurationChangeHandler>& c)
{
    RegisterAudioCallback(c);
}
void AudioSettings::NativeAudioConfigurationTarget::RegisterClass(srt::ClassBuilder<NativeAudioConfigurationTarget>& c)
{
    RegisterNativeTarget(c);
}

void AudioClip::RegisterClass(srt::ClassBuilder<AudioClip>& c)
{
    c.extends<Object>();
    c.field<&AudioClip::m_PCMReaderCallback>("m_PCMReaderCallback", srt::Private);
    c.field<&AudioClip::m_PCMSetPositionCallback>("m_PCMSetPositionCallback", srt::Private);
    c.method<&AudioClip::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal", srt::Private);
    c.method<&AudioClip::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal", srt::Private);
}

void AudioSettings::RegisterClass(srt::ClassBuilder<AudioSettings>& c)
{
    c.flags(srt::TypeSealed);
    c.static_field<&AudioSettings::OnAudioConfigurationChanged>("OnAudioConfigurationChanged", srt::Private);
    c.method<&AudioSettings::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged");
    c.method<&AudioSettings::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged");
    c.method<&AudioSettings::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged");
}

// Play and PlayOneShot are overloaded, so their plain addresses would be ambiguous as template
// arguments. The casts to these pointer types pick one overload each.
void AudioSource::RegisterClass(srt::ClassBuilder<AudioSource>& c)
{
    using PlayDelayed = void (AudioSource::*)(uint64_t);
    using PlayNow = void (AudioSource::*)();
    using OneShotScaled = void (AudioSource::*)(AudioClip*, float);
    using OneShot = void (AudioSource::*)(AudioClip*);
    c.extends<Behaviour>();
    c.method<&AudioSource::get_volume>("get_volume");
    c.method<&AudioSource::set_volume>("set_volume");
    c.method<&AudioSource::set_pitch>("set_pitch");
    c.method<&AudioSource::get_clip>("get_clip");
    c.method<&AudioSource::set_clip>("set_clip");
    c.method<&AudioSource::get_isPlaying>("get_isPlaying");
    // Both overloads are registered under the name Play and differ only in their parameters: one
    // takes the delay, the other takes none.
    c.method<static_cast<PlayDelayed>(&AudioSource::Play)>("Play");
    c.method<static_cast<PlayNow>(&AudioSource::Play)>("Play");
    c.method<static_cast<OneShotScaled>(&AudioSource::PlayOneShot)>("PlayOneShot");
    c.method<static_cast<OneShot>(&AudioSource::PlayOneShot)>("PlayOneShot");
}
} // namespace KavelEngine

namespace kvapi
{
// Every class above has to be added here for the runtime to know it. Nested classes also name
// their enclosing class as the first template argument, which ties PCMReaderCallback to AudioClip.
void RegisterAudioTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<AudioClip>("KavelEngine", "AudioClip");
    image.add_nested<AudioClip, AudioClip::PCMReaderCallback>("PCMReaderCallback");
    image.add_nested<AudioClip, AudioClip::NativePCMReaderTarget>("NativePCMReaderTarget");
    image.add_nested<AudioClip, AudioClip::PCMSetPositionCallback>("PCMSetPositionCallback");
    image.add_nested<AudioClip, AudioClip::NativePCMSetPositionTarget>("NativePCMSetPositionTarget");
    image.add<AudioSettings>("KavelEngine", "AudioSettings");
    image.add_nested<AudioSettings, AudioSettings::AudioConfigurationChangeHandler>("AudioConfigurationChangeHandler");
    image.add_nested<AudioSettings, AudioSettings::NativeAudioConfigurationTarget>("NativeAudioConfigurationTarget");
    image.add<AudioSource>("KavelEngine", "AudioSource");
}
} // namespace kvapi
