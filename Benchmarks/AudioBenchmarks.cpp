// The master DSP's block through the effect adapter (state lookup, clock
// refresh, the process function, the previous-tick bookkeeping) beside a
// direct call of a process function doing the same work (one addition to the
// clock, one copy of frames x channels floats) on the same 64-byte aligned
// C-heap buffers.
//
// And 1,000 small WAV sounds held in memory files, read through the kit's
// file callbacks: created, integrated, released and flushed through the sound
// manager, beside the same kit calls made directly on the same files
// (createSound with the same mode and creation info, retried without the bank
// suggestion as the manager does, getNumSubSounds, setUserData, release).
//
// And the per-frame parameters of 100 3D sources with two channels each
// beside a loop that, for the same 200 kit channels, reads the same world
// positions, evaluates the same three curves, works out velocity, distance,
// blend, spread, pan, room level and volume by the same formulas and makes
// the same kit calls; and a channel's buffered parameters applied when its
// kit channel arrives beside the same kit calls made directly.
#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Benchmarks/SystemAllocator.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const unsigned int kFrames = 1024;
const int kChannels = 2;
const int kSounds = 1000;

// Set by StartAudio before the benchmarks run and destroyed at the end of main. The benchmarks and
// the scene use it without a null check.
AudioManager* g_Manager = nullptr;

// The byte count is rounded up because aligned_alloc wants a multiple of the alignment: 3 floats
// are 12 bytes and become 64, while 2048 floats are 8192 bytes and stay so. The caller frees the
// result with std::free.
float* AlignedFloats(size_t count)
{
    return static_cast<float*>(std::aligned_alloc(64, (count * sizeof(float) + 63) / 64 * 64));
}

// ---------------------------------------------------------------- master DSP

// What the master DSP's process function does, called directly.
std::atomic<uint64_t> g_DirectTick{0};
int DirectProcess(std::atomic<uint64_t>& tick, const float* in, float* out, unsigned int length, int channels)
{
    tick.fetch_add(length, std::memory_order_relaxed);
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(channels));
    return 0;
}

// Fetches the read callback from the effect state stored as the DSP's user data and calls it
// directly, so no mixer run is part of the timing. The callback finds its DSP through the instance
// field, the one field of the state that is filled in here.
void BM_MasterDSPBlockThroughAdapter(benchmark::State& state)
{
    FMOD::DSP* dsp = g_Manager->GetMasterDSP();
    void* userData = nullptr;
    dsp->getUserData(&userData);
    FMOD_DSP_READCALLBACK read = static_cast<AudioEffectState*>(userData)->wrapper->GetDescription().read;
    FMOD_DSP_STATE dspState{};
    dspState.instance = reinterpret_cast<FMOD_DSP*>(dsp);
    float* in = AlignedFloats(kFrames * kChannels);
    float* out = AlignedFloats(kFrames * kChannels);
    // A rising ramp makes the samples differ, so the memcmp after the loop notices frames that
    // were dropped or put in the wrong place. A constant signal would hide that.
    for (unsigned int i = 0; i < kFrames * kChannels; ++i)
        in[i] = static_cast<float>(i) * 0.001f;
    AudioHostClock& clock = GetAudioHostClock();
    // The clock is shared and keeps its value between runs of this function, so only the
    // difference is checked. 10 iterations must advance it by 10 x 1024 = 10240 ticks.
    const uint64_t before = clock.dspTick.load();
    for (auto _ : state)
    {
        read(&dspState, in, out, kFrames, kChannels, kChannels);
        benchmark::DoNotOptimize(out);
    }
    const uint64_t advanced = clock.dspTick.load() - before;
    if (advanced != state.iterations() * kFrames || std::memcmp(in, out, kFrames * kChannels * sizeof(float)) != 0)
        state.SkipWithError("the master DSP did not pass its blocks");
    std::free(in);
    std::free(out);
}
BENCHMARK(BM_MasterDSPBlockThroughAdapter);

