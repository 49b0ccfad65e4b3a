/*
 * Turns bundle bytes that arrive in pieces into an opened archive on disk or in memory. Feed
 * creates a converter when none exists and pushes data through it; the converter calls back into
 * OnHeaderRead, which picks a cache or memory folder and opens the output there, and into
 * OnDirectoryRead, which refuses archives without serialized files. Finish then compares the CRC,
 * moves a cached folder into place and opens the result. An entry name left empty or cleared
 * switches the cache steps off, and the first error code set stays, so later general codes change
 * nothing.
 */
#include "Runtime/Assets/AssetBundleLoadFromStream.h"

#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Archive/Compressor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/FolderFunctions.h"

#include <algorithm>

namespace
{
constexpr const char* kStreamLoadDefaultFolderName = "KavelAssetBundle";
constexpr int kStreamLoadFolderAttempts = 100;
constexpr uint32_t kStreamLoadLockOpenBehaviour = 1;

void StreamLoadWarning(const std::string& message)
{
    LogMessage(message.c_str(), 0, "", __LINE__, kLogModeWarningWithLocation);
}

// The memory folder is named after the bundle's first node, which comes from
// the downloaded data: only its last path component is used, so that the name
// cannot lead out of "mem:/".
std::string StreamLoadMemoryFolderName(const std::vector<ArchiveNode>* directory)
{
    if (directory == nullptr || directory->empty())
        return kStreamLoadDefaultFolderName;
    const std::string& path = directory->front().path;
    const size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // A path such as "a/b/" leaves an empty name, while "a/b" gives "b"; a colon is refused
    // because it could form another prefix like the "mem:" put in front.
    if (name.empty() || name == "." || name == ".." || name.find(':') != std::string::npos)
        return kStreamLoadDefaultFolderName;
    return name;
}
} // namespace

AssetBundleLoadFromStreamAsyncOperation::AssetBundleLoadFromStreamAsyncOperation(const std::string& path)
    : AssetBundleLoadFromAsyncOperation(path)
{
}

// The converter goes first because it has this object as its listener, and its output lies in the
// folder that the lock file guards.
AssetBundleLoadFromStreamAsyncOperation::~AssetBundleLoadFromStreamAsyncOperation()
{
    DeleteConverter();
    m_LockFile.Close();
}

void AssetBundleLoadFromStreamAsyncOperation::DeleteConverter()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    KavelDelete(m_Converter, kMemFile);
    m_Converter = nullptr;
}

