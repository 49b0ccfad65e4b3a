#include "Runtime/Assets/AssetBundleCache.h"

#include "Runtime/Assets/BuildSettings.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileCopyMove.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystemHandler.h"
#include "Runtime/Files/FolderFunctions.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

namespace
{
const char* const kCacheInfoName = "__info";
const char* const kCacheLockName = "__lock";
constexpr uint32_t kCacheInfoOpenBehaviour = 3;
// On iOS these flags keep the file out of device backups.
constexpr uint32_t kCacheBackupFlags = 0xA;
constexpr int kCacheTempFolderAttempts = 100;

std::mutex& CachingFolderCreationMutex()
{
    static std::mutex mutex;
    return mutex;
}

// The non-empty pieces between newlines.
std::vector<std::string> SplitCacheInfoLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

bool ReadCacheInfoLines(const std::string& folder, std::vector<std::string>& lines)
{
    std::string text;
    if (!ReadStringFromFile(text, JoinPath(folder, kCacheInfoName).c_str()))
        return false;
    lines = SplitCacheInfoLines(text);
    return !lines.empty();
}

// Times are read as 64-bit so that they survive 2038.
int64_t CacheInfoNumber(const std::string& line)
{
    return std::strtoll(line.c_str(), nullptr, 10);
}

// Writes text to the folder's info file and marks it excluded from backup.
bool WriteCacheInfoFile(const std::string& folder, const std::string& text)
{
    const std::string path = JoinPath(folder, kCacheInfoName);
    File file;
    if (!file.Open(path.c_str(), kFilePermissionWrite, kCacheInfoOpenBehaviour))
        return false;
    SetFileFlags(path.c_str(), kCacheBackupFlags, kCacheBackupFlags);
    const bool written = file.Write(text.data(), text.size());
    file.Close();
    return written;
}

// A relative path that stays below its base: no empty, "." or ".." pieces
// and no leading '/'. Names come from requesters and URLs.
bool IsContainedCachePath(const std::string& subPath)
{
    if (subPath.empty() || subPath[0] == '/' || subPath.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= subPath.size())
    {
        size_t end = subPath.find('/', start);
        if (end == std::string::npos)
            end = subPath.size();
        const std::string piece = subPath.substr(start, end - start);
        if (piece.empty() || piece == "." || piece == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void LogCacheError(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeError);
}

// Links are not followed: they may point out of the cache.
bool IsCacheSubFolder(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.IsDirectory() && (entry.handler == nullptr || !entry.handler->IsSymLink(entry));
}

int32_t CacheEntryVersion(const std::string& path)
{
    const char* name = GetLastPathComponentOf(path.c_str());
    const char* at = std::strrchr(name, '@');
    return at != nullptr ? static_cast<int32_t>(std::strtol(at + 1, nullptr, 10)) : 0;
}
} // namespace

int64_t GetCachingTimeNow()
{
    return static_cast<int64_t>(std::time(nullptr));
}

std::string GetCachingRootPath()
{
    const std::string library = GetLibraryFolderPath();
    if (library.empty())
        return std::string();
    return JoinPath(library, "KavelCache");
}

std::string GetCachingFolder(const std::string& subPath, uint32_t flags)
{
    const bool create = (flags & kCachingFolderCreate) != 0;
    const std::string root = GetCachingRootPath();
    if (subPath.empty() && !create)
        return root;
    // Without a Library folder there is no cache: a relative path would
    // create the cache in whatever the current directory is.
    if (root.empty())
        return std::string();
    if (!subPath.empty() && !IsContainedCachePath(subPath))
        return std::string();
    const std::string folder = subPath.empty() ? root : JoinPath(root, subPath);
    if (create)
    {
        std::lock_guard<std::mutex> lock(CachingFolderCreationMutex());
        if (!DirectoryExists(folder.c_str()) && !CreateDirectoryRecursive(folder))
            return std::string();
    }
    return folder;
}

std::string GetCachingTempFolder()
{
    const std::string temp = GetCachingFolder("Temp", kCachingFolderCreate);
    std::string folder;
    if (!temp.empty())
        folder = CreateUniqueTempFolder(temp + "/", kCacheTempFolderAttempts);
    if (folder.empty())
        LogCacheError("Failed to get Caching Temp directory!");
    return folder;
}

bool MoveCacheFolder(const std::string& source, const std::string& destination)
{
    FileSystemEntry to(destination.c_str());
    if (to.Exists())
    {
        LogCacheError(FormatString("Unable to move cache folder '%s' to '%s': destination exists", source.c_str(),
                                   destination.c_str()));
        return false;
    }
    FileSystemEntry from(source.c_str());
    if (!MoveFileOrDirectory(from, to, 0))
    {
        LogCacheError(FormatString("Unable to move cache folder '%s' to '%s': error code - %d", source.c_str(),
                                   destination.c_str(), static_cast<int>(from.state)));
        return false;
    }
    SetFileFlags(destination.c_str(), 1, 0);
    return true;
}

void CleanCachingTempFolder()
{
    const std::string temp = GetCachingFolder("Temp", 0);
    if (!DirectoryExists(temp.c_str()))
        return;
    std::set<std::string> items;
    GetFolderContentsAtPath(temp.c_str(), 0, items);
    for (const std::string& item : items)
    {
        const std::string lock = JoinPath(item, kCacheLockName);
        if (!FileExists(lock.c_str()) || !IsFileLocked(item.c_str()))
            DeleteFileOrDirectory(item.c_str());
    }
}

bool ReadFolderInfo(const std::string& folder, int64_t* time, std::vector<std::string>* names)
{
    std::vector<std::string> lines;
    if (!ReadCacheInfoLines(folder, lines))
        return false;
    if (CacheInfoNumber(lines[0]) >= 0 || lines.size() < 2)
        return false;
    if (time != nullptr)
        *time = CacheInfoNumber(lines[1]);
    if (lines.size() < 3)
        return false;
    if (names == nullptr)
        return true;
    const int64_t count = CacheInfoNumber(lines[2]);
    names->clear();
    if (lines.size() < 4)
        return false;
    if (count < 1)
        return true;
    const size_t available = lines.size() - 3;
    if (available < static_cast<uint64_t>(count))
        return false;
    names->assign(lines.begin() + 3, lines.begin() + 3 + count);
    return true;
}

uint32_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names, int64_t time)
{
    std::string text = FormatString("-1\n%lld\n%zu\n", static_cast<long long>(time), names.size());
    for (const std::string& name : names)
        text += name + "\n";
    return WriteCacheInfoFile(folder, text) ? static_cast<uint32_t>(text.size()) : 0;
}

uint32_t WriteFolderInfo(const std::string& folder, const std::vector<std::string>& names)
{
    return WriteFolderInfo(folder, names, GetCachingTimeNow());
}

bool ReadCacheInfo(const std::string& folder, int64_t& expiration, int64_t& oldest)
{
    std::vector<std::string> lines;
    if (!ReadCacheInfoLines(folder, lines))
        return false;
    expiration = CacheInfoNumber(lines[0]);
    if (lines.size() == 1)
        return true;
    if (CacheInfoNumber(lines[1]) < 1 || lines.size() < 3)
        return false;
    oldest = CacheInfoNumber(lines[2]);
    return true;
}

std::string GetCacheEntryFolderName(const std::string& url, const Hash128& version)
{
    return GetCacheNameForURL(url, version);
}

int64_t GetCachingFolderSize(const std::string& folder)
{
    return static_cast<int64_t>(GetFolderSizeRecursive(folder));
}

Cache::Cache() = default;

Cache::~Cache()
{
    m_Ready.store(true, std::memory_order_release);
    m_Thread.WaitForExit(true);
}

std::string Cache::GetFolder(const std::string& name, uint32_t flags)
{
    if (name.empty())
        return GetCachingFolder(m_Path, flags);
    if (!IsContainedCachePath(name))
        return std::string();
    return GetCachingFolder(JoinPath(m_Path, name), flags);
}

void Cache::MarkFolderInUse(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.insert(path);
}

void Cache::ReleaseFolder(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    m_InUse.erase(path);
}

bool Cache::IsFolderInUse(const std::string& path)
{
    Mutex::AutoLock lock(m_Mutex);
    return m_InUse.count(path) != 0;
}

void Cache::AddFolder(const std::string& path, int64_t size)
{
    int64_t time = 0;
    if (!ReadFolderInfo(path, &time, nullptr))
        time = 0;
    if (time >= 1 && time < GetCachingTimeNow() - kCacheExpirationDelay)
    {
        DeleteFileOrDirectory(path.c_str());
        return;
    }
    CacheIndexEntry entry;
    entry.path = path;
    entry.size = size;
    entry.version = CacheEntryVersion(path);
    entry.time = time;
    Mutex::AutoLock lock(m_Mutex);
    m_Used += size;
    m_Index.emplace(time, entry);
}

void Cache::UpdateFolderTime(const std::string& path, int64_t time)
{
    Mutex::AutoLock lock(m_Mutex);
    for (auto it = m_Index.begin(); it != m_Index.end(); ++it)
    {
        if (it->second.path != path)
            continue;
        CacheIndexEntry entry = it->second;
        entry.time = time;
        m_Index.erase(it);
        m_Index.emplace(time, entry);
        return;
    }
}

bool Cache::FreeSpace(int64_t needed)
{
    Mutex::AutoLock lock(m_Mutex);
    if (m_Maximum - m_Used >= needed)
        return true;
    for (auto it = m_Index.begin(); it != m_Index.end();)
    {
        const std::string& path = it->second.path;
        const bool evict = DirectoryExists(path.c_str()) && m_InUse.count(path) == 0 &&
                           !IsFileLocked(path.c_str()) && DeleteFileOrDirectory(path.c_str());
        if (evict)
        {
            m_Used -= it->second.size;
            it = m_Index.erase(it);
        }
        else
            ++it;
        if (m_Maximum - m_Used >= needed)
            break;
    }
    return m_Maximum - m_Used >= needed;
}

void Cache::WriteIndex(bool renew)
{
    const std::string folder = GetFolder("", 0);
    if (!DirectoryExists(folder.c_str()))
        return;
    // Recursive, so the index thread's call under the lock is fine.
    Mutex::AutoLock lock(m_Mutex);
    if (renew)
        m_Expiration = GetCachingTimeNow() + kCacheExpirationDelay;
    const int64_t oldest = m_Index.empty() ? 0 : m_Index.begin()->first;
    WriteCacheInfoFile(folder, FormatString("%llu\n%d\n%llu\n", static_cast<unsigned long long>(m_Expiration), 1,
                                            static_cast<unsigned long long>(oldest)));
}

int64_t Cache::GetUsed()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Used;
}

