/*
 * Builds an archive file whose block bytes go to disk as they arrive, while the block and node
 * records gather in memory until Finalize writes them as one table. Create picks the layout, then
 * come BeginBlock, AddData and EndBlock for the data, with AddNode at any point in between, and
 * Finalize last. m_Block holds the flags and running sizes of the block being written, and
 * m_Pending the bytes of a chunk that is not yet full. The header goes out last because its sizes
 * depend on the finished table.
 */
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/MemoryFile.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kArchiveWriterStreamOutputSize = 131072;
constexpr uint64_t kArchiveWriterCopyPieceSize = 32768;
constexpr uint64_t kArchiveWriterMaxBlockSize = 0xFFFFFFFFu;

// Big-endian fields into a growing byte buffer.
class ArchiveWriterBytes
{
public:
    explicit ArchiveWriterBytes(MemLabelId label) : m_Bytes(label) {}
    void U16(uint16_t v) { Put(v, 2); }
    void U32(uint32_t v) { Put(v, 4); }
    void U64(uint64_t v) { Put(v, 8); }
    // The extra byte is the terminating zero that ends the string in the file. GetHeaderLength
    // counts one for each of the three header strings.
    void Text(const std::string& s) { Append(s.c_str(), s.size() + 1); }
    void Append(const void* data, size_t count)
    {
        const size_t at = m_Bytes.size();
        m_Bytes.resize_uninitialized(at + count, true);
        std::memcpy(m_Bytes.data() + at, data, count);
    }
    const dynamic_array<uint8_t>& Bytes() const { return m_Bytes; }

private:
    // Writes the lowest count bytes of v, highest first: Put(0x1234, 2) shifts by 8 and then by 0,
    // giving 0x12, 0x34.
    void Put(uint64_t v, int count)
    {
        uint8_t b[8];
        for (int i = 0; i < count; ++i)
            b[i] = uint8_t(v >> (8 * (count - 1 - i)));
        Append(b, size_t(count));
    }
    dynamic_array<uint8_t> m_Bytes;
};

// A short write counts as a failure, so callers add to their totals only after every byte was
// accepted.
bool ArchiveWriterWriteAll(FileAccessor& file, const void* data, uint64_t count)
{
    uint64_t written = 0;
    return file.Write(count, data, written) && written == count;
}
} // namespace

ArchiveStorageWriter::ArchiveStorageWriter() = default;

// Does not complete an archive that is still open: without Finalize it has no blocks info and no
// header.
ArchiveStorageWriter::~ArchiveStorageWriter()
{
    ReleaseCompressor();
    KavelDelete(m_File, kMemFile);
}

// The 27 is three string terminators, the 4-byte version, the 8-byte size and three 4-byte fields.
// The default header gives 7 + 5 + 7 + 27 = 46. It must match what WriteHeader emits, or the
// header would overrun the bytes behind it or leave a gap.
uint64_t ArchiveStorageWriter::GetHeaderLength(const ArchiveStorageHeader& header)
{
    return header.signature.size() + header.playerVersion.size() + header.engineVersion.size() + 27;
}

// The format must contain exactly one %s, which receives the path or name.
void ArchiveStorageWriter::LogFailure(const char* format, const std::string& path) const
{
    LogMessage(FormatString(format, path.c_str()).c_str(), 0, "", 0, kLogModeError);
}

// The stream state belongs to the compressor that made it, so it is ended before that compressor
// is deleted. Both pointers end up null, which makes a repeated call harmless.
void ArchiveStorageWriter::ReleaseCompressor()
{
    if (m_Compressor != nullptr && m_StreamState != nullptr)
        m_Compressor->EndStream(m_StreamState);
    m_StreamState = nullptr;
    KavelDelete(m_Compressor, kMemFile);
    m_Compressor = nullptr;
}

