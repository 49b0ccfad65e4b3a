/*
 * Puts liblz4 and liblzma behind the compressor and decompressor interfaces, with two factory
 * functions that pick the class by compression type. The codec objects hold no data of their own;
 * whatever a stream needs between calls lives in a state the caller keeps and passes back. Sizes
 * passed by reference go in as limits and come back as the amounts used. LZ4 handles whole blocks
 * only, while LZMA is decoded either whole or piece by piece.
 */
#include "Runtime/Files/Archive/Compressor.h"

#include "Runtime/Core/Memory/MemoryMacros.h"

#include <algorithm>
#include <cstring>
#include <lz4.h>
#include <lzma.h>

namespace
{
constexpr uint32_t kLz4MaxInputSize = 0x7E000000;
constexpr uint32_t kLzmaPropsSize = 5;
// The smallest dictionary liblzma accepts.
constexpr uint32_t kLzmaMinDictionary = 4096;
// Well above the dictionaries that encoders' settings write; a stream whose
// stored bytes are still arriving cannot bound it otherwise, and the decoder
// reserves it whole before the first byte.
constexpr uint64_t kLzmaMaxDictionary = uint64_t(512) << 20;

class Lz4Compressor final : public ICompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    uint32_t GetMaxCompressedSize(uint32_t inputSize) const override
    {
        // This is the worst case for data that does not compress: 131072 bytes need up to 131072 +
        // 514 + 16 = 131602. A result of 0 means the input is too large for LZ4.
        return inputSize > kLz4MaxInputSize ? 0 : inputSize + inputSize / 255 + 16;
    }
    bool Compress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize,
                  int) const override
    {
        // liblz4 takes its sizes as int, so larger values must be refused before the casts.
        if (sourceSize >= 0x7FFFFFFF || destinationSize >= 0x7FFFFFFF)
            return false;
        const int produced = LZ4_compress_default(static_cast<const char*>(source), static_cast<char*>(destination),
                                                  static_cast<int>(sourceSize), static_cast<int>(destinationSize));
        // liblz4 returns 0 when the result does not fit the destination. ArchiveStorageWriter
        // offers only as much space as the input has and then stores the chunk raw.
        destinationSize = produced > 0 ? static_cast<uint32_t>(produced) : 0;
        return produced > 0;
    }
    // Refusing to begin a stream is what makes ArchiveStorageWriter::BeginBlock fail for a
    // streamed LZ4 block.
    bool BeginStream(void*&, int) const override { return false; }
    void EndStream(void*) const override {}
    bool CompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) const override { return false; }
};

class Lz4Decompressor final : public IDecompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLz4; }
    bool Decompress(const void* source, uint32_t& sourceSize, void* destination,
                    uint32_t& destinationSize) const override
    {
        if (sourceSize > 0x7FFFFFFE || destinationSize > 0x7FFFFFFE)
            return false;
        // An LZ4 block has no end mark, so sourceSize must be its exact compressed length.
        // Malformed data gives a negative result. A result of 0 also counts as a failure, so an
        // empty block does not decode.
        const int produced = LZ4_decompress_safe(static_cast<const char*>(source), static_cast<char*>(destination),
                                                 static_cast<int>(sourceSize), static_cast<int>(destinationSize));
        destinationSize = produced > 0 ? static_cast<uint32_t>(produced) : 0;
        return produced > 0;
    }
    bool BeginStream(void*&) const override { return false; }
    void EndStream(void*) const override {}
    bool DecompressStream(void*, const void*, uint32_t&, void*, uint32_t&, bool) const override { return false; }
};

void* LzmaAlloc(void*, size_t count, size_t size)
{
    // A hostile dictionary size must fail the decode, not end the process.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    // A null result makes liblzma report an error, which StartLzmaDecoder turns into false.
    return MallocWithLabel(count * size, 16, kMemFile, kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__);
}

void LzmaFree(void*, void* pointer)
{
    if (pointer != nullptr)
        FreeWithLabel(pointer, kMemFile);
}

// Streams keep a pointer to this table, so it has to outlive them all.
const lzma_allocator g_LzmaAllocator = {&LzmaAlloc, &LzmaFree, nullptr};

