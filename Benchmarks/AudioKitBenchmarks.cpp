// The audio kit's mixer: 64 playing 16-bit PCM channels mixed for 10 s of
// audio through the manual output, beside a plain loop that does the same
// work per output frame (16-bit to float, linear interpolation at the same
// rate ratio, the same gain and pan, accumulation into one stereo block) and
// copies each finished block into a ring on the C heap. The kit adds the
// group tree and the soundcard unit per block, not per sample.
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const int kChannels = 64;
const int kOutRate = 48000;
const int kSoundRate = 44100;
const int kSoundFrames = kSoundRate; // one second, looping
const unsigned int kBlock = 1024;
const int kBlocks = (10 * kOutRate + int(kBlock) - 1) / int(kBlock); // 10 s of audio
const float kPi = 3.14159265358979f;

float Volume(int c)
{
    return 0.25f + 0.5f * float(c) / kChannels;
}
float Pan(int c)
{
    return -0.9f + 1.8f * float(c) / (kChannels - 1);
}

// The 64 sound buffers, 16-bit mono, each its own tone.
std::vector<std::vector<int16_t>> Samples()
{
    std::vector<std::vector<int16_t>> all(kChannels);
    for (int c = 0; c < kChannels; ++c)
    {
        all[size_t(c)].resize(kSoundFrames);
        for (int i = 0; i < kSoundFrames; ++i)
            all[size_t(c)][size_t(i)] =
                int16_t(8000.0 * std::sin(2 * 3.14159265358979 * (110.0 + 7.0 * c) * i / kSoundRate));
    }
    return all;
}

struct KitMix
{
    FMOD::System* system = nullptr;
    std::vector<FMOD::Channel*> channels;

    explicit KitMix(const std::vector<std::vector<int16_t>>& samples)
    {
        FMOD::System_Create(&system);
        system->setOutput(FMOD_OUTPUTTYPE_MANUAL);
        system->setSoftwareFormat(kOutRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR);
        system->setSoftwareChannels(kChannels);
        system->setDSPBufferSize(kBlock, 4);
        system->init(kChannels, FMOD_INIT_NORMAL, nullptr);
        for (int c = 0; c < kChannels; ++c)
        {
            std::vector<float> f(samples[size_t(c)].size());
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = float(samples[size_t(c)][i]) / 32768.0f;
            const std::vector<uint8_t> wav = audiokit::WriteWav(f, 1, kSoundRate, FMOD_SOUND_FORMAT_PCM16);
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof info;
            info.length = static_cast<unsigned int>(wav.size());
            FMOD::Sound* sound = nullptr;
            system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL, &info,
                                &sound);
            FMOD::Channel* channel = nullptr;
            system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
            channel->setVolume(Volume(c));
            channel->setPan(Pan(c));
            channels.push_back(channel);
        }
    }
    ~KitMix() { system->release(); }

    void Restart()
    {
        for (FMOD::Channel* channel : channels)
        {
            channel->setPosition(0, FMOD_TIMEUNIT_PCM);
            channel->setPaused(false);
        }
    }
};

// The reference: the same buffers, positions, gains and block loop.
struct PlainMix
{
    const std::vector<std::vector<int16_t>>& samples;
    float gainL[kChannels], gainR[kChannels];
    double position[kChannels];
    float* block;
    float* ring;

    explicit PlainMix(const std::vector<std::vector<int16_t>>& s) : samples(s)
    {
        for (int c = 0; c < kChannels; ++c)
        {
            const float a = (Pan(c) + 1.0f) * kPi / 4.0f;
            gainL[c] = Volume(c) * std::cos(a);
            gainR[c] = Volume(c) * std::sin(a);
        }
        block = static_cast<float*>(std::aligned_alloc(64, kBlock * 2 * sizeof(float)));
        ring = static_cast<float*>(std::aligned_alloc(64, size_t(kBlocks) * kBlock * 2 * sizeof(float)));
    }
    ~PlainMix()
    {
        std::free(block);
        std::free(ring);
    }

    void Run()
    {
        const double step = double(kSoundRate) / kOutRate;
        for (int c = 0; c < kChannels; ++c)
            position[c] = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            std::memset(block, 0, kBlock * 2 * sizeof(float));
            for (int c = 0; c < kChannels; ++c)
            {
                const int16_t* data = samples[size_t(c)].data();
                double pos = position[c];
                for (unsigned int f = 0; f < kBlock; ++f)
                {
                    if (pos >= kSoundFrames)
                        pos = std::fmod(pos, double(kSoundFrames));
                    const uint32_t index = uint32_t(pos);
                    const uint32_t next = index + 1 >= uint32_t(kSoundFrames) ? 0 : index + 1;
                    const float frac = float(pos - double(index));
                    const float s0 = float(data[index]) * (1.0f / 32768.0f);
                    const float s1 = float(data[next]) * (1.0f / 32768.0f);
                    const float v = s0 + (s1 - s0) * frac;
                    block[f * 2] += v * gainL[c];
                    block[f * 2 + 1] += v * gainR[c];
                    pos += step;
                }
                position[c] = pos;
            }
            std::memcpy(ring + size_t(b) * kBlock * 2, block, kBlock * 2 * sizeof(float));
        }
    }
};

// The engine row's first block beside the reference's: the same mix.
bool SameMix(const std::vector<float>& kit, const float* plain)
{
    if (kit.size() != size_t(kBlocks) * kBlock * 2)
        return false;
    double energy = 0;
    for (size_t i = 0; i < kBlock * 2; ++i)
    {
        if (std::fabs(kit[i] - plain[i]) > 1e-4f)
            return false;
        energy += double(kit[i]) * kit[i];
    }
    return energy > 1.0;
}

void BM_AudioKitMix64Channels(benchmark::State& state)
{
    const auto samples = Samples();
    KitMix kit(samples);
    PlainMix plain(samples);
    plain.Run();
    for (auto _ : state)
    {
        kit.Restart();
        std::vector<float> out = AudioKitTest::Mix(kit.system, kBlocks);
        benchmark::DoNotOptimize(out.data());
        state.PauseTiming();
        if (!SameMix(out, plain.ring))
        {
            state.SkipWithError("the kit's mix differs from the reference's");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * int64_t(kBlock));
}

void BM_PlainMix64Channels(benchmark::State& state)
{
    const auto samples = Samples();
    PlainMix plain(samples);
    for (auto _ : state)
    {
        plain.Run();
        benchmark::DoNotOptimize(plain.ring);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * int64_t(kBlock));
}

// bench-target: BM_AudioKitMix64Channels <= 1.5x BM_PlainMix64Channels
BENCHMARK(BM_AudioKitMix64Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix64Channels)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