// Leaves a gap of headerLength bytes and moves behind it, so that what is written next lands after
// the place WriteHeader fills at the end.
bool ArchiveStorageWriter::ReserveHeader(uint64_t headerLength)
{
    if (!m_File->SetLength(headerLength) || !m_File->Seek(0, kFileOriginEnd))
    {
        LogFailure("Unable to reserve header in the archive file: '%s'", m_Path);
        return false;
    }
    return true;
}

// Resets everything left from an earlier archive, so one writer can be used again. With the blocks
// info at the end, data goes straight into the final file behind a reserved header; in front, the
// temporary file gets block data alone and no header.
bool ArchiveStorageWriter::Create(const char* path, bool blocksInfoInFront)
{
    ReleaseCompressor();
    KavelDelete(m_File, kMemFile);
    m_File = KavelNew<FileAccessor>(kMemFile);
    m_Path = path != nullptr ? path : "";
    m_Names.clear();
    m_Nodes.clear();
    m_Blocks.clear();
    m_Header = ArchiveStorageHeader();
    m_StoredTotal = 0;
    m_UncompressedTotal = 0;
    m_Crc = CRC32Begin();
    m_Level = 5;
    m_ChunkSize = 0;
    m_Pending.clear();
    m_Block = ArchiveStorageBlock();
    m_BlockOpen = false;

    m_WritePath = blocksInfoInFront ? m_Path + ".tmp" : m_Path;
    if (!blocksInfoInFront)
        m_Header.flags |= kArchiveBlocksInfoAtTheEnd;
    if (!m_File->OpenPath(m_WritePath.c_str(), kFilePermissionWrite))
    {
        LogFailure("Unable to open archive file for writing: '%s'", m_WritePath);
        return false;
    }
    return blocksInfoInFront || ReserveHeader(GetHeaderLength(m_Header));
}

// Ends a block that is still open, then reuses the current compressor if its type fits. Returns
// false for a compression type that CreateCompressor does not provide, or when the compressor
// cannot stream and a streamed block is asked for.
bool ArchiveStorageWriter::BeginBlock(bool streamed, uint32_t compressionType, int level, uint32_t chunkSize)
{
    if (m_BlockOpen && !EndBlock())
        return false;
    if (m_Compressor != nullptr)
    {
        // For a streamed block an existing state is restarted in place. If that fails, the state
        // is ended and the check further down tries once more with a new one. Changing to no
        // compression deletes the compressor, and a null m_Compressor is what makes the write
        // methods store raw bytes.
        bool keep = m_Compressor->GetCompressionType() == compressionType;
        if (keep && streamed)
            keep = m_Compressor->BeginStream(m_StreamState, level);
        if (!keep)
        {
            if (m_StreamState != nullptr)
                m_Compressor->EndStream(m_StreamState);
            m_StreamState = nullptr;
            if (m_Compressor->GetCompressionType() != compressionType)
            {
                KavelDelete(m_Compressor, kMemFile);
                m_Compressor = nullptr;
            }
        }
    }
    m_ChunkSize = chunkSize;
    m_Level = level;
    if (compressionType != kCompressionNone && m_Compressor == nullptr)
    {
        m_Compressor = CreateCompressor(compressionType, kMemFile);
        if (m_Compressor == nullptr)
            return false;
    }
    if (streamed && m_Compressor != nullptr && m_StreamState == nullptr &&
        !m_Compressor->BeginStream(m_StreamState, level))
        return false;
    // A chunk size of 0 could never fill a chunk.
    if (!streamed && chunkSize == 0)
        return false;
    m_Block = ArchiveStorageBlock();
    m_Block.flags = uint16_t(compressionType | (streamed ? kArchiveBlockStreamed : 0));
    m_BlockOpen = true;
    return true;
}

