#include "Classes/WWWConnection.h"
#include "Platform/Http/OperationQueue.h"
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Platform/System/SystemLog.h"
#include "Runtime/Platform/iOS/Tests/AssertionReports.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <mutex>

namespace
{
// What a web-layer transport hears, as one line per call.
struct WWWRecordingTransport
{
    std::mutex mutex;
    std::vector<std::string> calls;
    std::string body;
    std::string headerText;
    std::string threadName;

    void Add(std::string call)
    {
        std::lock_guard<std::mutex> lock(mutex);
        char name[32] = {};
        pthread_getname_np(pthread_self(), name, sizeof(name));
        threadName = name;
        calls.push_back(std::move(call));
    }
    std::vector<std::string> Calls()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

void InstallWWWRecordingCallbacks()
{
    WWWTransportCallbacks callbacks;
    callbacks.reportError = [](void* t, int32_t error, const char* text)
    { static_cast<WWWRecordingTransport*>(t)->Add("error " + std::to_string(error) + " " + (text ? text : "(null)")); };
    callbacks.receiveResponse = [](void* t, int64_t status, int64_t expected, const char* header)
    {
        auto* transport = static_cast<WWWRecordingTransport*>(t);
        transport->Add("response " + std::to_string(status) + " " + std::to_string(expected) + (header ? "" : " no-header"));
        std::lock_guard<std::mutex> lock(transport->mutex);
        transport->headerText = header ? header : "";
    };
    callbacks.receiveData = [](void* t, const void* bytes, uint32_t length, uint32_t)
    {
        auto* transport = static_cast<WWWRecordingTransport*>(t);
        std::lock_guard<std::mutex> lock(transport->mutex);
        transport->body.append(static_cast<const char*>(bytes), length);
    };
    callbacks.finish = [](void* t) { static_cast<WWWRecordingTransport*>(t)->Add("finish"); };
    callbacks.reportUploadProgress = [](void* t, uint32_t written)
    { static_cast<WWWRecordingTransport*>(t)->Add("upload " + std::to_string(written)); };
    SetWWWTransportCallbacks(callbacks);
}

std::string HttpAnswer(const std::string& status, const std::string& fields, const std::string& body)
{
    return "HTTP/1.1 " + status + "\r\nConnection: close\r\n" + fields + "\r\n" + body;
}

// Sends a request the way the web layer does and waits for its end.
void SendAndWait(WWWRecordingTransport& transport, const std::string& url, bool blocking, const char* method = "GET",
         const std::string& body = std::string(), const std::vector<std::pair<const char*, const char*>>& headers = {})
{
    WWWHeaderDictionary* dictionary = WWWHeaderDictionaryCreate(static_cast<int32_t>(headers.size()));
    for (const auto& [key, value] : headers)
        WWWHeaderDictionarySet(dictionary, key, value);
    WWWConnection* connection = WWWConnectionCreate(&transport, method, dictionary, url.c_str());
    WWWHeaderDictionaryDestroy(dictionary);
    ASSERT_NE(connection, nullptr);
    WWWConnectionSend(connection, body.empty() ? nullptr : body.data(), static_cast<uint32_t>(body.size()), blocking);
    WWWConnectionWait(connection);
    EXPECT_TRUE(WWWConnectionIsDone(connection));
    WWWConnectionDestroy(connection);
}

std::vector<std::string> CallLines(std::initializer_list<std::string> lines)
{
    return std::vector<std::string>(lines.begin(), lines.end());
}
} // namespace

TEST(WWWConnection, ResponsesReachTheTransportInOrder)
{
    InstallWWWRecordingCallbacks();
    LocalHttpServer target(HttpAnswer("200 OK", "Content-Length: 5\r\n", "final"));
    LocalHttpServer server(
        [&](const std::string& request) -> std::string
        {
            const std::string path = request.substr(request.find(' ') + 1, request.find(' ', 4) - request.find(' ') - 1);
            if (path == "/ok")
                return HttpAnswer("200 OK", "Content-Length: 2\r\nX-Two: a\r\nx-two: b\r\n", "hi");
            if (path == "/missing")
                return HttpAnswer("404 Not Found", "Content-Length: 4\r\n", "gone");
            if (path == "/chunked")
                return HttpAnswer("200 OK", "Transfer-Encoding: chunked\r\n", "3\r\nabc\r\n0\r\n\r\n");
            if (path == "/moved")
                return HttpAnswer("302 Found", "Location: " + target.Url("/t") + "\r\nContent-Length: 3\r\n", "old");
            if (path == "/a/relative")
                return HttpAnswer("302 Found", "Location: ../ok\r\nContent-Length: 0\r\n", "");
            if (path == "/tofile")
                return HttpAnswer("302 Found", "Location: file:///etc/hostname\r\nContent-Length: 0\r\n", "");
            return HttpAnswer("500 Internal Server Error", "Content-Length: 0\r\n", "");
        });
    struct Case
    {
        const char* path;
        bool blocking;
        std::vector<std::string> calls;
        const char* body;
    };
    const Case cases[] = {
        {"/ok", false, CallLines({"response 200 2", "finish"}), "hi"},
        {"/missing", false, CallLines({"error 404 Not Found", "response 404 4", "finish"}), "gone"},
        {"/chunked", true, CallLines({"response 200 0", "finish"}), "abc"},
        // Followed by the connection: only the final answer is seen.
        {"/moved", false, CallLines({"response 200 5", "finish"}), "final"},
        {"/a/relative", false, CallLines({"response 200 2", "finish"}), "hi"},
        // A blocking send hands the redirect to the transport and ends there.
        {"/moved", true, CallLines({"response 302 0"}), ""},
        {"/tofile", false, CallLines({"error -1002 redirect to an unsupported URL", "finish"}), ""},
    };
    for (const Case& c : cases)
    {
        WWWRecordingTransport transport;
        SendAndWait(transport, server.Url(c.path), c.blocking);
        EXPECT_EQ(transport.Calls(), c.calls) << c.path << (c.blocking ? " blocking" : "");
        EXPECT_EQ(transport.body, c.body) << c.path;
        EXPECT_EQ(transport.threadName, "com.kavel3d.Web") << c.path;
        if (std::string(c.path) == "/ok")
        {
            EXPECT_EQ(transport.headerText, "Status: HTTP/1.1 200 OK\nConnection: close\nContent-Length: 2\nX-Two: a, b\n");
        }
        if (std::string(c.path) == "/moved" && c.blocking)
        {
            EXPECT_NE(transport.headerText.find("\nLocation: " + target.Url("/t") + "\n"), std::string::npos)
                << transport.headerText;
        }
    }
}

TEST(WWWConnection, BodiesHeadersAndFiles)
{
    InstallWWWRecordingCallbacks();
    {
        LocalHttpServer server(HttpAnswer("201 Created", "Content-Length: 0\r\n", ""));
        WWWRecordingTransport transport;
        SendAndWait(transport, server.Url("/post"), false, "POST", std::string(100, 'x'),
            {{"X-Kept", "1"}, {"X-Evil", "a\r\nX-Injected: 1"}});
        EXPECT_EQ(transport.Calls(), CallLines({"upload 100", "response 201 0", "finish"}));
        const std::string sent = server.Requests();
        EXPECT_NE(sent.find("POST /post HTTP/1.1"), std::string::npos);
        EXPECT_NE(sent.find("Content-Length: 100\r\n"), std::string::npos);
        EXPECT_NE(sent.find("X-Kept: 1\r\n"), std::string::npos);
        EXPECT_EQ(sent.find("X-Injected"), std::string::npos);
    }
    {
        LocalHttpServer server(HttpAnswer("200 OK", "Content-Length: 0\r\n", ""));
        WWWRecordingTransport transport;
        SendAndWait(transport, server.Url("/put"), false, "PUT");
        EXPECT_EQ(server.Requests().find("Content-Length"), std::string::npos) << server.Requests();
        EXPECT_EQ(transport.Calls(), CallLines({"response 200 0", "finish"}));
    }
    char path[] = "/tmp/wwwconnXXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "file bytes", 10), 10);
    close(fd);
    {
        WWWRecordingTransport transport;
        SendAndWait(transport, std::string("file://") + path, false);
        EXPECT_EQ(transport.Calls(), CallLines({"response 200 0 no-header", "finish"}));
        EXPECT_EQ(transport.body, "file bytes");
        EXPECT_EQ(transport.threadName, "com.kavel3d.Fil");
    }
    std::remove(path);
    WWWRecordingTransport missing;
    SendAndWait(missing, std::string("file://") + path, false);
    ASSERT_EQ(missing.Calls().size(), 2u);
    EXPECT_EQ(missing.Calls()[0].rfind("error -1100 ", 0), 0u) << missing.Calls()[0];
}

TEST(WWWConnection, UrlCredentialsAnswerTheFirstChallengeOnly)
{
    InstallWWWRecordingCallbacks();
    std::atomic<int> otherHostAuthorizations{0};
    LocalHttpServer other(
        [&](const std::string& request)
        {
            if (request.find("Authorization:") != std::string::npos)
                ++otherHostAuthorizations;
            return HttpAnswer("200 OK", "Content-Length: 5\r\n", "other");
        });
    LocalHttpServer server(
        [&](const std::string& request)
        {
            // "ann:pw" in Basic form.
            if (request.find("Authorization: Basic YW5uOnB3\r\n") == std::string::npos)
                return HttpAnswer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 4\r\n", "deny");
            if (request.find("GET /away") == 0)
                return HttpAnswer("302 Found",
                              "Location: http://localhost:" + std::to_string(other.Port()) + "/x\r\nContent-Length: 0\r\n", "");
            return HttpAnswer("200 OK", "Content-Length: 2\r\n", "in");
        });
    const std::string port = std::to_string(server.Port());
    struct Case
    {
        std::string url;
        std::vector<std::string> calls;
        const char* body;
    };
    const Case cases[] = {
        {"http://ann:pw@127.0.0.1:" + port + "/p?q=1#frag", CallLines({"response 200 2", "finish"}), "in"},
        {"http://ann:wrong@127.0.0.1:" + port + "/p", CallLines({"error 401 Unauthorized", "response 401 4", "finish"}),
         "deny"},
        {"http://ann:@127.0.0.1:" + port + "/p", CallLines({"error 401 Unauthorized", "response 401 4", "finish"}), "deny"},
        {"http://ann:pw@127.0.0.1:" + port + "/away", CallLines({"response 200 5", "finish"}), "other"},
    };
    for (const Case& c : cases)
    {
        WWWRecordingTransport transport;
        const std::string before = server.Requests();
        SendAndWait(transport, c.url, false);
        EXPECT_EQ(transport.Calls(), c.calls) << c.url;
        EXPECT_EQ(transport.body, c.body) << c.url;
        const std::string sent = server.Requests().substr(before.size());
        EXPECT_EQ(sent.find("ann"), std::string::npos) << sent;
        EXPECT_EQ(sent.find("frag"), std::string::npos);
    }
    EXPECT_NE(server.Requests().find("GET /p?q=1 HTTP/1.1"), std::string::npos);
    EXPECT_EQ(otherHostAuthorizations.load(), 0);
}

TEST(WWWConnection, WaitsAbortsAndTheHttpWarning)
{
    InstallWWWRecordingCallbacks();
    static std::vector<std::string> logged;
    logged.clear();
    sys::SetSystemLogSink([](const std::string& line) { logged.push_back(line); });
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    LocalHttpServer server(
        [&](const std::string&)
        {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [&] { return release; });
            return HttpAnswer("200 OK", "Content-Length: 2\r\n", "ok");
        });
    WWWRecordingTransport transport;
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/slow";
    // Aborted before it was sent: done, and nothing is ever asked or heard.
    WWWConnection* early = WWWConnectionCreate(&transport, "GET", nullptr, url.c_str());
    WWWConnectionAbort(early);
    EXPECT_TRUE(WWWConnectionIsDone(early));
    WWWConnectionSend(early, nullptr, 0, false);
    WWWConnectionWait(early);
    WWWConnectionWait(early);
    WWWConnectionDestroy(early);
    // Aborted while the server holds the answer back.
    WWWConnection* running = WWWConnectionCreate(&transport, "GET", nullptr, url.c_str());
    WWWConnectionSend(running, nullptr, 0, false);
    EXPECT_FALSE(WWWConnectionIsDone(running));
    WWWConnectionAbort(running);
    WWWConnectionWait(running);
    EXPECT_TRUE(WWWConnectionIsDone(running));
    // Destroyed while running, without an abort: the transport hears nothing more.
    WWWConnection* destroyed = WWWConnectionCreate(&transport, "GET", nullptr, url.c_str());
    WWWConnectionSend(destroyed, nullptr, 0, false);
    WWWConnectionDestroy(destroyed);
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    released.notify_all();
    WWWConnectionDestroy(running);
    WWWWebOperationQueue().WaitUntilAllOperationsAreFinished();
    EXPECT_TRUE(transport.Calls().empty());
    sys::SetSystemLogSink(nullptr);
    ASSERT_EQ(logged.size(), 3u);
    EXPECT_NE(logged[0].find("You are using download over http. Currently kavel adds NSAllowsArbitraryLoads"),
              std::string::npos);
    // Null handles are accepted everywhere.
    EXPECT_TRUE(WWWConnectionIsDone(nullptr));
    WWWConnectionSend(nullptr, nullptr, 0, true);
    WWWConnectionWait(nullptr);
    WWWConnectionAbort(nullptr);
    WWWConnectionDestroy(nullptr);
}

