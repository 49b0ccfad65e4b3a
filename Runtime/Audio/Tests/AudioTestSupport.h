#pragma once

// The audio manager on the kit's no-sound output (mixed only by the tests,
// on their own thread), test doubles of the source, listener and mixer, and
// journal helpers.

#include "Platform/AudioKit/AudioKit.h"
#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Audio/AudioLinks.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

#include <gtest/gtest.h>

class SampleClip;
class AudioClip;
struct StreamedResource;

#include <cstdint>
#include <string>
#include <vector>

namespace audiotest
{
// Every call recorded by the doubles, in order.
std::vector<std::string>& Calls();

// The kit calls journaled since the last clear whose text starts with prefix.
std::vector<std::string> JournalWith(const std::string& prefix);
// The position of the first journal entry starting with prefix, or -1.
int JournalIndex(const std::vector<std::string>& journal, const std::string& prefix);
// Entries of the journal starting with any of the prefixes, in order.
std::vector<std::string> JournalOf(const std::vector<std::string>& prefixes);

// Replaces the process's command line with the program name and these
// arguments (kept alive until the next call).
void SetArguments(std::vector<const char*> arguments);
// Writes the bytes to a file of that name in the test folder; its path.
std::string WriteTestFile(const std::string& name, const std::vector<uint8_t>& bytes);
// A mono 48 kHz float WAV holding one value.
std::vector<uint8_t> ConstantWav(float value, int frames);

class FakeSource : public AudioSourceLink
{
public:
    explicit FakeSource(std::string name) : m_Name(std::move(name)) {}
    void AudioFixedUpdate() override { Calls().push_back("source fixed " + m_Name); }
    void AudioUpdate() override { Calls().push_back("source " + m_Name); }
    void UpdatePauseState() override { Calls().push_back("pause " + m_Name); }
    void ReevaluateEffectBypass() override { Calls().push_back("bypass " + m_Name); }
    SoundChannelInstance* GetScheduledChannel() override { return m_Channel; }
    void SetScheduledStartFlag() override { Calls().push_back("scheduled " + m_Name); }
    void FinishScheduledStart() override { Calls().push_back("finish " + m_Name); }
    bool IsOutputInMixer(const void* mixer) const override { return mixer == m_Mixer; }
    void ReapplyOutputRouting() override { Calls().push_back("route " + m_Name); }
    bool HasSpatializerDSP() const override { return m_Spatializer; }
    float GetDistanceGain() override { return m_Gain; }

    std::string m_Name;
    SoundChannelInstance* m_Channel = nullptr;
    const void* m_Mixer = nullptr;
    bool m_Spatializer = false;
    float m_Gain = 0.25f;
};

class FakeListener : public AudioListenerLink
{
public:
    explicit FakeListener(std::string name) : m_Name(std::move(name)) {}
    void AudioFixedUpdate() override { Calls().push_back("listener fixed " + m_Name); }
    void AudioUpdate() override { Calls().push_back("listener " + m_Name); }
    void ReapplyFilters() override { Calls().push_back("filters " + m_Name); }
    std::string m_Name;
};

// The manager in context slot 3, its kit system (once started) on the
// no-sound output.
class AudioManagerTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Starts the kit and applies the settings; false when start-up failed.
    bool Start();
    // The kit reports one driver on a real-time output, whose mixer thread
    // these tests do without: a kit system on the no-sound output, not yet
    // started, which the tests mix on their own thread.
    void CreateSilentSystem();
    // A run-time clip of that resource, destroyed by TearDown.
    AudioClip* MakeClip(const StreamedResource& resource);

    RuntimeForTest m_Runtime;
    LogCapture m_Log;
    AudioManager* manager = nullptr;
    std::vector<Object*> m_Clips;
};
} // namespace audiotest
