#include "Runtime/Cloud/CloudServiceEvent.h"
#include "Runtime/Cloud/CommonHeader.h"
#include "Runtime/Cloud/PersistentValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace KavelEngine::CloudWebService;
using namespace KavelEngine::Connect;

TEST(CloudServiceEventTest, TypeComesFirstAndTheFirstValueOfANameWins)
{
    AppStartEvent event;
    EXPECT_FALSE(event.GetMessage().AddString("type", "other"));
    EXPECT_TRUE(event.GetMessage().AddUInt("n", 1));
    EXPECT_FALSE(event.GetMessage().AddUInt("n", 2));
    event.SetTimestamp(7);
    std::string text;
    event.Serialize(text, 0, nullptr);
    EXPECT_EQ(text, "{\"type\":\"appStart\",\"n\":1,\"ts\":7}");
}

TEST(CloudServiceEventTest, AppRunningWritesDurationAlwaysAndTheOthersWhenNotZero)
{
    struct Case
    {
        uint32_t duration, focus, play, user;
        const char* expected;
    } cases[] = {
        {17, 0, 0, 0, "{\"type\":\"appRunning\",\"duration\":17,\"ts\":5}"},
        {0, 0, 0, 0, "{\"type\":\"appRunning\",\"duration\":0,\"ts\":5}"},
        {1, 2, 3, 4,
         "{\"type\":\"appRunning\",\"duration\":1,\"focus_duration\":2,\"play_duration\":3,\"user_duration\":4,"
         "\"ts\":5}"},
        {1, 0, 3, 0, "{\"type\":\"appRunning\",\"duration\":1,\"play_duration\":3,\"ts\":5}"},
    };
    for (const Case& c : cases)
    {
        AppRunningEvent event(c.duration, c.focus, c.play, c.user);
        EXPECT_EQ(event.GetPriority(), 0);
        event.SetTimestamp(5);
        std::string text;
        event.Serialize(text, 0, nullptr);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(CloudServiceEventTest, EnvelopeFormsByVersionAndPrefix)
{
    struct Case
    {
        int kind;
        uint32_t version;
        const char* prefix;
        const char* expected;
    } cases[] = {
        {0, 1, "analytics", "{\"type\":\"analytics.appStart.v1\",\"msg\":{\"type\":\"appStart\",\"ts\":9}}"},
        {0, 0, "analytics", "{\"type\":\"appStart\",\"ts\":9}"},
        {1, 2, nullptr, "{\"type\":\"appStop.v2\",\"msg\":{\"type\":\"appStop\",\"ts\":9}}"},
        {2, 1, "analytics", "{\"type\":\"analytics.appInstall.v1\",\"msg\":{\"type\":\"appInstall\",\"ts\":9}}"},
    };
    for (const Case& c : cases)
    {
        AppStartEvent start;
        AppStopEvent stop;
        AppInstallEvent install;
        CloudServiceEvent* events[] = {&start, &stop, &install};
        CloudServiceEvent& event = *events[c.kind];
        EXPECT_EQ(event.GetPriority(), 1);
        event.SetTimestamp(9);
        std::string text;
        event.Serialize(text, c.version, c.prefix);
        EXPECT_EQ(text, c.expected);
    }
}

TEST(CloudServiceEventTest, DeviceInfoChangedListAndUnsignedHash)
{
    DeviceInfoEvent unchanged;
    unchanged.SetDeviceInfoHash(0x80000001u);
    unchanged.SetOSVersion("", false);
    unchanged.SetAppVersion("", false);
    unchanged.SetRootedJailbroken(false, false);
    std::string text;
    unchanged.Serialize(text, 0, nullptr);
    EXPECT_EQ(text, "{\"type\":\"deviceInfo\",\"device_info_hash\":2147483649,\"os_ver\":\"\"}");
    EXPECT_EQ(unchanged.GetPriority(), 2);

    DeviceInfoEvent changed;
    changed.SetOSVersion("Linux 6.1", true);
    changed.SetAppVersion("", true);
    changed.SetDebugBuild(true, true);
    changed.SetRootedJailbroken(false, true);
    changed.SetTimestamp(3);
    changed.Serialize(text, 1, nullptr);
    EXPECT_EQ(text, "{\"type\":\"deviceInfo.v1\",\"msg\":{\"type\":\"deviceInfo\",\"os_ver\":\"Linux 6.1\","
                    "\"debug_build\":true,\"rooted_jailbroken\":false,\"ts\":3,"
                    "\"changed\":[\"os_ver\",\"app_ver\",\"debug_build\",\"rooted_jailbroken\"]}}");
    // A second serialization adds "changed" no more.
    std::string again;
    changed.Serialize(again, 0, nullptr);
    EXPECT_EQ(again.find("changed"), again.rfind("changed"));
}

TEST(JsonValueRefTest, TypedReadersTakeOnlyTheirTypeAndAbsentMembersAreOneNull)
{
    JsonDocument document;
    const std::string text = "{\"b\":true,\"s\":\"x\",\"neg\":-2147483648,\"big\":18446744073709551615,"
                             "\"d\":2.5,\"a\":[4,\"q\"],\"n\":1}";
    ASSERT_TRUE(document.Parse(text.data(), text.size()));
    JsonValueRef root = document.Root();
    bool b = false;
    std::string s;
    int32_t i = 0;
    uint32_t u = 0;
    uint64_t u64 = 0;
    EXPECT_TRUE(root.GetBool("b", b) && b);
    EXPECT_FALSE(root.GetBool("n", b, true));
    EXPECT_TRUE(b);
    EXPECT_TRUE(root.GetString("s", s) && s == "x");
    EXPECT_FALSE(root.GetString("n", s, "def"));
    EXPECT_EQ(s, "def");
    EXPECT_TRUE(root.GetUInt("neg", u));
    EXPECT_EQ(u, 0x80000000u);
    EXPECT_TRUE(root.GetInt("neg", i));
    EXPECT_EQ(i, INT32_MIN);
    EXPECT_TRUE(root.GetUInt64("big", u64));
    EXPECT_EQ(u64, UINT64_MAX);
    EXPECT_TRUE(root.GetInt("d", i));
    EXPECT_EQ(i, 2);
    JsonValueRef array = root.GetMember("a");
    EXPECT_TRUE(array.GetArrayInt(0, i) && i == 4);
    EXPECT_FALSE(array.GetArrayInt(1, i, -1));
    EXPECT_FALSE(array.GetArrayInt(9, i, -1));
    EXPECT_EQ(i, -1);
    JsonValueRef absent = root.GetMember("missing");
    EXPECT_TRUE(absent.IsNull());
    EXPECT_EQ(absent.GetRawValue(), root.GetMember("other").GetRawValue());
    std::string out;
    array.ToString(out);
    EXPECT_EQ(out, "[4,\"q\"]");
    EXPECT_FALSE(document.Parse("{", 1));
    EXPECT_TRUE(document.Root().IsNull());
}

TEST(CommonHeaderTest, MembersInOrderWithOptionalsLeftOutWhenEmpty)
{
    CommonHeader header;
    std::string text;
    header.sessionid = UINT64_MAX;
    header.userid = "u";
    header.platform = "iPhonePlayer";
    header.sdk_ver = "u1.6.0";
    CommonHeader::ToJson(header, text);
    EXPECT_EQ(text, "{\"appid\":\"\",\"userid\":\"u\",\"sessionid\":18446744073709551615,\"platform\":\"iPhonePlayer\","
                    "\"sdk_ver\":\"u1.6.0\"}");

    header.appid = "a\"b";
    header.debug_device = true;
    header.deviceid = "6";
    header.machineid = "5";
    header.localprojectid = "4";
    header.organizationid = "3";
    header.cloudprojectid = "2";
    header.clouduserid = "1";
    CommonHeader::ToJson(header, text);
    EXPECT_EQ(text, "{\"appid\":\"a\\\"b\",\"userid\":\"u\",\"sessionid\":18446744073709551615,"
                    "\"platform\":\"iPhonePlayer\",\"sdk_ver\":\"u1.6.0\",\"debug_device\":true,\"clouduserid\":\"1\","
                    "\"cloudprojectid\":\"2\",\"organizationid\":\"3\",\"localprojectid\":\"4\",\"machineid\":\"5\","
                    "\"deviceid\":\"6\"}");
}

TEST(PersistentValuesTest, LoadKeepsFieldsForMissingOrMistypedMembersAndSaveRoundTrips)
{
    PersistentValues values;
    values.appInstalled = true;
    EXPECT_TRUE(PersistentValues::Load(values, "{}"));
    EXPECT_TRUE(values.appInstalled);
    EXPECT_FALSE(PersistentValues::Load(values, ""));
    EXPECT_FALSE(PersistentValues::Load(values, "{\"app_installed\":"));
    EXPECT_TRUE(PersistentValues::Load(values, "{\"app_installed\":1,\"config_etag\":7}"));
    EXPECT_TRUE(values.appInstalled);
    EXPECT_EQ(values.configEntityTag, "");

    values.configEntityTag = "e";
    values.appInfoHash = 0x80000000u;
    values.customEventTime = 123456789012345ull;
    values.customEventCount = 0xFFFFFFFFu;
    std::string text;
    PersistentValues::Save(values, text);
    EXPECT_EQ(text, "{\"config_etag\":\"e\",\"app_info_hash\":-2147483648,\"app_installed\":true,"
                    "\"custom_event_time\":123456789012345,\"custom_event_count\":-1}");
    PersistentValues read;
    EXPECT_TRUE(PersistentValues::Load(read, text));
    EXPECT_EQ(read.configEntityTag, "e");
    EXPECT_EQ(read.appInfoHash, 0x80000000u);
    EXPECT_TRUE(read.appInstalled);
    EXPECT_EQ(read.customEventTime, 123456789012345ull);
    EXPECT_EQ(read.customEventCount, 0xFFFFFFFFu);
}

TEST(PersistentValuesTest, LegacyUserIdIsATextSearchOverTheFirstValuesFileThatOpens)
{
    const struct
    {
        const char* content;
        const char* expected;
    } texts[] = {
        {"{\"a\":{\"userid\":\"abc\"}}", "abc"},
        {"x\"userid\":\"abc", ""},
        {"{\"userid\": \"abc\"}", ""},
        {"\"userid\":\"\"", ""},
        {"\"userid\":\"one\",\"userid\":\"two\"", "one"},
    };
    for (const auto& t : texts)
        EXPECT_EQ(FindCloudUserIdInValuesText(t.content), t.expected) << t.content;

    const std::filesystem::path root = std::filesystem::temp_directory_path() / "kavel-cloud-values-test";
    std::filesystem::remove_all(root);
    EXPECT_EQ(ReadCloudUserIdFromValuesFile(root.string(), "proj"), "");
    std::filesystem::create_directories(root / "Kavel/proj/Cloud/Analytics");
    std::ofstream(root / "Kavel/proj/Cloud/Analytics/values") << "{\"userid\":\"second\"}";
    EXPECT_EQ(ReadCloudUserIdFromValuesFile(root.string(), "proj"), "second");
    std::filesystem::create_directories(root / "Kavel/proj/Analytics");
    std::ofstream(root / "Kavel/proj/Analytics/values") << "";
    EXPECT_EQ(ReadCloudUserIdFromValuesFile(root.string(), "proj"), "");
    std::filesystem::remove_all(root);
}
