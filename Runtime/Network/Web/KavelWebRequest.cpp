/*
 * Runs web requests as jobs on a shared worker queue and follows redirects between transfers.
 * Begin marks a request as sent and schedules RunJob, which prepares it, then alternates
 * StartTransfer and FollowResponse until an error or a final status, and lets Finish publish the
 * end state and hand the async operation to the main thread. Each attempt appends a response
 * record, guarded by the transport's response mutex, so other threads can read results meanwhile.
 * The module state holds the queue and a registry of live requests, each under its own mutex, and
 * must be initialized before Create.
 */
#include "Runtime/Network/Web/KavelWebRequest.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Jobs/BackgroundJobQueue.h"
#include "Runtime/Core/Jobs/JobQueue.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Network/Web/WWW.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace
{
struct WebRequestModuleState
{
    std::atomic<bool> initialized{false};
    std::mutex queueMutex;
    JobQueue* queue = nullptr;
    std::mutex registryMutex;
    std::vector<KavelWebRequest*> registry;
};

// A function-local static is built on first use, and thread-safely, so callers need not care about
// the order of static initialization.
WebRequestModuleState& WebRequestModule()
{
    static WebRequestModuleState state;
    return state;
}

JobQueue& WebRequestJobQueue()
{
    // Creation takes the queue mutex itself, so it has to finish before the lock below: std::mutex
    // is not recursive.
    CreateWebRequestJobQueue();
    std::lock_guard<std::mutex> lock(WebRequestModule().queueMutex);
    return *WebRequestModule().queue;
}

// Only a web URL may be followed: a server must not send the request to a
// local file (or any other scheme) through its Location header.
bool IsWebRedirectTarget(const std::string& url)
{
    const size_t colon = url.find(':');
    if (colon == std::string::npos)
        return false;
    std::string scheme = url.substr(0, colon);
    for (char& c : scheme)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return scheme == "http" || scheme == "https";
}

// On the main thread: resumes what waits for the operation, then lets go of it.
void CompleteWebRequestOperation(void* operation)
{
    auto* op = static_cast<KavelWebRequestAsyncOperation*>(operation);
    op->InvokeCoroutine();
    op->Release();
}
} // namespace

// ---- Module -------------------------------------------------------------------

void CreateWebRequestJobQueue()
{
    WebRequestModuleState& module = WebRequestModule();
    std::lock_guard<std::mutex> lock(module.queueMutex);
    // Both the graphics callback and the first Begin can get here; whichever comes second finds
    // the queue and leaves it.
    if (module.queue != nullptr)
        return;
    module.queue = KavelNew<JobQueue>(kMemWebRequest, 16, size_t(32 * 1024), -1, 2, "KavelWebRequestJobs",
                                      "Worker Thread");
    module.queue->SetWorkerPriority(kNormalPriority);
}

bool HasWebRequestJobQueue()
{
    std::lock_guard<std::mutex> lock(WebRequestModule().queueMutex);
    return WebRequestModule().queue != nullptr;
}

void InitializeWebRequestModule()
{
    WebRequestModuleState& module = WebRequestModule();
    if (module.initialized.load())
        return;
    GlobalCallbacks::Get().initializedEngineGraphics.Register(&CreateWebRequestJobQueue);
    module.initialized.store(true);
}

void CleanupWebRequestModule()
{
    WebRequestModuleState& module = WebRequestModule();
    if (!module.initialized.load())
        return;
    {
        // Abort is fine under this lock because it drops no reference. Releasing a last reference
        // here would deadlock, as the destructor takes the same mutex.
        std::lock_guard<std::mutex> lock(module.registryMutex);
        for (KavelWebRequest* request : module.registry)
            if (request->GetState() == KavelWebRequest::kStateSent)
                request->Abort();
    }
    GlobalCallbacks::Get().initializedEngineGraphics.Unregister(&CreateWebRequestJobQueue);
    // The pointer is taken out under the lock but the queue is shut down outside it, so other
    // users of the mutex are not held up while jobs finish.
    JobQueue* queue = nullptr;
    {
        std::lock_guard<std::mutex> lock(module.queueMutex);
        queue = module.queue;
        module.queue = nullptr;
    }
    if (queue != nullptr)
    {
        queue->Shutdown(JobQueue::kShutdownWhenIdle);
        KavelDelete(queue, kMemWebRequest);
    }
    module.initialized.store(false);
}

