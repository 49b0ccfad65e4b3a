// Reading sound data: file access and the WAV, raw PCM and sound bank
// decoders. Every size taken from a header is checked against the bytes
// actually there before anything is allocated from it.

#include "Platform/AudioKit/KitInternal.h"
#include "Platform/AudioKit/SoundWriters.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace audiokit
{
namespace
{
// Turns encoded sound bytes into the contents of a SoundImpl. MakeRequest gathers the source and
// its file callbacks, LoadSound takes memory data as it stands or pulls a file slice through those
// callbacks, and DecodeSound picks a decoder from the mode, the suggested type and the first four
// bytes. Decoders that work on the whole sound describe a block in a Pcm, which FillSound checks
// and copies. Ogg Vorbis opened as a stream or compressed sample gets a VorbisStream instead,
// whose ring is topped up by Fill, repositioned by Seek and released by CloseStream.
const uint32_t kMaxRate = 384000;
// Ring size of a compressed sample; at 48000 Hz it holds about 341 ms at normal speed.
const uint64_t kCompressedAhead = 16384; // frames
// The most bytes asked of one read callback: a 150000-byte file arrives as 65536, 65536 and 18928.
const unsigned int kReadChunk = 65536;
// A file that answers FMOD_ERR_NOTREADY is asked again this many times, 1 ms
// apart, before the creation gives up with FMOD_ERR_NOTREADY.
const int kNotReadyRetries = 2000;

// Assembles a little-endian value byte by byte, so neither alignment nor host byte order matters:
// 44 AC 00 00 gives 44100. Each byte is widened before its shift, since a top byte of 0x80 or more
// would not fit a signed int.
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t Get16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// One decoded PCM block.
struct Pcm
{
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    int channels = 0;
    int rate = 0;
    // Borrowed, not owned: the bytes must outlive the FillSound call that copies them.
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool hasLoop = false;
    // Loop points are frame numbers, both inclusive, and count only when hasLoop is set.
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;
};

// Copies a decoded block into the sound. The shape must have passed ValidShape first, because a
// frame size of zero would divide by zero here. All checks come before the first write, so a
// refused block leaves the sound unchanged.
FMOD_RESULT FillSound(SystemImpl* sys, const Pcm& pcm, FMOD_SOUND_TYPE type, FMOD_MODE mode, SoundImpl* sound)
{
    if (pcm.channels > sys->maxInputChannels)
        return FMOD_ERR_TOOMANYCHANNELS;
    const size_t frameBytes = size_t(pcm.channels) * BytesPerSample(pcm.format);
    // Rounds down, so a trailing partial frame is dropped: 10 bytes of 16-bit stereo make 2 frames
    // of 4 bytes, and the last 2 bytes are not copied.
    const size_t frames = pcm.size / frameBytes;
    // The sound counts frames in 32 bits, and zero frames would make the default loop end wrap
    // around.
    if (frames == 0 || frames > 0xFFFFFFFFu)
        return FMOD_ERR_FORMAT;
    (void)mode;
    sound->type = type;
    sound->format = pcm.format;
    sound->channels = pcm.channels;
    sound->rate = pcm.rate;
    sound->frames = static_cast<uint32_t>(frames);
    sound->loopStart = pcm.hasLoop ? pcm.loopStart : 0;
    // Without loop points the loop is the whole sound; 1000 frames loop from 0 to 999.
    sound->loopEnd = pcm.hasLoop ? pcm.loopEnd : sound->frames - 1;
    sound->data.assign(pcm.data, pcm.data + frames * frameBytes);
    return FMOD_OK;
}

// Callers cast signed fields to unsigned before this check, so a channel count of -1 becomes
// 4294967295 and fails the upper bound.
bool ValidShape(FMOD_SOUND_FORMAT format, uint32_t channels, uint32_t rate)
{
    return BytesPerSample(format) != 0 && channels >= 1 && channels <= 8 && rate >= 1 && rate <= kMaxRate;
}

// Walks the chunks and leaves pcm pointing into d, with no copy made. Chunks may come in any
// order, and unknown ones are skipped.
FMOD_RESULT DecodeWav(const uint8_t* d, size_t size, Pcm* pcm)
{
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0)
        return FMOD_ERR_FORMAT;
    // The RIFF size leaves out its own 8-byte header, so a 44-byte file stores 36. The sum is done
    // in 64 bits so a huge size cannot wrap; bytes after riffEnd are ignored.
    const uint64_t riffEnd = uint64_t(Get32(d + 4)) + 8;
    if (riffEnd > size || riffEnd < 12)
        return FMOD_ERR_FORMAT;
    const uint8_t* fmt = nullptr;
    uint32_t fmtSize = 0;
    const uint8_t* data = nullptr;
    uint32_t dataSize = 0;
    uint64_t pos = 12;
    while (pos + 8 <= riffEnd)
    {
        const uint8_t* chunk = d + pos;
        const uint32_t chunkSize = Get32(chunk + 4);
        // The loop condition guarantees pos + 8 <= riffEnd, so this subtraction cannot go below
        // zero.
        if (chunkSize > riffEnd - pos - 8)
            return FMOD_ERR_FORMAT;
        // The first chunk of each kind wins; later duplicates are stepped over.
        if (std::memcmp(chunk, "fmt ", 4) == 0 && fmt == nullptr)
        {
            fmt = chunk + 8;
            fmtSize = chunkSize;
        }
        else if (std::memcmp(chunk, "data", 4) == 0 && data == nullptr)
        {
            data = chunk + 8;
            dataSize = chunkSize;
        }
        // Chunks are padded to an even length, and the pad byte is not part of the size: a 5-byte
        // chunk advances pos by 14.
        pos += 8 + uint64_t(chunkSize) + (chunkSize & 1);
    }
    // Checked before any field is read, as the bit depth occupies bytes 14 and 15 of the format
    // chunk.
    if (fmt == nullptr || data == nullptr || fmtSize < 16)
        return FMOD_ERR_FORMAT;
    uint16_t tag = Get16(fmt);
    const uint32_t channels = Get16(fmt + 2);
    const uint32_t rate = Get32(fmt + 4);
    const uint32_t bits = Get16(fmt + 14);
    // The extensible form keeps its real format tag in the sub-format field, so the longer chunk
    // must be present before reading there.
    if (tag == 0xFFFE)
    {
        if (fmtSize < 40)
            return FMOD_ERR_FORMAT;
        tag = Get16(fmt + 24); // the sub-format's leading word
    }
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_NONE;
    if (tag == 1 && bits == 8)
        format = FMOD_SOUND_FORMAT_PCM8;
    else if (tag == 1 && bits == 16)
        format = FMOD_SOUND_FORMAT_PCM16;
    else if (tag == 1 && bits == 24)
        format = FMOD_SOUND_FORMAT_PCM24;
    else if (tag == 3 && bits == 32)
        format = FMOD_SOUND_FORMAT_PCMFLOAT;
    if (!ValidShape(format, channels, rate))
        return FMOD_ERR_FORMAT;
    pcm->format = format;
    pcm->channels = static_cast<int>(channels);
    pcm->rate = static_cast<int>(rate);
    pcm->data = data;
    pcm->size = dataSize;
    return FMOD_OK;
}

// Works in two passes: the whole table is validated before the first sub-sound is created, so a
// damaged entry leaves the bank without children. Each entry is eight 32-bit words: offset, byte
// count, format, channels, rate, loop start, loop end and flags, where bit 0 marks a loop.
FMOD_RESULT DecodeBank(SystemImpl* sys, const uint8_t* d, size_t size, FMOD_MODE mode, SoundImpl* bank)
{
    if (size < kSoundBankHeaderSize || std::memcmp(d, "KSBK", 4) != 0 || Get32(d + 4) != kSoundBankVersion)
        return FMOD_ERR_FORMAT;
    const uint32_t count = Get32(d + 8);
    // Computed in 64 bits and checked against the real size before the entry vector is allocated.
    const uint64_t tableEnd = kSoundBankHeaderSize + uint64_t(count) * kSoundBankEntrySize;
    if (count == 0 || count > kSoundBankMaxSubSounds || tableEnd > size)
        return FMOD_ERR_FORMAT;
    std::vector<Pcm> entries(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t* e = d + kSoundBankHeaderSize + size_t(i) * kSoundBankEntrySize;
        const uint32_t offset = Get32(e);
        const uint32_t bytes = Get32(e + 4);
        const FMOD_SOUND_FORMAT format = static_cast<FMOD_SOUND_FORMAT>(Get32(e + 8));
        const uint32_t channels = Get32(e + 12);
        const uint32_t rate = Get32(e + 16);
        Pcm& pcm = entries[i];
        // Offsets count from the start of the bank and may not point into the header or table. The
        // 64-bit sum keeps an offset of 0xFFFFFFF0 plus 0x20 bytes from wrapping to 0x10 and
        // passing.
        if (!ValidShape(format, channels, rate) || offset < tableEnd || uint64_t(offset) + bytes > size)
            return FMOD_ERR_FORMAT;
        const uint32_t frameBytes = channels * BytesPerSample(format);
        // Stricter than the WAV path: a partial frame is refused, not dropped. For 16-bit stereo,
        // 4000 bytes pass and 4002 fail.
        if (bytes == 0 || bytes % frameBytes != 0)
            return FMOD_ERR_FORMAT;
        pcm.format = format;
        pcm.channels = static_cast<int>(channels);
        pcm.rate = static_cast<int>(rate);
        pcm.data = d + offset;
        pcm.size = bytes;
        pcm.hasLoop = (Get32(e + 28) & 1) != 0;
        pcm.loopStart = Get32(e + 20);
        pcm.loopEnd = Get32(e + 24);
        // The loop end is inclusive, so with 1000 frames the highest accepted value is 999.
        if (pcm.hasLoop && (pcm.loopStart > pcm.loopEnd || pcm.loopEnd >= bytes / frameBytes))
            return FMOD_ERR_FORMAT;
    }
    bank->type = FMOD_SOUND_TYPE_SOUNDBANK;
    for (const Pcm& pcm : entries)
    {
        SoundImpl* sub = new SoundImpl;
        sub->sys = sys;
        sub->mode = mode;
        sub->parent = bank;
        // Attached before it is filled, so a failing FillSound leaves the sub-sound reachable
        // through the bank for cleanup.
        bank->subSounds.push_back(sub);
        if (FMOD_RESULT r = FillSound(sys, pcm, FMOD_SOUND_TYPE_SOUNDBANK, mode, sub))
            return r; // the caller frees the bank with what it holds
    }
    return FMOD_OK;
}

// Ogg Vorbis, decoded whole into float samples. libvorbisfile reads the
// data (already read through the kit's file access) from memory.
struct VorbisSource
{
    const uint8_t* data;
    size_t size;
    // Next byte to read; it stays within 0 to size, which VorbisRead relies on when it subtracts.
    size_t pos;
};

// Follows fread: the result counts whole items, not bytes. With 10 bytes left, 3 items of 4 bytes
// yield 2 items and move pos by 8.
size_t VorbisRead(void* out, size_t size, size_t count, void* source)
{
    VorbisSource* s = static_cast<VorbisSource*>(source);
    if (size == 0)
        return 0;
    const size_t n = std::min(count, (s->size - s->pos) / size);
    std::memcpy(out, s->data + s->pos, n * size);
    s->pos += n * size;
    return n;
}

// Follows fseek: 0 on success and -1 on failure, which leaves the position unchanged. Landing
// exactly on the end is allowed, as the library seeks there to learn the length.
int VorbisSeek(void* source, ogg_int64_t offset, int whence)
{
    VorbisSource* s = static_cast<VorbisSource*>(source);
    const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(s->pos) : int64_t(s->size);
    const int64_t to = base + offset;
    if (to < 0 || to > int64_t(s->size))
        return -1;
    s->pos = static_cast<size_t>(to);
    return 0;
}

long VorbisTell(void* source)
{
    return static_cast<long>(static_cast<VorbisSource*>(source)->pos);
}

// A few bytes of Vorbis can stand for many samples; the decoded size is
// bounded so damaged data cannot ask for any amount of memory.
const size_t kMaxVorbisSamples = size_t(1) << 27;

FMOD_RESULT DecodeVorbis(SystemImpl* sys, const uint8_t* data, size_t size, FMOD_MODE mode, SoundImpl* sound)
{
    if ((mode & (FMOD_CREATESTREAM | FMOD_CREATECOMPRESSEDSAMPLE)) != 0)
        return OpenVorbisStream(sys, data, size, mode, sound);
    VorbisSource source = {data, size, 0};
    // No close callback is given, because the data belongs to the caller and ov_clear must not
    // release it.
    const ov_callbacks callbacks = {VorbisRead, VorbisSeek, nullptr, VorbisTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0)
        return FMOD_ERR_FORMAT;
    FMOD_RESULT result = FMOD_OK;
    const vorbis_info* info = ov_info(&file, -1);
    // The rate is clamped before it is narrowed to 32 bits: where long has 64 bits, 4294967297
    // would otherwise turn into 1 and pass. Clamped, it becomes 384001 and is refused.
    if (info == nullptr || info->channels < 1 || info->rate < 1 ||
        !ValidShape(FMOD_SOUND_FORMAT_PCMFLOAT, static_cast<uint32_t>(info->channels),
                    static_cast<uint32_t>(std::min(info->rate, long(kMaxRate) + 1))))
        result = FMOD_ERR_FORMAT;
    const int channels = result == FMOD_OK ? info->channels : 0;
    const long rate = result == FMOD_OK ? info->rate : 0;
    KitVector<float, FMOD_MEMORY_STREAM_DECODE> samples;
    while (result == FMOD_OK)
    {
        float** pcm = nullptr;
        int bitstream = 0;
        // Returns frames per channel, possibly fewer than asked, 0 at the end and a negative value
        // on error.
        const long frames = ov_read_float(&file, &pcm, 4096, &bitstream);
        if (frames == 0)
            break;
        if (frames == OV_HOLE)
            continue; // a gap in the data: decoding goes on after it
        // Chained Ogg data can change its channel count or rate from one section to the next. A
        // sound has one of each, so such a change is an error, as is a negative frame count, which
        // leaves now null.
        const vorbis_info* now = frames > 0 ? ov_info(&file, bitstream) : nullptr;
        // The limit counts samples over all channels: stereo gets 67108864 frames, about 23
        // minutes at 48000 Hz, or 512 MiB of floats.
        if (now == nullptr || now->channels != channels || now->rate != rate ||
            samples.size() + size_t(frames) * size_t(channels) > kMaxVorbisSamples)
        {
            result = FMOD_ERR_FORMAT;
            break;
        }
        for (long f = 0; f < frames; ++f)
            for (int c = 0; c < channels; ++c)
                samples.push_back(pcm[c][f]);
    }
    Pcm pcm;
    pcm.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    pcm.channels = channels;
    pcm.rate = static_cast<int>(rate);
    pcm.data = reinterpret_cast<const uint8_t*>(samples.data());
    pcm.size = samples.size() * sizeof(float);
    // Reached on errors too, so the decoder state is released on every path after a successful
    // open. The samples live in their own vector and stay valid for FillSound.
    ov_clear(&file);
    if (result != FMOD_OK)
        return result;
    return FillSound(sys, pcm, FMOD_SOUND_TYPE_OGGVORBIS, mode, sound);
}

// Default open callback: finds the size by seeking to the end, then rewinds so that reading starts
// at byte 0. The FILE pointer becomes the handle for the other three callbacks.
FMOD_RESULT StdOpen(const char* name, int, unsigned int* filesize, void** handle, void**)
{
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr)
        return FMOD_ERR_FILE_NOTFOUND;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0)
        size = std::ftell(f);
    // The callback reports the size in 32 bits, so a larger file is refused rather than cut short.
    if (size < 0 || size > 0xFFFFFFFFL || std::fseek(f, 0, SEEK_SET) != 0)
    {
        std::fclose(f);
        return FMOD_ERR_FILE_BAD;
    }
    *filesize = static_cast<unsigned int>(size);
    *handle = f;
    return FMOD_OK;
}

