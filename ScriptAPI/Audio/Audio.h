#pragma once

#include "Platform/ScriptRuntime/Corlib.h"
#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
// The wrapper of a sound asset, with the script callbacks of a clip whose
// samples a script makes.
struct AudioClip : Object
{
    KV_CLASS(AudioClip);

    // Fills the array with the next samples.
    struct PCMReaderCallback : srt::MulticastDelegate
    {
        KV_CLASS(PCMReaderCallback);
        void Invoke(srt::Array<float>* data);
        // The runtime has no worker for delegate calls: the handlers run at
        // once and the callback (when given) gets the array as the result.
        srt::Object* BeginInvoke(srt::Array<float>* data, srt::Delegate* callback, srt::Object* state);
        void EndInvoke(srt::Object* result);
        // A handler that calls a native function with the address of the
        // array's first sample (null for a null array).
        using NativeFunction = void (*)(float* data);
        static PCMReaderCallback* FromNativeFunction(NativeFunction function);
    };
    struct NativePCMReaderTarget : srt::Object
    {
        KV_CLASS(NativePCMReaderTarget);
        srt::IntPtr m_Function;
        void Invoke(srt::Array<float>* data);
    };

    // Moves the script's sample source to a position.
    struct PCMSetPositionCallback : srt::MulticastDelegate
    {
        KV_CLASS(PCMSetPositionCallback);
        void Invoke(int32_t position);
        // As the reader's; the result is the boxed position.
        srt::Object* BeginInvoke(int32_t position, srt::Delegate* callback, srt::Object* state);
        void EndInvoke(srt::Object* result);
        using NativeFunction = void (*)(int32_t position);
        static PCMSetPositionCallback* FromNativeFunction(NativeFunction function);
    };
    struct NativePCMSetPositionTarget : srt::Object
    {
        KV_CLASS(NativePCMSetPositionTarget);
        srt::IntPtr m_Function;
        void Invoke(int32_t position);
    };

    PCMReaderCallback* m_PCMReaderCallback;
    PCMSetPositionCallback* m_PCMSetPositionCallback;

    // The engine calls these when the clip needs samples or is repositioned;
    // each calls its callback only when one is set.
    void InvokePCMReaderCallback_Internal(srt::Array<float>* data);
    void InvokePCMSetPositionCallback_Internal(int32_t position);
};

// Process-wide audio settings as scripts see them.
struct AudioSettings : srt::Object
{
    KV_CLASS(AudioSettings);

    // Told whether the output device changed.
    struct AudioConfigurationChangeHandler : srt::MulticastDelegate
    {
        KV_CLASS(AudioConfigurationChangeHandler);
        void Invoke(bool deviceWasChanged);
        // As the clip's callbacks; the result is the boxed flag.
        srt::Object* BeginInvoke(bool deviceWasChanged, srt::Delegate* callback, srt::Object* state);
        void EndInvoke(srt::Object* result);
        using NativeFunction = void (*)(bool deviceWasChanged);
        static AudioConfigurationChangeHandler* FromNativeFunction(NativeFunction function);
    };
    struct NativeAudioConfigurationTarget : srt::Object
    {
        KV_CLASS(NativeAudioConfigurationTarget);
        srt::IntPtr m_Function;
        void Invoke(bool deviceWasChanged);
    };

    static inline AudioConfigurationChangeHandler* OnAudioConfigurationChanged = nullptr;
    static void add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler);
    static void remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler);
    // The engine calls it when the audio configuration changes; nothing
    // happens without handlers.
    static void InvokeOnAudioConfigurationChanged(bool deviceWasChanged);
};

// The wrapper of a component that plays clips from a point in the scene.
struct AudioSource : Behaviour
{
    KV_CLASS(AudioSource);

    float get_volume();
    void set_volume(float value);
    void set_pitch(float value);
    Ref<AudioClip> get_clip();
    void set_clip(AudioClip* value);
    bool get_isPlaying();
    // The delay counts samples at 44100 Hz.
    void Play(uint64_t delay);
    void Play();
    void PlayOneShot(AudioClip* clip, float volumeScale);
    void PlayOneShot(AudioClip* clip);
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterAudioTypes(srt::ImageBuilder& image);
} // namespace kvapi