namespace
{
// A subclass that answers challenges itself.
class AnsweringDelegate : public KavelWWWConnectionDelegate
{
public:
    bool HandleAuthenticationChallenge(const http::Challenge& challenge, std::optional<http::Credential>& answer) override
    {
        if (challenge.previousFailureCount == 0)
            answer = http::Credential{"ann", "pw"};
        return true;
    }
};
} // namespace

TEST(WWWConnection, ConfiguredClassesAreLookedUpByName)
{
    InstallWWWRecordingCallbacks();
    CaptureAssertionReports();
    RegisterWWWDelegateClass("AnsweringDelegate", [] { return std::shared_ptr<KavelWWWConnectionDelegate>(std::make_shared<AnsweringDelegate>()); });
    LocalHttpServer server(
        [](const std::string& request)
        {
            if (request.find("Authorization: Basic YW5uOnB3\r\n") == std::string::npos)
                return HttpAnswer("401 Unauthorized", "WWW-Authenticate: Basic realm=\"r\"\r\nContent-Length: 0\r\n", "");
            return HttpAnswer("200 OK", "Content-Length: 0\r\n", "");
        });
    WWWDelegateClassName = "AnsweringDelegate";
    WWWRecordingTransport transport;
    SendAndWait(transport, server.Url("/"), false);
    EXPECT_EQ(transport.Calls(), CallLines({"response 200 0", "finish"}));

    struct Case
    {
        const char* delegateClass;
        const char* providerClass;
        const char* report;
    };
    const Case cases[] = {
        {"NoSuchDelegate", "KavelWWWRequestDefaultProvider", "You MUST subclass KavelWWWConnectionDelegate"},
        {"KavelWWWConnectionDelegate", "KavelWWWConnectionDelegate", "You MUST implement KavelWWWRequestProvider protocol"},
    };
    for (const Case& c : cases)
    {
        AssertionReports().clear();
        WWWDelegateClassName = c.delegateClass;
        WWWRequestProviderClassName = c.providerClass;
        EXPECT_EQ(WWWConnectionCreate(nullptr, "GET", nullptr, "https://127.0.0.1/"), nullptr);
        EXPECT_EQ(AssertionReports(), CallLines({c.report}));
    }
    WWWDelegateClassName = "KavelWWWConnectionDelegate";
    WWWRequestProviderClassName = "KavelWWWRequestDefaultProvider";
    sys::SetAssertionHandler(nullptr);
}

