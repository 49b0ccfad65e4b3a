// Sounds: WAV formats, raw PCM, sound banks, suggested types, file slices
// through the file callbacks, and damaged data.

#include "Platform/AudioKit/Tests/KitFixture.h"

#include <cstring>
#include <map>
#include <string>

namespace
{
using namespace kittest;

using SoundTest = KitFixture;

// Overwrites four bytes with v, lowest byte first: 0x00010002 becomes 02 00 01 00. The caller must
// make sure that at + 4 does not pass the end of bytes.
void Put32At(std::vector<uint8_t>& bytes, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = static_cast<uint8_t>(v >> (8 * i));
}

TEST_F(SoundTest, WavFormatsDecodeToTheirSamples)
{
    const struct
    {
        FMOD_SOUND_FORMAT format;
        // Largest error allowed per sample, about half a step of the format: 8 bits have steps of
        // 1/128, so 1/256; 16 bits have steps of 1/32768, so 1/65536. Float must match exactly.
        float tolerance;
    } cases[] = {
        {FMOD_SOUND_FORMAT_PCM8, 1.0f / 256},
        {FMOD_SOUND_FORMAT_PCM16, 1.0f / 65536},
        {FMOD_SOUND_FORMAT_PCM24, 1.0f / 16000000},
        {FMOD_SOUND_FORMAT_PCMFLOAT, 0.0f},
    };
    // Two blocks long, the same as the two blocks mixed below, so each sample has one output frame
    // to compare with.
    const std::vector<float> sine = Sine(440, kRate, 2 * kBlock, 0.8f);
    for (const auto& c : cases)
    {
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(Create(audiokit::WriteWav(sine, 1, kRate, c.format), &sound), FMOD_OK) << c.format;
        FMOD::Channel* channel = Play(sound);
        // Full left sends the mono sound to the left output at full level. The mix is interleaved
        // stereo, so left frame i is out[i * 2].
        ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
        const std::vector<float> out = AudioKitTest::Mix(system, 2);
        for (size_t i = 0; i < sine.size(); ++i)
            ASSERT_NEAR(out[i * 2], sine[i], c.tolerance) << c.format << " frame " << i;
        ASSERT_EQ(sound->release(), FMOD_OK);
        bool playing = false;
        EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE); // release stopped it
    }
}

TEST_F(SoundTest, RawPcmTakesItsShapeFromTheCreationInfo)
{
    // One second of interleaved frames. The opposite signs make swapped or merged channels
    // visible.
    std::vector<float> stereo;
    for (int i = 0; i < 22050; ++i)
    {
        stereo.push_back(0.5f);
        stereo.push_back(-0.5f);
    }
    const std::vector<uint8_t> bytes = audiokit::EncodePcm(stereo, FMOD_SOUND_FORMAT_PCM16);
    FMOD_CREATESOUNDEXINFO info = {};
    // Raw data has no header, so the length, channel count, rate and format all have to come from
    // this structure.
    info.cbsize = sizeof info;
    info.length = static_cast<unsigned int>(bytes.size());
    info.numchannels = 2;
    info.defaultfrequency = 22050;
    info.format = FMOD_SOUND_FORMAT_PCM16;
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_OPENRAW, &info, &sound),
        FMOD_OK);
    FMOD::Channel* channel = Play(sound);
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 22050.0f);
    const std::vector<float> out = AudioKitTest::Mix(system, 1);
    // Indices 20 and 21 are left and right of frame 10. The signal is constant, so the value holds
    // whatever the resampler does between source frames.
    EXPECT_NEAR(out[20], 0.5f, 1e-4);
    EXPECT_NEAR(out[21], -0.5f, 1e-4);

    info.numchannels = 0;
    EXPECT_EQ(
        system->createSound(reinterpret_cast<const char*>(bytes.data()), FMOD_OPENMEMORY | FMOD_OPENRAW, &info, &sound),
        FMOD_ERR_INVALID_PARAM);
    // Before the refused call the pointer still held the first sound, so null shows that a failing
    // creation clears it.
    EXPECT_EQ(sound, nullptr);
}