bool AssetBundleLoadFromStreamAsyncOperation::TryLoadFromCache()
{
    if (m_CacheEntryName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string folder = cache.GetFolder(m_CacheEntryName, 0);
    if (folder.empty())
        return false;
    std::vector<std::string> names;
    int64_t time = 0;
    if (!ReadFolderInfo(folder, &time, &names))
    {
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    const int64_t now = GetCachingTimeNow();
    WriteFolderInfo(folder, names, now);
    cache.UpdateFolderTime(folder, now);
    // A stale entry must leave the operation free to download: its CRC is
    // compared here, where a mismatch sets no result.
    const uint32_t expected = GetCRC();
    // With the CRC at 0, OpenArchive has nothing to compare and so cannot set a mismatch result,
    // which would make Feed refuse the download. After a success it stays 0, since the data has
    // been compared here.
    SetCRC(0);
    const bool opened = OpenArchive(JoinPath(folder, "__data")) == 0;
    if (!opened || (expected != 0 && ComputeArchiveCRC() != expected))
    {
        // The archive is released before its folder is deleted, and the expected CRC is put back
        // so that Finish can hold the downloaded data against it.
        ReleaseArchive();
        SetCRC(expected);
        DeleteFileOrDirectory(folder.c_str());
        return false;
    }
    cache.MarkFolderInUse(folder);
    SetDataFolder(folder, true);
    return true;
}

// A null or empty piece still creates the converter and refreshes the progress, but processes
// nothing.
bool AssetBundleLoadFromStreamAsyncOperation::Feed(const void* data, uint64_t size)
{
    if (GetResult() != kAssetBundleLoadResultNone || GetArchive() != nullptr)
        return false;
    ArchiveStorageConverter* converter = nullptr;
    {
        // Held only while the pointer is created and read, so that a priority change need not wait
        // for a long ProcessData call.
        Mutex::AutoLock lock(m_ConverterMutex);
        if (m_Converter == nullptr)
        {
            m_Converter = KavelNew<ArchiveStorageConverter>(kMemFile, this, m_ThreadedConversion);
            m_Converter->SetThreadPriority(ThreadPriority(std::clamp(GetPriority(), 0, 4)));
        }
        converter = m_Converter;
    }
    // Only this thread deletes the converter, so it stays valid unlocked.
    if (data != nullptr && size != 0 && converter->ProcessData(data, size) < 0)
    {
        SetResult(kAssetBundleLoadResultDecompressFailed);
        return false;
    }
    m_ConversionProgress.store(converter->GetProgress(), std::memory_order_release);
    return true;
}

// After a success the archive is open, so a further call returns false. Without an earlier Feed
// there is no converter, and the load ends as a decompression failure.
bool AssetBundleLoadFromStreamAsyncOperation::Finish()
{
    if (GetResult() != kAssetBundleLoadResultNone || GetArchive() != nullptr)
        return false;
    bool ok = false;
    uint32_t crc = 0;
    {
        Mutex::AutoLock lock(m_ConverterMutex);
        ok = m_Converter != nullptr && m_Converter->Finish(crc);
    }
    DeleteConverter();
    // A computed CRC of 0 skips the comparison here and leaves the expected value set, so that
    // OpenArchive makes the check instead.
    if (ok && GetCRC() != 0 && crc != 0)
    {
        if (GetCRC() != crc)
        {
            const std::string message =
                FormatString("CRC Mismatch. Provided %x, calculated %x from data. Will not load AssetBundle '%s'",
                             GetCRC(), crc, GetPath().c_str());
            SetResult(kAssetBundleLoadResultInvalidCRC, message.c_str());
            ok = false;
        }
        else
            SetCRC(0); // checked here: the open need not read it all again
    }
    // The order matters: StoreInCache changes the data folder from the temporary one to the final
    // one, and only then is the path for OpenArchive built.
    ok = ok && StoreInCache() && OpenArchive(JoinPath(GetDataFolder(), "__data")) == 0;
    if (ok)
    {
        m_ConversionProgress.store(1.0f, std::memory_order_release);
        return true;
    }
    // A CRC or cache code set before is kept; this one takes effect only when there was none.
    SetResult(kAssetBundleLoadResultDecompressFailed);
    return false;
}

uint64_t AssetBundleLoadFromStreamAsyncOperation::GetArchiveSize()
{
    Mutex::AutoLock lock(m_ConverterMutex);
    return m_Converter != nullptr ? m_Converter->GetArchiveSize() : 0;
}

// Conversion counts for nine tenths and the base operation for one tenth: a conversion at 0.5 with
// the base at 0 gives 0.45. A known bundle instance id overrides both with 1.
float AssetBundleLoadFromStreamAsyncOperation::GetProgress()
{
    if (GetAssetBundleInstanceID() != 0)
        return 1.0f;
    return m_ConversionProgress.load(std::memory_order_acquire) * 0.9f +
           AssetBundleLoadFromAsyncOperation::GetProgress() * 0.1f;
}

void AssetBundleLoadFromStreamAsyncOperation::SetPriority(int32_t priority)
{
    AssetBundleLoadFromAsyncOperation::SetPriority(priority);
    Mutex::AutoLock lock(m_ConverterMutex);
    if (m_Converter != nullptr)
        m_Converter->SetThreadPriority(ThreadPriority(std::clamp(priority, 0, 4)));
}

bool AssetBundleLoadFromStreamAsyncOperation::OnHeaderRead(ArchiveStorageConverter& converter, ArchiveStorageReader&)
{
    // The cache is tried first; when it is off, full or unwritable, the memory folder takes over,
    // and only the failure of both ends the load here.
    if (!PrepareCacheFolder(converter) && !PrepareMemoryFolder(converter))
    {
        SetResult(kAssetBundleLoadResultCacheInitFailed);
        return false;
    }
    const std::string& folder = GetDataFolder();
    SetFileFlags(folder.c_str(), 3, 3);
    if (!m_LockFile.Open(JoinPath(folder, "__lock").c_str(), kFilePermissionWrite, kStreamLoadLockOpenBehaviour))
    {
        SetResult(kAssetBundleLoadResultCacheInitFailed);
        return false;
    }
    // Keeps eviction and the start-up clean-up away; not every file system locks.
    m_LockFile.Lock(kFileLockExclusive);
    const uint32_t compression = GetCachingManager().GetCompression() ? kCompressionLz4 : kCompressionNone;
    if (!converter.OpenOutputArchive(JoinPath(folder, "__data").c_str(), compression, kOutputChunkSize))
    {
        SetResult(kAssetBundleLoadResultDecompressFailed);
        return false;
    }
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::OnDirectoryRead(ArchiveStorageConverter&, ArchiveStorageReader& reader)
{
    if (HasSerializedFiles(reader))
        return true;
    SetResult(kAssetBundleLoadResultNotAnAssetBundle);
    return false;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareCacheFolder(ArchiveStorageConverter& converter)
{
    if (m_CacheEntryName.empty())
        return false;
    Cache& cache = GetCachingManager().GetCurrentCache();
    const std::string destination = cache.GetFolder(m_CacheEntryName, 0);
    // An old entry under this name has to go now, because StoreInCache later moves the new folder
    // to the same place.
    if (DirectoryExists(destination.c_str()) && !DeleteFileOrDirectory(destination.c_str()))
    {
        StreamLoadWarning(FormatString("Couldn't remove existing cached file '%s'.", destination.c_str()));
        return false;
    }
    const uint64_t needed = converter.GetExpectedOutputSize();
    const int64_t maximum = cache.GetMaximum();
    const int64_t used = cache.GetUsed();
    // Compared before subtracting, as a negative difference would turn into a huge unsigned value:
    // with a maximum of 100 and 130 used, available is 0, and a bundle of 50 then asks FreeSpace
    // for the full 50.
    const uint64_t available = maximum > used ? uint64_t(maximum - used) : 0;
    if (needed > available && !cache.FreeSpace(int64_t(std::min<uint64_t>(needed, uint64_t(kCacheUnlimitedBytes)))))
    {
        StreamLoadWarning("Not enough space in cache to write file.");
        return false;
    }
    // The output goes to a temporary folder first, so that a load broken off halfway leaves no
    // entry under the final name.
    const std::string temporary = GetCachingTempFolder();
    if (temporary.empty() || !CreateDirectory(temporary.c_str()))
    {
        StreamLoadWarning(FormatString("Couldn't create temporary cache directory '%s'!", temporary.c_str()));
        return false;
    }
    SetDataFolder(temporary, true);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::PrepareMemoryFolder(ArchiveStorageConverter& converter)
{
    // Dropping the entry name makes StoreInCache return at once, so the bundle stays in this
    // folder and Finish opens it here.
    m_CacheEntryName.clear();
    GetFileSystem()->MountMemoryFileSystem();
    const std::string folder = CreateUniqueTempFolder(
        std::string("mem:/") + StreamLoadMemoryFolderName(converter.GetDirectory()), kStreamLoadFolderAttempts);
    if (folder.empty())
        return false;
    SetDataFolder(folder, false);
    return true;
}

bool AssetBundleLoadFromStreamAsyncOperation::StoreInCache()
{
    if (m_CacheEntryName.empty())
        return true;
    const std::string source = GetDataFolder();
    const uint32_t infoSize = WriteFolderInfo(source, {"__data"}, GetCachingTimeNow());
    if (infoSize == 0)
    {
        SetResult(kAssetBundleLoadResultCacheInitFailed,
                  FormatString("Couldn't write cache header file when caching AssetBundle '%s'.", GetPath().c_str())
                      .c_str());
        return false;
    }
    const uint64_t dataSize = GetFileLength(JoinPath(source, "__data").c_str());
    // The lock file is released, closed and deleted before the move: it guards the temporary
    // folder, and would otherwise travel into the cache entry.
    m_LockFile.Lock(kFileLockUnlock);
    m_LockFile.Close();
    DeleteFileOrDirectory(JoinPath(source, "__lock").c_str());

    Cache& cache = GetCachingManager().GetCurrentCache();
    if (cache.GetFolder("", kCachingFolderCreate).empty())
    {
        SetResult(kAssetBundleLoadResultCacheInitFailed,
                  FormatString("Couldn't create cache folder '%s' when caching AssetBundle '%s'.", source.c_str(),
                               GetPath().c_str())
                      .c_str());
        return false;
    }
    const std::string destination = cache.GetFolder(m_CacheEntryName, 0);
    if (!MoveCacheFolder(source, destination))
    {
        SetResult(kAssetBundleLoadResultCacheInitFailed,
                  FormatString("Couldn't move cache data '%s' into place '%s' when caching AssetBundle '%s'.",
                               source.c_str(), destination.c_str(), GetPath().c_str())
                      .c_str());
        return false;
    }
    SetExcludedFromBackup(JoinPath(destination, "__data").c_str(), true);
    // Marked and counted only after the move, when the folder exists under its final name; the
    // data folder then follows so that Finish opens the moved file.
    cache.MarkFolderInUse(destination);
    cache.AddFolder(destination, int64_t(uint32_t(infoSize + dataSize)));
    SetDataFolder(destination, true);
    return true;
}
