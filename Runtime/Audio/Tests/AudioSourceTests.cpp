/*
 * Checks audio sources from stored data to mixed sound. The serialization tests write objects with
 * the tool's writer, read them back and compare fields, including the conversions older versions
 * need. The playback tests start sources, run AudioFrame to apply pending starts and parameters,
 * then look at the mixed samples, the channel state or the journal of kit calls. Several inject
 * kit failures or register a small spatializer plugin whose answers come from a global record, so
 * what they change globally has to be put back at their end.
 */
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Player/PlayerServices.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/Audio/AudioSourceWriter.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace audiotest;

namespace
{
// Root mean square over the interleaved samples of both channels, from sample index from onward.
// An empty range gives 0 instead of a division by zero, so a comparison with a lower bound fails
// cleanly.
float SourceRms(const std::vector<float>& frames, size_t from = 0)
{
    double sum = 0.0;
    size_t n = 0;
    for (size_t i = from; i < frames.size(); ++i, ++n)
        sum += static_cast<double>(frames[i]) * frames[i];
    return n == 0 ? 0.0f : static_cast<float>(std::sqrt(sum / static_cast<double>(n)));
}

// The index of the first stereo frame whose left sample is not silent, or -1.
long FirstSoundingFrame(const std::vector<float>& frames)
{
    // Either channel above 1e-6 counts as sound. The sample index is halved to get a frame: a hit
    // at samples 6 and 7 is frame 3.
    for (size_t i = 0; i + 1 < frames.size(); i += 2)
        if (std::fabs(frames[i]) > 1e-6f || std::fabs(frames[i + 1]) > 1e-6f)
            return static_cast<long>(i / 2);
    return -1;
}

// Reads into an object that has only been constructed, not reset, so a field absent from the data
// keeps its constructor value. The caller destroys the result.
AudioSource* ReadSource(const tools::BuiltObject& stored)
{
    AudioSource* read = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
    ReadAgainstStoredTree(stored, 0, [&](ConvertingBinaryReader& r) { read->TransferReadConverting(r); });
    return read;
}

// Gives null when the kit reports no parent, since the local pointer is cleared before the query.
FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}

// Adds nothing to the fixture; it only gives the playback tests a suite name of their own.
class SourcePlayTest : public AudioSourceTest
{
};
} // namespace