int64_t Cache::GetMaximum()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Maximum;
}

void Cache::SetMaximum(int64_t maximum)
{
    Mutex::AutoLock lock(m_Mutex);
    m_Maximum = maximum;
}

int64_t Cache::GetFreeSpace()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Maximum > m_Used ? m_Maximum - m_Used : 0;
}

int64_t Cache::GetExpiration()
{
    Mutex::AutoLock lock(m_Mutex);
    return m_Expiration;
}

std::vector<CacheIndexEntry> Cache::GetIndexEntries()
{
    Mutex::AutoLock lock(m_Mutex);
    std::vector<CacheIndexEntry> entries;
    for (const auto& item : m_Index)
        entries.push_back(item.second);
    return entries;
}

void* Cache::IndexThreadMain(void* self)
{
    static_cast<Cache*>(self)->ScanFolder();
    return nullptr;
}

void Cache::ScanFolder()
{
    const std::string folder = GetFolder("", 0);
    std::set<std::string> items;
    if (DirectoryExists(folder.c_str()))
        GetFolderContentsAtPath(folder.c_str(), 0, items);
    for (const std::string& item : items)
    {
        if (IsReady())
            break;
        if (IsCacheSubFolder(item))
            AddFolder(item, GetCachingFolderSize(item));
        if (m_Thread.IsQuitSignaled())
            break;
    }
    Mutex::AutoLock lock(m_Mutex);
    WriteIndex(false);
    m_Ready.store(true, std::memory_order_release);
}

