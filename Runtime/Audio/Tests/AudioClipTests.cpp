#include "Platform/AudioKit/SoundWriters.h"
#include "Runtime/Audio/Tests/AudioSourceTestSupport.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Tools/Audio/AudioClipWriter.h"

#include <cstring>

using namespace audiotest;

namespace
{
// A download in memory: the bytes so far and the size it will have.
class MemoryWebStream : public AudioWebStream
{
public:
    // No real lock is taken. The two counters let a test check that each Lock was paired with an
    // Unlock, also on the paths that return an error.
    void Lock() override { ++locks; }
    void Unlock() override { ++unlocks; }
    unsigned int GetExpectedSize() override { return expected; }
    // The pointer holds until bytes is resized or assigned, so a test may change bytes between
    // calls but not while a caller still uses the data.
    const uint8_t* GetData() override { return bytes.data(); }
    unsigned int GetAvailableSize() override { return static_cast<unsigned int>(bytes.size()); }
    // More bytes than expected also count as done, and so does a fresh stream, because expected
    // starts at 0.
    bool IsDone() override { return bytes.size() >= expected; }

    std::vector<uint8_t> bytes;
    unsigned int expected = 0;
    int locks = 0;
    int unlocks = 0;
};

class AudioClipTest : public AudioSourceTest
{
protected:
    // The clip gets no resource and AwakeAfterLoad is not called, so no sound is requested for it.
    // Two channels and one second are the neutral values from which the tests vary.
    AudioClip* MakeBareClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
        clip->m_Channels = 2;
        clip->m_Length = 1.0f;
        return clip;
    }
};
} // namespace

// Walks one clip through combinations of load type, channels, length and format, then adds
// background loading and the tracker flag on top.
TEST_F(AudioClipTest, CreationModeFollowsLoadTypeChannelsLengthAndFormat)
{
    struct Case
    {
        const char* name;
        int channels;
        float length;
        int loadType;
        int format;
        FMOD_MODE mode;
    };
    const FMOD_MODE base = FMOD_3D | FMOD_LOOP_NORMAL;
    // The rows come in pairs that differ in one input. With load type 2, 0.3 s still becomes a
    // compressed sample while 0.5 s streams. With 6 channels and load type 1, format 1 streams but
    // format 0 does not. Load type 5 matches no case and adds no creation flag. Formats 4, 5 and 8
    // move the sound to hardware, whereas 7 stays in software.
    const Case cases[] = {
        {"short stream", 2, 0.3f, 2, 0, base | FMOD_SOFTWARE | FMOD_CREATECOMPRESSEDSAMPLE},
        {"stream", 2, 0.5f, 2, 0, base | FMOD_SOFTWARE | FMOD_CREATESTREAM},
        {"6 channels compressed format 1", 6, 1.0f, 1, 1, base | FMOD_SOFTWARE | FMOD_CREATESTREAM},
        {"6 channels compressed PCM", 6, 1.0f, 1, 0, base | FMOD_SOFTWARE | FMOD_CREATECOMPRESSEDSAMPLE},
        {"decompress on load", 2, 1.0f, 0, 0, base | FMOD_SOFTWARE | FMOD_CREATESAMPLE},
        {"unknown load type", 2, 1.0f, 5, 0, base | FMOD_SOFTWARE},
        {"format 4", 2, 1.0f, 0, 4, base | FMOD_HARDWARE | FMOD_CREATESAMPLE},
        {"format 5", 2, 1.0f, 0, 5, base | FMOD_HARDWARE | FMOD_CREATESAMPLE},
        {"format 8", 2, 1.0f, 0, 8, base | FMOD_HARDWARE | FMOD_CREATESAMPLE},
        {"format 7", 2, 1.0f, 0, 7, base | FMOD_SOFTWARE | FMOD_CREATESAMPLE},
    };
    AudioClip* clip = MakeBareClip();
    // The clip is shared by the rows, so each pass has to set all four inputs or a value from the
    // row before would leak in.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        clip->m_Channels = c.channels;
        clip->m_Length = c.length;
        clip->m_LoadType = c.loadType;
        clip->m_CompressionFormat = c.format;
        EXPECT_EQ(clip->GetMode(), c.mode);
        // The sound flags must agree with the mode: 2 exactly when the mode asks for a stream,
        // otherwise 0.
        EXPECT_EQ(clip->GetSoundFlags(), (c.mode & FMOD_CREATESTREAM) != 0 ? 2u : 0u);
    }
    // The last row left format 7 and load type 0 behind. Both are replaced here, while its 2
    // channels and 1.0 s stay in force.
    clip->m_CompressionFormat = 0;
    clip->m_LoadType = 1;
    clip->m_LoadInBackground = true;
    EXPECT_EQ(clip->GetMode() & FMOD_NONBLOCKING, FMOD_NONBLOCKING);
    // Background loading of an ordinary clip gives no warning. The empty log also shows that none
    // of the table rows wrote a message.
    EXPECT_TRUE(m_Log.lines().empty());
    // The tracker flag overrides the background request that is still set: FMOD_NONBLOCKING
    // disappears, FMOD_ACCURATETIME is added and the log explains why.
    clip->m_IsTrackerFormat = true;
    const FMOD_MODE tracker = clip->GetMode();
    EXPECT_EQ(tracker & FMOD_NONBLOCKING, 0u);
    EXPECT_EQ(tracker & FMOD_ACCURATETIME, FMOD_ACCURATETIME);
    EXPECT_TRUE(m_Log.Contains("At present background loading of tracked music files is not supported and will "
                               "therefore block the system. Consider changing the load type of the AudioClip such "
                               "that it is loaded when the scene is initialized."));
    // A compressed tracker module needs one sound per channel.
    EXPECT_EQ(clip->GetSoundFlags(), 2u);
}