TEST_F(AudioSourceTest, FieldsHaveTheirConstructorAndResetValuesAndAreKeptInRange)
{
    // Construction and reset give different curves: a constructed source has an empty rolloff
    // curve and a blend of 1, while a reset one has two rolloff keys and a blend of 0. Both states
    // are checked on the same object, so the order matters.
    AudioSource* fresh = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
    EXPECT_TRUE(fresh->GetPlayOnAwake());
    EXPECT_EQ(fresh->GetVolume(), 1.0f);
    EXPECT_EQ(fresh->GetPriority(), 128);
    EXPECT_EQ(fresh->GetMaxDistance(), 500.0f);
    EXPECT_EQ(fresh->GetRolloffCustomCurve().GetKeyCount(), 0);
    ASSERT_EQ(fresh->GetPanLevelCustomCurve().GetKeyCount(), 1);
    EXPECT_EQ(fresh->GetPanLevelCustomCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(fresh->GetReverbZoneMixCustomCurve().GetKey(0).value, 1.0f);

    fresh->ResetToDefaults();
    // The default rolloff falls from 1 at time 0 to 0 at time 1, where time is a fraction of the
    // maximum distance.
    ASSERT_EQ(fresh->GetRolloffCustomCurve().GetKeyCount(), 2);
    EXPECT_EQ(fresh->GetRolloffCustomCurve().GetKey(0).value, 1.0f);
    EXPECT_EQ(fresh->GetRolloffCustomCurve().GetKey(1).time, 1.0f);
    EXPECT_EQ(fresh->GetRolloffCustomCurve().GetKey(1).value, 0.0f);
    ASSERT_EQ(fresh->GetPanLevelCustomCurve().GetKeyCount(), 1);
    EXPECT_EQ(fresh->GetPanLevelCustomCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(fresh->GetSpreadCustomCurve().GetKey(0).value, 0.0f);
    EXPECT_EQ(fresh->GetReverbZoneMixCustomCurve().GetKey(0).value, 1.0f);

    // Out-of-range values are clamped by the setters, not refused: volume 2 becomes 1, a maximum
    // distance of 0.5 becomes 1, priority 300 becomes 256 and a Doppler level of 6 becomes 5.
    fresh->SetVolume(2.0f);
    EXPECT_EQ(fresh->GetVolume(), 1.0f);
    fresh->SetMaxDistance(0.5f);
    EXPECT_EQ(fresh->GetMaxDistance(), 1.0f);
    fresh->SetPriority(300);
    EXPECT_EQ(fresh->GetPriority(), 256);
    fresh->SetDopplerLevel(6.0f);
    EXPECT_EQ(fresh->GetDopplerLevel(), 5.0f);
    // The setter lets the maximum distance come down to exactly 1; the consistency check then
    // lifts it by 0.000001, so the range does not collapse to zero width.
    fresh->CheckConsistency();
    EXPECT_EQ(fresh->GetMaxDistance(), 1.0f + 0.000001f);
    DestroySingleObject(fresh);
}

TEST_F(AudioSourceTest, StoredLayoutReadsInEveryFormAndOlderVersionsConvert)
{
    AudioSource* source = MakeSource();
    std::unique_ptr<TypeTree> tree = BuildObjectTree(*source);
    // Names, type names and order together are the stored layout, so renaming or moving a field in
    // the transfer function shows up here.
    ExpectChildFields(tree->Root(), {{"m_GameObject", "PPtr<GameObject>"},
                                     {"m_Enabled", "UInt8"},
                                     {"OutputAudioMixerGroup", "PPtr<AudioMixerGroup>"},
                                     {"m_audioClip", "PPtr<AudioClip>"},
                                     {"m_PlayOnAwake", "bool"},
                                     {"m_Volume", "float"},
                                     {"m_Pitch", "float"},
                                     {"Loop", "bool"},
                                     {"Mute", "bool"},
                                     {"Spatialize", "bool"},
                                     {"Priority", "int"},
                                     {"DopplerLevel", "float"},
                                     {"MinDistance", "float"},
                                     {"MaxDistance", "float"},
                                     {"Pan2D", "float"},
                                     {"rolloffMode", "int"},
                                     {"BypassEffects", "bool"},
                                     {"BypassListenerEffects", "bool"},
                                     {"BypassReverbZones", "bool"},
                                     {"rolloffCustomCurve", "AnimationCurve"},
                                     {"panLevelCustomCurve", "AnimationCurve"},
                                     {"spreadCustomCurve", "AnimationCurve"},
                                     {"reverbZoneMixCustomCurve", "AnimationCurve"}});
    EXPECT_EQ(FindChild(tree->Root(), "m_PlayOnAwake")->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(tree->Root()->m_Version, 4);

    // The engine reads what the tool writes, in every reader.
    tools::AudioSourceFields fields;
    // The values differ from the constructor's (volume 1, priority 128, maximum distance 500), so
    // a field that a reader skips cannot pass by accident.
    fields.volume = 0.25f;
    fields.priority = 7;
    fields.maxDistance = 40.0f;
    fields.bypassReverbZones = true;
    fields.spreadCurve = {{0, 0.5f, 0, 0}};
    for (bool bigEndian : {false, true})
    {
        const tools::BuiltObject stored = tools::WriteAudioSource(fields, bigEndian);
        // Way 0 matches the data against its stored type tree; way 1 streams it directly, with the
        // byte-swapping reader for big-endian data. With both byte orders this makes four reads of
        // the same fields.
        for (int way = 0; way < 2; ++way)
        {
            SCOPED_TRACE(std::to_string(way) + (bigEndian ? " big-endian" : ""));
            AudioSource* read = static_cast<AudioSource*>(Object::Produce(AudioSource::kClassID));
            if (way == 0)
                ReadAgainstStoredTree(stored, bigEndian ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u,
                                      [&](ConvertingBinaryReader& r) { read->TransferReadConverting(r); });
            else
            {
                std::vector<uint8_t> bytes = stored.data;
                // The block gets one spare byte, while the cursor range and the End checks use the
                // object's own size. A reader that ran on into the spare byte would therefore
                // report a different end.
                bytes.push_back(0);
                uint8_t* block = bytes.data();
                MemoryCacherReadBlocks memory(&block, stored.data.size(), bytes.size());
                if (bigEndian)
                {
                    BinaryStreamReaderSwapped reader(kTransferSwapEndianness, nullptr, read->GetMemoryLabel());
                    reader.GetCursor().Begin(memory, 0, stored.data.size());
                    read->TransferReadSwapped(reader);
                    EXPECT_EQ(reader.GetCursor().End(), stored.data.size());
                }
                else
                {
                    BinaryStreamReader reader(0, nullptr, read->GetMemoryLabel());
                    reader.GetCursor().Begin(memory, 0, stored.data.size());
                    read->TransferRead(reader);
                    EXPECT_EQ(reader.GetCursor().End(), stored.data.size());
                }
            }
            EXPECT_EQ(read->GetVolume(), 0.25f);
            EXPECT_EQ(read->GetPriority(), 7);
            EXPECT_EQ(read->GetMaxDistance(), 40.0f);
            EXPECT_EQ(read->GetSpreadCustomCurve().GetKey(0).value, 0.5f);
            // Data of the current version must not be marked as upgraded, as the mark leads to
            // further changes in CheckConsistency.
            EXPECT_FALSE(read->IsUpgradedData());
            DestroySingleObject(read);
        }
    }

    // Version 2: curve times in world units.
    tools::AudioSourceFields v2;
    // Conversion divides rolloff key times by the maximum distance and multiplies the slopes by
    // it: time 50 / 100 = 0.5, slopes 0.01 * 100 = 1 and 0.02 * 100 = 2. The reverb zone curve is
    // left alone, so its key stays at 50.
    v2.version = 2;
    v2.maxDistance = 100.0f;
    v2.rolloffCurve = {{50.0f, 0.5f, 0.01f, 0.02f}};
    v2.reverbZoneMixCurve = {{50.0f, 0.7f, 0, 0}};
    AudioSource* read = ReadSource(tools::WriteAudioSource(v2));
    EXPECT_TRUE(read->IsUpgradedData());
    ASSERT_EQ(read->GetRolloffCustomCurve().GetKeyCount(), 1);
    EXPECT_FLOAT_EQ(read->GetRolloffCustomCurve().GetKey(0).time, 0.5f);
    EXPECT_FLOAT_EQ(read->GetRolloffCustomCurve().GetKey(0).inSlope, 1.0f);
    EXPECT_FLOAT_EQ(read->GetRolloffCustomCurve().GetKey(0).outSlope, 2.0f);
    EXPECT_EQ(read->GetReverbZoneMixCustomCurve().GetKey(0).time, 50.0f);
    DestroySingleObject(read);

    // Missing and extra fields: what is there is read, the rest kept.
    tools::AudioSourceFields shaped;
    shaped.version = 3;
    // With the distances left out, the maximum distance keeps the constructor's 500. The priority
    // of 9 shows that the unknown extra field does not upset the reading of known ones.
    shaped.withoutDistances = true;
    shaped.withExtraField = true;
    shaped.priority = 9;
    read = ReadSource(tools::WriteAudioSource(shaped));
    EXPECT_EQ(read->GetPriority(), 9);
    EXPECT_EQ(read->GetMaxDistance(), 500.0f);
    EXPECT_TRUE(read->IsUpgradedData());
    DestroySingleObject(read);
}

// Version 1 stores a rolloff factor and volume limits instead of a curve. The reader samples the
// old formula into keys and switches to rolloff mode 2; the test recomputes the formula and
// compares key by key.
TEST_F(AudioSourceTest, VersionOneDataBuildsTheLegacyRolloffCurve)
{
    tools::AudioSourceFields v1;
    v1.version = 1;
    v1.volume = 0.8f;
    v1.rolloffFactor = 2.0f;
    v1.minVolume = 0.1f;
    v1.maxVolume = 0.7f;
    AudioSource* read = ReadSource(tools::WriteAudioSource(v1));
    EXPECT_EQ(read->GetRolloffMode(), 2);
    EXPECT_TRUE(read->IsUpgradedData());
    // The old formula with volume 0.8, factor 2 and limits 0.1 to 0.7. At x = 3, q is 5 and the
    // result 0.16; at x = 1, q is 1 and 0.8 is cut to 0.7. At x = 0, q is -1, so the undivided
    // volume is used and cut to 0.7 as well.
    auto f = [](float x)
    {
        const float q = (x - 1.0f) * 2.0f + 1.0f;
        const float v = q > 0.0f ? 0.8f / q : 0.8f;
        return std::max(std::min(v, 0.7f), 0.1f);
    };
    // The doubling keys run from 0.1 to 0.1 * 4096 = 409.6; the next would be 819.2, past the
    // maximum distance of 500, which gets a key of its own.
    const AnimationCurve& curve = read->GetRolloffCustomCurve();
    // 0, then 0.1 doubling below 500 (13 keys), then 500.
    ASSERT_EQ(curve.GetKeyCount(), 1 + 13 + 1);
    EXPECT_EQ(curve.GetKey(0).time, 0.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(0).value, f(0.0f));
    // Slopes are one-sided differences over a tenth of the key's time. At x = 1.6 the step is
    // 0.16: the in slope is (f(1.6) - f(1.44)) / 0.16, about -0.387, and the out slope (f(1.76) -
    // f(1.6)) / 0.16, about -0.289. The first and last keys are outside this rule and are checked
    // apart.
    for (int i = 1; i < curve.GetKeyCount() - 1; ++i)
    {
        const float x = curve.GetKey(i).time;
        EXPECT_FLOAT_EQ(curve.GetKey(i).value, f(x));
        EXPECT_NEAR(curve.GetKey(i).inSlope, (f(x) - f(x - x / 10)) / (x / 10), 1e-3);
        EXPECT_NEAR(curve.GetKey(i).outSlope, (f(x + x / 10) - f(x)) / (x / 10), 1e-3);
    }
    EXPECT_FLOAT_EQ(curve.GetKey(1).time, 0.1f);
    EXPECT_EQ(curve.GetKey(curve.GetKeyCount() - 1).time, 500.0f);
    // Nothing follows the last key, so the curve leaves it flat.
    EXPECT_EQ(curve.GetKey(curve.GetKeyCount() - 1).outSlope, 0.0f);
    DestroySingleObject(read);
}

// Older data kept part of its 3D behaviour in the clip. Once such data is read, the clip's legacy
// flag decides whether the stored blend and reverb keys survive or become 0.
TEST_F(AudioSourceTest, UpgradedDataWithANonLegacyClipZeroesTheBlendAndReverbKeys)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    for (bool legacy : {false, true})
    {
        SCOPED_TRACE(legacy ? "legacy 3D" : "not legacy");
        clip->m_Legacy3D = legacy;
        tools::AudioSourceFields v3;
        v3.version = 3;
        // The stored reference carries the live clip's instance ID, so the source can find the
        // clip and look at its flag.
        v3.clip = {clip->GetInstanceID(), 0};
        v3.panLevelCurve = {{0, 1, 0, 0}};
        v3.reverbZoneMixCurve = {{0, 1, 0, 0}};
        AudioSource* read = ReadSource(tools::WriteAudioSource(v3));
        // The values are compared after the consistency check, which has both the upgrade mark and
        // the clip reference to go by.
        read->CheckConsistency();
        EXPECT_EQ(read->GetPanLevelCustomCurve().GetKey(0).value, legacy ? 1.0f : 0.0f);
        EXPECT_EQ(read->GetReverbZoneMixCustomCurve().GetKey(0).value, legacy ? 1.0f : 0.0f);
        DestroySingleObject(read);
    }
}

TEST_F(SourcePlayTest, PlayStartsAtTheNextUpdateAndPlayingAgainRestartsOnlyTheMainChannel)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Speaker", clip);
    source->SetLoop(true);
    source->Play();
    SoundChannelInstance* first = source->GetMainChannel();
    ASSERT_NE(first, nullptr);
    // Play creates the channel at once but leaves it paused until the next update, and IsPlaying
    // already answers true in between.
    EXPECT_TRUE(first->m_Paused);
    EXPECT_TRUE(source->IsPlaying());
    AudioFrame();
    EXPECT_FALSE(source->GetMainChannel()->m_Paused);
    EXPECT_GT(SourceRms(Mix(2)), 0.1f);

    source->PlayOneShot(*clip, 1.0f);
    // Weak handles turn false once their channel is gone, so they can still be asked after the
    // second Play, when the raw pointer in first may no longer be used.
    SoundChannel oneShot = source->GetOneShotChannel(0)->GetWeakHandle();
    SoundChannel firstHandle = first->GetWeakHandle();
    // The second Play ends the first main channel and makes a new one. The one-shot belongs to the
    // same source but is not touched.
    source->Play();
    EXPECT_FALSE(firstHandle);
    EXPECT_NE(source->GetMainChannel(), nullptr);
    EXPECT_TRUE(oneShot);
    EXPECT_EQ(source->GetOneShotCount(), 1);
}

TEST_F(SourcePlayTest, PlayOnAChannelPausedByTheManagerResumesIt)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Speaker", clip);
    source->Play();
    AudioFrame();
    SoundChannel channel = source->GetMainChannel()->GetWeakHandle();
    // A manager pause reaches the channel directly, without waiting for an audio frame.
    manager->SetPause(true);
    EXPECT_TRUE(channel->m_Paused);
    manager->SetPause(false);
    manager->SetPause(true);
    // Play during the manager's pause keeps the channel it finds, where a Play on a running
    // channel would replace it. The channel stays silent until the manager's pause is lifted.
    source->Play();
    EXPECT_EQ(source->GetMainChannel(), channel.Get());
    manager->SetPause(false);
    EXPECT_FALSE(channel->m_Paused);
}

