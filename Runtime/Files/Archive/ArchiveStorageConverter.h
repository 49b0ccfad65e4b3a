#pragma once

#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"

#include <atomic>
#include <cstdint>
#include <vector>

class ArchiveStorageConverter;
class ArchiveStorageWriter;
class FileAccessor;
class RingBufferMemoryFileData;

// Told when the streamed archive's header and directory are known. With a
// threaded converter the calls come on its worker thread. A false answer
// makes the conversion fail.
class IArchiveStorageConverterListener
{
public:
    virtual bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;
    virtual bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) = 0;

protected:
    ~IArchiveStorageConverterListener() = default;
};

// Takes an archive of any layout as a stream of bytes and writes it to a
// local file, byte for byte or recompressed into a "KavelFS" archive of
// independently decodable chunks. Incoming bytes wait in a ring buffer whose
// consumed blocks are given back as conversion goes on. Label File.
class ArchiveStorageConverter
{
public:
    ArchiveStorageConverter(IArchiveStorageConverterListener* listener, bool threaded);
    ~ArchiveStorageConverter();
    ArchiveStorageConverter(const ArchiveStorageConverter&) = delete;
    ArchiveStorageConverter& operator=(const ArchiveStorageConverter&) = delete;

    // 0, 1 (more data needed; without a thread only) or -1 (failed).
    int ProcessData(const void* bytes, uint64_t count);
    // Once, after the header is read (normally from OnHeaderRead).
    bool OpenOutputArchive(const char* path, uint32_t compressionType, uint32_t chunkSize);
    // Converts what is left; the CRC-32 of the uncompressed data when
    // recompressed, 0 for a copy.
    bool Finish(uint32_t& crc);

    // Null until the directory is known.
    const std::vector<ArchiveNode>* GetDirectory() const;
    uint64_t GetArchiveSize() const;
    uint64_t GetExpectedOutputSize() const;
    float GetProgress() const;
    void SetThreadPriority(ThreadPriority priority);

    // True once the output is a recompressed archive rather than a copy.
    bool IsRecompressing() const { return m_Recompressing.load(std::memory_order_acquire); }

    static constexpr uint64_t kInputBlockSize = 65536;

private:
    int Step();
    int ReportDirectory();
    int ReadHeader();
    int CopyStep();
    int RecompressStep();
    void ReleaseConsumedInput();
    void WorkerLoop();
    static void* WorkerEntry(void* converter);

    IArchiveStorageConverterListener* m_Listener;
    bool m_Threaded;
    RingBufferMemoryFileData* m_Input;
    uint64_t m_Written = 0;
    std::atomic<ArchiveStorageReader*> m_Reader{nullptr};
    uint64_t m_Required = 0;
    bool m_RequiredKnown = false;
    uint64_t m_OpenedAt = 0; // bytes buffered when the reader opened
    std::atomic<uint64_t> m_Processed{0};
    std::atomic<uint64_t> m_Total{0};
    std::atomic<bool> m_HeaderRead{false};
    std::atomic<bool> m_Recompressing{false};
    bool m_DirectoryReported = false;

    FileAccessor* m_CopyOutput = nullptr;
    uint64_t m_CopySize = 0;
    ArchiveStorageWriter* m_Writer = nullptr;
    uint32_t m_ChunkSize = 0;
    dynamic_array<uint8_t> m_Transfer{kMemFile};

    Thread m_Thread;
    Semaphore m_Wake;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_Finishing{false};
    std::atomic<bool> m_Stop{false};
    std::atomic<bool> m_Failed{false};
};
