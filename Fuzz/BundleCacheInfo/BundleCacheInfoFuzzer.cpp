// Reads a fuzzed "__info" file as an entry's info (time and file names) and
// as a cache's info (expiration and oldest time). Damaged text must give a
// false answer or bounded results, never a crash.

#include "Fuzz/FuzzRuntime.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
constexpr const char* kCacheInfoFuzzFolder = "mem:/entry";

bool InitializeCacheInfoFuzzRuntime()
{
    InitializeQuietFuzzRuntime();
    CreateFileSystem();
    GetFileSystem()->MountMemoryFileSystem();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool initialized = InitializeCacheInfoFuzzRuntime();
    (void)initialized;
    if (!WriteBytesToFile(data, size, "mem:/entry/__info"))
        return 0;

    int64_t time = 0;
    std::vector<std::string> names;
    if (ReadFolderInfo(kCacheInfoFuzzFolder, &time, &names))
    {
        // Every name is one line of the input.
        size_t total = 0;
        for (const std::string& name : names)
            total += name.size() + 1;
        if (total > size + 1)
            std::abort();
    }
    ReadFolderInfo(kCacheInfoFuzzFolder, &time, nullptr);
    ReadFolderInfo(kCacheInfoFuzzFolder, nullptr, nullptr);

    int64_t expiration = 0;
    int64_t oldest = 0;
    ReadCacheInfo(kCacheInfoFuzzFolder, expiration, oldest);
    return 0;
}