TEST_F(SourcePlayTest, DisabledSourcesAndSourcesWithoutSoundRefuseToPlay)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    AudioSource* source = MakeSource("Quiet", clip);
    source->SetEnabled(false);
    source->Play();
    source->PlayOneShot(*clip, 1.0f);
    // Play and PlayOneShot each log the refusal, hence two messages, and neither leaves a channel
    // behind.
    EXPECT_EQ(m_Log.Count("Can not play a disabled audio source"), 2);
    EXPECT_EQ(source->GetMainChannel(), nullptr);
    EXPECT_EQ(source->GetOneShotCount(), 0);

    AudioSource* empty = MakeSource("Empty");
    m_Log.clear();
    empty->Play();
    EXPECT_TRUE(m_Log.Contains("Only custom filters can be played. Please add a custom filter or an audioclip to the "
                               "audiosource (Empty)."));
    EXPECT_EQ(empty->GetMainChannel(), nullptr);
    // A one-shot needs no clip of the source.
    empty->PlayOneShot(*clip, 0.5f);
    // The one-shot brings its own clip, so the source without one can still sound. Its volume
    // scale of 0.5 is why the level expected below is lower than in the other tests.
    ASSERT_EQ(empty->GetOneShotCount(), 1);
    AudioFrame();
    EXPECT_GT(SourceRms(Mix(1)), 0.05f);
}