// Parses the 5 property bytes. The dictionary is clamped to the data's size
// and to a ceiling: the stored value may ask for up to 4 GiB.
bool ParseLzmaProperties(const uint8_t* props, uint64_t uncompressedSize, lzma_options_lzma& options)
{
    std::memset(&options, 0, sizeof(options));
    // The first byte packs three settings as (pb * 5 + lp) * 9 + lc, so valid values end at 224.
    // For example, 93 gives lc = 3, then 10, which splits into lp = 0 and pb = 2.
    uint32_t d = props[0];
    if (d >= 9 * 5 * 5)
        return false;
    options.lc = d % 9;
    d /= 9;
    options.lp = d % 5;
    options.pb = d / 5;
    // The size is stored lowest byte first. A match cannot reach back beyond the start of the
    // data, so 64 MiB asked for 1 MiB of data shrinks to 1 MiB. An unknown size of UINT64_MAX
    // leaves only the fixed ceiling.
    uint64_t dictionary =
        uint32_t(props[1]) | uint32_t(props[2]) << 8 | uint32_t(props[3]) << 16 | uint32_t(props[4]) << 24;
    dictionary = std::min({dictionary, uncompressedSize, kLzmaMaxDictionary});
    if (dictionary < kLzmaMinDictionary)
        dictionary = kLzmaMinDictionary;
    options.dict_size = static_cast<uint32_t>(dictionary);
    // With a known size the decoder stops there but also accepts an end mark. When both halves are
    // UINT32_MAX the size is unknown, and only an end mark finishes the stream.
    options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    if (uncompressedSize == UINT64_MAX)
    {
        options.ext_size_low = UINT32_MAX;
        options.ext_size_high = UINT32_MAX;
    }
    else
    {
        options.ext_size_low = static_cast<uint32_t>(uncompressedSize);
        options.ext_size_high = static_cast<uint32_t>(uncompressedSize >> 32);
    }
    return true;
}

bool StartLzmaDecoder(lzma_stream& stream, const uint8_t* props, uint64_t uncompressedSize)
{
    lzma_options_lzma options;
    if (!ParseLzmaProperties(props, uncompressedSize, options))
        return false;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    // This resets the whole struct, so the allocator has to be set afterwards.
    stream = LZMA_STREAM_INIT;
    stream.allocator = &g_LzmaAllocator;
    return lzma_raw_decoder(&stream, filters) == LZMA_OK;
}

// Kept by the caller between calls as a plain pointer. Until started is set the stream holds no
// decoder, and uncompressedSize may still change.
struct LzmaStreamState
{
    lzma_stream stream;
    bool started;
    uint64_t uncompressedSize; // UINT64_MAX when unknown
};

class LzmaDecompressor final : public IDecompressor
{
public:
    uint32_t GetCompressionType() const override { return kCompressionLzma; }

    // Decodes one complete buffer that begins with the property bytes. Input that ends early is
    // not an error: the result is true and destinationSize tells how much was produced, so the
    // caller must compare it with the size it expects.
    bool Decompress(const void* source, uint32_t& sourceSize, void* destination,
                    uint32_t& destinationSize) const override
    {
        if (sourceSize < kLzmaPropsSize)
            return false;
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        lzma_stream stream;
        if (!StartLzmaDecoder(stream, bytes, destinationSize))
            return false;
        stream.next_in = bytes + kLzmaPropsSize;
        stream.avail_in = sourceSize - kLzmaPropsSize;
        stream.next_out = static_cast<uint8_t*>(destination);
        stream.avail_out = destinationSize;
        // LZMA_RUN only: a stream without an end mark ends when its known
        // size is reached, and LZMA_FINISH would call that an error.
        lzma_ret result = LZMA_OK;
        while (result == LZMA_OK && stream.avail_out > 0)
        {
            const size_t inBefore = stream.avail_in;
            const size_t outBefore = stream.avail_out;
            result = lzma_code(&stream, LZMA_RUN);
            // Leaving after the first call without progress matters, since a second one would
            // return LZMA_BUF_ERROR and turn the result into a failure.
            if (result == LZMA_OK && stream.avail_in == inBefore && stream.avail_out == outBefore)
                break; // needs more input than there is
        }
        const bool ok = result == LZMA_OK || result == LZMA_STREAM_END;
        if (ok)
        {
            // The decoder never saw the property bytes, so they are added back to the input used.
            sourceSize = static_cast<uint32_t>(stream.total_in) + kLzmaPropsSize;
            destinationSize = static_cast<uint32_t>(stream.total_out);
        }
        lzma_end(&stream);
        return ok;
    }

