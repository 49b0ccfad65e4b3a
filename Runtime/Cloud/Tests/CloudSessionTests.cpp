#include "Runtime/Cloud/KavelConnectSettings.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Strings/Hex.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Serialization/TransferFunctions.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Files/Persistent/AwakeOrderQueue.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

using namespace KavelEngine::Connect;

namespace
{
using SessionBroadcast = std::tuple<int32_t, uint64_t, uint64_t>;
std::vector<SessionBroadcast> g_SessionBroadcasts;

void RecordSessionBroadcast(int32_t state, uint64_t id, uint64_t elapsed)
{
    g_SessionBroadcasts.emplace_back(state, id, elapsed);
}

class ConnectSessionTest : public CloudTest
{
protected:
    void SetUp() override
    {
        CloudTest::SetUp();
        g_SessionBroadcasts.clear();
        GlobalCallbacks::Get().sessionStateChanged.Register(&RecordSessionBroadcast);
    }
    void TearDown() override
    {
        DestroyConnect();
        GlobalCallbacks::Get().sessionStateChanged.Unregister(&RecordSessionBroadcast);
        CloudTest::TearDown();
    }
    KavelConnectSettings& Connect()
    {
        if (m_Connect == nullptr)
        {
            m_Connect = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
            SetManagerInContext(ManagerContext::kKavelConnectSettings, m_Connect);
        }
        return *m_Connect;
    }
    void DestroyConnect()
    {
        if (m_Connect == nullptr)
            return;
        SetManagerInContext(ManagerContext::kKavelConnectSettings, nullptr);
        DestroySingleObject(m_Connect);
        m_Connect = nullptr;
    }
    void SceneLoaded(int32_t mode)
    {
        AwakeOrderQueue queue;
        GlobalCallbacks::Get().sceneLoaded.Invoke(1, queue, mode);
    }
    void Pause(bool paused) { GlobalCallbacks::Get().playerPause.Invoke(paused); }
    void Quit() { GlobalCallbacks::Get().playerQuit.Invoke(); }
    KavelConnectService& Service() { return Connect().GetService(); }

    KavelConnectSettings* m_Connect = nullptr;
};
} // namespace

TEST_F(ConnectSessionTest, FirstRunPauseResumeAndExpiry)
{
    Connect();
    SceneLoaded(2);
    const uint64_t id = KavelConnectService::MakeSessionId(m_MonotonicNs);
    ASSERT_EQ(g_SessionBroadcasts.size(), 1u);
    EXPECT_EQ(g_SessionBroadcasts[0], SessionBroadcast(1, id, 0));
    EXPECT_EQ(m_Prefs["kavel.player_sessionid"], std::to_string(id));
    EXPECT_EQ(m_Prefs["kavel.player_session_elapsed_time"], "0");

    m_NowMs += 5000;
    Pause(true);
    const auto prefsAfterPause = m_Prefs;
    Pause(true); // dropped, writes nothing
    EXPECT_EQ(m_Prefs, prefsAfterPause);
    m_NowMs += 10000;
    Pause(false);
    ASSERT_EQ(g_SessionBroadcasts.size(), 3u);
    EXPECT_EQ(g_SessionBroadcasts[1], SessionBroadcast(2, id, 5000));
    EXPECT_EQ(g_SessionBroadcasts[2], SessionBroadcast(3, id, 5000));
    EXPECT_EQ(m_Prefs["kavel.player_session_background_time"], std::to_string(m_NowMs - 10000));

    m_NowMs += 1000;
    Pause(true);
    m_NowMs += 31 * 60 * 1000;
    m_MonotonicNs = 0xDEADBEEF;
    Pause(false);
    EXPECT_EQ(g_SessionBroadcasts.back(), SessionBroadcast(3, 0x7A1E8DC5FA1E8DC5ull, 0));
    EXPECT_EQ(m_Prefs["kavel.player_session_elapsed_time"], "0");
}

TEST_F(ConnectSessionTest, SessionIdsFromTheMonotonicClock)
{
    EXPECT_EQ(KavelConnectService::MakeSessionId(0x12345678), 0x436D7552436D7552ull);
    EXPECT_EQ(KavelConnectService::MakeSessionId(0xFFFFFFFF12345678ull), 0x436D7552436D7552ull);
    EXPECT_EQ(KavelConnectService::MakeSessionId(0xDEADBEEF), 0x7A1E8DC5FA1E8DC5ull);
}