void BM_MasterDSPBlockDirect(benchmark::State& state)
{
    float* in = AlignedFloats(kFrames * kChannels);
    float* out = AlignedFloats(kFrames * kChannels);
    for (unsigned int i = 0; i < kFrames * kChannels; ++i)
        in[i] = static_cast<float>(i) * 0.001f;
    // This counter also lives on between runs, so the check below works on the difference, as in
    // the adapter row.
    const uint64_t before = g_DirectTick.load();
    for (auto _ : state)
    {
        DirectProcess(g_DirectTick, in, out, kFrames, kChannels);
        benchmark::DoNotOptimize(out);
    }
    if (g_DirectTick.load() - before != state.iterations() * kFrames ||
        std::memcmp(in, out, kFrames * kChannels * sizeof(float)) != 0)
        state.SkipWithError("the reference did not pass its blocks");
    std::free(in);
    std::free(out);
}
BENCHMARK(BM_MasterDSPBlockDirect);
// bench-target: BM_MasterDSPBlockThroughAdapter <= 1.2x BM_MasterDSPBlockDirect

// ---------------------------------------------------------------- sounds

std::vector<std::string, sys::Allocator<std::string>> g_Paths;
// Filled once by WriteSoundFiles and then only read by both sound rows. The first entry also
// supplies the clip of SourceScene, so it must be filled before that scene is built.
std::vector<StreamedResource> g_Resources;

// Writes mono 16-bit files of 480 samples at 48000 Hz, 10 ms each. The level is constant within a
// file and repeats after 100 files: sound 0 holds 0, sound 99 and sound 199 hold 0.099. The memory
// file system must be mounted before this runs, as the paths begin with mem:/.
void WriteSoundFiles()
{
    for (int i = 0; i < kSounds; ++i)
    {
        std::vector<float> samples(480, 0.001f * static_cast<float>(i % 100));
        const std::vector<uint8_t> wav = audiokit::WriteWav(samples, 1, 48000, FMOD_SOUND_FORMAT_PCM16);
        const std::string path = "mem:/sound" + std::to_string(i) + ".wav";
        WriteBytesToFile(wav.data(), wav.size(), path.c_str());
        g_Paths.push_back(path);
        StreamedResource resource;
        resource.m_Source = path;
        resource.m_Size = wav.size();
        g_Resources.push_back(resource);
    }
}

// One iteration takes a handle for each resource, checks it, drops the handles and flushes. The
// handles stay in the vector until the whole batch exists, so 1000 sounds are alive together, as
// they are in the direct row.
void BM_SoundManager1000Sounds(benchmark::State& state)
{
    SoundManager* sounds = g_Manager->GetSoundManager();
    std::vector<SoundHandle> handles;
    handles.reserve(kSounds);
    bool allLoaded = true;
    for (auto _ : state)
    {
        for (const StreamedResource& resource : g_Resources)
            handles.push_back(sounds->GetHandle(resource, -1, FMOD_2D, 0, nullptr, false));
        // The state is read once with no waiting, so a sound that is still loading at this point
        // counts as a failure. The flag is kept across iterations, and one miss fails the run.
        for (const SoundHandle& handle : handles)
            allLoaded = allLoaded && handle.GetLoadState() == SoundHandle::kLoadStateLoaded;
        // Dropping the handles has to come before the flush, since a sound still held by a handle
        // is in use. After both steps the manager's loaded and disposed lists must be empty, which
        // the check below the loop confirms.
        handles.clear();
        sounds->FlushDisposedSounds();
    }
    if (!allLoaded || !sounds->GetLoaded().empty() || !sounds->GetDisposed().empty())
        state.SkipWithError("the sound manager did not load and release every sound");
    state.SetItemsProcessed(state.iterations() * kSounds);
}
BENCHMARK(BM_SoundManager1000Sounds)->Unit(benchmark::kMillisecond);

