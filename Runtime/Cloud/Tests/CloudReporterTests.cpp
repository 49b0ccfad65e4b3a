#include "Runtime/Cloud/ExceptionReporter.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Network/Web/KavelWebRequest.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <atomic>
#include <thread>

using namespace KavelEngine::CloudWebService;
using namespace KavelEngine::Connect;
using web_test::ScriptedTransport;
using web_test::SentRequest;
using web_test::WaitUntil;

namespace
{
constexpr int32_t kExceptionMode = 0x20000;

void LogWithStack(const std::string& message, const std::string& stack, int32_t mode = kExceptionMode)
{
    LogEntry entry{};
    entry.message = message.c_str();
    entry.strippedStackTrace = stack.c_str();
    entry.stackTrace = stack.c_str();
    entry.file = "";
    entry.mode = mode;
    WriteLogEntry(entry);
}

struct Report
{
    std::string message, stack;
    uint32_t counter = 0;
    bool valid = false;
};

Report ParseReport(const SentRequest& sent)
{
    Report r;
    rapidjson::Document doc;
    doc.Parse(sent.body.c_str(), sent.body.size());
    if (doc.HasParseError() || !doc.IsObject())
        return r;
    r.valid = true;
    r.message = doc["message"].GetString();
    r.stack = doc["stack_trace"].GetString();
    r.counter = doc["counter"].GetUint();
    return r;
}

class ExceptionReportTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        m_Scripted = &ScriptedTransport::Install();
        InitializeWebRequestModule();
        m_PlayerSettings->cloudProjectId = "proj-1";
        m_PlayerSettings->bundleVersion = "2.1";
        GetGraphicsCaps().deviceName = "Test GPU";
        m_Settings.OnRegistered(nullptr);
        m_Settings.m_Enabled = true;
        m_Settings.m_EventUrl = "http://127.0.0.1:9/crash";
    }
    void TearDown() override
    {
        m_Settings.OnUnregistered();
        EXPECT_EQ(GetInstalledExceptionReporter(), nullptr);
        WaitForPosts(m_Expected);
        m_Scripted->Drain();
        CleanupWebRequestModule();
        CloudTest::TearDown();
    }
    void Session(int32_t state) { GlobalCallbacks::Get().sessionStateChanged.Invoke(state, 7, 0); }
    // Waits for the reports posted so far and parses them.
    std::vector<Report> Posts(size_t count)
    {
        m_Expected = count;
        WaitForPosts(count);
        std::vector<Report> reports;
        for (const SentRequest& sent : m_Scripted->Sent())
            reports.push_back(ParseReport(sent));
        return reports;
    }
    void WaitForPosts(size_t count)
    {
        // A connection is listed when it is made; its body follows.
        EXPECT_TRUE(WaitUntil(
            [&]
            {
                const auto sent = m_Scripted->Sent();
                return sent.size() >= count &&
                       std::all_of(sent.begin(), sent.end(), [](const SentRequest& r) { return !r.body.empty(); });
            }));
    }

    ScriptedTransport* m_Scripted = nullptr;
    CrashReportingSettings m_Settings;
    LogCapture m_Log;
    size_t m_Expected = 0;
};
} // namespace

TEST_F(ExceptionReportTest, OnlyExceptionsAreReportedOnceWithTheirRepeatsAtThePause)
{
    Session(kSessionStarted);
    ASSERT_NE(m_Settings.GetReporter(), nullptr);
    EXPECT_EQ(m_Settings.GetReporter()->GetUrl(), "http://127.0.0.1:9/crash/proj-1");
    LogWithStack("a warning", "", 0x200);
    LogWithStack("an error", "", 1);
    for (int i = 0; i < 3; ++i)
        LogWithStack("NullReferenceException: x", "at A()\n");
    LogWithStack("NullReferenceException: x", "at B()\n"); // another stack, another entry

    auto reports = Posts(2);
    ASSERT_EQ(reports.size(), 2u);
    if (reports[0].stack != "at A()\n")
        std::swap(reports[0], reports[1]);
    const SentRequest first =
        ParseReport(m_Scripted->Sent()[0]).stack == "at A()\n" ? m_Scripted->Sent()[0] : m_Scripted->Sent()[1];
    EXPECT_EQ(first.method, "POST");
    EXPECT_EQ(first.url, "http://127.0.0.1:9/crash/proj-1");
    ASSERT_NE(first.Header("Content-Type"), nullptr);
    EXPECT_EQ(*first.Header("Content-Type"), "application/json");
    EXPECT_EQ(first.body, "{\"project_id\":\"proj-1\",\"message\":\"NullReferenceException: x\",\"stack_trace\":"
                          "\"at A()\\n\",\"version\":\"2.1\",\"os\":\"Linux 6.1\",\"cpu\":\"x86_64\",\"gfx\":"
                          "\"Test GPU\",\"counter\":1}");
    EXPECT_EQ(reports[1].stack, "at B()\n");

    Session(kSessionPaused);
    reports = Posts(3);
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2].stack, "at A()\n");
    EXPECT_EQ(reports[2].counter, 2u);
    EXPECT_EQ(m_Settings.GetReporter()->GetEntryCount(), 0u); // the table starts again

    Session(kSessionResumed);
    LogWithStack("NullReferenceException: x", "at A()\n"); // new after the flush
    LogWithStack("NullReferenceException: x", "at A()\n");
    GlobalCallbacks::Get().playerQuit.Invoke(); // quitting flushes the count
    reports = Posts(5);
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[3].counter, 1u);
    EXPECT_EQ(reports[4].counter, 1u);
    Session(kSessionStopped);
    EXPECT_EQ(m_Settings.GetReporter(), nullptr);
    EXPECT_EQ(GetInstalledExceptionReporter(), nullptr);
}