bool IsWebRequestModuleInitialized()
{
    return WebRequestModule().initialized.load();
}

size_t GetWebRequestRegistryCount()
{
    std::lock_guard<std::mutex> lock(WebRequestModule().registryMutex);
    return WebRequestModule().registry.size();
}

// ---- Redirects ------------------------------------------------------------------

WebRequestErrorCode RedirectHelper::SetRedirectLimit(int32_t value)
{
    // The unsigned comparison lets negative values through: -3 becomes a huge number that no count
    // exceeds, and is stored as -1. With 6 redirects counted, a limit of 5 is refused and 6 is
    // accepted.
    if (value > kMaxRedirectLimit || static_cast<uint32_t>(count) > static_cast<uint32_t>(value))
        return kWebErrorRedirectLimitInvalid;
    limit = value < 0 ? -1 : value;
    return kWebErrorOK;
}

// ---- Request --------------------------------------------------------------------

KavelWebRequest::KavelWebRequest()
{
    std::lock_guard<std::mutex> lock(WebRequestModule().registryMutex);
    WebRequestModule().registry.push_back(this);
}

KavelWebRequest::~KavelWebRequest()
{
    {
        std::lock_guard<std::mutex> lock(WebRequestModule().registryMutex);
        auto& registry = WebRequestModule().registry;
        registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
    }
    if (m_Upload != nullptr)
        m_Upload->Release();
    if (m_Download != nullptr)
        m_Download->Release();
}

KavelWebRequest* KavelWebRequest::Create()
{
    if (!IsWebRequestModuleInitialized())
    {
        LogMessage("Cannot create web request without initializing the system", 0, __FILE__, __LINE__, kLogModeError);
        return nullptr;
    }
    return KavelNew<KavelWebRequest>(kMemWebRequest);
}

void KavelWebRequest::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The acquire-release order makes writes by earlier holders visible to the thread that
    // deletes.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    m_Transport.Abort();
    KavelDelete(this, kMemWebRequest);
}

WebRequestErrorCode KavelWebRequest::SetUploadHandler(UploadHandler* handler)
{
    // The job reads the handler pointers without a lock, which holds only because they cannot
    // change once the request is sent. The request keeps its own reference until it is replaced or
    // destroyed.
    if (GetState() != kStateNew)
        return kWebErrorCannotModifyRequest;
    if (m_Upload != nullptr)
        m_Upload->Release();
    m_Upload = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

WebRequestErrorCode KavelWebRequest::SetDownloadHandler(DownloadHandler* handler)
{
    if (GetState() != kStateNew)
        return kWebErrorCannotModifyRequest;
    if (m_Download != nullptr)
        m_Download->Release();
    m_Download = handler;
    if (handler != nullptr)
        handler->Retain();
    return kWebErrorOK;
}

WebRequestErrorCode KavelWebRequest::Begin()
{
    if (GetState() != kStateNew)
        return kWebErrorAlreadySent;
    // The state changes before the job is scheduled, so the setters already refuse when a worker
    // starts reading the settings.
    m_State.store(kStateSent, std::memory_order_release);
    // This reference belongs to the job and is dropped at the end of RunJob, so the caller may
    // release its own right after Begin.
    Retain();
    // Before engine graphics the queue may not exist yet: the exception
    // reporter can post that early.
    WebRequestJobQueue().ScheduleJob(m_JobFence, &KavelWebRequest::RunJob, this, JobFence(), 0);
    return kWebErrorOK;
}

void KavelWebRequest::RunJob(void* data)
{
    auto* request = static_cast<KavelWebRequest*>(data);
    WebRequestErrorCode code = request->Prepare();
    // For a 302 followed by a 200: the first transfer runs, FollowResponse swaps the URL, the 302
    // record is not final, so a second transfer runs; its record is final and the next round
    // stops. A failed Prepare leaves on the first round without any transfer.
    for (;;)
    {
        request->StoreResult(code);
        if (code != kWebErrorOK)
            break;
        if (request->LastResponseIsFinal())
            break;
        code = request->StartTransfer();
        request->StoreResult(code);
        // Plain success and kWebErrorOKCached both go on to the response; anything above is an
        // error and ends the job.
        if (code > kWebErrorOKCached)
            break;
        code = request->FollowResponse();
    }
    request->Finish();
    // This may delete the request, so nothing may touch it afterwards.
    request->Release();
}

bool KavelWebRequest::LastResponseIsFinal() const
{
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    return !m_Responses.empty() && m_Responses.back().IsFinalStatus();
}

WebRequestErrorCode KavelWebRequest::Prepare()
{
    if (m_Upload != nullptr)
    {
        m_Upload->Reset();
        // A content type set by the caller wins; the handler's own comes next, and the generic
        // binary type is the last resort.
        if (!m_RequestHeaders.GetHeader("Content-Type"))
        {
            const std::string& type = m_Upload->GetContentType();
            (void)m_RequestHeaders.SetHeader("Content-Type", type.empty() ? "application/octet-stream" : type);
        }
    }
    m_RequestHeaders.SetHeaderUnchecked("X-Kavel-Version", GetWebRequestEngineVersion());
    if (m_Download != nullptr)
    {
        const WebRequestErrorCode prepared = m_Download->Prepare();
        if (prepared != kWebErrorOK)
            return prepared;
    }
    // An error the transport already holds ends the job before the first transfer.
    return m_Transport.GetResultCode();
}

WebRequestErrorCode KavelWebRequest::StartTransfer()
{
    // Reset for each attempt, as a redirect sends through the same handler again.
    if (m_Upload != nullptr)
        m_Upload->Reset();
    StatusHelper* record = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
        m_Responses.emplace_back();
        // The pointer is used after the lock is gone, which works because growing a deque at its
        // end does not move its elements.
        record = &m_Responses.back();
    }
    return m_Transport.Begin(m_Url, 0, m_Method, m_CustomMethod, m_ChunkedTransfer, m_UseHttpContinue,
                             &m_RequestHeaders, m_Upload, m_Download, record, true);
}

