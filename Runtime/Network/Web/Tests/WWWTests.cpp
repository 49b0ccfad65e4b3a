// The transport and WWW over the scripted connection, which answers from
// threads of its own.
#include "Runtime/Assets/AssetBundleDownloadList.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Network/Web/TransportiPhone.h"
#include "Runtime/Network/Web/WWW.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace web_test;

namespace
{
// Tests queue answers through m_Scripted, start a request, then read back what was sent with
// Sent(). A test that queues nothing still gets a successful answer, which the method and body
// tests rely on when they expect 0 from Begin.
class WebTransportTest : public testing::Test
{
protected:
    void SetUp() override { m_Scripted = &ScriptedTransport::Install(); }
    void TearDown() override { m_Scripted->Drain(); }
    ScriptedTransport* m_Scripted = nullptr;
};

std::string WebBodyOf(const DownloadHandler& handler)
{
    // Built from pointer and length, not as a C string, so the bytes need no terminator and may
    // contain zeros. The result is a copy and outlives the handler.
    return std::string(reinterpret_cast<const char*>(handler.GetData()), handler.GetDataLength());
}

TEST(TransportTranslationTest, PlatformCodesMapToResultCodes)
{
    // Several platform codes share a result: -1015 and -1016 both give 26, and 404, 500, 0 and -1
    // all give 2. As 0 gives 2 and not 0, a caller has to know that the request failed before it
    // translates.
    const std::pair<int32_t, int32_t> cases[] = {
        {-999, 17}, {-1003, 7},  {-1004, 8},  {-1007, 18}, {-1009, 38}, {-1010, 30}, {-1015, 26},
        {-1016, 26}, {-1102, 12}, {-1200, 16}, {-1201, 23}, {-1206, 23}, {-1207, 2},  {-3003, 11},
        {-72007, 14}, {122, 27},  {300, 20},   {303, 32},   {305, 5},    {306, 6},    {404, 2},
        {500, 2},    {0, 2},      {-1, 2}};
    for (const auto& [platform, result] : cases)
        EXPECT_EQ(TransportiPhone::TranslatePlatformError(platform), result) << platform;
}

TEST_F(WebTransportTest, MethodsAreSentByName)
{
    // Each call below passes "PATCH" as the custom name, but it is sent only for method 4; method
    // 0 still goes out as GET. The values 7 and -1 are not refused: Begin returns 0 and the name
    // sent is "unknown".
    const std::pair<int32_t, const char*> cases[] = {{0, "GET"},  {1, "POST"},     {2, "PUT"},
                                                     {3, "HEAD"}, {4, "PATCH"},    {7, "unknown"},
                                                     {-1, "unknown"}};
    for (const auto& [method, name] : cases)
    {
        TransportiPhone transport;
        StatusHelper record;
        // The last argument makes Begin wait for the answer, so its return value is the final
        // result and nothing has to be polled afterwards.
        EXPECT_EQ(transport.Begin("http://a/", 0, method, "PATCH", true, true, nullptr, nullptr, nullptr, &record, true),
                  0);
    }
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    // Requests are matched to table rows by position, so the count has to agree before either
    // array is indexed.
    ASSERT_EQ(sent.size(), std::size(cases));
    for (size_t i = 0; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].method, cases[i].second) << i;
}

TEST_F(WebTransportTest, BodiesComeFromTheUploadHandler)
{
    // Handlers are reference counted: made with new, given up with Release. The test keeps its own
    // reference until both transports are gone.
    auto* empty = new UploadHandlerRaw();
    auto* full = new UploadHandlerRaw("payload", 7);
    HeaderHelper headers;
    headers.SetHeader("X-One", "1");
    for (UploadHandler* upload : {static_cast<UploadHandler*>(empty), static_cast<UploadHandler*>(full)})
    {
        TransportiPhone transport;
        StatusHelper record;
        EXPECT_EQ(transport.Begin("http://a/", 0, 0, "", true, true, &headers, upload, nullptr, &record, true), 0);
    }
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), 2u);
    // Both requests use method 0, so whether a body is sent follows from the handler and not from
    // the method.
    EXPECT_EQ(sent[0].body, "");
    EXPECT_EQ(sent[1].body, "payload");
    ASSERT_NE(sent[1].Header("X-One"), nullptr);
    EXPECT_TRUE(sent[1].wait);
    empty->Release();
    full->Release();
}