TEST_F(AudioClipTest, ExtensionsNameTheirKitTypes)
{
    // Extensions are given without a dot. An unknown one such as "aif" and an empty one both map
    // to 0.
    const std::pair<const char*, int> types[] = {{"ogg", 14}, {"mp2", 13}, {"mp3", 13}, {"wav", 20}, {"it", 10},
                                                 {"xm", 21},  {"s3m", 17}, {"mod", 12}, {"aif", 0},  {"", 0}};
    for (const auto& [extension, type] : types)
    {
        SCOPED_TRACE(extension);
        EXPECT_EQ(AudioClip::GetAudioTypeFromExtension(extension), type);
        // Knowing a type is not the same as supporting it: "ogg" maps to 14 and is still refused,
        // "wav" maps to 20 and is accepted, and 0 is refused as unknown.
        EXPECT_EQ(AudioClip::IsFormatSupported(extension), type != 0 && type != 14);
    }
}

TEST_F(AudioClipTest, WebStreamSetUpRefusesWhatItCannotPlayAndChoosesTheWebMode)
{
    // A row either names the expected message or leaves error null. The mode is compared for
    // accepted rows, so the refused ones carry 0 there.
    struct Case
    {
        const char* name;
        const char* url;
        bool stream;
        bool compressed;
        FMOD_SOUND_TYPE type;
        const char* error; // null: accepted
        FMOD_MODE mode;
    };
    // The first URL yields no type because "?x" follows its extension. The same URL is accepted
    // further down once a type is passed, and its mode equals that of the streamed wav, which
    // shows that the given type decides and not the "MP3" in the URL. The raw row has no extension
    // at all and adds FMOD_OPENRAW to that same mode.
    const Case cases[] = {
        {"query after the extension", "http://host/music.MP3?x", false, false, FMOD_SOUND_TYPE_UNKNOWN,
         "Unable to determine the audio type from the URL (http://host/music.MP3?x) . Please specify the type.", 0},
        {"vorbis not streamed", "http://host/song.ogg", false, false, FMOD_SOUND_TYPE_UNKNOWN,
         "Streaming of 'ogg' on this platform is not supported", 0},
        {"streamed tracker", "http://host/tune.xm", true, false, FMOD_SOUND_TYPE_UNKNOWN,
         "Tracker files (XM/IT/MOD/S3M) cannot be streamed in realtime but must be fully downloaded before they can "
         "play.",
         0},
        {"streamed wav", "http://host/a.wav", true, false, FMOD_SOUND_TYPE_UNKNOWN, nullptr, 0x020000D1},
        {"compressed wav", "http://host/a.wav", false, true, FMOD_SOUND_TYPE_UNKNOWN, nullptr, 0x02000251},
        {"wav sample", "http://host/a.wav", false, false, FMOD_SOUND_TYPE_UNKNOWN, nullptr, 0x02000151},
        {"streamed mpeg", "http://host/a.mp3", true, false, FMOD_SOUND_TYPE_UNKNOWN, nullptr, 0x000080D1},
        {"given type wins", "http://host/music.MP3?x", true, false, FMOD_SOUND_TYPE_WAV, nullptr, 0x020000D1},
        {"raw", "http://host/data", true, false, FMOD_SOUND_TYPE_RAW, nullptr, 0x020000D1 | FMOD_OPENRAW},
    };
    // Without audio the set-up makes no sound: the kit would wait for bytes that never come.
    manager->SetAudioDisabled(true);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AudioClip* clip = MakeBareClip();
        MemoryWebStream* stream = KavelNew<MemoryWebStream>(kMemAudio);
        // Without this, a message from the row before could satisfy the Contains check.
        m_Log.clear();
        const bool accepted = clip->SetupWebStream(stream, c.url, c.stream, c.compressed, c.type);
        EXPECT_EQ(accepted, c.error == nullptr);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(m_Log.Contains(c.error));
            // After a refusal the stream still belongs to the caller, who frees it with the label
            // it was allocated with. After an acceptance the test leaves it to the clip.
            KavelDelete(stream, kMemAudio);
            // The legacy data exists even after a refusal. This has to be an ASSERT because the
            // next line dereferences the pointer.
            ASSERT_NE(clip->GetLegacyData(), nullptr);
            EXPECT_FALSE(clip->GetLegacyData()->webSourceActive);
        }
        else
        {
            EXPECT_TRUE(clip->GetLegacyData()->webSourceActive);
            EXPECT_EQ(clip->GetWebSoundMode(), c.mode);
            // The struct is passed in uninitialised, so FillWebSoundInfo itself must set each
            // field checked below. FMOD uses cbsize to recognise the layout it is given.
            FMOD_CREATESOUNDEXINFO info;
            clip->FillWebSoundInfo(info);
            EXPECT_EQ(info.cbsize, 216);
            EXPECT_EQ(info.decodebuffersize, 16384u);
            EXPECT_EQ(info.numchannels, 2);
            EXPECT_NE(info.useropen, nullptr);
        }
        DestroySingleObject(clip);
    }
    manager->SetAudioDisabled(false);
}