bool ReadCacheIndex(Cache& cache, const std::string& name, bool startThread)
{
    // A second call on one cache must not start a second scan beside the first.
    cache.m_Ready.store(true, std::memory_order_release);
    cache.m_Thread.WaitForExit(true);
    cache.m_Path = name;
    const std::string folder = cache.GetFolder("", 0);
    {
        Mutex::AutoLock lock(cache.m_Mutex);
        cache.m_Expiration = GetCachingTimeNow() + kCacheExpirationDelay;
        int64_t expiration = 0;
        int64_t oldest = 0;
        if (ReadCacheInfo(folder, expiration, oldest))
            cache.m_Expiration = expiration;
    }
    if (!startThread)
    {
        cache.m_Ready.store(true, std::memory_order_release);
        return true;
    }
    cache.m_Ready.store(false, std::memory_order_release);
    {
        Mutex::AutoLock lock(cache.m_Mutex);
        cache.m_Used = 0;
        cache.m_Index.clear();
    }
    cache.m_Thread.SetName("ReadCacheIndex");
    cache.m_Thread.Run(&Cache::IndexThreadMain, &cache, 0, -1);
    return true;
}

CachingManager::~CachingManager()
{
    if (m_Current != nullptr)
        KavelDelete(m_Current, kMemFile);
}

void CachingManager::Initialize()
{
    if (m_Current != nullptr)
    {
        KavelDelete(m_Current, kMemFile);
        m_Current = nullptr;
    }
    SetCurrentCache(GetSharedCacheFolderName(), kCacheUnlimitedBytes);
    CleanCachingTempFolder();
}

void CachingManager::ReleaseFolder(const std::string& path)
{
    if (m_Current != nullptr)
        m_Current->ReleaseFolder(path);
}

bool CachingManager::SetCurrentCache(const std::string& name, int64_t maximum)
{
    if (!IsContainedCachePath(name))
        return false;
    if (m_Current != nullptr)
    {
        KavelDelete(m_Current, kMemFile);
        m_Current = nullptr;
    }
    m_Current = KavelNew<Cache>(kMemFile);
    m_Current->SetMaximum(maximum);
    ReadCacheIndex(*m_Current, name, true);
    return true;
}

namespace
{
std::atomic<CachingManager*> g_CachingManager{nullptr};
} // namespace

CachingManager& GetCachingManager()
{
    // Never destroyed: loaders on other threads may still release folders at exit.
    static CachingManager* manager = [] {
        CachingManager* created = KavelNew<CachingManager>(kMemFile);
        created->Initialize();
        g_CachingManager.store(created, std::memory_order_release);
        return created;
    }();
    return *manager;
}

void WaitForCachingManagerWorker()
{
    // Never creates the manager: a player that used no cache has no worker.
    if (CachingManager* manager = g_CachingManager.load(std::memory_order_acquire))
        manager->GetCurrentCache().WaitForIndex();
}
