/*
 * Checks the audio manager from its stored settings to the closing of the kit. Settings are
 * written, read back in several byte forms and clamped; start-up, fallbacks, updates, scheduling,
 * pausing and device changes are then followed through three records: the journal of kit calls,
 * the Calls() list filled by fake sources and listeners, and the captured log. Since these records
 * are shared, a test clears them just before the step it measures. Kit failures are injected by
 * call name and occurrence, and have to be in place before the call they are meant for.
 */
#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioEffectDefinition.h"
#include "Runtime/Audio/AudioHostClock.h"
#include "Runtime/Audio/AudioInstall.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Misc/CommandLine.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/Audio/AudioSettingsWriter.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

using namespace audiotest;

namespace
{
// Reads bytes of a stored object with the plain reader, or the swapped one.
size_t ReadStreamed(Object& object, const std::vector<uint8_t>& data, bool swapped)
{
    // The copy gets one spare byte, so the single block is larger than the data and its pointer is
    // valid even for an empty input. 48 bytes of data are read from one block of 49.
    std::vector<uint8_t> bytes = data;
    bytes.resize(bytes.size() + 1);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks memory(&block, data.size(), bytes.size());
    if (swapped)
    {
        BinaryStreamReaderSwapped reader(kTransferSwapEndianness, nullptr, object.GetMemoryLabel());
        reader.GetCursor().Begin(memory, 0, data.size());
        object.TransferReadSwapped(reader);
        // The end position is returned so that the caller can compare it with the stored size and
        // notice a read that stops early or runs on.
        return reader.GetCursor().End();
    }
    BinaryStreamReader reader(0, nullptr, object.GetMemoryLabel());
    reader.GetCursor().Begin(memory, 0, data.size());
    object.TransferRead(reader);
    return reader.GetCursor().End();
}

// A sound made from memory and played paused on a new channel instance.
struct MemorySound
{
    // Members are destroyed in reverse order: the channel first, then the sound handle, and the
    // bytes the sound was made from last.
    std::vector<uint8_t> data;
    SoundHandle handle;
    SoundChannel channel;

    bool Create(SoundManager& sounds, float value, int frames, FMOD_MODE mode = FMOD_2D)
    {
        data = ConstantWav(value, frames);
        FMOD_CREATESOUNDEXINFO info{};
        // The kit needs the structure's own size and the byte length, as a memory block carries no
        // length of its own.
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(data.size());
        return sounds.CreateSoundInternal(reinterpret_cast<const char*>(data.data()), mode | FMOD_OPENMEMORY, &info,
                                          handle, 0, nullptr) == FMOD_OK;
    }
};

float PeakOf(const std::vector<float>& frames)
{
    float peak = 0;
    for (float v : frames)
        peak = std::max(peak, std::fabs(v));
    return peak;
}
} // namespace

TEST_F(AudioManagerTest, SettingsHaveTheirDefaultsLayoutAndMetaFlags)
{
    EXPECT_EQ(manager->GetVolume(), 1.0f);
    EXPECT_EQ(manager->GetRolloffScale(), 1.0f);
    EXPECT_EQ(manager->GetDopplerFactor(), 1.0f);
    EXPECT_EQ(manager->GetDefaultSpeakerMode(), 2);
    EXPECT_EQ(manager->GetSampleRate(), 0);
    EXPECT_EQ(manager->GetDSPBufferSize(), 0);
    EXPECT_EQ(manager->GetVirtualVoiceCount(), 512);
    EXPECT_EQ(manager->GetRealVoiceCount(), 32);
    EXPECT_EQ(manager->GetSpatializerPluginName(), "");
    EXPECT_FALSE(manager->IsAudioDisabled());
    EXPECT_TRUE(manager->GetVirtualizeEffects());

    std::unique_ptr<TypeTree> tree = BuildObjectTree(*manager);
    ExpectChildFields(tree->Root(), {{"m_Volume", "float"},
                                     {"Rolloff Scale", "float"},
                                     {"Doppler Factor", "float"},
                                     {"Default Speaker Mode", "int"},
                                     {"m_SampleRate", "int"},
                                     {"m_DSPBufferSize", "int"},
                                     {"m_VirtualVoiceCount", "int"},
                                     {"m_RealVoiceCount", "int"},
                                     {"m_SpatializerPlugin", "string"},
                                     {"m_DisableAudio", "bool"},
                                     {"m_VirtualizeEffects", "bool"}});
    // The flag is set on the volume but not on its neighbour, so it belongs to the field and not
    // to the whole object.
    EXPECT_EQ(FindChild(tree->Root(), "m_Volume")->m_MetaFlag & 0x800u, 0x800u);
    EXPECT_EQ(FindChild(tree->Root(), "Rolloff Scale")->m_MetaFlag & 0x800u, 0u);

    // The written form: three floats, five ints, the string, align, two bytes, align.
    manager->SetVolume(0.5f);
    manager->SetSampleRate(44100);
    manager->SetRealVoiceCount(40);
    manager->SetSpatializerPluginName("abcde");
    manager->SetAudioDisabled(true);
    manager->SetVirtualizeEffects(false);
    const Bytes bytes = StoreObject(*manager).Bytes();
    // Twelve bytes of floats, twenty of integers, four for the string's length, its five
    // characters padded to eight, and two flags padded to four: 48 in all.
    ASSERT_EQ(bytes.size(), 12u + 20u + 4u + 8u + 4u);
    auto word = [&](size_t at)
    {
        uint32_t w;
        std::memcpy(&w, bytes.data() + at, 4);
        return w;
    };
    float volume;
    std::memcpy(&volume, bytes.data(), 4);
    EXPECT_EQ(volume, 0.5f);
    // The integers follow the floats at offset 12: speaker mode at 12, sample rate at 16, buffer
    // size at 20, virtual voices at 24 and real voices at 28. The string's length is at 32, its
    // characters from 36, and padding moves the flags to 44.
    EXPECT_EQ(word(12), 2u);
    EXPECT_EQ(word(16), 44100u);
    EXPECT_EQ(word(24), 512u);
    EXPECT_EQ(word(28), 40u);
    EXPECT_EQ(word(32), 5u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 36, 5), "abcde");
    EXPECT_EQ(bytes[44], 1);
    EXPECT_EQ(bytes[45], 0);

    // The plain and swapped reads give back what was written.
    for (uint32_t flags : {0u, static_cast<uint32_t>(kTransferSwapEndianness)})
    {
        SCOPED_TRACE(flags);
        const StoredBytes stored = StoreObject(*manager, flags);
        AudioManager* read = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
        // The read has to consume exactly the stored bytes; a field that is skipped or read twice
        // would show up here even if the values happened to fit.
        EXPECT_EQ(ReadObject(*read, stored, flags), stored.Size());
        EXPECT_EQ(read->GetVolume(), 0.5f);
        EXPECT_EQ(read->GetSampleRate(), 44100);
        EXPECT_EQ(read->GetRealVoiceCount(), 40);
        EXPECT_EQ(read->GetSpatializerPluginName(), "abcde");
        EXPECT_TRUE(read->IsAudioDisabled());
        EXPECT_FALSE(read->GetVirtualizeEffects());
        DestroySingleObject(read);
    }
}

