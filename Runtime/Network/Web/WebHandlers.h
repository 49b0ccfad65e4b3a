#pragma once

#include "Runtime/Network/Web/WebRequestCommon.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class AssetBundleLoadFromStreamAsyncOperation;
class Texture2D;

// The pinned handle of a handler's script wrapper, freed with the handler.
class WebScriptWrapperHandle
{
public:
    WebScriptWrapperHandle() = default;
    WebScriptWrapperHandle(const WebScriptWrapperHandle&) = delete;
    WebScriptWrapperHandle& operator=(const WebScriptWrapperHandle&) = delete;
    ~WebScriptWrapperHandle() { Free(); }

    bool IsSet() const { return m_Handle != 0; }
    ScriptingObjectPtr Get() const;
    // Pins the wrapper (none for null) in place of the previous one.
    void Pin(ScriptingObjectPtr wrapper);
    void Free();

private:
    ScriptingGCHandle m_Handle = 0;
};

// Detaches (and unpins) any wrapper, then pins a non-null one and attaches it.
template <class Handler> void AttachHandlerScriptObject(Handler& handler, WebScriptWrapperHandle& handle,
                                                        ScriptingObjectPtr wrapper)
{
    if (handle.IsSet())
    {
        handler.DetachScriptObject();
        handle.Free();
    }
    if (wrapper != nullptr)
    {
        handle.Pin(wrapper);
        handler.AttachScriptObject();
    }
}

// The body source of an exchange. Reference counted (atomic, from 1); the
// last release destroys it. Keeps its script wrapper pinned while attached.
class UploadHandler
{
public:
    // What a read gives when the handler has no data at all.
    static constexpr uint64_t kNoData = 0xFFFFFFFFull;

    UploadHandler() = default;
    UploadHandler(const UploadHandler&) = delete;
    UploadHandler& operator=(const UploadHandler&) = delete;
    virtual ~UploadHandler() = default;

    virtual void DetachScriptObject() {}
    virtual void AttachScriptObject() {}
    virtual void Reset() = 0;
    virtual uint64_t Read(void* destination, uint64_t size, uint64_t count) = 0;
    virtual uint64_t GetRemainingBytes() const = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetBytesSent() const = 0;
    virtual float GetProgress() const = 0;
    virtual void OnBytesSent(uint64_t count) { (void)count; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Detaches (and unpins) any wrapper, then pins a non-null one.
    void SetScriptObject(ScriptingObjectPtr wrapper) { AttachHandlerScriptObject(*this, m_ScriptHandle, wrapper); }
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptHandle.Get(); }
    bool HasScriptHandle() const { return m_ScriptHandle.IsSet(); }

    const std::string& GetContentType() const { return m_ContentType; }
    void SetContentType(const std::string& type) { m_ContentType = type; }

private:
    std::atomic<int32_t> m_RefCount{1};
    WebScriptWrapperHandle m_ScriptHandle;
    std::string m_ContentType;
};

class UploadHandlerRaw : public UploadHandler
{
public:
    UploadHandlerRaw() = default;
    // Copies the bytes when both are given.
    UploadHandlerRaw(const void* bytes, uint64_t length);
    ~UploadHandlerRaw() override;

    void Reset() override { m_Position.store(0, std::memory_order_relaxed); }
    uint64_t Read(void* destination, uint64_t size, uint64_t count) override;
    uint64_t GetRemainingBytes() const override;
    const uint8_t* GetData() const override { return m_Data; }
    uint64_t GetBytesSent() const override { return m_Position.load(std::memory_order_relaxed); }
    float GetProgress() const override;
    uint64_t GetLength() const { return m_Length; }

private:
    uint8_t* m_Data = nullptr;
    uint64_t m_Length = 0;
    // Read on the worker, reported to the main thread.
    std::atomic<uint64_t> m_Position{0};
};

// The response sink of an exchange; filled on the connection's thread.
class DownloadHandler
{
public:
    DownloadHandler() = default;
    DownloadHandler(const DownloadHandler&) = delete;
    DownloadHandler& operator=(const DownloadHandler&) = delete;
    virtual ~DownloadHandler() = default;