WebRequestErrorCode KavelWebRequest::FollowResponse()
{
    const int64_t code = m_Transport.GetResponseCode();
    bool redirect = false;
    std::optional<std::string> location;
    {
        // The lock covers only the record: keeping it through the wait at the end would block
        // every reader for the length of the transfer.
        std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
        StatusHelper& last = m_Responses.back();
        last.SetStatusCode(code);
        redirect = last.IsRedirectStatus();
        if (redirect)
            location = last.GetResponseHeaders().GetHeader("Location");
    }
    if (redirect)
    {
        ++m_Redirects.count;
        // The count goes up first, so a limit of 2 allows two redirects and fails on the third,
        // and a limit of 0 fails on the first.
        if (m_Redirects.limit != -1 && m_Redirects.count > m_Redirects.limit)
            return kWebErrorRedirectLimitExceeded;
        if (!location || !IsWebRedirectTarget(*location))
            return kWebErrorInvalidRedirect;
        // The platform layer has made it absolute.
        m_Url = *location;
        // Only these two codes turn the next attempt into a GET; after a 307, for example, the
        // method stays as it was.
        if (code == 302 || code == 303)
        {
            m_Method = TransportiPhone::kGET;
            if (m_Download == nullptr)
                LogMessage(FormatString("Redirect to %s expects a GET, but DownloadHandler is not set", m_Url.c_str())
                               .c_str(),
                           0, __FILE__, __LINE__, kLogModeWarningWithLocation);
        }
    }
    // Redirects wait here too, so that the current transfer has ended before the loop begins
    // another on the same transport.
    return m_Transport.WaitForResult();
}

void KavelWebRequest::Finish()
{
    const WebRequestErrorCode result = GetResultCode();
    if (result < kWebErrorUnknown)
        m_Transport.CancelConnection();
    m_Transport.ReleaseConnection();
    if (m_Download != nullptr)
    {
        // The handler may still be working on received data, so this worker polls every 10 ms
        // before telling it that the content is complete or aborted.
        while (m_Download->IsProcessing())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (result >= kWebErrorUnknown)
            m_Download->OnAbort();
        else
            m_Download->OnCompleteContent();
    }
    // Stored after the handler has been told, so whoever sees the request as done also finds the
    // download completed. It also precedes the callback below, whose script code expects a
    // finished request.
    m_State.store(result < kWebErrorUnknown ? kStateDone : kStateError, std::memory_order_release);
    if (KavelWebRequestAsyncOperation* operation = m_AsyncOperation)
    {
        m_AsyncOperation = nullptr;
        // Its completion resumes script code, so it runs on the main thread.
        GetBackgroundJobQueue().ScheduleMainThreadCallback(&CompleteWebRequestOperation, operation);
    }
}

