/*
 * Turns an archive that arrives in pieces into a local output file, either copied byte for byte or
 * decoded and compressed again. ProcessData appends to a ring buffer, and Step, run by the feeder
 * or by a worker thread, reads the header, informs the listener and then moves as much data as has
 * arrived. The output has to be opened by the time the header callback returns, because a step
 * with no output fails. Steps answer 0 for done, 1 for more input needed and -1 for a failure,
 * which is permanent. Finish joins the worker before it runs the last step itself, so one thread
 * at a time converts.
 */
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Files/Archive/ArchiveByteCursor.h"
#include "Runtime/Files/Archive/ArchiveStorageWriter.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/IFileAdapter.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"

#include <algorithm>

namespace
{
// Half an input block, so progress and the release of consumed input advance in small steps during
// a copy.
constexpr uint64_t kConverterCopyPieceSize = 32768;
constexpr uint32_t kConverterStreamReadSize = 131072;
// The length of the longest signature, "KavelArchive". More than this must be buffered, so the
// 13th byte, its closing zero, is there when the signature is checked.
constexpr uint64_t kConverterSignatureBytes = 12;

// Tells whether a block may go to the output as it is. LZ4HC writes the same format as LZ4, so an
// LZ4 target takes both, and stored blocks too. Other targets need the exact type: a stored block
// does not fit an LZMA target, nor an LZ4 block an LZ4HC one.
bool ConverterBlockFitsTarget(uint32_t type, uint32_t target)
{
    if (target == kCompressionLz4)
        return type == kCompressionNone || type == kCompressionLz4 || type == kCompressionLz4HC;
    return type == target;
}
} // namespace

// Creates the input buffer but no thread; a threaded converter starts its worker at the first
// ProcessData.
ArchiveStorageConverter::ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded)
    : m_Listener(listener), m_Threaded(threaded),
      m_Input(KavelNew<RingBufferMemoryFileData>(kMemFile, kMemFile, kInputBlockSize))
{
}

// The worker is stopped and joined before anything is freed, since it may be in the middle of a
// step. The signal is needed because it may also be asleep, where it would not see the stop flag.
ArchiveStorageConverter::~ArchiveStorageConverter()
{
    m_Stop.store(true, std::memory_order_release);
    m_Wake.Signal();
    m_Thread.WaitForExit(true);
    if (m_CopyOutput != nullptr)
        m_CopyOutput->Close();
    KavelDelete(m_CopyOutput, kMemFile);
    KavelDelete(m_Writer, kMemFile);
    if (ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire))
    {
        // Gives back the open count that a successful Initialize left on the reader, then the
        // converter's own reference.
        reader->CloseFile();
        reader->ReleaseWithLabel(kMemFile);
    }
    m_Input->ReleaseWithLabel(kMemFile);
}

// Queues the bytes and, without a thread, converts at once. With a thread, 0 does not mean that
// the bytes were converted: a failure of the worker shows as -1 in this call or a later one.
int ArchiveStorageConverter::ProcessData(const void* bytes, uint64_t count)
{
    // The exchange lets only the first call start the thread.
    if (m_Threaded && !m_Started.exchange(true, std::memory_order_acq_rel))
        m_Thread.Run(&ArchiveStorageConverter::WorkerEntry, this);
    // Pieces never cross an input block, and the worker hears of each one
    // before the next may wait for room: a blocked feeder always has a worker
    // that knows of every byte it holds.
    const uint8_t* in = static_cast<const uint8_t*>(bytes);
    uint64_t done = 0;
    while (done < count)
    {
        // With 65536-byte blocks and m_Written at 65000, a call with 2000 bytes writes 536 and
        // then 1464.
        const uint64_t piece = std::min(count - done, kInputBlockSize - m_Written % kInputBlockSize);
        const uint64_t written = m_Input->Write(m_Written, piece, in + done);
        m_Written += written;
        done += written;
        if (m_Threaded && !m_Finishing.load(std::memory_order_acquire))
            m_Wake.Signal();
        // Both counters have already moved by what was really written, so m_Written still matches
        // the buffer after a short write.
        if (written != piece)
            return -1;
    }
    // A call with count 0 skips the loop above but still runs a step.
    if (!m_Threaded)
        return Step();
    return m_Failed.load(std::memory_order_acquire) ? -1 : 0;
}

