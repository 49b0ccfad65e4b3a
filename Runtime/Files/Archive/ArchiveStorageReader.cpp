/*
 * Opens archives of several layouts and serves reads by position in their uncompressed data.
 * Initialize picks a parser by signature, which fills the block and node lists, and the offset
 * tables summed from them let Read find the block of a position. Stored bytes come straight from
 * the source, compressed ones mostly through cache slots that hold a whole decoded block or the
 * moving window of a streamed one. File, cache and late directory have a mutex each, while busy
 * marks and use counts on the slots let decoding run without the cache mutex. The source may still
 * be growing, so parsers can answer incomplete and reads can come up short without failing.
 */
#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/Archive/ArchiveByteCursor.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
const char* const kSignatureFS = "KavelFS";
const char* const kSignatureWeb = "KavelWeb";
const char* const kSignatureRaw = "KavelRaw";
const char* const kSignatureArchive = "KavelArchive";

// The format must contain a single %s for the path. A message that does not fit is cut off by
// snprintf, so a very long path cannot overrun the buffer.
void LogArchiveError(const char* format, const std::string& path)
{
    char message[1200];
    std::snprintf(message, sizeof(message), format, path.c_str());
    LogMessage(message, 0, "", 0, kLogModeError);
}

// Looks at the last path component alone and respects case. "dir.x/level0" has its dot before the
// slash, so it has no extension and gives true, as do "a/b.assets" and a name ending in a dot;
// "a/b.png" gives false.
bool HasSerializedFileExtension(const std::string& path)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return true;
    const std::string extension = path.substr(dot + 1);
    return extension.empty() || extension == "assets" || extension == "sharedAssets";
}

// LZ4 cannot expand a block by more than this; a larger stated size is a lie
// that would only make us allocate.
uint64_t MaxLz4Output(uint64_t compressedSize)
{
    // 100 stored bytes may give up to 25516. The 64-bit product cannot wrap for any 32-bit size.
    return compressedSize * 255 + 16;
}

// LZMA spends at least a few hundredths of a bit per coded decision and needs
// several decisions per 273-byte match, so one stored byte never yields more
// than a few thousand; this bound keeps a hostile size from being allocated.
uint64_t MaxLzmaOutput(uint64_t compressedSize)
{
    // The constant leaves room for very short inputs: 10 stored bytes may give up to 331776.
    return compressedSize * 32768 + 4096;
}

// The most a compressed run of this many bytes can decode to; sizes read from
// a file are held to it before anything is allocated for them.
uint64_t MaxOutput(uint32_t type, uint64_t compressedSize)
{
    if (type == kCompressionLz4 || type == kCompressionLz4HC)
        return MaxLz4Output(compressedSize);
    if (type == kCompressionLzma)
        return MaxLzmaOutput(compressedSize);
    // Stored data decodes to itself, and a type not named above is held to the same strict limit.
    return compressedSize;
}
} // namespace

// Compares the next bytes with the four signatures and puts the position back, so the caller can
// parse from the same place. One byte fewer than the buffer holds is read, which leaves a closing
// zero for strcmp.
bool IsArchiveStorageFile(FileAccessor& accessor)
{
    const uint64_t position = accessor.GetPosition();
    char buffer[16] = {};
    uint64_t got = 0;
    if (!accessor.ReadAt(position, sizeof(buffer) - 1, buffer, got))
        return false;
    accessor.Seek(static_cast<int64_t>(position), kFileOriginBegin);
    // Searches only the bytes really read, not the buffer's own zeros: a source that ends right
    // after "KavelFS", without the closing zero, does not count as an archive.
    if (std::memchr(buffer, 0, got) == nullptr)
        return false; // no signature is this long
    return std::strcmp(buffer, kSignatureFS) == 0 || std::strcmp(buffer, kSignatureWeb) == 0 ||
           std::strcmp(buffer, kSignatureRaw) == 0 || std::strcmp(buffer, kSignatureArchive) == 0;
}

ArchiveStorageReader::ArchiveStorageReader() = default;

// The order matters. Dropping the cache ends open decoder streams, which needs the decompressors,
// so those are deleted afterwards. The file reads from the memory data and is closed before that
// is released.
ArchiveStorageReader::~ArchiveStorageReader()
{
    DropCache();
    for (IDecompressor*& d : m_Decompressors)
    {
        KavelDelete(d, kMemFile);
        d = nullptr;
    }
    // One Close is enough however high the count is, because the file itself was opened once.
    if (m_OpenCount > 0)
        m_File.Close();
    if (m_MemoryData != nullptr)
        m_MemoryData->ReleaseWithLabel(kMemFile);
}

ArchiveOpenResult ArchiveStorageReader::Initialize(const char* path, uint64_t startOffset)
{
    m_Path = path != nullptr ? path : "";
    return InitializeOpened(startOffset);
}

ArchiveOpenResult ArchiveStorageReader::Initialize(MemoryFileData* data, uint64_t startOffset)
{
    m_Path = "memory archive";
    // Taken before the old reference is dropped: if the same data is passed again, its last
    // reference could otherwise go in between.
    if (data != nullptr)
        data->AddRef();
    if (m_MemoryData != nullptr)
        m_MemoryData->ReleaseWithLabel(kMemFile);
    m_MemoryData = data;
    return InitializeOpened(startOffset);
}

// Opens, parses and sums the offsets for both kinds of source. On success the file stays open with
// one count, which the owner gives back through CloseFile; otherwise it is given back here. An
// incomplete header is not logged, since it is normal while data still arrives.
ArchiveOpenResult ArchiveStorageReader::InitializeOpened(uint64_t startOffset)
{
    if (!OpenFile())
    {
        LogArchiveError("Unable to open archive file: %s", m_Path);
        return kArchiveOpenFailed;
    }
    ArchiveOpenResult result = ReadHeaders(startOffset);
    if (result == kArchiveOpenSucceeded && !FillOffsetTables())
        result = kArchiveOpenFailed;
    if (result == kArchiveOpenFailed)
        LogArchiveError("Unable to read header from archive file: %s", m_Path);
    if (result != kArchiveOpenSucceeded)
        CloseFile();
    return result;
}