int64_t KavelWebRequest::GetResponseCode() const
{
    // -1 means not done yet; 0 means done without any attempt, for example when Prepare failed.
    if (!IsDone())
        return -1;
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    return m_Responses.empty() ? 0 : m_Responses.back().GetStatusCode();
}

std::optional<std::string> KavelWebRequest::GetResponseHeader(const std::string& name) const
{
    // Unlike the code and the name list, this can be read before the request is done, and then
    // shows the latest attempt, which may be a redirect.
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    if (m_Responses.empty())
        return std::nullopt;
    return m_Responses.back().GetResponseHeaders().GetHeader(name);
}

std::optional<std::vector<std::string>> KavelWebRequest::GetResponseHeaderNames() const
{
    if (!IsDone())
        return std::nullopt;
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    if (m_Responses.empty() || m_Responses.back().GetResponseHeaders().IsEmpty())
        return std::nullopt;
    return m_Responses.back().GetResponseHeaders().GetHeaderNames();
}

size_t KavelWebRequest::GetResponseCount() const
{
    std::lock_guard<std::mutex> lock(m_Transport.GetResponseMutex());
    return m_Responses.size();
}

float KavelWebRequest::GetUploadProgress() const
{
    const int32_t state = GetState();
    if (state == kStateNew)
        return -1.0f;
    // Done and failed requests both report 1, so progress alone does not tell success.
    if (state != kStateSent)
        return 1.0f;
    return m_Upload != nullptr ? m_Upload->GetProgress() : 0.0f;
}

float KavelWebRequest::GetDownloadProgress() const
{
    const int32_t state = GetState();
    if (state == kStateNew)
        return -1.0f;
    if (state != kStateSent)
        return 1.0f;
    return m_Download != nullptr ? m_Download->GetProgress() : 0.0f;
}

uint64_t KavelWebRequest::GetBytesUploaded() const
{
    return m_Upload != nullptr ? m_Upload->GetBytesSent() : 0;
}

uint64_t KavelWebRequest::GetBytesDownloaded() const
{
    return m_Download != nullptr ? m_Download->GetReceived() : 0;
}

const char* KavelWebRequest::GetError() const
{
    return GetState() == kStateError ? GetWebErrorString(GetResultCode()) : nullptr;
}

// ---- Async operation ------------------------------------------------------------

KavelWebRequestAsyncOperation::KavelWebRequestAsyncOperation(KavelWebRequest& request) : m_Request(&request)
{
    // Keeps the request alive for as long as a script holds the operation, even if the other
    // owners let go.
    request.Retain();
}

KavelWebRequestAsyncOperation::~KavelWebRequestAsyncOperation()
{
    m_Request->Release();
}

float KavelWebRequestAsyncOperation::GetProgress()
{
    if (IsDone())
        return 1.0f;
    const UploadHandler* upload = m_Request->GetUploadHandler();
    const DownloadHandler* download = m_Request->GetDownloadHandler();
    const int32_t count = (upload != nullptr ? 1 : 0) + (download != nullptr ? 1 : 0);
    if (count == 0)
        return 0.0f;
    // Asked again because the job can finish on its worker after the check at the top.
    const bool finished = m_Request->IsDone();
    const float up = finished ? 1.0f : (upload != nullptr ? upload->GetProgress() : 0.0f);
    const float down = finished ? 1.0f : (download != nullptr ? download->GetProgress() : 0.0f);
    // The mean over the handlers present: an upload at 0.5 with a download at 0 gives 0.25, an
    // upload alone at 0.5 gives 0.5. If the request finished in between with a single handler, the
    // sum is 2 over 1, which the clamp brings back to 1.
    return std::clamp((up + down) / static_cast<float>(count), 0.0f, 1.0f);
}
