#pragma once

#include "Runtime/Assets/AsyncOperation.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Network/Web/TransportiPhone.h"
#include "Runtime/Network/Web/WebHandlers.h"
#include "Runtime/Network/Web/WebRequestCommon.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class KavelWebRequestAsyncOperation;

// The redirect rules of a request: at most `limit` redirects (-1: no limit).
struct RedirectHelper
{
    static constexpr int32_t kMaxRedirectLimit = 128;
    int32_t limit = 32;
    int32_t count = 0;

    // 29 above 128 or below the redirects already counted; a negative value
    // means no limit.
    WebRequestErrorCode SetRedirectLimit(int32_t value);
};

// The configurable HTTP request: set up on the main thread, run as one job
// on the "KavelWebRequestJobs" workers, following redirects itself.
// Reference counted (atomic, from 1).
class KavelWebRequest
{
public:
    enum State : int32_t
    {
        kStateNew = 1,
        kStateSent = 2,
        kStateDone = 3,
        kStateError = 4,
    };

    // Null (with an error) while the module is not initialized.
    static KavelWebRequest* Create();
    // 35 unless new; else queues the request's job.
    WebRequestErrorCode Begin();
    void Abort() { m_Transport.Abort(); }
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    // 31 unless new.
    WebRequestErrorCode SetUploadHandler(UploadHandler* handler);
    WebRequestErrorCode SetDownloadHandler(DownloadHandler* handler);
    UploadHandler* GetUploadHandler() const { return m_Upload; }
    DownloadHandler* GetDownloadHandler() const { return m_Download; }

    // Settings, for state 1 (the bindings check it).
    void SetUrl(const std::string& url) { m_Url = url; }
    const std::string& GetUrl() const { return m_Url; }
    void SetMethod(int32_t method) { m_Method = method; }
    int32_t GetMethod() const { return m_Method; }
    void SetCustomMethod(const std::string& method) { m_CustomMethod = method; }
    const std::string& GetCustomMethod() const { return m_CustomMethod; }
    void SetChunkedTransfer(bool chunked) { m_ChunkedTransfer = chunked; }
    bool GetChunkedTransfer() const { return m_ChunkedTransfer; }
    void SetUseHttpContinue(bool use) { m_UseHttpContinue = use; }
    bool GetUseHttpContinue() const { return m_UseHttpContinue; }
    RedirectHelper& GetRedirects() { return m_Redirects; }
    HeaderHelper& GetRequestHeaders() { return m_RequestHeaders; }
    void SetAsyncOperation(KavelWebRequestAsyncOperation* operation) { m_AsyncOperation = operation; }

    int32_t GetState() const { return m_State.load(std::memory_order_acquire); }
    WebRequestErrorCode GetResultCode() const { return m_ResultCode.load(std::memory_order_acquire); }
    bool IsDone() const { return GetState() >= kStateDone; }

    // Readings, safe from any thread while the job runs.
    int64_t GetResponseCode() const;
    std::optional<std::string> GetResponseHeader(const std::string& name) const;
    std::optional<std::vector<std::string>> GetResponseHeaderNames() const;
    float GetUploadProgress() const;
    float GetDownloadProgress() const;
    uint64_t GetBytesUploaded() const;
    uint64_t GetBytesDownloaded() const;
    const char* GetError() const;
    size_t GetResponseCount() const;
    TransportiPhone& GetTransport() { return m_Transport; }

    KavelWebRequest();
    ~KavelWebRequest();
    KavelWebRequest(const KavelWebRequest&) = delete;
    KavelWebRequest& operator=(const KavelWebRequest&) = delete;

    // The request's job on a worker.
    static void RunJob(void* request);

private:
    WebRequestErrorCode Prepare();
    WebRequestErrorCode StartTransfer();
    WebRequestErrorCode FollowResponse();
    void Finish();
    void StoreResult(WebRequestErrorCode code) { m_ResultCode.store(code, std::memory_order_release); }
    bool LastResponseIsFinal() const;

    std::atomic<int32_t> m_RefCount{1};
    TransportiPhone m_Transport;
    RedirectHelper m_Redirects;
    HeaderHelper m_RequestHeaders;
    // One record per attempt; a deque keeps the transport's record in place.
    // Guarded by the transport's response mutex.
    std::deque<StatusHelper> m_Responses;
    DownloadHandler* m_Download = nullptr;
    UploadHandler* m_Upload = nullptr;
    std::string m_Url;
    int32_t m_Method = TransportiPhone::kGET;
    std::string m_CustomMethod;
    std::atomic<WebRequestErrorCode> m_ResultCode{kWebErrorOK};
    std::atomic<int32_t> m_State{kStateNew};
    KavelWebRequestAsyncOperation* m_AsyncOperation = nullptr;
    bool m_ChunkedTransfer = true;
    bool m_UseHttpContinue = true;
    JobFence m_JobFence;
};

// What a script awaits for a request: done once the request is.
class KavelWebRequestAsyncOperation : public AsyncOperation
{
public:
    // Takes one reference of the request.
    explicit KavelWebRequestAsyncOperation(KavelWebRequest& request);
    ~KavelWebRequestAsyncOperation() override;
    bool IsDone() override { return m_Request->IsDone(); }
    float GetProgress() override;
    KavelWebRequest& GetRequest() { return *m_Request; }

private:
    KavelWebRequest* m_Request;
};

// The web request module: its initializer, the job queue creator (run when
// engine graphics are up, or by the first Begin before that) and cleanup.
void InitializeWebRequestModule();
void CleanupWebRequestModule();
void CreateWebRequestJobQueue();
bool IsWebRequestModuleInitialized();
bool HasWebRequestJobQueue();
// The live requests.
size_t GetWebRequestRegistryCount();