// Chooses the parser by signature. Incomplete means that the bytes ran out and a new attempt with
// more data may work; failed means that more data would not help.
ArchiveOpenResult ArchiveStorageReader::ReadHeaders(uint64_t startOffset)
{
    const uint64_t length = m_File.GetLength();
    Cursor cursor(&m_File, length);
    if (!cursor.Seek(startOffset))
        return kArchiveOpenIncomplete;
    std::string signature;
    // More than 16 characters without an end cannot become a signature any more, while a shorter
    // text may just be cut off by the end of the data.
    if (!cursor.String(signature))
        return signature.size() > 16 ? kArchiveOpenFailed : kArchiveOpenIncomplete;
    if (signature == kSignatureFS)
    {
        m_Header.signature = signature;
        return ReadKavelFS(cursor, startOffset);
    }
    if (signature == kSignatureWeb)
    {
        // The version is only looked at here. The chosen parser reads it again, so the cursor has
        // to return to this mark.
        const uint64_t mark = cursor.Position();
        uint32_t version = 0;
        if (!cursor.U32(version))
            return kArchiveOpenIncomplete;
        cursor.Seek(mark);
        m_Header.flags &= ~0x7fu;
        if (version == 6)
        {
            // A current layout behind the old signature.
            m_Header.signature = kSignatureFS;
            m_Header.flags |= kArchiveOldWebPluginCompatibility;
            return ReadKavelFS(cursor, startOffset);
        }
        m_Header.signature = signature;
        return ReadRawOrWeb(cursor, true, startOffset);
    }
    if (signature == kSignatureRaw || signature == kSignatureArchive)
    {
        m_Header.signature = signature;
        // The parsers of these two layouts read no flags word, so the mark for a combined
        // directory is set by hand.
        m_Header.flags = (m_Header.flags & ~0x7fu) | kArchiveBlocksAndDirectoryInfoCombined;
        return signature == kSignatureRaw ? ReadRawOrWeb(cursor, false, startOffset)
                                          : ReadKavelArchive(cursor, startOffset);
    }
    return kArchiveOpenFailed;
}

// Reads the fixed fields, then the blocks info, which lies right behind them or at the archive's
// end and may be compressed, and last works out where the data begins. Versions above 6 are
// refused.
ArchiveOpenResult ArchiveStorageReader::ReadKavelFS(Cursor& cursor, uint64_t startOffset)
{
    ArchiveStorageHeader& h = m_Header;
    if (!cursor.U32(h.version))
        return kArchiveOpenIncomplete;
    if (h.version > 6)
        return kArchiveOpenFailed;
    if (!cursor.String(h.playerVersion) || !cursor.String(h.engineVersion) || !cursor.U64(h.size) ||
        !cursor.U32(h.compressedBlocksInfoSize) || !cursor.U32(h.uncompressedBlocksInfoSize))
        return kArchiveOpenIncomplete;
    // Packed blocks info must not be larger than unpacked; for info stored plainly the two sizes
    // are equal.
    if (h.uncompressedBlocksInfoSize < h.compressedBlocksInfoSize)
        return kArchiveOpenFailed;
    if (!cursor.U32(h.flags))
        return kArchiveOpenIncomplete;
    // The header's length is where the flags word ended: counting the
    // signature's bytes by formula goes wrong for "KavelWeb" version 6.
    const uint64_t headerEnd = cursor.Position();

    uint64_t infoPosition = headerEnd;
    if (h.flags & kArchiveBlocksInfoAtTheEnd)
    {
        if (h.size < h.compressedBlocksInfoSize)
            return kArchiveOpenIncomplete;
        // The size counts from the start of the archive, so startOffset is added. An archive at
        // offset 0 with size 1000 and 120 bytes of info has the info at 880.
        infoPosition = startOffset + h.size - h.compressedBlocksInfoSize;
    }
    if (!cursor.Seek(infoPosition))
        return kArchiveOpenIncomplete;

    const uint32_t type = h.flags & kArchiveCompressionMask;
    if (type == kCompressionNone)
    {
        // The blocks info is its stated size: parsed past that, it would
        // overlap the data, and a copy of the archive that ends where the
        // header says would no longer open.
        Cursor info(&m_File, std::min<uint64_t>(m_File.GetLength(), infoPosition + h.compressedBlocksInfoSize));
        if (!info.Seek(infoPosition) || !ParseBlocksInfo(info))
            return kArchiveOpenIncomplete;
    }
    else
    {
        IDecompressor* decompressor = GetDecompressor(type);
        if (decompressor == nullptr)
            return kArchiveOpenFailed;
        // Both sizes are checked before memory is taken for them. Too few packed bytes can be
        // cured by more data, so that is incomplete; an unpacked size that the packed bytes could
        // not produce is a failure.
        if (h.compressedBlocksInfoSize > cursor.Remaining())
            return kArchiveOpenIncomplete;
        if (h.uncompressedBlocksInfoSize > MaxOutput(type, h.compressedBlocksInfoSize))
            return kArchiveOpenFailed;
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        packed.resize_uninitialized(h.compressedBlocksInfoSize);
        if (!cursor.Bytes(packed.data(), packed.size()))
            return kArchiveOpenIncomplete;
        // Allocated by hand so that running out of memory gives null instead of ending the
        // program. At least one byte is asked for, which keeps an info size of 0 from looking like
        // a failed allocation.
        uint8_t* info =
            static_cast<uint8_t*>(MallocWithLabel(std::max<uint32_t>(h.uncompressedBlocksInfoSize, 1), 16, kMemFile,
                                                  kAllocateOptionReturnNullIfOutOfMemory, "", __LINE__));
        if (info == nullptr)
            return kArchiveOpenFailed;
        uint32_t inSize = h.compressedBlocksInfoSize;
        uint32_t outSize = h.uncompressedBlocksInfoSize;
        const bool decoded = decompressor->Decompress(packed.data(), inSize, info, outSize);
        bool parsed = false;
        // outSize goes in as the room available and comes back as the bytes produced. Only an
        // exact match is parsed, so no unwritten memory is read.
        if (decoded && outSize == h.uncompressedBlocksInfoSize)
        {
            Cursor memory(info, outSize);
            parsed = ParseBlocksInfo(memory);
        }
        // The parser has copied numbers and paths into the lists, so the buffer is freed here on
        // success and failure alike.
        FreeWithLabel(info, kMemFile);
        if (!parsed)
            return kArchiveOpenIncomplete;
    }
    // Comes after the node list is filled, with release order, because other threads take this
    // flag as leave to read the nodes.
    m_DirectoryRead.store(true, std::memory_order_release);

    // Data follows the header directly if the info is at the end, and the info otherwise: a header
    // ending at byte 50 with 120 bytes of info puts the data at 170.
    uint64_t dataOffset = headerEnd;
    if (!(h.flags & kArchiveBlocksInfoAtTheEnd))
        dataOffset += h.compressedBlocksInfoSize;
    if (!cursor.Seek(dataOffset))
        return kArchiveOpenIncomplete;
    m_DataOffset = dataOffset;
    m_LastFilePosition = dataOffset;
    return kArchiveOpenSucceeded;
}