TEST_F(AudioManagerTest, StoredSettingsReadInEveryFormAndAreClamped)
{
    using tools::AudioSettingsFields;
    // One stored variation: shape changes the fields before they are written, check looks at the
    // manager after the read. The lambdas capture nothing, so they convert to plain function
    // pointers.
    struct Case
    {
        const char* name;
        void (*shape)(AudioSettingsFields&);
        void (*check)(const AudioManager&);
    };
    const Case cases[] = {
        {"speaker 0", [](AudioSettingsFields& s) { s.defaultSpeakerMode = 0; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetDefaultSpeakerMode(), 1); }},
        {"speaker 9", [](AudioSettingsFields& s) { s.defaultSpeakerMode = 9; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetDefaultSpeakerMode(), 7); }},
        {"rate 200000", [](AudioSettingsFields& s) { s.sampleRate = 200000; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetSampleRate(), 96000); }},
        {"buffer -5", [](AudioSettingsFields& s) { s.dspBufferSize = -5; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetDSPBufferSize(), 0); }},
        {"virtual 0", [](AudioSettingsFields& s) { s.virtualVoiceCount = 0; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetVirtualVoiceCount(), 1); }},
        {"virtual 5000", [](AudioSettingsFields& s) { s.virtualVoiceCount = 5000; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetVirtualVoiceCount(), 4095); }},
        {"real 300", [](AudioSettingsFields& s) { s.realVoiceCount = 300; },
         [](const AudioManager& m) { EXPECT_EQ(m.GetRealVoiceCount(), 255); }},
        {"volume 3, doppler -1, rolloff 11",
         [](AudioSettingsFields& s)
         {
             // Values outside the range land on the nearest bound: volume 3 becomes 1, doppler -1
             // becomes 0 and rolloff 11 becomes 10.
             s.volume = 3;
             s.dopplerFactor = -1;
             s.rolloffScale = 11;
         },
         [](const AudioManager& m)
         {
             EXPECT_EQ(m.GetVolume(), 1.0f);
             EXPECT_EQ(m.GetDopplerFactor(), 0.0f);
             EXPECT_EQ(m.GetRolloffScale(), 10.0f);
         }},
        {"name and flags",
         [](AudioSettingsFields& s)
         {
             s.spatializerPlugin = "Room";
             s.disableAudio = true;
             s.virtualizeEffects = false;
         },
         [](const AudioManager& m)
         {
             EXPECT_EQ(m.GetSpatializerPluginName(), "Room");
             EXPECT_TRUE(m.IsAudioDisabled());
             EXPECT_FALSE(m.GetVirtualizeEffects());
         }},
    };
    // Shapes only the converting read can take.
    const Case converted[] = {
        {"reordered",
         [](AudioSettingsFields& s)
         {
             // The plain reader goes by position and would take the moved rate for another field.
             // The converting one matches fields against the stored tree.
             s.sampleRateFirst = true;
             s.sampleRate = 22050;
         },
         [](const AudioManager& m) { EXPECT_EQ(m.GetSampleRate(), 22050); }},
        {"voices missing",
         [](AudioSettingsFields& s)
         {
             s.withoutVoiceCounts = true;
             // This 7 is not written, because the voice counts are left out. Finding 32 afterwards
             // shows that a missing field keeps its default.
             s.realVoiceCount = 7;
         },
         [](const AudioManager& m)
         {
             EXPECT_EQ(m.GetVirtualVoiceCount(), 512);
             EXPECT_EQ(m.GetRealVoiceCount(), 32);
         }},
        {"speaker stored as float",
         [](AudioSettingsFields& s)
         {
             // Changes both the stored type and the range: the float has to be converted to an
             // integer and then brought within 1 to 7.
             s.speakerModeAsFloat = true;
             s.defaultSpeakerMode = 12;
         },
         [](const AudioManager& m)
         {
             EXPECT_GE(m.GetDefaultSpeakerMode(), 1);
             EXPECT_LE(m.GetDefaultSpeakerMode(), 7);
         }},
    };
    // Each read starts from a new object with defaults, so no value can be left over from the case
    // before.
    auto fresh = []
    {
        AudioManager* read = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
        read->ResetToDefaults();
        return read;
    };
    for (bool bigEndian : {false, true})
    {
        const uint32_t swap = bigEndian ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : ""));
            tools::AudioSettingsFields fields;
            c.shape(fields);
            const tools::BuiltObject stored = tools::WriteAudioManagerSettings(fields, bigEndian);
            AudioManager* read = fresh();
            ReadAgainstStoredTree(stored, swap, [&](ConvertingBinaryReader& r) { read->TransferReadConverting(r); });
            // The expected values are those after the consistency check, so a stored value that is
            // out of range must not survive reading and checking together.
            read->CheckConsistency();
            c.check(*read);
            DestroySingleObject(read);
            // The plain or swapped stream reader takes the same bytes.
            read = fresh();
            // The same bytes without the help of a stored tree, which works here because these
            // cases change values and not the layout.
            EXPECT_EQ(ReadStreamed(*read, stored.data, bigEndian), stored.data.size());
            read->CheckConsistency();
            c.check(*read);
            DestroySingleObject(read);
        }
        for (const Case& c : converted)
        {
            SCOPED_TRACE(std::string(c.name) + (bigEndian ? " big-endian" : ""));
            tools::AudioSettingsFields fields;
            c.shape(fields);
            AudioManager* read = fresh();
            ReadAgainstStoredTree(tools::WriteAudioManagerSettings(fields, bigEndian), swap,
                                  [&](ConvertingBinaryReader& r) { read->TransferReadConverting(r); });
            read->CheckConsistency();
            c.check(*read);
            DestroySingleObject(read);
        }
    }

    // The engine writes what the tool writes.
    manager->SetVolume(0.5f);
    manager->SetSampleRate(44100);
    manager->SetSpatializerPluginName("abcde");
    tools::AudioSettingsFields fields;
    fields.volume = 0.5f;
    fields.sampleRate = 44100;
    fields.spatializerPlugin = "abcde";
    EXPECT_EQ(StoreObject(*manager).Bytes(), tools::WriteAudioManagerSettings(fields).data);
}

