/*
 * Checks the life of a sound in the sound manager: creation from a file, a bank or memory,
 * playback through channels, sharing between handles, and disposal followed by the release of the
 * kit sound. Each fixture test starts the audio manager, writes a short constant-level WAV and
 * empties the kit's journal, so the calls it counts are its own. Levels are checked by mixing
 * blocks on demand and reading one sample. The loaded and disposed lists, together with the
 * journal, show who still owns what.
 */
#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/AudioClip.h"
#include "Runtime/Audio/Tests/AudioTestSupport.h"
#include "Runtime/Audio/sound/SoundChannel.h"
#include "Runtime/Audio/sound/SoundManager.h"

#include <zlib.h>

#include <cstdio>
#include <cstring>

using namespace audiotest;

namespace
{
StreamedResource ResourceOf(const std::string& path, size_t size)
{
    StreamedResource resource;
    resource.m_Source = path;
    resource.m_Size = size;
    return resource;
}

class SoundManagerTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ASSERT_TRUE(Start());
        sounds = manager->GetSoundManager();
        const std::vector<uint8_t> wav = ConstantWav(0.5f, 4800);
        // The process id in the name keeps test processes that run side by side from overwriting
        // each other's file.
        wavPath = WriteTestFile("kavel-sound-" + std::to_string(::getpid()) + ".wav", wav);
        wavResource = ResourceOf(wavPath, wav.size());
        AudioKitTest::ClearJournal();
    }
    void TearDown() override
    {
        std::remove(wavPath.c_str());
        AudioManagerTest::TearDown();
    }

    // Mixes the given number of blocks and returns the second to last float, which is the left
    // sample of the final frame when two channels are interleaved. An empty mix gives 0.
    float MixLast(int blocks)
    {
        const std::vector<float> frames = AudioKitTest::Mix(manager->GetFMODSystem(), blocks);
        return frames.empty() ? 0.0f : frames[frames.size() - 2];
    }

    SoundManager* sounds = nullptr;
    std::string wavPath;
    StreamedResource wavResource;
};
} // namespace

// The expected strings contain the full function signature and type name, so renaming either one
// changes the string and with it the tag.
TEST(SoundUserData, TagsAreTheCrcOfTheTypeStrings)
{
    const char* const instance =
        "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundHandle::Instance]";
    const char* const channel = "static const char *SoundUserDataGeneric::GetUserDataString() [T = SoundChannelInstance]";
    EXPECT_STREQ(SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>(), instance);
    EXPECT_STREQ(SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>(), channel);
    // Works the checksum out with zlib directly, so the tag is compared with an independent result
    // and not with itself.
    auto zlibCrc = [](const char* text)
    {
        return static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(text), static_cast<uInt>(std::strlen(text))));
    };
    EXPECT_EQ(SoundUserDataGeneric::GetUserDataTag<SoundHandle::Instance>(), zlibCrc(instance));
    EXPECT_EQ(SoundUserDataGeneric::GetUserDataTag<SoundChannelInstance>(), zlibCrc(channel));

    // A record of the other type, or without owner, is refused.
    SoundUserDataGeneric record;
    // Only the address of this int is stored and compared, never dereferenced, so it can stand in
    // for a channel instance.
    int owner = 0;
    record.Set(reinterpret_cast<SoundChannelInstance*>(&owner));
    EXPECT_EQ(SoundUserDataGeneric::Get<SoundChannelInstance>(&record), reinterpret_cast<SoundChannelInstance*>(&owner));
    EXPECT_EQ(SoundUserDataGeneric::Get<SoundHandle::Instance>(&record), nullptr);
    record.m_Owner = nullptr;
    EXPECT_EQ(SoundUserDataGeneric::Get<SoundChannelInstance>(&record), nullptr);
    EXPECT_EQ(SoundUserDataGeneric::Get<SoundChannelInstance>(nullptr), nullptr);
}