// Fills the block list and, if the flags say so, the node list. It gives up at the first field
// that is cut off and leaves the lists partly filled, so a reader whose opening did not succeed
// should be discarded.
bool ArchiveStorageReader::ParseBlocksInfo(Cursor& cursor)
{
    uint32_t count = 0;
    if (!cursor.Skip(16) || !cursor.U32(count))
        return false;
    // A block record takes 4 + 4 + 2 bytes, so 3 blocks need 30. Checking the count against the
    // bytes left keeps a large false count from being allocated.
    if (uint64_t(count) * 10 > cursor.Remaining())
        return false;
    m_Blocks.resize(count);
    for (ArchiveStorageBlock& b : m_Blocks)
    {
        if (!cursor.U32(b.uncompressedSize) || !cursor.U32(b.compressedSize) || !cursor.U16(b.flags))
            return false;
    }
    if (!(m_Header.flags & kArchiveBlocksAndDirectoryInfoCombined))
        return true;
    uint32_t nodeCount = 0;
    // A node takes at least 8 + 8 + 4 bytes and the closing zero of its path.
    if (!cursor.U32(nodeCount) || uint64_t(nodeCount) * 21 > cursor.Remaining())
        return false;
    m_Nodes.resize(nodeCount);
    for (ArchiveNode& n : m_Nodes)
    {
        if (!cursor.U64(n.offset) || !cursor.U64(n.size) || !cursor.U32(n.flags) || !cursor.String(n.path))
            return false;
    }
    return true;
}

// Reads the two old layouts, whose data is treated as one streamed block. Several fields depend on
// the version, so their order and conditions decide where every later field is found.
ArchiveOpenResult ArchiveStorageReader::ReadRawOrWeb(Cursor& cursor, bool web, uint64_t startOffset)
{
    ArchiveStorageHeader& h = m_Header;
    uint32_t dataOffset = 0, leadingPairs = 0, pairs = 0;
    if (!cursor.U32(h.version) || !cursor.String(h.playerVersion) || !cursor.String(h.engineVersion))
        return kArchiveOpenIncomplete;
    if (h.version >= 4 && !cursor.Skip(20))
        return kArchiveOpenIncomplete;
    if (!cursor.Skip(4) || !cursor.U32(dataOffset) || !cursor.U32(leadingPairs) || !cursor.U32(pairs))
        return kArchiveOpenIncomplete;
    if (leadingPairs > pairs || uint64_t(pairs) * 8 > cursor.Remaining())
        return kArchiveOpenIncomplete;
    uint32_t compressedEnd = 0, uncompressedEnd = 0;
    for (uint32_t i = 0; i < pairs; ++i)
    {
        // Each pass overwrites both values, so only the last pair counts: (100, 300) followed by
        // (250, 700) gives a block of 250 stored and 700 uncompressed bytes.
        if (!cursor.U32(compressedEnd) || !cursor.U32(uncompressedEnd))
            return kArchiveOpenIncomplete;
    }
    uint32_t size = 0;
    // The size is present from version 2 on and another four bytes from version 3. Version 1
    // leaves the size at 0, which users of the header must take as unknown.
    if (h.version >= 2 && !cursor.U32(size))
        return kArchiveOpenIncomplete;
    if (h.version >= 3 && !cursor.Skip(4))
        return kArchiveOpenIncomplete;
    h.size = size;
    h.compressedBlocksInfoSize = dataOffset;
    h.uncompressedBlocksInfoSize = dataOffset;

    // Without pairs there is no block, and Read then refuses every position.
    if (pairs > 0)
    {
        ArchiveStorageBlock block;
        block.compressedSize = compressedEnd;
        block.uncompressedSize = uncompressedEnd;
        block.flags = uint16_t((web ? kCompressionLzma : kCompressionNone) | kArchiveBlockStreamed);
        m_Blocks.push_back(block);
    }

    m_DataOffset = startOffset + dataOffset;
    if (!cursor.Seek(m_DataOffset))
        return kArchiveOpenIncomplete;
    m_LastFilePosition = m_DataOffset;
    // The raw layout has its directory in plain form at the start of the data, so it can be parsed
    // now. In the web layout it is compressed with the data and is found by LateDirectoryStep as
    // reads decode it.
    if (!web)
    {
        if (!ParseOldDirectory(cursor))
            return kArchiveOpenIncomplete;
        m_DirectoryRead.store(true, std::memory_order_release);
    }
    else if (!m_Blocks.empty() && m_Blocks[0].compressedSize > 8)
    {
        // An LZMA file header has five property bytes followed by an 8-byte size. The decoder here
        // is to see the properties but not the size, so ReadRaw jumps over those 8 bytes and the
        // block counts as that much shorter.
        m_SkipWebSizeField = true;
        m_Blocks[0].compressedSize -= 8;
    }
    return kArchiveOpenSucceeded;
}

// Parses into a local list and swaps it in only when complete. A failed attempt on partial data
// therefore leaves m_Nodes alone and can be repeated, which LateDirectoryStep relies on.
bool ArchiveStorageReader::ParseOldDirectory(Cursor& cursor)
{
    uint32_t count = 0;
    // An entry takes at least 9 bytes: the closing zero of its path and two 4-byte numbers.
    if (!cursor.U32(count) || uint64_t(count) * 9 > cursor.Remaining())
        return false;
    std::vector<ArchiveNode> nodes(count);
    for (ArchiveNode& n : nodes)
    {
        uint32_t offset = 0, size = 0;
        if (!cursor.String(n.path) || !cursor.U32(offset) || !cursor.U32(size))
            return false;
        n.offset = offset;
        n.size = size;
        // This layout stores no node flags, so the one needed is derived from the name.
        n.flags = HasSerializedFileExtension(n.path) ? kArchiveNodeSerializedFile : 0;
    }
    m_Nodes.swap(nodes);
    return true;
}

