/*
 * Runs script audio filters through the audio kit and judges them by the sound that comes out.
 * Most tests build an inactive object, attach a source or listener and a filter script, activate
 * it, play and run a frame, then pull mixed blocks and look at the mean left sample: positive for
 * the untouched 0.5 clip, negative once a script has negated it. The mixer side leaves its trace
 * in the shared FilterCalls() record, while the log and the journal of kit calls show errors and
 * call order. Mixing is driven by the test itself, so the counters can be read directly after Mix.
 */
#include "Runtime/Audio/Tests/AudioFilterTestSupport.h"
#include "Runtime/Objects/ComponentRules.h"

#include "Runtime/Audio/AudioModule.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <algorithm>
#include <cmath>

using namespace audiotest;

namespace
{
// The mean of the left channel's sounding samples (0 when all are silent).
float MeanOfSounding(const std::vector<float>& frames)
{
    // Silent samples are left out of both the sum and the count, so a lead-in of silence does not
    // pull the mean towards zero: left samples 0, 0, -0.5, -0.5 give -0.5, not -0.25. NaN needs
    // its own test because every comparison with it is false; once added, it makes the whole sum
    // NaN.
    double sum = 0.0;
    size_t n = 0;
    // Frames are interleaved stereo, so a step of two stays on the left channel.
    for (size_t i = 0; i < frames.size(); i += 2)
        if (std::fabs(frames[i]) > 1e-6f || std::isnan(frames[i]))
        {
            sum += frames[i];
            ++n;
        }
    return n == 0 ? 0.0f : static_cast<float>(sum / static_cast<double>(n));
}

// Adds one helper to the filter fixture: a speaker whose source plays and whose script sits on the
// same object.
class AudioScriptFilterTest : public AudioFilterTest
{
protected:
    // A playing source of a constant 0.5 clip with the script on its object.
    AudioSource* PlayingSourceWith(FilterScript script, MonoBehaviour** behaviour, bool enabled = true)
    {
        AudioClip* clip = MakeWavClip(0.5f, 96000);
        // The object starts inactive, so that source and script are both attached before Activate
        // wakes them together.
        GameObject* gameObject = MakeGameObject("Speaker", {}, false);
        AudioSource* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
        source->ResetToDefaults();
        // With play on awake off, the explicit Play below is what starts the sound, after the
        // filter is in place.
        source->SetPlayOnAwake(false);
        source->SetAudioClip(clip);
        gameObject->AddComponentInternal(source);
        *behaviour = AddFilterScript(*gameObject, script, enabled);
        gameObject->Activate();
        source->Play();
        AudioFrame();
        return source;
    }
};
} // namespace

TEST_F(AudioScriptFilterTest, AFilterOnASourcesObjectProcessesWhatItPlays)
{
    MonoBehaviour* behaviour = nullptr;
    PlayingSourceWith(FilterScript::kNegate, &behaviour);
    ASSERT_NE(FilterOf(*behaviour), nullptr);
    // The clip is positive throughout, so a negative mean can come only from the script. The bound
    // of -0.1 is loose because the exact output level is not under test.
    const float mean = MeanOfSounding(Mix(8));
    EXPECT_LT(mean, -0.1f);
    EXPECT_GT(FilterCalls().calls.load(), 0);
    unsigned int bufferLength = 0;
    int buffers = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, &buffers);
    const int channels = FilterCalls().lastChannels.load();
    EXPECT_GE(channels, 1);
    // The script's array holds one whole block, frames times channels: 1024 frames of 2 channels
    // would make 2048 elements.
    EXPECT_EQ(FilterCalls().lastLength.load(), static_cast<int>(bufferLength) * channels);
}

