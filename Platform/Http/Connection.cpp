/*
 * Carries out one request with libcurl and reports to a delegate, which decides on redirects and
 * authentication challenges. Run loops over attempts: Perform drives one transfer while its
 * callbacks parse the headers and choose where the body goes, then Run sends a changed request,
 * tries again with a credential, or ends. Delegate calls go through Tell, which holds m_CallMutex
 * and drops them once Cancel has set m_Cancelled. Run blocks its thread; Cancel may come from
 * another thread or from inside a delegate call, and wakes the transfer through m_Multi, guarded
 * by m_WakeMutex.
 */
#include "Platform/Http/Connection.h"

#include "Platform/Http/CurlGlobal.h"
#include "Platform/Http/Headers.h"
#include "Platform/Http/Url.h"

#include <curl/curl.h>

#include <algorithm>

namespace http
{
namespace
{
// Run fails when the count goes above this, so 16 redirects are followed and the 17th is an error.
constexpr int kMaxRedirects = 16;

// The platform's URL error numbers.
enum : int32_t
{
    kErrorUnknown = -1,
    kErrorCancelled = -999,
    kErrorBadURL = -1000,
    kErrorTimedOut = -1001,
    kErrorUnsupportedURL = -1002,
    kErrorCannotFindHost = -1003,
    kErrorCannotConnectToHost = -1004,
    kErrorNetworkConnectionLost = -1005,
    kErrorHTTPTooManyRedirects = -1007,
    kErrorBadServerResponse = -1011,
    kErrorFileDoesNotExist = -1100,
    kErrorSecureConnectionFailed = -1200,
    kErrorServerCertificateUntrusted = -1202,
};

// The compare is exact, so the scheme must come in lower case. Run also uses it to refuse
// redirects that lead from the web to a local file.
bool IsWebScheme(const std::string& scheme)
{
    return scheme == "http" || scheme == "https";
}

bool IsSafeHeaderText(const std::string& text)
{
    // The length 3 is needed: without it the string would end at the zero byte and that byte would
    // not be searched for.
    return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
}
} // namespace

int32_t PlatformErrorCode(int32_t transferError)
{
    switch (static_cast<CURLcode>(transferError))
    {
    case CURLE_URL_MALFORMAT: return kErrorBadURL;
    case CURLE_UNSUPPORTED_PROTOCOL: return kErrorUnsupportedURL;
    case CURLE_OPERATION_TIMEDOUT: return kErrorTimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return kErrorCannotFindHost;
    case CURLE_COULDNT_CONNECT: return kErrorCannotConnectToHost;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING: return kErrorNetworkConnectionLost;
    case CURLE_TOO_MANY_REDIRECTS: return kErrorHTTPTooManyRedirects;
    case CURLE_WEIRD_SERVER_REPLY: return kErrorBadServerResponse;
    case CURLE_FILE_COULDNT_READ_FILE:
    case CURLE_READ_ERROR: return kErrorFileDoesNotExist;
    case CURLE_PEER_FAILED_VERIFICATION: return kErrorServerCertificateUntrusted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE: return kErrorSecureConnectionFailed;
    case CURLE_ABORTED_BY_CALLBACK: return kErrorCancelled;
    default: return kErrorUnknown;
    }
}

// State of one transfer. libcurl holds its address as the callbacks' user pointer, so it must stay
// in place until Perform returns; Run makes a new one for each pass, so nothing is left from the
// last answer.
struct Connection::Attempt
{
    enum class Mode
    {
        Undecided,
        Deliver, // the final response: body goes to the delegate
        Buffer,  // a challenge: kept in case it becomes the response
        Discard  // a redirect
    };
    Connection* self = nullptr;
    std::string url;
    bool isHttp = true;
    ResponseHeaderParser parser;
    Response response;
    Mode mode = Mode::Undecided;
    // Set when the response goes to the delegate. It stops OnHeader from starting over and tells
    // Run whether a response is still owed.
    bool responseDelivered = false;
    bool redirect = false;
    bool challenge = false;
    std::string buffered;
    char errorText[CURL_ERROR_SIZE] = {};
};

// Keeps only a reference to the delegate, which must therefore outlive the connection.
Connection::Connection(Request request, ConnectionDelegate& delegate)
    : m_Request(std::move(request)), m_Delegate(delegate)
{
}

// Returns false if the connection was cancelled before or during the call, and the caller must
// then stop. The mutex is recursive because a delegate may call Cancel from inside the call, on
// the thread that already holds it.
template <typename Call>
bool Connection::Tell(Call&& call)
{
    std::lock_guard<std::recursive_mutex> lock(m_CallMutex);
    if (m_Cancelled.load())
        return false;
    call();
    return !m_Cancelled.load();
}

// From another thread this waits for a running delegate call, so the caller must not hold a lock
// that the delegate needs.
void Connection::Cancel()
{
    // The flag first, so that no later call starts; then the lock, so that a
    // call running on the connection's thread has ended on return.
    m_Cancelled.store(true);
    {
        std::lock_guard<std::recursive_mutex> lock(m_CallMutex);
    }
    // Perform clears m_Multi under this lock before freeing the handle, so a wake-up cannot reach
    // a freed one.
    std::lock_guard<std::mutex> lock(m_WakeMutex);
    if (m_Multi != nullptr)
        curl_multi_wakeup(static_cast<CURLM*>(m_Multi));
}

void Connection::DecideOnResponse(Attempt& attempt)
{
    attempt.response = attempt.parser.Current();
    attempt.response.url = attempt.url;
    const int32_t status = attempt.response.statusCode;
    // A 304 has no new address, and a 3xx without Location leads nowhere; both are final answers.
    // So 302 with Location is discarded, 302 without it delivered.
    if (status >= 300 && status < 400 && status != 304 && FindHeader(attempt.response, "Location") != nullptr)
    {
        attempt.mode = Attempt::Mode::Discard;
        attempt.redirect = true;
    }
    else if (status == 401 && FindHeader(attempt.response, "WWW-Authenticate") != nullptr)
    {
        attempt.mode = Attempt::Mode::Buffer;
        attempt.challenge = true;
    }
    else
    {
        attempt.mode = Attempt::Mode::Deliver;
        attempt.responseDelivered = true;
        Tell([&] { m_Delegate.DidReceiveResponse(attempt.response); });
    }
}

size_t Connection::OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto& attempt = *static_cast<Attempt*>(user);
    const size_t length = size * count;
    if (!attempt.isHttp)
        return length; // a file's made-up fields are no response
    if (length >= 5 && std::equal(data, data + 5, "HTTP/") && !attempt.responseDelivered)
    {
        // The transfer starts over (an authentication round): forget the last answer.
        attempt.mode = Attempt::Mode::Undecided;
        attempt.redirect = attempt.challenge = false;
        attempt.buffered.clear();
    }
    // A status below 200 is interim: for 100 followed by 200, only the second decides. The
    // Undecided test keeps later header lines, such as trailers after the body, from deciding
    // again.
    if (attempt.parser.Feed(data, length) && attempt.parser.SawStatusLine() &&
        attempt.parser.Current().statusCode >= 200 && attempt.mode == Attempt::Mode::Undecided)
        attempt.self->DecideOnResponse(attempt);
    // libcurl aborts the transfer when the returned count differs from the bytes it passed.
    return attempt.self->m_Cancelled.load() ? 0 : length;
}

