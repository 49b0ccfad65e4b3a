/*
 * Carries a web request to an http::Connection and brings its events back through a table of C
 * callbacks. WWWConnectionCreate finds a delegate class and a request provider by name, then
 * WWWConnectionSend queues an operation that runs the connection on a queue thread. The connection
 * calls the delegate there, and the delegate passes response, data and completion on with the
 * transport pointer it was given. In the delegate one mutex guards the connection pointer and its
 * start and cleanup flags, the other the done flag that Wait sleeps on. The order of calls is
 * create, send once, then destroy.
 */
#include "Classes/WWWConnection.h"

#include "Platform/Http/Headers.h"
#include "Platform/Http/OperationQueue.h"
#include "Platform/Http/Url.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/DeviceInfo.h"

#include <algorithm>
#include <cstdlib>
#include <map>

// The registry's mutex does not cover writes to these two pointers, so set them before another
// thread can create a connection. A changed name affects only connections made later.
const char* WWWDelegateClassName = "KavelWWWConnectionDelegate";
const char* WWWRequestProviderClassName = "KavelWWWRequestDefaultProvider";

namespace
{
// Shared by the threads that create connections and the queue threads that report events; hold the
// mutex for each access.
struct WWWClasses
{
    std::mutex mutex;
    std::map<std::string, WWWDelegateFactory> delegates;
    std::map<std::string, const KavelWWWRequestProvider*> providers;
    WWWTransportCallbacks callbacks;
};

WWWClasses& WWWClassRegistry()
{
    // A function-local static is initialised once even when threads race to it. The registry is
    // never deleted, so a queue thread still reporting at exit finds the mutex and callbacks
    // alive.
    static WWWClasses* registry = []
    {
        static const KavelWWWRequestDefaultProvider defaultProvider;
        auto* r = new WWWClasses;
        // The keys are literals, not the name variables, so the defaults stay registered when the
        // application points those variables elsewhere.
        r->delegates["KavelWWWConnectionDelegate"] = [] { return std::make_shared<KavelWWWConnectionDelegate>(); };
        r->providers["KavelWWWRequestDefaultProvider"] = &defaultProvider;
        return r;
    }();
    return *registry;
}

// Returns a copy so that a callback runs with the mutex released. A callback that creates a
// connection locks the same non-recursive mutex and would otherwise deadlock.
WWWTransportCallbacks WWWCallbacks()
{
    WWWClasses& registry = WWWClassRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    return registry.callbacks;
}

// This and the four wrappers below it read the table at the moment of the call; an entry left null
// drops the event silently.
void TransportReportError(void* transport, int32_t error, const char* text)
{
    if (auto call = WWWCallbacks().reportError)
        call(transport, error, text);
}

void TransportReceiveResponse(void* transport, int64_t status, int64_t expectedLength, const char* headerText)
{
    if (auto call = WWWCallbacks().receiveResponse)
        call(transport, status, expectedLength, headerText);
}

void TransportReceiveData(void* transport, const void* bytes, uint32_t length, uint32_t expectedLength)
{
    if (auto call = WWWCallbacks().receiveData)
        call(transport, bytes, length, expectedLength);
}

void TransportFinish(void* transport)
{
    if (auto call = WWWCallbacks().finish)
        call(transport);
}

void TransportReportUploadProgress(void* transport, uint32_t bytesWritten)
{
    if (auto call = WWWCallbacks().reportUploadProgress)
        call(transport, bytesWritten);
}

// A match takes the new value but keeps its place and first spelling: setting "content-type" after
// "Content-Type" leaves one field, "Content-Type", with the later value.
void SetRequestField(std::vector<std::pair<std::string, std::string>>& fields, const std::string& name, const std::string& value)
{
    // A request's field names are matched ignoring case.
    for (auto& field : fields)
        if (http::EqualsIgnoringCase(field.first, name))
        {
            field.second = value;
            return;
        }
    fields.emplace_back(name, value);
}

// The expected body length from "Content-Length"; -1 when unknown.
int64_t ResponseContentLength(const http::Response& response)
{
    const std::string* text = http::FindHeader(response, "Content-Length");
    // Only plain digits pass, so "-5" and "12, 12" give -1. The limit of 18 digits keeps strtoll
    // in range: 999999999999999999 fits an int64_t, while a 19-digit number might not.
    if (text == nullptr || text->empty() || text->find_first_not_of("0123456789") != std::string::npos ||
        text->size() > 18)
        return -1;
    return std::strtoll(text->c_str(), nullptr, 10);
}
} // namespace

