// WWW and web requests over the real connections to a server on the
// loopback interface: the transport's failures, cut and hanging bodies,
// announced lengths that never come, and header text that must not reach
// the wire.
#include "Platform/Http/Tests/LocalHttpServer.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Platform/iOS/PlayerEngineInstall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace
{
// Polls the condition every 2 ms until it holds or the time runs out, and returns whether it held.
bool LoopbackWaitUntil(const std::function<bool()>& condition, int seconds = 20)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < end)
    {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // One last look after the deadline, so a condition that came true during the final sleep still
    // counts, and a limit of 0 seconds still checks once.
    return condition();
}

// The extra text goes between the last header and the blank line, so each header in it must bring
// its own line break, as "Location: /to\r\n" does. The length is taken from the body, for example
// 13 for "no such thing".
std::string LoopbackResponse(int status, const std::string& reason, const std::string& body,
                             const std::string& extra = "")
{
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

// A port nothing listens on: bound, then closed.
int LoopbackClosedPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    // Value initialization leaves the port at 0, which makes bind pick a free one. getsockname
    // then writes the chosen port back into the same structure.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    socklen_t length = sizeof(address);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(s);
    // The structure holds the port in network byte order, while the URL needs the host's number.
    return ntohs(address.sin_port);
}

class WebLoopbackTest : public testing::Test
{
protected:
    void SetUp() override
    {
        InstallWebConnectionEntryPoints();
        InitializeWebRequestModule();
    }
    void TearDown() override { CleanupWebRequestModule(); }

    // Runs a request with a buffer to completion.
    static KavelWebRequest* RunRequest(const std::string& url, bool abortSoon = false)
    {
        // The caller receives a finished request together with its reference, and must call
        // Release after reading the results.
        KavelWebRequest* request = KavelWebRequest::Create();
        request->SetUrl(url);
        auto* download = new DownloadHandlerBuffer();
        request->SetDownloadHandler(download);
        // Drops the creating reference once the request has the handler. The handler lives on with
        // the request, and tests read it there through GetDownloadHandler.
        download->Release();
        // Begin returns 0 even for the malformed URLs of a later test. Such failures show up
        // afterwards, in the state and the result code.
        EXPECT_EQ(request->Begin(), 0);
        if (abortSoon)
        {
            // Waiting for the first byte makes the abort strike a body in transfer rather than a
            // connection still being opened.
            LoopbackWaitUntil([&] { return request->GetBytesDownloaded() > 0; });
            request->Abort();
        }
        EXPECT_TRUE(LoopbackWaitUntil([&] { return request->IsDone(); })) << url;
        return request;
    }
};

// Three ways to fail without a complete response: an unknown host, a refused connection and an
// abort. Each must end in state 4 with its own result code.
TEST_F(WebLoopbackTest, TransportFailuresBecomeResultCodes)
{
    std::atomic<bool> release{false};
    LocalHttpServer hanging(LocalHttpServer::Writer([&](const std::string&, const LocalHttpServer::PieceSender& send) {
        // Announces 100 bytes, sends 10 and then holds the connection open, so this request cannot
        // complete before the abort.
        send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nfirst ten.");
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }));
    struct Case
    {
        std::string url;
        bool abort;
        int32_t result;
    };
    // The .invalid top-level domain is reserved and does not resolve, so the first case fails at
    // name lookup.
    const Case cases[] = {
        {"http://host-that-does-not-exist.invalid/", false, 7},
        {"http://127.0.0.1:" + std::to_string(LoopbackClosedPort()) + "/", false, 8},
        {hanging.Url("/hang"), true, 17},
    };
    for (const Case& c : cases)
    {
        KavelWebRequest* request = RunRequest(c.url, c.abort);
        EXPECT_EQ(request->GetState(), 4) << c.url;
        EXPECT_EQ(request->GetResultCode(), c.result) << c.url;
        request->Release();
    }
    // The writer loops until this is set, so it has to come before the server is destroyed at the
    // end of the scope. The test uses no ASSERT that could leave earlier.
    release.store(true);
}

// A 404 is a complete exchange: the result code is 2, yet the status and all 13 bytes of the body
// stay readable. The second half expects the same of WWW, which reports an error and still holds
// the text.
TEST_F(WebLoopbackTest, AnHttpErrorDeliversItsBody)
{
    LocalHttpServer server(LoopbackResponse(404, "Not Found", "no such thing"));
    KavelWebRequest* request = RunRequest(server.Url("/missing"));
    EXPECT_EQ(request->GetResultCode(), 2);
    EXPECT_EQ(request->GetResponseCode(), 404);
    EXPECT_EQ(request->GetBytesDownloaded(), 13u);
    request->Release();

    WWW* www = WWW::Create(server.Url("/missing").c_str(), nullptr, -1, {});
    ASSERT_TRUE(LoopbackWaitUntil([&] { return www->IsDone(); }));
    EXPECT_TRUE(www->GetError().has_value());
    // Data and size are read between lock and unlock. The string is built with the explicit size,
    // so no terminator is needed.
    www->LockPartialData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(www->GetData()), www->GetSize()), "no such thing");
    www->UnlockPartialData();
    www->Release();
}

