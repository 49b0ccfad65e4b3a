/*
 * Carries one web request over a platform connection that it reaches through a replaceable table
 * of entry points. Begin publishes the handlers, creates the connection with this object as user
 * data, reads the whole upload body and sends it; WebTransportCallbacks then leads the
 * connection's reports back to the same object. Reports may come on another thread, so the handler
 * pointers are atomic, the response and the error text have a mutex each, and m_ConnectionMutex
 * keeps the handle alive while Abort uses it. The handlers and the response must outlive the
 * callbacks, as just their addresses are stored.
 */
#include "Runtime/Network/Web/TransportiPhone.h"

#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Network/Web/WebHandlers.h"

namespace
{
WebConnectionEntryPoints& WebEntryPointTable()
{
    static WebConnectionEntryPoints table;
    return table;
}

TransportiPhone& TransportFromUserData(void* transport)
{
    return *static_cast<TransportiPhone*>(transport);
}
} // namespace

void SetWebConnectionEntryPoints(const WebConnectionEntryPoints& entryPoints)
{
    // Copied over the table without a lock, so it belongs at a time when no request runs; the
    // scripted transport drains first.
    WebEntryPointTable() = entryPoints;
}

const WebConnectionEntryPoints& GetWebConnectionEntryPoints()
{
    return WebEntryPointTable();
}

void WebTransportCallbacks::OnError(void* transport, int32_t code, const char* message)
{
    TransportFromUserData(transport).OnError(code, message);
}

void WebTransportCallbacks::OnResponse(void* transport, int64_t status, int64_t expectedLength, const char* headerText)
{
    TransportFromUserData(transport).OnResponse(status, expectedLength, headerText);
}

void WebTransportCallbacks::OnReceiveData(void* transport, const void* bytes, uint32_t length, uint32_t expectedLength)
{
    TransportFromUserData(transport).OnReceiveData(bytes, length, expectedLength);
}

void WebTransportCallbacks::OnFinished(void* transport)
{
    TransportFromUserData(transport).OnFinished();
}

void WebTransportCallbacks::OnBytesSent(void* transport, uint32_t totalSent)
{
    TransportFromUserData(transport).OnBytesSent(totalSent);
}

TransportiPhone::~TransportiPhone()
{
    ReleaseConnection();
}

const char* TransportiPhone::GetMethodName(int32_t method, const std::string& customMethod)
{
    switch (method)
    {
    case kGET: return "GET";
    case kPOST: return "POST";
    case kPUT: return "PUT";
    case kHEAD: return "HEAD";
    case kCustom: return customMethod.c_str();
    default: return "unknown";
    }
}

WebRequestErrorCode TransportiPhone::TranslatePlatformError(int32_t code)
{
    switch (code)
    {
    case -999: return 17;
    case -1003: return 7;
    case -1004: return 8;
    case -1007: return 18;
    case -1009: return 38;
    case -1010: return 30;
    case -1015:
    case -1016: return 26;
    case -1102: return 12;
    case -1200: return 16;
    case -3003: return 11;
    case -72007: return 14;
    case 122: return 27;
    case 300: return 20;
    case 303: return 32;
    case 305: return 5;
    case 306: return 6;
    default: break;
    }
    // -1200 has a case of its own above, so this covers -1201 to -1206: -1203 gives 23. Codes in
    // neither place, such as an HTTP 404 passed to OnError, become kWebErrorUnknown.
    if (code <= -1201 && code >= -1206)
        return 23;
    return kWebErrorUnknown;
}