TEST_F(AudioManagerTest, StartUpCallsTheKitInOrderWithTheSettings)
{
    // The debug level comes from the command line and has to reach the kit before the system is
    // created.
    SetArguments({"-fmoddebuglevel", "3"});
    manager->SetRealVoiceCount(20);
    ASSERT_TRUE(Start());
    // The arguments are taken away again, so the second start below runs without a level and is
    // expected to set 0.
    SetArguments({});
    const std::vector<std::string> journal = AudioKitTest::Journal();
    const int memory = JournalIndex(journal, "Memory_Initialize(NULL, 0, ptr, ptr, ptr, ");
    const int create = JournalIndex(journal, "System_Create(");
    // JournalIndex is negative for a missing entry, so the memory call is first shown to exist
    // before its place is compared. The kit has to have the engine's allocators before it creates
    // anything.
    ASSERT_GE(memory, 0);
    EXPECT_LT(memory, create);
    EXPECT_LT(JournalIndex(journal, "Debug_SetLevel(3)"), create);
    EXPECT_GE(JournalIndex(journal, "System::setFileSystem(ptr, ptr, ptr, ptr, NULL, NULL, -1)"), 0);
    // The real voice count set above becomes the number of software channels, while the default
    // virtual count of 512 goes to init.
    EXPECT_GE(JournalIndex(journal, "System::setSoftwareChannels(20)"), 0);
    EXPECT_GE(JournalIndex(journal, "System::init(512, 0, ptr)"), 0);
    EXPECT_GE(JournalIndex(journal, "System::setStreamBufferSize(64000, 8)"), 0);
    EXPECT_GE(JournalIndex(journal, "System::set3DSettings(1, 1, 1)"), 0);
    // The driver's own format comes back with no output channels and 8 inputs.
    EXPECT_FALSE(JournalWith("System::setSoftwareFormat(48000, ").empty());
    EXPECT_TRUE(m_Log.lines().empty()) << m_Log.lines()[0].text;

    // A new manager is put into the context, so nothing from the first start carries over into the
    // second.
    DestroySingleObject(manager);
    manager = static_cast<AudioManager*>(Object::Produce(AudioManager::kClassID));
    manager->ResetToDefaults();
    SetManagerInContext(ManagerContext::kAudioManager, manager);
    AudioKitTest::ClearJournal();
    ASSERT_TRUE(Start());
    for (const std::string& entry : JournalWith("Debug_SetLevel("))
        EXPECT_EQ(entry, "Debug_SetLevel(0)");
}

TEST_F(AudioManagerTest, WithoutADriverStartUpAsksForTheNullOutput)
{
    CreateSilentSystem();
    AudioKitTest::SetDrivers(manager->GetFMODSystem(), {});
    // Cleared after the silent system is made, because creating it selects an output as well. What
    // remains is what InitFMOD asks for.
    AudioKitTest::ClearJournal();
    manager->InitFMOD();
    EXPECT_EQ(JournalWith("System::setOutput("), std::vector<std::string>{"System::setOutput(1)"});
}

TEST_F(AudioManagerTest, SpeakerModeFollowsTheDriverAndFallsBackToStereo)
{
    // One project setting with the kit calls it should lead to. Setting 5 is brought down to the 2
    // of the test driver, whereas 7 and 1 pass through unchanged. In the refused case the mode
    // asked for and the fallback are both 2, so the same call appears twice and the warning tells
    // that a fallback took place.
    struct Case
    {
        int setting;
        bool refuse;
        std::vector<std::string> calls;
        bool warned;
    };
    const Case cases[] = {
        {5, false, {"System::setSpeakerMode(2)"}, false},
        {7, false, {"System::setSpeakerMode(7)"}, false},
        {1, false, {"System::setSpeakerMode(1)"}, false},
        {2, true, {"System::setSpeakerMode(2)", "System::setSpeakerMode(2)"}, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.setting);
        AudioKitTest::ClearJournal();
        m_Log.clear();
        manager->SetDefaultSpeakerMode(c.setting);
        if (c.refuse)
            AudioKitTest::InjectResult("System::setSpeakerMode", 1, FMOD_ERR_INVALID_PARAM);
        ASSERT_TRUE(Start());
        EXPECT_EQ(JournalWith("System::setSpeakerMode("), c.calls);
        EXPECT_EQ(m_Log.Contains("FMOD could not set speaker mode to the one specified in the project settings. "
                                 "Falling back to stereo.",
                                 kConsoleWarning),
                  c.warned);
        // Takes the kit down again, so that the next case goes through a complete start-up.
        manager->CleanupBeforeDestroy();
    }
}

TEST_F(AudioManagerTest, RefusedRatesAndOutputsFallBackAsSpecified)
{
    manager->SetSampleRate(44100);
    // The first format call and the first init are refused, each once, so a single start has to
    // take both fallbacks and still succeed.
    AudioKitTest::InjectResult("System::setSoftwareFormat", 1, FMOD_ERR_INVALID_PARAM);
    AudioKitTest::InjectResult("System::init", 1, FMOD_ERR_OUTPUT_INIT);
    ASSERT_TRUE(Start());
    const std::vector<std::string> formats = JournalWith("System::setSoftwareFormat(");
    ASSERT_EQ(formats.size(), 2u);
    // The project's 44100 is tried first; after the refusal the driver's own 48000 is used.
    EXPECT_EQ(formats[0].rfind("System::setSoftwareFormat(44100, ", 0), 0u);
    EXPECT_EQ(formats[1].rfind("System::setSoftwareFormat(48000, ", 0), 0u);
    EXPECT_EQ(JournalWith("System::init(").size(), 2u);
    EXPECT_EQ(JournalWith("System::setOutput(1)").size(), 2u); // the test's own, then the fallback
    EXPECT_TRUE(m_Log.Contains("FMOD failed to initialize the output device, attempting to initialize the null output.",
                               kConsoleError));
    // A refused rate that the fallback makes good is not reported as a problem with the driver.
    EXPECT_FALSE(m_Log.Contains("driver capabilities"));
}