FMOD_RESULT StdClose(void* handle, void*)
{
    return std::fclose(static_cast<FILE*>(handle)) == 0 ? FMOD_OK : FMOD_ERR_FILE_BAD;
}

FMOD_RESULT StdRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    *read = static_cast<unsigned int>(std::fread(buffer, 1, size, static_cast<FILE*>(handle)));
    // A short read reports the end of the file while *read still holds the count; ReadFile keeps
    // those bytes.
    return *read < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT StdSeek(void* handle, unsigned int pos, void*)
{
    return std::fseek(static_cast<FILE*>(handle), long(pos), SEEK_SET) == 0 ? FMOD_OK : FMOD_ERR_FILE_COULDNOTSEEK;
}

// Blocks the calling thread while it waits. With one first try and 2000 repeats, f runs at most
// 2001 times over at least 2 seconds; any other result returns at once.
template <class F> FMOD_RESULT RetryNotReady(F f)
{
    FMOD_RESULT r = f();
    for (int i = 0; r == FMOD_ERR_NOTREADY && i < kNotReadyRetries; ++i)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        r = f();
    }
    return r;
}

// Reads the slice [fileoffset, fileoffset + length) (length 0: to the end)
// in chunks, so the buffer grows only by bytes that arrived.
FMOD_RESULT ReadFile(const FileAccess& io, const char* name, const FMOD_CREATESOUNDEXINFO* exinfo,
                     KitVector<uint8_t>& bytes)
{
    unsigned int fileSize = 0;
    void* handle = nullptr;
    void* userdata = nullptr;
    FMOD_RESULT r = RetryNotReady([&] { return io.open(name, 0, &fileSize, &handle, &userdata); });
    if (r != FMOD_OK)
        return r;
    const uint32_t offset = exinfo ? exinfo->fileoffset : 0;
    const uint32_t length = exinfo ? exinfo->length : 0;
    // For a 1000-byte file, offset 900 with length 200 reaches 1100 and is refused. An offset
    // equal to the file size with length 0 passes and reads nothing.
    if (offset > fileSize || (length != 0 && uint64_t(offset) + length > fileSize))
        r = FMOD_ERR_FILE_BAD;
    else if (offset != 0)
        r = io.seek(handle, offset, userdata);
    // The subtraction can wrap when the offset was refused above, but r is then an error and the
    // loop does not run.
    const uint64_t want = length != 0 ? length : fileSize - offset;
    while (r == FMOD_OK && bytes.size() < want)
    {
        const unsigned int ask = static_cast<unsigned int>(std::min<uint64_t>(kReadChunk, want - bytes.size()));
        const size_t had = bytes.size();
        bytes.resize(had + ask);
        unsigned int got = 0;
        r = RetryNotReady(
            [&]
            {
                // Reset for each try, so a count left by a try that was not ready is not taken as
                // data.
                got = 0;
                return io.read(handle, bytes.data() + had, ask, &got, userdata);
            });
        // Trims the buffer to what arrived; the min keeps a callback that reports more than was
        // asked from growing it with bytes it never had room for.
        bytes.resize(had + std::min(got, ask));
        // An early end is not a failure here: the bytes so far go to the decoder, which judges
        // whether they suffice.
        if (r == FMOD_ERR_FILE_EOF)
        {
            r = FMOD_OK;
            break;
        }
        // A callback that keeps succeeding with no bytes would otherwise loop forever.
        if (r == FMOD_OK && got == 0)
            break;
    }
    // Runs after read errors as well, so an opened handle is always closed; the earlier error
    // takes precedence over the close result.
    const FMOD_RESULT closed = io.close(handle, userdata);
    return r != FMOD_OK ? r : closed;
}