WebRequestErrorCode TransportiPhone::Begin(const std::string& url, int64_t completionMode, int32_t method,
                                           const std::string& customMethod, bool, bool, const HeaderHelper* headers,
                                           UploadHandler* upload, DownloadHandler* download, StatusHelper* response,
                                           bool wait)
{
    if (IsAborted())
        return kWebErrorAborted;
    const WebConnectionEntryPoints& platform = GetWebConnectionEntryPoints();
    const char* methodName = GetMethodName(method, customMethod);

    void* dictionary = nullptr;
    if (headers != nullptr && platform.createHeaders != nullptr)
    {
        dictionary = platform.createHeaders(static_cast<int32_t>(headers->GetCount()));
        for (const auto& [name, value] : headers->GetHeaders())
            platform.setHeader(dictionary, name.c_str(), value.c_str());
    }

    // Stored before the connection exists, because callbacks may start as soon as it is sent. The
    // release order pairs with the acquire loads there.
    m_Upload.store(upload, std::memory_order_release);
    m_Download.store(download, std::memory_order_release);
    m_Response.store(response, std::memory_order_release);
    m_CompleteOnFinish.store(completionMode == kCompleteOnFinish && download != nullptr, std::memory_order_release);

    void* connection = platform.create != nullptr ? platform.create(this, methodName, dictionary, url.c_str()) : nullptr;
    if (dictionary != nullptr)
        platform.destroyHeaders(dictionary);
    {
        // Abort sets its flag under this mutex too, so either it finds the new connection or the
        // test below finds the flag. The On methods do not take the mutex, which lets destroy wait
        // for a running callback here.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        if (m_Connection != nullptr && platform.destroy != nullptr)
            platform.destroy(m_Connection); // the previous hop's
        m_Connection = connection;
        // An abort that came while the connection was being made.
        if (connection != nullptr && IsAborted() && platform.abort != nullptr)
            platform.abort(connection);
    }

    uint8_t* body = nullptr;
    uint64_t bodyLength = 0;
    if (upload != nullptr)
    {
        const uint64_t wanted = upload->GetRemainingBytes();
        if (wanted != 0)
            body = static_cast<uint8_t*>(KAVEL_MALLOC(kMemTempAlloc, wanted));
        while (bodyLength < wanted)
        {
            // May return less than asked, so the loop goes on until the total is reached. A 0 ends
            // it early, and the bytes so far are sent: 10 wanted, 4 read, then 0 sends 4. kNoData
            // sends nothing.
            const uint64_t read = upload->Read(body + bodyLength, 1, wanted - bodyLength);
            if (read == UploadHandler::kNoData)
            {
                KAVEL_FREE(kMemTempAlloc, body);
                return kWebErrorAborted;
            }
            if (read == 0)
                break;
            bodyLength += read;
        }
    }

    if (connection != nullptr && platform.send != nullptr)
        platform.send(connection, body, static_cast<uint32_t>(bodyLength), wait);
    // Freed at once, so send must have copied the bytes by the time it returns, even without wait.
    KAVEL_FREE(kMemTempAlloc, body);
    return GetResultCode();
}

void TransportiPhone::OnError(int32_t code, const char* message)
{
    {
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        // The raw platform code stands in for a status, so -1009 is what GetResponseCode gives
        // until a response replaces it.
        if (StatusHelper* response = m_Response.load(std::memory_order_acquire))
            response->SetStatusCode(code);
    }
    if (message != nullptr)
    {
        std::lock_guard<std::mutex> lock(m_ErrorMutex);
        m_ErrorMessage = message;
    }
    m_ResultCode.store(TranslatePlatformError(code), std::memory_order_release);
}

void TransportiPhone::OnResponse(int64_t status, int64_t expectedLength, const char* headerText)
{
    {
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        if (StatusHelper* response = m_Response.load(std::memory_order_acquire))
        {
            response->SetStatusCode(status);
            if (headerText != nullptr)
                response->GetResponseHeaders().ParseHeaders(headerText);
        }
    }
    // Called with m_ResponseMutex released, so a handler that asks for the response code does not
    // block on it. Lengths of 0 or less are not passed on.
    DownloadHandler* download = m_Download.load(std::memory_order_acquire);
    if (expectedLength > 0 && download != nullptr)
        download->ReceiveContentLength(static_cast<uint64_t>(expectedLength));
}