TEST_F(AudioScriptFilterTest, BlocksThatAreNotProcessedPassThroughUnchanged)
{
    // A throwing script: its exception logged (an empty text: the test image
    // has no stack-trace utility) for every block, its writes dropped.
    MonoBehaviour* behaviour = nullptr;
    PlayingSourceWith(FilterScript::kThrow, &behaviour);
    // The log is emptied and the call count noted at the same point, so both cover just the blocks
    // mixed next. Blocks processed while the source was being set up do not count.
    m_Log.clear();
    const int before = FilterCalls().calls.load();
    const float plain = MeanOfSounding(Mix(4));
    EXPECT_GT(plain, 0.1f);
    EXPECT_LT(plain, 1.0f);
    const std::vector<LogCapture::Line> lines = m_Log.lines();
    const int logged = static_cast<int>(std::count_if(lines.begin(), lines.end(), [](const LogCapture::Line& line)
                                                      { return line.text.find("(Filename:") != std::string::npos; }));
    // One log line for each call: an exception neither goes unreported nor stops the later blocks
    // from reaching the script.
    EXPECT_EQ(logged, FilterCalls().calls.load() - before);
    EXPECT_GE(logged, 4);
}

TEST_F(AudioScriptFilterTest, EarlyReturnsAndNaNsReachTheOutputAsWritten)
{
    MonoBehaviour* early = nullptr;
    AudioSource* first = PlayingSourceWith(FilterScript::kEarly, &early);
    EXPECT_GT(MeanOfSounding(Mix(4)), 0.1f);
    first->Stop(true);
    MonoBehaviour* nan = nullptr;
    PlayingSourceWith(FilterScript::kNaN, &nan);
    // The first script is disabled as well as its source stopped, leaving the NaN writer as the
    // filter at work. A single NaN among the left samples is enough to make the mean NaN.
    early->SetEnabled(false);
    const std::vector<float> mixed = Mix(4);
    EXPECT_TRUE(std::isnan(MeanOfSounding(mixed)));
}

