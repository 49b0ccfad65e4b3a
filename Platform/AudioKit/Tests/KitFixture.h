/*
 * Gives each test a fresh audio system whose mixing the test drives itself, so results can be
 * checked to the exact frame. A signal from Sine or Constant goes through Wav, which encodes it
 * and loads it from memory by Create, and then through Play to a channel. The test calls
 * AudioKitTest::Mix for whole blocks of interleaved stereo, and ChannelOf takes one side out for
 * Rms or Goertzel. SetUp has to succeed before any of the fixture's helpers is used.
 */
#pragma once

// A system on the manual output at 48 kHz stereo, 1024-frame blocks, and the
// signal measures the kit's tests use.

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace kittest
{
const int kRate = 48000;
const unsigned int kBlock = 1024;
const double kTwoPi = 6.283185307179586;

// The first sample is 0. A loop is seamless when hz * frames / rate is whole: 1000 Hz over 48000
// frames at 48 kHz is 1000 cycles.
inline std::vector<float> Sine(double hz, int rate, int frames, float amplitude = 1.0f)
{
    std::vector<float> s(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        s[static_cast<size_t>(i)] = amplitude * static_cast<float>(std::sin(kTwoPi * hz * i / rate));
    return s;
}

// Counts samples, not frames: stereo needs two per frame.
inline std::vector<float> Constant(float value, int samples)
{
    return std::vector<float>(static_cast<size_t>(samples), value);
}

// One channel of interleaved stereo frames [first, first + count).
inline std::vector<double> ChannelOf(const std::vector<float>& frames, int channel, size_t first, size_t count)
{
    std::vector<double> out;
    for (size_t i = first; i < first + count; ++i)
        out.push_back(frames[i * 2 + static_cast<size_t>(channel)]);
    return out;
}

inline double Rms(const std::vector<double>& x)
{
    double sum = 0;
    for (double v : x)
        sum += v * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// Signal power at hz (Goertzel).
inline double Goertzel(const std::vector<double>& x, double hz, int rate)
{
    const double k = 2 * std::cos(kTwoPi * hz / rate);
    double s1 = 0, s2 = 0;
    for (double v : x)
    {
        const double s = v + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The result grows with the length of x, so only compare values taken over equally long input.
    return s1 * s1 + s2 * s2 - k * s1 * s2;
}

class KitFixture : public ::testing::Test
{
protected:
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;

    void SetUp() override
    {
        AudioKitTest::ClearInjections();
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_MANUAL), FMOD_OK);
        ASSERT_EQ(system->setSoftwareFormat(kRate, FMOD_SOUND_FORMAT_PCMFLOAT, 0, 6, FMOD_DSP_RESAMPLER_LINEAR),
                  FMOD_OK);
        ASSERT_EQ(system->setDSPBufferSize(kBlock, 4), FMOD_OK);
        ASSERT_EQ(system->init(MaxChannels(), FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        ASSERT_EQ(system->getMasterChannelGroup(&master), FMOD_OK);
    }

    void TearDown() override
    {
        AudioKitTest::ClearInjections();
        // TearDown runs even when an ASSERT ended SetUp early, and system may still be null then.
        if (system)
        {
            EXPECT_EQ(system->release(), FMOD_OK);
        }
    }

    // SetUp calls this, not a constructor, so a derived fixture's override takes effect.
    virtual int MaxChannels() const { return 32; }

    FMOD_RESULT Create(const std::vector<uint8_t>& bytes, FMOD::Sound** sound, FMOD_MODE mode = FMOD_DEFAULT,
                       FMOD_SOUND_TYPE suggested = FMOD_SOUND_TYPE_UNKNOWN)
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        info.length = static_cast<unsigned int>(bytes.size());
        info.suggestedsoundtype = suggested;
        // Wav passes a temporary buffer, so playing later relies on FMOD_OPENMEMORY duplicating
        // the bytes.
        return system->createSound(reinterpret_cast<const char*>(bytes.data()), mode | FMOD_OPENMEMORY, &info, sound);
    }

    // A mono float WAV sound, looping unless said otherwise.
    FMOD::Sound* Wav(const std::vector<float>& samples, int rate = kRate, bool loop = true, int channels = 1)
    {
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(Create(audiokit::WriteWav(samples, channels, rate, FMOD_SOUND_FORMAT_PCMFLOAT), &sound,
                         loop ? FMOD_LOOP_NORMAL : FMOD_LOOP_OFF),
                  FMOD_OK);
        return sound;
    }

    FMOD::Channel* Play(FMOD::Sound* sound, bool paused = false)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, paused, &channel), FMOD_OK);
        return channel;
    }

    uint64_t Clock()
    {
        unsigned int hi = 0, lo = 0;
        EXPECT_EQ(system->getDSPClock(&hi, &lo), FMOD_OK);
        // Widened before the shift, since shifting a 32-bit value by 32 is undefined.
        return uint64_t(hi) << 32 | lo;
    }
};
} // namespace kittest