void TransportiPhone::OnReceiveData(const void* bytes, uint32_t length, uint32_t expectedLength)
{
    if (IsAborted())
        return;
    {
        // Redirect bodies are not the answer.
        std::lock_guard<std::mutex> lock(m_ResponseMutex);
        const StatusHelper* response = m_Response.load(std::memory_order_acquire);
        if (response != nullptr && response->IsRedirectStatus())
            return;
    }
    if (DownloadHandler* download = m_Download.load(std::memory_order_acquire))
    {
        download->ReceiveContentLength(expectedLength);
        download->ReceiveData(bytes, length);
    }
}

void TransportiPhone::OnBytesSent(uint64_t totalSent)
{
    if (UploadHandler* upload = m_Upload.load(std::memory_order_acquire))
        upload->OnBytesSent(totalSent);
}

void TransportiPhone::OnFinished()
{
    // Taking the pointer out makes a second finish do nothing and keeps a later Abort from calling
    // OnAbort on a completed handler; data that came later would be dropped.
    DownloadHandler* download = m_Download.exchange(nullptr, std::memory_order_acq_rel);
    if (m_CompleteOnFinish.exchange(false, std::memory_order_acq_rel) && download != nullptr)
        download->OnCompleteContent();
}

void TransportiPhone::Abort()
{
    // The code first: the abort wakes a waiting start, which returns it.
    m_ResultCode.store(kWebErrorAborted, std::memory_order_release);
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_Aborted.store(true, std::memory_order_release);
        if (m_Connection != nullptr && GetWebConnectionEntryPoints().abort != nullptr)
            GetWebConnectionEntryPoints().abort(m_Connection);
    }
    // After the connection's abort, by whose contract no callback still runs, so OnAbort does not
    // meet ReceiveData. Null once OnFinished has taken the handler.
    if (DownloadHandler* download = m_Download.load(std::memory_order_acquire))
        download->OnAbort();
}

// Stops the connection but, unlike Abort, leaves the result code, the aborted flag and the handler
// as they are.
void TransportiPhone::CancelConnection()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    if (m_Connection != nullptr && GetWebConnectionEntryPoints().abort != nullptr)
        GetWebConnectionEntryPoints().abort(m_Connection);
}

void TransportiPhone::ReleaseConnection()
{
    void* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        connection = m_Connection;
        // Cleared under the lock, so a second release finds nothing to destroy. The destroy itself
        // comes after the unlock, as it may wait for the connection's thread.
        m_Connection = nullptr;
    }
    if (connection != nullptr && GetWebConnectionEntryPoints().destroy != nullptr)
        GetWebConnectionEntryPoints().destroy(connection);
}

bool TransportiPhone::HasConnection()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    return m_Connection != nullptr;
}

void TransportiPhone::WaitForCompletion()
{
    void* connection = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        // Only copied: waiting with the mutex held would shut out the Abort that may have to end
        // the wait. The caller must not release the connection meanwhile.
        connection = m_Connection;
    }
    if (connection != nullptr && GetWebConnectionEntryPoints().wait != nullptr)
        GetWebConnectionEntryPoints().wait(connection);
}

WebRequestErrorCode TransportiPhone::WaitForResult()
{
    WaitForCompletion();
    return GetResultCode();
}

bool TransportiPhone::IsDone()
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    return m_Connection == nullptr || GetWebConnectionEntryPoints().isDone == nullptr ||
           GetWebConnectionEntryPoints().isDone(m_Connection);
}

int64_t TransportiPhone::GetResponseCode() const
{
    std::lock_guard<std::mutex> lock(m_ResponseMutex);
    const StatusHelper* response = m_Response.load(std::memory_order_acquire);
    return response != nullptr ? response->GetStatusCode() : -1;
}

std::string TransportiPhone::GetErrorMessage() const
{
    std::lock_guard<std::mutex> lock(m_ErrorMutex);
    // A copy, since a callback may replace the text once the lock is gone.
    return m_ErrorMessage;
}