TEST_F(ConnectSessionTest, OnlyStartUpLoadModesStartAndAStoppedServiceIgnoresTheRest)
{
    Connect();
    Pause(false);
    Pause(true);
    Quit();
    SceneLoaded(0);
    SceneLoaded(1);
    EXPECT_TRUE(g_SessionBroadcasts.empty());
    EXPECT_TRUE(m_Prefs.empty());
    SceneLoaded(4);
    ASSERT_EQ(g_SessionBroadcasts.size(), 1u);
    EXPECT_EQ(std::get<0>(g_SessionBroadcasts[0]), 1);
    SceneLoaded(2); // a start while started is dropped
    EXPECT_EQ(g_SessionBroadcasts.size(), 1u);
}

TEST_F(ConnectSessionTest, ARestartContinuesOrReplacesTheStoredSession)
{
    const int64_t background = m_NowMs - 60000;
    struct Case
    {
        std::string id, elapsed, background;
        bool continues;
    } cases[] = {
        {"77", "4000", std::to_string(background), true},
        {"77", "0", std::to_string(background), false},
        {"0", "4000", std::to_string(background), false},
        {"77", "4000", std::to_string(m_NowMs - 1800001), false},
        {"77", "4000", std::to_string(m_NowMs - 1800000), true},
        {"abc", "4000", std::to_string(background), false},
        {"77", "abc", std::to_string(background), false},
        {"77", "4000", "abc", false}, // background 0 is long ago
        {"77", "4000", "9223372036854775808", true}, // a background time in the future
        {"77", "4000", "99999999999999999999", true},
        {"77", "9223372036854775807", std::to_string(background), true},
        {"77", "4000", "-1", true}, // read as 2^64-1, kept to 2^63-1: in the future
    };
    const int64_t start = m_NowMs;
    for (const Case& c : cases)
    {
        m_NowMs = start;
        m_Prefs = {{"kavel.player_sessionid", c.id},
                   {"kavel.player_session_elapsed_time", c.elapsed},
                   {"kavel.player_session_background_time", c.background}};
        g_SessionBroadcasts.clear();
        Connect();
        SceneLoaded(2);
        ASSERT_EQ(g_SessionBroadcasts.size(), 1u);
        const auto [state, id, elapsed] = g_SessionBroadcasts[0];
        if (c.continues)
        {
            EXPECT_EQ(id, 77u) << c.id << " " << c.elapsed << " " << c.background;
            EXPECT_EQ(std::to_string(elapsed), c.elapsed);
        }
        else
        {
            EXPECT_EQ(id, KavelConnectService::MakeSessionId(m_MonotonicNs)) << c.id << " " << c.elapsed << " "
                                                                              << c.background;
            EXPECT_EQ(elapsed, 0u);
        }
        // The pause after a saturated elapsed time stays at the top of the range.
        m_NowMs += 1000;
        Pause(true);
        EXPECT_LE(std::get<2>(g_SessionBroadcasts.back()), static_cast<uint64_t>(INT64_MAX));
        DestroyConnect();
    }
}

TEST_F(ConnectSessionTest, AStopWhilePausedKeepsTheElapsedTimeAndWritesNothing)
{
    Connect();
    SceneLoaded(2);
    m_NowMs += 2000;
    Pause(true);
    const auto prefs = m_Prefs;
    m_NowMs += 50000;
    Quit();
    EXPECT_EQ(m_Prefs, prefs);
    EXPECT_EQ(g_SessionBroadcasts.back(), SessionBroadcast(0, Service().GetSessionId(), 2000));
    // From a running session the stop adds the foreground time.
    SceneLoaded(2);
    m_NowMs += 3000;
    Quit();
    EXPECT_EQ(std::get<2>(g_SessionBroadcasts.back()), 5000u);
}

TEST_F(ConnectSessionTest, ASixtyFifthRegistrationIsRefused)
{
    CallbackArray<int32_t, uint64_t, uint64_t> list;
    for (int i = 0; i < 64; ++i)
        list.Register(&RecordSessionBroadcast);
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    list.Register(&RecordSessionBroadcast);
    const std::string logged = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.GetNumRegistered(), 64u);
    EXPECT_NE(logged.find("Callback registration failed. Increase kMaxCallback."), std::string::npos);
}

