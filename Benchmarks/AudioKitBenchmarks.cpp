// The audio kit's mixer: 64 playing 16-bit PCM channels mixed for 10 s of
// audio through the manual output, beside a plain loop that does the same
// work per output frame (16-bit to float, linear interpolation at the same
// rate ratio, the same gain and pan, accumulation into one stereo block) and
// copies each finished block into a ring on the C heap. The kit adds the
// group tree and the soundcard unit per block, not per sample.
//
// And the kit's stream decoding of one Ogg Vorbis file, its fill step driven
// through the test API until the file ends, beside ov_read_float on the same
// file with the same interleaving copy into a buffer of the same size.
#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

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
// Each sound lasts one second at its own rate, so the loop point is crossed several times during a
// run and the wrapping is part of what is measured.
const int kSoundFrames = kSoundRate; // one second, looping
const unsigned int kBlock = 1024;
// Rounds up to whole blocks: (480000 + 1023) / 1024 is 469 blocks, or 480256 frames, slightly more
// than 10 s.
const int kBlocks = (10 * kOutRate + int(kBlock) - 1) / int(kBlock); // 10 s of audio
const float kPi = 3.14159265358979f;

// Runs from 0.25 for channel 0 to about 0.74 for channel 63. KitMix and PlainMix both take their
// levels from here and from Pan, so a change reaches both sides.
float Volume(int c)
{
    return 0.25f + 0.5f * float(c) / kChannels;
}
// Dividing by kChannels - 1 makes the ends exact: channel 0 sits at -0.9 and channel 63 at 0.9.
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
        // The tones step by 7 Hz from 110 Hz to 551 Hz. Being whole numbers of hertz over a
        // one-second buffer, they complete whole cycles, so looping causes no jump in the wave.
        for (int i = 0; i < kSoundFrames; ++i)
            all[size_t(c)][size_t(i)] =
                int16_t(8000.0 * std::sin(2 * 3.14159265358979 * (110.0 + 7.0 * c) * i / kSoundRate));
    }
    return all;
}

// Owns the FMOD system; the channels are handles that belong to it and are invalid once the
// destructor has released it. They are created paused, so Restart has to run before a mix yields
// sound.
struct KitMix
{
    FMOD::System* system = nullptr;
    std::vector<FMOD::Channel*> channels;