TEST_F(SoundManagerTest, CreationRetriesWithoutTheBankSuggestionAndReportsFailures)
{
    SoundHandle::Instance* instance = nullptr;
    EXPECT_EQ(CreateFMODSound(nullptr, wavPath.c_str(), FMOD_2D, nullptr, 0, 0, nullptr), FMOD_ERR_INVALID_PARAM);

    ASSERT_EQ(CreateFMODSound(&instance, wavPath.c_str(), FMOD_2D, nullptr, 0, 0, nullptr), FMOD_OK);
    ASSERT_NE(instance, nullptr);
    // At this stage the kit sound sits in m_FSB and m_Sound is still null. Integration decides
    // whether it is a bank or the sound to play.
    EXPECT_EQ(instance->m_LoadState, SoundHandle::kLoadStateLoadingSubSound);
    EXPECT_NE(instance->m_FSB, nullptr);
    EXPECT_EQ(instance->m_Sound, nullptr);
    // One successful creation took two kit calls, the second without the bank suggestion. The
    // journal was last cleared in SetUp, so the count also covers the call with the null output
    // pointer, which added nothing.
    EXPECT_EQ(JournalWith("System::createSound(").size(), 2u);
    // A plain sound has no sub-sounds: the sound itself plays, with no bank kept.
    SoundHandle handle = sounds->IntegrateFMODSound(instance, wavResource, 0, -1, SoundHandle::kLoadStateLoadingBank);
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(handle->GetBank(), nullptr);
    EXPECT_NE(handle->GetSound(), nullptr);
    EXPECT_EQ(sounds->GetLoaded().size_slow(), 1u);

    const std::string missing = ::testing::TempDir() + "kavel-no-such-sound.wav";
    EXPECT_EQ(CreateFMODSound(&instance, missing.c_str(), FMOD_2D, nullptr, 0, 0, nullptr), FMOD_ERR_FILE_NOTFOUND);
    // The pointer still held the earlier instance, so this shows that a failed creation resets the
    // output to null.
    EXPECT_EQ(instance, nullptr);
    EXPECT_TRUE(m_Log.Contains("Error: Cannot create FMOD::Sound instance for resource " + missing + ", (" +
                               FMOD_ErrorText(FMOD_ERR_FILE_NOTFOUND) + ")"));
    EXPECT_TRUE(sounds->GetHandle(ResourceOf(missing, 10), -1, FMOD_2D, 0, nullptr, false).IsNull());
}

TEST_F(SoundManagerTest, ABankPlaysTheSubSoundOfItsIndex)
{
    std::vector<audiokit::SubSound> subSounds(3);
    const float values[] = {0.1f, 0.2f, 0.4f};
    for (int i = 0; i < 3; ++i)
    {
        // Each sub-sound has its own constant level, so the mixed level tells which one was
        // played.
        subSounds[static_cast<size_t>(i)].samples.assign(4800, values[i]);
        subSounds[static_cast<size_t>(i)].format = FMOD_SOUND_FORMAT_PCMFLOAT;
    }
    const std::vector<uint8_t> bank = audiokit::WriteSoundBank(subSounds);
    const std::string path = WriteTestFile("kavel-sound-bank.bin", bank);
    SoundHandle handle = sounds->GetHandle(ResourceOf(path, bank.size()), 2, FMOD_2D, 0, nullptr, false);
    ASSERT_FALSE(handle.IsNull());
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_NE(handle->GetBank(), nullptr);
    // For a real bank the two differ: the bank is the container and the sound is the sub-sound
    // taken from it.
    EXPECT_NE(handle->GetBank(), handle->GetSound());
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel);
    channel->m_Paused = false;
    channel->UpdatePauseState();
    // 0.7071 is 1/sqrt(2), the gain each side gets when a mono sound is panned to the centre at
    // equal power. Index 2 has level 0.4, so about 0.283 is expected; index 1 would give about
    // 0.141.
    EXPECT_NEAR(MixLast(1), 0.4f * 0.70710678f, 1e-3);
    std::remove(path.c_str());
}

