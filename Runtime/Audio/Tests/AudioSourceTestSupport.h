/*
 * Builds the fixture that the audio source tests run on: a game object environment, a time manager
 * driven by a static clock, and an audio manager whose kit output the test mixes by hand. SetUp
 * registers the classes, installs both managers and brings the kit up in two steps; TearDown
 * undoes this, taking users of the audio manager away before the manager itself. A test makes
 * clips from generated WAV files, attaches them to sources, then alternates AudioFrame, which runs
 * the engine's updates, with Mix, which produces samples. Game time and mixing are separate:
 * AdvanceFrame moves the clock, while Mix is given a number of blocks.
 */
#pragma once

// Game objects with audio sources over a started audio manager on the kit's
// no-sound output, mixed by the tests; a time manager with a settable frame.

#include "Platform/AudioKit/AudioKitTest.h"
#include "Runtime/Audio/AudioBehaviour.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/TimeManager.h"

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace audiotest
{
// Returned by reference, so the fixture can both set and advance the time that the realtime
// function reports, in seconds.
inline double& SourceTestClock()
{
    // A function-local static in an inline function is one object for the whole program, so its
    // value outlives a test and SetUp has to reset it.
    static double clock = 0.0;
    return clock;
}

inline void SetCurveKeysForTest(AnimationCurve& curve, const std::vector<std::pair<float, float>>& keys)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
    for (const auto& [time, value] : keys)
        curve.AddKey(AnimationCurve::Keyframe(time, value));
    // The keys were edited in place, so anything cached from the old ones is dropped before the
    // next evaluation.
    curve.InvalidateCache();
}

// A listener double at a settable position.
class PositionedListener : public AudioListenerLink
{
public:
    void AudioFixedUpdate() override {}
    void AudioUpdate() override {}
    void ReapplyFilters() override {}
    Vector3f GetLastPosition() const override { return position; }
    Vector3f position{0.0f, 0.0f, 0.0f};
};

class AudioSourceTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        AudioKitTest::ClearInjections();
        AudioKitTest::ClearJournal();
        CreateFileSystem();
        // Registration comes before the Produce calls below, which create their objects by class
        // ID.
        RegisterClassCallbacks(TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AudioManager::kClassID, &AudioManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AudioBehaviour::kClassID, &AudioBehaviour::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SampleClip::kClassID, &SampleClip::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AudioClip::kClassID, &AudioClip::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(AudioSource::kClassID, &AudioSource::RegisterClass, &AudioSource::InitializeClass,
                               nullptr, &AudioSource::CleanupClass);
        GameObjectTest::SetUp();
        // Zeroed before the time manager is produced and first updated, so that a previous test's
        // time cannot show up as elapsed time here.
        SourceTestClock() = 0.0;
        TimeManager::SetRealtimeFunction([] { return SourceTestClock(); });
        m_Time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        m_Time->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTimeManager, m_Time);
        m_Time->Update();
        // A second update 0.02 seconds after the first gives the time manager a non-zero frame
        // step before a source is made.
        AdvanceFrame(0.02);

        manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
        manager->ResetToDefaults();
        SetManagerInContext(ManagerContext::kAudioManager, manager);
        // The first InitFMOD runs with an injected driver query failure and its result is ignored.
        // It is wanted for the system object it leaves behind, because the output type has to be
        // chosen before the second InitFMOD completes the initialization.
        AudioKitTest::InjectResult("System::getNumDrivers", 1, FMOD_ERR_INTERNAL);
        manager->InitFMOD();
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        manager->GetFMODSystem()->setOutput(m_KitOutput);
        ASSERT_TRUE(manager->InitFMOD());
        manager->AwakeAfterLoad(0);
        // Drops what the start-up logged and journaled, so tests can count messages and kit calls
        // from zero.
        m_Log.clear();
        AudioKitTest::ClearJournal();
    }

    void TearDown() override
    {
        // The listener is a member of the fixture, not an engine object, so it must leave the
        // manager's list while the manager still exists.
        if (m_Listener.m_ListenerNode.IsInList())
            manager->RemoveAudioListener(m_Listener);
        // Sources are destroyed before the clips they refer to, and both before the manager whose
        // kit system they use.
        DestroyLiveObjectsOfClass(AudioSource::kClassID);
        DestroyLiveObjectsOfClass(AudioClip::kClassID);
        DestroySingleObject(manager);
        SetManagerInContext(ManagerContext::kAudioManager, nullptr);
        SetManagerInContext(ManagerContext::kTimeManager, nullptr);
        TimeManager::SetRealtimeFunction(nullptr);
        for (const std::string& path : m_Files)
            std::remove(path.c_str());
        AudioKitTest::ClearInjections();
        GameObjectTest::TearDown();
        DestroyFileSystem();
    }

    static void DestroyLiveObjectsOfClass(int32_t classID)
    {
        // The objects are gathered into a list first, so destroying them does not disturb the
        // search that found them.
        dynamic_array<Object*> objects(kMemTempAlloc);
        Object::FindObjectsOfType(classID, objects);
        for (Object* object : objects)
            DestroySingleObject(object);
    }

    // Moves the clock by dt seconds and lets the time manager take it in as one frame, so dt
    // becomes that frame's step.
    void AdvanceFrame(double dt)
    {
        SourceTestClock() += dt;
        m_Time->Update();
    }

    // A clip over a WAV file of frames frames holding value (mono, 48 kHz, float).
    AudioClip* MakeWavClip(float value, int frames, int32_t loadType = SampleClip::kDecompressOnLoad,
                           int32_t compressionFormat = 0)
    {
        const std::vector<uint8_t> wav = ConstantWav(value, frames);
        // The process ID keeps parallel test runs apart and the count of files made so far keeps
        // the clips of one test apart.
        const std::string path =
            WriteTestFile("kavel-source-" + std::to_string(::getpid()) + "-" + std::to_string(m_Files.size()) + ".wav",
                          wav);
        m_Files.push_back(path);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
        clip->SetResource(StreamedResource{path, 0, wav.size()});
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        // In seconds: 4800 frames at 48000 per second give 0.1.
        clip->m_Length = static_cast<float>(frames) / 48000.0f;
        clip->m_LoadType = loadType;
        clip->m_CompressionFormat = compressionFormat;
        return clip;
    }

    // A game object with a source that does not play on awake.
    AudioSource* MakeSource(const char* name = "Speaker", AudioClip* clip = nullptr)
    {
        GameObject* gameObject = MakeGameObject(name, {}, false);
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
        source->ResetToDefaults();
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        gameObject->AddComponentInternal(source);
        // Activation comes last, when the source already has its clip and play on awake is off, so
        // nothing starts by itself.
        gameObject->Activate();
        return source;
    }

    // One audio frame: the manager's update, then the sound manager's.
    void AudioFrame()
    {
        manager->Update();
        manager->GetSoundManager()->Update();
    }

    std::vector<float> Mix(int blocks) { return AudioKitTest::Mix(manager->GetFMODSystem(), blocks); }

    void AddListener(const Vector3f& position)
    {
        m_Listener.position = position;
        manager->AddAudioListener(m_Listener);
    }

    // The manual output by default: the tests mix on their own thread.
    FMOD_OUTPUTTYPE m_KitOutput = FMOD_OUTPUTTYPE_MANUAL;
    LogCapture m_Log;
    TimeManager* m_Time = nullptr;
    AudioManager* manager = nullptr;
    PositionedListener m_Listener;
    // Paths of the WAV files written by MakeWavClip. They stay on disk until TearDown, since clips
    // refer to them by path.
    std::vector<std::string> m_Files;
};
} // namespace audiotest