void BM_DirectKit1000Sounds(benchmark::State& state)
{
    FMOD::System* system = g_Manager->GetFMODSystem();
    std::vector<FMOD::Sound*, sys::Allocator<FMOD::Sound*>> created;
    created.reserve(kSounds);
    // One object serves as user data for the whole batch. It is declared outside the loop so that
    // it outlives the sounds that point to it.
    SoundUserDataGeneric userData;
    bool allMade = true;
    for (auto _ : state)
    {
        for (const StreamedResource& resource : g_Resources)
        {
            FMOD_CREATESOUNDEXINFO info;
            // The structure is zeroed so that unused fields mean their defaults, and cbsize must
            // hold its size for the kit to accept it.
            std::memset(&info, 0, sizeof(info));
            info.cbsize = sizeof(info);
            info.length = static_cast<unsigned int>(resource.m_Size);
            info.suggestedsoundtype = FMOD_SOUND_TYPE_SOUNDBANK;
            info.userdata = &userData;
            FMOD::Sound* sound = nullptr;
            // The files are WAV, so the bank suggestion can end in a format error. Only that error
            // leads to a second attempt with the type left open; another failure is kept in result
            // and clears allMade.
            FMOD_RESULT result = system->createSound(resource.m_Source.c_str(), FMOD_2D, &info, &sound);
            if (result == FMOD_ERR_FORMAT)
            {
                info.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
                result = system->createSound(resource.m_Source.c_str(), FMOD_2D, &info, &sound);
            }
            int subSounds = 0;
            sound->getNumSubSounds(&subSounds);
            // User data goes on the sound that would be played: the first subsound if there is
            // one, otherwise the sound itself. Only the outer sound is stored for release.
            FMOD::Sound* playable = sound;
            if (subSounds >= 1)
                sound->getSubSound(0, &playable);
            playable->setUserData(&userData);
            allMade = allMade && result == FMOD_OK;
            created.push_back(sound);
        }
        for (FMOD::Sound* sound : created)
            sound->release();
        created.clear();
    }
    if (!allMade)
        state.SkipWithError("the reference did not make every sound");
    state.SetItemsProcessed(state.iterations() * kSounds);
}
BENCHMARK(BM_DirectKit1000Sounds)->Unit(benchmark::kMillisecond);
// bench-target: BM_SoundManager1000Sounds <= 1.5x BM_DirectKit1000Sounds

bool StartAudio()
{
    g_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
    g_Manager->ResetToDefaults();
    SetManagerInContext(ManagerContext::kAudioManager, g_Manager);
    // The no-sound output mixes only when asked: the system is made, set to
    // it and then started.
    AudioKitTest::InjectResult("System::getNumDrivers", 1, FMOD_ERR_INTERNAL);
    // The return value of this first call is ignored on purpose, because the injected driver error
    // is expected to disturb it. What counts is that the system exists afterwards, so that its
    // output can be changed; the second call decides whether audio has started.
    g_Manager->InitFMOD();
    if (g_Manager->GetFMODSystem() == nullptr)
        return false;
    g_Manager->GetFMODSystem()->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    return g_Manager->InitFMOD();
}

// ---------------------------------------------------------------- source parameters

const int kSources = 100;

// A listener fixed at the origin, so a source's distance is simply the length of its position. The
// direct row uses the same origin, and both must change together.
class BenchListener : public AudioListenerLink
{
public:
    void AudioFixedUpdate() override {}
    void AudioUpdate() override {}
    void ReapplyFilters() override {}
    Vector3f GetLastPosition() const override { return Vector3f(0.0f, 0.0f, 0.0f); }
};

// Replaces the curve's keys with two, at 0 and at 1. The curves are read at distance / maximum
// distance, so first applies at the listener and last at the maximum distance. The cache is
// invalidated last, once the new keys are in place.
void SetBenchCurve(AnimationCurve& curve, float first, float last)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    curve.AddKey(AnimationCurve::Keyframe(0.0f, first));
    curve.AddKey(AnimationCurve::Keyframe(1.0f, last));
    curve.InvalidateCache();
}

// The scene shared by the source and channel rows: one clip, and 100 sources that each play it on
// a looping main channel and a one-shot channel. It is built on first use and needs a started
// g_Manager and filled g_Resources.
struct SourceScene
{
    BenchListener listener;
    AudioClip* clip = nullptr;
    std::vector<GameObject*> gameObjects;
    std::vector<AudioSource*> sources;

