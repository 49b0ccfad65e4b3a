#pragma once

// The HTTP transport of the web layer: one connection per request, run on
// the web or the file operation queue, reporting back to the request's
// transport through the callbacks below.

#include "Platform/Http/Connection.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace http
{
class OperationQueue;
}

// What the web layer's transport answers; each call gets the transport
// pointer first and is made on the connection's thread.
struct WWWTransportCallbacks
{
    void (*reportError)(void* transport, int32_t error, const char* text) = nullptr;
    void (*receiveResponse)(void* transport, int64_t status, int64_t expectedLength, const char* headerText) = nullptr;
    void (*receiveData)(void* transport, const void* bytes, uint32_t length, uint32_t expectedLength) = nullptr;
    void (*finish)(void* transport) = nullptr;
    void (*reportUploadProgress)(void* transport, uint32_t bytesWritten) = nullptr;
};
// Installed by the web layer before its first request.
void SetWWWTransportCallbacks(const WWWTransportCallbacks& callbacks);

// Header fields by name, in the order first set; setting a name again
// replaces its value.
class WWWHeaderDictionary
{
public:
    explicit WWWHeaderDictionary(int32_t capacity);
    void Set(const std::string& key, const std::string& value);
    const std::vector<std::pair<std::string, std::string>>& Entries() const { return m_Entries; }

private:
    std::vector<std::pair<std::string, std::string>> m_Entries;
};

// Makes the request of a connection. Providers are registered by name.
class KavelWWWRequestProvider
{
public:
    virtual ~KavelWWWRequestProvider() = default;
    virtual std::unique_ptr<http::Request> AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                     const WWWHeaderDictionary* headers) const = 0;
};

// The URL, the method and every header field; platform defaults for the rest.
class KavelWWWRequestDefaultProvider : public KavelWWWRequestProvider
{
public:
    std::unique_ptr<http::Request> AllocRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                             const WWWHeaderDictionary* headers) const override;
};

class KavelWWWConnectionDelegate;
using WWWDelegateFactory = std::shared_ptr<KavelWWWConnectionDelegate> (*)();

// The class names the transport instantiates, read on every creation;
// set by the application before its first request, if at all.
extern const char* WWWDelegateClassName;        // "KavelWWWConnectionDelegate"
extern const char* WWWRequestProviderClassName; // "KavelWWWRequestDefaultProvider"
// Makes a delegate class or a provider known by name; the defaults are known
// from the start. The provider must live for the process.
void RegisterWWWDelegateClass(const char* name, WWWDelegateFactory factory);
void RegisterWWWRequestProviderClass(const char* name, const KavelWWWRequestProvider* provider);

class KavelWWWConnectionDelegate : public http::ConnectionDelegate,
                                   public std::enable_shared_from_this<KavelWWWConnectionDelegate>
{
public:
    // Null, with an assertion report, when the configured class is unknown.
    static std::shared_ptr<KavelWWWConnectionDelegate> NewDelegateWithURL(const std::string& url, void* udata);
    static std::shared_ptr<KavelWWWConnectionDelegate> NewDelegateWithCStringURL(const char* url, void* udata);
    static std::unique_ptr<http::Request> NewRequestForHTTPMethod(const std::string& method, const std::string& url,
                                                                  const WWWHeaderDictionary* headers);

    ~KavelWWWConnectionDelegate() override = default;
    virtual void InitWithURL(const std::string& url, void* udata);
    // Keeps the URL's user and password and returns it without them.
    std::string ExtractUserPassFromUrl(const std::string& url);
    // Stops the connection and lets go of it and of the request.
    void Cleanup();
    void HandleResponse(const http::Response& response);
    // A subclass answers a challenge itself by returning true (answer: the
    // credential, or none to cancel).
    virtual bool HandleAuthenticationChallenge(const http::Challenge& challenge,
                                               std::optional<http::Credential>& answer);

    // Queues the connection's body on the queue.
    void Start(http::OperationQueue& queue);
    // The completion step; the first call ends the request.
    void Complete();
    void Wait();
    bool IsDone() const { return m_Done.load(); }
    void Abort();

    bool WillSendRequest(http::Request& newRequest, const http::Response& redirectResponse) override;
    std::optional<http::Credential> WillSendRequestForAuthenticationChallenge(const http::Challenge& challenge) override;
    void DidReceiveResponse(const http::Response& response) override { HandleResponse(response); }
    void DidReceiveData(const char* data, size_t length) override;
    void DidSendBodyData(int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) override;
    void DidFailWithError(const http::Error& error) override;
    void DidFinishLoading() override;

    void* udata = nullptr;
    std::shared_ptr<http::Request> request;
    std::string url;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string responseHeader;
    bool hasResponseHeader = false;
    int64_t status = 200;
    int64_t estimatedLength = 0;
    int32_t retryCount = 0;
    std::atomic<bool> shouldAbort{false};
    std::atomic<bool> manuallyHandleRedirect{false};

private:
    std::shared_ptr<http::Connection> TakeConnection(bool clear);
    void CancelConnection();

    std::mutex m_ConnectionMutex;
    std::shared_ptr<http::Connection> m_Connection;
    bool m_Started = false;
    bool m_CleanedUp = false;
    // Lives as long as the delegate: a waiter never sees it go.
    std::mutex m_ConditionMutex;
    std::condition_variable m_Condition;
    std::atomic<bool> m_Done{false};
};

// The handle the web layer's transport keeps: one reference to the delegate.
struct WWWConnection
{
    std::shared_ptr<KavelWWWConnectionDelegate> delegate;
};

WWWHeaderDictionary* WWWHeaderDictionaryCreate(int32_t count);
void WWWHeaderDictionarySet(WWWHeaderDictionary* dictionary, const char* key, const char* value);
void WWWHeaderDictionaryDestroy(WWWHeaderDictionary* dictionary);
// Null when the configured delegate or provider class is unknown; every
// entry below accepts null and does nothing with it.
WWWConnection* WWWConnectionCreate(void* transport, const char* method, const WWWHeaderDictionary* headers,
                                   const char* url);
void WWWConnectionSend(WWWConnection* connection, const void* body, uint32_t bodyLength, bool blocking);
bool WWWConnectionIsDone(WWWConnection* connection);
void WWWConnectionWait(WWWConnection* connection);
void WWWConnectionAbort(WWWConnection* connection);
void WWWConnectionDestroy(WWWConnection* connection);

// The two process-wide queues, made on first use.
http::OperationQueue& WWWWebOperationQueue();
http::OperationQueue& WWWFileOperationQueue();