TEST_F(AudioSourceTest, PitchRefusesInfiniteNaNAndNegativeForCompressedClips)
{
    // Both clips have the same load type and differ in the compression format, so the format alone
    // decides whether a negative pitch is accepted.
    AudioClip* compressed = MakeWavClip(0.5f, 4800, SampleClip::kCompressedInMemory, 2);
    AudioClip* pcm = MakeWavClip(0.5f, 4800, SampleClip::kCompressedInMemory, 0);
    struct Case
    {
        const char* name;
        AudioClip* clip;
        float pitch;
        const char* warning;
        float stored;
    };
    // A refused pitch leaves the stored value at the default of 1. A null warning means that the
    // log has to stay empty.
    const Case cases[] = {
        {"infinite", pcm, INFINITY, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", 1.0f},
        {"NaN", pcm, NAN, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", 1.0f},
        {"negative compressed", compressed, -1.0f,
         "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only supported for "
         "AudioClips which are stored in an uncompressed format or will be decompressed at load time.",
         1.0f},
        {"negative PCM", pcm, -1.0f, nullptr, -1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new source for each case, so that the stored pitch starts from the default and not
        // from the previous case.
        AudioSource* source = MakeSource("Pitched", c.clip);
        m_Log.clear();
        source->SetPitch(c.pitch);
        EXPECT_EQ(source->GetPitch(), c.stored);
        if (c.warning != nullptr)
            EXPECT_TRUE(m_Log.Contains(c.warning));
        else
            EXPECT_TRUE(m_Log.lines().empty());
    }
}

// A source stays in the manager's list as long as it has one-shots. Stop(true) ends them and
// unlists it; Stop(false) leaves the three one-shots and the listing as they are.
TEST_F(SourcePlayTest, StopWithOneShotsStopsThemAllAndUnlistsTheSource)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    for (bool stopOneShots : {true, false})
    {
        SCOPED_TRACE(stopOneShots ? "with one-shots" : "main only");
        AudioSource* source = MakeSource("Shots", clip);
        for (int i = 0; i < 3; ++i)
            source->PlayOneShot(*clip, 1.0f);
        ASSERT_EQ(source->GetOneShotCount(), 3);
        EXPECT_TRUE(source->m_SourceNode.IsInList());
        source->Stop(stopOneShots);
        EXPECT_EQ(source->GetOneShotCount(), stopOneShots ? 0 : 3);
        EXPECT_EQ(source->m_SourceNode.IsInList(), !stopOneShots);
        // Clears the one-shots that the second round left playing.
        source->Stop(true);
    }
}

TEST_F(SourcePlayTest, APauseWhileAScheduledStartIsPendingMovesTheStart)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    // Returns the tick at which sound begins, counted from the clock value read before Play, or -1
    // if the mix stays silent. Both runs use the same reference point, so their difference is the
    // shift caused by the pause.
    auto startFrame = [&](bool pause)
    {
        AudioSource* source = MakeSource("Scheduled", clip);
        Mix(1);
        // The start is set as an absolute time on the mixer's clock: 20480 ticks after this value,
        // which is 20 blocks of 1024 or about 0.43 seconds at 48 kHz.
        const uint64_t now = manager->GetDSPClock();
        // 4096 ticks from the start of the time line.
        source->Play((static_cast<double>(now) + 20480.0) / 48000.0);
        AudioFrame();
        EXPECT_TRUE(source->HasScheduledStart());
        if (pause)
        {
            // The clock keeps running while the manager is paused, so the pending start has to
            // move by the length of the pause. The division gives 9, plus 1 makes 10 blocks.
            manager->SetPause(true);
            Mix(10000 / 1024 + 1); // past 10000 ticks: 10 blocks of 1024
            manager->SetPause(false);
        }
        // Read after the pause, because the buffer mixed next begins at this tick. In the paused
        // run it lies 10240 ticks after now and the sound comes 20480 frames into the buffer,
        // 30720 in total. The 60 blocks, 61440 frames, are long enough for both runs.
        const uint64_t from = manager->GetDSPClock();
        const std::vector<float> frames = Mix(60);
        const long first = FirstSoundingFrame(frames);
        source->Stop(true);
        // Removes the object, so the second run does not hear the first run's source.
        DestroyObjectImmediate(source->GetGameObjectPtr());
        return first < 0 ? -1 : static_cast<long>(from) + first - static_cast<long>(now);
    };
    const long plain = startFrame(false);
    const long paused = startFrame(true);
    ASSERT_GT(plain, 0);
    EXPECT_EQ(plain, 20480);
    // The pause lasted 10 blocks of 1024 ticks.
    EXPECT_EQ(paused - plain, 10240);
}

TEST_F(SourcePlayTest, GroupsRouteThroughTheWetGroupIntoTheManagersGroups)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    struct Case
    {
        const char* name;
        bool bypassEffects;
        bool bypassListenerEffects;
        InstanceID output;
    };
    // An output group ID that resolves to nothing must route like the plain case instead of
    // leaving the source unconnected.
    const Case cases[] = {
        {"plain", false, false, 0},
        {"bypass listener effects", false, true, 0},
        {"bypass effects", true, false, 0},
        {"unresolvable output group", false, false, 12345},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioSource* source = MakeSource("Routed", clip);
        source->SetBypassEffects(c.bypassEffects);
        source->SetBypassListenerEffects(c.bypassListenerEffects);
        source->SetOutputMixerGroupID(c.output);
        // Emptied right before Play, so the two group creations found below are the ones Play
        // makes for this source, dry group first.
        AudioKitTest::ClearJournal();
        source->Play();
        const std::vector<std::string> groups = JournalWith("System::createChannelGroup(");
        ASSERT_EQ(groups.size(), 2u);
        EXPECT_NE(groups[0].find("\"ASrcDryGroup\""), std::string::npos);
        EXPECT_NE(groups[1].find("\"ASrcWetGroup\""), std::string::npos);
        FMOD::ChannelGroup* parent = c.bypassListenerEffects ? manager->GetChannelGroup_NoFX_UseVolume()
                                                             : manager->GetChannelGroup_FX_UseVolume();
        // The wet group hangs under the manager's group with or without listener effects. The dry
        // group normally feeds the wet one; bypassing the effects connects it to the manager's
        // group directly, beside the wet group.
        EXPECT_EQ(ParentOf(source->GetWetGroup()), parent);
        EXPECT_EQ(ParentOf(source->GetDryGroup()), c.bypassEffects ? parent : source->GetWetGroup());
        source->Stop(true);
    }
}