    SourceScene()
    {
        clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
        clip->SetResource(g_Resources[0]);
        clip->m_LoadType = SampleClip::kDecompressOnLoad;
        clip->ReloadSound();
        g_Manager->AddAudioListener(listener);
        for (int i = 0; i < kSources; ++i)
        {
            GameObject* gameObject = MakeActiveGameObject();
            // A grid of 10 by 10 at height 1: source 37 stands at (7, 1, 3). The farthest, at (9,
            // 1, 9), is about 12.8 from the listener, so with a maximum distance of 100 the curves
            // are read only up to about 0.13.
            gameObject->QueryTransform()->SetPosition(Vector3f(static_cast<float>(i % 10), 1.0f, static_cast<float>(i / 10)));
            AudioSource* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
            source->ResetToDefaults();
            // Keeps waking from starting playback, so the main channel comes from the explicit
            // Play below. The clip, loop flag and curves are set before that call.
            source->SetPlayOnAwake(false);
            source->SetAudioClip(clip);
            source->SetLoop(true);
            // The curves and this distance are repeated as plain values in
            // BM_DirectSourceParameters. A change here must be made there too, or the rows no
            // longer do the same work.
            source->SetMaxDistance(100.0f);
            SetBenchCurve(source->GetPanLevelCustomCurve(), 1.0f, 0.5f);
            SetBenchCurve(source->GetSpreadCustomCurve(), 0.1f, 0.3f);
            SetBenchCurve(source->GetReverbZoneMixCustomCurve(), 1.0f, 0.2f);
            gameObject->AddComponentInternal(source);
            source->AwakeAfterLoad(4);
            source->Play();
            // Gives the source its second channel. The 0.5 volume scale reappears as scales[0] in
            // the direct row.
            source->PlayOneShot(*clip, 0.5f);
            gameObjects.push_back(gameObject);
            sources.push_back(source);
        }
        // Both managers are updated once before the scene is handed out. The direct row takes the
        // kit channel of both channels of each source without a null check, so they must be there
        // when this constructor returns.
        g_Manager->Update();
        g_Manager->GetSoundManager()->Update();
    }
    ~SourceScene()
    {
        // Playback stops before the objects are destroyed, and the clip goes last because the
        // sources play it. The manager was given the listener by reference, so it is removed
        // before this scene's memory goes away.
        for (AudioSource* source : sources)
            source->Stop(true);
        DestroyGameObjects(gameObjects);
        g_Manager->RemoveAudioListener(listener);
        clip->UnloadSound();
        DestroySingleObject(clip);
    }
};
LazyFixture<SourceScene> g_SourceScene;

// Moves every source a little so that the velocity is not zero.
void MoveSources(SourceScene& scene, float step)
{
    // The step is added to the current position. The callers flip its sign on each iteration, so a
    // source at x = 3 goes to about 2.99 and back to 3 instead of drifting out of range during a
    // long run.
    for (GameObject* gameObject : scene.gameObjects)
    {
        Transform* transform = gameObject->QueryTransform();
        Vector3f position = transform->GetPosition();
        position.x += step;
        transform->SetPosition(position);
    }
}

void BM_SourceUpdateParameters(benchmark::State& state)
{
    SourceScene& scene = g_SourceScene.Get();
    float step = 0.01f;
    for (auto _ : state)
    {
        step = -step;
        MoveSources(scene, step);
        // UpdateParameters is called directly, so the time measured is that of the sources and
        // their channels, plus the moves, and not of a whole manager update. The direct row pays
        // for the same moves.
        for (AudioSource* source : scene.sources)
            source->UpdateParameters();
    }
    // Each channel went where its source is.
    bool placed = true;
    for (AudioSource* source : scene.sources)
    {
        const Vector3f position = source->GetGameObjectPtr()->QueryTransform()->GetPosition();
        // Exact comparison of floats is fine here, as the position is handed on and not computed
        // again. A missing channel counts as not placed.
        for (SoundChannelInstance* channel : {source->GetMainChannel(), source->GetOneShotChannel(0)})
            placed = placed && channel != nullptr && channel->GetParameters().position.x == position.x;
    }
    if (!placed)
        state.SkipWithError("the sources did not place their channels");
    state.SetItemsProcessed(state.iterations() * kSources * 2);
}
BENCHMARK(BM_SourceUpdateParameters);