TEST_F(WebTransportTest, ARedirectBodyNeverReachesTheHandler)
{
    // Answers are used up in the order they are queued, one for each Begin: the first call meets
    // the redirect, the second the final page.
    m_Scripted->Queue(Redirect(302, "http://b/"));
    m_Scripted->Queue(Answer(200, "final"));
    auto* download = new DownloadHandlerBuffer();
    TransportiPhone transport;
    StatusHelper first;
    // A 302 counts as success here and is not followed. The caller reads Location from the record
    // and calls Begin again on the same transport.
    EXPECT_EQ(transport.Begin("http://a/", 0, 0, "", true, true, nullptr, nullptr, download, &first, true), 0);
    EXPECT_EQ(first.GetStatusCode(), 302);
    EXPECT_EQ(first.GetResponseHeaders().GetHeader("Location"), "http://b/");
    EXPECT_EQ(download->GetDataLength(), 0u);
    StatusHelper second;
    EXPECT_EQ(transport.Begin("http://b/", 0, 0, "", true, true, nullptr, nullptr, download, &second, true), 0);
    // The same handler was passed both times, so any bytes kept from the redirect would stand in
    // front of "final".
    EXPECT_EQ(WebBodyOf(*download), "final");
    // Completion mode 0: the owner completes the handler.
    EXPECT_FALSE(download->IsDone());
    download->Release();
}

TEST_F(WebTransportTest, FailuresSetTheResultAndTheRecord)
{
    struct Case
    {
        ScriptedAnswer answer;
        int32_t result;
        int64_t status;
        const char* message;
        const char* body;
    };
    // With no HTTP answer the record keeps the platform code itself, -1009, while the result is
    // its translation, 38. With an answer the record keeps the HTTP status, the result is 2, and
    // the error page still reaches the handler.
    const Case cases[] = {
        {Failure(-1009, "The Internet connection appears to be offline."), 38, -1009,
         "The Internet connection appears to be offline.", ""},
        {Answer(404, "missing page"), 2, 404, "not found", "missing page"},
        {Answer(500, ""), 2, 500, "internal server error", ""},
    };
    for (const Case& c : cases)
    {
        m_Scripted->Queue(c.answer);
        auto* download = new DownloadHandlerBuffer();
        TransportiPhone transport;
        StatusHelper record;
        // kCompleteOnFinish makes the transport complete the handler, on failure too, which is why
        // IsDone holds in each row. With mode 0, as in the redirect test, it stays false.
        EXPECT_EQ(transport.Begin("http://a/", TransportiPhone::kCompleteOnFinish, 0, "", true, true, nullptr, nullptr,
                                  download, &record, true),
                  c.result);
        EXPECT_EQ(transport.GetResultCode(), c.result);
        EXPECT_EQ(record.GetStatusCode(), c.status);
        EXPECT_EQ(transport.GetErrorMessage(), c.message);
        EXPECT_EQ(WebBodyOf(*download), c.body);
        EXPECT_TRUE(download->IsDone());
        download->Release();
    }
}

TEST_F(WebTransportTest, AnAbortedTransportMakesNoConnection)
{
    TransportiPhone transport;
    // Aborting before Begin has to stick: the later Begin returns the same 17 and gives up before
    // a connection is created.
    transport.Abort();
    EXPECT_EQ(transport.GetResultCode(), 17);
    StatusHelper record;
    EXPECT_EQ(transport.Begin("http://a/", 0, 0, "", true, true, nullptr, nullptr, nullptr, &record, true), 17);
    EXPECT_EQ(m_Scripted->Created(), 0);
    EXPECT_TRUE(transport.IsDone());
}

