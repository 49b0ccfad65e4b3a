#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

// The download cache: entry folders of downloaded asset bundles under
// "<Library>/KavelCache/<cache>", with their "__info", "__data" and "__lock"
// files, and the least-recently-used index that decides what to evict.

constexpr uint32_t kCachingFolderCreate = 1;
constexpr int64_t kCacheExpirationDelay = 12960000; // 150 days in seconds
constexpr int64_t kCacheUnlimitedBytes = 9223372036854775807LL;

// "<Library>/KavelCache", or empty when there is no Library folder.
std::string GetCachingRootPath();
// The root joined with the sub-path (the root itself for an empty sub-path
// without the create flag). With the create flag a missing folder is made with
// its parents; empty when that fails. A sub-path that would leave the root
// (absolute, or with a ".." component) gives the empty path.
std::string GetCachingFolder(const std::string& subPath, uint32_t flags);
// A fresh download folder inside "Temp"; empty on failure.
std::string GetCachingTempFolder();
// Refuses an existing destination.
bool MoveCacheFolder(const std::string& source, const std::string& destination);
// Deletes the items of "Temp" that no running download holds locked.
void CleanCachingTempFolder();

// The entry info file "__info" of an entry folder.
bool ReadFolderInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names);
// The byte count written, 0 on failure.
uint32_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time);
uint32_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names);
// The cache info file "__info" of a cache folder.
bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest);

// 40 lower-case hexadecimal digits of the SHA-1 of the URL's last path
// component (without the query), followed by the version's digits when the
// version is not zero.
std::string GetCacheEntryFolderName(const std::string& url, const Hash128& version);
// Sum of the lengths of the files below the folder.
int64_t GetCachingFolderSize(const std::string& folder);
// Seconds since 1970.
int64_t GetCachingTimeNow();

struct CacheIndexEntry
{
    std::string path;
    int64_t size = 0;
    int32_t version = 0;
    int64_t time = 0;
};

class Cache
{
public:
    Cache();
    // Stops the index thread.
    ~Cache();
    Cache(const Cache&) = delete;
    Cache& operator=(const Cache&) = delete;

    // The cache folder joined with the name; the cache folder for an empty name.
    std::string GetFolder(const std::string& name, uint32_t flags);
    void MarkFolderInUse(const std::string& path);
    void ReleaseFolder(const std::string& path);
    bool IsFolderInUse(const std::string& path);
    // Indexes the entry folder, or deletes it when its time has expired.
    void AddFolder(const std::string& path, int64_t size);
    void UpdateFolderTime(const std::string& path, int64_t time);
    // Evicts least recently used entries until the bytes fit.
    bool FreeSpace(int64_t needed);
    // Writes the cache info file of the cache folder when that folder exists.
    void WriteIndex(bool renew);

    bool IsReady() const { return m_Ready.load(std::memory_order_acquire); }
    // Waits until the index scan has finished and its thread has exited; one
    // waiting thread at a time.
    void WaitForIndex() { m_Thread.WaitForExit(false); }
    const std::string& GetPath() const { return m_Path; }
    int64_t GetUsed();
    int64_t GetMaximum();
    void SetMaximum(int64_t maximum);
    // Maximum minus used, 0 when nothing is left.
    int64_t GetFreeSpace();
    int64_t GetExpiration();
    // A copy of the index, least recently used first.
    std::vector<CacheIndexEntry> GetIndexEntries();

private:
    friend bool ReadCacheIndex(Cache& cache, const std::string& name, bool startThread);
    static void* IndexThreadMain(void* self);
    void ScanFolder();

    std::string m_Path;
    int64_t m_Expiration = 2147483647;
    int64_t m_Used = 0;
    int64_t m_Maximum = kCacheUnlimitedBytes;
    Thread m_Thread;
    Mutex m_Mutex;
    std::atomic<bool> m_Ready{false};
    std::multimap<int64_t, CacheIndexEntry> m_Index;
    std::set<std::string> m_InUse;
};

// Binds the cache to its folder and starts (or skips) the index scan.
bool ReadCacheIndex(Cache& cache, const std::string& name, bool startThread);

class CachingManager
{
public:
    CachingManager() = default;
    ~CachingManager();
    CachingManager(const CachingManager&) = delete;
    CachingManager& operator=(const CachingManager&) = delete;

    void Initialize();
    Cache& GetCurrentCache() { return *m_Current; }
    void ReleaseFolder(const std::string& path);
    // False for a name that is not a plain folder name under the cache root.
    bool SetCurrentCache(const std::string& name, int64_t maximum);
    bool GetCompression() const { return m_Compression; }

private:
    Cache* m_Current = nullptr;
    bool m_Compression = true;
};

// Created and initialised on first call; lives until the process ends.
CachingManager& GetCachingManager();
// Waits for the current cache's index scan, if the manager exists.
void WaitForCachingManagerWorker();