// Calls the file callbacks directly in the order FMOD would, growing and shrinking the stream
// between calls to reach each error.
TEST_F(AudioClipTest, WebStreamFileFunctionsReadOnlyWhatHasArrived)
{
    MemoryWebStream stream;
    stream.expected = 10;
    unsigned int size = 0;
    void* handle = nullptr;
    void* state = nullptr;
    // The name argument carries the address of the stream instead of a path. Open turns it back
    // into the handle, which is why the handle compares equal to &stream below.
    const char* name = reinterpret_cast<const char*>(&stream);
    EXPECT_EQ(AudioWebStreamFile::Open(nullptr, 0, &size, &handle, &state), FMOD_ERR_INVALID_PARAM);
    // The stream exists but holds no bytes yet, which counts as not ready and not as an invalid
    // parameter.
    EXPECT_EQ(AudioWebStreamFile::Open(name, 0, &size, &handle, &state), FMOD_ERR_NOTREADY);
    stream.bytes = {1, 2, 3, 4};
    ASSERT_EQ(AudioWebStreamFile::Open(name, 0, &size, &handle, &state), FMOD_OK);
    // Open reports the expected 10 bytes, not the 4 that have arrived, so the size is right from
    // the start of the download.
    EXPECT_EQ(size, 10u);
    EXPECT_EQ(handle, &stream);

    uint8_t buffer[8] = {};
    unsigned int read = 0;
    // Reading moves the position. After 3 of the 4 bytes the next call asks for 5, receives the
    // single byte 4 and reports the end of the file.
    EXPECT_EQ(AudioWebStreamFile::Read(handle, buffer, 3, &read, state), FMOD_OK);
    EXPECT_EQ(read, 3u);
    EXPECT_EQ(buffer[2], 3);
    // A short read gives what there is.
    EXPECT_EQ(AudioWebStreamFile::Read(handle, buffer, 5, &read, state), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, 1u);
    EXPECT_EQ(buffer[0], 4);
    // Past what has arrived.
    EXPECT_EQ(AudioWebStreamFile::Seek(handle, 6, state), FMOD_ERR_FILE_COULDNOTSEEK);
    EXPECT_EQ(AudioWebStreamFile::Seek(handle, 2, state), FMOD_OK);
    // The position stays at 2 while the data shrinks to 1 byte. A read that starts beyond the data
    // reports not ready, unlike the partial read above.
    stream.bytes.resize(1);
    EXPECT_EQ(AudioWebStreamFile::Read(handle, buffer, 1, &read, state), FMOD_ERR_NOTREADY);
    // Twelve bytes are now present against 10 expected. Position 11 lies inside the data, yet the
    // seek fails, so the expected size is a limit of its own.
    stream.bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    EXPECT_EQ(AudioWebStreamFile::Seek(handle, 11, state), FMOD_ERR_FILE_COULDNOTSEEK); // beyond the expected size
    EXPECT_EQ(AudioWebStreamFile::Read(nullptr, buffer, 1, &read, state), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioWebStreamFile::Seek(nullptr, 0, state), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioWebStreamFile::Close(nullptr, state), FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioWebStreamFile::Close(handle, state), FMOD_OK);
    // Covers all calls above, including those that failed.
    EXPECT_EQ(stream.locks, stream.unlocks);
}