// Follows two jumps: the leading bytes give the header's position, and the header gives that of a
// table with the data offset, the nodes and the blocks. Versions other than 5 are refused.
ArchiveOpenResult ArchiveStorageReader::ReadKavelArchive(Cursor& cursor, uint64_t startOffset)
{
    ArchiveStorageHeader& h = m_Header;
    uint64_t headerPosition = 0;
    if (!cursor.U64(headerPosition))
        return kArchiveOpenIncomplete;
    // Written as a subtraction because the sum itself could wrap around and pass as a small, valid
    // position.
    if (headerPosition > UINT64_MAX - startOffset || !cursor.Seek(startOffset + headerPosition))
        return kArchiveOpenIncomplete;
    if (!cursor.U32(h.version))
        return kArchiveOpenIncomplete;
    if (h.version != 5)
        return kArchiveOpenFailed;
    uint32_t tablePosition = 0, dataOffset = 0;
    if (!cursor.String(h.playerVersion) || !cursor.String(h.engineVersion) || !cursor.Skip(24) ||
        !cursor.U32(tablePosition))
        return kArchiveOpenIncomplete;
    // The table position counts from the header: with the header at 5000 and a value of 80, the
    // table is read at 5080 from the archive's start.
    if (!cursor.Seek(startOffset + headerPosition + tablePosition) || !cursor.U32(dataOffset))
        return kArchiveOpenIncomplete;
    h.compressedBlocksInfoSize = dataOffset;
    h.uncompressedBlocksInfoSize = dataOffset;

    uint32_t nodeCount = 0;
    if (!cursor.U32(nodeCount) || uint64_t(nodeCount) * 21 > cursor.Remaining())
        return kArchiveOpenIncomplete;
    m_Nodes.resize(nodeCount);
    for (ArchiveNode& n : m_Nodes)
    {
        if (!cursor.U64(n.offset) || !cursor.U64(n.size) || !cursor.U32(n.flags) || !cursor.String(n.path))
            return kArchiveOpenIncomplete;
    }
    // 64-bit arithmetic: a count of 0xFFFFFFFF must not wrap "count + 1".
    uint32_t storedCount = 0;
    if (!cursor.U32(storedCount))
        return kArchiveOpenIncomplete;
    const uint64_t blockCount = storedCount;
    if (blockCount > 0)
    {
        // The tables have one entry more than there are blocks. Each entry takes 8 bytes for the
        // uncompressed offset and 16 for the stored offset, compression and streamed mark, so 2
        // blocks need 72 bytes.
        if ((blockCount + 1) * 24 > cursor.Remaining())
            return kArchiveOpenIncomplete;
        std::vector<uint64_t> uncompressed(blockCount + 1);
        for (uint64_t& v : uncompressed)
        {
            if (!cursor.U64(v))
                return kArchiveOpenIncomplete;
        }
        m_Blocks.resize(blockCount);
        uint64_t previousOffset = 0;
        // Entries are boundaries: entry i ends block i - 1 and begins block i. Stored offsets 0,
        // 400 and 900 give blocks of 400 and 500 bytes; the last entry only closes the last block,
        // and its compression is ignored.
        for (uint64_t i = 0; i <= blockCount; ++i)
        {
            uint64_t offset = 0;
            uint32_t compression = 0, streamed = 0;
            if (!cursor.U64(offset) || !cursor.U32(compression) || !cursor.U32(streamed))
                return kArchiveOpenIncomplete;
            if (i > 0)
            {
                const uint64_t uSize = uncompressed[i] - uncompressed[i - 1];
                const uint64_t cSize = offset - previousOffset;
                // Offsets that run backwards would have wrapped the differences above, and sizes
                // beyond 32 bits would be cut by the casts below, so both are refused first.
                if (uncompressed[i] < uncompressed[i - 1] || offset < previousOffset || uSize > UINT32_MAX ||
                    cSize > UINT32_MAX)
                    return kArchiveOpenFailed;
                m_Blocks[i - 1].uncompressedSize = uint32_t(uSize);
                m_Blocks[i - 1].compressedSize = uint32_t(cSize);
            }
            if (i < blockCount)
                m_Blocks[i].flags = uint16_t((compression & 0x3f) | ((streamed & 1) ? kArchiveBlockStreamed : 0));
            previousOffset = offset;
        }
    }
    m_DirectoryRead.store(true, std::memory_order_release);
    m_DataOffset = startOffset + dataOffset;
    if (!cursor.Seek(m_DataOffset))
        return kArchiveOpenIncomplete;
    m_LastFilePosition = m_DataOffset;
    return kArchiveOpenSucceeded;
}

// Turns block sizes into running sums with one entry more than blocks: sizes 100 and 50 give 0,
// 100, 150. Entry i is where block i starts and the last one is the total, so an archive without
// blocks still has a single 0.
bool ArchiveStorageReader::FillOffsetTables()
{
    m_UncompressedOffsets.resize_uninitialized(m_Blocks.size() + 1);
    m_CompressedOffsets.resize_uninitialized(m_Blocks.size() + 1);
    uint64_t u = 0, c = 0;
    for (size_t i = 0; i < m_Blocks.size(); ++i)
    {
        m_UncompressedOffsets[i] = u;
        m_CompressedOffsets[i] = c;
        u += m_Blocks[i].uncompressedSize;
        c += m_Blocks[i].compressedSize;
    }
    m_UncompressedOffsets[m_Blocks.size()] = u;
    m_CompressedOffsets[m_Blocks.size()] = c;
    return true;
}

// Counts its users: only the first call opens the source, and a failed opening leaves the count
// alone. Each success needs a matching CloseFile.
bool ArchiveStorageReader::OpenFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount == 0)
    {
        bool opened;
        if (m_MemoryData != nullptr)
        {
            // A fresh file per opening: closing the adapter destroys it.
            MemoryFile* file = KavelNew<MemoryFile>(kMemFile, kMemFile, m_MemoryData, kFilePermissionRead);
            opened = m_File.Open(CreateIFileAdapterEntry(kMemFile, file, true), kFilePermissionRead);
        }
        else
            opened = m_File.OpenPath(m_Path.c_str(), kFilePermissionRead);
        if (!opened)
            return false;
    }
    ++m_OpenCount;
    return true;
}

// A call too many is ignored. With the last user gone the known length is forgotten, as the source
// may have another one when it is opened again.
void ArchiveStorageReader::CloseFile()
{
    Mutex::AutoLock lock(m_FileMutex);
    if (m_OpenCount == 0)
        return;
    if (--m_OpenCount == 0)
    {
        m_File.Close();
        m_KnownFileLength = 0;
        // Takes the cache mutex while the file mutex is held. Code that holds the cache mutex must
        // therefore not ask for the file mutex, or two threads could block each other.
        DropCache();
    }
}

// The place in the source where the latest ReadRaw stopped. The lock is needed because another
// thread may be reading at the same time.
uint64_t ArchiveStorageReader::GetLastFilePosition()
{
    Mutex::AutoLock lock(m_FileMutex);
    return m_LastFilePosition;
}