// The same per-channel work made directly on the kit channels.
struct DirectSource
{
    // Transform and kit channels are borrowed from the scene; the curves are own copies built from
    // the same keys, so reading them leaves the engine's curves alone. In both arrays index 0 is
    // the one-shot channel and index 1 the main one.
    Transform* transform;
    FMOD::Channel* channels[2];
    float scales[2];
    AnimationCurve panLevel;
    AnimationCurve spread;
    AnimationCurve reverbMix;
    Vector3f lastPosition;
};

void BM_DirectSourceParameters(benchmark::State& state)
{
    SourceScene& scene = g_SourceScene.Get();
    std::vector<DirectSource, sys::Allocator<DirectSource>> direct;
    direct.reserve(kSources);
    for (AudioSource* source : scene.sources)
    {
        DirectSource d;
        d.transform = source->GetGameObjectPtr()->QueryTransform();
        d.channels[0] = source->GetOneShotChannel(0)->GetFMODChannel();
        d.channels[1] = source->GetMainChannel()->GetFMODChannel();
        d.scales[0] = 0.5f;
        d.scales[1] = 1.0f;
        SetBenchCurve(d.panLevel, 1.0f, 0.5f);
        SetBenchCurve(d.spread, 0.1f, 0.3f);
        SetBenchCurve(d.reverbMix, 1.0f, 0.2f);
        // Starts at the current position, so the first velocity is one small step and not a jump
        // from the origin.
        d.lastPosition = d.transform->GetPosition();
        direct.push_back(d);
    }
    const float maxDistance = 100.0f;
    // With a factor of 1 the velocity equals the distance moved since the last iteration, about
    // 0.01 along x.
    const float invDeltaTime = 1.0f;
    const Vector3f listener(0.0f, 0.0f, 0.0f);
    float step = 0.01f;
    int applied = 0;
    for (auto _ : state)
    {
        step = -step;
        MoveSources(scene, step);
        for (DirectSource& d : direct)
        {
            const Vector3f position = d.transform->GetPosition();
            const Vector3f velocity = (position - d.lastPosition) * invDeltaTime;
            const FMOD_VECTOR pos{position.x, position.y, position.z};
            const FMOD_VECTOR vel{velocity.x, velocity.y, velocity.z};
            for (FMOD::Channel* channel : d.channels)
            {
                bool playing = false;
                // Only the result code matters, not the playing flag. A channel whose handle has
                // expired is skipped and not counted, so the total after the loop comes out short
                // and the run is reported as failed.
                if (channel->isPlaying(&playing) == FMOD_ERR_INVALID_HANDLE)
                    continue;
                channel->set3DAttributes(&pos, &vel);
                const float distance = Magnitude(position - listener);
                const float blend = std::clamp(d.panLevel.Evaluate(distance / maxDistance), 0.0f, 1.0f);
                const float spread = d.spread.Evaluate(distance / maxDistance);
                // The curve's 0 to 1 becomes 0 to 360 degrees, with values outside held at the
                // ends: 0.1 gives 36 degrees and 0.3 gives 108.
                const float degrees = spread < 0.0f ? 0.0f : spread > 1.0f ? 360.0f : spread * 360.0f;
                channel->set3DPanLevel(blend);
                channel->set3DSpread(degrees);
                channel->setPan(0.0f);
                const float mix = std::clamp(d.reverbMix.Evaluate(distance / maxDistance), 0.0f, 1.1f);
                FMOD_REVERB_CHANNELPROPERTIES props{};
                // The current properties are read first, so that only Room changes and the other
                // fields go back as they were.
                channel->getReverbProperties(&props);
                // Hundredths of a decibel: a mix of 1 gives 0, 0.1 gives -2000, and the clamped
                // maximum of 1.1 gives 1000 through the linear branch. Zero gets the floor of
                // -10000 on its own branch, which keeps it away from the logarithm.
                props.Room = mix > 1.0f   ? static_cast<int>((mix - 1.0f) * 10000.0f)
                             : mix > 0.0f ? static_cast<int>(2000.0f * std::log10(mix))
                                          : -10000;
                channel->setReverbProperties(&props);
                ++applied;
            }
            // Stored after the loop over both channels, so they share one velocity.
            d.lastPosition = position;
            for (int i = 0; i < 2; ++i)
                d.channels[i]->setVolume(1.0f * d.scales[i]);
        }
    }
    // Two channels per source must have been handled in each iteration: 200 for one iteration,
    // 2000 for ten. A single skipped channel fails the run.
    if (applied != state.iterations() * kSources * 2)
        state.SkipWithError("the reference did not update every channel");
    state.SetItemsProcessed(state.iterations() * kSources * 2);
}
BENCHMARK(BM_DirectSourceParameters);
// bench-target: BM_SourceUpdateParameters <= 1.5x BM_DirectSourceParameters