// A stream reads its own copy of the data, through the memory callbacks.
template <class F> auto OnStreamData(void* stream, F f)
{
    // Builds a temporary VorbisSource over the stream's own bytes so the memory callbacks can be
    // reused, then writes the moved position back for the next call.
    VorbisStream* st = static_cast<VorbisStream*>(stream);
    VorbisSource source = {st->encoded.data(), st->encoded.size(), st->readPos};
    const auto r = f(&source);
    st->readPos = source.pos;
    return r;
}
size_t StreamRead(void* out, size_t size, size_t count, void* stream)
{
    return OnStreamData(stream, [&](VorbisSource* s) { return VorbisRead(out, size, count, s); });
}
int StreamSeek(void* stream, ogg_int64_t offset, int whence)
{
    return OnStreamData(stream, [&](VorbisSource* s) { return VorbisSeek(s, offset, whence); });
}
long StreamTell(void* stream)
{
    return long(static_cast<VorbisStream*>(stream)->readPos);
}

} // namespace

// Raw is tested first because it has no signature: with FMOD_OPENRAW, even data starting with
// "RIFF" is taken as samples. For the rest, a given suggestion must agree with the signature, so
// Ogg data suggested as WAV ends in FMOD_ERR_FORMAT.
FMOD_RESULT DecodeSound(SystemImpl* sys, const uint8_t* data, size_t size, FMOD_MODE mode,
                        const FMOD_CREATESOUNDEXINFO* exinfo, SoundImpl* sound)
{
    const FMOD_SOUND_TYPE suggested = exinfo ? exinfo->suggestedsoundtype : FMOD_SOUND_TYPE_UNKNOWN;
    Pcm pcm;
    if ((mode & FMOD_OPENRAW) != 0 || suggested == FMOD_SOUND_TYPE_RAW)
    {
        if (exinfo == nullptr || !ValidShape(exinfo->format, static_cast<uint32_t>(exinfo->numchannels),
                                             static_cast<uint32_t>(exinfo->defaultfrequency)))
            return FMOD_ERR_INVALID_PARAM;
        pcm.format = exinfo->format;
        pcm.channels = exinfo->numchannels;
        pcm.rate = exinfo->defaultfrequency;
        pcm.data = data;
        pcm.size = size;
        return FillSound(sys, pcm, FMOD_SOUND_TYPE_RAW, mode, sound);
    }
    const bool isWav = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
    const bool isBank = size >= 4 && std::memcmp(data, "KSBK", 4) == 0;
    if ((suggested == FMOD_SOUND_TYPE_UNKNOWN || suggested == FMOD_SOUND_TYPE_WAV) && isWav)
    {
        if (FMOD_RESULT r = DecodeWav(data, size, &pcm))
            return r;
        return FillSound(sys, pcm, FMOD_SOUND_TYPE_WAV, mode, sound);
    }
    if ((suggested == FMOD_SOUND_TYPE_UNKNOWN || suggested == FMOD_SOUND_TYPE_SOUNDBANK) && isBank)
        return DecodeBank(sys, data, size, mode, sound);
    const bool isOgg = size >= 4 && std::memcmp(data, "OggS", 4) == 0;
    if ((suggested == FMOD_SOUND_TYPE_UNKNOWN || suggested == FMOD_SOUND_TYPE_OGGVORBIS) && isOgg)
        return DecodeVorbis(sys, data, size, mode, sound);
    return FMOD_ERR_FORMAT;
}