TEST_F(SoundTest, BankOfThreeSubSoundsPlaysTheOneAsked)
{
    std::vector<audiokit::SubSound> subs(3);
    for (int i = 0; i < 3; ++i)
    {
        // The levels are 0.1, 0.2 and 0.3, so the output level alone tells which sub-sound is
        // playing. 0.1f * 3 rounds to 0.3f, which lets the checks below compare exactly.
        subs[size_t(i)].samples = Constant(0.1f * float(i + 1), 4000);
        subs[size_t(i)].format = FMOD_SOUND_FORMAT_PCMFLOAT;
    }
    subs[2].hasLoop = true;
    subs[2].loopStart = 100;
    subs[2].loopEnd = 199;
    FMOD::Sound* bank = nullptr;
    ASSERT_EQ(Create(audiokit::WriteSoundBank(subs), &bank, FMOD_LOOP_NORMAL, FMOD_SOUND_TYPE_SOUNDBANK), FMOD_OK);
    int count = 0;
    ASSERT_EQ(bank->getNumSubSounds(&count), FMOD_OK);
    EXPECT_EQ(count, 3);
    FMOD::Sound* third = nullptr;
    ASSERT_EQ(bank->getSubSound(2, &third), FMOD_OK);
    // Indices run from 0 to count - 1, so 3 is refused. The sub-sound is fetched again afterwards,
    // so that nothing below rests on what the refused call leaves in third.
    EXPECT_EQ(bank->getSubSound(3, &third), FMOD_ERR_INVALID_PARAM);
    ASSERT_EQ(bank->getSubSound(2, &third), FMOD_OK);
    FMOD::Channel* bankChannel = nullptr;
    // The bank is only a container; what can be played are its sub-sounds.
    EXPECT_EQ(system->playSound(FMOD_CHANNEL_FREE, bank, false, &bankChannel), FMOD_ERR_BADCOMMAND);
    FMOD::Channel* channel = Play(third);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    const std::vector<float> out = AudioKitTest::Mix(system, 5); // past 4000 frames: looping
    EXPECT_EQ(out[0], 0.3f);
    // Frame 5000 lies beyond the 4000 frames of data, so a voice that did not loop would be silent
    // here.
    EXPECT_EQ(out[2 * 5000], 0.3f);
    // Sub-sounds belong to their bank and cannot be released alone. The refused call must also
    // leave the bank usable, which the state check confirms.
    EXPECT_EQ(third->release(), FMOD_ERR_BADCOMMAND);
    FMOD_OPENSTATE state = FMOD_OPENSTATE_ERROR;
    ASSERT_EQ(bank->getOpenState(&state, nullptr, nullptr, nullptr), FMOD_OK);
    EXPECT_EQ(state, FMOD_OPENSTATE_READY);
    ASSERT_EQ(bank->release(), FMOD_OK);
    bool playing = false;
    // Releasing the bank releases its sub-sounds, and that stops the channel playing one of them.
    EXPECT_EQ(channel->isPlaying(&playing), FMOD_ERR_INVALID_HANDLE);
}