// Writes one chunk as a complete block with its own record. An empty chunk leaves no record, so
// ending a block exactly on a chunk boundary adds nothing.
bool ArchiveStorageWriter::WriteChunk(const uint8_t* bytes, uint32_t count)
{
    if (count == 0)
        return true;
    // The checksum covers the bytes before compression, so it does not depend on the compression
    // type or level.
    m_Crc = CRC32Update(m_Crc, bytes, count);
    const uint8_t* stored = bytes;
    uint32_t storedSize = count;
    uint16_t flags = m_Block.flags;
    bool compressed = false;
    if (m_Compressor != nullptr)
    {
        m_Output.resize_uninitialized(count);
        uint32_t produced = count;
        // The compressed form is used only when it is smaller. The output buffer is just count
        // bytes long, so data that does not shrink either fails to fit or is turned down by the
        // comparison.
        if (m_Compressor->Compress(bytes, count, m_Output.data(), produced, m_Level) && produced < count)
        {
            stored = m_Output.data();
            storedSize = produced;
            compressed = true;
        }
    }
    // A chunk stored raw must say so in its own flags, or it would later be decoded as compressed
    // data. Only the local copy changes, so the next chunk is tried with compression again.
    if (!compressed)
        flags = uint16_t(flags & ~kArchiveBlockCompressionMask);
    if (!ArchiveWriterWriteAll(*m_File, stored, storedSize))
    {
        LogFailure("Failed to write compressed chunk to the archive '%s'!", m_Path);
        return false;
    }
    m_UncompressedTotal += count;
    m_StoredTotal += storedSize;
    ArchiveStorageBlock block;
    block.uncompressedSize = count;
    block.compressedSize = storedSize;
    block.flags = flags;
    m_Blocks.push_back(block);
    m_Block.uncompressedSize = 0;
    m_Block.compressedSize = 0;
    return true;
}

// Records the sizes gathered by WriteStreamPiece. A stream that took and gave no bytes leaves no
// record.
void ArchiveStorageWriter::CloseStreamBlock()
{
    if (m_Block.uncompressedSize == 0 && m_Block.compressedSize == 0)
        return;
    m_Blocks.push_back(m_Block);
    m_Block.uncompressedSize = 0;
    m_Block.compressedSize = 0;
}

// A block's sizes are 32-bit: a stream that would carry one past that is
// closed at the limit and continues in a new block, so no size wraps.
bool ArchiveStorageWriter::WriteStream(const uint8_t* bytes, uint64_t count, bool final)
{
    for (;;)
    {
        // With 0xFFFFFFF0 bytes already in the block, room is 15. Of 32 new bytes, 15 finish this
        // block and the other 17 start the next, whose size counts from 0 again.
        const uint64_t room = kArchiveWriterMaxBlockSize - m_Block.uncompressedSize;
        if (count <= room)
            return WriteStreamPiece(bytes, uint32_t(count), final);
        if (!WriteStreamPiece(bytes, uint32_t(room), true))
            return false;
        bytes += room;
        count -= room;
    }
}

// Compresses and writes one piece that fits the current block. With final set it also flushes the
// compressor and records the block.
bool ArchiveStorageWriter::WriteStreamPiece(const uint8_t* bytes, uint32_t count, bool final)
{
    m_Crc = CRC32Update(m_Crc, bytes, count);
    uint64_t consumed = 0;
    uint64_t written = 0;
    if (m_Compressor == nullptr)
    {
        if (count > 0 && !ArchiveWriterWriteAll(*m_File, bytes, count))
        {
            LogFailure("Failed to write compressed stream to the archive '%s'!", m_Path);
            return false;
        }
        consumed = written = count;
    }
    else
    {
        m_Output.resize_uninitialized(kArchiveWriterStreamOutputSize);
        for (;;)
        {
            // Both sizes go in as limits and come back as the amounts used: in is the input
            // offered and then taken, out the buffer space and then the bytes produced.
            uint32_t in = uint32_t(count - consumed);
            uint32_t out = kArchiveWriterStreamOutputSize;
            if (!m_Compressor->CompressStream(m_StreamState, bytes + consumed, in, m_Output.data(), out, final))
            {
                LogFailure("Failed to compress stream when creating archive '%s'!", m_Path);
                return false;
            }
            if (out > 0 && !ArchiveWriterWriteAll(*m_File, m_Output.data(), out))
            {
                LogFailure("Failed to write compressed stream to the archive '%s'!", m_Path);
                return false;
            }
            consumed += in;
            written += out;
            // Done when all input is taken and, when finishing, the flush has
            // nothing more to give.
            if (consumed >= count && (!final || out == 0))
                break;
            // No input taken and no output given would repeat forever, so it is treated as a
            // failure.
            if (in == 0 && out == 0)
            {
                LogFailure("Failed to compress stream when creating archive '%s'!", m_Path);
                return false;
            }
        }
    }
    m_UncompressedTotal += consumed;
    m_StoredTotal += written;
    // This sum cannot wrap, because WriteStream passes no piece larger than the room left in the
    // block.
    m_Block.uncompressedSize += uint32_t(consumed);
    m_Block.compressedSize += uint32_t(std::min<uint64_t>(written, kArchiveWriterMaxBlockSize));
    if (final)
        CloseStreamBlock();
    return true;
}

