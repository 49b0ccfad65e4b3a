/*
 * Exercises the audio module from registration to cleanup, together with web streams, the camera
 * texture hook and player pause. The plain tests run without the audio fixture, while the fixture
 * tests install the module on top of the manager that AudioSourceTest provides. The module
 * instance, its registration and the player subsystem slots are global state, so a test that
 * changes them has to undo that before the next one runs.
 */
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Scripting/ModuleList.h"

#include <cmath>

using namespace audiotest;

namespace
{
float ModuleTestRms(const std::vector<float>& frames)
{
    double sum = 0.0;
    for (float f : frames)
        sum += static_cast<double>(f) * f;
    // An empty mix reads as silence instead of dividing by zero, so it would satisfy the paused
    // check but fail the audible ones.
    return frames.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(frames.size())));
}

// Web request double whose state the tests set directly. Retain and Release only count and never
// delete, so an instance can live on the stack.
class CountedWebRequest : public AudioWebRequest
{
public:
    void Retain() override { ++references; }
    void Release() override { --references; }
    const char* GetUrl() const override { return url.c_str(); }
    bool IsDownloadDone() const override { return done; }
    const uint8_t* GetDownloadedData() const override { return bytes.data(); }
    unsigned int GetDownloadedSize() const override { return static_cast<unsigned int>(bytes.size()); }
    float GetProgress() const override { return progress; }

    // Starts at one for the test's own reference; a stream holding the request raises it to two.
    int references = 1;
    std::string url = "http://example.invalid/sound.wav";
    bool done = false;
    std::vector<uint8_t> bytes;
    float progress = 1.0f;
};

// Keeps the arguments of the latest texture registration so a test can compare them after the
// call.
class BindRecordingDevice : public FakeThreadableDevice
{
public:
    void RegisterNativeTexture(TextureID texture, intptr_t nativeTexture, TextureDimension dimension) override
    {
        lastTexture = texture;
        lastNative = nativeTexture;
        lastDimension = dimension;
    }
    TextureID lastTexture = 0;
    intptr_t lastNative = 0;
    int lastDimension = 0;
};

class AudioModuleTest : public AudioSourceTest
{
protected:
    void TearDown() override
    {
        // The module goes first, while the fixture it was installed over still stands. The null
        // check covers a test that ended before installing it.
        if (GetIAudio() != nullptr)
            CleanupAudioModule();
        AudioSourceTest::TearDown();
    }
};
} // namespace

TEST(AudioModuleRegistration, TheModuleLivesFromInitialisationToCleanupInPositionTwo)
{
    EXPECT_EQ(GetIAudio(), nullptr);
    ModuleCallbacks callbacks;
    // Registering only stores the two callbacks; the module comes into being when the initialize
    // list is invoked below.
    AddModuleRegistration(EngineModule::kAudio, &InitializeAudioModule, &CleanupAudioModule);
    RegisterModuleList(callbacks);
    // The built-in stateless modules and audio, one entry in each list.
    EXPECT_EQ(callbacks.initialize.GetNumRegistered(), 5u);
    EXPECT_EQ(callbacks.registered.GetNumRegistered(), 5u);
    EXPECT_EQ(callbacks.cleanup.GetNumRegistered(), 5u);
    callbacks.initialize.Invoke();
    EXPECT_NE(GetIAudio(), nullptr);
    PlayerSubsystems& slots = GetPlayerSubsystems();
    EXPECT_TRUE(slots.audioUpdate && slots.audioFixedUpdate && slots.audioPreRender && slots.stopAudio);
    // Without an audio manager the slots do nothing.
    slots.audioUpdate();
    slots.audioFixedUpdate();
    slots.audioPreRender();
    slots.stopAudio();
    EXPECT_EQ(GetIAudio()->GetNumOutputDrivers(), 0);
    EXPECT_FALSE(GetIAudio()->SetOutputDriver(nullptr));
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetIAudio(), nullptr);
    // Cleanup has to empty the slots too, since a slot left filled would call into a module that
    // is gone.
    EXPECT_FALSE(slots.audioUpdate);
    // The registration outlives the local callback lists, so it is overwritten with nulls to keep
    // audio out of lists built later.
    AddModuleRegistration(EngineModule::kAudio, nullptr, nullptr);
}

TEST(AudioModuleRegistration, FormatsAndDriverGUIDs)
{
    AudioModule module;
    const struct
    {
        const char* extension;
        bool supported;
    } cases[] = {{"ogg", false}, {"wav", true}, {"mp3", true}, {"xm", true}, {"flac", false}, {"", false}};
    for (const auto& c : cases)
        EXPECT_EQ(module.IsFormatSupported(c.extension), c.supported) << c.extension;
    EXPECT_FALSE(module.IsFormatSupported(nullptr));
    module.DestroyAudioCustomFilter(nullptr);
    EXPECT_EQ(module.GetDSP(nullptr), nullptr);
    EXPECT_EQ(module.GetOrCreateDSP(nullptr), nullptr);

    FMOD_GUID guid{};
    guid.data1 = 0x12345678u;
    module.SetPreferredDriverGUID(&guid);
    EXPECT_EQ(AudioModule::PreferredDriverGUID().data1, 0x12345678u);
    // Null resets the stored GUID to zero, which also keeps this test's value from leaking into
    // later ones.
    module.SetPreferredDriverGUID(nullptr);
    EXPECT_EQ(AudioModule::PreferredDriverGUID().data1, 0u);
}

