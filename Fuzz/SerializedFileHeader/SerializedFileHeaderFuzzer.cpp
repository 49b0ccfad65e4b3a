// Parses arbitrary bytes as a serialized file: header, metadata, stored trees,
// script extraction. The first byte picks the cache block size and the
// built-in option, so block edges and both version checks are reached.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Files/SerializedFile/SerializedFileReader.h"
#include "Runtime/Serialization/Cache/MemoryCacherReadBlocks.h"
#include "Runtime/Serialization/TransferFlags.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace
{
bool DropConsoleText(ConsoleKind, const char*, va_list)
{
    return false;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    SetConsoleHook(&DropConsoleText);
    const uint8_t control = data[0];
    const size_t blockSize = size_t(16) << (control & 7);
    const uint32_t options = (control & 8) != 0 ? uint32_t(kTransferBuiltinResourceFile) : 0u;
    ++data;
    --size;

    // The blocks must outlive the reader; copy so that reads past the input
    // are caught by the sanitizers rather than hidden by neighbours.
    std::vector<uint8_t> bytes(data, data + size);
    std::vector<uint8_t*> blocks;
    for (size_t at = 0; at < bytes.size() || at == 0; at += blockSize)
        blocks.push_back(bytes.data() + at);

    CacheReaderBase* cache = KavelNew<MemoryCacherReadBlocks>(kMemFile, blocks.data(), bytes.size(), blockSize);
    SerializedFileReader* reader = KavelNew<SerializedFileReader>(kMemSerialization);
    if (reader->InitializeRead(cache, 0, SIZE_MAX, options) == 0)
    {
        // The queries walk the parsed tables.
        reader->GetHighestID();
        reader->GetClassIDsInFile();
        for (const ObjectInfo& info : reader->GetObjects())
        {
            int32_t classID = 0;
            LocalSerializedObjectIdentifier script;
            reader->GetObjectInfo(info.localID, &classID, &script, nullptr);
        }
    }
    reader->Release();
    return 0;
}