void* ArchiveStorageConverter::WorkerEntry(void* converter)
{
    static_cast<ArchiveStorageConverter*>(converter)->WorkerLoop();
    return nullptr;
}

// Alternates between steps and sleep until stopped or failed. The stop flag is read again after
// each step, because it may have been set while the step ran.
void ArchiveStorageConverter::WorkerLoop()
{
    while (!m_Stop.load(std::memory_order_acquire))
    {
        const uint64_t before = m_Processed.load(std::memory_order_acquire);
        const int result = Step();
        if (result < 0)
            break;
        if (m_Stop.load(std::memory_order_acquire))
            break;
        // With more than the blocking window held the feeder may be waiting
        // for room: never sleep then. Go on while steps make progress; when
        // they cannot (a block larger than the window, or all is done) let
        // the feeder write regardless.
        if (m_Input->GetHeldBytes() > 7 * kInputBlockSize)
        {
            // Goes round again only if the step wanted more data and also moved m_Processed. A
            // step that is done or stuck falls through to lifting the limit, as waiting for it
            // would hold the feeder for good.
            if (result == 1 && m_Processed.load(std::memory_order_acquire) != before)
                continue;
            m_Input->SetBlocking(false);
        }
        // After 0 nothing is left to do until more data or Finish arrives.
        if (!m_Finishing.load(std::memory_order_acquire))
            m_Wake.WaitForSignal();
    }
    // Whatever ended the worker, a feeder must never wait for it.
    m_Input->SetBlocking(false);
}

// Runs the stages in order, each only if the one before answered 0: header, directory report,
// data. It changes plain members without a lock, so it must not run on two threads at once.
int ArchiveStorageConverter::Step()
{
    if (m_Failed.load(std::memory_order_acquire))
        return -1;
    int result = 0;
    if (!m_HeaderRead.load(std::memory_order_acquire))
    {
        result = ReadHeader();
        // ReadHeader has set m_HeaderRead by now, which OpenOutputArchive requires, so the
        // listener can open the output from inside this call.
        if (result == 0 && m_Listener != nullptr &&
            !m_Listener->OnHeaderRead(*this, *m_Reader.load(std::memory_order_acquire)))
            result = -1;
    }
    if (result == 0)
        result = ReportDirectory();
    if (result == 0)
    {
        // OpenOutputArchive sets one of the two outputs. With neither there is nowhere to put the
        // data, and the step fails.
        if (m_CopyOutput != nullptr)
            result = CopyStep();
        else if (m_Writer != nullptr)
            result = RecompressStep();
        else
            result = -1;
        // An old layout's directory comes out of the data: when this step
        // found it, tell the listener now; Finish runs only one more step.
        if (result >= 0 && ReportDirectory() < 0)
            result = -1;
    }
    // From here on every step answers -1 at once, and a threaded ProcessData reports the failure
    // to the feeder.
    if (result < 0)
        m_Failed.store(true, std::memory_order_release);
    return result;
}

// Reports the directory at most once and answers 0 while there is nothing to report. The mark is
// set before the call, so a listener that refuses is not asked again. Needs the reader, hence a
// header already read.
int ArchiveStorageConverter::ReportDirectory()
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    if (m_DirectoryReported || !reader->IsDirectoryRead())
        return 0;
    m_DirectoryReported = true;
    return m_Listener == nullptr || m_Listener->OnDirectoryRead(*this, *reader) ? 0 : -1;
}