TEST_F(ConnectSessionTest, CloudUserIdIsMadeOnceAdoptedFromAnOldValuesFileAndKept)
{
    const std::string id = Connect().GetCloudUserId();
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(Connect().GetCloudUserId(), id);
    EXPECT_EQ(m_Prefs["kavel.cloud_userid"], id);
    DestroyConnect();
    EXPECT_EQ(Connect().GetCloudUserId(), id);

    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<uint8_t>(0xA0 + i);
    EXPECT_EQ(UUIDToString(bytes), "a3a2a1a0a7a6a5a4abaaa9a8afaeadac");
}

TEST_F(ConnectSessionTest, ResetDefaultsAndSubSettingsAfterConstruction)
{
    KavelConnectSettings& connect = Connect();
    EXPECT_FALSE(connect.m_Enabled);
    EXPECT_TRUE(connect.m_KavelAnalyticsSettings.m_InitializeOnStartup);
    connect.m_Enabled = connect.m_TestMode = true;
    connect.m_TestEventUrl = "http://e";
    connect.m_TestConfigUrl = "http://c";
    connect.m_CrashReportingSettings.m_Enabled = true;
    connect.m_CrashReportingSettings.m_EventUrl = "u";
    connect.m_KavelPurchasingSettings.m_Enabled = connect.m_KavelPurchasingSettings.m_TestMode = true;
    connect.m_KavelAnalyticsSettings.m_Enabled = connect.m_KavelAnalyticsSettings.m_TestMode = true;
    connect.m_KavelAnalyticsSettings.m_InitializeOnStartup = false;
    connect.m_KavelAnalyticsSettings.m_TestEventUrl = "t";
    connect.ResetToDefaults();
    EXPECT_FALSE(connect.m_Enabled || connect.m_TestMode);
    EXPECT_EQ(connect.m_TestEventUrl, "http://e");
    EXPECT_EQ(connect.m_TestConfigUrl, "http://c");
    EXPECT_FALSE(connect.m_CrashReportingSettings.m_Enabled);
    EXPECT_EQ(connect.m_CrashReportingSettings.m_EventUrl, "u");
    EXPECT_FALSE(connect.m_KavelPurchasingSettings.m_Enabled || connect.m_KavelPurchasingSettings.m_TestMode);
    EXPECT_FALSE(connect.m_KavelAnalyticsSettings.m_Enabled || connect.m_KavelAnalyticsSettings.m_TestMode);
    EXPECT_TRUE(connect.m_KavelAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_EQ(connect.m_KavelAnalyticsSettings.m_TestEventUrl, "t");
}

TEST_F(ConnectSessionTest, SerializedFormTypeTreeAndReaders)
{
    KavelConnectSettings& source = Connect();
    const size_t baseSize = StoreObject(source).Size();
    source.m_TestEventUrl = "abcde";
    EXPECT_EQ(StoreObject(source).Size(), baseSize + 8); // 4 + 5 + 3 in place of the empty string's 4

    auto tree = BuildObjectTree(source);
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Name(), "Base");
    EXPECT_STREQ(root.Type(), "KavelConnectSettings");
    TypeTreeIterator crash = FindChild(root, "CrashReportingSettings");
    ASSERT_TRUE(crash);
    EXPECT_STREQ(crash.Type(), "CrashReportingSettings");
    ExpectChildFields(crash, {{"m_EventUrl", "string"}, {"m_Enabled", "bool"}});
    TypeTreeIterator eventUrl = FindChild(crash, "m_EventUrl");
    EXPECT_EQ(eventUrl.Children().ArrayElement()->m_MetaFlag & 1u, 1u) << "char element";
    EXPECT_EQ(FindChild(crash, "m_Enabled")->m_MetaFlag & 1u, 1u);
    TypeTreeIterator purchasing = FindChild(root, "KavelPurchasingSettings");
    ExpectChildFields(purchasing, {{"m_Enabled", "bool"}, {"m_TestMode", "bool"}});
    EXPECT_EQ(FindChild(purchasing, "m_Enabled")->m_MetaFlag & 1u, 1u);
    EXPECT_EQ(FindChild(purchasing, "m_TestMode")->m_MetaFlag & 1u, 1u);
    ExpectChildFields(FindChild(root, "KavelAnalyticsSettings"), {{"m_Enabled", "bool"},
                                                                   {"m_InitializeOnStartup", "bool"},
                                                                   {"m_TestMode", "bool"},
                                                                   {"m_TestEventUrl", "string"},
                                                                   {"m_TestConfigUrl", "string"}});
    EXPECT_EQ(FindChild(FindChild(root, "KavelAnalyticsSettings"), "m_Enabled")->m_MetaFlag & 1u, 0u);

    source.m_TestMode = true;
    source.m_KavelAnalyticsSettings.m_TestConfigUrl = "cfg";
    source.m_CrashReportingSettings.m_EventUrl = "crash";
    for (int way = 0; way < 3; ++way)
    {
        auto* copy = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
        CopyThroughReader(source, *copy, way);
        EXPECT_TRUE(copy->m_TestMode);
        EXPECT_EQ(copy->m_TestEventUrl, "abcde");
        EXPECT_EQ(copy->m_KavelAnalyticsSettings.m_TestConfigUrl, "cfg");
        EXPECT_EQ(copy->m_CrashReportingSettings.m_EventUrl, "crash");
        DestroySingleObject(copy);
    }
}

