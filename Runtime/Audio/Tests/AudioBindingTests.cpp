// The audio source bindings' native side, called through the names they are
// registered under, with stand-in script objects: a header, then the engine
// object's pointer where the runtime keeps it.
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Audio/AudioBindings.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingManager.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>

using namespace audiotest;

namespace
{
// The bindings receive a pointer to this as if it were a real script object and read the engine
// pointer at its fixed offset, so nothing may be put between header and native. A null native
// stands for a script object whose engine object is gone.
struct StandInAudioWrapper
{
    char header[kScriptingObjectHeaderSize] = {};
    Object* native = nullptr;
};

using GetVolumeBinding = float(ScriptingObjectPtr);
using SetFloatBinding = void(ScriptingObjectPtr, float);
using GetClipBinding = ScriptingObjectPtr(ScriptingObjectPtr);
using SetClipBinding = void(ScriptingObjectPtr, ScriptingObjectPtr);
using PlayBinding = void(ScriptingObjectPtr, uint64_t);
using IsPlayingBinding = bool(ScriptingObjectPtr);
using PlayOneShotBinding = void(ScriptingObjectPtr, ScriptingObjectPtr, float);

// Joins the class prefix and the member, so "Play" becomes "KavelEngine.AudioSource::Play", and
// looks that up together with the type of F. F has to be the exact signature of the binding, since
// the cast itself checks nothing.
template <class F> F* AudioBinding(const char* member)
{
    const std::string name = std::string("KavelEngine.AudioSource::") + member;
    return reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name.c_str(), &typeid(F)));
}

// Every logged message with its context id, through the stack-trace provider
// the log asks for each message.
struct LoggedWithContext
{
    std::string message;
    int32_t instanceID;
};
// The provider is a bare function with no room for a fixture pointer, so the messages go to one
// static list. It outlives each test, which is why SetUp empties it.
std::vector<LoggedWithContext>& AudioBindingLog()
{
    static std::vector<LoggedWithContext> log;
    return log;
}
// Keeps the message and the context id and leaves the reference parameters as they came, so
// recording does not alter what is logged.
void RecordAudioBindingLog(const std::string& message, std::string&, std::string&, int32_t, std::string&, int32_t&,
                           int32_t, int32_t instanceID)
{
    AudioBindingLog().push_back({message, instanceID});
}

// Takes the samples as interleaved pairs and looks at the first of each pair: a loud sample at
// index 96000 is frame 48000. Levels up to 1e-6 count as silence, and -1 means that no louder
// sample was found.
long FirstLoudFrame(const std::vector<float>& frames)
{
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        if (std::fabs(frames[i]) > 1e-6f)
            return static_cast<long>(i / 2);
    return -1;
}

class AudioBindingTest : public AudioSourceTest
{
protected:
    // The base fixture has to be up before the bindings are registered. The recorder goes in last,
    // on an emptied list, so set-up messages do not count towards a test.
    void SetUp() override
    {
        AudioSourceTest::SetUp();
        AddAudioScriptBindings();
        RegisterBindingList();
        AudioBindingLog().clear();
        SetScriptStackTraceProvider(&RecordAudioBindingLog);
    }
    // Takes the recorder out before the base fixture goes down, so its messages are not recorded
    // and no later test inherits the hook.
    void TearDown() override
    {
        SetScriptStackTraceProvider(nullptr);
        AudioSourceTest::TearDown();
    }
    // Links both ways: the wrapper points at the object, and the object remembers the wrapper,
    // which is how get_clip can give the same pointer back. Calling it again for one object makes
    // a second wrapper and sets that one on the object.
    ScriptingObjectPtr WrapperOf(Object& object)
    {
        m_Wrappers.push_back(std::make_unique<StandInAudioWrapper>());
        m_Wrappers.back()->native = &object;
        const auto wrapper = reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
        object.SetManagedWrapper(wrapper);
        return wrapper;
    }
    // A non-null script object with a null engine pointer, which is a different case from a null
    // script reference; the tests below use both.
    ScriptingObjectPtr DeadWrapper()
    {
        m_Wrappers.push_back(std::make_unique<StandInAudioWrapper>());
        return reinterpret_cast<ScriptingObjectPtr>(m_Wrappers.back().get());
    }
    // Turns the outcome into a string, the class name of the script exception or "no raise", so
    // both can be compared with EXPECT_EQ. A C++ exception of another type passes through.
    static std::string Raised(const std::function<void()>& call)
    {
        try
        {
            call();
        }
        catch (const srt::ScriptException& e)
        {
            return ScriptingClassGetName(ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(e.Get())));
        }
        return "no raise";
    }
    int CountLogged(const std::string& text, int32_t instanceID) const
    {
        return static_cast<int>(std::count_if(AudioBindingLog().begin(), AudioBindingLog().end(),
                                               [&](const LoggedWithContext& entry)
                                               { return entry.message == text && entry.instanceID == instanceID; }));
    }

    // Held by pointer so that a wrapper's address survives growth of the vector. They are freed
    // with the fixture, after TearDown, so objects destroyed there do not outlive their wrappers.
    std::vector<std::unique_ptr<StandInAudioWrapper>> m_Wrappers;
};