bool ArchiveStorageReader::HasStreamedCompressedBlocks() const
{
    for (const ArchiveStorageBlock& b : m_Blocks)
    {
        if ((b.flags & kArchiveBlockCompressionMask) != 0 && (b.flags & kArchiveBlockStreamed) != 0)
            return true;
    }
    return false;
}

// Reads from a position in the uncompressed data, across block borders where needed. A position at
// or past the end fails, but a read that starts inside and runs over the end succeeds with fewer
// bytes. Callers must check bytesRead, which is also short while the source still lacks data.
bool ArchiveStorageReader::Read(uint64_t position, uint64_t size, void* buffer, uint64_t& bytesRead)
{
    bytesRead = 0;
    if (m_Blocks.empty())
        return false;
    const uint64_t total = m_UncompressedOffsets[m_Blocks.size()];
    if (position >= total)
        return false;
    const uint64_t* first = m_UncompressedOffsets.data();
    // Finds the first offset beyond the position; the entry before it is the block. With offsets
    // 0, 100, 150, position 100 gives block 1. Of several blocks starting at the same offset the
    // last is taken, so empty ones before it are passed over.
    const uint64_t* found = std::upper_bound(first, first + m_UncompressedOffsets.size(), position);
    uint32_t block = uint32_t(found - first - 1);
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t offsetInBlock = position - m_UncompressedOffsets[block];
    while (bytesRead < size && block < m_Blocks.size())
    {
        const uint64_t want = std::min<uint64_t>(size - bytesRead, m_Blocks[block].uncompressedSize - offsetInBlock);
        uint64_t got = 0;
        if (!ReadBlock(block, offsetInBlock, want, out + bytesRead, got))
            return false;
        bytesRead += got;
        if (got == 0)
            break;
        offsetInBlock = 0;
        ++block;
    }
    // In the web layout the directory is part of the decoded data, so each read may bring the
    // bytes still missing from it.
    if (bytesRead > 0 && !IsDirectoryRead())
        LateDirectoryStep(position, buffer, bytesRead);
    return true;
}

// Tries to find the directory in bytes that a read has just decoded. If a read from position 0
// holds it whole, nothing is copied; otherwise bytes are gathered from the start on, and the parse
// is repeated from the beginning each time.
void ArchiveStorageReader::LateDirectoryStep(uint64_t position, const void* buffer, uint64_t count)
{
    Mutex::AutoLock lock(m_DirectoryMutex);
    // Asked again under the lock, since another thread may have completed the directory after the
    // caller's check.
    if (IsDirectoryRead())
        return;
    if (position == 0 && !m_Accumulating)
    {
        Cursor cursor(static_cast<const uint8_t*>(buffer), count);
        if (ParseOldDirectory(cursor))
        {
            m_DirectoryRead.store(true, std::memory_order_release);
            return;
        }
        m_Accumulating = true;
    }
    if (!m_Accumulating || position > m_Accumulated.size())
        return; // a gap: wait for the bytes in between
    // With 100 bytes gathered, a read of 80 bytes at 60 extends them to 140, and a read at 150 was
    // turned away above. Bytes that are all known already add nothing.
    if (position + count > m_Accumulated.size())
    {
        const size_t keep = size_t(position);
        m_Accumulated.resize_uninitialized(keep + count, true);
        std::memcpy(m_Accumulated.data() + keep, buffer, count);
    }
    Cursor cursor(m_Accumulated.data(), m_Accumulated.size());
    if (ParseOldDirectory(cursor))
    {
        m_DirectoryRead.store(true, std::memory_order_release);
        // Replaced by an empty array to give the memory back, as the gathered bytes are not needed
        // once the nodes are known.
        m_Accumulated = dynamic_array<uint8_t>(kMemFile);
        m_Accumulating = false;
    }
}

// Serves a range of one block and cuts it at the block's end. Stored blocks are read directly, and
// compressed ones are decoded into the caller's buffer or copied from a slot. A negative status
// fails the read, while a source that merely stops gives true with fewer bytes.
bool ArchiveStorageReader::ReadBlock(uint32_t blockIndex, uint64_t offsetInBlock, uint64_t size, void* buffer,
                                     uint64_t& bytesRead)
{
    bytesRead = 0;
    if (blockIndex >= m_Blocks.size())
        return false;
    const ArchiveStorageBlock& block = m_Blocks[blockIndex];
    // Nothing lies at or past the end of the block, so only an empty request succeeds there.
    if (offsetInBlock >= block.uncompressedSize)
        return size == 0;
    size = std::min<uint64_t>(size, block.uncompressedSize - offsetInBlock);
    if ((block.flags & kArchiveBlockCompressionMask) == kCompressionNone)
    {
        // A stored block never reads past its own bytes into the next block's.
        if (offsetInBlock >= block.compressedSize)
            return true;
        size = std::min<uint64_t>(size, block.compressedSize - offsetInBlock);
        return ReadRaw(m_CompressedOffsets[blockIndex] + offsetInBlock, size, buffer, bytesRead);
    }

    int status = 0;
    const bool streamed = (block.flags & kArchiveBlockStreamed) != 0;
    ArchiveBlockCacheSlot* slot = FindCachedBlock(blockIndex, offsetInBlock);
    if (slot == nullptr && !streamed && offsetInBlock == 0 && size == block.uncompressedSize)
    {
        // A read of a whole block that no slot holds is decoded straight into
        // the caller's buffer, which saves copying it out of a slot; the
        // answers are those of a slot's fill (a block that stops short gives
        // no bytes). A later read of the block decodes it again.
        dynamic_array<uint8_t> input(kMemTempAlloc);
        status = DecodeWholeBlock(blockIndex, input, [buffer](uint32_t) { return static_cast<uint8_t*>(buffer); });
        if (status == kArchiveFillDone)
            bytesRead = size;
        return status >= 0;
    }
    // A slot from either call carries a use that belongs to this read and, for a streamed block,
    // its busy mark as well. ReleaseBlock has to give both back.
    if (slot == nullptr)
        slot = AcquireBlock(blockIndex, status);
    if (slot == nullptr)
        return status >= 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    while (bytesRead < size)
    {
        const uint64_t position = offsetInBlock + bytesRead;
        const uint64_t windowEnd = uint64_t(slot->windowStart) + slot->output.size();
        if (position >= slot->windowStart && position < windowEnd)
        {
            // With a window of 500 bytes starting at 1000, position 1200 copies from index 200 and
            // at most 300 bytes.
            const uint64_t n = std::min<uint64_t>(size - bytesRead, windowEnd - position);
            std::memcpy(out + bytesRead, slot->output.data() + (position - slot->windowStart), n);
            bytesRead += n;
            continue;
        }
        // A whole-block slot has no further window to move on to.
        if (!streamed)
            break;
        // Moves on one window; several may be decoded and passed over before the position is
        // reached. If this one stops early, its bytes stay in the slot, where a later read finds
        // them.
        status = DecompressNextWindow(slot);
        if (status != 0 || slot->output.empty())
            break;
    }
    ReleaseBlock(slot);
    return status >= 0;
}

