// Archive headers, block tables and directories of every layout from
// arbitrary bytes, then every node and the whole data stream read back.
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Memory/MemoryManager.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Files/Archive/ArchiveStorageReader.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/MemoryFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace
{
// Reads at most 1 MiB in pieces of up to 64 KiB, so a full range takes 16 reads when none comes
// back short. The bytes are dropped; only the reading matters.
void ReadRange(ArchiveStorageReader& reader, uint64_t offset, uint64_t size)
{
    // Bounded: a node may claim any size.
    size = std::min<uint64_t>(size, 1 << 20);
    std::vector<uint8_t> buffer(65536);
    uint64_t done = 0;
    while (done < size)
    {
        uint64_t got = 0;
        // A read may return less than asked, so the loop advances by what arrived. Zero bytes must
        // end it, or it would spin forever.
        if (!reader.Read(offset + done, std::min<uint64_t>(buffer.size(), size - done), buffer.data(), got) || got == 0)
            break;
        done += got;
    }
}

// Runs once per process through the static in the entry point. The mount comes last because it
// needs the created file system, and "mem:" paths need the mount.
bool Setup()
{
    SetMainThreadID(GetCurrentThreadID());
    GetMemoryManager().ThreadInitialize(0x100000);
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = Setup();
    (void)ready;
    const char* path = "mem:/fuzz.kavel";
    if (!WriteBytesToFile(data, size, path))
        return 0;
    {
        // The probe's answer is ignored, so the reader below also gets input the probe turns down.
        FileAccessor accessor;
        if (accessor.OpenPath(path, kFilePermissionRead))
            IsArchiveStorageFile(accessor);
    }
    ArchiveStorageReader* reader = KavelNew<ArchiveStorageReader>(kMemFile);
    if (reader->Initialize(path) == 0)
    {
        ReadRange(*reader, 0, reader->GetUncompressedOffsets().back());
        // With 64 nodes of at most 1 MiB each, one input reads no more than 64 MiB here.
        for (size_t i = 0; i < reader->GetNodes().size() && i < 64; ++i)
        {
            const ArchiveNode node = reader->GetNodes()[i];
            ReadRange(*reader, node.offset, node.size);
        }
        reader->CloseFile();
    }
    reader->ReleaseWithLabel(kMemFile);
    return 0;
}
