#pragma once

#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/Core/Utilities/Hash128.h"
#include "Runtime/Network/Web/TransportiPhone.h"
#include "Runtime/Network/Web/WebHandlers.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

class AssetBundleDownload;
class Object;

// The engine's one-shot HTTP download. Reference counted (atomic, from 1);
// the last release destroys it. A download whose first bytes are an archive
// also feeds an asset-bundle stream as they arrive.
class WWW
{
public:
    enum SecurityPolicy : int32_t
    {
        kSecurityPolicyAllowAccess = 1,
    };
    enum Type : int32_t
    {
        kWWWTypePlain = 1,
        kWWWTypeCached = 2,
    };
    using HeaderMap = std::map<std::string, std::string>;

    // A started download with one reference. A length of -1 or 0 (or no
    // bytes) means no post data.
    static WWW* Create(const char* url, const void* postData, int32_t postLength, const HeaderMap& headers,
                       bool cached = false, const Hash128& cacheHash = Hash128(), uint32_t crc = 0);
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // Readers of the data bracket themselves with Lock/UnlockPartialData.
    virtual const uint8_t* GetData() = 0;
    virtual const uint8_t* GetPartialData() = 0;
    virtual size_t GetSize() = 0;
    virtual size_t GetPartialSize() = 0;
    virtual double GetETA() = 0;
    virtual void LockPartialData() = 0;
    virtual void UnlockPartialData() = 0;
    virtual void Cancel() = 0;
    virtual bool IsDone();
    virtual float GetProgress() = 0;
    virtual float GetUploadProgress() = 0;
    // None while there is no error.
    virtual std::optional<std::string> GetError();
    virtual void SetError(const std::string& error);
    virtual std::string GetUrl() = 0;
    virtual std::string GetResponseHeaders() { return m_ResponseHeaders; }
    virtual bool IsDataComplete() = 0;
    virtual void BlockUntilDone() = 0;
    virtual int32_t GetSecurityPolicy() = 0;
    virtual int32_t GetType() = 0;
    virtual AssetBundleDownload* GetAssetBundleStream() { return m_Stream.load(std::memory_order_acquire); }
    virtual bool IsCached();
    virtual int32_t GetThreadPriority() { return m_ThreadPriority; }
    virtual void SetThreadPriority(int32_t priority);
    virtual Object* GetAudioClip() { return m_AudioClip; }
    virtual void SetAudioClip(Object* clip) { m_AudioClip = clip; }
    virtual bool IsDownloadingDone() = 0;
    virtual ~WWW();
    virtual void FeedAssetBundleStream(bool finished);

    WWW(const WWW&) = delete;
    WWW& operator=(const WWW&) = delete;

protected:
    WWW(bool cached, const Hash128& cacheHash, uint32_t crc);

private:
    std::atomic<AssetBundleDownload*> m_Stream{nullptr};
    // Touched only inside the partial-data bracket.
    bool m_StreamCheckDone = false;
    int32_t m_BytesFed = 0;
    Object* m_AudioClip = nullptr;
    std::string m_Error;
    Mutex m_ErrorMutex;
    bool m_Cached;
    Hash128 m_CacheHash;
    uint32_t m_CRC;
    int32_t m_ThreadPriority = 2;
    std::string m_ResponseHeaders;
    std::atomic<int32_t> m_RefCount{1};
};

class iPhoneWWW;

// The post data of an iPhoneWWW; its progress reports go to the download.
class iPhoneWWWUploadHandler : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* bytes, uint64_t length)
        : UploadHandlerRaw(bytes, length), m_Owner(owner)
    {
    }
    void OnBytesSent(uint64_t count) override;

private:
    iPhoneWWW& m_Owner;
};

// The body of an iPhoneWWW: grows under the download's partial-data lock,
// keeps the time estimate and feeds the asset-bundle stream.
class iPhoneWWWDownloadBuffer : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}
    uint32_t ReceiveData(const void* bytes, uint32_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void OnCompleteContent() override;
    uint64_t GetContentLength() const override { return m_ExpectedContentLength.load(std::memory_order_acquire); }

private:
    iPhoneWWW& m_Owner;
    std::atomic<uint64_t> m_ExpectedContentLength{0};
};

class iPhoneWWW : public WWW
{
public:
    iPhoneWWW(const char* url, const void* postData, int32_t postLength, const HeaderMap& headers, bool cached,
              const Hash128& cacheHash, uint32_t crc);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override { return m_Download->GetData(); }
    const uint8_t* GetPartialData() override { return GetData(); }
    size_t GetSize() override { return static_cast<size_t>(m_Download->GetDataLength()); }
    size_t GetPartialSize() override { return GetSize(); }
    double GetETA() override;
    void LockPartialData() override { m_DataMutex.Lock(); }
    void UnlockPartialData() override { m_DataMutex.Unlock(); }
    void Cancel() override { m_Transport.Abort(); }
    float GetProgress() override;
    float GetUploadProgress() override;
    std::optional<std::string> GetError() override;
    // Written once at construction.
    std::string GetUrl() override { return m_Response.GetUrl(); }
    std::string GetResponseHeaders() override;
    bool IsDataComplete() override { return m_Download->IsDone(); }
    void BlockUntilDone() override;
    int32_t GetSecurityPolicy() override { return kSecurityPolicyAllowAccess; }
    int32_t GetType() override { return kWWWTypePlain; }
    bool IsDownloadingDone() override;
    uint64_t GetExpectedContentLength() const { return m_Download->GetContentLength(); }

    // Started by Create.
    void Start();
    TransportiPhone& GetTransport() { return m_Transport; }
    bool HasUploadHandler() const { return m_Upload != nullptr; }

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    Mutex m_DataMutex;
    iPhoneWWWUploadHandler* m_Upload = nullptr;
    iPhoneWWWDownloadBuffer* m_Download = nullptr;
    StatusHelper m_Response;
    HeaderHelper m_RequestHeaders;
    TransportiPhone m_Transport;
    double m_StartTime;
    std::atomic<double> m_EstimatedSeconds{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_DataArrived{false};
};

// The engine version a request carries in "X-Kavel-Version".
const char* GetWebRequestEngineVersion();

// Resumes the coroutine (resume(behaviour, coroutine)) once the download is
// done, polling in every pass after Update; the poll's cleanup releases the
// download's reference it took and calls cleanup(coroutine).
using WWWResumeFunction = int32_t (*)(Object* behaviour, void* coroutine);
using WWWCleanupFunction = void (*)(void* coroutine);
void WaitForWWWInCoroutine(WWW* www, WWWResumeFunction resume, Object* behaviour, void* coroutine,
                           WWWCleanupFunction cleanup);
// Drops the polls of that coroutine of the behaviour, running their cleanups.
void CancelWWWWaitsOfCoroutine(Object* behaviour, void* coroutine);