    explicit KitMix(const std::vector<std::vector<int16_t>>& samples)
    {
        FMOD::System_Create(&system);
        // The output, format, channel count and block size are chosen before init, which fixes
        // them. The linear resampler and the 1024-frame block match what PlainMix does by hand.
        system->setOutput(FMOD_OUTPUTTYPE_MANUAL);
        system->setSoftwareFormat(kOutRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR);
        system->setSoftwareChannels(kChannels);
        system->setDSPBufferSize(kBlock, 4);
        system->init(kChannels, FMOD_INIT_NORMAL, nullptr);
        for (int c = 0; c < kChannels; ++c)
        {
            std::vector<float> f(samples[size_t(c)].size());
            // Dividing by 32768 is the same scale PlainMix applies to the raw samples.
            for (size_t i = 0; i < f.size(); ++i)
                f[i] = float(samples[size_t(c)][i]) / 32768.0f;
            const std::vector<uint8_t> wav = audiokit::WriteWav(f, 1, kSoundRate, FMOD_SOUND_FORMAT_PCM16);
            FMOD_CREATESOUNDEXINFO info = {};
            info.cbsize = sizeof info;
            info.length = static_cast<unsigned int>(wav.size());
            FMOD::Sound* sound = nullptr;
            // FMOD_OPENMEMORY makes FMOD take its own copy of the data, so wav may go out of scope
            // at the end of this pass. The length in info is required because a bare pointer
            // carries no size.
            system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY | FMOD_LOOP_NORMAL, &info,
                                &sound);
            FMOD::Channel* channel = nullptr;
            // Starting paused lets the volume and pan be set before a sample is mixed.
            system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel);
            channel->setVolume(Volume(c));
            channel->setPan(Pan(c));
            channels.push_back(channel);
        }
    }
    ~KitMix() { system->release(); }

    // Rewinds each channel before unpausing it, so every iteration mixes the same audio from frame
    // 0, as PlainMix::Run does by zeroing its positions.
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
    // Held by reference, so the caller's buffers must outlive this object.
    const std::vector<std::vector<int16_t>>& samples;
    float gainL[kChannels], gainR[kChannels];
    double position[kChannels];
    float* block;
    float* ring;

    explicit PlainMix(const std::vector<std::vector<int16_t>>& s) : samples(s)
    {
        for (int c = 0; c < kChannels; ++c)
        {
            // Equal-power panning: pan -1 maps to angle 0 and 1 to a right angle. A centred sound
            // would get about 0.707 of its volume on each side, and the squares of the two gains
            // add up to the volume squared.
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
        // Each output frame advances 44100 / 48000 = 0.91875 source samples.
        const double step = double(kSoundRate) / kOutRate;
        for (int c = 0; c < kChannels; ++c)
            position[c] = 0;
        for (int b = 0; b < kBlocks; ++b)
        {
            // Channels are added into the block, so it has to start from silence each time.
            std::memset(block, 0, kBlock * 2 * sizeof(float));
            for (int c = 0; c < kChannels; ++c)
            {
                const int16_t* data = samples[size_t(c)].data();
                double pos = position[c];
                for (unsigned int f = 0; f < kBlock; ++f)
                {
                    // fmod keeps the fraction across the loop point: 44100.5 becomes 0.5, and the
                    // interpolation continues without a phase step.
                    if (pos >= kSoundFrames)
                        pos = std::fmod(pos, double(kSoundFrames));
                    const uint32_t index = uint32_t(pos);
                    // The last sample, index 44099, is interpolated towards sample 0, as a looping
                    // sound requires.
                    const uint32_t next = index + 1 >= uint32_t(kSoundFrames) ? 0 : index + 1;
                    const float frac = float(pos - double(index));
                    const float s0 = float(data[index]) * (1.0f / 32768.0f);
                    const float s1 = float(data[next]) * (1.0f / 32768.0f);
                    const float v = s0 + (s1 - s0) * frac;
                    block[f * 2] += v * gainL[c];
                    block[f * 2 + 1] += v * gainR[c];
                    pos += step;
                }
                // Carries the fractional position into the next block; without it each block would
                // restart the tone.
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
    // One untimed run fills plain.ring, the reference that each iteration's result is checked
    // against.
    plain.Run();
    for (auto _ : state)
    {
        kit.Restart();
        std::vector<float> out = AudioKitTest::Mix(kit.system, kBlocks);
        benchmark::DoNotOptimize(out.data());
        // The comparison stays outside the measured time.
        state.PauseTiming();
        if (!SameMix(out, plain.ring))
        {
            state.SkipWithError("the kit's mix differs from the reference's");
            break;
        }
        state.ResumeTiming();
    }
    // Items are output frames, not frames per channel, in both mixing rows.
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
        // Makes the compiler assume the ring is read, so the mixing and the block copies cannot be
        // dropped.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kBlocks * int64_t(kBlock));
}

// bench-target: BM_AudioKitMix64Channels <= 1.5x BM_PlainMix64Channels
BENCHMARK(BM_AudioKitMix64Channels)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMix64Channels)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
const unsigned int kStreamBufferBytes = 16384;
const int kStreamChannels = 2;
const int kStreamSeconds = 10;

const std::vector<uint8_t>& OggFile()
{
    // Encoded once on first use and then shared by both decoders, so they read identical bytes.
    static const std::vector<uint8_t> file = []
    {
        std::vector<float> samples(size_t(kStreamSeconds) * kSoundRate * kStreamChannels);
        // Samples are interleaved, so i / 2 is the frame and i % 2 the side; the right side runs
        // at twice the left's frequency. For i = 5 the frame is 2 and the angle 0.05 * 2 * 2 =
        // 0.2.
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = 0.4f * float(std::sin(0.05 * double(i / 2) * (1 + i % 2)));
        return audiokit::WriteOggVorbis(samples, kStreamChannels, kSoundRate);
    }();
    return file;
}

// A view on bytes owned elsewhere. MemRead and MemSeek keep pos between 0 and size, which is what
// lets MemRead subtract without wrapping.
struct MemoryFile
{
    const uint8_t* data;
    size_t size;
    size_t pos;
};

// Follows fread and returns whole items: with 10 bytes left, a request for five items of 4 bytes
// copies 8 bytes and returns 2. At the end it returns 0, and the test for size 0 avoids a division
// by zero.
size_t MemRead(void* out, size_t size, size_t count, void* source)
{
    MemoryFile* f = static_cast<MemoryFile*>(source);
    if (size == 0)
        return 0;
    const size_t n = std::min(count, (f->size - f->pos) / size);
    std::memcpy(out, f->data + f->pos, n * size);
    f->pos += n * size;
    return n;
}

// Follows fseek: a target outside the data returns -1 and leaves the position alone, while a
// target exactly at the end is allowed, which vorbisfile needs to find the file's length.
int MemSeek(void* source, ogg_int64_t offset, int whence)
{
    MemoryFile* f = static_cast<MemoryFile*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(f->pos) : int64_t(f->size);
    if (base + offset < 0 || base + offset > int64_t(f->size))
        return -1;
    f->pos = size_t(base + offset);
    return 0;
}

long MemTell(void* source)
{
    return long(static_cast<MemoryFile*>(source)->pos);
}

// The reference: ov_read_float through a ring of the stream buffer's size,
// each chunk copied interleaved, as the kit's fill does; the frames decoded.
uint64_t PlainDecode(const std::vector<uint8_t>& ogg, float* ring, uint64_t capacity)
{
    MemoryFile file = {ogg.data(), ogg.size(), 0};
    OggVorbis_File vf;
    // No close callback is given, so ov_clear frees only the decoder's state and the bytes stay
    // usable for the next run. A failed open returns 0 frames, which the caller's count check
    // catches.
    if (ov_open_callbacks(&file, &vf, nullptr, 0, {MemRead, MemSeek, nullptr, MemTell}) != 0)
        return 0;
    uint64_t decoded = 0;
    for (;;)
    {
        // Frames left before the ring's end, so a chunk never crosses it. With a capacity of 2048
        // and 5000 frames decoded, the write position is 904 and at most 1144 are requested.
        const uint64_t want = capacity - decoded % capacity;
        float** pcm = nullptr;
        int bitstream = 0;
        const long frames = ov_read_float(&vf, &pcm, int(std::min<uint64_t>(want, 4096)), &bitstream);
        // A hole is a gap in the data that decoding can continue past; 0 is the end of the file,
        // and other negative values are errors that end the loop.
        if (frames == OV_HOLE)
            continue;
        if (frames <= 0)
            break;
        // The decoder returns one array per channel, possibly with fewer frames than requested, so
        // the offset is worked out from the running total.
        float* out = ring + size_t(decoded % capacity) * kStreamChannels;
        for (long i = 0; i < frames; ++i)
            for (int c = 0; c < kStreamChannels; ++c)
                *out++ = pcm[c][i];
        decoded += uint64_t(frames);
    }
    ov_clear(&vf);
    return decoded;
}

uint64_t ExpectedFrames()
{
    static const uint64_t frames = []
    {
        MemoryFile file = {OggFile().data(), OggFile().size(), 0};
        OggVorbis_File vf;
        if (ov_open_callbacks(&file, &vf, nullptr, 0, {MemRead, MemSeek, nullptr, MemTell}) != 0)
            return uint64_t(0);
        // The total over all logical streams, which vorbisfile can give only for a seekable
        // source; hence the seek and tell callbacks.
        const uint64_t total = uint64_t(ov_pcm_total(&vf, -1));
        ov_clear(&vf);
        return total;
    }();
    return frames;
}

void BM_AudioKitStreamDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = OggFile();
    FMOD::System* system = nullptr;
    FMOD::System_Create(&system);
    system->setOutput(FMOD_OUTPUTTYPE_MANUAL);
    system->setStreamBufferSize(kStreamBufferBytes, FMOD_TIMEUNIT_RAWBYTES);
    system->init(4, FMOD_INIT_NORMAL, nullptr);
    AudioKitTest::HoldStreams(system, true); // the benchmark drives every fill
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(ogg.size());
    for (auto _ : state)
    {
        FMOD::Sound* sound = nullptr;
        if (system->createSound(reinterpret_cast<const char*>(ogg.data()), FMOD_OPENMEMORY | FMOD_CREATESTREAM, &info,
                                &sound) != FMOD_OK)
        {
            state.SkipWithError("the stream did not open");
            break;
        }
        uint64_t decoded = 0;
        // Each call reports the frames it decoded, and 0 ends the loop.
        while (unsigned int frames = AudioKitTest::FillStream(sound, true))
            decoded += frames;
        sound->release();
        // The test for 0 is needed because ExpectedFrames also returns 0 when the file cannot be
        // opened, and two failures would otherwise count as a match.
        if (decoded != ExpectedFrames() || decoded == 0)
        {
            state.SkipWithError("the stream did not decode the whole file");
            break;
        }
    }
    system->release();
    state.SetItemsProcessed(state.iterations() * int64_t(ExpectedFrames()));
}

void BM_PlainVorbisDecode(benchmark::State& state)
{
    const std::vector<uint8_t>& ogg = OggFile();
    // In frames, at 4 bytes per float and two channels: 16384 / 8 = 2048.
    const uint64_t capacity = kStreamBufferBytes / (4 * kStreamChannels);
    float* ring = static_cast<float*>(std::aligned_alloc(64, kStreamBufferBytes));
    for (auto _ : state)
    {
        const uint64_t decoded = PlainDecode(ogg, ring, capacity);
        benchmark::DoNotOptimize(ring);
        benchmark::ClobberMemory();
        if (decoded != ExpectedFrames())
        {
            state.SkipWithError("the reference did not decode the whole file");
            break;
        }
    }
    std::free(ring);
    state.SetItemsProcessed(state.iterations() * int64_t(ExpectedFrames()));
}

// bench-target: BM_AudioKitStreamDecode >= 0.9x BM_PlainVorbisDecode
BENCHMARK(BM_AudioKitStreamDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainVorbisDecode)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