// Picks the file callbacks in this order: the creation info's, the system's, then the stdio ones.
// A set is used only if all four are present, so sets are never mixed. Without ownCopy the request
// borrows name_or_data, which must stay valid until the load is done.
LoadRequest MakeRequest(SystemImpl* sys, const char* name_or_data, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* exinfo,
                        bool ownCopy)
{
    LoadRequest req;
    req.mode = mode;
    req.hasInfo = exinfo != nullptr;
    if (exinfo)
        req.info = *exinfo;
    req.name = name_or_data;
    req.io = {StdOpen, StdClose, StdRead, StdSeek};
    const bool userFile = exinfo && exinfo->useropen && exinfo->userclose && exinfo->userread && exinfo->userseek;
    if (userFile)
        req.io = {exinfo->useropen, exinfo->userclose, exinfo->userread, exinfo->userseek};
    else if (sys->fileOpen && sys->fileClose && sys->fileRead && sys->fileSeek)
        req.io = {sys->fileOpen, sys->fileClose, sys->fileRead, sys->fileSeek};
    if (!ownCopy)
        return req;
    // A later load keeps its own copy of the data or the file name; the
    // creation info's own file callbacks get the caller's name unchanged
    // (it may be an object of theirs).
    if ((mode & FMOD_OPENMEMORY) != 0)
        req.copy.assign(name_or_data, name_or_data + (exinfo ? exinfo->length : 0));
    else if (!userFile)
        req.copy.assign(name_or_data, name_or_data + std::strlen(name_or_data) + 1);
    // The name now points into the request's own storage. An empty copy, as for memory data of
    // length 0, keeps the caller's pointer, and LoadSound refuses that length before reading from
    // it.
    if (!req.copy.empty())
        req.name = req.copy.data();
    return req;
}