// Announces a body, then has none to give.
class BrokenUpload : public UploadHandlerRaw
{
public:
    BrokenUpload() : UploadHandlerRaw("abc", 3) {}
    // Only Read is overridden, so the base class still reports 3 bytes. Getting kNoData while
    // bytes are owed counts as a failed read, not as an empty body.
    uint64_t Read(void*, uint64_t, uint64_t) override { return kNoData; }
};

TEST_F(WebTransportTest, AFailedUploadReadEndsWithAbortedBeforeStarting)
{
    auto* upload = new BrokenUpload();
    {
        // The inner scope destroys the transport before Live() is checked, so the test also covers
        // the transport giving up its connection.
        TransportiPhone transport;
        StatusHelper record;
        EXPECT_EQ(transport.Begin("http://a/", 0, 1, "", true, true, nullptr, upload, nullptr, &record, true), 17);
        // The connection is created before the body is read, so a failed read leaves one that
        // exists but was not started.
        EXPECT_EQ(m_Scripted->Created(), 1);
        EXPECT_FALSE(m_Scripted->Sent()[0].started);
    }
    EXPECT_EQ(m_Scripted->Live(), 0);
    upload->Release();
}

TEST_F(WebTransportTest, FinishingDetachesTheDownloadHandler)
{
    auto* download = new DownloadHandlerBuffer();
    TransportiPhone transport;
    StatusHelper record;
    m_Scripted->Queue(Answer(200, "abc"));
    ASSERT_EQ(transport.Begin("http://a/", TransportiPhone::kCompleteOnFinish, 0, "", true, true, nullptr, nullptr,
                              download, &record, true),
              0);
    EXPECT_TRUE(download->IsDone());
    // Late data from the connection finds no handler.
    transport.OnReceiveData("late", 4, 0);
    // Begin has already finished the request and completed the handler, so this is a second
    // finish. It must leave the body at "abc".
    transport.OnFinished();
    EXPECT_EQ(WebBodyOf(*download), "abc");
    download->Release();
}

// ---- WWW ------------------------------------------------------------------

class WWWTest : public WebTransportTest
{
protected:
    // The cast is unchecked and relies on WWW::Create having made an iPhoneWWW.
    static iPhoneWWW& Back(WWW& www) { return static_cast<iPhoneWWW&>(www); }
    static std::string WWWBody(WWW& www)
    {
        // Data arrives on another thread, so pointer and size are read under one lock and the
        // bytes are copied before it is released. Reading them unlocked could pair an old pointer
        // with a new size.
        www.LockPartialData();
        std::string body(reinterpret_cast<const char*>(www.GetData()), www.GetSize());
        www.UnlockPartialData();
        return body;
    }
};

TEST_F(WWWTest, OnlyLowerCaseHttpUrlsCarryTheEngineVersion)
{
    const std::pair<const char*, bool> cases[] = {{"https://example.invalid/", true},
                                                  {"http://127.0.0.1/", true},
                                                  {"HTTP://127.0.0.1/", false},
                                                  {"file:///tmp/a.txt", false},
                                                  {"htt", false}};
    for (const auto& [url, carries] : cases)
    {
        // The script supplies X-Kavel-Version itself, so the header is there in each row and only
        // its value tells whether the engine replaced it.
        WWW* www = WWW::Create(url, nullptr, -1, {{"X-Kavel-Version", "script"}, {"Accept", "*/*"}});
        // Create returns before the answer is in. Waiting for each request before making the next
        // keeps Sent() in table order.
        ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); })) << url;
        www->Release();
    }
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), std::size(cases));
    for (size_t i = 0; i < sent.size(); ++i)
    {
        const std::string* version = sent[i].Header("X-Kavel-Version");
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(*version == GetWebRequestEngineVersion(), cases[i].second) << cases[i].first;
        EXPECT_EQ(sent[i].method, "GET");
    }
}

