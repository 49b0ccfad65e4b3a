#pragma once

#include "Runtime/Network/Web/WebRequestCommon.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

class DownloadHandler;
class UploadHandler;

// The platform connection entry points the transport calls. The web library
// cannot see the application shell that implements them, so the player's
// install fills this table; handles are opaque here.
struct WebConnectionEntryPoints
{
    void* (*createHeaders)(int32_t count) = nullptr;
    void (*setHeader)(void* headers, const char* name, const char* value) = nullptr;
    void (*destroyHeaders)(void* headers) = nullptr;
    // Null when no connection could be made.
    void* (*create)(void* transport, const char* method, const void* headers, const char* url) = nullptr;
    void (*send)(void* connection, const void* body, uint32_t bodyLength, bool wait) = nullptr;
    bool (*isDone)(void* connection) = nullptr;
    void (*wait)(void* connection) = nullptr;
    void (*abort)(void* connection) = nullptr;
    void (*destroy)(void* connection) = nullptr;
};
void SetWebConnectionEntryPoints(const WebConnectionEntryPoints& entryPoints);
const WebConnectionEntryPoints& GetWebConnectionEntryPoints();

// The callbacks the platform connection makes into a transport, on the
// connection's thread; the first argument is the transport given at creation.
struct WebTransportCallbacks
{
    static void OnError(void* transport, int32_t code, const char* message);
    static void OnResponse(void* transport, int64_t status, int64_t expectedLength, const char* headerText);
    static void OnReceiveData(void* transport, const void* bytes, uint32_t length, uint32_t expectedLength);
    static void OnFinished(void* transport);
    static void OnBytesSent(void* transport, uint32_t totalSent);
};

// Carries one HTTP exchange at a time over the platform connection.
class TransportiPhone
{
public:
    enum Method : int32_t
    {
        kGET = 0,
        kPOST = 1,
        kPUT = 2,
        kHEAD = 3,
        kCustom = 4,
    };
    // Completion mode that lets the transport complete the download handler.
    static constexpr int64_t kCompleteOnFinish = -1;

    TransportiPhone() = default;
    TransportiPhone(const TransportiPhone&) = delete;
    TransportiPhone& operator=(const TransportiPhone&) = delete;
    ~TransportiPhone();

    WebRequestErrorCode Begin(const std::string& url, int64_t completionMode, int32_t method,
                              const std::string& customMethod, bool chunkedTransfer, bool useHttpContinue,
                              const HeaderHelper* headers, UploadHandler* upload, DownloadHandler* download,
                              StatusHelper* response, bool wait);

    void OnError(int32_t code, const char* message);
    void OnResponse(int64_t status, int64_t expectedLength, const char* headerText);
    void OnReceiveData(const void* bytes, uint32_t length, uint32_t expectedLength);
    void OnBytesSent(uint64_t totalSent);
    void OnFinished();

    void Abort();
    void CancelConnection();
    void ReleaseConnection();
    void WaitForCompletion();
    WebRequestErrorCode WaitForResult();
    bool IsDone();
    bool IsAborted() const { return m_Aborted.load(std::memory_order_acquire); }
    bool HasConnection();
    int64_t GetResponseCode() const;
    std::string GetErrorMessage() const;
    WebRequestErrorCode GetResultCode() const { return m_ResultCode.load(std::memory_order_acquire); }

    // Guards the response record: the connection's thread writes it, so
    // readers on other threads (and whoever replaces the record) hold this.
    std::mutex& GetResponseMutex() const { return m_ResponseMutex; }

    static const char* GetMethodName(int32_t method, const std::string& customMethod);
    static WebRequestErrorCode TranslatePlatformError(int32_t code);

private:
    std::atomic<UploadHandler*> m_Upload{nullptr};
    std::atomic<DownloadHandler*> m_Download{nullptr};
    std::atomic<StatusHelper*> m_Response{nullptr};
    mutable std::mutex m_ResponseMutex;
    // Written on the connection's thread, read by the owner's readers.
    mutable std::mutex m_ErrorMutex;
    std::string m_ErrorMessage;
    // Created on the caller's thread, aborted from any: one lock for both, so
    // an abort never misses a connection made just after it.
    std::mutex m_ConnectionMutex;
    void* m_Connection = nullptr;
    std::atomic<bool> m_Aborted{false};
    std::atomic<bool> m_CompleteOnFinish{false};
    std::atomic<WebRequestErrorCode> m_ResultCode{kWebErrorOK};
};