// ---------------------------------------------------------------- buffered parameters

// Every one of the fifteen buffered values set while the channel waits.
void BufferAllChannelParameters(SoundChannelInstance& channel, FMOD::ChannelGroup* group, float value)
{
    // The value is different on each call and goes into the x of the position. The caller compares
    // that x afterwards, which shows that the latest values arrived and not those of an earlier
    // round.
    const FMOD_VECTOR position{value, 0.0f, 1.0f};
    const FMOD_VECTOR velocity{0.0f, value, 0.0f};
    FMOD_REVERB_CHANNELPROPERTIES reverb{0, -100, 0};
    channel.setMute(false);
    channel.SetLoop(true);
    channel.SetPositionPCM(0);
    channel.setChannelGroup(group);
    channel.setPriority(128);
    channel.setReverbProperties(&reverb);
    channel.setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 0);
    channel.setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0xFFFFFFFFu, 0xFFFFFFFFu);
    channel.setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0xFFFFFFFFu, 0xFFFFFFFFu);
    channel.setPan(0.25f);
    channel.set3DAttributes(&position, &velocity);
    channel.set3DDopplerLevel(1.0f);
    channel.set3DMinMaxDistance(1.0f, 100.0f);
    channel.set3DPanLevel(0.5f);
    channel.set3DSpread(90.0f);
}

// Starts the sound paused, so nothing is heard or used up while the parameters are timed. The
// result is null if the kit could not play it; otherwise the caller has to stop the channel.
FMOD::Channel* PlayBenchChannel(FMOD::Sound* sound)
{
    FMOD::Channel* kit = nullptr;
    g_Manager->GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, sound, true, &kit);
    return kit;
}

void BM_ChannelApplyBufferedParameters(benchmark::State& state)
{
    SourceScene& scene = g_SourceScene.Get();
    FMOD::Sound* sound = scene.clip->GetSoundHandle()->GetSound();
    FMOD::Channel* kit = PlayBenchChannel(sound);
    // Made with an empty sound handle, since the kit channel is attached by hand in the loop. This
    // function owns the instance and deletes it at the end.
    SoundChannel channel = CreateSoundChannel(SoundHandle(), true);
    FMOD::ChannelGroup* group = g_Manager->GetChannelGroup_FX_UseVolume();
    float value = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        // Waiting again: every setter only buffers; attaching applies them.
        channel->SetFMODChannel(nullptr);
        BufferAllChannelParameters(*channel.Get(), group, value);
        channel->SetFMODChannel(kit);
    }
    // Read before the detach below, while the state left by the last attach is still in place.
    // Nothing may be pending, and x must be the last value sent.
    const bool applied = !channel->GetParameters().anyPending && channel->GetParameters().position.x == value;
    // Order matters: the instance is detached, then deleted, and the kit channel's user data is
    // cleared before the stop, so that stopping cannot lead back to the deleted instance.
    channel->SetFMODChannel(nullptr);
    KavelDelete(channel.Get(), kMemAudio);
    kit->setUserData(nullptr);
    kit->stop();
    if (!applied)
        state.SkipWithError("the channel did not apply its parameters");
}
BENCHMARK(BM_ChannelApplyBufferedParameters);