TEST_F(AudioManagerTest, EachChannelGroupCallFailingEndsStartUpWithItsMessage)
{
    // Start-up creates four groups and attaches four. Each pair names a call and which occurrence
    // of it fails, so every one of the eight steps is hit once.
    const std::pair<const char*, int> calls[] = {
        {"System::createChannelGroup", 1}, {"System::createChannelGroup", 2}, {"System::createChannelGroup", 3},
        {"System::createChannelGroup", 4}, {"ChannelGroup::addGroup", 1},     {"ChannelGroup::addGroup", 2},
        {"ChannelGroup::addGroup", 3},     {"ChannelGroup::addGroup", 4},
    };
    for (const auto& [call, nth] : calls)
    {
        SCOPED_TRACE(std::string(call) + " " + std::to_string(nth));
        m_Log.clear();
        // Made before the failure is injected, so that the failure is aimed at the calls of
        // InitFMOD.
        CreateSilentSystem();
        AudioKitTest::InjectResult(call, nth, FMOD_ERR_INVALID_PARAM);
        EXPECT_FALSE(manager->InitFMOD());
        EXPECT_TRUE(m_Log.Contains(std::string("FMOD failed to setup channel groups ... ") +
                                   FMOD_ErrorText(FMOD_ERR_INVALID_PARAM)));
        // Failures left over would hit the next round at the wrong call.
        AudioKitTest::ClearInjections();
        manager->CleanupBeforeDestroy();
    }
}

TEST_F(AudioManagerTest, GroupTreeScalesOnlyTheUseVolumeGroupsAndReverbMovesUnderTheMasterInput)
{
    manager->SetVolume(0.5f);
    ASSERT_TRUE(Start());
    FMOD::ChannelGroup* parent = nullptr;
    // Each group with the parent it should have. Both branches hang from the kit's master group,
    // and in each the group that uses the volume sits below the one that ignores it.
    const std::pair<FMOD::ChannelGroup*, FMOD::ChannelGroup*> tree[] = {
        {manager->GetChannelGroup_FX_IgnoreVolume(), manager->GetChannelGroup_FMODMaster()},
        {manager->GetChannelGroup_FX_UseVolume(), manager->GetChannelGroup_FX_IgnoreVolume()},
        {manager->GetChannelGroup_NoFX_IgnoreVolume(), manager->GetChannelGroup_FMODMaster()},
        {manager->GetChannelGroup_NoFX_UseVolume(), manager->GetChannelGroup_NoFX_IgnoreVolume()},
    };
    for (const auto& [group, expected] : tree)
    {
        ASSERT_EQ(group->getParentGroup(&parent), FMOD_OK);
        EXPECT_EQ(parent, expected);
    }

    // A constant channel in each group, alone, measured at the output.
    const std::pair<FMOD::ChannelGroup*, float> levels[] = {
        {manager->GetChannelGroup_FX_IgnoreVolume(), 0.5f},
        {manager->GetChannelGroup_FX_UseVolume(), 0.25f},
        {manager->GetChannelGroup_NoFX_IgnoreVolume(), 0.5f},
        {manager->GetChannelGroup_NoFX_UseVolume(), 0.25f},
    };
    for (const auto& [group, level] : levels)
    {
        MemorySound sound;
        ASSERT_TRUE(sound.Create(*manager->GetSoundManager(), 0.5f, 48000));
        FMOD::Channel* channel = nullptr;
        // Started paused, so that group and pan are set before the first sample is mixed.
        ASSERT_EQ(manager->GetFMODSystem()->playSound(FMOD_CHANNEL_FREE, sound.handle->GetSound(), true, &channel),
                  FMOD_OK);
        channel->setChannelGroup(group);
        // Panned fully right, so the right side has the full level; the last element of the
        // interleaved output is the right sample of the last frame.
        channel->setPan(1.0f);
        channel->setPaused(false);
        const std::vector<float> frames = AudioKitTest::Mix(manager->GetFMODSystem(), 2);
        EXPECT_NEAR(frames[frames.size() - 1], level, 1e-4);
        // Stopped before the next round, or its level would add to that of the next group.
        channel->stop();
    }

    FMOD::DSP* head = nullptr;
    FMOD::DSP* target = nullptr;
    // Walks from the group's head DSP through the first input twice; target serves as the result
    // of one step and the start of the next.
    ASSERT_EQ(manager->GetChannelGroup_FMODMaster()->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->getInput(0, &target, nullptr), FMOD_OK);
    ASSERT_EQ(target->getInput(0, &target, nullptr), FMOD_OK);
    int inputs = 0;
    ASSERT_EQ(target->getNumInputs(&inputs), FMOD_OK);
    // The position among the inputs is not fixed, so all of them are searched by name.
    bool found = false;
    for (int i = 0; i < inputs; ++i)
    {
        FMOD::DSP* input = nullptr;
        char name[64] = {};
        target->getInput(i, &input, nullptr);
        input->getInfo(name, nullptr, nullptr, nullptr, nullptr);
        found = found || std::strcmp(name, "SFX Reverb") == 0;
    }
    EXPECT_TRUE(found);
}

TEST_F(AudioManagerTest, DriverDataFollowsThePlayerSettings)
{
    // This test registers the player settings class itself before it can produce an object of it.
    RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, nullptr, nullptr, nullptr);
    Object::RegisterAllClasses();
    PlayerSettings* player = static_cast<PlayerSettings*>(Object::Produce(PlayerSettings::kClassID));
    SetManagerInContext(ManagerContext::kPlayerSettings, player);
    struct Case
    {
        bool recording;
        bool overrideMusic;
        int category;
        bool mix;
    };
    // Recording wins over the music setting. Without recording, overriding the music gives
    // category 2, and leaving it alone gives category 1, the one case that mixes with other sound.
    for (const Case& c : {Case{true, true, 4, false}, Case{false, true, 2, false}, Case{false, false, 1, true}})
    {
        SCOPED_TRACE(c.category);
        player->prepareIOSForRecording = c.recording;
        player->overrideIPodMusic = c.overrideMusic;
        ASSERT_TRUE(Start());
        FMOD_IOS_DRIVERDATA data{};
        ASSERT_TRUE(AudioKitTest::DriverData(manager->GetFMODSystem(), &data));
        EXPECT_EQ(data.sessioncategory, c.category);
        EXPECT_EQ(data.sessionmixwithothers, c.mix);
        EXPECT_FALSE(data.forcespeakeroutput);
        manager->CleanupBeforeDestroy();
    }
    // Taken out of the context before it is destroyed, so nothing can look up a deleted object.
    SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
    DestroySingleObject(player);
}