TEST_F(SoundTest, OggVorbisDecodesToItsSine)
{
    const std::vector<uint8_t> ogg = audiokit::WriteOggVorbis(Sine(1000, 44100, 44100, 0.5f), 1, 44100);
    ASSERT_GT(ogg.size(), 100u);
    FMOD::Sound* sound = nullptr;
    // A suggested type is binding: sound Vorbis data is still refused when it is announced as WAV.
    EXPECT_EQ(Create(ogg, &sound, FMOD_DEFAULT, FMOD_SOUND_TYPE_WAV), FMOD_ERR_FORMAT);
    ASSERT_EQ(Create(ogg, &sound, FMOD_LOOP_NORMAL, FMOD_SOUND_TYPE_OGGVORBIS), FMOD_OK);
    FMOD::Channel* channel = Play(sound);
    float frequency = 0;
    ASSERT_EQ(channel->getFrequency(&frequency), FMOD_OK);
    EXPECT_EQ(frequency, 44100.0f);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    // Leaves the first block out, so the start of playback does not weigh on the measurement.
    const std::vector<double> left = ChannelOf(AudioKitTest::Mix(system, 8), 0, kBlock, 7 * kBlock);
    // The RMS of a sine is its amplitude times the root of 0.5: 0.5 gives about 0.354. The codec
    // is lossy, hence the wide tolerance.
    EXPECT_NEAR(Rms(left), 0.5 * std::sqrt(0.5), 0.01);
    // Compares the tone with its octave: distortion would raise the 2000 Hz part, and a wrong
    // playback rate would move energy away from 1000 Hz.
    EXPECT_GT(Goertzel(left, 1000, kRate) / Goertzel(left, 2000, kRate), 100.0);

    // Cut short or garbled past its headers: refused, or what decodes plays.
    for (size_t keep : {size_t(60), ogg.size() / 2})
    {
        std::vector<uint8_t> cut(ogg.begin(), ogg.begin() + static_cast<std::ptrdiff_t>(keep));
        FMOD::Sound* partial = nullptr;
        // How much of a cut stream can be decoded depends on where the cut falls, so both results
        // are accepted; the check is that no other error comes back.
        const FMOD_RESULT r = Create(cut, &partial);
        EXPECT_TRUE(r == FMOD_OK || r == FMOD_ERR_FORMAT) << keep;
    }
    FMOD::Sound* tiny = nullptr;
    // 60 bytes end before the Vorbis setup header, without which nothing can be decoded, so here
    // the result is fixed.
    EXPECT_EQ(Create(std::vector<uint8_t>(ogg.begin(), ogg.begin() + 60), &tiny), FMOD_ERR_FORMAT);
}

// The sound manager asks for a bank first and retries with no suggestion.
TEST_F(SoundTest, SuggestedTypeMustMatchTheData)
{
    const std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.5f, 1000), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    FMOD::Sound* sound = nullptr;
    // A wrong suggestion has to fail outright and not fall back to detection, since the caller's
    // retry depends on seeing this error.
    EXPECT_EQ(Create(wav, &sound, FMOD_DEFAULT, FMOD_SOUND_TYPE_SOUNDBANK), FMOD_ERR_FORMAT);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(Create(wav, &sound, FMOD_DEFAULT, FMOD_SOUND_TYPE_MPEG), FMOD_ERR_FORMAT);
    EXPECT_EQ(Create(wav, &sound, FMOD_DEFAULT, FMOD_SOUND_TYPE_WAV), FMOD_OK);
    ASSERT_EQ(Create(wav, &sound, FMOD_3D | FMOD_HARDWARE | FMOD_ACCURATETIME, FMOD_SOUND_TYPE_UNKNOWN), FMOD_OK);
    // FMOD_OPENMEMORY is expected on top of the flags passed in, because the data comes from
    // memory.
    EXPECT_EQ(AudioKitTest::SoundMode(sound), FMOD_3D | FMOD_HARDWARE | FMOD_ACCURATETIME | FMOD_OPENMEMORY);
    Play(sound);
    EXPECT_NE(AudioKitTest::Mix(system, 1)[10], 0.0f);
}

// An in-memory file system behind the kit's file callbacks.
struct FileRecord
{
    std::map<std::string, std::vector<uint8_t>> files;
    // Counts the bytes delivered, not the bytes asked for, so a short read at the end of a file
    // does not inflate it.
    size_t bytesRead = 0;
    int reads = 0;
    int opens = 0;
    int closes = 0;
    std::vector<unsigned int> seeks;
};
FileRecord g_files;

struct OpenFile
{
    // Borrowed from the map in g_files. Adding files leaves map entries in place, but removing or
    // replacing this one while the handle is open would leave the pointer dangling.
    const std::vector<uint8_t>* bytes;
    size_t pos;
};

FMOD_RESULT FileOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    auto it = g_files.files.find(name);
    // An unknown name returns before opens is raised, so opens and closes still balance after a
    // failed open.
    if (it == g_files.files.end())
        return FMOD_ERR_FILE_NOTFOUND;
    ++g_files.opens;
    *filesize = static_cast<unsigned int>(it->second.size());
    *handle = new OpenFile{&it->second, 0};
    return FMOD_OK;
}