void BM_DirectChannelParameters(benchmark::State& state)
{
    SourceScene& scene = g_SourceScene.Get();
    FMOD::Sound* sound = scene.clip->GetSoundHandle()->GetSound();
    FMOD::Channel* kit = PlayBenchChannel(sound);
    FMOD::ChannelGroup* group = g_Manager->GetChannelGroup_FX_UseVolume();
    SoundUserDataGeneric userData;
    float value = 0.0f;
    float frequency = 0.0f;
    for (auto _ : state)
    {
        value += 1.0f;
        const FMOD_VECTOR position{value, 0.0f, 1.0f};
        const FMOD_VECTOR velocity{0.0f, value, 0.0f};
        FMOD_REVERB_CHANNELPROPERTIES reverb{0, -100, 0};
        // Attaching: user data, callback, base frequency.
        kit->setUserData(&userData);
        kit->setCallback(nullptr);
        // The frequency read here is written back unchanged at the end of the iteration, so the
        // pitch stays the same however many iterations run.
        kit->getFrequency(&frequency);
        // The fifteen values, then volume, frequency and pause.
        kit->setMute(false);
        kit->setMode(FMOD_LOOP_NORMAL);
        kit->setPosition(0, FMOD_TIMEUNIT_PCM);
        kit->setChannelGroup(group);
        kit->setPriority(128);
        kit->setReverbProperties(&reverb);
        kit->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 0);
        kit->setDelay(FMOD_DELAYTYPE_DSPCLOCK_END, 0xFFFFFFFFu, 0xFFFFFFFFu);
        kit->setDelay(FMOD_DELAYTYPE_DSPCLOCK_PAUSE, 0xFFFFFFFFu, 0xFFFFFFFFu);
        kit->setPan(0.25f);
        kit->set3DAttributes(&position, &velocity);
        kit->set3DDopplerLevel(1.0f);
        kit->set3DMinMaxDistance(1.0f, 100.0f);
        kit->set3DPanLevel(0.5f);
        kit->set3DSpread(90.0f);
        kit->setVolume(1.0f);
        kit->setFrequency(frequency);
        kit->setPaused(true);
    }
    // The channel is paused throughout, so the playing flag is not used; an OK result shows that
    // the handle is still valid. The user data points to a local object and is therefore cleared
    // before the stop.
    bool playing = false;
    const bool alive = kit->isPlaying(&playing) == FMOD_OK;
    kit->setUserData(nullptr);
    kit->stop();
    if (!alive)
        state.SkipWithError("the reference lost its channel");
}
BENCHMARK(BM_DirectChannelParameters);
// bench-target: BM_ChannelApplyBufferedParameters <= 1.3x BM_DirectChannelParameters
} // namespace

// Setup goes from the object model to the file system, then audio, then the sound files, as each
// step needs those before it. The result of the benchmarks is kept until teardown is done and
// becomes the exit code: 0 if they ran, 1 if not.
int main(int argc, char** argv)
{
    StartObjectModel({{AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr},
                      {AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr},
                      {SampleClip::kClassID, &SampleClip::RegisterClass, nullptr, nullptr},
                      {AudioClip::kClassID, &AudioClip::RegisterClass, nullptr, nullptr},
                      {AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass,
                       &AudioSource::CleanupClass}});
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    if (!StartAudio())
        return 1;
    WriteSoundFiles();

    const bool ran = RunBenchmarks(argc, argv);

    // The scene goes first because its destructor still calls g_Manager. The context entry is
    // cleared next, so it does not point at a destroyed manager, and the file system stays until
    // the manager and its sounds are gone.
    g_SourceScene.Reset();
    SetManagerInContext(ManagerContext::kAudioManager, nullptr);
    DestroySingleObject(g_Manager);
    g_Resources.clear();
    DestroyFileSystem();
    StopObjectModel();
    return ran ? 0 : 1;
}