FMOD_RESULT LoadSound(SystemImpl* sys, const LoadRequest& req, SoundImpl* sound)
{
    const FMOD_CREATESOUNDEXINFO* exinfo = req.hasInfo ? &req.info : nullptr;
    if ((req.mode & FMOD_OPENMEMORY) != 0)
    {
        // Memory data carries no size of its own, so the creation info must supply one.
        if (exinfo == nullptr || exinfo->length == 0)
            return FMOD_ERR_INVALID_PARAM;
        return DecodeSound(sys, reinterpret_cast<const uint8_t*>(req.name), exinfo->length, req.mode, exinfo, sound);
    }
    // Local to this call: decoders must copy what they keep, as FillSound and OpenVorbisStream do.
    KitVector<uint8_t> bytes;
    if (FMOD_RESULT r = ReadFile(req.io, req.name, exinfo, bytes))
        return r;
    return DecodeSound(sys, bytes.data(), bytes.size(), req.mode, exinfo, sound);
}
// Opens Ogg Vorbis for decoding in steps: checks the headers, sizes the ring and fills in the
// sound's shape, but decodes no samples into the ring yet.
FMOD_RESULT OpenVorbisStream(SystemImpl* sys, const uint8_t* data, size_t size, FMOD_MODE mode, SoundImpl* sound)
{
    VorbisStream* st = new VorbisStream;
    st->sys = sys;
    // The source buffer may be gone once the load returns, while decoding goes on reading, so the
    // stream needs its own copy.
    st->encoded.assign(data, data + size);
    // Placed in kit memory, so it must be released with KitFree under the same memory type, not
    // with delete.
    OggVorbis_File* file = new (KitAlloc(sizeof(OggVorbis_File), FMOD_MEMORY_STREAM_DECODE)) OggVorbis_File;
    const ov_callbacks callbacks = {StreamRead, StreamSeek, nullptr, StreamTell};
    // The sound does not hold the stream yet, so a failed open has to free both pieces here.
    if (ov_open_callbacks(st, file, nullptr, 0, callbacks) != 0)
    {
        KitFree(file, FMOD_MEMORY_STREAM_DECODE);
        delete st;
        return FMOD_ERR_FORMAT;
    }
    st->file = file;
    // From here on the sound holds the stream, and later errors can simply return.
    sound->stream = st;
    const vorbis_info* info = ov_info(file, -1);
    // The full length must be known, positive and within the sound's 32-bit frame count; the
    // library reports a failure as a negative value.
    const ogg_int64_t total = ov_pcm_total(file, -1);
    if (info == nullptr || info->channels < 1 || info->channels > 8 || info->rate < 1 || info->rate > long(kMaxRate) ||
        total <= 0 || total > 0xFFFFFFFF)
        return FMOD_ERR_FORMAT; // the caller frees the sound with its stream
    if (info->channels > sys->maxInputChannels)
        return FMOD_ERR_TOOMANYCHANNELS;
    st->channels = info->channels;
    st->loop = (mode & FMOD_LOOP_NORMAL) != 0 && (mode & FMOD_LOOP_OFF) == 0;
    // The buffer holds the stream buffer size of decoded float frames.
    const uint64_t frameBytes = 4 * uint64_t(st->channels);
    // Converted to frames below. For 44100 Hz stereo a frame is 8 bytes: 400 ms gives 17640
    // frames, or 141120 bytes, and a plain 16384 bytes gives 2048 frames.
    uint64_t bytes = sys->streamBufferSize; // FMOD_TIMEUNIT_RAWBYTES and PCMBYTES
    if (sys->streamBufferType == FMOD_TIMEUNIT_PCM)
        bytes = uint64_t(sys->streamBufferSize) * frameBytes;
    else if (sys->streamBufferType == FMOD_TIMEUNIT_MS)
        bytes = uint64_t(sys->streamBufferSize) * uint64_t(info->rate) / 1000 * frameBytes;
    st->onMixer = (mode & FMOD_CREATESTREAM) == 0;
    // A compressed sample decodes a little ahead of the mix: enough for a
    // block at several times its rate.
    st->capacity = st->onMixer ? kCompressedAhead : std::max<uint64_t>(64, bytes / frameBytes);
    // One flat array of interleaved samples; capacity counts frames, so it is multiplied by the
    // channel count.
    st->ring.assign(size_t(st->capacity) * size_t(st->channels), 0.0f);
    sound->type = FMOD_SOUND_TYPE_OGGVORBIS;
    sound->format = FMOD_SOUND_FORMAT_PCMFLOAT;
    sound->channels = st->channels;
    sound->rate = int(info->rate);
    sound->frames = uint32_t(total);
    sound->loopStart = 0;
    sound->loopEnd = sound->frames - 1;
    // Done last, so the streamer is handed a stream whose file, capacity and ring are complete. A
    // compressed sample is not added.
    if (!st->onMixer)
        sys->streamer.Add(st);
    return FMOD_OK;
}