namespace
{
// The connect settings' own tree up to (not including) the named field: the
// form of an older file that lacked the fields after it.
TypeTree ConnectTreeBefore(const TypeTree& full, const char* stopAt)
{
    TypeTree cut;
    for (uint32_t i = 0; i < full.GetNodeCount(); ++i)
    {
        const TypeTreeNode& node = full.GetNode(i);
        TypeTreeIterator it(&full, i);
        if (node.m_Depth == 1 && std::string(it.Name()) == stopAt)
            break;
        uint32_t index = 0;
        if (i > 0)
        {
            uint32_t parent = static_cast<uint32_t>(cut.GetNodeCount() - 1);
            while (cut.GetNode(parent).m_Depth >= node.m_Depth)
                --parent;
            index = cut.AddChild(parent);
        }
        const std::string type = it.Type();
        const std::string name = it.Name();
        TypeTreeNode& copy = cut.GetNode(index);
        copy.m_ByteSize = node.m_ByteSize;
        copy.m_MetaFlag = node.m_MetaFlag;
        copy.m_IsArray = node.m_IsArray;
        copy.m_Version = node.m_Version;
        cut.SetTypeName(index, type.c_str());
        cut.SetFieldName(index, name.c_str());
    }
    return cut;
}
} // namespace

TEST_F(ConnectSessionTest, TheConvertingReaderKeepsConstructionValuesOfSubSettingsTheDataLacks)
{
    KavelConnectSettings& source = Connect();
    source.m_TestMode = true;
    source.m_TestEventUrl = "ev";
    auto full = BuildObjectTree(source);
    const TypeTree older = ConnectTreeBefore(*full, "CrashReportingSettings");
    // The older data: the connect-level fields alone.
    const StoredBytes stored([&](BinaryStreamWriter& writer) {
        writer.Transfer(source.m_Enabled, "m_Enabled");
        writer.Transfer(source.m_TestMode, "m_TestMode");
        writer.Align();
        writer.Transfer(source.m_TestEventUrl, "m_TestEventUrl");
        writer.Transfer(source.m_TestConfigUrl, "m_TestConfigUrl");
    });
    auto* copy = static_cast<KavelConnectSettings*>(Object::Produce(KavelConnectSettings::kClassID));
    copy->m_KavelAnalyticsSettings.m_TestEventUrl = "kept";
    ReadObjectConverting(*copy, older, stored);
    EXPECT_TRUE(copy->m_TestMode);
    EXPECT_EQ(copy->m_TestEventUrl, "ev");
    EXPECT_TRUE(copy->m_KavelAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_EQ(copy->m_KavelAnalyticsSettings.m_TestEventUrl, "kept");
    EXPECT_FALSE(copy->m_CrashReportingSettings.m_Enabled);
    DestroySingleObject(copy);
}