// Replaces the whole table at once; a report already under way finishes with the copy it took.
void SetWWWTransportCallbacks(const WWWTransportCallbacks& callbacks)
{
    WWWClasses& registry = WWWClassRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.callbacks = callbacks;
}

// A name registered twice keeps the later factory. The name is copied into the key, so its buffer
// may go afterwards, but it must not be null.
void RegisterWWWDelegateClass(const char* name, WWWDelegateFactory factory)
{
    WWWClasses& registry = WWWClassRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.delegates[name] = factory;
}

// Only the pointer is kept, and NewRequestForHTTPMethod uses it after releasing the mutex.
// Replacing an entry therefore does not mean the old provider is out of use.
void RegisterWWWRequestProviderClass(const char* name, const KavelWWWRequestProvider* provider)
{
    WWWClasses& registry = WWWClassRegistry();
    std::lock_guard<std::mutex> lock(registry.mutex);
    registry.providers[name] = provider;
}

WWWHeaderDictionary::WWWHeaderDictionary(int32_t capacity)
{
    // The capacity is only a reservation, so more fields may be set. A negative one would turn
    // into a huge size_t, hence the clamp to 0.
    m_Entries.reserve(static_cast<size_t>(std::max(0, capacity)));
}

// Names are compared exactly here, so "Accept" and "accept" are two entries; the default provider
// merges them in the request, the later value winning.
void WWWHeaderDictionary::Set(const std::string& key, const std::string& value)
{
    for (auto& entry : m_Entries)
        if (entry.first == key)
        {
            entry.second = value;
            return;
        }
    m_Entries.emplace_back(key, value);
}

std::unique_ptr<http::Request> KavelWWWRequestDefaultProvider::AllocRequestForHTTPMethod(
    const std::string& method, const std::string& url, const WWWHeaderDictionary* headers) const
{
    auto request = std::make_unique<http::Request>();
    request->url = url;
    request->method = method;
    if (headers != nullptr)
        for (const auto& [name, value] : headers->Entries())
            SetRequestField(request->headers, name, value);
    return request;
}

std::shared_ptr<KavelWWWConnectionDelegate> KavelWWWConnectionDelegate::NewDelegateWithURL(const std::string& url,
                                                                                          void* udata)
{
    // The mutex covers the lookup only. The factory runs after it is released, so it may itself
    // use the registry.
    WWWDelegateFactory factory = nullptr;
    {
        WWWClasses& registry = WWWClassRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        // A std::string cannot be built from a null pointer, so a null name is turned into an
        // ordinary lookup.
        const char* name = WWWDelegateClassName != nullptr ? WWWDelegateClassName : "";
        if (auto found = registry.delegates.find(name); found != registry.delegates.end())
            factory = found->second;
    }
    std::shared_ptr<KavelWWWConnectionDelegate> delegate = factory != nullptr ? factory() : nullptr;
    if (delegate == nullptr)
    {
        sys::ReportAssertionFailure("You MUST subclass KavelWWWConnectionDelegate");
        return nullptr;
    }
    // InitWithURL is virtual and runs once the factory has returned, so a subclass override sees a
    // complete object.
    delegate->InitWithURL(url, udata);
    return delegate;
}

std::shared_ptr<KavelWWWConnectionDelegate> KavelWWWConnectionDelegate::NewDelegateWithCStringURL(const char* url,
                                                                                                 void* udata)
{
    return NewDelegateWithURL(url != nullptr ? url : "", udata);
}

std::unique_ptr<http::Request> KavelWWWConnectionDelegate::NewRequestForHTTPMethod(const std::string& method,
                                                                                   const std::string& url,
                                                                                   const WWWHeaderDictionary* headers)
{
    const KavelWWWRequestProvider* provider = nullptr;
    {
        WWWClasses& registry = WWWClassRegistry();
        std::lock_guard<std::mutex> lock(registry.mutex);
        const char* name = WWWRequestProviderClassName != nullptr ? WWWRequestProviderClassName : "";
        if (auto found = registry.providers.find(name); found != registry.providers.end())
            provider = found->second;
    }
    std::unique_ptr<http::Request> request =
        provider != nullptr ? provider->AllocRequestForHTTPMethod(method, url, headers) : nullptr;
    // A provider that returns null is reported in the same way as a name that is not registered.
    if (request == nullptr)
        sys::ReportAssertionFailure("You MUST implement KavelWWWRequestProvider protocol");
    return request;
}