TEST(AudioModuleRegistration, AWebStreamReportsTheRequestsDownload)
{
    CountedWebRequest request;
    request.bytes.assign(1000, 7);
    request.progress = 0.3f;
    // Only a recognisable non-null address is needed here; the test compares the pointer and never
    // reads a clip through it.
    AudioClip* fed = reinterpret_cast<AudioClip*>(&request);
    {
        WWWAudio stream(request);
        request.m_AudioClip = fed;
        EXPECT_EQ(request.references, 2);
        // The total is estimated from bytes received and progress: 1000 / 0.3 is about 3333.3,
        // truncated to 3333.
        EXPECT_EQ(stream.GetExpectedSize(), 3333u);
        EXPECT_EQ(stream.GetAvailableSize(), 1000u);
        EXPECT_EQ(stream.GetData(), request.bytes.data());
        EXPECT_FALSE(stream.IsDone());
        request.done = true;
        EXPECT_TRUE(stream.IsDone());
        stream.Lock();
        stream.Unlock();
    }
    // Leaving the inner scope destroyed the stream, which must clear the request's clip pointer
    // and give back its reference.
    EXPECT_EQ(request.m_AudioClip, nullptr);
    EXPECT_EQ(request.references, 1);
}

TEST(AudioModuleRegistration, TheCameraFrameHookStoresTheFrameAndBindsIt)
{
    BindRecordingDevice device;
    GfxDevice* previous = GetGfxDevice();
    SetGfxDevice(&device);
    CameraTextureNativeRecord record;
    record.textureID = 17;
    int frame = 0;
    CameraTextureFrameHook(&frame, record);
    // The device is a local, so the previous one is restored before any check and no global
    // pointer to it remains.
    SetGfxDevice(previous);
    EXPECT_EQ(record.nativeHandle, &frame);
    EXPECT_EQ(record.frameState, 1);
    EXPECT_EQ(device.lastTexture, 17u);
    EXPECT_EQ(device.lastNative, reinterpret_cast<intptr_t>(&frame));
    EXPECT_EQ(device.lastDimension, 2);
}

TEST_F(AudioModuleTest, ARefusedWebClipDestroysBothObjects)
{
    InitializeAudioModule();
    CountedWebRequest request;
    request.url = "http://example.invalid/sound.unknown";
    dynamic_array<Object*> before(kMemTempAlloc);
    Object::FindObjectsOfType(AudioClip::kClassID, before);
    // Neither the URL's extension nor the sound type names a usable format, so creation has to
    // fail and undo what it had built.
    EXPECT_EQ(GetIAudio()->CreateAudioClipFromWWW(request, false, false, FMOD_SOUND_TYPE_UNKNOWN), nullptr);
    dynamic_array<Object*> after(kMemTempAlloc);
    Object::FindObjectsOfType(AudioClip::kClassID, after);
    // Comparing counts catches a leaked clip whatever other clips already exist; the reference
    // count of one shows that the stream let go of the request.
    EXPECT_EQ(after.size(), before.size());
    EXPECT_EQ(request.references, 1);
    EXPECT_EQ(request.m_AudioClip, nullptr);
}

TEST_F(AudioModuleTest, ThePlayerPauseSilencesAndResumesTheChannels)
{
    InitializeAudioModule();
    AudioSource* source = MakeSource("Speaker", MakeWavClip(0.5f, 96000));
    // Looping keeps the source playing through all the mixes, so silence can only come from the
    // pause and not from the clip's end.
    source->SetLoop(true);
    source->Play();
    GetPlayerSubsystems().audioUpdate();
    EXPECT_GT(ModuleTestRms(Mix(4)), 0.01f);

    GetIAudio()->SetPlayerPause(true);
    EXPECT_TRUE(manager->IsPaused(true));
    GetPlayerSubsystems().audioUpdate();
    // The first mix after the pause is discarded, so the measurement covers only settled output
    // and not the transition.
    Mix(1);
    EXPECT_LT(ModuleTestRms(Mix(4)), 1e-6f);

    GetIAudio()->SetPlayerPause(false);
    EXPECT_FALSE(manager->IsPaused(true));
    GetPlayerSubsystems().audioUpdate();
    Mix(1);
    EXPECT_GT(ModuleTestRms(Mix(4)), 0.01f);
}