// Works in two phases: it parses just enough to learn how many bytes opening takes, then opens a
// reader once that many are buffered. Until the first phase succeeds, each call parses again from
// the start of the buffer.
int ArchiveStorageConverter::ReadHeader()
{
    const uint64_t buffered = m_Input->GetSize();
    if (!m_RequiredKnown)
    {
        if (buffered <= kConverterSignatureBytes)
            return 1;
        FileAccessor view;
        MemoryFile* file = KavelNew<MemoryFile>(kMemFile, kMemFile, m_Input, kFilePermissionRead);
        if (!view.Open(CreateIFileAdapterEntry(kMemFile, file, true), kFilePermissionRead))
            return -1;
        if (!IsArchiveStorageFile(view))
            return -1;
        ArchiveByteCursor cursor(&view, view.GetLength());
        std::string signature;
        uint32_t version = 0;
        if (!cursor.String(signature) || !cursor.U32(version))
            return 1;
        const bool web = signature == "KavelWeb";
        if (signature == "KavelArchive")
        {
            // Its header lies wherever the file says: let the reader tell when
            // enough has arrived.
            m_Required = buffered;
        }
        else if ((web && version != 6) || signature == "KavelRaw")
        {
            std::string playerVersion, engineVersion;
            uint32_t dataOffset = 0;
            if (!cursor.String(playerVersion) || !cursor.String(engineVersion) ||
                (version >= 4 && !cursor.Skip(20)) || !cursor.Skip(4) || !cursor.U32(dataOffset))
                return 1;
            m_Required = dataOffset;
        }
        else
        {
            // "KavelFS", also behind the old web signature.
            std::string playerVersion, engineVersion;
            uint64_t size = 0;
            uint32_t compressedInfo = 0, uncompressedInfo = 0, flags = 0;
            if (!cursor.String(playerVersion) || !cursor.String(engineVersion) || !cursor.U64(size) ||
                !cursor.U32(compressedInfo) || !cursor.U32(uncompressedInfo) || !cursor.U32(flags))
                return 1;
            // With the blocks info at the end, the archive must have arrived whole, and a size of
            // 0 does not say where that is. Otherwise header and blocks info suffice: flags ending
            // at byte 50 and 200 bytes of info require 250.
            if (flags & kArchiveBlocksInfoAtTheEnd)
            {
                if (size == 0)
                    return 1;
                m_Required = size;
            }
            else
                m_Required = cursor.Position() + compressedInfo;
        }
        m_RequiredKnown = true;
    }
    if (buffered < m_Required)
        return 1;
    if (m_Reader.load(std::memory_order_acquire) == nullptr)
    {
        // Each attempt gets a new reader, because a failed one may hold partly filled block and
        // node lists.
        ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
        const ArchiveOpenResult result = reader->Initialize(m_Input, 0);
        if (result != kArchiveOpenSucceeded)
        {
            reader->ReleaseWithLabel(kMemFile);
            // Equality holds above all for "KavelArchive", whose requirement was set to the
            // buffered size. Clearing the mark makes the next call set it to the larger size by
            // then.
            if (m_Required == buffered && result == kArchiveOpenIncomplete)
                m_RequiredKnown = false; // ask again with more data
            return result;
        }
        m_OpenedAt = buffered;
        m_Reader.store(reader, std::memory_order_release);
    }
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    m_Processed.store(0, std::memory_order_release);
    // The last offset is the sum of all block sizes; the table has this entry even without blocks,
    // so back() is valid.
    m_Total.store(reader->GetUncompressedOffsets().back(), std::memory_order_release);
    // Set after the reader and both counters, with release order, so a thread that sees it true
    // finds those values in place.
    m_HeaderRead.store(true, std::memory_order_release);
    // Only a feeder on another thread can wait for the converter; without a
    // thread the feeder is the converter and would wait on itself.
    if (m_Threaded)
        m_Input->SetBlocking(true);
    return 0;
}