TEST_F(ExceptionReportTest, TooManyRepeatsOrDistinctExceptionsShutTheReporterDown)
{
    Session(kSessionStarted);
    for (int i = 0; i < ExceptionReporter::kMaxRepeats + 2; ++i) // the first and 10001 repeats
        LogWithStack("E", "s");
    EXPECT_FALSE(m_Settings.GetReporter()->IsEnabled());
    auto reports = Posts(2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].counter + reports[1].counter, 10002u);
    LogWithStack("F", "s"); // silent once shut down
    Session(kSessionStopped);

    Session(kSessionStarted);
    for (int i = 0; i < 101; ++i)
        LogWithStack("E" + std::to_string(i), "s");
    EXPECT_FALSE(m_Settings.GetReporter()->IsEnabled());
    reports = Posts(2 + 101);
    EXPECT_EQ(reports.size(), 103u);
    // The posts run on several workers, so they may arrive in any order.
    EXPECT_TRUE(std::any_of(reports.begin(), reports.end(), [](const Report& r) { return r.message == "E100"; }));
}

TEST_F(ExceptionReportTest, LongTextsAreCutOnWholeCharactersAndKeyedByTheirFirstBytes)
{
    Session(kSessionStarted);
    const std::string message = std::string(254, 'm') + "\xC3\xA9" + std::string(44, 'x'); // cut inside é
    const std::string stack = std::string(65534, 's') + "\xE2\x82\xAC" + "tail";
    LogWithStack(message, stack);
    LogWithStack(std::string(254, 'm') + "\xC3\xA9" + "other end", stack); // same first 255 bytes: a repeat
    EXPECT_EQ(m_Settings.GetReporter()->GetEntryCount(), 1u);
    auto reports = Posts(1);
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports[0].valid);
    EXPECT_EQ(reports[0].message, std::string(254, 'm'));
    EXPECT_EQ(reports[0].stack, std::string(65534, 's'));

    const struct
    {
        std::string text;
        size_t max;
        size_t expected;
    } cuts[] = {{"abc", 2, 2},
                {"a\xC3\xA9", 2, 1},
                {"a\xC3\xA9", 3, 3},
                {"\xF0\x9F\x98\x80z", 3, 0},
                {"\xF0\x9F\x98\x80z", 4, 4},
                {"ab\x80\x80\x80\x80\x80", 5, 5}};
    for (const auto& c : cuts)
        EXPECT_EQ(CutAtWholeUtf8Sequence(c.text, c.max).size(), c.expected) << c.text;
    EXPECT_EQ(ExceptionReporter::MakeKey(message, stack),
              ExceptionReporter::MakeKey(message.substr(0, 255), stack.substr(0, 4096)));
}

TEST_F(ExceptionReportTest, NoReporterWithoutTheSettingsItNeeds)
{
    const struct
    {
        bool enabled;
        const char* url;
        const char* project;
    } cases[] = {
        {false, "http://127.0.0.1:9/crash", "proj-1"}, {true, "", "proj-1"}, {true, "http://127.0.0.1:9/crash", ""}};
    for (const auto& c : cases)
    {
        m_Settings.m_Enabled = c.enabled;
        m_Settings.m_EventUrl = c.url;
        m_PlayerSettings->cloudProjectId = c.project;
        Session(kSessionStarted);
        EXPECT_EQ(m_Settings.GetReporter(), nullptr);
        LogWithStack("E", "s");
        Session(kSessionStopped);
    }
    m_Scripted->Drain();
    EXPECT_TRUE(m_Scripted->Sent().empty());
}

// Exceptions logged from 8 threads while sessions start, pause and stop,
// creating and destroying reporters under them.
TEST_F(ExceptionReportTest, ThreadsLogWhileReportersComeAndGo)
{
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [&, t]
            {
                for (int i = 0; !stop.load(); ++i)
                    LogWithStack("E" + std::to_string(t), "at " + std::to_string(i % 3));
            });
    for (int round = 0; round < 200; ++round)
    {
        Session(kSessionStarted);
        Session(kSessionPaused);
        Session(kSessionResumed);
        Session(kSessionStopped);
    }
    stop = true;
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(GetInstalledExceptionReporter(), nullptr);
    m_Expected = 0;
    m_Scripted->Drain();
    // A connection is listed when it is made and gets its body when sent; one
    // made as its reporter went away may never be sent. Every body sent must
    // be a whole report.
    for (const SentRequest& sent : m_Scripted->Sent())
        if (!sent.body.empty())
            EXPECT_TRUE(ParseReport(sent).valid) << sent.body;
}