// Streamed data goes on at once, chunked data is cut into pieces of m_ChunkSize. With a chunk size
// of 100 and 30 bytes pending, 250 new bytes fill the pending chunk with 70, write 100 directly
// and leave 80 pending.
bool ArchiveStorageWriter::AddData(const void* bytes, uint32_t count)
{
    if (!m_BlockOpen)
    {
        LogFailure("BeginBlock must be called before adding any data to the archive '%s'!", m_Path);
        return false;
    }
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    if (m_Block.flags & kArchiveBlockStreamed)
    {
        // Streamed blocks bypass m_Pending; bytes waiting there would end up behind newer ones.
        if (!m_Pending.empty())
        {
            LogFailure("Compression buffer must not be used for the streamed block!", m_Path);
            return false;
        }
        return WriteStream(in, count, false);
    }
    uint32_t done = 0;
    while (done < count)
    {
        // Takes no more than completes the current chunk. A full buffer is written and emptied at
        // once, so less than one chunk stays behind between calls.
        const uint32_t piece = std::min<uint32_t>(count - done, m_ChunkSize - uint32_t(m_Pending.size()));
        if (m_Pending.empty() && piece == m_ChunkSize)
        {
            // A whole chunk is compressed straight from the caller's memory.
            if (!WriteChunk(in + done, piece))
                return false;
        }
        else
        {
            const size_t at = m_Pending.size();
            m_Pending.resize_uninitialized(at + piece, true);
            std::memcpy(m_Pending.data() + at, in + done, piece);
            if (m_Pending.size() == m_ChunkSize)
            {
                const bool ok = WriteChunk(m_Pending.data(), uint32_t(m_Pending.size()));
                // Emptied even when the write failed, so the same chunk is not written a second
                // time.
                m_Pending.clear();
                if (!ok)
                    return false;
            }
        }
        done += piece;
    }
    return true;
}

// Writes what is left in m_Pending as a last, shorter chunk. For a streamed block nothing is
// pending, and the call with a count of 0 serves to flush the compressor and record the block.
bool ArchiveStorageWriter::EndBlock()
{
    if (!m_BlockOpen)
    {
        LogFailure("BeginBlock must be called before adding any data to the archive '%s'!", m_Path);
        return false;
    }
    const uint64_t count = m_Pending.size();
    bool ok;
    if (m_Block.flags & kArchiveBlockStreamed)
        ok = WriteStream(m_Pending.data(), count, true);
    else
        ok = WriteChunk(m_Pending.data(), uint32_t(count));
    m_Pending.clear();
    return ok;
}