// Decodes until the ring is full or the data ends, and returns the frames made. The counters
// decoded and consumed are running totals, not ring indexes. With capacity 1000, decoded 2900 and
// consumed 2300, 600 frames wait and 400 fit; the write starts at slot 900, so one pass takes at
// most 100 and later passes continue from slot 0.
uint64_t VorbisStream::Fill()
{
    OggVorbis_File* f = static_cast<OggVorbis_File*>(file);
    uint64_t made = 0;
    while (!eof.load(std::memory_order_relaxed))
    {
        const uint64_t at = decoded.load(std::memory_order_relaxed);
        // The acquire load makes sure that slots counted as consumed are really finished with
        // before they are overwritten.
        const uint64_t room = capacity - (at - consumed.load(std::memory_order_acquire));
        // Up to the ring's end, so a chunk is one copy.
        const uint64_t want = std::min(room, capacity - at % capacity);
        if (want == 0)
            break;
        float** pcm = nullptr;
        int bitstream = 0;
        // The library hands out one array per channel, which the copy below interleaves. It may
        // return less than asked, so the loop asks again.
        const long frames = ov_read_float(f, &pcm, int(std::min<uint64_t>(want, 4096)), &bitstream);
        if (frames == OV_HOLE)
            continue;
        if (frames <= 0)
        {
            // The end, or damage past the headers: a loop starts over.
            if (frames == 0 && loop && ov_pcm_seek(f, 0) == 0)
                continue;
            eof.store(true, std::memory_order_release);
            break;
        }
        float* out = ring.data() + size_t(at % capacity) * size_t(channels);
        if (channels == 2) // the common case, unrolled
            for (long i = 0; i < frames; ++i, out += 2)
            {
                out[0] = pcm[0][i];
                out[1] = pcm[1][i];
            }
        else
            for (long i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c)
                    *out++ = pcm[c][i];
        // Published only after the samples are in the ring; the release store lets a reader that
        // acquires this count see them.
        decoded.store(at + uint64_t(frames), std::memory_order_release);
        made += uint64_t(frames);
    }
    if (made > 0)
        ++fills;
    return made;
}