TEST_F(AudioScriptFilterTest, ADisabledBehaviourKeepsItsDSPBypassedUntilEnabled)
{
    MonoBehaviour* behaviour = nullptr;
    PlayingSourceWith(FilterScript::kNegate, &behaviour, false);
    // The DSP exists although the behaviour is disabled. Disabling does not remove it but sets its
    // bypass flag, and the zero call count further down shows that a bypassed DSP does not call
    // the script.
    FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetAudioFilterDSP());
    ASSERT_NE(dsp, nullptr);
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_GT(MeanOfSounding(Mix(4)), 0.1f);
    EXPECT_EQ(FilterCalls().calls.load(), 0);

    behaviour->SetEnabled(true);
    // The flag changes within SetEnabled itself, before any frame or mixing.
    dsp->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    // One block is mixed and dropped, so the mean below is taken from later blocks.
    Mix(1);
    EXPECT_LT(MeanOfSounding(Mix(4)), -0.1f);
    behaviour->SetEnabled(false);
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioScriptFilterTest, ANewDSPIsNamelessChannellessAndBypassedAndFailuresAreRetried)
{
    GameObject* gameObject = MakeGameObject("Filtered", {}, false);
    MonoBehaviour* behaviour = AddFilterScript(*gameObject, FilterScript::kNegate, false);
    MonoBehaviour* plain = AddFilterScript(*gameObject, FilterScript::kNoFilter, false);
    gameObject->Activate();
    // A script without the filter method gets no DSP even when one is asked for, and the plain
    // getter on the next line does not create one.
    EXPECT_EQ(plain->GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_EQ(behaviour->GetAudioFilterDSP(), nullptr);

    // Making the filter tries once, asking for its DSP once more.
    AudioKitTest::InjectResult("System::createDSP", 1, FMOD_ERR_MEMORY);
    // Both failures are needed. With just one, the second request inside the same call would
    // succeed and the result would not be null.
    AudioKitTest::InjectResult("System::createDSP", 1, FMOD_ERR_MEMORY);
    EXPECT_EQ(behaviour->GetOrCreateAudioFilterDSP(), nullptr);
    EXPECT_TRUE(m_Log.Contains("Error executing GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)"));
    // The failures are used up, so the same call now succeeds: an earlier failure does not mark
    // the behaviour as having no filter.
    FMOD::DSP* dsp = static_cast<FMOD::DSP*>(behaviour->GetOrCreateAudioFilterDSP());
    ASSERT_NE(dsp, nullptr);
    // Both values start out different from the expected ones, so the empty name and zero channels
    // must have been written by getInfo.
    char name[32] = "x";
    int channels = -1;
    dsp->getInfo(name, nullptr, &channels, nullptr, nullptr);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(channels, 0);
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(FilterOf(*behaviour)->GetOwner(), behaviour);
}

TEST_F(AudioScriptFilterTest, DestroyingAFilterThatASourcePlaysStopsTheSource)
{
    GameObject* gameObject = MakeGameObject("Generator", {}, false);
    // This source has no clip. The script on its object is what it plays, which is why the filter
    // records the source in playingSource.
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
    source->ResetToDefaults();
    source->SetPlayOnAwake(false);
    gameObject->AddComponentInternal(source);
    MonoBehaviour* behaviour = AddFilterScript(*gameObject, FilterScript::kEarly);
    gameObject->Activate();
    source->Play();
    AudioFrame();
    ASSERT_TRUE(source->IsPlaying());
    EXPECT_EQ(FilterOf(*behaviour)->playingSource, source);
    DestroyObjectImmediate(behaviour);
    AudioFrame();
    // A source whose sound comes from the filter has nothing left to play once the behaviour is
    // destroyed.
    EXPECT_FALSE(source->IsPlaying());
    // The module ignores a null filter.
    GetIAudio()->DestroyAudioCustomFilter(nullptr);
}

TEST_F(AudioScriptFilterTest, AListenerCarriesItsObjectsFiltersOnTheListenerGroup)
{
    GameObject* ears = MakeGameObject("Ears", {}, false);
    MonoBehaviour* first = AddFilterScript(*ears, FilterScript::kNegate);
    AddListener(*ears);
    // Cleared right before activation, so the journal holds only the calls that activation makes.
    AudioKitTest::ClearJournal();
    ears->Activate();
    FMOD::DSP* dsp = static_cast<FMOD::DSP*>(first->GetAudioFilterDSP());
    ASSERT_NE(dsp, nullptr);
    EXPECT_NE(FilterOf(*first)->listener, nullptr);
    const std::vector<std::string> journal = AudioKitTest::Journal();
    const int removed = JournalIndex(journal, "DSP::remove");
    const int added = JournalIndex(journal, "ChannelGroup::addDSP");
    EXPECT_GE(removed, 0);
    // The DSP is detached before it joins the listener's group. As removed is at least 0, this
    // also proves that addDSP was found.
    EXPECT_GT(added, removed);

    // Heard through the listener: a source elsewhere comes out negated.
    AudioClip* clip = MakeWavClip(0.5f, 96000);
    AudioSource* source = MakeSource("Speaker", clip);
    source->Play();
    AudioFrame();
    EXPECT_LT(MeanOfSounding(Mix(4)), -0.1f);

    // A script added later arrives through "OnDidAddComponent".
    MonoBehaviour* later = AddFilterScript(*ears, FilterScript::kEarly);
    // Attaching a script to an active object creates no DSP by itself here; the message sent by
    // hand below makes the listener pick the script up.
    EXPECT_EQ(later->GetAudioFilterDSP(), nullptr);
    MessageData data;
    data.SetPointer(later, Component::kClassID);
    ears->SendMessage(kOnDidAddComponent, data);
    ASSERT_NE(later->GetAudioFilterDSP(), nullptr);
    EXPECT_NE(FilterOf(*later)->listener, nullptr);
}

TEST_F(AudioScriptFilterTest, AFilterASourcePlaysStaysWithTheSource)
{
    GameObject* both = MakeGameObject("Both", {}, false);
    AudioSource* source = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
    source->ResetToDefaults();
    source->SetPlayOnAwake(false);
    both->AddComponentInternal(source);
    MonoBehaviour* behaviour = AddFilterScript(*both, FilterScript::kEarly);
    both->Activate();
    source->Play();
    AudioFrame();
    ASSERT_EQ(FilterOf(*behaviour)->playingSource, source);
    // The listener arrives while the source already plays the filter. Its awake logs the warning
    // and leaves the filter alone, since taking it over would cut off the playing source.
    AudioListener* listener = AddListener(*both);
    listener->AwakeAfterLoad(4);
    EXPECT_TRUE(m_Log.Contains("GameObject has both an AudioSource and an AudioListener attached."));
    EXPECT_EQ(FilterOf(*behaviour)->listener, nullptr);
    EXPECT_EQ(FilterOf(*behaviour)->playingSource, source);
    EXPECT_TRUE(source->IsPlaying());
}

TEST_F(AudioScriptFilterTest, TheSharedArrayServesBlocksOfItsSizeAndIsRemadeOnReinitialisation)
{
    AudioScriptBufferManager& buffers = GetAudioScriptBufferManager();
    unsigned int bufferLength = 0;
    int count = 0;
    manager->GetFMODSystem()->getDSPBufferSize(&bufferLength, &count);
    int outputs = 0, maxInputs = 0;
    manager->GetFMODSystem()->getSoftwareFormat(nullptr, nullptr, &outputs, &maxInputs, nullptr, nullptr);
    // Sized for the larger of output and input channel counts, so a block of either width fits:
    // 1024 frames with 2 outputs and 8 inputs would give 8192 elements.
    const int expected = static_cast<int>(bufferLength) * std::max(outputs, maxInputs);
    ASSERT_EQ(buffers.m_FilterLength, expected);
    EXPECT_EQ(buffers.m_ReaderLength, 4096);
    EXPECT_EQ(buffers.GetFilterArray(expected), buffers.m_FilterArray);
    // A managed array cannot change its length, so a request of another size gets a new array
    // instead of part of the shared one.
    ScriptingArrayPtr fresh = buffers.GetFilterArray(1024);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, buffers.m_FilterArray);
    EXPECT_EQ(ScriptingArrayLength(fresh), 1024u);

    const uint32_t oldHandle = buffers.m_FilterHandle;
    const ScriptingArrayPtr oldArray = buffers.m_FilterArray;
    GlobalCallbacks::Get().audioConfigurationChanged.Invoke();
    EXPECT_NE(buffers.m_FilterHandle, 0u);
    EXPECT_EQ(ScriptingGCHandleGetTarget(buffers.m_FilterHandle), buffers.m_FilterArray);
    // Either value alone could happen to be reused, so a change in one of the two is taken as
    // proof of the remake.
    EXPECT_TRUE(buffers.m_FilterHandle != oldHandle || buffers.m_FilterArray != oldArray);
    EXPECT_EQ(buffers.m_FilterLength, expected);
}