TEST_F(SoundManagerTest, RefusedPlaysGiveTheirMessagesAndADeferredChannelStartsLater)
{
    SoundHandle handle = sounds->GetHandle(wavResource, -1, FMOD_2D, 0, nullptr, false);
    ASSERT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateLoaded);
    struct Case
    {
        FMOD_RESULT result;
        std::string message;
        int kind;
        bool channel;
    };
    // Of the three refusals only FMOD_ERR_NOTREADY leaves a channel behind, because that play is
    // put off and not given up. The other two return an empty channel and differ in whether they
    // log a warning or an error.
    const Case cases[] = {
        {FMOD_ERR_CHANNEL_ALLOC, "Ran out of virtual channels. Sound will not be played.", kConsoleWarning, false},
        {FMOD_ERR_NOTREADY,
         std::string("Streaming system overload -- deferring playback. FMOD Error: ") + FMOD_ErrorText(FMOD_ERR_NOTREADY),
         kConsoleWarning, true},
        {FMOD_ERR_MEMORY, std::string("Sound could not be played. FMOD Error: ") + FMOD_ErrorText(FMOD_ERR_MEMORY),
         kConsoleError, false},
    };
    SoundChannel deferred;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.result);
        m_Log.clear();
        // The result is injected for a single call, so the retry made by the later update meets no
        // failure.
        AudioKitTest::InjectResult("System::playSound", 1, c.result);
        SoundChannel channel = handle.CreateChannel(false);
        EXPECT_EQ(static_cast<bool>(channel), c.channel);
        EXPECT_TRUE(m_Log.Contains(c.message, c.kind));
        if (c.channel)
            deferred = channel;
    }
    ASSERT_TRUE(deferred);
    // The record exists without a kit channel; the update makes the second attempt and attaches
    // one. The level then read is 0.5 * 0.7071, about 0.354.
    EXPECT_EQ(deferred->GetFMODChannel(), nullptr);
    sounds->Update();
    EXPECT_NE(deferred->GetFMODChannel(), nullptr);
    EXPECT_NEAR(MixLast(1), 0.5f * 0.70710678f, 1e-3);
}

TEST_F(SoundManagerTest, OneInstancePerChannelMovesTheHandleToASibling)
{
    SoundHandle handle = sounds->GetHandle(wavResource, -1, FMOD_2D, kSoundFlagInstancePerChannel, nullptr, false);
    SoundHandle::Instance* first = handle.GetInstance();
    ASSERT_NE(first, nullptr);
    SoundChannel one = handle.CreateChannel(false);
    ASSERT_TRUE(one);
    EXPECT_EQ(handle.GetInstance(), first);
    // The first channel used the handle's own instance. That instance is now taken, so the second
    // channel gets a new one and the handle moves on to it.
    SoundChannel two = handle.CreateChannel(false);
    ASSERT_TRUE(two);
    SoundHandle::Instance* second = handle.GetInstance();
    EXPECT_NE(second, first);
    // With two instances the sibling links form a ring, each pointing to the other.
    EXPECT_EQ(first->m_SiblingNext, second);
    EXPECT_EQ(second->m_SiblingNext, first);
    EXPECT_EQ(two->GetHandle().GetInstance(), second);
    EXPECT_EQ(sounds->GetLoaded().size_slow(), 2u);
}

TEST_F(SoundManagerTest, TheLastHandleOfALoadedSoundDisposesItAndTheUpdateReleasesIt)
{
    SoundHandle handle = sounds->GetHandle(wavResource, -1, FMOD_2D, 0, nullptr, false);
    // Both handles share one instance, so the first release only drops a reference and disposes
    // nothing.
    SoundHandle copy = handle;
    handle.Release();
    EXPECT_TRUE(sounds->GetDisposed().empty());
    AudioKitTest::ClearJournal();
    copy.Release();
    EXPECT_EQ(sounds->GetDisposed().size_slow(), 1u);
    // Letting go of the last handle only queues the sound as disposed. The kit sound is released
    // by the next update, and exactly once.
    EXPECT_TRUE(JournalWith("Sound::release").empty());
    sounds->Update();
    EXPECT_TRUE(sounds->GetDisposed().empty());
    EXPECT_EQ(JournalWith("Sound::release").size(), 1u);

    // A channel keeps its sound until it is stopped.
    handle = sounds->GetHandle(wavResource, -1, FMOD_2D, 0, nullptr, false);
    SoundChannel channel = handle.CreateChannel(false);
    handle.Release();
    EXPECT_TRUE(sounds->GetDisposed().empty());
    // After the handle's release the channel held the only remaining reference. Stopping deletes
    // the channel's record, and that drops the reference and disposes the sound.
    channel->Stop();
    EXPECT_EQ(sounds->GetDisposed().size_slow(), 1u);
    sounds->Update();
    EXPECT_FALSE(channel);
}

