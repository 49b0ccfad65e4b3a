#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class AssetBundleLoadFromStreamAsyncOperation;

// The web download that may own an entry; the entry gives its reference back
// when it is destroyed.
class IAssetBundleDownloadOwner
{
public:
    virtual void Release() = 0;

protected:
    ~IAssetBundleDownloadOwner() = default;
};

// One web download that carries an asset bundle: every received piece is fed
// to a stream load, which converts the bundle into the cache or into memory.
// Reference counted under the list's mutex; a new entry holds no reference.
class AssetBundleDownload
{
public:
    AssetBundleDownload(const char* url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc, int useCache);
    AssetBundleDownload(const AssetBundleDownload&) = delete;
    AssetBundleDownload& operator=(const AssetBundleDownload&) = delete;

    // Entries live in label File memory.
    static void* operator new(size_t size);
    static void operator delete(void* pointer);

    void Retain();
    // The last release unlinks and destroys the entry.
    void Release();

    // On the thread that receives the data.
    void Feed(const void* data, int32_t size, bool last);
    bool IsDone() const;
    bool IsCached() const { return m_Cached.load(std::memory_order_acquire); }
    uint64_t GetArchiveSize() const;
    void SetPriority(int priority);
    // Blocks until all data has arrived, then completes.
    void WaitForCompletion();
    void TryComplete();

    bool IsFailed() const { return m_Failed.load(std::memory_order_acquire); }
    // Empty until the entry has failed.
    std::string GetError() const;
    bool IsCompleted() const { return m_Completed.load(std::memory_order_acquire); }
    bool IsListed() const;
    int32_t GetReferenceCount() const;
    int64_t GetBytesFed() const { return m_BytesFed.load(std::memory_order_acquire); }
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }
    // Hands one reference of the owner to the entry.
    void SetOwner(IAssetBundleDownloadOwner* owner) { m_Owner = owner; }

private:
    friend class AssetBundleDownloadList;
    AssetBundleDownload() = default; // the list's sentinel
    ~AssetBundleDownload();
    void Unlink();

    AssetBundleDownload* m_Previous = nullptr;
    AssetBundleDownload* m_Next = nullptr;
    int32_t m_ReferenceCount = 0;
    std::atomic<int64_t> m_BytesFed{0};
    std::atomic<bool> m_Completed{false};
    std::atomic<bool> m_AllDataReceived{false};
    std::atomic<bool> m_Failed{false};
    std::atomic<bool> m_Cached{false};
    std::string m_Error;
    IAssetBundleDownloadOwner* m_Owner = nullptr;
    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
};

// The process-wide list of entries still receiving or waiting for their
// frame's completion.
class AssetBundleDownloadList
{
public:
    // Main thread, once per frame: completes the entries whose data is all there.
    static void Update();
    // The list head's lifetime, from static initialization to shutdown.
    static void Create();
    // Unlinks the entries still listed; their owners keep their references.
    static void Destroy();

private:
    friend class AssetBundleDownload;
    static void Append(AssetBundleDownload& entry);
};

// The SHA-1 digest of the bytes as 40 lower-case hexadecimal digits.
std::string ComputeSHA1Hex(const void* data, size_t size);