void KavelWWWConnectionDelegate::InitWithURL(const std::string& requestUrl, void* transport)
{
    retryCount = 0;
    url = requestUrl;
    const std::optional<http::UrlCredentials> parts = http::ExtractUserPassFromUrl(requestUrl);
    if (parts && parts->user)
        url = ExtractUserPassFromUrl(requestUrl);
    udata = transport;
    if (http::UrlScheme(url) == "http")
        sys::SystemLog("You are using download over http. Currently kavel adds NSAllowsArbitraryLoads to Info.plist to "
                       "simplify transition, but it will be removed soon. Please consider updating to https.");
}

std::string KavelWWWConnectionDelegate::ExtractUserPassFromUrl(const std::string& requestUrl)
{
    const std::optional<http::UrlCredentials> parts = http::ExtractUserPassFromUrl(requestUrl);
    if (!parts)
        return requestUrl;
    // Both members are overwritten, so a URL with a user but no password leaves no older password
    // behind. When nothing can be extracted, the early return leaves them as they were.
    user = parts->user;
    password = parts->password;
    return parts->url;
}

// The returned reference keeps the connection alive after the lock is dropped, so a caller can
// cancel it even if the queue thread clears the member meanwhile.
std::shared_ptr<http::Connection> KavelWWWConnectionDelegate::TakeConnection(bool clear)
{
    std::lock_guard<std::mutex> lock(m_ConnectionMutex);
    std::shared_ptr<http::Connection> connection = m_Connection;
    if (clear)
        m_Connection.reset();
    return connection;
}

void KavelWWWConnectionDelegate::CancelConnection()
{
    if (std::shared_ptr<http::Connection> connection = TakeConnection(false))
        connection->Cancel();
}

void KavelWWWConnectionDelegate::Cleanup()
{
    std::shared_ptr<http::Connection> connection;
    {
        // A connection not made yet is never started: the transport may be gone.
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        m_CleanedUp = true;
        connection = std::move(m_Connection);
    }
    // Cancelled with the mutex released: DidFinishLoading takes the same mutex through
    // TakeConnection, so a cancel that waits for that callback would deadlock.
    if (connection != nullptr)
        connection->Cancel();
    // Drops only the delegate's reference; a queued or running operation holds its own.
    request.reset();
}

void KavelWWWConnectionDelegate::Start(http::OperationQueue& queue)
{
    {
        std::lock_guard<std::mutex> lock(m_ConnectionMutex);
        // The flag is tested and set under one lock, so two threads calling Start queue a single
        // operation.
        if (m_Started || request == nullptr)
            return; // one request, sent once
        m_Started = true;
    }
    // The operation keeps the delegate and the request alive while it runs.
    queue.AddOperation(
        [self = shared_from_this(), sent = request]
        {
            auto connection = std::make_shared<http::Connection>(*sent, *self);
            {
                std::lock_guard<std::mutex> lock(self->m_ConnectionMutex);
                // An abort that found no connection has set its flag first.
                if (self->m_CleanedUp || self->shouldAbort.load())
                    return;
                self->m_Connection = connection;
            }
            // Runs outside the lock, because the delegate's callbacks and a cancel from another
            // thread need the mutex during the load.
            connection->Run();
            std::lock_guard<std::mutex> lock(self->m_ConnectionMutex);
            // DidFinishLoading or Cleanup may have emptied the member already; after a failed load
            // it is still set and is dropped here.
            if (self->m_Connection == connection)
                self->m_Connection.reset();
        });
}

void KavelWWWConnectionDelegate::Complete()
{
    {
        // Storing the flag under the mutex closes the gap between a waiter's test and its sleep,
        // where a notification would be lost. Further calls change nothing, since the flag is
        // never reset.
        std::lock_guard<std::mutex> lock(m_ConditionMutex);
        m_Done.store(true);
    }
    m_Condition.notify_all();
}

void KavelWWWConnectionDelegate::Wait()
{
    std::unique_lock<std::mutex> lock(m_ConditionMutex);
    // The predicate covers spurious wakeups, and a request that completed before the wait began
    // returns at once.
    m_Condition.wait(lock, [this] { return m_Done.load(); });
}