    // Creates a state, or resets an existing one after freeing its decoder. The size becomes
    // unknown again, so SetLzmaStreamUncompressedSize has to be called anew for each stream.
    bool BeginStream(void*& state) const override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
        {
            s = static_cast<LzmaStreamState*>(
                MallocWithLabel(sizeof(LzmaStreamState), 16, kMemFile, kAllocateOptionNone, "", __LINE__));
            if (s == nullptr)
                return false;
            state = s;
        }
        else if (s->started)
            lzma_end(&s->stream);
        s->stream = LZMA_STREAM_INIT;
        s->started = false;
        s->uncompressedSize = UINT64_MAX;
        return true;
    }

    void EndStream(void* state) const override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return;
        if (s->started)
            lzma_end(&s->stream);
        FreeWithLabel(s, kMemFile);
    }

    // Decodes as much as the input and the output space allow, and can be called again with the
    // rest. Reaching the end of the stream also returns true, so the caller has to notice it from
    // the sizes.
    bool DecompressStream(void* state, const void* source, uint32_t& sourceSize, void* destination,
                          uint32_t& destinationSize, bool) const override
    {
        LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
        if (s == nullptr)
            return false;
        const uint8_t* in = static_cast<const uint8_t*>(source);
        uint32_t inSize = sourceSize;
        uint32_t consumed = 0;
        if (!s->started)
        {
            // The property bytes are not collected over several calls, so the first call must
            // bring all five.
            if (inSize < kLzmaPropsSize)
                return false;
            if (!StartLzmaDecoder(s->stream, in, s->uncompressedSize))
                return false;
            s->started = true;
            in += kLzmaPropsSize;
            inSize -= kLzmaPropsSize;
            consumed = kLzmaPropsSize;
        }
        lzma_stream& stream = s->stream;
        stream.next_in = in;
        stream.avail_in = inSize;
        stream.next_out = static_cast<uint8_t*>(destination);
        stream.avail_out = destinationSize;
        while (stream.avail_out > 0)
        {
            const size_t inBefore = stream.avail_in;
            const size_t outBefore = stream.avail_out;
            const lzma_ret result = lzma_code(&stream, LZMA_RUN);
            if (result == LZMA_STREAM_END)
                break;
            // Running dry leaves the decoder usable, so this is no failure and the next call goes
            // on with new input.
            if (result == LZMA_BUF_ERROR)
                break; // no progress possible: needs more input
            if (result != LZMA_OK)
                return false;
            if (stream.avail_in == 0 || (stream.avail_in == inBefore && stream.avail_out == outBefore))
                break;
        }
        // If the first call gets 1000 bytes and the decoder leaves 95, this gives 5 + (995 - 95) =
        // 905.
        sourceSize = consumed + (inSize - static_cast<uint32_t>(stream.avail_in));
        destinationSize = destinationSize - static_cast<uint32_t>(stream.avail_out);
        return true;
    }
};
} // namespace

// Has an effect only between BeginStream and the first successful start of the decoder, which
// takes the size over at that moment. The state must come from the LZMA decompressor, as it is
// cast without a check.
void SetLzmaStreamUncompressedSize(void* state, uint64_t size)
{
    LzmaStreamState* s = static_cast<LzmaStreamState*>(state);
    if (s != nullptr && !s->started)
        s->uncompressedSize = size;
}

// Callers must handle null: BeginBlock fails on it, while WriteBlocksInfo stores its table raw.
ICompressor* CreateCompressor(uint32_t type, MemLabelId label)
{
    if (type == kCompressionLz4)
        return KavelNew<Lz4Compressor>(label);
    return nullptr;
}

IDecompressor* CreateDecompressor(uint32_t type, MemLabelId label)
{
    switch (type)
    {
    case kCompressionLzma:
        return KavelNew<LzmaDecompressor>(label);
    // High-compression LZ4 differs only in how the encoder searches; the format is the same, so
    // one decoder serves both types.
    case kCompressionLz4:
    case kCompressionLz4HC:
        return KavelNew<Lz4Decompressor>(label);
    default:
        return nullptr;
    }
}
