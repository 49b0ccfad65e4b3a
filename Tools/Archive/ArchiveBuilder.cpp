/*
 * Builds archive files in memory from nodes, the named pieces of data, in several container
 * layouts. DataStream joins the node data. For the two block-based layouts CutBlocks then splits
 * that stream and compresses each part, while BuildKavelRawOrWeb stores it whole, as it is or as
 * LZMA. Sizes and offsets known only later are written as zeros and patched once the writer has
 * reached the place they describe. WriteFile puts the finished bytes on disk.
 */
#include "Tools/Archive/ArchiveBuilder.h"

#include "Tools/SerializedFile/ByteWriter.h"

#include <cstdio>
#include <cstring>
#include <lz4.h>
#include <lz4hc.h>
#include <lzma.h>
#include <stdexcept>

namespace archivebuilder
{
namespace
{
// Archive headers, directories and old-layout data are big-endian.
tools::ByteWriter ArchiveWriter()
{
    return tools::ByteWriter(true);
}

// One block ready to be written: its size before compression, its stored bytes and the flags a
// reader needs to unpack it.
struct StoredBlock
{
    uint32_t uncompressedSize;
    Bytes stored;
    uint16_t flags;
};

std::vector<StoredBlock> CutBlocks(const Bytes& stream, const std::vector<Block>& blocks)
{
    std::vector<StoredBlock> out;
    size_t position = 0;
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        const Block& b = blocks[i];
        // The last block takes whatever is left of the stream and its own size is ignored, so the
        // blocks cover the stream exactly. For 100 bytes and a first block of 60, the second gets
        // 40.
        size_t size = i + 1 == blocks.size() ? stream.size() - position : b.size;
        if (position + size > stream.size())
            throw std::runtime_error("blocks longer than the data stream");
        Bytes part(stream.begin() + position, stream.begin() + position + size);
        position += size;
        StoredBlock s;
        s.uncompressedSize = uint32_t(size);
        // An override replaces the compressed bytes only. The uncompressed size and flags still
        // describe the part cut from the stream.
        s.stored = b.storedOverride.empty() ? Compress(part, b.compression, b.lzmaEndMark) : b.storedOverride;
        // The low six bits hold the compression type and 0x40 marks a streamed block.
        // BuildKavelArchive takes the two apart again.
        s.flags = uint16_t((b.compression & 0x3f) | (b.streamed ? 0x40 : 0));
        out.push_back(std::move(s));
    }
    return out;
}
} // namespace

// Returns 5 property bytes followed by the raw LZMA1 data. The uncompressed size is not included,
// so each caller stores it itself.
Bytes CompressLzma(const Bytes& data, bool endMark)
{
    lzma_options_lzma options;
    // The preset call returns true on failure.
    if (lzma_lzma_preset(&options, 6))
        throw std::runtime_error("lzma preset");
    options.dict_size = 1u << 20;
    // The extended LZMA1 filter makes the end marker optional; without one, a reader must know the
    // uncompressed size to stop.
    options.ext_flags = endMark ? LZMA_LZMA1EXT_ALLOW_EOPM : 0;
    lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream stream = LZMA_STREAM_INIT;
    if (lzma_raw_encoder(&stream, filters) != LZMA_OK)
        throw std::runtime_error("lzma encoder");
    Bytes out(5);
    // Property bytes: (pb * 5 + lp) * 9 + lc, then the dictionary size in
    // little-endian order.
    out[0] = uint8_t((options.pb * 5 + options.lp) * 9 + options.lc);
    // The dictionary of 1 << 20 bytes comes out as 0, 0, 16, 0.
    for (int i = 0; i < 4; ++i)
        out[1 + i] = uint8_t(options.dict_size >> (8 * i));
    // Leaves room for data that grows when compressed, because the encoder is called once and has
    // to finish in this buffer.
    Bytes buffer(data.size() + data.size() / 2 + 1024);
    stream.next_in = data.data();
    stream.avail_in = data.size();
    stream.next_out = buffer.data();
    stream.avail_out = buffer.size();
    const lzma_ret result = lzma_code(&stream, LZMA_FINISH);
    const size_t produced = buffer.size() - stream.avail_out;
    // Frees the encoder before the result is checked, so a failed encode releases it too.
    lzma_end(&stream);
    if (result != LZMA_STREAM_END)
        throw std::runtime_error("lzma encode");
    out.insert(out.end(), buffer.begin(), buffer.begin() + produced);
    return out;
}