void KavelWWWConnectionDelegate::Abort()
{
    // The flag goes first. If the operation has stored its connection, CancelConnection finds it;
    // if not, the operation sees the flag and returns before Run. No callback follows in that
    // second case, so the Complete call here is what releases a waiter.
    shouldAbort.store(true);
    CancelConnection();
    Complete();
}

void KavelWWWConnectionDelegate::HandleResponse(const http::Response& response)
{
    // A response that arrives after an abort is not passed on to the transport.
    if (shouldAbort.load())
    {
        Complete();
        CancelConnection();
        return;
    }
    // Stands for a response that is not HTTP and so has no status code of its own.
    status = 200;
    if (response.isHttp)
    {
        status = response.statusCode;
        std::string text = "Status: HTTP/1.1 " + std::to_string(response.statusCode) + " " +
                           http::StatusText(response.statusCode) + "\n";
        // One line per field name, repeated fields joined as the platform's
        // header dictionary holds them.
        std::vector<std::pair<std::string, std::string>> fields;
        // "Set-Cookie: a=1" followed by "set-cookie: b=2" becomes the single line "Set-Cookie:
        // a=1, b=2", in the spelling and place of the first.
        for (const auto& field : response.headers)
        {
            auto same = std::find_if(fields.begin(), fields.end(),
                                     [&](const auto& f) { return http::EqualsIgnoringCase(f.first, field.first); });
            if (same == fields.end())
                fields.push_back(field);
            else
                same->second += ", " + field.second;
        }
        for (const auto& [name, value] : fields)
            text += name + ": " + value + "\n";
        responseHeader = std::move(text);
        hasResponseHeader = true;
        const int64_t length = ResponseContentLength(response);
        // Zero means unknown. A 200 with "Content-Length: 34" gives 34, the same field on a 302
        // gives 0, and a missing or malformed field gives -1 and so 0.
        estimatedLength = length >= 1 && (status < 300 || status > 399) ? length : 0;
        // An error status does not end the request: the response is still reported below and the
        // load is not cancelled.
        if (status >= 400)
            TransportReportError(udata, static_cast<int32_t>(status), http::StatusText(static_cast<int32_t>(status)));
    }
    TransportReceiveResponse(udata, status, estimatedLength, hasResponseHeader ? responseHeader.c_str() : nullptr);
}

void KavelWWWConnectionDelegate::DidReceiveData(const char* data, size_t length)
{
    // Checked for each chunk, so an abort in mid-download takes effect at the next one.
    if (shouldAbort.load())
    {
        Complete();
        CancelConnection();
        return;
    }
    TransportReceiveData(udata, data, static_cast<uint32_t>(length), static_cast<uint32_t>(estimatedLength));
}

void KavelWWWConnectionDelegate::DidSendBodyData(int64_t, int64_t totalBytesWritten, int64_t)
{
    // Passes the running total, not the size of the last write: writes of 1000 and 500 bytes are
    // reported as 1000 and 1500.
    TransportReportUploadProgress(udata, static_cast<uint32_t>(totalBytesWritten));
}

void KavelWWWConnectionDelegate::DidFailWithError(const http::Error& error)
{
    // The error comes before the finish, and Complete comes last, so a thread this call releases
    // from Wait finds the transport already told of both.
    TransportReportError(udata, error.code, error.message.c_str());
    TransportFinish(udata);
    Complete();
}

void KavelWWWConnectionDelegate::DidFinishLoading()
{
    // The connection goes last: until then a destroy waits for this call
    // instead of freeing the transport under it.
    TransportFinish(udata);
    Complete();
    TakeConnection(true);
}

bool KavelWWWConnectionDelegate::WillSendRequest(http::Request& newRequest, const http::Response& redirectResponse)
{
    // A blocking send sets this flag, and its first redirect then becomes the result instead of
    // being followed.
    if (!manuallyHandleRedirect.load())
        return true;
    if (redirectResponse.isHttp)
    {
        http::Response copy = redirectResponse;
        // Works on a copy because the response is const. Whatever the server wrote, the transport
        // reads in Location the URL the connection was about to request.
        SetRequestField(copy.headers, "Location", newRequest.url);
        HandleResponse(copy);
    }
    else
        HandleResponse(redirectResponse);
    Complete();
    CancelConnection();
    return false;
}

bool KavelWWWConnectionDelegate::HandleAuthenticationChallenge(const http::Challenge&, std::optional<http::Credential>&)
{
    return false;
}