TEST_F(SourcePlayTest, PerChannelUpdatePushesVelocityBlendSpreadAndReverb)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Mover", clip);
    AddListener(Vector3f(0, 0, 0));
    // Curves are evaluated at distance / maximum distance, so a source 5 units away reads them at
    // 0.5, where the blend line from 0 to 1 gives 0.5.
    source->SetMaxDistance(10.0f);
    SetCurveKeysForTest(source->GetPanLevelCustomCurve(), {{0.0f, 0.0f}, {1.0f, 1.0f}});
    SetCurveKeysForTest(source->GetSpreadCustomCurve(), {{0.0f, 2.0f}});
    source->Play();
    source->PlayOneShot(*clip, 1.0f);
    // This frame runs with the source still at the origin, which gives the velocity its starting
    // position.
    AudioFrame();
    Transform& transform = TransformOf(source->GetGameObjectPtr());
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Time moves after the transform, so the 5 units are spread over 0.25 seconds and give 20
    // units per second.
    AdvanceFrame(0.25);
    AudioKitTest::ClearJournal();
    source->UpdateParameters();
    // Both channels get the same velocity: 5 units in a quarter second.
    const std::vector<std::string> attributes = JournalWith("Channel::set3DAttributes(");
    ASSERT_EQ(attributes.size(), 2u);
    EXPECT_EQ(attributes[0], attributes[1]);
    EXPECT_EQ(source->GetMainChannel()->GetParameters().velocity.x, 20.0f);
    EXPECT_EQ(source->GetOneShotChannel(0)->GetParameters().velocity.x, 20.0f);
    // Blend at 5 / 10, spread above 1 gives 360 degrees.
    EXPECT_EQ(JournalWith("Channel::set3DPanLevel(0.5)").size(), 2u);
    EXPECT_EQ(JournalWith("Channel::set3DSpread(360)").size(), 2u);
    EXPECT_EQ(JournalWith("Channel::setVolume(").size(), 2u);
    // A single key makes the curve constant. Values below 0 are clamped to a spread of 0 degrees,
    // just as those above 1 end at 360.
    SetCurveKeysForTest(source->GetSpreadCustomCurve(), {{0.0f, -1.0f}});
    AudioKitTest::ClearJournal();
    source->UpdateParameters();
    EXPECT_EQ(JournalWith("Channel::set3DSpread(0)").size(), 2u);

    // Inside this test the name now hides the fixture's Mix function, so no mixing can follow in
    // this scope.
    struct Mix
    {
        float mix;
        int room;
    };
    // Up to 1 the mix becomes a level in hundredths of a decibel: 2000 * log10(0.5) is about -602,
    // and 0 ends at the floor of -10000. Above 1 it is a boost, reaching 1000 at 1.1.
    for (const Mix& m : {Mix{1.0f, 0}, Mix{0.5f, -602}, Mix{1.1f, 1000}, Mix{0.0f, -10000}})
    {
        SCOPED_TRACE(m.mix);
        SetCurveKeysForTest(source->GetReverbZoneMixCustomCurve(), {{0.0f, m.mix}});
        source->UpdateParameters();
        FMOD_REVERB_CHANNELPROPERTIES props{};
        source->GetMainChannel()->getReverbProperties(&props);
        EXPECT_EQ(props.Room, m.room);
    }
}