FMOD_RESULT FileClose(void* handle, void*)
{
    ++g_files.closes;
    delete static_cast<OpenFile*>(handle);
    return FMOD_OK;
}

FMOD_RESULT FileRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    OpenFile* f = static_cast<OpenFile*>(handle);
    // FileSeek keeps pos within the file, so this subtraction cannot wrap below zero.
    const size_t n = std::min<size_t>(size, f->bytes->size() - f->pos);
    std::memcpy(buffer, f->bytes->data() + f->pos, n);
    f->pos += n;
    *read = static_cast<unsigned int>(n);
    ++g_files.reads;
    g_files.bytesRead += n;
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT FileSeek(void* handle, unsigned int pos, void*)
{
    OpenFile* f = static_cast<OpenFile*>(handle);
    // Seeking exactly to the end is allowed. A refused seek changes neither the position nor the
    // record.
    if (pos > f->bytes->size())
        return FMOD_ERR_FILE_COULDNOTSEEK;
    f->pos = pos;
    g_files.seeks.push_back(pos);
    return FMOD_OK;
}

TEST_F(SoundTest, FileOffsetAndLengthSelectASliceThroughTheFileCallbacks)
{
    // The record is global and the counts below are absolute, so it has to start empty.
    g_files = {};
    // 200 000 bytes of sound between 1000 and 500 bytes of other data.
    const std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.25f, 100000), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    // Filler on both sides that is not WAV data: a load that ignored the offset would find 0xAB
    // where the RIFF header should be.
    std::vector<uint8_t> file(1000, 0xAB);
    file.insert(file.end(), wav.begin(), wav.end());
    file.insert(file.end(), 500, 0xCD);
    g_files.files["resources.bin"] = file;
    ASSERT_EQ(system->setFileSystem(FileOpen, FileClose, FileRead, FileSeek, nullptr, nullptr, -1), FMOD_OK);

    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof info;
    // With this offset and length the slice runs from byte 1000 up to, but not including, 1000 +
    // wav.size().
    info.fileoffset = 1000;
    info.length = static_cast<unsigned int>(wav.size());
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(system->createSound("resources.bin", FMOD_DEFAULT, &info, &sound), FMOD_OK);
    // An exact match means that neither filler was read and no part of the slice was read twice.
    EXPECT_EQ(g_files.bytesRead, wav.size());
    EXPECT_GT(g_files.reads, 1); // read in chunks
    EXPECT_EQ(g_files.opens, 1);
    // The file is already closed when the blocking creation returns, so the playback below works
    // from memory.
    EXPECT_EQ(g_files.closes, 1);
    EXPECT_EQ(g_files.seeks, std::vector<unsigned int>{1000});
    FMOD::Channel* channel = Play(sound);
    ASSERT_EQ(channel->setPan(-1.0f), FMOD_OK);
    EXPECT_NEAR(AudioKitTest::Mix(system, 1)[0], 0.25f, 1e-4);

    // A slice past the file's end, a missing file.
    info.length = static_cast<unsigned int>(file.size());
    // The offset is still 1000, so a length equal to the whole file ends 1000 bytes past its end.
    EXPECT_EQ(system->createSound("resources.bin", FMOD_DEFAULT, &info, &sound), FMOD_ERR_FILE_BAD);
    EXPECT_EQ(system->createSound("missing.bin", FMOD_DEFAULT, &info, &sound), FMOD_ERR_FILE_NOTFOUND);
    // Covers the failed creations too: the slice that was refused must not leave its file open.
    EXPECT_EQ(g_files.opens, g_files.closes);

    // The creation info's own callbacks win over the system's.
    g_files.files["other.wav"] = wav;
    FMOD_CREATESOUNDEXINFO own = {};
    own.cbsize = sizeof own;
    own.useropen = FileOpen;
    own.userclose = FileClose;
    own.userread = FileRead;
    own.userseek = FileSeek;
    // Clears the system's callbacks, so only those in the creation info can lead to g_files.
    ASSERT_EQ(system->setFileSystem(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, -1), FMOD_OK);
    // The record is not reset here, so the bytes of this load are measured as a difference. No
    // length is set, so the whole file is expected.
    const size_t before = g_files.bytesRead;
    ASSERT_EQ(system->createSound("other.wav", FMOD_DEFAULT, &own, &sound), FMOD_OK);
    EXPECT_EQ(g_files.bytesRead - before, wav.size());
}