TEST_F(WWWTest, HeadersDifferingInCaseKeepTheFirstInByteOrder)
{
    // "Accept" sorts before "accept" because 'A' is 0x41 and 'a' is 0x61. It wins although it is
    // listed second, so the order in the list plays no part.
    WWW* www = WWW::Create("file:///x", nullptr, -1, {{"accept", "second"}, {"Accept", "first"}});
    ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    ASSERT_EQ(sent[0].headers.size(), 1u);
    EXPECT_EQ(sent[0].headers[0], (std::pair<std::string, std::string>{"Accept", "first"}));
    www->Release();
}

TEST_F(WWWTest, PostDataMakesAPost)
{
    const struct
    {
        int32_t length;
        const char* method;
        // Each row passes the same "xyz", so the length alone decides: -1 and 0 make a GET without
        // an upload handler, and 1 posts just "x".
        const char* body;
    } cases[] = {{-1, "GET", ""}, {0, "GET", ""}, {1, "POST", "x"}, {3, "POST", "xyz"}};
    for (const auto& c : cases)
    {
        WWW* www = WWW::Create("http://a/", "xyz", c.length, {});
        EXPECT_EQ(Back(*www).HasUploadHandler(), c.length > 0);
        ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
        www->Release();
    }
    const std::vector<SentRequest> sent = m_Scripted->Sent();
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        EXPECT_EQ(sent[i].method, cases[i].method);
        EXPECT_EQ(sent[i].body, cases[i].body);
        // Unlike the Begin calls in the transport tests, WWW does not ask its transport to wait.
        EXPECT_FALSE(sent[i].wait);
    }
}

TEST_F(WWWTest, UploadProgressIsTheStoredFractionUntilDataArrives)
{
    ScriptedAnswer waiting;
    // 5 of 10 bytes sent gives exactly 0.5, so comparing floats with == is sound. The hang holds
    // the request at that point.
    waiting.steps = {{ScriptedStep::kSent, 5}, {ScriptedStep::kHang}};
    m_Scripted->Queue(waiting);
    WWW* www = WWW::Create("http://a/", "0123456789", 10, {});
    EXPECT_TRUE(WaitUntil([&] { return www->GetUploadProgress() == 0.5f; }));
    EXPECT_FALSE(www->IsDone());
    // Cancel takes effect before it returns: IsDone is checked straight afterwards, with no
    // waiting, although the connection would have hung.
    www->Cancel();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(Back(*www).GetTransport().GetResultCode(), 17);
    www->Release();

    ScriptedAnswer answered = Answer(200, "ok");
    // Only 2 of 10 bytes are reported as sent, a fraction of 0.2, yet progress reads 1 once the
    // response data has come.
    answered.steps.insert(answered.steps.begin(), ScriptedStep{ScriptedStep::kSent, 2});
    m_Scripted->Queue(answered);
    www = WWW::Create("http://a/", "0123456789", 10, {});
    ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    EXPECT_FLOAT_EQ(www->GetUploadProgress(), 1.0f);
    EXPECT_FLOAT_EQ(www->GetProgress(), 1.0f);
    EXPECT_EQ(WWWBody(*www), "ok");
    www->Release();
}

TEST_F(WWWTest, NoExpectedLengthAndNoStreamEstimatesZeroSeconds)
{
    ScriptedAnswer answer;
    answer.steps = {{ScriptedStep::kResponse, 200, "0"}, {ScriptedStep::kData, 0, "abc"}, {ScriptedStep::kHang}};
    m_Scripted->Queue(answer);
    WWW* www = WWW::Create("http://a/", nullptr, -1, {});
    // Upload progress turns to 1 when response data arrives, which makes it a usable signal here:
    // the connection hangs, so IsDone would not come true.
    ASSERT_TRUE(WaitUntil([&] { return www->GetUploadProgress() == 1.0f; }));
    EXPECT_EQ(www->GetETA(), 0.0);
    EXPECT_EQ(Back(*www).GetExpectedContentLength(), 0u);
    EXPECT_FALSE(www->IsDataComplete());
    www->Release();
}