namespace
{
// The registered callbacks are plain functions without a context argument, so their count and the
// manager to call live in globals. Tests that use them reset the count first.
int g_ConfigurationCallbacks = 0;
AudioManager* g_ReenteringManager = nullptr;
void CountConfigurationChange()
{
    ++g_ConfigurationCallbacks;
}
// Changes the configuration again from inside the notification.
void ReenterConfigurationChange()
{
    ++g_ConfigurationCallbacks;
    // Stops by itself at the fourth call, so the test still ends if the manager's own limit does
    // not take hold.
    if (g_ConfigurationCallbacks < 4)
        g_ReenteringManager->ShutdownReinitializeAndReload();
}
} // namespace

TEST_F(AudioManagerTest, AwakeAfterLoadReinitialisesOnlyForConfigurationChanges)
{
    ASSERT_TRUE(Start());
    g_ConfigurationCallbacks = 0;
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&CountConfigurationChange);
    FakeSource source("S");
    manager->AddAudioSource(source);

    // From here on the journal and the callback count show what the setting change alone causes,
    // not the start-up.
    AudioKitTest::ClearJournal();
    manager->SetVirtualizeEffects(false);
    manager->AwakeAfterLoad(0);
    EXPECT_TRUE(JournalWith("System::close").empty());
    EXPECT_TRUE(JournalWith("System::init").empty());
    // Virtualising effects needs no new kit system: the sources are told to refresh their bypass
    // state and keep playing.
    EXPECT_EQ(Calls(), std::vector<std::string>{"bypass S"});
    EXPECT_EQ(g_ConfigurationCallbacks, 0);

    manager->SetSampleRate(44100);
    manager->AwakeAfterLoad(0);
    // The sample rate is fixed when the kit is initialised, so changing it costs one close, one
    // init and one notification.
    EXPECT_EQ(JournalWith("System::close").size(), 1u);
    EXPECT_EQ(JournalWith("System::init").size(), 1u);
    EXPECT_EQ(g_ConfigurationCallbacks, 1);
    EXPECT_EQ(manager->GetActiveConfiguration().sampleRate, 44100);
    // Unregistered here because the callback list is global and outlives this test.
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&CountConfigurationChange);
}

TEST_F(AudioManagerTest, DisabledAudioCreatesNoKitObject)
{
    manager->SetAudioDisabled(true);
    manager->AwakeAfterLoad(0);
    EXPECT_FALSE(manager->InitFMOD());
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(JournalWith("System_Create").empty());
    // Starts at -1, so the expected 0 must have been written by the call even though it returns
    // null.
    int count = -1;
    EXPECT_EQ(CollectEffectDefinitions(count), nullptr);
    EXPECT_EQ(count, 0);
    // Nothing runs without a kit system.
    FakeSource source("S");
    FakeListener listener("L");
    manager->AddAudioSource(source);
    manager->AddAudioListener(listener);
    manager->Update();
    manager->FixedUpdate();
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(manager->GetDSPClock(), 0u);
    EXPECT_EQ(manager->GetNumOutputDrivers(), 0);
    // Null is accepted as a driver choice while a system runs, so the refusal here comes from
    // there being none.
    EXPECT_FALSE(manager->SetOutputDriver(nullptr));
}

TEST_F(AudioManagerTest, NestedConfigurationNotificationsStopAtTheThirdLevel)
{
    ASSERT_TRUE(Start());
    g_ConfigurationCallbacks = 0;
    g_ReenteringManager = manager;
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&ReenterConfigurationChange);
    // The first notification re-initialises and causes a second, which does so again. That third
    // level is aborted with the message instead of notifying, so the callback has run twice and
    // the text appears once.
    manager->ShutdownReinitializeAndReload();
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&ReenterConfigurationChange);
    EXPECT_EQ(g_ConfigurationCallbacks, 2);
    EXPECT_EQ(m_Log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the "
                          "calls have been aborted after two recursions. Use the deviceWasChanged argument to only "
                          "call AudioSettings.SetConfiguration in response to device changes."),
              1);
}

TEST_F(AudioManagerTest, UpdateRunsItsStepsInOrderAndTheLatestListenerIsActive)
{
    ASSERT_TRUE(Start());
    FakeSource source("S");
    FakeSource scheduled("T");
    FakeListener first("A");
    FakeListener second("B");
    manager->AddAudioSource(source);
    // Time 0 makes the source due at once, so its start is handled within the next update.
    manager->ScheduleSource(scheduled, 0.0);
    manager->AddAudioListener(first);
    manager->AddAudioListener(second);
    EXPECT_EQ(manager->GetActiveListener(), &second);

    AudioKitTest::ClearJournal();
    // The active listener (the latest) sends last, so the kit keeps its place.
    manager->Update();
    // Scheduled sources come first, then listeners, then sources. T also appears among the
    // sources, although it was only scheduled and not added. It has no channel, so it is finished
    // and paused without the "scheduled" call seen when one is set.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"finish T", "pause T", "listener A", "listener B", "source S",
                                                 "source T"}));
    const std::vector<std::string> journal = AudioKitTest::Journal();
    const int clock = JournalIndex(journal, "System::getDSPClock");
    const int format = JournalIndex(journal, "System::getSoftwareFormat");
    const int update = JournalIndex(journal, "System::update");
    // Clock and format are read before the kit's own update, so the published host clock describes
    // the state before that step.
    EXPECT_LT(clock, format);
    EXPECT_LT(format, update);
    EXPECT_EQ(GetAudioHostClock().flags.load() & 3u, 1u);
    EXPECT_EQ(GetAudioHostClock().sampleRate.load(), 48000u);

    // The list keeps growing across calls, so it is emptied before the fixed update is looked at.
    Calls().clear();
    manager->FixedUpdate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"listener fixed A", "listener fixed B", "source fixed S",
                                                 "source fixed T"}));
    manager->RemoveAudioListener(second);
    EXPECT_EQ(manager->GetActiveListener(), &first);
    manager->AddAudioListener(second);
    // The listener is already in the list. Adding it again moves it to the end and so makes it the
    // active one.
    manager->AddAudioListener(first);
    EXPECT_EQ(manager->GetActiveListener(), &first);
}