// Accepts a runtime that is already running and starts one otherwise. The result is kept, so after
// a failed start later calls return false without trying again.
bool StartScriptRuntimeForAudio()
{
    // Started once for the program (the runtime cannot start twice).
    static const bool started = srt::IsRunning() || ScriptingStart("Kavel Root Domain");
    return started;
}
} // namespace

TEST_F(AudioBindingTest, TheEightBindingsAreRegisteredUnderTheirScriptingNames)
{
    std::vector<std::string> names;
    for (const BindingRegistration& registration : GetBindingRegistrations())
        names.push_back(registration.name);
    for (const char* member :
         {"get_volume", "set_volume", "set_pitch", "get_clip", "set_clip", "Play", "get_isPlaying", "PlayOneShot"})
        EXPECT_NE(std::find(names.begin(), names.end(), std::string("KavelEngine.AudioSource::") + member),
                  names.end())
            << member;
    // A listed name is not enough: each one must also resolve with the signature the tests call it
    // by.
    EXPECT_NE(AudioBinding<GetVolumeBinding>("get_volume"), nullptr);
    EXPECT_NE(AudioBinding<SetFloatBinding>("set_volume"), nullptr);
    EXPECT_NE(AudioBinding<SetFloatBinding>("set_pitch"), nullptr);
    EXPECT_NE(AudioBinding<GetClipBinding>("get_clip"), nullptr);
    EXPECT_NE(AudioBinding<SetClipBinding>("set_clip"), nullptr);
    EXPECT_NE(AudioBinding<PlayBinding>("Play"), nullptr);
    EXPECT_NE(AudioBinding<IsPlayingBinding>("get_isPlaying"), nullptr);
    EXPECT_NE(AudioBinding<PlayOneShotBinding>("PlayOneShot"), nullptr);
}

TEST_F(AudioBindingTest, VolumeAndPitchReachTheSourceAndBadPitchesOnlyWarn)
{
    AudioSource* source = MakeSource();
    const ScriptingObjectPtr self = WrapperOf(*source);
    // A volume of 2 reads back as 1, while 0.25 comes back unchanged; it is exact in binary, so
    // plain equality will do.
    AudioBinding<SetFloatBinding>("set_volume")(self, 2.0f);
    EXPECT_EQ(AudioBinding<GetVolumeBinding>("get_volume")(self), 1.0f);
    AudioBinding<SetFloatBinding>("set_volume")(self, 0.25f);
    EXPECT_EQ(AudioBinding<GetVolumeBinding>("get_volume")(self), 0.25f);
    AudioBinding<SetFloatBinding>("set_pitch")(self, 1.5f);
    EXPECT_EQ(source->GetPitch(), 1.5f);

    const char* kInfinite = "Attempt to set pitch to infinite value from script ignored!";
    const char* kNaN = "Attempt to set pitch to NaN value from script ignored!";
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The pitch is checked before the source: with a bad pitch even a dead or null source just
    // gets the warning, under context id 0 as there is no engine object to name. A finite pitch on
    // a dead source raises, as the next test shows.
    const struct
    {
        ScriptingObjectPtr self;
        float pitch;
        const char* warning;
        int32_t context;
    } cases[] = {
        {self, inf, kInfinite, source->GetInstanceID()},  {self, -inf, kInfinite, source->GetInstanceID()},
        {self, nan, kNaN, source->GetInstanceID()},       {DeadWrapper(), inf, kInfinite, 0},
        {DeadWrapper(), nan, kNaN, 0},                    {nullptr, nan, kNaN, 0},
    };
    for (const auto& c : cases)
    {
        // Emptied for each case, so the count of 1 belongs to this call alone.
        AudioBindingLog().clear();
        EXPECT_EQ(Raised([&] { AudioBinding<SetFloatBinding>("set_pitch")(c.self, c.pitch); }), "no raise");
        EXPECT_EQ(CountLogged(c.warning, c.context), 1) << c.warning << " " << c.context;
    }
    // Still the value set before the loop: none of the ignored pitches reached the source.
    EXPECT_EQ(source->GetPitch(), 1.5f);
}