TEST_F(WWWTest, AnArchiveSignatureInTheFirstBlockCreatesTheStream)
{
    // The explicit length keeps the closing zero byte; built from the literal alone, the string
    // would stop after 7 characters.
    const std::string signature("KavelFS\0", 8);
    struct Case
    {
        std::vector<std::string> blocks;
        bool stream;
    };
    // The second row holds the whole signature, split 3 + 5 bytes over two blocks. It makes no
    // stream, because only the first block is examined.
    const Case cases[] = {{{signature + "rest of it", "more", "end"}, true}, {{"Kav", std::string("elFS\0", 5)}, false},
                          {{"plain text"}, false}};
    for (const Case& c : cases)
    {
        ScriptedAnswer answer;
        answer.steps.push_back({ScriptedStep::kResponse, 200, "0"});
        size_t total = 0;
        for (const std::string& block : c.blocks)
        {
            answer.steps.push_back({ScriptedStep::kData, 0, block});
            total += block.size();
        }
        answer.steps.push_back({ScriptedStep::kFinish});
        m_Scripted->Queue(answer);
        WWW* www = WWW::Create("http://a/bundle", nullptr, -1, {});
        // Waits for the data and not for IsDone, because with a stream the download is done only
        // when the stream has ended too.
        ASSERT_TRUE(WaitUntil([&] { return www->IsDataComplete(); }));
        AssetBundleDownload* stream = www->GetAssetBundleStream();
        EXPECT_EQ(stream != nullptr, c.stream);
        if (stream != nullptr)
        {
            // The stream is fed from the first byte, signature included: 18 + 4 + 3 = 25 in the
            // first row. WWW keeps the same 25 bytes itself, as the size check below shows.
            EXPECT_EQ(stream->GetBytesFed(), int64_t(total));
            // Not a real archive: the stream fails, which ends the download.
            EXPECT_TRUE(WaitUntil([&] { return www->IsDone(); }));
            EXPECT_TRUE(stream->IsFailed());
        }
        else
            EXPECT_TRUE(www->IsDone());
        EXPECT_EQ(WWWBody(*www).size(), total);
        www->Release();
    }
}

TEST_F(WWWTest, AnHttpErrorReportsTheStatusTextAndKeepsTheBody)
{
    m_Scripted->Queue(Answer(404, "no such page", {{"Content-Type", "text/plain"}}));
    WWW* www = WWW::Create("http://a/missing", nullptr, -1, {});
    ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(www->GetError(), "not found");
    EXPECT_EQ(WWWBody(*www), "no such page");
    // One header was queued, yet the string also carries a Status line with the same text as
    // GetError. Each line, the last included, ends in \r\n.
    EXPECT_EQ(www->GetResponseHeaders(), "Content-Type: text/plain\r\nStatus: HTTP/1.1 404 not found\r\n");
    EXPECT_EQ(www->GetUrl(), "http://a/missing");
    EXPECT_EQ(www->GetType(), 1);
    EXPECT_EQ(www->GetSecurityPolicy(), 1);
    www->Release();
}

TEST_F(WWWTest, AFailedConnectionIsDoneWithItsMessage)
{
    m_Scripted->Queue(Failure(-1004, "Could not connect to the server."));
    WWW* www = WWW::Create("http://a/", nullptr, -1, {});
    ASSERT_TRUE(WaitUntil([&] { return www->IsDone(); }));
    EXPECT_EQ(www->GetError(), "Could not connect to the server.");
    EXPECT_EQ(Back(*www).GetTransport().GetResultCode(), 8);
    www->Release();
}

TEST_F(WWWTest, BlockUntilDoneWaitsForTheConnection)
{
    ScriptedAnswer answer = Answer(200, "slow");
    // The delay keeps the data from being there already when BlockUntilDone is called; otherwise a
    // call that returned at once could pass. The hook is set before Create, which may start the
    // connection straight away.
    m_Scripted->beforeData = [] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    m_Scripted->Queue(answer);
    WWW* www = WWW::Create("http://a/", nullptr, -1, {});
    www->BlockUntilDone();
    EXPECT_TRUE(www->IsDone());
    EXPECT_EQ(WWWBody(*www), "slow");
    www->Release();
}
} // namespace