TEST(AudioScheduling, StartTicksAreSaturatedAndInRangeValuesExact)
{
    const uint64_t kMax = std::numeric_limits<uint64_t>::max();
    struct Case
    {
        double time;
        int rate;
        uint64_t paused;
        uint64_t now;
        uint64_t start;
    };
    // A negative time is a delay from now: -0.25 seconds at 48000 is 12000 ticks after 5000, and
    // the paused ticks play no part. A positive time is a point on the clock that stops in pauses:
    // 2.0 seconds is 96000, plus the 1000 paused ticks, whatever the current tick. NaN means now,
    // and sums beyond 64 bits stay at the maximum instead of wrapping round to an early start.
    const Case cases[] = {
        {-0.25, 48000, 0, 5000, 5000 + 12000},
        {-0.5, 48000, 7, 100, 100 + 24000},
        {2.0, 48000, 1000, 123456, 96000 + 1000},
        {std::nan(""), 48000, 5, 9, 9},
        {-1e30, 48000, 0, 10, kMax},
        {1e30, 48000, 10, 0, kMax},
        {-1.0, 48000, 0, kMax - 10, kMax},
        {1.0, 48000, kMax - 100, 0, kMax},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        EXPECT_EQ(ScheduledStartTick(c.time, c.rate, c.paused, c.now), c.start);
    }
}

TEST_F(AudioManagerTest, ScheduledStartDelaysTheChannelToItsFrame)
{
    ASSERT_TRUE(Start());
    MemorySound sound;
    ASSERT_TRUE(sound.Create(*manager->GetSoundManager(), 0.5f, 48000));
    // Created paused, so nothing sounds before the delay has been set.
    sound.channel = sound.handle.CreateChannel(true);
    ASSERT_TRUE(sound.channel);
    FakeSource source("S");
    source.m_Channel = sound.channel.Get();

    AudioKitTest::Mix(manager->GetFMODSystem(), 1);
    const uint64_t clock = manager->GetDSPClock();
    // One mixed block moves the clock on by 1024 ticks, the base for the numbers below.
    ASSERT_EQ(clock, 1024u);
    manager->ScheduleSource(source, -0.25);
    AudioKitTest::ClearJournal();
    manager->ProcessScheduledSources();
    // A quarter of a second is 12000 ticks, which added to the clock's 1024 gives 13024. The
    // 64-bit tick is passed as a high and a low word, so the high one is 0.
    EXPECT_EQ(JournalWith("Channel::setDelay("), std::vector<std::string>{"Channel::setDelay(1, 0, 13024)"});
    EXPECT_EQ(Calls(), (std::vector<std::string>{"scheduled S", "finish S", "pause S"}));

    // The channel is silent up to its start frame and sounds from it.
    sound.channel->m_Paused = false;
    sound.channel->UpdatePauseState();
    const std::vector<float> frames = AudioKitTest::Mix(manager->GetFMODSystem(), 13);
    // The output mixed here begins at tick 1024, so tick 13024 is frame 12000. Thirteen blocks
    // give 13312 frames, enough to reach past it.
    const size_t start = 13024 - 1024;
    ASSERT_GT(frames.size(), (start + 1) * 2);
    // Two samples to a frame, so the index is doubled. The last frame before the start is silent
    // and the next one is not, which makes the start exact to one frame.
    EXPECT_EQ(frames[(start - 1) * 2], 0.0f);
    EXPECT_NE(frames[start * 2], 0.0f);
}

TEST_F(AudioManagerTest, PausedTicksGrowOnlyWhileAPauseFlagIsSet)
{
    ASSERT_TRUE(Start());
    FakeSource source("S");
    manager->AddAudioSource(source);
    FMOD::System* system = manager->GetFMODSystem();
    AudioKitTest::Mix(system, 1);
    manager->SetPause(true);
    EXPECT_TRUE(manager->IsPaused(false));
    // With true the question is about the player's pause alone, which is not set yet.
    EXPECT_FALSE(manager->IsPaused(true));
    AudioKitTest::Mix(system, 2);
    // The second flag is set before the first is cleared, so the pause goes on without a gap.
    manager->SetPlayerPause(true);
    manager->SetPause(false);
    EXPECT_TRUE(manager->IsPaused(true));
    AudioKitTest::Mix(system, 1);
    manager->SetPlayerPause(false);
    AudioKitTest::Mix(system, 2);
    // Two blocks under the first flag and one under the second count. The block before and the two
    // after do not, which leaves 3072 ticks.
    EXPECT_EQ(manager->GetPausedTicks(), 3u * 1024u);
    // Every change told the sources; a repeated value changes nothing.
    manager->SetPause(false);
    // Four real changes with one source make four calls; the repeated SetPause(false) adds none.
    EXPECT_EQ(Calls().size(), 4u);
}

