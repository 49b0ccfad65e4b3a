// A streamed resource record read from fuzzed bytes, then its bytes fetched
// from a fuzzed resource file on a "mem:/" path through the asynchronous read
// manager, as a reader of streamed data does: a record whose range the file
// cannot hold is refused before anything is allocated, and a read past the
// end of the file fails instead of reporting success.
//
// Input: mode byte (bit 0: big-endian record), the record's length (16-bit
// little-endian), the record, then the resource file's bytes. The record's
// source names a file in the "mem:/" folder.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Files/AsyncReadManager.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/StreamedResource.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
constexpr const char* kResourceFolder = "mem:/";
// A damaged record may state any size; what a read past the file's end may
// still ask for here is bounded so that the buffer stays small.
constexpr uint64_t kMaxOverreach = 4096;

bool InitializeStreamedResourceFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    CreateAsyncReadManager();
    return true;
}

template <class Reader> bool ReadRecord(const uint8_t* data, size_t size, uint32_t flags, StreamedResource& resource)
{
    std::vector<uint8_t> bytes(data, data + size);
    uint8_t* block = bytes.data();
    MemoryCacherReadBlocks blocks(&block, bytes.size(), 4096);
    Reader reader(flags, nullptr, kMemDefault);
    reader.GetCursor().Begin(blocks, 0, bytes.size());
    reader.Transfer(resource, "Base");
    const bool failed = reader.GetCursor().HasFailed();
    return reader.GetCursor().End() <= bytes.size() && !failed;
}

// Reads the range into a buffer of its size; the read manager's answer.
AsyncReadStatus FetchRange(const std::string& path, uint64_t offset, uint64_t size)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(size));
    AsyncReadCommand command;
    command.path = path;
    command.offset = offset;
    command.size = size;
    command.buffer = buffer.data();
    QueueAsyncRead(command);
    WaitForAsyncRead(command);
    return command.GetStatus();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeStreamedResourceFuzzRuntime();
    (void)initialized;
    if (size < 3)
        return 0;
    const bool bigEndian = (data[0] & 1) != 0;
    const size_t recordSize = static_cast<size_t>(data[1] | (data[2] << 8));
    if (recordSize > size - 3)
        return 0;
    const uint8_t* record = data + 3;
    const uint8_t* file = record + recordSize;
    const size_t fileSize = size - 3 - recordSize;

    StreamedResource resource;
    const bool read = bigEndian ? ReadRecord<BinaryStreamReaderSwapped>(record, recordSize, kTransferSwapEndianness, resource)
                                : ReadRecord<BinaryStreamReader>(record, recordSize, 0, resource);
    // Only plain names inside the memory folder: the record must not steer
    // the harness to the real disk.
    if (!read || resource.m_Source.empty() || resource.m_Source.find('/') != std::string::npos ||
        resource.m_Source.find(':') != std::string::npos || resource.m_Source.find('\0') != std::string::npos)
        return 0;
    const std::string path = kResourceFolder + resource.m_Source;
    if (!WriteBytesToFile(file, fileSize, path.c_str()))
        return 0;

    const uint64_t length = GetFileLength(path.c_str());
    if (length != fileSize)
        std::abort();
    const bool inFile = resource.m_Offset <= length && resource.m_Size <= length - resource.m_Offset;
    if (inFile)
    {
        if (FetchRange(path, resource.m_Offset, resource.m_Size) != kAsyncReadDone)
            std::abort();
        std::vector<uint8_t> again(static_cast<size_t>(resource.m_Size));
        if (!ReadFromFile(path.c_str(), again.data(), resource.m_Offset, resource.m_Size))
            std::abort();
    }
    else if (resource.m_Size <= kMaxOverreach && FetchRange(path, resource.m_Offset, resource.m_Size) == kAsyncReadDone)
    {
        // A range the file cannot hold was read in full.
        std::abort();
    }
    CloseAsyncReadFile(path.c_str());
    DeleteFileOrDirectory(path.c_str());
    return 0;
}