TEST_F(AudioBindingTest, ADeadSourceRaisesTheNullReferenceExceptionWhereItIsNeeded)
{
    // Raising needs a script exception object, and Raised asks for its class name, so the runtime
    // must be up first.
    ASSERT_TRUE(StartScriptRuntimeForAudio()) << srt::StartError();
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    const ScriptingObjectPtr clipWrapper = WrapperOf(*clip);
    // get_clip is given a null reference and the others a dead wrapper; both must end in the same
    // exception. The clip passed to set_clip and PlayOneShot is live, so the source alone is at
    // fault.
    const std::function<void()> raising[] = {
        [&] { AudioBinding<GetVolumeBinding>("get_volume")(DeadWrapper()); },
        [&] { AudioBinding<SetFloatBinding>("set_volume")(DeadWrapper(), 0.5f); },
        [&] { AudioBinding<SetFloatBinding>("set_pitch")(DeadWrapper(), 1.0f); },
        [&] { AudioBinding<GetClipBinding>("get_clip")(nullptr); },
        [&] { AudioBinding<SetClipBinding>("set_clip")(DeadWrapper(), clipWrapper); },
        [&] { AudioBinding<PlayBinding>("Play")(DeadWrapper(), 0); },
        [&] { AudioBinding<IsPlayingBinding>("get_isPlaying")(DeadWrapper()); },
        [&] { AudioBinding<PlayOneShotBinding>("PlayOneShot")(DeadWrapper(), clipWrapper, 1.0f); },
    };
    for (size_t i = 0; i < std::size(raising); ++i)
        EXPECT_EQ(Raised(raising[i]), "NullReferenceException") << i;
    // No clip: nothing happens, whatever the source.
    AudioSource* source = MakeSource();
    // Three sources times two kinds of missing clip give six calls. A dead source raised above
    // with a live clip but not here, so the clip has to be looked at before the source.
    for (ScriptingObjectPtr self : {WrapperOf(*source), DeadWrapper(), static_cast<ScriptingObjectPtr>(nullptr)})
        for (ScriptingObjectPtr noClip : {static_cast<ScriptingObjectPtr>(nullptr), DeadWrapper()})
            EXPECT_EQ(Raised([&] { AudioBinding<PlayOneShotBinding>("PlayOneShot")(self, noClip, 1.0f); }),
                      "no raise");
    EXPECT_EQ(source->GetOneShotCount(), 0);
}

TEST_F(AudioBindingTest, ClipsGoInAndOutThroughTheirWrappers)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Speaker", nullptr);
    const ScriptingObjectPtr self = WrapperOf(*source);
    const ScriptingObjectPtr clipWrapper = WrapperOf(*clip);
    EXPECT_EQ(AudioBinding<GetClipBinding>("get_clip")(self), nullptr);
    AudioBinding<SetClipBinding>("set_clip")(self, clipWrapper);
    // Compares pointers: the clip must come back as the wrapper it went in with, not as a new one.
    EXPECT_EQ(AudioBinding<GetClipBinding>("get_clip")(self), clipWrapper);

    AudioBinding<PlayBinding>("Play")(self, 0);
    AudioBinding<PlayOneShotBinding>("PlayOneShot")(self, clipWrapper, 1.0f);
    AudioFrame();
    EXPECT_TRUE(AudioBinding<IsPlayingBinding>("get_isPlaying")(self));
    EXPECT_EQ(source->GetOneShotCount(), 1);
    // The same clip again changes nothing.
    AudioBinding<SetClipBinding>("set_clip")(self, clipWrapper);
    // Checked with no audio frame in between, so a stop made by set_clip itself would show here.
    EXPECT_NE(source->GetMainChannel(), nullptr);
    // None stops the main channel and the one-shots.
    AudioBinding<SetClipBinding>("set_clip")(self, nullptr);
    AudioFrame();
    EXPECT_EQ(source->GetAudioClip(), nullptr);
    EXPECT_FALSE(AudioBinding<IsPlayingBinding>("get_isPlaying")(self));
    EXPECT_EQ(source->GetOneShotCount(), 0);
}

