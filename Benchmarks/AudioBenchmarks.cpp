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
#include "Benchmarks/SystemAllocator.h"
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Misc/RuntimeStatic.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/ManagerContext.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
const unsigned int kFrames = 1024;
const int kChannels = 2;
const int kSounds = 1000;

AudioManager* g_Manager = nullptr;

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
    for (unsigned int i = 0; i < kFrames * kChannels; ++i)
        in[i] = static_cast<float>(i) * 0.001f;
    AudioHostClock& clock = GetAudioHostClock();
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
std::vector<StreamedResource> g_Resources;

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
        for (const SoundHandle& handle : handles)
            allLoaded = allLoaded && handle.GetLoadState() == SoundHandle::kLoadStateLoaded;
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
    SoundUserDataGeneric userData;
    bool allMade = true;
    for (auto _ : state)
    {
        for (const StreamedResource& resource : g_Resources)
        {
            FMOD_CREATESOUNDEXINFO info;
            std::memset(&info, 0, sizeof(info));
            info.cbsize = sizeof(info);
            info.length = static_cast<unsigned int>(resource.m_Size);
            info.suggestedsoundtype = FMOD_SOUND_TYPE_SOUNDBANK;
            info.userdata = &userData;
            FMOD::Sound* sound = nullptr;
            FMOD_RESULT result = system->createSound(resource.m_Source.c_str(), FMOD_2D, &info, &sound);
            if (result == FMOD_ERR_FORMAT)
            {
                info.suggestedsoundtype = FMOD_SOUND_TYPE_UNKNOWN;
                result = system->createSound(resource.m_Source.c_str(), FMOD_2D, &info, &sound);
            }
            int subSounds = 0;
            sound->getNumSubSounds(&subSounds);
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
    RegisterClassCallbacks(AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    g_Manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
    g_Manager->ResetToDefaults();
    SetManagerInContext(ManagerContext::kAudioManager, g_Manager);
    // The no-sound output mixes only when asked: the system is made, set to
    // it and then started.
    AudioKitTest::InjectResult("System::getNumDrivers", 1, FMOD_ERR_INTERNAL);
    g_Manager->InitFMOD();
    if (g_Manager->GetFMODSystem() == nullptr)
        return false;
    g_Manager->GetFMODSystem()->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    return g_Manager->InitFMOD();
}
} // namespace

int main(int argc, char** argv)
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    RuntimeStaticRegistry::InitializeAll();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    if (!StartAudio())
        return 1;
    WriteSoundFiles();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    SetManagerInContext(ManagerContext::kAudioManager, nullptr);
    DestroySingleObject(g_Manager);
    g_Resources.clear();
    Object::CleanupAllClasses();
    DestroyFileSystem();
    RuntimeStaticRegistry::CleanupAll();
    GetMemoryManager().ThreadCleanup();
    return 0;
}