TEST_F(AudioClipTest, PreloadDecidesWhenTheSoundIsMadeAndAnEmptySourceMakesNone)
{
    AudioClip* preloaded = MakeWavClip(0.5f, 4800);
    preloaded->AwakeAfterLoad(0);
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateLoaded);

    AudioClip* lazy = MakeWavClip(0.5f, 4800);
    // This must be set before AwakeAfterLoad, the step that makes the sound of a preloaded clip.
    lazy->m_PreloadAudioData = false;
    lazy->AwakeAfterLoad(0);
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateNone);
    // Playing it loads it.
    AudioSource* source = MakeSource("Lazy", lazy);
    source->Play();
    EXPECT_EQ(lazy->GetLoadState(), SoundHandle::kLoadStateLoaded);
    source->Stop(true);

    AudioClip* empty = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
    AudioKitTest::ClearJournal();
    empty->AwakeAfterLoad(0);
    // True here does not mean that a sound exists. A clip without a source has nothing to load and
    // reports success, while CreateChannel still returns false and no createSound call reaches the
    // kit.
    EXPECT_TRUE(empty->LoadAudioData());
    EXPECT_FALSE(empty->CreateChannel(false));
    empty->UnloadSound();
    EXPECT_TRUE(JournalWith("System::createSound").empty());
    EXPECT_EQ(empty->GetLoadState(), SoundHandle::kLoadStateNone);

    // Audio switched off: nothing at all.
    manager->SetAudioDisabled(true);
    // This same clip reported a loaded sound earlier. With audio off it reports none, and asking
    // for a channel or a reload fails as well.
    EXPECT_EQ(preloaded->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_FALSE(preloaded->CreateChannel(false));
    EXPECT_FALSE(preloaded->ReloadSound());
    manager->SetAudioDisabled(false);
}

TEST_F(AudioClipTest, ResourcesPastTheirFileGiveTheCreationErrorAndNoSound)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    StreamedResource resource = clip->GetResource();
    // The shapes are worked out from the true size before the loop overwrites resource. The first
    // starts past the end of the file and the second runs past it. The last two need 64 bits: cut
    // to 32 bits, an offset of 1 << 33 would become 0 and point at the start of the file.
    const std::pair<uint64_t, uint64_t> shapes[] = {
        {resource.m_Size + 100, 64}, {0, resource.m_Size + 1000}, {1ull << 33, 64}, {0, 1ull << 40}};
    for (const auto& [offset, size] : shapes)
    {
        SCOPED_TRACE(std::to_string(offset) + " " + std::to_string(size));
        resource.m_Offset = offset;
        resource.m_Size = size;
        clip->SetResource(resource);
        m_Log.clear();
        EXPECT_FALSE(clip->ReloadSound());
        EXPECT_TRUE(m_Log.Contains("Error: Cannot create FMOD::Sound instance for resource"));
        // The failed reload must leave nothing behind from which a channel could be made.
        EXPECT_FALSE(clip->CreateChannel(false));
    }
}