TEST(WWWConnection, ParallelRequestsAndAbortsRacingTheEnd)
{
    InstallWWWRecordingCallbacks();
    LocalHttpServer server(
        [](const std::string& request)
        {
            // An aborted client may close before its request is complete.
            if (request.find("/n") == std::string::npos || request.find(' ', request.find("/n")) == std::string::npos)
                return HttpAnswer("400 Bad Request", "Content-Length: 0\r\n", "");
            const size_t start = request.find("/n") + 2;
            const std::string n = request.substr(start, request.find(' ', start) - start);
            return HttpAnswer("200 OK", "Content-Length: " + std::to_string(n.size()) + "\r\n", n);
        });
    constexpr int kRequests = 50;
    std::vector<WWWRecordingTransport> transports(kRequests);
    std::vector<WWWConnection*> connections;
    for (int i = 0; i < kRequests; ++i)
    {
        connections.push_back(
            WWWConnectionCreate(&transports[i], "GET", nullptr, server.Url("/n" + std::to_string(i)).c_str()));
        WWWConnectionSend(connections.back(), nullptr, 0, false);
    }
    // Every third one is aborted while it may be running or ending.
    for (int i = 0; i < kRequests; i += 3)
        WWWConnectionAbort(connections[i]);
    for (int i = 0; i < kRequests; ++i)
    {
        WWWConnectionWait(connections[i]);
        WWWConnectionDestroy(connections[i]);
    }
    WWWWebOperationQueue().WaitUntilAllOperationsAreFinished();
    for (int i = 0; i < kRequests; ++i)
    {
        const std::vector<std::string> calls = transports[i].Calls();
        if (i % 3 != 0)
        {
            EXPECT_EQ(calls, CallLines({"response 200 " + std::to_string(std::to_string(i).size()), "finish"})) << i;
            EXPECT_EQ(transports[i].body, std::to_string(i));
        }
        else
        {
            // Whatever was heard before the abort is a prefix of the full story.
            EXPECT_LE(calls.size(), 2u) << i;
            if (!calls.empty())
            {
                EXPECT_EQ(calls[0].rfind("response 200", 0), 0u) << i;
            }
        }
    }
    EXPECT_LE(WWWWebOperationQueue().PeakConcurrentOperations(), WWWWebOperationQueue().MaxConcurrentOperationCount());
}