size_t Connection::OnBody(char* data, size_t size, size_t count, void* user)
{
    auto& attempt = *static_cast<Attempt*>(user);
    Connection& self = *attempt.self;
    const size_t length = size * count;
    if (attempt.mode == Attempt::Mode::Undecided)
    {
        if (attempt.isHttp)
            self.DecideOnResponse(attempt);
        else
        {
            // A file has no header to decide on, so a response with status 0 is made up before its
            // first bytes.
            attempt.mode = Attempt::Mode::Deliver;
            attempt.responseDelivered = true;
            attempt.response.url = attempt.url;
            attempt.response.isHttp = false;
            attempt.response.statusCode = 0;
            self.Tell([&] { self.m_Delegate.DidReceiveResponse(attempt.response); });
        }
    }
    switch (attempt.mode)
    {
    case Attempt::Mode::Deliver:
        // libcurl's buffer is valid only during this call and has no closing zero; the delegate
        // must copy what it keeps.
        if (!self.Tell([&] { self.m_Delegate.DidReceiveData(data, length); }))
            return 0; // cancelled: stop the transfer
        break;
    case Attempt::Mode::Buffer:
        attempt.buffered.append(data, length);
        break;
    default:
        break;
    }
    return self.m_Cancelled.load() ? 0 : length;
}