TEST_F(SourcePlayTest, LogarithmicRolloffHalvesTheLevelAtTwiceTheMinimumDistance)
{
    AudioClip* clip = MakeWavClip(0.5f, 96000);
    AudioSource* source = MakeSource("Distant", clip);
    source->SetLoop(true);
    // A blend of 1 at every distance makes the sound fully 3D, so distance alone sets the level.
    SetCurveKeysForTest(source->GetPanLevelCustomCurve(), {{0.0f, 1.0f}});
    AddListener(Vector3f(0, 0, 0));
    Transform& transform = TransformOf(source->GetGameObjectPtr());
    transform.SetPosition(Vector3f(0.0f, 0.0f, 1.0f));
    source->Play();
    AudioFrame();
    // Two blocks are mixed and thrown away after each change, so that the transition to the new
    // level stays out of the measurement.
    Mix(2);
    const float near = SourceRms(Mix(4));
    transform.SetPosition(Vector3f(0.0f, 0.0f, 2.0f));
    AudioFrame();
    Mix(2);
    const float far = SourceRms(Mix(4));
    ASSERT_GT(near, 0.05f);
    // The logarithmic level is minimum distance / distance: 1 / 1 when near and 1 / 2 when far, so
    // the ratio is 0.5. Comparing the two measurements cancels the speaker panning, which has the
    // same direction in both.
    EXPECT_NEAR(far / near, 0.5f, 0.02f);
}

TEST_F(SourcePlayTest, SpatializeWithoutANamedSpatializerPlaysAndAMissingOneWarns)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Spatial", clip);
    source->SetSpatialize(true);
    source->Play();
    AudioFrame();
    // Asking for spatializing while the project names no spatializer is not an error: no message,
    // no DSP, and the source plays as usual.
    EXPECT_TRUE(m_Log.lines().empty());
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    EXPECT_GT(SourceRms(Mix(2)), 0.05f);
    source->Stop(true);

    // Naming a plugin that is not registered is what turns the next Play into a warning.
    manager->SetSpatializerPluginName("Nowhere");
    m_Log.clear();
    source->Play();
    EXPECT_TRUE(m_Log.Contains(
        "Audio source failed to initialize audio spatializer. An audio spatializer is specified in the audio project "
        "settings, but the associated plugin was not found or initialized properly. Please make sure that the "
        "selected spatializer is compatible with the target."));
}

