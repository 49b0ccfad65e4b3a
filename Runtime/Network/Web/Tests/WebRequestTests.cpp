// The web request core on the scripted connection: jobs on the request
// workers, redirects, handlers and the module's life.
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Network/Web/WWW.h"

#include <gtest/gtest.h>

#include <string>

using namespace web_test;

namespace
{
// Gives each test a newly installed scripted transport and a running module. A test queues its
// answers, gets a request from Make and starts it with Run or Begin. The jobs run on the request
// workers, so answers have to be queued before Begin, and readings that depend on progress have to
// wait.
class WebRequestTest : public testing::Test
{
protected:
    // The transport is installed first, so it is in place before the module can run a job.
    void SetUp() override
    {
        m_Scripted = &ScriptedTransport::Install();
        InitializeWebRequestModule();
    }
    // The requests are released and the transport drained before the module stops. The count of 0
    // afterwards shows that no request stayed registered, which a forgotten reference would cause.
    void TearDown() override
    {
        for (KavelWebRequest* request : m_Requests)
            request->Release();
        m_Scripted->Drain();
        CleanupWebRequestModule();
        EXPECT_EQ(GetWebRequestRegistryCount(), 0u);
    }
    // The module must be running, since Create answers null otherwise and the result is used
    // unchecked. The fixture keeps the reference and releases it in TearDown, so tests must not.
    // The methods seen in these tests are 0 for GET, 1 for POST and 2 for PUT.
    KavelWebRequest& Make(const std::string& url, int32_t method = 0)
    {
        KavelWebRequest* request = KavelWebRequest::Create();
        request->SetUrl(url);
        request->SetMethod(method);
        m_Requests.push_back(request);
        return *request;
    }
    // True means the request ended, not that it succeeded: a 404 or an abort also gives true.
    // False means that Begin refused or the wait gave up, so check the result code separately.
    static bool Run(KavelWebRequest& request)
    {
        if (request.Begin() != 0)
            return false;
        return WaitUntil([&] { return request.IsDone(); });
    }
    // Needs a request with a download handler. The length is passed along because the data is raw
    // bytes, not a terminated string.
    static std::string WebRequestBody(KavelWebRequest& request)
    {
        DownloadHandler* download = request.GetDownloadHandler();
        return std::string(reinterpret_cast<const char*>(download->GetData()), download->GetDataLength());
    }
    // RedirectsTable points this at a new transport for each row; TearDown drains the latest one.
    ScriptedTransport* m_Scripted = nullptr;
    std::vector<KavelWebRequest*> m_Requests;
};

TEST_F(WebRequestTest, WithoutHandlersProgressJumpsFromZeroToOne)
{
    ScriptedAnswer answer;
    // The hang after the response keeps the transfer open, so the readings below are taken in
    // flight and the abort is what ends it.
    answer.steps = {{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(answer);
    KavelWebRequest& request = Make("http://a/");
    auto* operation = new KavelWebRequestAsyncOperation(request);
    // Before Begin both readings are -1, which sets "not started" apart from a progress of 0.
    EXPECT_EQ(request.GetDownloadProgress(), -1.0f);
    EXPECT_EQ(request.GetResponseCode(), -1);
    ASSERT_EQ(request.Begin(), 0);
    // A second Begin is refused with 35 and leaves the running request as it was.
    EXPECT_EQ(request.Begin(), 35);
    EXPECT_EQ(request.GetState(), 2);
    EXPECT_EQ(operation->GetProgress(), 0.0f);
    EXPECT_EQ(request.GetDownloadProgress(), 0.0f);
    // Waiting for the sent request makes the abort hit a transfer under way, not a job that has
    // yet to start.
    ASSERT_TRUE(WaitUntil([&] { return m_Scripted->Sent().size() == 1; }));
    request.Abort();
    ASSERT_TRUE(WaitUntil([&] { return request.IsDone(); }));
    // Progress 1 says the request is over, not that it went well; state 4 and code 17 tell of the
    // abort.
    EXPECT_EQ(operation->GetProgress(), 1.0f);
    EXPECT_EQ(request.GetDownloadProgress(), 1.0f);
    EXPECT_EQ(request.GetState(), 4);
    EXPECT_EQ(request.GetResultCode(), 17);
    EXPECT_STREQ(request.GetError(), "Request aborted");
    operation->Release();
}

TEST_F(WebRequestTest, UploadsAreReadWholeBeforeTheTransferStarts)
{
    ScriptedAnswer answer;
    answer.steps = {{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(answer);
    KavelWebRequest& request = Make("http://a/", 1);
    auto* upload = new UploadHandlerRaw("0123456789", 10);
    ASSERT_EQ(request.SetUploadHandler(upload), 0);
    // Drops the test's own reference. The request holds another, which is why the upload still
    // works below.
    upload->Release();
    ASSERT_EQ(request.Begin(), 0);
    // The connection hangs, yet the count reaches 10: the body is read in full without waiting for
    // the transfer to end.
    ASSERT_TRUE(WaitUntil([&] { return request.GetBytesUploaded() == 10; }));
    EXPECT_EQ(request.GetUploadProgress(), 1.0f);
    // After Begin the handler can no longer be replaced, not even by null; the answer is 31.
    EXPECT_EQ(request.SetUploadHandler(nullptr), 31);
    request.Abort();
    ASSERT_TRUE(WaitUntil([&] { return request.IsDone(); }));
    const SentRequest sent = m_Scripted->Sent().at(0);
    EXPECT_EQ(sent.body, "0123456789");
    ASSERT_NE(sent.Header("Content-Type"), nullptr);
    // The handler was given no content type, so this default is sent.
    EXPECT_EQ(*sent.Header("Content-Type"), "application/octet-stream");
    ASSERT_NE(sent.Header("X-Kavel-Version"), nullptr);
    EXPECT_EQ(*sent.Header("X-Kavel-Version"), GetWebRequestEngineVersion());
}

// The first pass leaves the header unset and sends the handler's application/json. The second sets
// text/json on the request, which wins over the handler's type.
TEST_F(WebRequestTest, ContentTypeComesFromTheHandlerUnlessSet)
{
    for (const char* given : {"", "text/json"})
    {
        KavelWebRequest& request = Make("http://a/", 1);
        auto* upload = new UploadHandlerRaw("{}", 2);
        upload->SetContentType("application/json");
        request.SetUploadHandler(upload);
        upload->Release();
        if (*given != '\0')
            request.GetRequestHeaders().SetHeader("content-type", given);
        // A script cannot set the version itself.
        EXPECT_EQ(request.GetRequestHeaders().SetHeader("X-Kavel-Version", "mine"), 34);
        ASSERT_TRUE(Run(request));
    }
    // Run waits for one request before the next is made, so the two records are in loop order.
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), 2u);
    ASSERT_NE(sent[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*sent[0].Header("Content-Type"), "application/json");
    ASSERT_NE(sent[1].Header("content-type"), nullptr);
    EXPECT_EQ(*sent[1].Header("content-type"), "text/json");
}

// In these rows 302 and 303 turn the method into GET while 301 repeats the POST, and the body is
// sent again either way. A target that is missing or not a web address ends with 30, and a used-up
// limit with 18. An interim 100 is no redirect: the same URL is requested again.
TEST_F(WebRequestTest, RedirectsTable)
{
    struct Case
    {
        const char* name;
        std::vector<ScriptedAnswer> answers;
        int32_t method;
        bool download;
        int32_t limit;
        int32_t result;
        // 3 after success, 4 after a failure.
        int32_t state;
        // One entry per connection, so its size is also the expected number of connections.
        std::vector<std::string> methods;
        std::vector<std::string> bodies;
        // The status of the last answer; for a transport failure, its negative code.
        int64_t responseCode;
    };
    const std::vector<Case> cases = {
        {"301 repeats the post", {Redirect(301, "http://b/"), Answer(200, "ok")}, 1, true, 32, 0, 3,
         {"POST", "POST"}, {"data", "data"}, 200},
        {"303 switches to get, keeping the body", {Redirect(303, "http://b/"), Answer(200, "ok")}, 1, false, 32, 0, 3,
         {"POST", "GET"}, {"data", "data"}, 200},
        {"302 switches to get", {Redirect(302, "http://b/"), Answer(200, "ok")}, 2, true, 32, 0, 3, {"PUT", "GET"},
         {"data", "data"}, 200},
        {"limit 0 refuses the first", {Redirect(307, "http://b/")}, 0, true, 0, 18, 4, {"GET"}, {"data"}, 307},
        {"missing Location", {Redirect(301, "")}, 0, true, 32, 30, 4, {"GET"}, {"data"}, 301},
        {"a local file is no redirect target", {Redirect(302, "file:///etc/passwd")}, 0, true, 32, 30, 4, {"GET"},
         {"data"}, 302},
        {"nor another scheme", {Redirect(307, "ftp://b/")}, 0, true, 32, 30, 4, {"GET"}, {"data"}, 307},
        {"upper-case web schemes are", {Redirect(307, "HTTPS://b/"), Answer(200, "ok")}, 0, true, 32, 0, 3, {"GET", "GET"},
         {"data", "data"}, 200},
        {"100 is not final", {Answer(100, ""), Answer(200, "ok")}, 0, true, 32, 0, 3, {"GET", "GET"},
         {"data", "data"}, 200},
        {"404 keeps the body", {Answer(404, "gone")}, 0, true, 32, 2, 4, {"GET"}, {"data"}, 404},
        {"offline", {Failure(-1009, "offline")}, 0, true, 32, 38, 4, {"GET"}, {"data"}, -1009},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new transport per row, so Sent() holds this row's connections and no answers are left
        // over from the row before.
        m_Scripted = &ScriptedTransport::Install();
        for (const ScriptedAnswer& answer : c.answers)
            m_Scripted->Queue(answer);
        KavelWebRequest& request = Make("http://a/", c.method);
        auto* upload = new UploadHandlerRaw("data", 4);
        request.SetUploadHandler(upload);
        upload->Release();
        if (c.download)
        {
            auto* download = new DownloadHandlerBuffer();
            request.SetDownloadHandler(download);
            download->Release();
        }
        EXPECT_EQ(request.GetRedirects().SetRedirectLimit(c.limit), 0);
        LogCapture log;
        ASSERT_TRUE(Run(request));
        EXPECT_EQ(request.GetResultCode(), c.result);
        EXPECT_EQ(request.GetState(), c.state);
        EXPECT_EQ(request.GetResponseCode(), c.responseCode);
        const std::vector<SentRequest> sent = m_Scripted->Sent();
        // Ends the test on a mismatch, since the loop below indexes the expected lists by the sent
        // requests.
        ASSERT_EQ(sent.size(), c.methods.size());
        for (size_t i = 0; i < sent.size(); ++i)
        {
            EXPECT_EQ(sent[i].method, c.methods[i]) << i;
            EXPECT_EQ(sent[i].body, c.bodies[i]) << i;
            EXPECT_TRUE(sent[i].wait);
        }
        if (sent.size() == 2)
        {
            // The redirect's Location, or the same URL again after an interim answer.
            const auto& headers = c.answers[0].steps[0].headers;
            EXPECT_EQ(sent[1].url, headers.empty() ? "http://a/" : headers[0].second);
        }
        // The warning belongs to the 303 row, the one without a download handler; in the other
        // rows it must be absent.
        EXPECT_EQ(log.Contains("Redirect to http://b/ expects a GET, but DownloadHandler is not set"), !c.download);
        if (c.download && c.responseCode == 200)
            EXPECT_EQ(WebRequestBody(request), "ok");
        // An error status still delivers its body to the handler, though the request ends in state
        // 4.
        if (c.responseCode == 404)
        {
            EXPECT_EQ(WebRequestBody(request), "gone");
            EXPECT_STREQ(request.GetError(), "Unknown Error");
        }
    }
}

TEST_F(WebRequestTest, ARedirectToItselfRunsOutAtTheThirtyThird)
{
    // Set as the default answer because the redirect has to repeat without end.
    m_Scripted->SetDefault(Redirect(302, "http://a/"));
    KavelWebRequest& request = Make("http://a/");
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(request.GetResultCode(), 18);
    // The first connection plus 32 followed redirects make 33; the redirect answered on the 33rd
    // is refused with 18.
    EXPECT_EQ(m_Scripted->Created(), 33);
}

TEST_F(WebRequestTest, ANegativeLimitNeverCountsOut)
{
    // 40 redirects are more than the 32 that end the test above, so reaching the final 200 shows
    // that nothing is counted out. With the first request that makes 41 connections.
    for (int i = 0; i < 40; ++i)
        m_Scripted->Queue(Redirect(307, "http://a/"));
    m_Scripted->Queue(Answer(200, ""));
    KavelWebRequest& request = Make("http://a/");
    EXPECT_EQ(request.GetRedirects().SetRedirectLimit(-5), 0);
    // Any negative limit is stored as -1, here from -5.
    EXPECT_EQ(request.GetRedirects().limit, -1);
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(request.GetResultCode(), 0);
    EXPECT_EQ(m_Scripted->Created(), 41);
}

// 128 is the highest limit, and a new limit may not lie below the redirects already counted: with
// a count of 5, 4 is refused with 29 and 5 is accepted.
TEST_F(WebRequestTest, SetRedirectLimitRules)
{
    RedirectHelper redirects;
    EXPECT_EQ(redirects.SetRedirectLimit(129), 29);
    EXPECT_EQ(redirects.SetRedirectLimit(128), 0);
    redirects.count = 5;
    EXPECT_EQ(redirects.SetRedirectLimit(4), 29);
    EXPECT_EQ(redirects.SetRedirectLimit(5), 0);
    // Compared unsigned: a negative limit is no limit, whatever was counted.
    EXPECT_EQ(redirects.SetRedirectLimit(-1), 0);
    EXPECT_EQ(redirects.limit, -1);
}

// Serves from a local cache: no transfer at all.
class CachedDownload : public DownloadHandlerBuffer
{
public:
    // The request takes 1 as "already served" and ends without a connection; 0 would let the
    // transfer go ahead.
    WebRequestErrorCode Prepare() override { return 1; }
};

TEST_F(WebRequestTest, AHandlerServedLocallyMakesNoConnection)
{
    KavelWebRequest& request = Make("http://a/");
    auto* download = new CachedDownload();
    request.SetDownloadHandler(download);
    download->Release();
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(request.GetState(), 3);
    // The 1 from Prepare becomes the result code, yet state 3 marks success, so a non-zero code
    // alone does not mean failure.
    EXPECT_EQ(request.GetResultCode(), 1);
    // 0 and not the -1 from before Begin: the request has run but got no response. For the same
    // reason the header names are absent instead of an empty list.
    EXPECT_EQ(request.GetResponseCode(), 0);
    EXPECT_EQ(request.GetResponseCount(), 0u);
    EXPECT_FALSE(request.GetResponseHeaderNames());
    EXPECT_EQ(m_Scripted->Created(), 0);
}

TEST_F(WebRequestTest, ReadingsAcrossTheStates)
{
    m_Scripted->Queue(Answer(200, "body", {{"X-Answer", "42"}}));
    KavelWebRequest& request = Make("http://a/");
    auto* download = new DownloadHandlerBuffer();
    request.SetDownloadHandler(download);
    download->Release();
    EXPECT_EQ(request.GetUploadProgress(), -1.0f);
    EXPECT_EQ(request.GetError(), nullptr);
    EXPECT_FALSE(request.GetResponseHeaderNames());
    ASSERT_TRUE(Run(request));
    // Without an upload handler the progress still ends at 1, while the uploaded count stays 0.
    EXPECT_EQ(request.GetUploadProgress(), 1.0f);
    EXPECT_EQ(request.GetDownloadProgress(), 1.0f);
    EXPECT_EQ(request.GetResponseCode(), 200);
    EXPECT_EQ(request.GetError(), nullptr);
    EXPECT_EQ(request.GetBytesDownloaded(), 4u);
    EXPECT_EQ(request.GetBytesUploaded(), 0u);
    EXPECT_EQ(request.GetResponseHeader("x-answer"), "42");
    // The status line is kept among the headers under the name Status, so it is listed beside the
    // header that was sent.
    EXPECT_EQ(request.GetResponseHeaderNames(), (std::vector<std::string>{"Status", "X-Answer"}));
    // The pointer is still good after the Release above, because the request holds the handler
    // until TearDown.
    EXPECT_TRUE(download->IsDone());
}

// The abort is remembered: Begin still answers 0, and the job then ends with 17 before it opens a
// connection.
TEST_F(WebRequestTest, AbortBeforeTheJobRunsMakesNoConnection)
{
    KavelWebRequest& request = Make("http://a/");
    request.Abort();
    ASSERT_TRUE(Run(request));
    EXPECT_EQ(request.GetResultCode(), 17);
    EXPECT_EQ(m_Scripted->Created(), 0);
}

TEST_F(WebRequestTest, CreateNeedsTheModule)
{
    CleanupWebRequestModule();
    LogCapture log;
    EXPECT_EQ(KavelWebRequest::Create(), nullptr);
    EXPECT_TRUE(log.Contains("Cannot create web request without initializing the system"));
    // Started again so that TearDown finds a running module, as it does after the other tests.
    InitializeWebRequestModule();
}

TEST_F(WebRequestTest, CleanupAbortsRequestsInFlight)
{
    // The default answer serves all four requests, and its hang means that none can finish before
    // the cleanup.
    m_Scripted->SetDefault(ScriptedAnswer{{{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kHang}}});
    std::vector<KavelWebRequest*> flying;
    for (int i = 0; i < 4; ++i)
    {
        KavelWebRequest& request = Make("http://a/");
        ASSERT_EQ(request.Begin(), 0);
        flying.push_back(&request);
    }
    // Without this wait some jobs might not have started, and the test would not show that open
    // transfers are aborted.
    ASSERT_TRUE(WaitUntil([&] { return m_Scripted->Sent().size() == 4; }));
    // The states are read right after this call without waiting, so cleanup must return only once
    // the aborted jobs have ended. The requests themselves stay valid, as the fixture still holds
    // its references.
    CleanupWebRequestModule();
    for (KavelWebRequest* request : flying)
    {
        EXPECT_EQ(request->GetState(), 4);
        EXPECT_EQ(request->GetResultCode(), 17);
    }
    InitializeWebRequestModule();
}
} // namespace