// Chooses between copy and recompression for the whole archive and sets up one output. It refuses
// before the header is read and once an output exists. chunkSize matters only when recompressing
// to a compressed type.
bool ArchiveStorageConverter::OpenOutputArchive(const char* path, uint32_t compressionType, uint32_t chunkSize)
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    if (!m_HeaderRead.load(std::memory_order_acquire) || reader == nullptr || m_Writer != nullptr ||
        m_CopyOutput != nullptr)
        return false;
    bool recompress = false;
    for (const ArchiveStorageBlock& block : reader->GetBlocks())
    {
        // One unsuitable block decides for all. With an LZ4 target, blocks that are stored, LZ4
        // and LZMA lead to recompression because of the third. A streamed compressed block does so
        // even if its type matches, since its chunks cannot be decoded independently.
        const uint32_t type = block.flags & kArchiveBlockCompressionMask;
        if (((block.flags & kArchiveBlockStreamed) && type != kCompressionNone) ||
            !ConverterBlockFitsTarget(type, compressionType))
            recompress = true;
    }
    if (recompress)
    {
        ArchiveStorageWriter* writer = KavelNew<ArchiveStorageWriter>(kMemFile);
        bool ok = writer->Create(path, false);
        if (ok)
            ok = compressionType == kCompressionNone ? writer->BeginStreamedBlock(kCompressionNone, 1)
                                                     : writer->BeginChunkedBlock(compressionType, 1, chunkSize);
        if (!ok)
        {
            KavelDelete(writer, kMemFile);
            return false;
        }
        // Reads are one output chunk long; a stored output has no chunks, so a fixed size takes
        // their place.
        m_ChunkSize = compressionType == kCompressionNone ? kConverterStreamReadSize : chunkSize;
        m_Transfer.resize_uninitialized(m_ChunkSize);
        // Assigned only once the output block has begun, so a failure above leaves no output set
        // and another call may try again.
        m_Writer = writer;
        m_Recompressing.store(true, std::memory_order_release);
        return true;
    }
    FileAccessor* output = KavelNew<FileAccessor>(kMemFile);
    if (!output->OpenPath(path, kFilePermissionWrite))
    {
        LogMessage(FormatString("Unable to open archive file for writing: '%s'", path).c_str(), 0, "", 0,
                   kLogModeError);
        KavelDelete(output, kMemFile);
        return false;
    }
    // Layouts without a size field (or an old one of 0) end with their data,
    // and all that was needed to open the archive goes along.
    m_CopySize = std::max({reader->GetHeader().size, reader->GetDataOffset() + reader->GetCompressedOffsets().back(),
                           m_OpenedAt});
    // A copy moves archive bytes, so its progress counts those.
    m_Total.store(m_CopySize, std::memory_order_release);
    m_Transfer.resize_uninitialized(kConverterCopyPieceSize);
    m_CopyOutput = output;
    return true;
}

// Moves archive bytes unchanged, header included, so m_Processed is a position in the archive
// here. A copy of 100000 bytes goes as three pieces of 32768 and one of 1696, if the input has
// them ready.
int ArchiveStorageConverter::CopyStep()
{
    uint64_t processed = m_Processed.load(std::memory_order_acquire);
    while (processed < m_CopySize)
    {
        const uint64_t want = std::min<uint64_t>(m_Transfer.size(), m_CopySize - processed);
        const uint64_t got = m_Input->Read(processed, want, m_Transfer.data());
        if (got == 0)
            return 1;
        uint64_t written = 0;
        if (!m_CopyOutput->Write(got, m_Transfer.data(), written) || written != got)
            return -1;
        processed += got;
        m_Processed.store(processed, std::memory_order_release);
        // Comes after the successful write, as the released bytes cannot be read again.
        m_Input->ReleaseBefore(processed);
    }
    return 0;
}

// Gives back the input the reader will not read again: up to where its
// stream left off inside a streamed block, else up to the start of the block
// that holds the next position (it may have to be decoded again whole).
void ArchiveStorageConverter::ReleaseConsumedInput()
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    const uint64_t processed = m_Processed.load(std::memory_order_acquire);
    const dynamic_array<uint64_t>& offsets = reader->GetUncompressedOffsets();
    const std::vector<ArchiveStorageBlock>& blocks = reader->GetBlocks();
    uint64_t position = reader->GetLastFilePosition();
    if (processed < offsets.back())
    {
        // With offsets 0, 100, 250 and 100 bytes processed, upper_bound finds the entry 250 and
        // the result is block 1. The check above keeps the index below the number of blocks.
        const size_t block =
            size_t(std::upper_bound(offsets.data(), offsets.data() + offsets.size(), processed) - offsets.data() - 1);
        if (!(blocks[block].flags & kArchiveBlockStreamed))
            position = std::min(position, reader->GetDataOffset() + reader->GetCompressedOffsets()[block]);
    }
    m_Input->ReleaseBefore(position);
}

