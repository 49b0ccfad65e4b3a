// The system: error texts, injected results and the journal, memory
// callbacks, drivers, driver data, set-up order and close.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>

namespace
{
using namespace kittest;

using SystemTest = KitFixture;

bool Journaled(const std::string& entry)
{
    const std::vector<std::string> journal = AudioKitTest::Journal();
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
}

TEST(AudioKitErrorText, FixedTextsAndOneForEveryCode)
{
    EXPECT_STREQ(FMOD_ErrorText(FMOD_OK), "No errors.");
    EXPECT_STREQ(FMOD_ErrorText(FMOD_ERR_INVALID_PARAM), "An invalid parameter was passed to this function. ");
    // Each code from 0 to 95 must have a text that is not the fallback; the two checks after the
    // loop try the neighbours 96 and -1, which do get it.
    for (int code = 0; code <= 95; ++code)
    {
        const std::string text = FMOD_ErrorText(static_cast<FMOD_RESULT>(code));
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_NE(text, "Unknown error.") << code;
    }
    EXPECT_STREQ(FMOD_ErrorText(static_cast<FMOD_RESULT>(96)), "Unknown error.");
    EXPECT_STREQ(FMOD_ErrorText(static_cast<FMOD_RESULT>(-1)), "Unknown error.");
}

// Callers pass these records by their size and layout, so an added field or changed padding shows
// up here as a different number.
TEST(AudioKitRecordSizes, FixedByTheirCallers)
{
    EXPECT_EQ(sizeof(FMOD_CREATESOUNDEXINFO), 216u);
    EXPECT_EQ(sizeof(FMOD_DSP_DESCRIPTION), 136u);
    EXPECT_EQ(sizeof(FMOD_DSP_PARAMETERDESC), 56u);
    // The mode bits are combined to check their values: 0x01 for loop off, 0x10 for 3D, 0x40 for
    // software and 0x80 for stream give 0xD1, and ignoring tags adds 0x02000000.
    EXPECT_EQ(FMOD_SOFTWARE | FMOD_3D | FMOD_LOOP_OFF | FMOD_IGNORETAGS | FMOD_CREATESTREAM, 0x020000D1u);
    EXPECT_EQ(FMOD_3D | FMOD_LOOP_NORMAL | FMOD_HARDWARE, 0x32u);
}

TEST_F(SystemTest, InjectedFailureAnswersItsCodeAndChangesNothing)
{
    FMOD::Channel* channel = Play(Wav(Constant(0.5f, kRate)));
    // Hard left sends the mono signal at full level to the left side, so the first float of a mix
    // is the sample value times the volume.
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    AudioKitTest::ClearJournal();
    // The number counts calls: with 2 the first setVolume passes and the second gets the injected
    // code.
    AudioKitTest::InjectResult("Channel::setVolume", 2, FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setVolume(0.5f), FMOD_OK);
    EXPECT_EQ(channel->setVolume(0.25f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.25f); // 0.5 x 0.5: the second call changed nothing
    EXPECT_EQ(channel->setVolume(0.25f), FMOD_OK);     // the injection fired once
    EXPECT_TRUE(Journaled("Channel::setVolume(0.5)"));
    EXPECT_TRUE(Journaled("Channel::setVolume(0.25)"));

    AudioKitTest::InjectResult("System::createChannelGroup", 1, FMOD_ERR_MEMORY);
    FMOD::ChannelGroup* group = nullptr;
    EXPECT_EQ(system->createChannelGroup("FX_UseVol", &group), FMOD_ERR_MEMORY);
    EXPECT_EQ(group, nullptr);
    // The refused call is recorded too. Its text shows the form of an entry: strings in quotes,
    // pointers as the word ptr.
    EXPECT_TRUE(Journaled("System::createChannelGroup(\"FX_UseVol\", ptr)"));
}

TEST_F(SystemTest, WithoutTheJournalCallsAreNotRecordedAndInjectionsStillAnswer)
{
    FMOD::Channel* channel = Play(Wav(Constant(0.5f, kRate)));
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    AudioKitTest::StopJournal();
    AudioKitTest::InjectResult("Channel::setVolume", 1, FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setVolume(0.25f), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(channel->setVolume(0.5f), FMOD_OK);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.25f); // 0.5 x 0.5: the refused call changed nothing
    EXPECT_TRUE(AudioKitTest::Journal().empty());
    // Clearing starts the journal again.
    AudioKitTest::ClearJournal();
    EXPECT_EQ(channel->setVolume(0.25f), FMOD_OK);
    EXPECT_TRUE(Journaled("Channel::setVolume(0.25)"));
}

TEST_F(SystemTest, SetUpCallsAreRefusedAfterInitAndUseCallsBeforeIt)
{
    EXPECT_EQ(system->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR),
              FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->setDSPBufferSize(512, 4), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1), FMOD_ERR_INITIALIZED);
    EXPECT_EQ(system->init(32, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_INITIALIZED);

    FMOD::System* fresh = nullptr;
    ASSERT_EQ(FMOD::System_Create(&fresh), FMOD_OK);
    FMOD::ChannelGroup* group = nullptr;
    EXPECT_EQ(fresh->getMasterChannelGroup(&group), FMOD_ERR_UNINITIALIZED);
    FMOD::Sound* sound = nullptr;
    EXPECT_EQ(fresh->createSound("x.wav", FMOD_DEFAULT, nullptr, &sound), FMOD_ERR_UNINITIALIZED);
    // This system has not been initialised, so these refusals are about the values: a rate of
    // 200000, a speaker mode of 8, a block of 0 frames.
    EXPECT_EQ(fresh->setSoftwareFormat(200000, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR),
              FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(fresh->setSpeakerMode(static_cast<FMOD_SPEAKERMODE>(8)), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(fresh->setDSPBufferSize(0, 4), FMOD_ERR_INVALID_PARAM);
    // Passes 0 output channels; the speaker mode set next decides the number, and the read-back
    // gives 6.
    ASSERT_EQ(fresh->setSoftwareFormat(44100, FMOD_SOUND_FORMAT_PCM16, 0, 8, FMOD_DSP_RESAMPLER_LINEAR), FMOD_OK);
    ASSERT_EQ(fresh->setSpeakerMode(FMOD_SPEAKERMODE_5POINT1), FMOD_OK);
    int rate = 0, outputs = 0, inputs = 0;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    ASSERT_EQ(fresh->getSoftwareFormat(&rate, &format, &outputs, &inputs, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(format, FMOD_SOUND_FORMAT_PCM16);
    EXPECT_EQ(outputs, 6); // 5.1 from the speaker mode
    EXPECT_EQ(inputs, 8);

    // A failed output start leaves the system uninitialised; a retry works.
    AudioKitTest::InjectResult("System::init", 1, FMOD_ERR_OUTPUT_INIT);
    EXPECT_EQ(fresh->init(16, FMOD_INIT_NORMAL, nullptr), FMOD_ERR_OUTPUT_INIT);
    EXPECT_FALSE(AudioKitTest::GetSettings(fresh).initialized);
    ASSERT_EQ(fresh->setOutput(FMOD_OUTPUTTYPE_NOSOUND), FMOD_OK);
    FMOD_IOS_DRIVERDATA data = {2, false, true};
    ASSERT_EQ(fresh->init(16, FMOD_INIT_NORMAL, &data), FMOD_OK);
    // Starts at zero, so the category of 2 and the mixing flag can only come from the data given
    // to init.
    FMOD_IOS_DRIVERDATA recorded = {};
    ASSERT_TRUE(AudioKitTest::DriverData(fresh, &recorded));
    EXPECT_EQ(recorded.sessioncategory, 2);
    EXPECT_FALSE(recorded.forcespeakeroutput);
    EXPECT_TRUE(recorded.sessionmixwithothers);
    const AudioKitTest::Settings settings = AudioKitTest::GetSettings(fresh);
    EXPECT_EQ(settings.output, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_EQ(settings.maxchannels, 16);
    EXPECT_EQ(AudioKitTest::Mix(fresh, 1).size(), size_t(kBlock) * 6);
    EXPECT_EQ(fresh->release(), FMOD_OK);
    EXPECT_FALSE(AudioKitTest::DriverData(system, nullptr));
}

struct SystemEvents
{
    int deviceListChanged = 0;
    int soundCreateBefore = 0;
    int soundCreateAfter = 0;
    int ends = 0;
};
// Shared by the callbacks below, which are plain functions without an object. Each test that uses
// it must reset it first, or counts from an earlier test carry over.
SystemEvents g_events;

// The sound-creation event comes twice for one sound, and data2 tells the two apart: null counts
// as before, a pointer as after.
FMOD_RESULT OnSystem(FMOD_SYSTEM*, FMOD_SYSTEM_CALLBACKTYPE type, void*, void* data2)
{
    if (type == FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED)
        ++g_events.deviceListChanged;
    if (type == FMOD_SYSTEM_CALLBACKTYPE_SOUNDCREATE)
        ++(data2 != nullptr ? g_events.soundCreateAfter : g_events.soundCreateBefore);
    return FMOD_OK;
}

FMOD_RESULT OnChannelEnd(FMOD_CHANNEL*, FMOD_CHANNEL_CALLBACKTYPE type, void*, void*)
{
    if (type == FMOD_CHANNEL_CALLBACKTYPE_END)
        ++g_events.ends;
    return FMOD_OK;
}

TEST_F(SystemTest, DriverListChangesReachTheSystemCallbackFromUpdate)
{
    g_events = {};
    ASSERT_EQ(system->setCallback(OnSystem), FMOD_OK);
    int count = 0;
    ASSERT_EQ(system->getNumDrivers(&count), FMOD_OK);
    EXPECT_EQ(count, 1);
    const FMOD_GUID speakers = {1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
    const FMOD_GUID headset = {9, 9, 9, {9, 9, 9, 9, 9, 9, 9, 9}};
    AudioKitTest::SetDrivers(system, {{"Speakers", speakers, FMOD_CAPS_OUTPUT_MULTICHANNEL, FMOD_SPEAKERMODE_5POINT1},
                                      {"Headset", headset, FMOD_CAPS_NONE, FMOD_SPEAKERMODE_STEREO}});
    // SetDrivers only notes the change. The callback runs in the next update, once for a change:
    // the count goes from 0 to 1 and stays 1 after the second update.
    EXPECT_EQ(g_events.deviceListChanged, 0);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_events.deviceListChanged, 1);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_events.deviceListChanged, 1);

    ASSERT_EQ(system->getNumDrivers(&count), FMOD_OK);
    EXPECT_EQ(count, 2);
    char name[64];
    FMOD_GUID guid = {};
    // Driver numbers start at 0, so with two drivers 1 is the headset and 2 is the first number
    // out of range.
    ASSERT_EQ(system->getDriverInfo(1, name, sizeof name, &guid), FMOD_OK);
    EXPECT_STREQ(name, "Headset");
    EXPECT_EQ(guid.data1, 9u);
    FMOD_CAPS caps = 0;
    FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_MONO;
    ASSERT_EQ(system->getDriverCaps(0, &caps, nullptr, &mode), FMOD_OK);
    EXPECT_EQ(caps, FMOD_CAPS_OUTPUT_MULTICHANNEL);
    EXPECT_EQ(mode, FMOD_SPEAKERMODE_5POINT1);
    ASSERT_EQ(system->setDriver(1), FMOD_OK);
    int driver = -1;
    ASSERT_EQ(system->getDriver(&driver), FMOD_OK);
    EXPECT_EQ(driver, 1);
    EXPECT_EQ(system->setDriver(2), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(system->getDriverInfo(2, name, sizeof name, &guid), FMOD_ERR_INVALID_PARAM);

    // A new default device moves to the front of the list.
    AudioKitTest::SetDefaultDriver(system, 1);
    ASSERT_EQ(system->update(), FMOD_OK);
    EXPECT_EQ(g_events.deviceListChanged, 2);
    // The headset was number 1 and is now 0. A driver number is a place in the list, so one kept
    // across a change may mean another device.
    ASSERT_EQ(system->getDriverInfo(0, name, sizeof name, &guid), FMOD_OK);
    EXPECT_STREQ(name, "Headset");

    // The sound-creation notification comes around createSound.
    Wav(Constant(0.5f, 100));
    EXPECT_EQ(g_events.soundCreateBefore, 1);
    EXPECT_EQ(g_events.soundCreateAfter, 1);
}

TEST_F(SystemTest, CloseEndsEveryChannelAndTheSystemCanInitAgain)
{
    g_events = {};
    FMOD::Channel* channel = Play(Wav(Constant(0.5f, kRate)));
    ASSERT_EQ(channel->setCallback(OnChannelEnd), FMOD_OK);
    FMOD::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->createChannelGroup("NoFX_IgnoreVol", &group), FMOD_OK);
    // Two blocks move the clock on, so that the zero read after the second init shows a restart.
    AudioKitTest::Mix(system, 2);
    ASSERT_EQ(system->close(), FMOD_OK);
    EXPECT_EQ(g_events.ends, 1);
    bool playing = false;
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
    EXPECT_TRUE(AudioKitTest::Mix(system, 1).empty());

    ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
    EXPECT_EQ(Clock(), 0u);
    FMOD::Channel* again = Play(Wav(Constant(0.5f, kRate)));
    ASSERT_EQ(again->setPan(-1.0f), FMOD_OK);
    EXPECT_EQ(AudioKitTest::Mix(system, 1)[0], 0.5f);
}

struct Allocations
{
    // Up on allocation, down on free, so each type must end at 0.
    std::map<unsigned int, int> live;
    // Only rises, so it still shows that a type was used after its blocks are freed.
    std::map<unsigned int, int> made;
};
Allocations g_allocations;

void* CountAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // The low 16 bits are the key and higher bits are dropped: 0x00200002 would count under 2.
    // CountFree must use the same mask, or the two sides would not meet.
    ++g_allocations.live[type & 0xFFFF];
    ++g_allocations.made[type & 0xFFFF];
    // aligned_alloc wants a size that is a multiple of the alignment, so it is rounded up: 1000
    // becomes 1015 / 16 = 63 units, or 1008 bytes.
    return std::aligned_alloc(16, (size + 15) / 16 * 16);
}

void* CountRealloc(void* p, unsigned int size, FMOD_MEMORY_TYPE type, const char*)
{
    // A realloc of a null pointer is a first allocation and has to be counted, since CountFree
    // will count it down. Resizing a live block leaves the counts alone.
    if (p == nullptr)
        return CountAlloc(size, type, nullptr);
    return std::realloc(p, size);
}

void CountFree(void* p, FMOD_MEMORY_TYPE type, const char*)
{
    --g_allocations.live[type & 0xFFFF];
    std::free(p);
}

// Does not use the fixture: the callbacks must be in place before a system exists, as the refused
// call further down shows.
TEST(AudioKitMemory, EveryAllocationGoesThroughTheCallbacksWithItsType)
{
    g_allocations = {};
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, CountAlloc, CountRealloc, CountFree, FMOD_MEMORY_ALL), FMOD_OK);
    {
        FMOD::System* system = nullptr;
        ASSERT_EQ(FMOD::System_Create(&system), FMOD_OK);
        EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_ERR_INITIALIZED);
        ASSERT_EQ(system->setOutput(FMOD_OUTPUTTYPE_MANUAL), FMOD_OK);
        ASSERT_EQ(system->init(8, FMOD_INIT_NORMAL, nullptr), FMOD_OK);
        const std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.5f, 1000), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof info;
        // With FMOD_OPENMEMORY the name argument is the data itself, so its size has to come from
        // length.
        info.length = static_cast<unsigned int>(wav.size());
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(system->createSound(reinterpret_cast<const char*>(wav.data()), FMOD_OPENMEMORY, &info, &sound),
                  FMOD_OK);
        FMOD::Channel* channel = nullptr;
        ASSERT_EQ(system->playSound(FMOD_CHANNEL_FREE, sound, false, &channel), FMOD_OK);
        AudioKitTest::Mix(system, 1);
        EXPECT_GT(g_allocations.made[FMOD_MEMORY_SAMPLEDATA], 0);
        EXPECT_GT(g_allocations.made[FMOD_MEMORY_DSP_BUFFER], 0);
        EXPECT_GT(g_allocations.made[FMOD_MEMORY_NORMAL], 0);
        // Sound and channel are left to the system's release, which has to free them for the
        // counts to reach 0.
        ASSERT_EQ(system->release(), FMOD_OK);
    }
    for (const auto& [type, live] : g_allocations.live)
        EXPECT_EQ(live, 0) << "type " << type;
    // The three functions go together: an allocator without its realloc and free is refused.
    EXPECT_EQ(FMOD::Memory_Initialize(nullptr, 0, CountAlloc, nullptr, nullptr, FMOD_MEMORY_ALL),
              FMOD_ERR_INVALID_PARAM);
    // The setting belongs to the whole process. Going back to the defaults keeps later tests from
    // running through these counters.
    ASSERT_EQ(FMOD::Memory_Initialize(nullptr, 0, nullptr, nullptr, nullptr, 0), FMOD_OK);
}
} // namespace