int Connection::OnProgress(void* user, int64_t, int64_t, int64_t ultotal, int64_t ulnow)
{
    auto& attempt = *static_cast<Attempt*>(user);
    Connection& self = *attempt.self;
    // libcurl calls this often without news, so only growth is reported: from 1000 to 1500 bytes
    // sent, written is 500.
    if (ulnow > self.m_UploadReported)
    {
        const int64_t written = ulnow - self.m_UploadReported;
        self.m_UploadReported = ulnow;
        self.Tell([&] { self.m_Delegate.DidSendBodyData(written, ulnow, ultotal); });
    }
    return self.m_Cancelled.load() ? 1 : 0;
}

// Blocks until the transfer ends and returns its CURLcode. A status such as 404 still gives
// CURLE_OK, as libcurl counts an answered request as done.
int32_t Connection::Perform(Attempt& attempt, const std::optional<Credential>& credential)
{
    const Request& request = m_Request;
    CURL* curl = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (curl == nullptr || multi == nullptr)
    {
        curl_easy_cleanup(curl);
        curl_multi_cleanup(multi);
        return CURLE_FAILED_INIT;
    }
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
    {
        // A field that would end the line early could smuggle in other fields.
        if (name.empty() || name.find(':') != std::string::npos || !IsSafeHeaderText(name) || !IsSafeHeaderText(value))
            continue;
        // "Name;" is how libcurl sends a field with an empty value.
        headers = curl_slist_append(headers, value.empty() ? (name + ";").c_str() : (name + ": " + value).c_str());
    }
    // The body goes at once; no waiting for a "100 Continue" first.
    headers = curl_slist_append(headers, "Expect:");
    const double timeout = request.timeoutSeconds > 0.0 ? request.timeoutSeconds : 60.0;
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, attempt.errorText);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Redirects are followed here, so that each new address is seen first.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout * 1000.0));
    // The time-out is one of idleness, not of the whole transfer.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // Whole seconds, at least 1: a timeout of 0.5 would become 0, which turns the check off.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, std::max(1L, static_cast<long>(timeout)));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &Connection::OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &Connection::OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &attempt);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &Connection::OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &attempt);
    if (request.method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
    {
        if (request.method != "GET")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request.method.c_str());
        // An empty body is no body: nothing sent and no length field.
        if (!request.body.empty())
        {
            // libcurl does not copy the body, so m_Request must stay unchanged until the transfer
            // is over. The size is given apart because the body may contain zero bytes.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request.body.data());
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        }
    }
    if (credential)
    {
        curl_easy_setopt(curl, CURLOPT_USERNAME, credential->user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, credential->password.c_str());
        // libcurl may first ask without the credential to learn the server's schemes, then repeat.
        // This is how OnHeader comes to see several answers in one transfer.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    m_UploadReported = 0;
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Multi = multi;
    }
    curl_multi_add_handle(multi, curl);
    int32_t result = CURLE_OK;
    for (;;)
    {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK)
        {
            result = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        if (CURLMsg* message = curl_multi_info_read(multi, &queued); message != nullptr && message->msg == CURLMSG_DONE)
        {
            result = message->data.result;
            break;
        }
        if (m_Cancelled.load())
        {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        // Sleeps until there is socket activity, a wake-up or one second has passed. A wake-up
        // sent just before the call still ends it at once.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    {
        std::lock_guard<std::mutex> lock(m_WakeMutex);
        m_Multi = nullptr;
    }
    curl_multi_remove_handle(multi, curl);
    curl_easy_cleanup(curl);
    curl_multi_cleanup(multi);
    // Freed last: libcurl keeps a pointer to the list for as long as the handle uses it.
    curl_slist_free_all(headers);
    return result;
}

