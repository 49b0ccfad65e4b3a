#pragma once

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Threads/Mutex.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

class ArchiveStorageReader;

// Result of an asset-bundle load; each code has one standard message naming
// the bundle.
enum AssetBundleLoadResult : int32_t
{
    kAssetBundleLoadResultNone = 0,
    kAssetBundleLoadResultCancelled = 1,
    kAssetBundleLoadResultInvalidCRC = 2,
    kAssetBundleLoadResultCacheInitFailed = 3,
    kAssetBundleLoadResultNotAnAssetBundle = 4,
    kAssetBundleLoadResultNoSerializedData = 5,
    kAssetBundleLoadResultIncompatible = 6,
    kAssetBundleLoadResultAlreadyLoaded = 7,
    kAssetBundleLoadResultReadFailed = 8,
    kAssetBundleLoadResultDecompressFailed = 9,
};

// The compatibility checks a load runs (a set of these bits).
enum AssetBundleCompatibilityCheck : uint32_t
{
    kCompatibilityCheckTypeTree = 1,
    kCompatibilityCheckRuntimeVersion = 2,
    kCompatibilityCheckClassVersion = 4,
};

// Turns an opened bundle archive into a loaded AssetBundle: CRC check of the
// uncompressed data (any thread), then on the main thread the mount under
// "archive:/", the serialized files opened in the persistent manager, the
// compatibility checks, and the bundle object found or created and
// registered. A new operation holds two references; each holder releases one.
class AssetBundleLoadFromAsyncOperation : public PreloadManagerOperation
{
public:
    explicit AssetBundleLoadFromAsyncOperation(const std::string& path);
    ~AssetBundleLoadFromAsyncOperation() override;

    bool IsDone() override;
    bool GetAllowSceneActivation() override { return true; }
    void SetAllowSceneActivation(bool) override {}
    void RunOnLoadingThread() override {}
    bool ReadyToFinish(int32_t) override { return true; }
    void FinishOnMainThread() override;
    bool MustCompleteNextFrame() override { return false; }
    bool AllowLoadingThreadToContinue() override { return true; }

    // 0 opened and CRC correct; 1 the archive must be converted first
    // (directory not read, or streamed compressed blocks); -1 failure.
    int OpenArchive(const std::string& path, uint64_t startOffset = 0);
    // True without a CRC to check; false (with the result set) on a mismatch.
    bool CheckCRC();
    // CRC-32 of the opened archive's uncompressed data; sets no result.
    uint32_t ComputeArchiveCRC();
    void ReleaseArchive();
    static bool HasSerializedFiles(const ArchiveStorageReader& archive);

    // Main thread.
    bool MountAndLoad();
    bool CreateAssetBundle(const std::vector<std::string>& paths);

    // The first non-zero code wins; later codes and messages are dropped.
    void SetResult(AssetBundleLoadResult result, const char* message = nullptr);
    AssetBundleLoadResult GetResult() const
    {
        return static_cast<AssetBundleLoadResult>(m_Result.load(std::memory_order_acquire));
    }
    std::string GetErrorMessage();
    std::string FormatErrorMessage(int32_t result) const;
    // Logs the message as an error, except for codes 0 and 1.
    void LogError();

    InstanceID GetAssetBundleInstanceID() const { return m_AssetBundleInstanceID.load(std::memory_order_acquire); }
    const std::string& GetPath() const { return m_Path; }
    ArchiveStorageReader* GetArchive() const { return m_ArchiveStorage; }

    // Set by the creator before the archive is opened.
    void SetCRC(uint32_t crc) { m_CRC = crc; }
    uint32_t GetCRC() const { return m_CRC; }
    const std::string& GetDataFolder() const { return m_DataFolder; }
    void SetDataFolder(const std::string& folder, bool inCache)
    {
        m_DataFolder = folder;
        m_DataFolderInCache = inCache;
    }
    // Scripts read and write this without a lock.
    uint32_t GetCompatibilityChecks() const { return m_CompatibilityChecks.load(std::memory_order_relaxed); }
    void SetCompatibilityChecks(uint32_t checks) { m_CompatibilityChecks.store(checks, std::memory_order_relaxed); }

private:
    // Under the persistent manager's lock; false with the result set.
    bool OpenSerializedFiles(const std::vector<std::string>& paths);

    std::string m_DataFolder;
    bool m_DataFolderInCache = false;
    ArchiveStorageReader* m_ArchiveStorage = nullptr;
    std::atomic<InstanceID> m_AssetBundleInstanceID{0};
    uint32_t m_CRC = 0;
    std::atomic<int32_t> m_Result{kAssetBundleLoadResultNone};
    std::string m_ErrorMessage;
    Mutex m_ErrorMutex;
    std::string m_Path;
    std::atomic<uint32_t> m_CompatibilityChecks{kCompatibilityCheckTypeTree | kCompatibilityCheckRuntimeVersion};
};
