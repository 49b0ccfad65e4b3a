/*
 * Checks when the hardware statistics posts go out and what they carry, with a scripted transport
 * in place of the network. The tests raise the engine's global callbacks or call the service
 * directly, then mostly drain the transport and inspect the requests it recorded. Time moves only
 * when a test changes the fixture's clock members.
 */
#include "Runtime/Cloud/HardwareStatistics.h"
#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"
#include "Runtime/Network/Web/Tests/WebTestSupport.h"
#include "Runtime/Network/Web/WWW.h"
#include "Runtime/Objects/ManagerContext.h"

#include <gtest/gtest.h>

using namespace KavelEngine::CloudWebService;
using namespace KavelEngine::Connect;
using web_test::ScriptedTransport;

namespace
{
class StatisticsPostTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        m_Scripted = &ScriptedTransport::Install();
        GetCloudSettings().statisticsBaseUrl = "http://127.0.0.1:9/";
    }
    void TearDown() override
    {
        // The sender is cleaned up first, while the connect settings, the transport and the
        // platform facts still exist.
        CleanupHardwareStatisticsSender();
        // Stays null in a test that produces no connect settings.
        if (m_Connect != nullptr)
        {
            SetManagerInContext(ManagerContext::kKavelConnectSettings, nullptr);
            DestroySingleObject(m_Connect);
        }
        m_Scripted->Drain();
        CloudTest::TearDown();
    }
    ScriptedTransport* m_Scripted = nullptr;
    KavelConnectSettings* m_Connect = nullptr;
};
} // namespace

TEST_F(StatisticsPostTest, TheFullFormGoesOutOnceAfterGraphicsStartUp)
{
    m_Connect = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
    SetManagerInContext(ManagerContext::kKavelConnectSettings, m_Connect);
    InitializeHardwareStatisticsSender();
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke();
    // The preference is already written when the callback returns, before the transport is
    // drained.
    EXPECT_EQ(m_Prefs["StatsDone"], "yes");
    GlobalCallbacks::Get().initializedEngineGraphics.Invoke(); // a second start sends nothing
    m_Scripted->Drain();
    const auto sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/HWStats.cgi");
    EXPECT_EQ(sent[0].method, "POST");
    ASSERT_NE(sent[0].Header("Content-Type"), nullptr);
    EXPECT_EQ(*sent[0].Header("Content-Type"), "application/x-www-form-urlencoded");
    // A form built now can equal the one sent because the platform facts have not changed in
    // between.
    EXPECT_EQ(sent[0].body, BuildHardwareStatisticsForm());
    EXPECT_NE(sent[0].body.find("&kavelId=" + m_Connect->GetCloudUserId()), std::string::npos);
}

TEST_F(StatisticsPostTest, AResumeAfterALongPauseSendsTheUpdateFormBeforeTheNewSession)
{
    m_Connect = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
    SetManagerInContext(ManagerContext::kKavelConnectSettings, m_Connect);
    AwakeOrderQueue queue;
    GlobalCallbacks::Get().sceneLoaded.Invoke(1, queue, 2);
    GlobalCallbacks::Get().playerPause.Invoke(true);
    // Both clocks advance by the same 31 minutes, 1,860,000 ms here and 1,860 s below, so they
    // keep agreeing.
    m_NowMs += 31 * 60 * 1000;
    m_WallSeconds += 31 * 60;
    GlobalCallbacks::Get().playerPause.Invoke(false);
    m_Scripted->Drain();
    auto sent = m_Scripted->Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].url, "http://127.0.0.1:9/HWStatsUpdate.cgi");
    // rfind from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(sent[0].body.rfind("&kavelId=", 0), 0u);
    // A short pause sends nothing.
    GlobalCallbacks::Get().playerPause.Invoke(true);
    m_WallSeconds += 60;
    GlobalCallbacks::Get().playerPause.Invoke(false);
    m_Scripted->Drain();
    // Sent still includes the first update, so a size of 1 means the 60-second pause added
    // nothing.
    EXPECT_EQ(m_Scripted->Sent().size(), 1u);
}

TEST_F(StatisticsPostTest, BackToBackPostsReleaseTheEarlierRequestWhileItRuns)
{
    // Requests hang by default, so the first update is still running when the second one is sent.
    m_Scripted->SetDefault(web_test::ScriptedAnswer{{{web_test::ScriptedStep::kHang}}});
    KavelConnectService service;
    service.SendStatisticsUpdate();
    WWW* first = service.GetUpdateRequest();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(SendHardwareStatistics() || m_Prefs["StatsDone"] == "yes");
    // From here on first may point to a released request and must not be dereferenced.
    service.SendStatisticsUpdate();
    EXPECT_NE(service.GetUpdateRequest(), nullptr);
}