TEST_F(SourcePlayTest, ADestroyedSourceLeavesNoChannelPointingAtIt)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Gone", clip);
    source->PlayOneShot(*clip, 1.0f);
    // The weak handle outlives the source's own bookkeeping, so the channel can still be asked
    // after the game object is destroyed.
    SoundChannel oneShot = source->GetOneShotChannel(0)->GetWeakHandle();
    // The one-shot's stop fails: no end notification, it stays with the source.
    AudioKitTest::InjectResult("Channel::stop", 1, FMOD_ERR_INTERNAL);
    // With the kit refusing to stop the channel, the source must keep the one-shot and its place
    // in the list; otherwise it would lose track of a channel that still plays.
    source->Stop(true);
    ASSERT_TRUE(oneShot);
    EXPECT_EQ(source->GetOneShotCount(), 1);
    EXPECT_TRUE(source->m_SourceNode.IsInList());
    // The deactivation's two stops (its own and the kit objects' release) fail too.
    AudioKitTest::InjectResult("Channel::stop", 1, FMOD_ERR_INTERNAL);
    AudioKitTest::InjectResult("Channel::stop", 1, FMOD_ERR_INTERNAL);
    DestroyObjectImmediate(source->GetGameObjectPtr());
    ASSERT_TRUE(oneShot);
    // The channel survives its source here, so the source has to clear the back pointer as it
    // goes. The audio frame after this would otherwise follow a pointer to a destroyed object.
    EXPECT_EQ(oneShot->GetOwnerSource(), nullptr);
    AudioFrame();
    // With the injected failures used up, the stop goes through and the handle empties.
    oneShot->Stop();
    EXPECT_FALSE(oneShot);
}

namespace
{
// Carries values both ways between a test and the distance callback: answer and attenuation are
// what the callback gives back, distance and gain what it was given. A -1 in the last two means
// that the callback has not run since the reset.
struct SpatializerRecord
{
    int answer = 1;
    float attenuation = 0.25f;
    float distance = -1.0f;
    float gain = -1.0f;
} g_SpatializerRecord;

// Writes the attenuation whatever it answers. The answer decides its meaning: with 1 the source
// keeps its own gain, with 0 it takes the written value instead.
int SourceTestDistanceCallback(AudioEffectState*, float distance, float gain, float* attenuation)
{
    g_SpatializerRecord.distance = distance;
    g_SpatializerRecord.gain = gain;
    *attenuation = g_SpatializerRecord.attenuation;
    return g_SpatializerRecord.answer;
}

int SourceTestSpatializerCreate(AudioEffectState* state)
{
    // The data pointer can be null when the effect is not created for a spatialized source, so the
    // callback is hooked up only if there is somewhere to put it.
    if (state->spatializerData != nullptr)
        static_cast<AudioSpatializerData*>(state->spatializerData)->distanceAttenuationCallback =
            &SourceTestDistanceCallback;
    return 0;
}

// Passes the samples through unchanged, so level changes seen by the test come from the source's
// volume and not from the effect. The copy covers length frames of channels interleaved floats.
int SourceTestSpatializerProcess(AudioEffectState*, float* in, float* out, unsigned int length, int channels, int)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<size_t>(channels));
    return 0;
}

AudioEffectDefinition g_SourceTestSpatializer;
// The plugin interface hands over an array of pointers to definitions. Both the array and the
// definition are globals, so they remain valid while the plugin is registered.
AudioEffectDefinition* g_SourceTestDefinitions[] = {&g_SourceTestSpatializer};
// Stores the array through the untyped output pointer and returns the number of definitions in it.
int32_t SourceTestSpatializerList(void* output)
{
    *static_cast<AudioEffectDefinition***>(output) = g_SourceTestDefinitions;
    return 1;
}
} // namespace

TEST_F(SourcePlayTest, ASpatializerScalesTheVolumeByBlendAndItsDistanceCallback)
{
    // The definition is global, so it is cleared and filled again here before the plugin that
    // exposes it is registered.
    g_SourceTestSpatializer = AudioEffectDefinition{};
    g_SourceTestSpatializer.structSize = sizeof(AudioEffectDefinition);
    g_SourceTestSpatializer.parameterStructSize = sizeof(AudioEffectParameterDefinition);
    std::strncpy(g_SourceTestSpatializer.name, "Room", sizeof(g_SourceTestSpatializer.name));
    g_SourceTestSpatializer.flags = kAudioEffectFlagSpatializer;
    g_SourceTestSpatializer.create = &SourceTestSpatializerCreate;
    g_SourceTestSpatializer.process = &SourceTestSpatializerProcess;
    NativePlugin plugin;
    plugin.audioDefinitions = &SourceTestSpatializerList;
    RegisterNativePlugin(plugin);
    manager->SetSpatializerPluginName("Room");
    // Starts from the default answer of 1 and removes traces of earlier calls.
    g_SpatializerRecord = SpatializerRecord();

    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Spatial", clip);
    AddListener(Vector3f(0, 0, 0));
    // Two units from the listener with a constant blend of 0.5: these two numbers drive the
    // expected volumes below.
    TransformOf(source->GetGameObjectPtr()).SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    SetCurveKeysForTest(source->GetPanLevelCustomCurve(), {{0.0f, 0.5f}});
    source->SetSpatialize(true);
    AudioKitTest::ClearJournal();
    source->Play();
    ASSERT_NE(source->GetSpatializerDSP(), nullptr);
    ASSERT_NE(source->GetSpatializerData(), nullptr);
    EXPECT_TRUE(m_Log.lines().empty());
    EXPECT_FALSE(JournalWith("Channel::set3DSpread(180)").empty());
    EXPECT_EQ(source->GetSpatializerData()->spatialBlend, 0.5f);

    // The callback keeps the gain: g = 1 / 2 (logarithmic, minimum 1).
    source->SetVolume(0.8f);
    // The gain of 0.5 is mixed with 1 by the blend: (0.5 - 1) * 0.5 + 1 = 0.75, and 0.8 * 0.75 =
    // 0.6.
    EXPECT_FLOAT_EQ(source->GetMainChannel()->m_Volume, 0.8f * ((0.5f - 1.0f) * 0.5f + 1.0f));
    EXPECT_FLOAT_EQ(g_SpatializerRecord.distance, 2.0f);
    EXPECT_FLOAT_EQ(g_SpatializerRecord.gain, 0.5f);
    // It answers 0: its output is the gain.
    g_SpatializerRecord.answer = 0;
    // The volume is the same as before, yet setting it must ask the callback again. Now 0.25 takes
    // the gain's place: (0.25 - 1) * 0.5 + 1 = 0.625, and 0.8 * 0.625 = 0.5.
    source->SetVolume(0.8f);
    EXPECT_FLOAT_EQ(source->GetMainChannel()->m_Volume, 0.8f * ((0.25f - 1.0f) * 0.5f + 1.0f));
    source->Stop(true);
    // Turning spatializing off releases the DSP, which has to happen before the plugin that
    // supplies its code is unregistered.
    source->SetSpatialize(false);
    EXPECT_EQ(source->GetSpatializerDSP(), nullptr);
    UnregisterAllNativePlugins();
}

