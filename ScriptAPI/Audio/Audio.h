#pragma once

#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Ref.h"

#include <cstdint>

namespace KavelEngine
{
// The wrapper of a sound asset.
struct AudioClip : Object
{
    KV_CLASS(AudioClip);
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