// Only records the node; nothing reaches the file before WriteBlocksInfo. A null path is taken as
// an empty name, and a name can be used once per archive.
bool ArchiveStorageWriter::AddNode(const char* path, uint32_t flags, uint64_t offset, uint64_t size)
{
    const std::string name = path != nullptr ? path : "";
    const auto inserted = m_Names.emplace(name, m_Nodes.size());
    if (!inserted.second)
    {
        LogFailure("Node '%s' already exists in the archive", name);
        return false;
    }
    const uint64_t end = offset + size;
    for (const ArchiveNode& node : m_Nodes)
    {
        // Ranges are half-open: after a node of 100 bytes at offset 0, one at 100 is accepted and
        // one at 99 is refused. An empty node is refused strictly inside another but accepted at
        // its edges.
        if (offset < node.offset + node.size && node.offset < end)
        {
            LogMessage(FormatString("Node '%s' overlaps with existing node '%s' in the archive", name.c_str(),
                                    node.path.c_str())
                           .c_str(),
                       0, "", 0, kLogModeError);
            return false;
        }
    }
    ArchiveNode node;
    node.offset = offset;
    node.size = size;
    node.flags = flags;
    node.path = name;
    m_Nodes.push_back(node);
    return true;
}

// Writes the table at the current file position, which is behind the reserved header or behind the
// data. It holds the hash, the block count, 10 bytes per block, the node count and 20 bytes plus
// the path per node. One block and one node named "a" take 16 + 4 + 10 + 4 + 20 + 2 = 56 bytes.
bool ArchiveStorageWriter::WriteBlocksInfo(uint64_t headerLength)
{
    ArchiveWriterBytes info(kMemTempAlloc);
    info.Append(m_Hash, sizeof(m_Hash));
    info.U32(uint32_t(m_Blocks.size()));
    for (const ArchiveStorageBlock& b : m_Blocks)
    {
        info.U32(b.uncompressedSize);
        info.U32(b.compressedSize);
        info.U16(b.flags);
    }
    info.U32(uint32_t(m_Nodes.size()));
    for (const ArchiveNode& n : m_Nodes)
    {
        info.U64(n.offset);
        info.U64(n.size);
        info.U32(n.flags);
        info.Text(n.path);
    }
    const dynamic_array<uint8_t>& raw = info.Bytes();
    const uint8_t* stored = raw.data();
    uint32_t storedSize = uint32_t(raw.size());
    uint32_t type = kCompressionNone;
    dynamic_array<uint8_t> packed(kMemTempAlloc);
    // Without a compressor, or when the result is not smaller, the table is stored as it is and
    // type stays kCompressionNone.
    if (ICompressor* compressor = CreateCompressor(kCompressionLz4HC, kMemFile))
    {
        packed.resize_uninitialized(raw.size());
        uint32_t produced = uint32_t(raw.size());
        if (compressor->Compress(raw.data(), uint32_t(raw.size()), packed.data(), produced, 5) && produced < raw.size())
        {
            stored = packed.data();
            storedSize = produced;
            type = kCompressionLz4HC;
        }
        KavelDelete(compressor, kMemFile);
    }
    // Clears the compression bits and the combined bit before setting them anew, but keeps
    // kArchiveBlocksInfoAtTheEnd: 0x80 becomes 0xC0 with the type added.
    m_Header.flags = (m_Header.flags & ~0x7fu) | kArchiveBlocksAndDirectoryInfoCombined | type;
    m_Header.compressedBlocksInfoSize = storedSize;
    m_Header.uncompressedBlocksInfoSize = uint32_t(raw.size());
    m_Header.size = storedSize + headerLength + m_StoredTotal;
    if (!ArchiveWriterWriteAll(*m_File, stored, storedSize))
    {
        LogFailure("Unable to write directory to archive file: '%s'", m_Path);
        return false;
    }
    return true;
}

