#pragma once

#include "Runtime/Assets/AssetBundleLoadFromArchive.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Files/Archive/ArchiveStorageConverter.h"
#include "Runtime/Files/FileAccessor.h"

#include <atomic>
#include <cstdint>
#include <string>

// Loads a bundle whose bytes arrive piece by piece: the pieces go through an
// archive converter into the download cache (when an entry name is given and
// the cache has room) or into a "mem:/" folder; at the end the CRC is
// compared, the folder is moved into the cache and the archive is opened.
// Feed and Finish run on the receiving thread; with threaded conversion the
// listener calls come on the converter's thread.
class AssetBundleLoadFromStreamAsyncOperation : public AssetBundleLoadFromAsyncOperation,
                                                public IArchiveStorageConverterListener
{
public:
    explicit AssetBundleLoadFromStreamAsyncOperation(const std::string& path);
    ~AssetBundleLoadFromStreamAsyncOperation() override;

    // Before the first Feed.
    void SetCacheEntryName(const std::string& name) { m_CacheEntryName = name; }
    const std::string& GetCacheEntryName() const { return m_CacheEntryName; }
    void SetThreadedConversion(bool threaded) { m_ThreadedConversion = threaded; }

    // Opens the bundle from its cache entry; a damaged entry is deleted.
    bool TryLoadFromCache();
    // False once a result is set or the archive is open.
    bool Feed(const void* data, uint64_t size);
    bool Finish();
    uint64_t GetArchiveSize();

    float GetProgress() override;
    void SetPriority(int32_t priority) override;

    bool OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;
    bool OnDirectoryRead(ArchiveStorageConverter& converter, ArchiveStorageReader& reader) override;

    static constexpr uint32_t kOutputChunkSize = 131072;

private:
    bool PrepareCacheFolder(ArchiveStorageConverter& converter);
    bool PrepareMemoryFolder(ArchiveStorageConverter& converter);
    bool StoreInCache();
    void DeleteConverter();

    // Guards the converter pointer against a priority change from another
    // thread while Feed creates or Finish deletes it.
    Mutex m_ConverterMutex;
    ArchiveStorageConverter* m_Converter = nullptr;
    std::atomic<float> m_ConversionProgress{0.0f};
    File m_LockFile;
    std::string m_CacheEntryName;
    bool m_ThreadedConversion = false;
};