TEST_F(AudioBindingTest, PlayCountsItsDelayInSamplesAt44100FromTheNextUpdate)
{
    const char* kDeprecated =
        "Delayed playback via the optional argument of Play is deprecated. Use PlayDelayed instead!";
    // The delay counts samples at 44100 Hz whatever the mix rate: 44100 is one second, thus frame
    // 48000 of a 48 kHz mix. The largest value is about 4.2e14 seconds and must stay silent; a
    // conversion that overflowed could turn it into a short delay.
    const struct
    {
        uint64_t delay;
        bool warns;
        long firstFrame; // at 48 kHz; -1: not within the mixed time
    } cases[] = {
        {0, false, 0},
        {44100, true, 48000},
        {std::numeric_limits<uint64_t>::max(), true, -1},
    };
    for (const auto& c : cases)
    {
        AudioBindingLog().clear();
        AudioClip* clip = MakeWavClip(0.5f, 96000);
        AudioSource* source = MakeSource("Speaker", clip);
        const ScriptingObjectPtr self = WrapperOf(*source);
        AudioBinding<PlayBinding>("Play")(self, c.delay);
        EXPECT_EQ(CountLogged(kDeprecated, source->GetInstanceID()), c.warns ? 1 : 0) << c.delay;
        AudioFrame();
        // The mix has to run past frame 48000, or the one-second case would find no sound. That
        // case passes from frame 46900 to 49100, a margin of about 23 ms either way.
        const std::vector<float> mixed = Mix(120);
        const long first = FirstLoudFrame(mixed);
        if (c.firstFrame < 0)
            EXPECT_EQ(first, -1) << c.delay;
        else
            EXPECT_NEAR(first, c.firstFrame, 1100) << c.delay;
        // Stops the sound and runs a frame before destroying the object, so that nothing of this
        // case is left in the next one's mix.
        source->Stop(true);
        AudioFrame();
        DestroySingleObject(source->GetGameObjectPtr());
    }
}

TEST_F(AudioBindingTest, TheClassCacheIsBuiltOnceAndFollowsTheBridgesCallbacks)
{
    // Another test may have built the cache already, so it is dropped first; emptying the log then
    // ties the message found below to this build.
    ClearAudioScriptingClasses();
    EXPECT_FALSE(HasAudioScriptingClasses());
    m_Log.clear();
    AudioScriptingClasses& classes = GetAudioScriptingClasses();
    EXPECT_TRUE(HasAudioScriptingClasses());
    // The test program has no "KavelEngine.dll": the lookups report and stay null.
    EXPECT_TRUE(m_Log.Contains(
        "Unable to find method InvokePCMReaderCallback_Internal in [KavelEngine.dll]KavelEngine.AudioClip"));
    EXPECT_EQ(classes.invokePCMReaderCallback, nullptr);
    EXPECT_EQ(classes.invokeOnAudioConfigurationChanged,
              GetScriptingClassTable().method_AudioSettings_InvokeOnAudioConfigurationChanged);
    // The second call must return the same object, so a reference held by a caller stays good
    // while the cache stands.
    EXPECT_EQ(&GetAudioScriptingClasses(), &classes);

    ClearAudioScriptingClasses();
    EXPECT_FALSE(HasAudioScriptingClasses());
    // No getter is called after the clear, so the cache can be back only because the rebuild
    // callbacks include the audio one.
    RunScriptingClassCacheRebuildCallbacks();
    EXPECT_TRUE(HasAudioScriptingClasses());
}