// Reads stored bytes, counted from the start of the data. When the web size field is hidden,
// offsets 0 to 4 are used as they are and later ones move by 8: ten bytes from offset 3 come from
// 3 and 4, then eight from 13 on.
bool ArchiveStorageReader::ReadRaw(uint64_t offset, uint64_t size, void* buffer, uint64_t& count)
{
    count = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t total = 0;
    if (m_SkipWebSizeField && offset <= 4 && size > 0)
    {
        const uint64_t n = std::min<uint64_t>(size, 5 - offset);
        uint64_t got = 0;
        bool ok;
        {
            Mutex::AutoLock lock(m_FileMutex);
            ok = m_File.ReadAt(m_DataOffset + offset, n, out, got);
        }
        if (!ok)
            return false;
        total += got;
        // A short first part ends the read. Going on would put later bytes right behind a gap in
        // the caller's buffer.
        if (got < n)
        {
            count = total;
            return true;
        }
        offset += n;
        size -= n;
        out += n;
    }
    if (size > 0)
    {
        const uint64_t skip = m_SkipWebSizeField ? 8 : 0;
        uint64_t got = 0;
        bool ok;
        {
            Mutex::AutoLock lock(m_FileMutex);
            ok = m_File.ReadAt(m_DataOffset + offset + skip, size, out, got);
            // Updated under the same lock as the read, so GetLastFilePosition does not see a
            // position from a read still in progress.
            m_LastFilePosition = m_DataOffset + offset + skip + got;
        }
        if (!ok)
            return false;
        total += got;
    }
    count = total;
    return true;
}

bool ArchiveStorageReader::HasRawBytes(uint64_t offset, uint64_t size)
{
    // Stored bytes past the first five follow the web header's size field.
    const uint64_t skip = m_SkipWebSizeField && offset + size > 5 ? 8 : 0;
    // The end of the range in the source. With a hidden size field, 5 bytes from offset 0 end 5
    // bytes into the data, but 6 bytes end at 14.
    const uint64_t end = m_DataOffset + offset + size + skip;
    Mutex::AutoLock lock(m_FileMutex);
    // The length is asked again (a flush and a stat of the path, for a file)
    // only when a range ends past the length known so far, so that a source
    // that grows is still seen; one that shrank ends the read short, which
    // answers as this check would have.
    if (end <= m_KnownFileLength)
        return true;
    m_KnownFileLength = m_File.GetLength();
    return end <= m_KnownFileLength;
}