std::optional<http::Credential> KavelWWWConnectionDelegate::WillSendRequestForAuthenticationChallenge(
    const http::Challenge& challenge)
{
    // Server certificates are checked by the connection itself, as the
    // platform's default handling does.
    std::optional<http::Credential> answer;
    // A subclass that returns true has the last word, even with an empty answer.
    if (HandleAuthenticationChallenge(challenge, answer))
        return answer;
    // The URL's credentials answer the first challenge only.
    if (retryCount++ == 0 && user && password && !user->empty() && !password->empty())
        return http::Credential{*user, *password};
    return std::nullopt;
}

http::OperationQueue& WWWWebOperationQueue()
{
    // Made once and kept for the process: requests may still run at exit.
    static http::OperationQueue* queue =
        new http::OperationQueue("com.kavel3d.WebOperationQueue", 5 * std::max(1, GetCPUCount()));
    return *queue;
}

http::OperationQueue& WWWFileOperationQueue()
{
    // With 6 processors this queue is given 6 and the web queue 30; a reported count of 0 is taken
    // as 1, giving 1 and 5.
    static http::OperationQueue* queue =
        new http::OperationQueue("com.kavel3d.FileOperationQueue", std::max(1, GetCPUCount()));
    return *queue;
}

// The caller owns the result and frees it with WWWHeaderDictionaryDestroy.
WWWHeaderDictionary* WWWHeaderDictionaryCreate(int32_t count)
{
    return new WWWHeaderDictionary(count);
}

void WWWHeaderDictionarySet(WWWHeaderDictionary* dictionary, const char* key, const char* value)
{
    // A null key is ignored, while a null value is stored as an empty one.
    if (dictionary != nullptr && key != nullptr)
        dictionary->Set(key, value != nullptr ? value : "");
}

void WWWHeaderDictionaryDestroy(WWWHeaderDictionary* dictionary)
{
    delete dictionary;
}

WWWConnection* WWWConnectionCreate(void* transport, const char* method, const WWWHeaderDictionary* headers,
                                   const char* url)
{
    std::shared_ptr<KavelWWWConnectionDelegate> delegate =
        KavelWWWConnectionDelegate::NewDelegateWithCStringURL(url, transport);
    if (delegate == nullptr)
        return nullptr;
    // The request is built from the delegate's URL, from which InitWithURL has already taken the
    // user and password. Nothing is sent yet.
    std::unique_ptr<http::Request> request =
        KavelWWWConnectionDelegate::NewRequestForHTTPMethod(method != nullptr ? method : "GET", delegate->url, headers);
    if (request == nullptr)
        return nullptr;
    delegate->request = std::move(request);
    return new WWWConnection{std::move(delegate)};
}

void WWWConnectionSend(WWWConnection* connection, const void* body, uint32_t bodyLength, bool blocking)
{
    if (connection == nullptr || connection->delegate->request == nullptr)
        return;
    KavelWWWConnectionDelegate& delegate = *connection->delegate;
    // The body is copied, so the caller may free its buffer on return. It is filled in before
    // Start because the operation shares this request object. SetRequestField replaces a
    // Content-Length the caller set in any letter case.
    if (body != nullptr && bodyLength != 0)
    {
        delegate.request->body.assign(static_cast<const char*>(body), bodyLength);
        SetRequestField(delegate.request->headers, "Content-Length", std::to_string(bodyLength));
    }
    // Reads the request's URL, not the delegate's, since a provider may have chosen another.
    const bool file = http::UrlScheme(delegate.request->url) == "file";
    // Set before the request runs, so that its first redirect already sees it.
    if (blocking)
        delegate.manuallyHandleRedirect.store(true);
    delegate.Start(file ? WWWFileOperationQueue() : WWWWebOperationQueue());
    if (blocking)
        delegate.Wait();
}

bool WWWConnectionIsDone(WWWConnection* connection)
{
    // Null counts as done, so a polling loop over it ends.
    return connection == nullptr || connection->delegate->IsDone();
}

void WWWConnectionWait(WWWConnection* connection)
{
    if (connection != nullptr)
        connection->delegate->Wait();
}

void WWWConnectionAbort(WWWConnection* connection)
{
    if (connection != nullptr)
        connection->delegate->Abort();
}

void WWWConnectionDestroy(WWWConnection* connection)
{
    if (connection == nullptr)
        return;
    // Deleting the handle alone would not stop a running load, because its operation holds another
    // reference to the delegate and would go on calling the transport.
    connection->delegate->Cleanup();
    delete connection;
}