// Unless cancelled, the delegate gets one ending, DidFailWithError or DidFinishLoading.
void Connection::Run()
{
    EnsureCurlGlobalInit();
    std::optional<Credential> credential;
    int32_t challenges = 0;
    int redirects = 0;
    for (;;)
    {
        Attempt attempt;
        attempt.self = this;
        attempt.url = m_Request.url;
        attempt.isHttp = IsWebScheme(UrlScheme(m_Request.url));
        const int32_t result = Perform(attempt, credential);
        if (m_Cancelled.load())
            return;
        if (result != CURLE_OK)
        {
            Error error;
            error.code = PlatformErrorCode(result);
            error.message = attempt.errorText[0] != 0 ? attempt.errorText : curl_easy_strerror(static_cast<CURLcode>(result));
            Tell([&] { m_Delegate.DidFailWithError(error); });
            return;
        }
        if (attempt.redirect)
        {
            Request next = m_Request;
            next.url = ResolveUrl(m_Request.url, *FindHeader(attempt.response, "Location"));
            Error error;
            if (!IsWebScheme(UrlScheme(next.url)))
                error = Error{kErrorUnsupportedURL, "redirect to an unsupported URL"};
            else if (++redirects > kMaxRedirects)
                error = Error{kErrorHTTPTooManyRedirects, "too many HTTP redirects"};
            if (error.code != 0)
            {
                Tell([&] { m_Delegate.DidFailWithError(error); });
                return;
            }
            const int32_t status = attempt.response.statusCode;
            // 303 turns any method into GET, 301 and 302 only POST. A PUT answered with 302, or a
            // POST answered with 307, goes on with its method and body.
            if (status == 303 || ((status == 301 || status == 302) && next.method == "POST"))
            {
                // The answer is to be fetched, not the form sent again.
                next.method = "GET";
                next.body.clear();
                std::erase_if(next.headers, [](const auto& field) {
                    return EqualsIgnoringCase(field.first, "Content-Length") ||
                           EqualsIgnoringCase(field.first, "Content-Type");
                });
            }
            bool follow = false;
            if (!Tell([&] { follow = m_Delegate.WillSendRequest(next, attempt.response); }))
                return;
            if (follow)
            {
                m_Request = std::move(next);
                credential.reset(); // never offered to another address
                continue;
            }
            // The delegate declined, so the redirect itself becomes the final response, without
            // the body that was discarded.
            if (!Tell([&] { m_Delegate.DidReceiveResponse(attempt.response); }))
                return;
        }
        else if (attempt.challenge)
        {
            Challenge challenge;
            challenge.url = m_Request.url;
            challenge.host = UrlHost(m_Request.url);
            // The first challenge reports 0, the second 1, and so on, also across redirects. The
            // delegate ends the rounds by giving no answer.
            challenge.previousFailureCount = challenges++;
            challenge.response = attempt.response;
            std::optional<Credential> answer;
            if (!Tell([&] { answer = m_Delegate.WillSendRequestForAuthenticationChallenge(challenge); }))
                return;
            if (answer)
            {
                credential = std::move(answer);
                continue;
            }
            // No credential, so the 401 becomes the response, followed by the body kept for it.
            if (!Tell([&] { m_Delegate.DidReceiveResponse(attempt.response); }))
                return;
            if (!attempt.buffered.empty() &&
                !Tell([&] { m_Delegate.DidReceiveData(attempt.buffered.data(), attempt.buffered.size()); }))
                return;
        }
        else if (!attempt.responseDelivered)
        {
            // No body came: an empty file, a HEAD request, a 204.
            if (attempt.mode == Attempt::Mode::Undecided && attempt.isHttp && attempt.parser.SawStatusLine())
                DecideOnResponse(attempt);
            else
            {
                // An empty file arrives here, as OnBody has not made up its response.
                attempt.response.url = attempt.url;
                attempt.response.isHttp = false;
                if (!Tell([&] { m_Delegate.DidReceiveResponse(attempt.response); }))
                    return;
            }
        }
        Tell([&] { m_Delegate.DidFinishLoading(); });
        return;
    }
}
} // namespace http
