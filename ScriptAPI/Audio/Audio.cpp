#include "ScriptAPI/Audio/Audio.h"

#include "ScriptAPI/Core/Binding.h"

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;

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

void AudioSource::Play(uint64_t delay)
{
    KV_BINDING(void(ScriptingObject*, uint64_t), "KavelEngine.AudioSource::Play(System.UInt64)")
    (ToBinding(this), delay);
}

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

void AudioSource::PlayOneShot(AudioClip* clip)
{
    PlayOneShot(clip, 1.0f);
}

void AudioClip::RegisterClass(srt::ClassBuilder<AudioClip>& c)
{
    c.extends<Object>();
}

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
    c.method<static_cast<PlayDelayed>(&AudioSource::Play)>("Play");
    c.method<static_cast<PlayNow>(&AudioSource::Play)>("Play");
    c.method<static_cast<OneShotScaled>(&AudioSource::PlayOneShot)>("PlayOneShot");
    c.method<static_cast<OneShot>(&AudioSource::PlayOneShot)>("PlayOneShot");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterAudioTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add<AudioClip>("KavelEngine", "AudioClip");
    image.add<AudioSource>("KavelEngine", "AudioSource");
}
} // namespace kvapi