// Damaged data is refused with FMOD_ERR_FORMAT, never read past its end.
TEST_F(SoundTest, DamagedDataIsAFormatError)
{
    const std::vector<uint8_t> wav = audiokit::WriteWav(Constant(0.5f, 1000), 1, kRate, FMOD_SOUND_FORMAT_PCM16);
    std::vector<audiokit::SubSound> subs(2);
    for (auto& s : subs)
        s.samples = Constant(0.5f, 100);
    const std::vector<uint8_t> bank = audiokit::WriteSoundBank(subs);
    // The first sub-sound's table entry follows the bank header directly; the bank cases patch
    // fields relative to it.
    const size_t entry = audiokit::kSoundBankHeaderSize;
    const struct
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Each case patches four bytes at this offset with value. Both at zero means no patch. A
        // keep other than zero cuts the data to that many bytes.
        size_t at;
        uint32_t value;
        size_t keep;
    } cases[] = {
        {"truncated RIFF header", wav, 0, 0, 20},
        {"RIFF size past the end", wav, 4, 0x7FFFFFF0, 0},
        {"data chunk past the end", wav, 40, 0x10000000, 0},
        {"fmt chunk past the end", wav, 16, 0xFFFFFFF0, 0},
        {"zero channels", wav, 20, 0x00000001, 0}, // tag 1, 0 channels
        {"zero rate", wav, 24, 0, 0},
        {"unknown sample format", wav, 20, 0x00010002, 0},
        {"bank table outside the file", bank, 8, 100000, 0},
        {"bank without sub-sounds", bank, 8, 0, 0},
        {"bank data past the end", bank, entry, 0xFFFFFF00, 0},
        {"bank size past the end", bank, entry + 4, 0x7FFFFFFF, 0},
        {"bank data inside its table", bank, entry, 0, 0},
        {"bank zero rate", bank, entry + 16, 0, 0},
        {"bank loop end outside", bank, entry + 28, 1, 0}, // loop points set, end moved below
        {"bank partial frame", bank, entry + 4, 199, 0},
        {"bank wrong version", bank, 4, 2, 0},
        {"vorbis garbage", {'O', 'g', 'g', 'S', 0, 2, 0, 0, 1, 2, 3}, 0, 0, 0},
        {"empty-ish", {'R', 'I'}, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        std::vector<uint8_t> bytes = c.bytes;
        // A value of zero is still written when the offset is not zero, as the zero rate cases
        // need; only 0 and 0 together skip the patch.
        if (c.value != 0 || c.at != 0)
            Put32At(bytes, c.at, c.value);
        // The one case that needs two patches: the table turns the loop points on, and this sets
        // the loop end to 100, one past the last of the sub-sound's 100 frames, 0 to 99.
        if (std::string(c.name) == "bank loop end outside")
            Put32At(bytes, entry + 24, 100);
        if (c.keep != 0)
            bytes.resize(c.keep);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(Create(bytes, &sound), FMOD_ERR_FORMAT) << c.name;
        EXPECT_EQ(sound, nullptr) << c.name;
    }
    // Seven channels are more than the software format's six inputs.
    FMOD::Sound* sound = nullptr;
    // 70 samples make ten whole frames of seven channels, so the data is well formed and the
    // refusal has its own code instead of FMOD_ERR_FORMAT.
    EXPECT_EQ(Create(audiokit::WriteWav(Constant(0.5f, 70), 7, kRate, FMOD_SOUND_FORMAT_PCM16), &sound),
              FMOD_ERR_TOOMANYCHANNELS);
}
} // namespace