// Appends the temporary file's data behind the blocks info, then deletes that file. On failure the
// temporary file stays.
bool ArchiveStorageWriter::CopyTemporaryData()
{
    FileAccessor temporary;
    if (!temporary.OpenPath(m_WritePath.c_str(), kFilePermissionRead))
    {
        LogFailure("Unable to open temporary archive file for reading: '%s'", m_WritePath);
        return false;
    }
    dynamic_array<uint8_t> piece(kMemTempAlloc);
    piece.resize_uninitialized(kArchiveWriterCopyPieceSize);
    uint64_t copied = 0;
    for (;;)
    {
        uint64_t got = 0;
        if (!temporary.Read(piece.size(), piece.data(), got) || got == 0)
            break;
        if (!ArchiveWriterWriteAll(*m_File, piece.data(), got))
            break;
        copied += got;
    }
    temporary.Close();
    // The loop ends alike at the end of the file, on a failed read and on a failed write.
    // Comparing with the stored total tells a full copy from a broken one.
    if (copied != m_StoredTotal)
    {
        LogFailure("Copying data failed when creating archive file: '%s'", m_Path);
        return false;
    }
    DeleteFileOrDirectory(m_WritePath.c_str());
    return true;
}

// The order and width of these fields are what GetHeaderLength adds up, so a change here needs the
// same change there.
bool ArchiveStorageWriter::WriteHeader()
{
    ArchiveWriterBytes header(kMemTempAlloc);
    header.Text(m_Header.signature);
    header.U32(m_Header.version);
    header.Text(m_Header.playerVersion);
    header.Text(m_Header.engineVersion);
    header.U64(m_Header.size);
    header.U32(m_Header.compressedBlocksInfoSize);
    header.U32(m_Header.uncompressedBlocksInfoSize);
    header.U32(m_Header.flags);
    return ArchiveWriterWriteAll(*m_File, header.Bytes().data(), header.Bytes().size());
}

// Returns false when no file is open, which includes a second call after success. The order
// matters: the last block must be ended before its record can go into the table, and the table
// must be written before the header can state its sizes.
bool ArchiveStorageWriter::Finalize(uint32_t& crc)
{
    if (m_File == nullptr)
        return false;
    if (m_BlockOpen && !EndBlock())
    {
        LogFailure("Unable to process final block of to archive file: '%s'", m_Path);
        return false;
    }
    const uint64_t headerLength = GetHeaderLength(m_Header);
    const bool inFront = (m_Header.flags & kArchiveBlocksInfoAtTheEnd) == 0;
    if (inFront)
    {
        // The temporary file is closed before CopyTemporaryData opens the same path for reading.
        // From here on m_File is the final file.
        if (!m_File->Close())
        {
            LogFailure("Failed to close temporary archive file: '%s'", m_Path);
            return false;
        }
        KavelDelete(m_File, kMemFile);
        m_File = KavelNew<FileAccessor>(kMemFile);
        if (!m_File->OpenPath(m_Path.c_str(), kFilePermissionWrite))
        {
            LogFailure("Unable to open final archive file for writing: %s", m_Path);
            return false;
        }
        if (!ReserveHeader(headerLength))
            return false;
    }
    m_Crc = CRC32Finish(m_Crc);
    if (!WriteBlocksInfo(headerLength))
        return false;
    if (inFront && !CopyTemporaryData())
        return false;
    if (!m_File->Seek(0, kFileOriginBegin))
    {
        LogFailure("Unable to seek archive file: '%s'", m_Path);
        return false;
    }
    if (!WriteHeader())
    {
        LogFailure("Unable to write header to archive file: '%s'", m_Path);
        return false;
    }
    // The sum is the same for both layouts, as only the order of table and data differs.
    const uint64_t expected = m_StoredTotal + headerLength + m_Header.compressedBlocksInfoSize;
    const uint64_t actual = m_File->GetLength();
    if (actual != expected)
    {
        LogMessage(FormatString("Mismatching archive size: '%s'. Expected %llu, got %llu", m_Path.c_str(),
                                (unsigned long long)expected, (unsigned long long)actual)
                       .c_str(),
                   0, "", 0, kLogModeError);
        return false;
    }
    const bool closed = m_File->Close();
    KavelDelete(m_File, kMemFile);
    m_File = nullptr;
    if (!closed)
    {
        LogFailure("Failed to close archive file: '%s'", m_Path);
        return false;
    }
    // The caller's value is set only on success.
    crc = m_Crc;
    return true;
}