TEST_F(SourcePlayTest, ClosingTheKitReleasesEverySourcesKitObjectsAndEveryClipsSound)
{
    // CloseFMOD reaches sources and clips through a table of function pointers, which this call
    // fills in.
    InstallAudioSourcePasses();
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Closing", clip);
    source->Play();
    AudioFrame();
    // Group and sound must exist before the close, or the null checks after it would prove
    // nothing.
    ASSERT_NE(source->GetDryGroup(), nullptr);
    ASSERT_FALSE(clip->GetSoundHandle().IsNull());
    manager->CloseFMOD();
    EXPECT_EQ(source->GetDryGroup(), nullptr);
    EXPECT_EQ(source->GetWetGroup(), nullptr);
    EXPECT_EQ(source->GetMainChannel(), nullptr);
    EXPECT_TRUE(clip->GetSoundHandle().IsNull());
    // The table is global, so its entries are set back to null and later tests run without the
    // passes.
    AudioClassPasses& passes = GetAudioClassPasses();
    passes.releaseSourceKitObjects = nullptr;
    passes.awakeSourcesAfterReset = nullptr;
    passes.unloadClips = nullptr;
    passes.reloadPersistentClips = nullptr;
}

TEST_F(SourcePlayTest, ANegativeTimeStartsThatLongAfterTheNextUpdate)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Delayed", clip);
    Mix(1);
    // A negative time is a delay in seconds, counted from the update that applies it and not from
    // this call: 0.5 * 48000 = 24000 ticks.
    source->Play(-0.5);
    EXPECT_TRUE(source->IsPlaying());
    const uint64_t now = manager->GetDSPClock();
    AudioFrame();
    unsigned int hi = 0, lo = 0;
    source->GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
    // The kit splits the 64-bit start tick into two 32-bit halves; the high one is widened before
    // the shift so that no bits are lost.
    EXPECT_EQ((static_cast<uint64_t>(hi) << 32) | lo, now + 24000);
    const std::vector<float> frames = Mix(30);
    // Nothing was mixed since now was read, so the buffer begins at that tick and the frame index
    // equals the delay. Its 30 blocks hold 30720 frames, enough to reach frame 24000.
    EXPECT_EQ(FirstSoundingFrame(frames), 24000);
}

TEST_F(SourcePlayTest, AVolumeOfNaNIsRefusedAndInfinitiesAreClamped)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Loud", clip);
    source->SetVolume(0.5f);
    // Clamping by comparison does not reliably catch NaN, so the setter has to reject it and keep
    // 0.5. A NaN that got through would spread into the mixed samples, which the finite check
    // below would show.
    source->SetVolume(NAN);
    EXPECT_EQ(source->GetVolume(), 0.5f);
    source->Play();
    AudioFrame();
    const std::vector<float> frames = Mix(2);
    EXPECT_TRUE(std::all_of(frames.begin(), frames.end(), [](float v) { return std::isfinite(v); }));
    EXPECT_GT(SourceRms(frames), 0.05f);
    // Infinities compare normally, so they end at the limits 1 and 0.
    source->SetVolume(INFINITY);
    EXPECT_EQ(source->GetVolume(), 1.0f);
    source->SetVolume(-INFINITY);
    EXPECT_EQ(source->GetVolume(), 0.0f);
}

TEST_F(SourcePlayTest, IsPlayingFollowsTheScheduleThePauseAndTheChannel)
{
    AudioClip* clip = MakeWavClip(0.5f, 48000);
    AudioSource* source = MakeSource("Asked", clip);
    EXPECT_FALSE(source->IsPlaying());
    // From here the answer has a different source at each step: first the pending start, then the
    // running channel, then the manager's pause, which makes it false without ending the channel.
    source->Play();
    EXPECT_TRUE(source->IsPlaying()); // scheduled
    AudioFrame();
    EXPECT_TRUE(source->IsPlaying()); // its channel plays
    manager->SetPause(true);
    EXPECT_FALSE(source->IsPlaying()); // paused by the manager
    manager->SetPause(false);
    EXPECT_TRUE(source->IsPlaying());
    source->Stop(true);
    EXPECT_FALSE(source->IsPlaying());
    // After Stop there is no main channel left, so the one-shot alone has to make the answer true.
    source->PlayOneShot(*clip, 1.0f);
    EXPECT_TRUE(source->IsPlaying()); // a one-shot
}