// Makes a bare LZ4 block with no size in front, so the uncompressed size has to be stored
// elsewhere. The input size must fit in an int.
Bytes CompressLz4(const Bytes& data, bool highCompression)
{
    Bytes out(size_t(LZ4_compressBound(int(data.size()))) + 16);
    const int produced =
        highCompression ? LZ4_compress_HC(reinterpret_cast<const char*>(data.data()),
                                          reinterpret_cast<char*>(out.data()), int(data.size()), int(out.size()), 9)
                        : LZ4_compress_default(reinterpret_cast<const char*>(data.data()),
                                               reinterpret_cast<char*>(out.data()), int(data.size()), int(out.size()));
    // LZ4 reports failure as 0 or less, which must be caught before the value is used as a size.
    if (produced <= 0)
        throw std::runtime_error("lz4 encode");
    out.resize(size_t(produced));
    return out;
}

Bytes Compress(const Bytes& data, uint32_t compression, bool lzmaEndMark)
{
    switch (compression)
    {
    case kRaw:
        return data;
    case kLzma:
        return CompressLzma(data, lzmaEndMark);
    case kLz4:
        return CompressLz4(data, false);
    case kLz4HC:
        return CompressLz4(data, true);
    default:
        return data; // an unknown type: stored bytes the reader must refuse
    }
}

// Joins the data in node order with no padding. The builders compute node offsets as running sums
// in that same order, so the two must stay in step.
Bytes DataStream(const std::vector<Node>& nodes)
{
    Bytes out;
    for (const Node& n : nodes)
        out.insert(out.end(), n.data.begin(), n.data.end());
    return out;
}

Bytes PatternBytes(size_t size, uint32_t seed)
{
    // Compressible but not trivial: short runs of a slowly changing value.
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (size_t i = 0; i < size; ++i)
    {
        // A new value is drawn every seventh byte, and the result is one of the 23 letters from a
        // to w. The same size and seed give the same bytes.
        if (i % 7 == 0)
            x = x * 1103515245u + 12345u;
        out[i] = uint8_t((x >> 16) % 23 + 'a');
    }
    return out;
}

Bytes BuildKavelFS(const std::vector<Node>& nodes, const std::vector<Block>& blocks, const KavelFSOptions& options)
{
    const Bytes stream = DataStream(nodes);
    const std::vector<StoredBlock> stored = CutBlocks(stream, blocks);

    // The block list is built in a writer of its own because the header, written first, needs both
    // its packed and its unpacked size.
    tools::ByteWriter info = ArchiveWriter();
    info.Zeros(16);
    info.U32(uint32_t(stored.size()));
    for (const StoredBlock& b : stored)
    {
        info.U32(b.uncompressedSize);
        info.U32(uint32_t(b.stored.size()));
        info.U16(b.flags);
    }
    if (options.directoryInBlocksInfo)
    {
        info.U32(uint32_t(nodes.size()));
        // Offsets count within the uncompressed stream, not within the stored blocks.
        uint64_t offset = 0;
        for (const Node& n : nodes)
        {
            info.U64(offset);
            info.U64(n.data.size());
            info.U32(n.flags);
            info.CString(n.path);
            offset += n.data.size();
        }
    }
    const Bytes packedInfo = Compress(info.Bytes(), options.blocksInfoCompression);

    // The low six bits give the compression of the block list, 0x40 says that it includes the
    // directory and 0x80 that it follows the blocks. extraFlags are added as given.
    uint32_t flags = (options.blocksInfoCompression & 0x3f) | options.extraFlags;
    if (options.directoryInBlocksInfo)
        flags |= 0x40;
    if (options.blocksInfoAtEnd)
        flags |= 0x80;

    tools::ByteWriter w = ArchiveWriter();
    w.CString(options.signature);
    w.U32(options.version);
    w.CString(options.playerVersion);
    w.CString(options.engineVersion);
    const size_t sizeAt = w.Size();
    w.U64(0);
    w.U32(uint32_t(packedInfo.size()));
    w.U32(uint32_t(info.Size()));
    w.U32(flags);
    if (!options.blocksInfoAtEnd)
        w.Raw(packedInfo);
    for (const StoredBlock& b : stored)
        w.Raw(b.stored);
    if (options.blocksInfoAtEnd)
        w.Raw(packedInfo);
    // The total size includes a block list at the end, so it is patched after the last write.
    w.PatchU64(sizeAt, w.Size());
    return w.Take();
}

