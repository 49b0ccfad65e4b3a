/*
 * Runs the compressor and decompressor factories and the LZ4 and LZMA codecs behind them against
 * data from the archivebuilder helpers. Size arguments work in both directions: the caller passes
 * the bytes available and the room for output, and reads back what was consumed and produced. Size
 * variables therefore have to be set again before a call that depends on them. LZMA data is
 * decoded in one call and also through a stream state, which BeginStream creates, DecompressStream
 * advances and EndStream releases.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Tools/Archive/ArchiveBuilder.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{
using archivebuilder::Bytes;

struct DecompressorDeleter
{
    // Frees with the same memory label that MakeDecompressor passes at creation. unique_ptr does
    // not call its deleter on null, so an unknown type needs no special case.
    void operator()(IDecompressor* d) const { KavelDelete(d, kMemFile); }
};
using DecompressorPtr = std::unique_ptr<IDecompressor, DecompressorDeleter>;

DecompressorPtr MakeDecompressor(uint32_t type)
{
    return DecompressorPtr(CreateDecompressor(type, kMemFile));
}

TEST(CompressorFactory, MapsTypesToImplementations)
{
    ICompressor* lz4 = CreateCompressor(kCompressionLz4, kMemFile);
    ASSERT_NE(lz4, nullptr);
    EXPECT_EQ(lz4->GetCompressionType(), 2u);
    KavelDelete(lz4, kMemFile);
    // Type 3 is refused here although the table below gives it a decompressor: it can be read but
    // not asked for when writing.
    for (uint32_t type : {0u, 1u, 3u, 4u})
        EXPECT_EQ(CreateCompressor(type, kMemFile), nullptr) << type;

    struct Case
    {
        uint32_t type;
        bool exists;
        uint32_t reported;
    };
    // Type 3 yields a decompressor that reports 2, so the reported type does not tell which type
    // was requested.
    for (Case c : {Case{0, false, 0}, Case{1, true, 1}, Case{2, true, 2}, Case{3, true, 2}, Case{4, false, 0}})
    {
        DecompressorPtr d = MakeDecompressor(c.type);
        ASSERT_EQ(d != nullptr, c.exists) << c.type;
        if (d)
        {
            EXPECT_EQ(d->GetCompressionType(), c.reported) << c.type;
        }
    }
}

TEST(Lz4Compressor, BoundAndLimits)
{
    ICompressor* lz4 = CreateCompressor(kCompressionLz4, kMemFile);
    EXPECT_EQ(lz4->GetMaxCompressedSize(0), 16u);
    // The bound is size + size / 255 + 16, with integer division: 1000 + 3 + 16 = 1019.
    EXPECT_EQ(lz4->GetMaxCompressedSize(1000), 1000u + 1000u / 255 + 16);
    EXPECT_EQ(lz4->GetMaxCompressedSize(0x7E000000), 0x7E000000u + 0x7E000000u / 255 + 16);
    // One byte past the largest accepted input the bound drops to 0, so a caller must take 0 as a
    // refusal and not as a buffer size.
    EXPECT_EQ(lz4->GetMaxCompressedSize(0x7E000001), 0u);
    KavelDelete(lz4, kMemFile);

    // Checked before the library sees the sizes: the buffers are tiny.
    DecompressorPtr d = MakeDecompressor(kCompressionLz4);
    uint8_t in[4] = {}, out[4] = {};
    // First the input size is overstated, then the output size, each time with the other one
    // correct, so both checks are exercised separately.
    uint32_t inSize = 0x7FFFFFFF, outSize = sizeof(out);
    EXPECT_FALSE(d->Decompress(in, inSize, out, outSize));
    inSize = sizeof(in);
    outSize = 0x7FFFFFFF;
    EXPECT_FALSE(d->Decompress(in, inSize, out, outSize));
}

TEST(Lz4Compressor, RoundTripThroughBothDecoderTypes)
{
    const Bytes data = archivebuilder::PatternBytes(70000, 3);
    ICompressor* c = CreateCompressor(kCompressionLz4, kMemFile);
    Bytes packed(c->GetMaxCompressedSize(uint32_t(data.size())));
    // Goes in as the room available and comes back as the packed length. The vector is not shrunk,
    // so later calls must pass packedSize and not packed.size().
    uint32_t packedSize = uint32_t(packed.size());
    ASSERT_TRUE(c->Compress(data.data(), uint32_t(data.size()), packed.data(), packedSize, 9));
    KavelDelete(c, kMemFile);
    const Bytes hc = archivebuilder::CompressLz4(data, true);
    for (uint32_t type : {2u, 3u})
    {
        // Null selects the output of Compress above, whose length is packedSize; hc is the
        // builder's own stream. The cast gives both list elements one type, which the braced list
        // needs.
        for (const Bytes* source : {&hc, static_cast<const Bytes*>(nullptr)})
        {
            const uint8_t* in = source ? source->data() : packed.data();
            uint32_t inSize = source ? uint32_t(source->size()) : packedSize;
            Bytes out(data.size());
            uint32_t outSize = uint32_t(out.size());
            // The temporary decompressor lives until the end of this full expression, which is
            // long enough for the call.
            ASSERT_TRUE(MakeDecompressor(type)->Decompress(in, inSize, out.data(), outSize));
            EXPECT_EQ(outSize, data.size());
            EXPECT_EQ(out, data);
        }
    }
    // A destination one byte short is an error, not a partial success.
    Bytes out(data.size() - 1);
    uint32_t inSize = packedSize, outSize = uint32_t(out.size());
    EXPECT_FALSE(MakeDecompressor(2)->Decompress(packed.data(), inSize, out.data(), outSize));
}

class LzmaStreams : public ::testing::TestWithParam<bool>
{
};

TEST_P(LzmaStreams, OneCallAndStreamedAgree)
{
    // The parameter says whether the packed data carries an end mark.
    const bool endMark = GetParam();
    const Bytes data = archivebuilder::PatternBytes(300000, 5);
    const Bytes packed = archivebuilder::CompressLzma(data, endMark);
    DecompressorPtr d = MakeDecompressor(kCompressionLzma);

    Bytes whole(data.size());
    uint32_t inSize = uint32_t(packed.size()), outSize = uint32_t(whole.size());
    ASSERT_TRUE(d->Decompress(packed.data(), inSize, whole.data(), outSize));
    EXPECT_EQ(outSize, data.size());
    EXPECT_EQ(whole, data);
    if (!endMark)
    {
        EXPECT_EQ(inSize, packed.size()); // consumed includes the 5 property bytes
    }

    // Odd input and output steps so calls end both for want of input and of room.
    for (bool knownSize : {true, false})
    {
        if (!knownSize && !endMark)
            continue; // without the mark the decoder cannot tell where the data ends
        void* state = nullptr;
        ASSERT_TRUE(d->BeginStream(state));
        // The size has to be set after BeginStream has made the state and before the first
        // DecompressStream call.
        if (knownSize)
            SetLzmaStreamUncompressedSize(state, data.size());
        Bytes streamed;
        size_t inPos = 0;
        // At most 1301 bytes come out per call, so 300000 bytes need at least 231 rounds. The
        // guard ends the loop if the decoder stops making progress.
        for (int guard = 0; streamed.size() < data.size() && guard < 100000; ++guard)
        {
            uint32_t in = uint32_t(std::min<size_t>(997, packed.size() - inPos));
            uint8_t out[1301];
            uint32_t produced = sizeof(out);
            ASSERT_TRUE(d->DecompressStream(state, packed.data() + inPos, in, out, produced, false));
            // After the call, in holds the bytes consumed, so input that was not taken is offered
            // again in the next round.
            inPos += in;
            streamed.insert(streamed.end(), out, out + produced);
        }
        EXPECT_EQ(streamed, data);
        d->EndStream(state);
    }
}

INSTANTIATE_TEST_SUITE_P(EndMark, LzmaStreams, ::testing::Bool());

TEST(LzmaDecompressor, ShortOrCorruptSourcesFail)
{
    DecompressorPtr d = MakeDecompressor(kCompressionLzma);
    void* state = nullptr;
    ASSERT_TRUE(d->BeginStream(state));
    // One byte short of the 5 property bytes that decoding has to start with.
    uint8_t props[4] = {0x5d, 0, 0, 1};
    uint8_t out[16];
    uint32_t in = sizeof(props), produced = sizeof(out);
    EXPECT_FALSE(d->DecompressStream(state, props, in, out, produced, false));
    EXPECT_FALSE(d->DecompressStream(nullptr, props, in, out, produced, false));
    // Restarting an existing state is allowed; ending null is a no-op.
    ASSERT_TRUE(d->BeginStream(state));
    d->EndStream(state);
    d->EndStream(nullptr);

    in = sizeof(props);
    produced = sizeof(out);
    EXPECT_FALSE(d->Decompress(props, in, out, produced));
    // Invalid properties byte (lc/lp/pb out of range).
    uint8_t bad[16] = {0xff, 0, 0, 1, 0};
    in = sizeof(bad);
    produced = sizeof(out);
    EXPECT_FALSE(d->Decompress(bad, in, out, produced));
}

TEST(LzmaDecompressor, HugeDictionaryIsClampedToTheOutput)
{
    const Bytes data = archivebuilder::PatternBytes(5000, 9);
    Bytes packed = archivebuilder::CompressLzma(data, true);
    // A 4 GiB dictionary: decoding a small block must not try to reserve it.
    packed[1] = packed[2] = packed[3] = packed[4] = 0xff;
    Bytes out(data.size());
    // The overwritten bytes 1 to 4 hold the dictionary size. Byte 0 keeps its value because the
    // decoder needs the original properties to read the data.
    uint32_t in = uint32_t(packed.size()), produced = uint32_t(out.size());
    ASSERT_TRUE(MakeDecompressor(kCompressionLzma)->Decompress(packed.data(), in, out.data(), produced));
    EXPECT_EQ(out, data);
}
} // namespace