// Creates a decoder at its first use and keeps it until the destructor; stored and unknown types
// give null. It is also called with the cache mutex already held, so that mutex must be recursive.
// Threads share the returned object without a lock, which is why the state of a stream lives in
// its slot.
IDecompressor* ArchiveStorageReader::GetDecompressor(uint32_t type)
{
    if (type >= kCompressionCount || type == kCompressionNone)
        return nullptr;
    Mutex::AutoLock lock(m_CacheMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

bool ArchiveStorageReader::IsStreamed(uint32_t blockIndex) const
{
    return (m_Blocks[blockIndex].flags & kArchiveBlockStreamed) != 0;
}

// With the cache mutex held once: takes a use of a slot that holds (or is
// decoding) a whole block and waits until it is decoded. The use is taken
// before the mutex is let go, so that no other thread can recycle the slot
// for another block meanwhile. Null when the decode failed and the slot moved on.
ArchiveBlockCacheSlot* ArchiveStorageReader::ShareWholeBlockSlot(ArchiveBlockCacheSlot* slot, uint32_t blockIndex)
{
    slot->useCount.fetch_add(1, std::memory_order_acq_rel);
    // The mutex must really be free during the wait. A thread whose decode fails needs it before
    // it clears the busy mark, so a waiter that kept it would wait forever.
    m_CacheMutex.Unlock();
    while (slot->busy.load(std::memory_order_acquire) != 0)
        Thread::Sleep(0.01);
    m_CacheMutex.Lock();
    // A failed decode gives the slot another block index before it clears the busy mark, so the
    // change is visible here.
    if (slot->blockIndex != blockIndex)
    {
        slot->useCount.fetch_sub(1, std::memory_order_acq_rel);
        return nullptr;
    }
    slot->lastUse = ++m_UseCounter;
    return slot;
}

// Looks for a slot that can serve the position and takes a use of it. Whole blocks are shared
// between readers, but a streamed slot has one user at a time, because reading on changes its
// window and decoder state.
ArchiveBlockCacheSlot* ArchiveStorageReader::FindCachedBlock(uint32_t blockIndex, uint64_t offsetInBlock)
{
    Mutex::AutoLock lock(m_CacheMutex);
    const bool streamed = IsStreamed(blockIndex);
    for (ArchiveBlockCacheSlot* slot : m_CacheSlots)
    {
        if (slot->blockIndex != blockIndex)
            continue;
        if (!streamed)
            return ShareWholeBlockSlot(slot, blockIndex);
        int32_t expected = 0;
        // A streamed slot in use elsewhere is passed over, not waited for; the caller can decode
        // the block in a slot of its own.
        if (!slot->busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
            continue;
        // The end of the window is included so that sequential reads go on in the same slot. For a
        // window from 1000 to 1500, offset 1500 is accepted, while 999 and 1501 are not: a stream
        // cannot go back, and a jump ahead starts anew.
        if (slot->windowStart <= offsetInBlock && offsetInBlock <= uint64_t(slot->windowStart) + slot->output.size())
        {
            slot->useCount.fetch_add(1, std::memory_order_acq_rel);
            slot->lastUse = ++m_UseCounter;
            return slot;
        }
        slot->busy.store(0, std::memory_order_release);
    }
    return nullptr;
}

// Provides a slot with the block decoded, or with its first window if it is streamed. The slot is
// claimed under the cache mutex, but decoding runs after that is let go, so other blocks stay
// readable. Null comes with the status that tells why.
ArchiveBlockCacheSlot* ArchiveStorageReader::AcquireBlock(uint32_t blockIndex, int& status)
{
    ArchiveBlockCacheSlot* slot = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        if (!IsStreamed(blockIndex))
        {
            // Another thread may have started decoding this block since the
            // caller's lookup missed: share its copy rather than decode twice.
            for (ArchiveBlockCacheSlot* candidate : m_CacheSlots)
            {
                if (candidate->blockIndex != blockIndex)
                    continue;
                if (ArchiveBlockCacheSlot* shared = ShareWholeBlockSlot(candidate, blockIndex))
                {
                    status = kArchiveFillDone;
                    return shared;
                }
                // The mutex was let go inside the call above, so the slot list may have changed
                // and this loop must not go on. The block is then decoded here instead.
                break;
            }
        }
        for (ArchiveBlockCacheSlot* candidate : m_CacheSlots)
        {
            int32_t expected = 0;
            // Finds the least recently used free slot: of lastUse 7, 3 and 5 the second wins. The
            // best one so far stays marked busy during the search and is let go when an older one
            // turns up.
            if (!candidate->busy.compare_exchange_strong(expected, 1, std::memory_order_acq_rel))
                continue;
            // A whole-block slot being copied from is not busy but has uses, and recycling it
            // would change the bytes under its reader.
            if (candidate->useCount.load(std::memory_order_acquire) != 0)
            {
                candidate->busy.store(0, std::memory_order_release);
                continue;
            }
            if (slot == nullptr || candidate->lastUse < slot->lastUse)
            {
                if (slot != nullptr)
                    slot->busy.store(0, std::memory_order_release);
                slot = candidate;
            }
            else
                candidate->busy.store(0, std::memory_order_release);
        }
        if (slot == nullptr)
        {
            slot = KavelNew<ArchiveBlockCacheSlot>(kMemFile);
            // Marked busy before it joins the list, so others find it only as a slot that is being
            // filled.
            slot->busy.store(1, std::memory_order_release);
            slot->windowStart = UINT32_MAX;
            slot->lastUse = ++m_UseCounter;
            ResetCacheSlot(slot, blockIndex);
            m_CacheSlots.push_back(slot);
        }
        else
            ResetCacheSlot(slot, blockIndex);
        // A plain store will do, since a recycled slot was seen with no uses and new ones are
        // taken only under this mutex.
        slot->useCount.store(1, std::memory_order_release);
    }
    const bool streamed = IsStreamed(blockIndex);
    status = streamed ? DecompressNextWindow(slot) : DecompressWholeBlock(slot);
    // A streamed slot is of use even if the source stopped: it holds what was decoded so far and
    // can go on from there. It stays busy until ReleaseBlock.
    if (streamed && (status == kArchiveFillDone || status == kArchiveFillStopped))
        return slot;
    if (!streamed && status == kArchiveFillDone)
    {
        // The decoded block does not change from here on, so waiting threads may read it too; the
        // use count alone now keeps the slot from being recycled.
        slot->busy.store(0, std::memory_order_release);
        return slot;
    }
    Mutex::AutoLock lock(m_CacheMutex);
    // The index changes before the busy mark is cleared, which is how waiting threads learn of the
    // failure. The use is subtracted rather than set to 0, because those threads hold uses of
    // their own.
    ResetCacheSlot(slot, UINT32_MAX);
    slot->useCount.fetch_sub(1, std::memory_order_acq_rel);
    slot->busy.store(0, std::memory_order_release);
    return nullptr;
}

void ArchiveStorageReader::ReleaseBlock(ArchiveBlockCacheSlot* slot)
{
    // Worked out first: once the use is given back, a whole-block slot may be recycled at any
    // moment and its index change.
    const bool streamed = slot->blockIndex < m_Blocks.size() && IsStreamed(slot->blockIndex);
    slot->useCount.fetch_sub(1, std::memory_order_acq_rel);
    if (streamed)
        slot->busy.store(0, std::memory_order_release);
}

// Prepares a slot for another block, or for none if the index is out of range, as UINT32_MAX is.
// The caller must hold the cache mutex and the slot's busy mark, since both the slot and the use
// counter change.
void ArchiveStorageReader::ResetCacheSlot(ArchiveBlockCacheSlot* slot, uint32_t blockIndex)
{
    const bool valid = blockIndex < m_Blocks.size();
    const uint32_t type = valid ? (m_Blocks[blockIndex].flags & kArchiveBlockCompressionMask) : 0;
    const bool streamed = valid && IsStreamed(blockIndex);
    // A stream state can be started again for another block of the same type. In other cases it is
    // ended by the decompressor of the type that began it.
    if (slot->streamState != nullptr && (!streamed || type != slot->streamType))
    {
        if (IDecompressor* old = GetDecompressor(slot->streamType))
            old->EndStream(slot->streamState);
        slot->streamState = nullptr;
    }
    slot->blockIndex = blockIndex;
    slot->windowStart = 0;
    slot->output.resize_uninitialized(0);
    if (streamed && type != kCompressionNone)
    {
        if (IDecompressor* d = GetDecompressor(type))
        {
            d->BeginStream(slot->streamState);
            slot->streamType = type;
            // LZMA has to be told how much the block decodes to; in the web layout the field that
            // says so is left out of the input.
            if (type == kCompressionLzma)
                SetLzmaStreamUncompressedSize(slot->streamState, m_Blocks[blockIndex].uncompressedSize);
        }
    }
    slot->input.resize_uninitialized(0);
    slot->inputConsumed = 0;
    slot->compressedRead = 0;
    slot->lastUse = ++m_UseCounter;
}

// Output(size) gives the memory for the block's size bytes; it is asked only
// once the checks below have passed.
template <class Output>
int ArchiveStorageReader::DecodeWholeBlock(uint32_t blockIndex, dynamic_array<uint8_t>& input, Output&& output)
{
    const ArchiveStorageBlock& block = m_Blocks[blockIndex];
    const uint32_t type = block.flags & kArchiveBlockCompressionMask;
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr && type != kCompressionNone)
        return kArchiveFillDecoderFailed;
    const uint64_t compressedOffset = m_CompressedOffsets[blockIndex];
    // A block that claims more stored bytes than the source holds would stop
    // short anyway: refuse it before allocating its (stored) size.
    const bool raw = type == kCompressionNone || block.compressedSize == block.uncompressedSize;
    if (!HasRawBytes(compressedOffset, raw ? block.uncompressedSize : block.compressedSize))
        return kArchiveFillStopped;
    // Equal sizes mean that the block is kept plain whatever type its flags name, so it is read
    // without a decoder.
    if (raw)
    {
        uint64_t got = 0;
        if (!ReadRaw(compressedOffset, block.uncompressedSize, output(block.uncompressedSize), got))
            return kArchiveFillReadFailed;
        return got < block.uncompressedSize ? kArchiveFillStopped : kArchiveFillDone;
    }
    // Refuse sizes the stored bytes cannot produce before allocating them.
    if (block.uncompressedSize > MaxOutput(type, block.compressedSize))
        return kArchiveFillDecoderFailed;
    input.resize_uninitialized(block.compressedSize);
    uint64_t got = 0;
    if (!ReadRaw(compressedOffset, block.compressedSize, input.data(), got))
        return kArchiveFillReadFailed;
    if (got < block.compressedSize)
        return kArchiveFillStopped;
    uint32_t inSize = block.compressedSize;
    uint32_t outSize = block.uncompressedSize;
    // The decoder gets the room available in outSize and returns the bytes it produced; a block
    // that decodes to fewer counts as damaged.
    if (!decompressor->Decompress(input.data(), inSize, output(block.uncompressedSize), outSize) ||
        outSize != block.uncompressedSize)
        return kArchiveFillDecoderFailed;
    return kArchiveFillDone;
}

// The window is the whole block, so it starts at 0. The output is sized only when the decoding
// asks for it, so a refused block takes no output memory.
int ArchiveStorageReader::DecompressWholeBlock(ArchiveBlockCacheSlot* slot)
{
    slot->windowStart = 0;
    return DecodeWholeBlock(slot->blockIndex, slot->input,
                            [slot](uint32_t size)
                            {
                                slot->output.resize_uninitialized(size);
                                return slot->output.data();
                            });
}

// Replaces the slot's window with the one behind it and decodes at most kStreamWindowSize bytes.
// Input and decoder state carry over between calls, so windows come strictly in order and the
// caller must hold the slot's busy mark.
int ArchiveStorageReader::DecompressNextWindow(ArchiveBlockCacheSlot* slot)
{
    const ArchiveStorageBlock& block = m_Blocks[slot->blockIndex];
    const uint32_t type = block.flags & kArchiveBlockCompressionMask;
    IDecompressor* decompressor = GetDecompressor(type);
    if (decompressor == nullptr && type != kCompressionNone)
        return kArchiveFillDecoderFailed;

    // A slot just reset has an empty window, so the first call stays at 0. If the last call
    // stopped with 300 bytes decoded at 1000, this one goes on at 1300.
    slot->windowStart += uint32_t(slot->output.size());
    if (slot->windowStart >= block.uncompressedSize)
    {
        // The empty window tells ReadBlock that the block has no more to give.
        slot->output.resize_uninitialized(0);
        return kArchiveFillDone;
    }
    // The stored size may still be arriving, so the stated sizes are held to
    // each other up front and the output to the input read so far as it goes:
    // a few hostile bytes cannot make the decoder run on for gigabytes.
    if (type != kCompressionNone && block.uncompressedSize > MaxOutput(type, block.compressedSize))
        return kArchiveFillDecoderFailed;
    const uint32_t windowSize = std::min(block.uncompressedSize - slot->windowStart, kStreamWindowSize);
    slot->output.resize_uninitialized(windowSize);
    const bool windowReachesEnd = slot->windowStart + windowSize == block.uncompressedSize;
    const uint64_t compressedOffset = m_CompressedOffsets[slot->blockIndex];
    uint32_t filled = 0;
    int status = kArchiveFillDone;
    while (filled < windowSize)
    {
        // New input is fetched only when the old is used up, because the read overwrites the
        // buffer.
        if (slot->inputConsumed >= slot->input.size() && slot->compressedRead < block.compressedSize)
        {
            const uint32_t n = std::min(block.compressedSize - slot->compressedRead, kStreamWindowSize);
            slot->input.resize_uninitialized(n);
            uint64_t got = 0;
            if (!ReadRaw(compressedOffset + slot->compressedRead, n, slot->input.data(), got))
            {
                status = kArchiveFillReadFailed;
                break;
            }
            slot->input.resize_uninitialized(size_t(got));
            // Counts what really arrived, so after a short read the next fetch goes on at the
            // right byte.
            slot->compressedRead += uint32_t(got);
            slot->inputConsumed = 0;
            if (got == 0)
            {
                status = kArchiveFillStopped; // the file ends before the block does
                break;
            }
        }
        const uint32_t available = uint32_t(slot->input.size()) - slot->inputConsumed;
        // The decoder may hold back output after it has taken its last input. It is asked to
        // finish only when all stored bytes are used and this window ends the block.
        const bool final = slot->compressedRead == block.compressedSize && available == 0 && windowReachesEnd;
        if (available == 0 && (!final || type == kCompressionNone))
        {
            status = kArchiveFillStopped;
            break;
        }
        uint32_t consumed = available;
        uint32_t produced = windowSize - filled;
        if (type == kCompressionNone)
        {
            consumed = produced = std::min(available, produced);
            std::memcpy(slot->output.data() + filled, slot->input.data() + slot->inputConsumed, produced);
        }
        else
        {
            if (!decompressor->DecompressStream(slot->streamState, slot->input.data() + slot->inputConsumed, consumed,
                                                slot->output.data() + filled, produced, final))
            {
                status = kArchiveFillDecoderFailed;
                break;
            }
            // A call that neither takes nor gives a byte would repeat without end, so it counts as
            // a stop.
            if (consumed == 0 && produced == 0)
            {
                status = kArchiveFillStopped;
                break;
            }
        }
        slot->inputConsumed += consumed;
        filled += produced;
        // Held to the bytes read so far, not to the stated size: after 1000 stored bytes LZMA may
        // have given at most 32772096.
        if (uint64_t(slot->windowStart) + filled > MaxOutput(type, slot->compressedRead))
        {
            status = kArchiveFillDecoderFailed;
            break;
        }
    }
    // Cut to what was decoded, even after a stop, because the next window's start is worked out
    // from this length.
    slot->output.resize_uninitialized(filled);
    return status;
}

// The decoder state is ended by the decompressor that made it before the slot goes, since the slot
// holds only a pointer to it.
void ArchiveStorageReader::FreeCacheSlot(ArchiveBlockCacheSlot* slot)
{
    if (slot->streamState != nullptr)
    {
        if (IDecompressor* d = GetDecompressor(slot->streamType))
            d->EndStream(slot->streamState);
        slot->streamState = nullptr;
    }
    KavelDelete(slot, kMemFile);
}

// Frees the slots whether or not they are in use, so no read may be running when the last user
// closes the file or the reader is destroyed.
void ArchiveStorageReader::DropCache()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (ArchiveBlockCacheSlot* slot : m_CacheSlots)
        FreeCacheSlot(slot);
    m_CacheSlots.clear();
}