// Here m_Processed is a position in the uncompressed data. An empty read means that the input has
// not arrived yet, while a failed one ends the conversion. An archive without data skips the loop
// and is done at once.
int ArchiveStorageConverter::RecompressStep()
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    const uint64_t total = m_Total.load(std::memory_order_acquire);
    uint64_t processed = m_Processed.load(std::memory_order_acquire);
    while (processed < total)
    {
        const uint64_t want = std::min<uint64_t>(m_ChunkSize, total - processed);
        uint64_t got = 0;
        if (!reader->Read(processed, want, m_Transfer.data(), got))
            return -1;
        if (got == 0)
            return 1;
        if (!m_Writer->AddData(m_Transfer.data(), uint32_t(got)))
            return -1;
        processed += got;
        m_Processed.store(processed, std::memory_order_release);
        ReleaseConsumedInput();
    }
    return 0;
}

// Joins the worker and then converts the rest on the calling thread. The input is complete by now,
// so even an answer of 1, more data needed, is a failure.
bool ArchiveStorageConverter::Finish(uint32_t& crc)
{
    crc = 0;
    m_Finishing.store(true, std::memory_order_release);
    m_Stop.store(true, std::memory_order_release);
    m_Wake.Signal();
    m_Thread.WaitForExit(true);
    if (Step() != 0)
        return false;
    if (m_CopyOutput != nullptr)
    {
        const bool closed = m_CopyOutput->Close();
        // Deleted and cleared whether or not closing worked, so the destructor does not close it a
        // second time.
        KavelDelete(m_CopyOutput, kMemFile);
        m_CopyOutput = nullptr;
        if (!closed)
        {
            LogMessage("Failed to close archive file after conversion", 0, "", 0, kLogModeError);
            return false;
        }
        return true;
    }
    if (m_Writer != nullptr)
    {
        ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
        if (reader == nullptr || !reader->IsDirectoryRead())
            return false;
        // Offsets and sizes refer to uncompressed data, which recompression leaves unchanged, so
        // the nodes are carried over as they are.
        for (const ArchiveNode& node : reader->GetNodes())
        {
            if (!m_Writer->AddNode(node.path.c_str(), node.flags, node.offset, node.size))
                return false;
        }
        return m_Writer->Finalize(crc);
    }
    return true;
}

const std::vector<ArchiveNode>* ArchiveStorageConverter::GetDirectory() const
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    return reader != nullptr && reader->IsDirectoryRead() ? &reader->GetNodes() : nullptr;
}

// The size the header states: 0 before the header is read, and also for layouts that state none.
uint64_t ArchiveStorageConverter::GetArchiveSize() const
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    return m_HeaderRead.load(std::memory_order_acquire) && reader != nullptr ? reader->GetHeader().size : 0;
}

uint64_t ArchiveStorageConverter::GetExpectedOutputSize() const
{
    ArchiveStorageReader* reader = m_Reader.load(std::memory_order_acquire);
    if (!m_HeaderRead.load(std::memory_order_acquire) || reader == nullptr)
        return 0;
    // Sizes as a "KavelFS" directory stores them: 4 bytes for the node count, then 8 + 8 + 4 for
    // each node plus its path and a closing zero. A path of 10 characters costs 31 bytes.
    uint64_t directory = 4;
    if (reader->IsDirectoryRead())
    {
        for (const ArchiveNode& node : reader->GetNodes())
            directory += 21 + node.path.size();
    }
    // An estimate that takes the data uncompressed and the blocks as the source has them: 20 bytes
    // precede the block records, and each record takes 4 + 4 + 2.
    return reader->GetUncompressedOffsets().back() + ArchiveStorageWriter::GetHeaderLength(reader->GetHeader()) +
           20 + 10 * uint64_t(reader->GetBlocks().size()) + directory;
}

// A total of 0 gives 0 instead of a division by zero. Both counters change unit together with the
// kind of output, so the ratio holds for copies as well.
float ArchiveStorageConverter::GetProgress() const
{
    if (!m_HeaderRead.load(std::memory_order_acquire))
        return 0.0f;
    const uint64_t total = m_Total.load(std::memory_order_acquire);
    return total == 0 ? 0.0f : float(double(m_Processed.load(std::memory_order_acquire)) / double(total));
}

void ArchiveStorageConverter::SetThreadPriority(ThreadPriority priority)
{
    m_Thread.SetPriority(priority);
}