    virtual void DetachScriptObject() {}
    virtual void AttachScriptObject() {}
    // The number of bytes accepted.
    virtual uint32_t ReceiveData(const void* bytes, uint32_t length) = 0;
    virtual void ReceiveContentLength(uint64_t length) = 0;
    virtual void OnCompleteContent() = 0;
    virtual const uint8_t* GetData() const = 0;
    virtual uint64_t GetContentLength() const = 0;
    virtual uint64_t GetDataLength() const = 0;
    virtual float GetProgress() const = 0;
    virtual WebRequestErrorCode Prepare() { return kWebErrorOK; }
    virtual void OnAbort() {}
    virtual bool IsDone() const { return m_Done.load(std::memory_order_acquire); }
    virtual bool IsProcessing() const { return false; }

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }
    uint64_t GetReceived() const { return m_Received.load(std::memory_order_acquire); }

    void SetScriptObject(ScriptingObjectPtr wrapper) { AttachHandlerScriptObject(*this, m_ScriptHandle, wrapper); }
    ScriptingObjectPtr GetScriptObject() const { return m_ScriptHandle.Get(); }
    bool HasScriptHandle() const { return m_ScriptHandle.IsSet(); }

protected:
    void SetDone() { m_Done.store(true, std::memory_order_release); }
    void AddReceived(uint64_t count) { m_Received.fetch_add(count, std::memory_order_acq_rel); }

private:
    WebScriptWrapperHandle m_ScriptHandle;
    std::atomic<bool> m_Done{false};
    std::atomic<int32_t> m_RefCount{1};
    std::atomic<uint64_t> m_Received{0};
};

// The growing body of the buffer kinds. An announced length is kept for the
// progress, but reserves at most kMaxReservation: a server cannot make the
// player allocate what it claims, only what it sends.
class DownloadBuffer
{
public:
    static constexpr uint64_t kMaxReservation = 16ull * 1024 * 1024;

    void Append(const void* bytes, uint32_t length);
    void Announce(uint64_t length);
    const uint8_t* Data() const { return m_Bytes.data(); }
    uint64_t Size() const;
    uint64_t Capacity() const;
    uint64_t Announced() const;
    // 1.0 when done; else received over the announced length, or over the
    // capacity when none was announced (0 with no capacity), at most 1.0.
    float Progress(bool done) const;

private:
    mutable std::mutex m_Mutex;
    std::vector<uint8_t> m_Bytes;
    uint64_t m_Announced = 0;
};

class DownloadHandlerBuffer : public DownloadHandler
{
public:
    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override { m_Buffer.Announce(length); }
    void OnCompleteContent() override { SetDone(); }
    const uint8_t* GetData() const override { return m_Buffer.Data(); }
    uint64_t GetContentLength() const override;
    uint64_t GetDataLength() const override { return m_Buffer.Size(); }
    float GetProgress() const override { return m_Buffer.Progress(IsDone()); }
    uint64_t GetCapacity() const { return m_Buffer.Capacity(); }

protected:
    DownloadBuffer m_Buffer;
};

// Decodes the buffered image into a Texture2D when the content is complete.
class DownloadHandlerTexture : public DownloadHandlerBuffer
{
public:
    explicit DownloadHandlerTexture(bool markNonReadable) : m_MarkNonReadable(markNonReadable) {}
    void OnCompleteContent() override;
    Texture2D* GetTexture() const { return m_Texture; }

private:
    Texture2D* m_Texture = nullptr;
    bool m_MarkNonReadable;
};

// Keeps the clip's URL and audio type beside the buffered data.
class DownloadHandlerAudioClip : public DownloadHandlerBuffer
{
public:
    DownloadHandlerAudioClip(const std::string& url, int32_t audioType) : m_Url(url), m_AudioType(audioType) {}
    const std::string& GetUrl() const { return m_Url; }
    int32_t GetAudioType() const { return m_AudioType; }

private:
    std::string m_Url;
    int32_t m_AudioType;
};

// Streams the body into an asset-bundle load as it arrives.
class DownloadHandlerAssetBundle : public DownloadHandler
{
public:
    enum StreamState : int8_t
    {
        kStreamFailed = -1,
        kStreamNotStarted = 0,
        kStreaming = 1,
        kStreamFinished = 2,
    };

    DownloadHandlerAssetBundle(const std::string& url, uint32_t crc);
    DownloadHandlerAssetBundle(const std::string& url, uint64_t hashLow, uint64_t hashHigh, uint32_t crc);
    ~DownloadHandlerAssetBundle() override;

    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t) override {}
    void OnCompleteContent() override;
    const uint8_t* GetData() const override { return nullptr; }
    uint64_t GetContentLength() const override;
    uint64_t GetDataLength() const override { return GetContentLength(); }
    float GetProgress() const override;
    WebRequestErrorCode Prepare() override;
    void OnAbort() override;
    bool IsDone() const override;

    int8_t GetStreamState() const { return m_State.load(std::memory_order_acquire); }
    AssetBundleLoadFromStreamAsyncOperation* GetOperation() const { return m_Operation; }

private:
    void FailStream();

    AssetBundleLoadFromStreamAsyncOperation* m_Operation = nullptr;
    std::atomic<int8_t> m_State{kStreamNotStarted};
};
