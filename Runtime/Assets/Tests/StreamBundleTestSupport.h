#pragma once

// Bundles for the streamed loads: a BundleBuilder serialized file beside a
// resource node large enough to span several output chunks.

#include "Runtime/Assets/AssetBundle.h"
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Assets/AssetBundleServices.h"
#include "Runtime/Assets/PreloadManager.h"
#include "Runtime/Assets/Tests/AssetBundleTestFiles.h"
#include "Runtime/Assets/Tests/AssetsTestSupport.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Tools/Archive/ArchiveBuilder.h"
#include "Tools/Bundle/BundleBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace streambundle
{
using Bytes = std::vector<uint8_t>;

// Bytes that neither repeat nor look random, so LZ4 and LZMA both shrink them.
inline Bytes ResourceBytes(size_t size)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t((i * 7 + i / 251) & 0x3f);
    return bytes;
}

// One block of the given compression; serializedFlags 0 leaves the bundle
// without a serialized file.
inline Bytes StreamBundle(const std::string& name, uint32_t compression, size_t resourceSize = 300000,
                          uint32_t serializedFlags = 4)
{
    tools::BundleBuilder builder;
    builder.name = name;
    return archivebuilder::BuildKavelFS({{builder.FileNodeName(), builder.BuildSerializedFile(), serializedFlags},
                                         {builder.FileNodeName() + ".blob", ResourceBytes(resourceSize), 0}},
                                        {archivebuilder::Block(compression)}, archivebuilder::KavelFSOptions());
}

// The object model, the file system and a sandbox whose Library holds the
// download cache.
class StreamBundleTest : public AssetPersistentTest
{
protected:
    void SetUp() override
    {
        AssetPersistentTest::SetUp();
        SetApplicationRootFolder(m_Folder.path());
        Cache& cache = GetCachingManager().GetCurrentCache();
        cache.WaitForIndex();
        cache.SetMaximum(kCacheUnlimitedBytes);
    }
    void TearDown() override
    {
        // Its loading thread must be gone before the runtime is torn down.
        DestroyPreloadManager();
        bundletestfiles::UnloadBundlesLeftLoaded();
        SetApplicationRootFolder("");
        AssetPersistentTest::TearDown();
    }

    // Finishes the load on the main thread through the preload manager.
    static void Integrate(PreloadManagerOperation& operation)
    {
        while (!operation.IsDone())
        {
            GetPreloadManager().UpdatePreloading();
            Thread::Sleep(0.001);
        }
    }
};
} // namespace streambundle