// Format 7 is the case that sets loop points; the test follows them to a single sound, then to a
// bank, and ends with a format that sets none.
TEST_F(AudioClipTest, AACClipsLoopPastTheEncoderDelayOnTheSoundOrItsBank)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    clip->m_CompressionFormat = 7;
    // Length and frequency are set by hand and do not describe the 4800-sample sound, so the loop
    // range is seen to come from the clip's fields: it starts at 2112 and ends at 2112 + 1.0 *
    // 44100 = 46212.
    clip->m_Length = 1.0f;
    clip->m_Frequency = 44100;
    AudioKitTest::ClearJournal();
    ASSERT_TRUE(clip->ReloadSound());
    EXPECT_EQ(JournalWith("Sound::setLoopPoints("),
              std::vector<std::string>{"Sound::setLoopPoints(2112, 2, 46212, 2)"});

    // From a bank: the bank takes them.
    audiokit::SubSound sub;
    sub.samples.assign(4800, 0.25f);
    const std::vector<uint8_t> bank = audiokit::WriteSoundBank({sub, sub});
    // The process id in the name keeps test programs that run at the same time from writing the
    // same file.
    const std::string path = WriteTestFile("kavel-aac-bank-" + std::to_string(::getpid()) + ".bank", bank);
    m_Files.push_back(path);
    clip->SetResource(StreamedResource{path, 0, bank.size()});
    // The bank holds two sounds, and index 1 picks the second.
    clip->m_SubsoundIndex = 1;
    AudioKitTest::ClearJournal();
    ASSERT_TRUE(clip->ReloadSound());
    ASSERT_NE(clip->GetSoundHandle()->GetBank(), nullptr);
    // There must be one call, not one for the bank and another for the subsound.
    EXPECT_EQ(JournalWith("Sound::setLoopPoints(").size(), 1u);
    clip->m_CompressionFormat = 0;
    AudioKitTest::ClearJournal();
    clip->ReloadSound();
    EXPECT_TRUE(JournalWith("Sound::setLoopPoints(").empty());
}

// First compares the stored field names, types and order, then sends the same clip through each of
// the three reader ways.
TEST_F(AudioClipTest, StoredLayoutAndEveryTransferKind)
{
    AudioClip* clip = MakeBareClip();
    clip->SetName("Bell");
    clip->m_LoadType = 1;
    clip->m_Channels = 2;
    clip->m_Frequency = 22050;
    clip->m_BitsPerSample = 16;
    clip->m_Length = 2.5f;
    clip->m_IsTrackerFormat = true;
    clip->m_SubsoundIndex = 3;
    clip->m_PreloadAudioData = false;
    clip->m_LoadInBackground = true;
    clip->m_Legacy3D = true;
    // The offset does not fit in 32 bits. A reader that dropped the upper half would give back 7.
    clip->SetResource(StreamedResource{"Data/audio.resource", 0x100000000ull + 7, 99});
    clip->m_CompressionFormat = 5;

    std::unique_ptr<TypeTree> tree = BuildObjectTree(*clip);
    // The list is in stored order, so moving, renaming or retyping a field in the transfer code
    // shows up here.
    ExpectChildFields(tree->Root(), {{"m_Name", "string"},
                                     {"m_LoadType", "int"},
                                     {"m_Channels", "int"},
                                     {"m_Frequency", "int"},
                                     {"m_BitsPerSample", "int"},
                                     {"m_Length", "float"},
                                     {"m_IsTrackerFormat", "bool"},
                                     {"m_SubsoundIndex", "int"},
                                     {"m_PreloadAudioData", "bool"},
                                     {"m_LoadInBackground", "bool"},
                                     {"m_Legacy3D", "bool"},
                                     {"m_Resource", "StreamedResource"},
                                     {"m_CompressionFormat", "int"}});
    // The two bools checked are each the last before a field of another type: m_IsTrackerFormat
    // stands before an int, and m_Legacy3D ends a run of three bools before m_Resource.
    EXPECT_NE(FindChild(tree->Root(), "m_IsTrackerFormat")->m_MetaFlag & 0x4000u, 0u);
    EXPECT_NE(FindChild(tree->Root(), "m_Legacy3D")->m_MetaFlag & 0x4000u, 0u);
    TypeTreeIterator resource = FindChild(tree->Root(), "m_Resource");
    ExpectChildFields(resource, {{"m_Source", "string"}, {"m_Offset", "UInt64"}, {"m_Size", "UInt64"}});
    for (TypeTreeIterator field = resource.Children(); field; field = field.Next())
        EXPECT_EQ(field->m_MetaFlag & 1u, 1u) << field.Name();

    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        // Each way starts from a fresh object, so a field that one reader skips cannot pass with a
        // value left by another.
        AudioClip* copy = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
        CopyThroughReader(*clip, *copy, way);
        EXPECT_STREQ(copy->GetName(), "Bell");
        EXPECT_EQ(copy->m_LoadType, 1);
        EXPECT_EQ(copy->m_Frequency, 22050);
        EXPECT_EQ(copy->m_BitsPerSample, 16);
        EXPECT_EQ(copy->m_Length, 2.5f);
        EXPECT_TRUE(copy->m_IsTrackerFormat);
        EXPECT_EQ(copy->m_SubsoundIndex, 3);
        EXPECT_FALSE(copy->m_PreloadAudioData);
        EXPECT_TRUE(copy->m_LoadInBackground);
        EXPECT_TRUE(copy->m_Legacy3D);
        EXPECT_EQ(copy->GetResource(), clip->GetResource());
        EXPECT_EQ(copy->m_CompressionFormat, 5);
        DestroySingleObject(copy);
    }
}

