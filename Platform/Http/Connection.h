#pragma once

#include "Platform/Http/Http.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace http
{
// An authentication challenge: a 401 answer that names a scheme in
// "WWW-Authenticate".
struct Challenge
{
    std::string url;
    std::string host;
    // Challenges answered for this request so far.
    int32_t previousFailureCount = 0;
    Response response;
};

struct Credential
{
    std::string user;
    std::string password;
};

// What a connection tells as it goes. Every call is made on the thread that
// runs the connection, one at a time, and none after Cancel.
class ConnectionDelegate
{
public:
    virtual ~ConnectionDelegate() = default;
    // Before following a redirect: newRequest may be changed; false keeps
    // the redirect answer as the response (its body is not delivered).
    virtual bool WillSendRequest(Request& newRequest, const Response& redirectResponse) = 0;
    // A credential answers the challenge and the request is made again with
    // it; none cancels the challenge, and the 401 answer is the response.
    virtual std::optional<Credential> WillSendRequestForAuthenticationChallenge(const Challenge& challenge) = 0;
    virtual void DidReceiveResponse(const Response& response) = 0;
    virtual void DidReceiveData(const char* data, size_t length) = 0;
    virtual void DidSendBodyData(int64_t bytesWritten, int64_t totalBytesWritten, int64_t totalBytesExpectedToWrite) = 0;
    virtual void DidFailWithError(const Error& error) = 0;
    virtual void DidFinishLoading() = 0;
};

// One request, run on the calling thread by Run(). "http", "https" and
// "file" URLs; redirects are followed to "http" and "https" only, and
// credentials go only to the URL whose challenge asked for them. Server
// certificates are always verified. Error codes are the platform's URL error
// numbers (see PlatformErrorCode).
class Connection
{
public:
    Connection(Request request, ConnectionDelegate& delegate);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Returns when the request has ended or was cancelled.
    void Run();
    // From any thread, also from inside a delegate call. Once it returns,
    // the delegate hears nothing more (a call running on another thread is
    // waited for).
    void Cancel();
    bool IsCancelled() const { return m_Cancelled.load(); }

private:
    struct Attempt;
    static size_t OnHeader(char* data, size_t size, size_t count, void* user);
    static size_t OnBody(char* data, size_t size, size_t count, void* user);
    static int OnProgress(void* user, int64_t dltotal, int64_t dlnow, int64_t ultotal, int64_t ulnow);
    int32_t Perform(Attempt& attempt, const std::optional<Credential>& credential);
    void DecideOnResponse(Attempt& attempt);
    // Runs a delegate call unless cancelled; false when cancelled.
    template <typename Call>
    bool Tell(Call&& call);

    Request m_Request;
    ConnectionDelegate& m_Delegate;
    std::atomic<bool> m_Cancelled{false};
    std::recursive_mutex m_CallMutex;
    std::mutex m_WakeMutex;
    void* m_Multi = nullptr; // the running transfer, woken by Cancel
    int64_t m_UploadReported = 0;
};

// The platform's URL error number of a transfer error of libcurl.
int32_t PlatformErrorCode(int32_t transferError);
} // namespace http