TEST_F(SoundManagerTest, DisposedSoundsReadEmptyAndRefuseToPlay)
{
    SoundHandle handle = sounds->GetHandle(wavResource, -1, FMOD_2D, 0, nullptr, false);
    SoundHandle::Instance* instance = handle.GetInstance();
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel);
    // A second handle on the same instance shows that an explicit Dispose empties every handle to
    // it, whatever the number of references.
    SoundHandle keep(instance);
    instance->Dispose();
    EXPECT_TRUE(handle.IsNull());
    EXPECT_TRUE(keep.IsNull());
    EXPECT_EQ(handle.GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_FALSE(channel); // its kit channel ended with the stop
    EXPECT_FALSE(handle.CreateChannel(false));
    SoundHandle direct;
    // Calling the instance directly goes past the null check of the handle, so the refusal and its
    // message come from the instance itself. This has to happen before the update, which empties
    // the disposed list.
    EXPECT_FALSE(instance->CreateChannel(direct, false));
    EXPECT_TRUE(m_Log.Contains("Error: Trying to play disposed sound!"));
    sounds->Update();
    EXPECT_TRUE(sounds->GetDisposed().empty());
}

TEST_F(SoundManagerTest, SoundsTakenOverFromTheKitAndTheManagersEndLeaveNoKitSound)
{
    SoundHandle::Instance* instance = nullptr;
    ASSERT_EQ(CreateFMODSound(&instance, wavPath.c_str(), FMOD_2D, nullptr, 0, 0, nullptr), FMOD_OK);
    SoundHandle first = sounds->GetHandleFromFMODSound(instance, 0, nullptr);
    ASSERT_FALSE(first.IsNull());
    EXPECT_EQ(first.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_TRUE(sounds->GetHandleFromFMODSound(nullptr, 0, nullptr).IsNull());

    SoundHandle second;
    const std::vector<uint8_t> data = ConstantWav(0.25f, 480);
    FMOD_CREATESOUNDEXINFO info{};
    info.cbsize = sizeof(info);
    info.length = static_cast<unsigned int>(data.size());
    // With FMOD_OPENMEMORY the first argument is the sound data and not a path, so the kit learns
    // its size from info.length.
    ASSERT_EQ(sounds->CreateSoundInternal(reinterpret_cast<const char*>(data.data()), FMOD_2D | FMOD_OPENMEMORY, &info,
                                          second, 0, nullptr),
              FMOD_OK);
    EXPECT_EQ(second.GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(second->GetBank(), nullptr);
    SoundChannel channel = second.CreateChannel(false);

    AudioKitTest::ClearJournal();
    // Closing releases both kit sounds while first, second and channel are still in scope; they
    // must then read as empty instead of pointing at freed sounds.
    manager->CloseFMOD();
    EXPECT_EQ(JournalWith("Sound::release").size(), 2u);
    EXPECT_TRUE(first.IsNull());
    EXPECT_TRUE(second.IsNull());
    EXPECT_FALSE(channel);
}

TEST_F(SoundManagerTest, UnloadingAClipDisposesItsInstances)
{
    SampleClip* clip = MakeClip(wavResource);
    SoundHandle::Instance* instance = nullptr;
    ASSERT_EQ(CreateFMODSound(&instance, wavPath.c_str(), FMOD_2D, clip, 0, 0, nullptr), FMOD_OK);
    SoundHandle handle = sounds->IntegrateFMODSound(instance, wavResource, 0, -1, SoundHandle::kLoadStateLoadingBank);
    SoundHandle other = sounds->GetHandle(wavResource, -1, FMOD_2D, 0, nullptr, false);
    // Unloading also flushes: the disposed list is already empty without a call to Update.
    sounds->UnloadClip(clip);
    EXPECT_TRUE(handle.IsNull());
    // The same resource made for no clip is the clip's too.
    EXPECT_TRUE(other.IsNull());
    EXPECT_TRUE(sounds->GetDisposed().empty());
}
