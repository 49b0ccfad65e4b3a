// Streamed archive conversion from arbitrary bytes: the input arrives in
// pieces of random sizes, with and without the converter's worker thread, and
// must end in a plain answer without a crash or a hang. A conversion that
// succeeds must hold every node's bytes as the source archive gives them.
//
// Input: byte 0 chooses the thread (bit 0) and the target (bit 1: LZ4, else
// stored), bytes 1-2 seed the piece sizes, the rest is the archive.
#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
// Conversions larger than this are refused by the listener, so that a small
// input cannot ask for gigabytes.
constexpr uint64_t kConverterFuzzMaxData = 16u << 20;
constexpr uint64_t kConverterFuzzMaxCompare = 1u << 20;
const char* const kConverterFuzzOutput = "mem:/converted.kavel";

class ConverterFuzzListener : public IArchiveStorageConverterListener
{
public:
    uint32_t target = kCompressionLz4;
    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override
    {
        if (reader.GetUncompressedOffsets().back() > kConverterFuzzMaxData)
            return false;
        return converter.OpenOutputArchive(kConverterFuzzOutput, target, 131072);
    }
    bool OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader&) override { return true; }
};

bool ConverterFuzzSetup()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    return true;
}

bool ConverterFuzzRead(ArchiveStorageReader& reader, uint64_t offset, uint64_t size, std::vector<uint8_t>& out)
{
    out.resize(size);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t got = 0;
        if (!reader.Read(offset + done, size - done, out.data() + done, got) || got == 0)
            return false;
        done += got;
    }
    return true;
}

// Every node of the output against the same node of the source.
void ConverterFuzzCompare(const uint8_t* source, size_t size)
{
    MemoryFileData* data =
        KavelNew<SingleBlockMemoryFileData>(kMemFile, kMemFile, const_cast<uint8_t*>(source), size, false);
    ArchiveStorageReader* original = KavelNew<ArchiveStorageReader>(kMemFile);
    ArchiveStorageReader* converted = KavelNew<ArchiveStorageReader>(kMemFile);
    const bool opened = original->Initialize(data, 0) == 0;
    if (converted->Initialize(kConverterFuzzOutput) != 0)
        std::abort(); // a successful conversion wrote something unreadable
    std::vector<uint8_t> a, b;
    // An old layout's directory comes out of the data.
    if (opened && !original->GetUncompressedOffsets().empty() && original->GetUncompressedOffsets().back() > 0)
        ConverterFuzzRead(*original, 0, std::min<uint64_t>(original->GetUncompressedOffsets().back(), 65536), a);
    if (opened && original->IsDirectoryRead())
    {
        // The directory keeps its order, and a name may stand more than
        // once: a node is the source's node at the same place.
        const std::vector<ArchiveNode>& sources = original->GetNodes();
        const std::vector<ArchiveNode>& nodes = converted->GetNodes();
        for (size_t i = 0; i < nodes.size() && nodes.size() == sources.size(); ++i)
        {
            const ArchiveNode& node = nodes[i];
            const ArchiveNode* match = sources[i].path == node.path ? &sources[i] : nullptr;
            if (match == nullptr)
                std::abort(); // the conversion reordered or renamed the directory
            const uint64_t n = std::min<uint64_t>(node.size, kConverterFuzzMaxCompare);
            if (n == 0 || !ConverterFuzzRead(*original, match->offset, n, a))
                continue;
            if (!ConverterFuzzRead(*converted, node.offset, n, b) || a != b)
                std::abort();
        }
    }
    if (opened)
        original->CloseFile();
    converted->CloseFile();
    original->ReleaseWithLabel(kMemFile);
    converted->ReleaseWithLabel(kMemFile);
    data->ReleaseWithLabel(kMemFile);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = ConverterFuzzSetup();
    (void)ready;
    if (size < 3)
        return 0;
    // Deleting its last file takes the memory file system out of service.
    GetFileSystem()->MountMemoryFileSystem();
    const bool threaded = (data[0] & 1) != 0;
    ConverterFuzzListener listener;
    listener.target = (data[0] & 2) != 0 ? kCompressionLz4 : kCompressionNone;
    uint32_t random = (uint32_t(data[1]) << 8 | data[2]) + 1;
    const uint8_t* archive = data + 3;
    const size_t archiveSize = size - 3;

    bool converted = false;
    {
        ArchiveStorageConverter converter(&listener, threaded);
        size_t done = 0;
        while (done < archiveSize)
        {
            random = random * 1103515245u + 12345u;
            const uint32_t limits[] = {16, 4096, 70000};
            const size_t piece = std::min<size_t>(1 + (random >> 8) % limits[(random >> 4) % 3], archiveSize - done);
            const int answer = converter.ProcessData(archive + done, piece);
            if (answer < -1 || answer > 1)
                std::abort();
            done += piece;
            if (answer < 0)
                break;
        }
        uint32_t crc = 0;
        converted = converter.Finish(crc);
    }
    if (converted)
        ConverterFuzzCompare(archive, archiveSize);
    DeleteFileOrDirectory(kConverterFuzzOutput);
    return 0;
}