TEST_F(AudioScriptFilterTest, AKitReinitialisationRemakesTheDSPsWithTheirBypassStates)
{
    MonoBehaviour* enabled = nullptr;
    PlayingSourceWith(FilterScript::kNegate, &enabled);
    GameObject* other = MakeGameObject("Other", {}, false);
    MonoBehaviour* disabled = AddFilterScript(*other, FilterScript::kEarly, false);
    other->Activate();
    // No source or listener sits on this object, so the DSP has to be asked for explicitly.
    ASSERT_NE(disabled->GetOrCreateAudioFilterDSP(), nullptr);
    FMOD::DSP* before = static_cast<FMOD::DSP*>(enabled->GetAudioFilterDSP());
    ASSERT_NE(before, nullptr);

    manager->ShutdownReinitializeAndReload();
    // The DSPs are fetched again because pointers taken before the re-initialisation belong to the
    // closed kit state.
    FMOD::DSP* remade = static_cast<FMOD::DSP*>(enabled->GetAudioFilterDSP());
    FMOD::DSP* remadeDisabled = static_cast<FMOD::DSP*>(disabled->GetAudioFilterDSP());
    ASSERT_NE(remade, nullptr);
    ASSERT_NE(remadeDisabled, nullptr);
    // The flag starts as the opposite of what is expected. The first call turns it false, so the
    // true expected from the second must also have been written.
    bool bypass = true;
    remade->getBypass(&bypass);
    EXPECT_FALSE(bypass);
    remadeDisabled->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    EXPECT_EQ(FilterOf(*enabled)->GetOwner(), enabled);
}