TEST(AudioRolloff, GainsOfTheRolloffModes)
{
    // Falls from 1 to 0 over the range 0 to 1, so the custom mode has to divide the distance by
    // the maximum first: 5 of 10 reads the curve at 0.5.
    AnimationCurve curve;
    curve.AddKey(KeyframeTpl<float>(0.0f, 1.0f));
    curve.AddKey(KeyframeTpl<float>(1.0f, 0.0f));
    struct Case
    {
        const char* name;
        int mode;
        float min;
        float max;
        float scale;
        float distance;
        float gain;
    };
    // The logarithmic gain is min / (min + scale * (distance - min)): at distance 4 it is 1/4, and
    // with scale 2 at distance 3 it is 1/5. Closer than the minimum it stays at 1. An empty linear
    // range, a custom maximum of 0 and an unknown mode also leave the sound at full gain.
    const Case cases[] = {
        {"log at 0 clamps", 0, 1, 500, 1, 0, 1},
        {"log at 4", 0, 1, 500, 1, 4, 0.25f},
        {"log scaled", 0, 1, 500, 2, 3, 0.2f},
        {"linear without range", 1, 5, 5, 1, 3, 1},
        {"linear mid", 1, 0, 10, 1, 5, 0.5f},
        {"linear past max", 1, 0, 10, 1, 20, 0},
        {"custom mid", 2, 1, 10, 1, 5, 0.5f},
        {"custom without max", 2, 1, 0, 1, 5, 1},
        {"unknown mode", 7, 1, 10, 1, 5, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(ComputeAudioRolloffGain(c.mode, c.min, c.max, &curve, c.scale, c.distance), c.gain, 1e-3);
    }
}

TEST_F(AudioManagerTest, RolloffCallbackAsksOnlyEngineChannelsWithoutSpatializer)
{
    ASSERT_TRUE(Start());
    MemorySound sound;
    ASSERT_TRUE(sound.Create(*manager->GetSoundManager(), 0.5f, 4800));
    sound.channel = sound.handle.CreateChannel(true);
    ASSERT_TRUE(sound.channel);
    FMOD_CHANNEL* kit = reinterpret_cast<FMOD_CHANNEL*>(sound.channel->GetFMODChannel());
    FakeSource source("S");

    EXPECT_EQ(AudioManager::RolloffCallback(kit, 3.0f), 1.0f); // no owner source
    sound.channel->SetOwnerSource(&source);
    // The owner source now supplies the gain. A result of 1, as in the other cases, leaves the
    // level unchanged.
    EXPECT_EQ(AudioManager::RolloffCallback(kit, 3.0f), 0.25f);
    source.m_Spatializer = true;
    EXPECT_EQ(AudioManager::RolloffCallback(kit, 3.0f), 1.0f);
    source.m_Spatializer = false;
    // Without user data the callback cannot get from the kit channel to an engine channel, so it
    // has to answer without following the pointer.
    sound.channel->GetFMODChannel()->setUserData(nullptr);
    EXPECT_EQ(AudioManager::RolloffCallback(kit, 3.0f), 1.0f);
    // The link is put back, so that the channel can be taken down in the usual way.
    sound.channel->GetFMODChannel()->setUserData(&sound.channel->m_UserData);
    sound.channel->SetOwnerSource(nullptr); // the fake source goes first
}

TEST_F(AudioManagerTest, OutputDriverSelection)
{
    ASSERT_TRUE(Start());
    FMOD::System* system = manager->GetFMODSystem();
    // The position in the list below becomes the driver's index: first is 0, second is 1, and
    // unknown is in no entry.
    FMOD_GUID first{1, 2, 3, {4}};
    FMOD_GUID second{5, 6, 7, {8}};
    FMOD_GUID unknown{9, 9, 9, {9}};
    AudioKitTest::SetDrivers(system, {{"First", first, 0, FMOD_SPEAKERMODE_STEREO},
                                      {"Second", second, 0, FMOD_SPEAKERMODE_STEREO}});
    FMOD_GUID zero{};

    AudioKitTest::ClearJournal();
    // An all-zero identifier stands for the default device, driver 0, and a null pointer is
    // accepted as well.
    EXPECT_TRUE(manager->SetOutputDriver(&zero));
    EXPECT_EQ(JournalWith("System::setDriver("), std::vector<std::string>{"System::setDriver(0)"});
    EXPECT_TRUE(manager->SetOutputDriver(nullptr));
    EXPECT_FALSE(manager->SetOutputDriver(&unknown));

    EXPECT_TRUE(manager->SetOutputDriver(&second));
    EXPECT_EQ(std::memcmp(&manager->GetSelectedOutputDriver(), &second, sizeof(FMOD_GUID)), 0);
    EXPECT_TRUE(manager->SetOutputDriver(&second)); // already the current one

    AudioKitTest::ClearJournal();
    AudioKitTest::InjectResult("System::setDriver", 1, FMOD_ERR_OUTPUT_INIT);
    EXPECT_FALSE(manager->SetOutputDriver(&first));
    // The switch to driver 0 is refused, so the manager goes back to driver 1, which was in use
    // before, and reports failure.
    EXPECT_EQ(JournalWith("System::setDriver("),
              (std::vector<std::string>{"System::setDriver(0)", "System::setDriver(1)"}));

    // Reset clears the selection.
    manager->ResetToDefaults();
    EXPECT_EQ(std::memcmp(&manager->GetSelectedOutputDriver(), &zero, sizeof(FMOD_GUID)), 0);
}

TEST_F(AudioManagerTest, LosingTheSelectedDeviceResetsTheSystemAtTheNextUpdate)
{
    ASSERT_TRUE(Start());
    FMOD::System* system = manager->GetFMODSystem();
    FMOD_GUID wanted{1, 2, 3, {4}};
    AudioKitTest::SetDrivers(system, {{"A", FMOD_GUID{7, 7, 7, {7}}, 0, FMOD_SPEAKERMODE_STEREO},
                                      {"B", wanted, 0, FMOD_SPEAKERMODE_STEREO}});
    ASSERT_TRUE(manager->SetOutputDriver(&wanted));
    // An update while the device is still listed, so that its loss is a change from a known state.
    manager->Update();
    // The selected device is gone from the list.
    AudioKitTest::SetDrivers(system, {{"A", FMOD_GUID{7, 7, 7, {7}}, 0, FMOD_SPEAKERMODE_STEREO}});
    AudioKitTest::ClearJournal();
    manager->Update();
    EXPECT_TRUE(m_Log.Contains("Default audio device was changed, but the audio system failed to initialize it (No "
                               "errors.). Attempting to reset sound system.",
                               kConsoleWarning));
    // The change arrives from the update's kit update, whose next step resets.
    EXPECT_FALSE(manager->IsResetRequested());
    // All in one Update: the kit's update finds the device missing, and close and init follow
    // without waiting for another frame.
    const std::vector<std::string> journal = AudioKitTest::Journal();
    EXPECT_LT(JournalIndex(journal, "System::update"), JournalIndex(journal, "System::close"));
    EXPECT_LT(JournalIndex(journal, "System::close"), JournalIndex(journal, "System::init"));
    // The reset also rebuilds the sound manager, which closing the kit takes away.
    EXPECT_NE(manager->GetSoundManager(), nullptr);
}

TEST_F(AudioManagerTest, KitFileAndMemoryCallbacks)
{
    unsigned int size = 0;
    void* handle = nullptr;
    EXPECT_EQ(AudioManager::FMODFileOpen("/nonexistent/kavel-audio-missing.wav", 0, &size, &handle, nullptr),
              FMOD_ERR_FILE_NOTFOUND);
    // A null handle gives an error code instead of being followed; closing one answers with a
    // different code than reading or seeking.
    EXPECT_EQ(AudioManager::FMODFileRead(nullptr, nullptr, 4, &size, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioManager::FMODFileSeek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioManager::FMODFileClose(nullptr, nullptr), FMOD_ERR_FILE_BAD);

    const std::string path = ::testing::TempDir() + "kavel-audio-callbacks.bin";
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite("0123456789", 1, 10, file);
    std::fclose(file);
    ASSERT_EQ(AudioManager::FMODFileOpen(path.c_str(), 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned int read = 0;
    EXPECT_EQ(AudioManager::FMODFileSeek(handle, 4, nullptr), FMOD_OK);
    EXPECT_EQ(AudioManager::FMODFileRead(handle, buffer, 4, &read, nullptr), FMOD_OK);
    // Reading starts at the offset just sought, so four bytes from position 4 are "4567".
    EXPECT_EQ(std::string(buffer, read), "4567");
    EXPECT_EQ(AudioManager::FMODFileRead(handle, buffer, 16, &read, nullptr), FMOD_ERR_FILE_EOF);
    // Two of the ten bytes are left. A short read reports the end of the file but still hands over
    // the count of what it did read.
    EXPECT_EQ(read, 2u);
    EXPECT_EQ(AudioManager::FMODFileClose(handle, nullptr), FMOD_OK);
    std::remove(path.c_str());

    // Each type bit leads to a memory label, and types without a known bit get the general one.
    // The last entry shows that an additional high bit does not hide the sample bit.
    const std::pair<FMOD_MEMORY_TYPE, MemLabelId> labels[] = {
        {1, kMemFMODStream}, {2, kMemFMODStream}, {4, kMemFMODSample},   {8, kMemFMODExtraDSP},
        {0x10, kMemFMOD},    {0, kMemFMOD},       {0x10004, kMemFMODSample}};
    for (const auto& [type, label] : labels)
    {
        EXPECT_EQ(FMODMemoryLabel(type), label) << type;
        void* block = AudioManager::FMODMemoryAlloc(64, type, "");
        ASSERT_NE(block, nullptr);
        // Blocks have to be aligned to 16 bytes, although 64 bytes is all that the request says.
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
        // The block may move, so the returned pointer replaces the old one before it is freed with
        // the same type.
        block = AudioManager::FMODMemoryRealloc(block, 256, type, "");
        AudioManager::FMODMemoryFree(block, type, "");
    }

    int datum = 1;
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE, nullptr, &datum),
              FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(AudioManager::SystemCallback(nullptr, static_cast<FMOD_SYSTEM_CALLBACKTYPE>(3), nullptr, nullptr),
              FMOD_OK);
}

TEST_F(AudioManagerTest, FailedKitCallsAreReportedWithTheirCallText)
{
    AudioKitTest::InjectResult("ChannelGroup::addDSP", 1, FMOD_ERR_INVALID_PARAM);
    // The failed call is logged but does not end start-up, unlike a failure while the channel
    // groups are set up.
    ASSERT_TRUE(Start());
    bool found = false;
    for (const LogCapture::Line& line : m_Log.lines())
    {
        const std::string& text = line.text;
        // Searching backwards from position 0 matches only at the very start, which makes this a
        // test for the prefix.
        if (text.rfind("Runtime/Audio/AudioManager(", 0) != 0)
            continue;
        const size_t close = text.find(')');
        // The rest of the message has to begin exactly at the first closing bracket. The line
        // number in front of it is thus free to change, while call text, error text and line end
        // are compared in full.
        EXPECT_EQ(text.find(std::string(") : Error executing m_ChannelGroup_FMODMaster->addDSP(m_MasterDSP, NULL) (") +
                            FMOD_ErrorText(FMOD_ERR_INVALID_PARAM) + ")\n"),
                  close);
        EXPECT_EQ(line.kind, kConsoleError);
        found = true;
    }
    EXPECT_TRUE(found);
}

TEST_F(AudioManagerTest, CloseReleasesInOrderAndKeepsTheSystem)
{
    ASSERT_TRUE(Start());
    AudioClassPasses& passes = GetAudioClassPasses();
    // Each pass is replaced by one that notes its name, which shows the order without any real
    // source, mixer or clip.
    passes.saveFilterBypassStates = [] { Calls().push_back("save bypass"); };
    passes.releaseSourceKitObjects = [] { Calls().push_back("sources"); };
    passes.releaseListenerFilters = [] { Calls().push_back("listener filters"); };
    passes.releaseMixerKitObjects = [] { Calls().push_back("mixers"); };
    passes.unloadClips = [] { Calls().push_back("clips"); };
    FMOD::ChannelGroup* const groups[] = {
        manager->GetChannelGroup_FX_IgnoreVolume(), manager->GetChannelGroup_NoFX_IgnoreVolume(),
        manager->GetChannelGroup_FX_UseVolume(), manager->GetChannelGroup_NoFX_UseVolume()};
    AudioKitTest::ClearJournal();
    manager->CloseFMOD();
    // The recorders are taken out again before the checks, so a later close does not call them.
    passes = AudioClassPasses();
    // Bypass states are saved first, while the filters still have their DSPs to read them from.
    EXPECT_EQ(Calls(), (std::vector<std::string>{"save bypass", "sources", "listener filters", "mixers", "clips"}));
    const std::vector<std::string> journal =
        JournalOf({"ChannelGroup::release", "DSP::release", "System::close", "System::release"});
    // The four groups go before the master DSP, and both before the close. System::release is
    // searched for too, and its absence shows that the system object is kept for the next start.
    EXPECT_EQ(journal, (std::vector<std::string>{"ChannelGroup::release()", "ChannelGroup::release()",
                                                 "ChannelGroup::release()", "ChannelGroup::release()",
                                                 "DSP::release()", "System::close()"}));
    EXPECT_NE(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetSoundManager(), nullptr);
    EXPECT_EQ(manager->GetMasterDSP(), nullptr);
    (void)groups;
}

TEST_F(AudioManagerTest, TheAudioModuleFillsAndEmptiesThePlayerLoopSlots)
{
    ASSERT_TRUE(Start());
    FakeSource source("S");
    manager->AddAudioSource(source);
    PlayerSubsystems& subsystems = GetPlayerSubsystems();
    InitializeAudioModule();
    // A slot converts to true once it holds a function, so this checks that the module has filled
    // it.
    ASSERT_TRUE(subsystems.audioFixedUpdate);
    ASSERT_TRUE(subsystems.audioUpdate);
    AudioKitTest::ClearJournal();
    subsystems.audioFixedUpdate();
    subsystems.audioUpdate();
    EXPECT_EQ(Calls(), (std::vector<std::string>{"source fixed S", "source S"}));
    // The slot runs the manager's whole update, the kit's own step included, exactly once.
    EXPECT_EQ(JournalWith("System::update").size(), 1u);
    CleanupAudioModule();
    EXPECT_FALSE(subsystems.audioFixedUpdate);
    EXPECT_FALSE(subsystems.audioUpdate);

    // Without a manager the slots do nothing.
    InitializeAudioModule();
    // The slots are already filled when the manager is taken away, so they have to look it up at
    // each call and cope with null.
    SetManagerInContext(ManagerContext::kAudioManager, nullptr);
    subsystems.audioFixedUpdate();
    subsystems.audioUpdate();
    CleanupAudioModule();
    // Put back so that the fixture finds its manager again when it takes things down.
    SetManagerInContext(ManagerContext::kAudioManager, manager);
}