Bytes BuildKavelRawOrWeb(const std::vector<Node>& nodes, bool web, uint32_t version)
{
    // The directory comes first in the data; node offsets count from there.
    size_t directorySize = 4;
    // Each entry takes its path, a terminating zero and two 32-bit numbers. A single node named
    // "a" gives 4 + 1 + 1 + 8 = 14, which is also the offset of its data.
    for (const Node& n : nodes)
        directorySize += n.path.size() + 1 + 8;
    tools::ByteWriter data = ArchiveWriter();
    data.U32(uint32_t(nodes.size()));
    uint64_t offset = directorySize;
    for (const Node& n : nodes)
    {
        data.CString(n.path);
        data.U32(uint32_t(offset));
        data.U32(uint32_t(n.data.size()));
        offset += n.data.size();
    }
    data.Raw(DataStream(nodes));

    Bytes stored;
    if (web)
    {
        // The classic .lzma header: the 5 property bytes, then the
        // uncompressed size as 8 little-endian bytes.
        const Bytes lzma = CompressLzma(data.Bytes(), true);
        tools::ByteWriter classic(false);
        // The size goes between the properties and the compressed data, so the CompressLzma result
        // is split after its fifth byte.
        classic.Raw(lzma.data(), 5).U64(data.Size()).Raw(lzma.data() + 5, lzma.size() - 5);
        stored = classic.Take();
    }
    else
        stored = data.Bytes();

    tools::ByteWriter w = ArchiveWriter();
    w.CString(web ? "KavelWeb" : "KavelRaw");
    w.U32(version);
    w.CString("5.x.x");
    w.CString("5.4.1f1");
    if (version >= 4)
    {
        w.Zeros(16);
        w.U32(0);
    }
    w.U32(0);
    const size_t dataOffsetAt = w.Size();
    w.U32(0);
    w.U32(1); // leading pair count
    w.U32(1); // pair count
    w.U32(uint32_t(stored.size()));
    w.U32(uint32_t(data.Size()));
    const size_t sizeAt = w.Size();
    // Versions 2 and 3 each add a field to the header. The data offset is patched after them, so
    // it is right for each version.
    if (version >= 2)
        w.U32(0);
    if (version >= 3)
        w.U32(0);
    w.PatchU32(dataOffsetAt, uint32_t(w.Size()));
    w.Raw(stored);
    // From version 2 on, the first of the added fields receives the size of the whole file.
    if (version >= 2)
        w.PatchU32(sizeAt, uint32_t(w.Size()));
    return w.Take();
}

Bytes BuildKavelArchive(const std::vector<Node>& nodes, const std::vector<Block>& blocks)
{
    const Bytes stream = DataStream(nodes);
    const std::vector<StoredBlock> stored = CutBlocks(stream, blocks);
    tools::ByteWriter w = ArchiveWriter();
    w.CString("KavelArchive");
    const size_t headerPositionAt = w.Size();
    w.U64(0);
    w.Zeros(3); // the header need not follow directly
    const size_t headerPosition = w.Size();
    w.PatchU64(headerPositionAt, headerPosition);
    w.U32(5);
    w.CString("5.x.x");
    w.CString("5.4.1f1");
    w.Zeros(16);
    w.U32(0);
    w.U32(0);
    const size_t tablePositionAt = w.Size();
    w.U32(0);
    w.Zeros(2);
    // The table position counts from the start of the header, while the header position and the
    // data offset count from the start of the file.
    w.PatchU32(tablePositionAt, uint32_t(w.Size() - headerPosition));
    const size_t dataOffsetAt = w.Size();
    w.U32(0);
    w.U32(uint32_t(nodes.size()));
    uint64_t offset = 0;
    for (const Node& n : nodes)
    {
        w.U64(offset);
        w.U64(n.data.size());
        w.U32(n.flags);
        w.CString(n.path);
        offset += n.data.size();
    }
    w.U32(uint32_t(stored.size()));
    if (!stored.empty())
    {
        // Both tables hold running totals with one entry more than there are blocks, so a block's
        // size is the difference of two neighbours. Blocks of 100 and 50 bytes stored as 40 and 30
        // give 0, 100, 150 and 0, 40, 70. The closing entry has no type or streamed flag. With no
        // blocks, both tables are left out.
        uint64_t u = 0;
        w.U64(0);
        for (const StoredBlock& b : stored)
            w.U64(u += b.uncompressedSize);
        uint64_t c = 0;
        for (size_t i = 0; i <= stored.size(); ++i)
        {
            w.U64(c);
            if (i < stored.size())
            {
                w.U32(stored[i].flags & 0x3f);
                w.U32((stored[i].flags & 0x40) ? 1 : 0);
                c += stored[i].stored.size();
            }
            else
            {
                w.U32(0);
                w.U32(0);
            }
        }
    }
    w.PatchU32(dataOffsetAt, uint32_t(w.Size()));
    for (const StoredBlock& b : stored)
        w.Raw(b.stored);
    return w.Take();
}

bool WriteFile(const std::string& path, const Bytes& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose stands first so that the file is closed even after a short write. Its result counts
    // too, because buffered bytes may fail only then. A failure can leave a partial file behind.
    return std::fclose(f) == 0 && ok;
}
} // namespace archivebuilder
