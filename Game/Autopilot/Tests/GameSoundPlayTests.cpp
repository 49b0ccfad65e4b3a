// The sound player's clips as the player mixes them into the audio kit's
// real-time null output: each clip is its tone, at the volume the stored
// setting and the call's scale give, and the pitch moves its frequency.
#include "Game/Autopilot/Tests/GamePlaySupport.h"
#include "Game/Core/SceneNames.h"
#include "Game/Views/SoundPlayer.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Threads/Thread.h"
#include "ScriptAPI/Platform/PlayerPrefs.h"
#include "TestSupport/FreshProcess.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
namespace names = kvgame::names;

struct Heard
{
    double rms = 0.0;
    double hertz = 0.0;
};

// Power of one frequency over the samples (a Goertzel filter).
double Power(const std::vector<double>& samples, double hertz, double rate)
{
    const double coefficient = 2.0 * std::cos(6.283185307179586 * hertz / rate);
    double previous = 0.0, before = 0.0;
    for (double sample : samples)
    {
        const double next = sample + coefficient * previous - before;
        before = previous;
        previous = next;
    }
    return previous * previous + before * before - coefficient * previous * before;
}

// The sounding part of channel 0 of the output: its level, and the
// frequency of the strongest 20 ms windows' tone, searched in 0.5 Hz steps.
Heard Measure(const std::vector<float>& output, int channels, double rate, double near)
{
    std::vector<double> channel;
    for (size_t i = 0; i < output.size(); i += static_cast<size_t>(channels))
        channel.push_back(output[i]);
    double peak = 0.0;
    for (double s : channel)
        peak = std::max(peak, std::abs(s));
    size_t first = 0, last = channel.size();
    while (first < last && std::abs(channel[first]) < peak * 0.5)
        ++first;
    while (last > first && std::abs(channel[last - 1]) < peak * 0.5)
        --last;
    // A few periods in from either end, away from the clip's edges.
    const size_t margin = static_cast<size_t>(rate * 0.01);
    Heard heard;
    if (last - first < 4 * margin)
        return heard;
    const std::vector<double> sounding(channel.begin() + static_cast<std::ptrdiff_t>(first + margin),
                                       channel.begin() + static_cast<std::ptrdiff_t>(last - margin));
    double sum = 0.0;
    for (double s : sounding)
        sum += s * s;
    heard.rms = std::sqrt(sum / static_cast<double>(sounding.size()));
    const size_t window = static_cast<size_t>(rate * 0.02);
    double best = -1.0;
    for (double hertz = near * 0.9; hertz <= near * 1.15; hertz += 0.5)
    {
        double power = 0.0;
        for (size_t at = 0; at + window <= sounding.size(); at += window)
            power += Power(std::vector<double>(sounding.begin() + static_cast<std::ptrdiff_t>(at),
                                               sounding.begin() + static_cast<std::ptrdiff_t>(at + window)),
                           hertz, rate);
        if (power > best)
        {
            best = power;
            heard.hertz = hertz;
        }
    }
    return heard;
}
} // namespace

TEST_F(GamePlay, EachClipSoundsItsToneAtTheStoredVolumeAndItsPitch)
{
    ExpectInFreshProcess(
        [this]
        {
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            ASSERT_NE(kvgame::SoundPlayer::GetInstance(), nullptr);
            FMOD::System* system = GetAudioManager().GetFMODSystem();
            ASSERT_NE(system, nullptr);
            int rate = 0, channels = 0;
            ASSERT_EQ(system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr), FMOD_OK);
            ASSERT_GT(rate, 0);
            ASSERT_GT(channels, 0);
            // Plays a clip and returns what the output held over the next 0.4 s.
            const auto play = [&](int clip, float setting, float scale, float pitch)
            {
                KavelEngine::PlayerPrefs::SetFloat(srt::StringNew(names::kPrefSoundVolume), setting);
                unsigned long long mixed = 0;
                AudioKitTest::RecentOutput(system, 1, &mixed);
                const unsigned long long start = mixed;
                kvgame::SoundPlayer::PlayClip(clip, scale, pitch);
                const unsigned long long frames = static_cast<unsigned long long>(rate) * 2 / 5;
                for (int step = 0; step < 5000 && mixed - start < frames; ++step)
                {
                    Step();
                    Thread::Sleep(0.002);
                    AudioKitTest::RecentOutput(system, 1, &mixed);
                }
                EXPECT_GE(mixed - start, frames) << "the kit's output stalled";
                return AudioKitTest::RecentOutput(system, static_cast<unsigned int>(mixed - start));
            };
            const double tone = 200.0 + 20.0 * 10;
            const Heard full = Measure(play(10, 1.0f, 1.0f, 1.0f), channels, rate, tone);
            EXPECT_NEAR(full.hertz, tone, tone * 0.01);
            EXPECT_GT(full.rms, 0.01);
            // The stored setting 0.5 times the scale 0.2: a tenth of the level.
            const Heard quiet = Measure(play(10, 0.5f, 0.2f, 1.0f), channels, rate, tone);
            EXPECT_NEAR(quiet.rms / full.rms, 0.1, 0.01);
            EXPECT_NEAR(quiet.hertz, tone, tone * 0.01);
            const Heard higher = Measure(play(10, 1.0f, 1.0f, 1.05f), channels, rate, tone);
            EXPECT_NEAR(higher.hertz, tone * 1.05, tone * 0.01);
            Finish();
        },
        [this] { TearDown(); });
}