// Closes the loop between the tools that write clips and the engine that reads them, first through
// the converting reader in both byte orders, then through the plain one.
TEST_F(AudioClipTest, TheEngineReadsTheToolsClipsAndPlaysFromTheirResourceFile)
{
    std::vector<uint64_t> offsets;
    const std::vector<uint8_t> file =
        tools::WriteAudioResourceFile({ConstantWav(0.25f, 480), ConstantWav(0.5f, 4800)}, offsets);
    const std::string path = WriteTestFile("kavel-clips-" + std::to_string(::getpid()) + ".resource", file);
    m_Files.push_back(path);
    tools::AudioClipFields fields;
    fields.name = "Second";
    fields.source = path;
    fields.offset = offsets[1];
    // The second sound is the last in the file, so its size is whatever lies between its offset
    // and the end.
    fields.size = file.size() - offsets[1];
    fields.length = 0.1f;
    for (bool bigEndian : {false, true})
    {
        SCOPED_TRACE(bigEndian ? "big-endian" : "little-endian");
        const tools::BuiltObject stored = tools::WriteAudioClip(fields, bigEndian);
        AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
        // The swap flag has to match the byte order the clip was written in, so it is passed for
        // the big-endian copy alone.
        ReadAgainstStoredTree(stored, bigEndian ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u,
                              [&](ConvertingBinaryReader& r) { clip->TransferReadConverting(r); });
        EXPECT_STREQ(clip->GetName(), "Second");
        EXPECT_EQ(clip->GetResource().m_Offset, offsets[1]);
        EXPECT_EQ(clip->GetResource().m_Size, fields.size);
        clip->AwakeAfterLoad(0);
        // Loading proves more than the equal numbers above: the offset and size must really lead
        // to a sound the kit can open.
        ASSERT_EQ(clip->GetLoadState(), SoundHandle::kLoadStateLoaded);
        DestroySingleObject(clip);
    }
    // The plain reader takes the same bytes.
    fields.offset = (1ull << 32) + 7;
    const tools::BuiltObject stored = tools::WriteAudioClip(fields);
    std::vector<uint8_t> data = stored.data;
    // The spare byte makes the block larger than the stored data, so a reader that ran to the end
    // of the block would differ from one that stops at the end of the data. It is added before
    // data() is taken because growing the vector may move its buffer.
    data.push_back(0);
    uint8_t* block = data.data();
    // The cacher takes a table of block pointers. Here the table is the single variable block,
    // which must outlive the reader.
    MemoryCacherReadBlocks memory(&block, stored.data.size(), data.size());
    AudioClip* clip = static_cast<AudioClip*>(Object::Produce(AudioClip::kClassID));
    BinaryStreamReader reader(0, nullptr, clip->GetMemoryLabel());
    reader.GetCursor().Begin(memory, 0, stored.data.size());
    clip->TransferRead(reader);
    // The cursor must stop exactly at the stored size; a skipped or extra field would leave it
    // elsewhere.
    EXPECT_EQ(reader.GetCursor().End(), stored.data.size());
    EXPECT_EQ(clip->GetResource().m_Offset, fields.offset);
    EXPECT_EQ(clip->GetResource().m_Source, path);
    DestroySingleObject(clip);
}

TEST_F(AudioClipTest, UnloadingAClipDisposesTheSoundsItMadeFromAnEarlierResource)
{
    AudioClip* clip = MakeWavClip(0.5f, 4800);
    ASSERT_TRUE(clip->ReloadSound());
    // Kept as a separate handle so that the first sound can still be asked about after the clip
    // has moved on.
    SoundHandle earlier = clip->GetSoundHandle();
    AudioClip* other = MakeWavClip(0.25f, 4800);
    // From here the clip's resource no longer matches the one its sound was made from. Unloading
    // must still find the earlier sound, so it cannot go by the current resource alone.
    clip->SetResource(other->GetResource());
    clip->UnloadSound();
    EXPECT_TRUE(earlier.IsNull());
    EXPECT_TRUE(manager->GetSoundManager()->GetDisposed().empty());
}