// Empties the ring by setting both totals to the target frame, so the next Fill writes at that
// frame modulo capacity: frame 5000 with capacity 4096 lands in slot 904. The three stores are
// separate, so no Fill or reader may run on the stream meanwhile.
void VorbisStream::Seek(uint64_t frame)
{
    OggVorbis_File* f = static_cast<OggVorbis_File*>(file);
    const bool ok = ov_pcm_seek(f, ogg_int64_t(frame)) == 0;
    consumed.store(frame, std::memory_order_release);
    decoded.store(frame, std::memory_order_release);
    // A successful seek revives a stream that had ended; a failed one marks it ended, so Fill does
    // not decode from an unknown position.
    eof.store(!ok, std::memory_order_release);
}

// Releases the stream and clears the sound's pointer, so a second call does nothing.
void CloseStream(SoundImpl* sound)
{
    VorbisStream* st = sound->stream;
    if (st == nullptr)
        return;
    // Must come before anything is freed, so the streamer is not left with a pointer to a dead
    // stream.
    st->sys->streamer.Remove(st);
    if (st->file)
    {
        OggVorbis_File* f = static_cast<OggVorbis_File*>(st->file);
        // The decoder state refers to the stream through its callbacks, so it is torn down before
        // the stream itself is deleted.
        ov_clear(f);
        KitFree(f, FMOD_MEMORY_STREAM_DECODE);
    }
    delete st;
    sound->stream = nullptr;
}
} // namespace audiokit