// The announced length is only a claim: 2147483647 is the largest signed 32-bit value, while 10
// bytes arrive. Both clients must finish with an error, keep what came, and not reserve memory for
// the claim.
TEST_F(WebLoopbackTest, AnAnnouncedLengthThatNeverComesAllocatesOnlyWhatArrives)
{
    const struct
    {
        const char* name;
        std::string answer;
        size_t body;
    } cases[] = {
        {"huge announced length", "HTTP/1.1 200 OK\r\nContent-Length: 2147483647\r\n\r\n0123456789", 10},
        {"cut in the middle", "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(40, 'c'), 40},
    };
    for (const auto& c : cases)
    {
        LocalHttpServer server(c.answer);
        WWW* www = WWW::Create(server.Url("/big").c_str(), nullptr, -1, {});
        ASSERT_TRUE(LoopbackWaitUntil([&] { return www->IsDone(); })) << c.name;
        EXPECT_TRUE(www->GetError().has_value()) << c.name;
        www->LockPartialData();
        EXPECT_EQ(www->GetSize(), c.body) << c.name;
        www->UnlockPartialData();
        www->Release();

        KavelWebRequest* request = RunRequest(server.Url("/big"));
        EXPECT_EQ(request->GetState(), 4) << c.name;
        // The cast holds because RunRequest installs a DownloadHandlerBuffer on every request. The
        // handler is read before the Release below, since the request keeps it alive.
        auto* download = static_cast<DownloadHandlerBuffer*>(request->GetDownloadHandler());
        EXPECT_LE(download->GetCapacity(), DownloadBuffer::kMaxReservation) << c.name;
        EXPECT_EQ(download->GetDataLength(), c.body) << c.name;
        request->Release();
    }
}

TEST_F(WebLoopbackTest, RedirectsAreFollowedAndAMissingLocationIsAnError)
{
    LocalHttpServer server(LocalHttpServer::Handler([](const std::string& request) {
        // Searching backwards from position 0 is a starts-with test, and the space after the path
        // makes the match exact.
        if (request.rfind("GET /from ", 0) == 0)
            return LoopbackResponse(302, "Found", "", "Location: /to\r\n");
        if (request.rfind("GET /nowhere ", 0) == 0)
            return LoopbackResponse(301, "Moved Permanently", "");
        return LoopbackResponse(200, "OK", "arrived");
    }));
    KavelWebRequest* followed = RunRequest(server.Url("/from"));
    EXPECT_EQ(followed->GetResultCode(), 0);
    // Two responses are counted, the 302 and the final 200. The URL is the redirected one, and the
    // 7 bytes are "arrived", as the redirect had an empty body.
    EXPECT_EQ(followed->GetResponseCount(), 2u);
    EXPECT_EQ(followed->GetUrl(), server.Url("/to"));
    EXPECT_EQ(followed->GetBytesDownloaded(), 7u);
    followed->Release();

    KavelWebRequest* nowhere = RunRequest(server.Url("/nowhere"));
    // A 301 without a Location has nowhere to go and ends as an error, not as a final answer.
    EXPECT_EQ(nowhere->GetResultCode(), 30);
    nowhere->Release();
}

TEST_F(WebLoopbackTest, MalformedUrlsFailWithTheTransportsError)
{
    // These fail for different reasons, for example a missing closing bracket, or port 99999 above
    // the limit of 65535. The check therefore asks only for a result of at least 2, and for WWW
    // only that it finishes.
    for (const char* url : {"", "not a url", "http://", "http://[::1", "ftp://127.0.0.1/x", "http://127.0.0.1:99999/"})
    {
        KavelWebRequest* request = RunRequest(url);
        EXPECT_EQ(request->GetState(), 4) << url;
        EXPECT_GE(request->GetResultCode(), 2) << url;
        request->Release();
        WWW* www = WWW::Create(url, nullptr, -1, {});
        EXPECT_TRUE(LoopbackWaitUntil([&] { return www->IsDone(); })) << url;
        www->Release();
    }
}

TEST_F(WebLoopbackTest, HeaderTextWithLineBreaksNeverReachesTheWire)
{
    LocalHttpServer server(LoopbackResponse(200, "OK", "ok"));
    KavelWebRequest* request = KavelWebRequest::Create();
    // A line break in a value would start a new header line. SetHeader refuses both CRLF and a
    // lone LF with 33; this request is never begun.
    EXPECT_EQ(request->GetRequestHeaders().SetHeader("X-Split", "a\r\nX-Injected: 1"), 33);
    EXPECT_EQ(request->GetRequestHeaders().SetHeader("X-Split", "a\nX-Injected: 1"), 33);
    request->Release();

    // Create takes the headers in bulk and returns no code for each one, so the outcome is read
    // from the bytes the server received: X-Split is dropped while X-Fine still goes out.
    WWW* www = WWW::Create(server.Url("/").c_str(), nullptr, -1,
                           {{"X-Split", "a\r\nX-Injected: 1"}, {"X-Fine", "kept"}});
    ASSERT_TRUE(LoopbackWaitUntil([&] { return www->IsDone(); }));
    www->Release();
    const std::string sent = server.Requests();
    EXPECT_EQ(sent.find("X-Injected"), std::string::npos) << sent;
    EXPECT_NE(sent.find("X-Fine: kept"), std::string::npos) << sent;
    // The test never sets this header, so finding it shows that the automatically added one
    // survives beside custom headers.
    EXPECT_NE(sent.find("X-Kavel-Version: "), std::string::npos) << sent;
}
} // namespace
