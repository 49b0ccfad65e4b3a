/*
 * Checks what the cloud code reports about the device: form encoding, the device info event and
 * its hash, the hardware statistics forms, and the records of VR devices. The shared fixture
 * supplies fixed device facts, so whole texts can be compared. The device info tests pass a state
 * object from call to call, because the event depends on what changed since the last one. The
 * plugin registry and the VR list are global, so the last test clears the list before and after
 * use.
 */
#include "Runtime/Cloud/HardwareStatistics.h"
#include "Runtime/Cloud/Tests/CloudTestSupport.h"
#include "Runtime/GfxDevice/PluginInterface.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Core/Platform/PlatformInfo.h"
#include "Runtime/Shaders/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace KavelEngine::CloudWebService;
using namespace KavelEngine::Connect;

// A space becomes a plus; reserved and control bytes become a percent sign with two lower-case hex
// digits; the characters ~ - _ . stay. Where char is signed, 0xC3 is negative, yet it must still
// give the two digits c3 and no extended sign.
TEST(UrlEncodeFormValueTest, SpacesReservedAndOutOfRangeBytes)
{
    const struct
    {
        std::string in, out;
    } cases[] = {
        {"iPhone OS 9.3", "iPhone+OS+9.3"},
        {"/", "%2f"},
        {"\xC3", "%c3"},
        {"a&b=c%d", "a%26b%3dc%25d"},
        {"@;:<>?\"'\\!#+", "%40%3b%3a%3c%3e%3f%22%27%5c%21%23%2b"},
        {std::string("\x01\x1f\x7f~-_.", 7), "%01%1f%7f~-_."},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UrlEncodeFormValue(c.in), c.out) << c.in;
}

// When the driver text is found at offset 2 or later, the version is cut there and loses the
// character before it too. In the first row the driver begins at 14, so 13 characters remain and
// the space goes. In "abMesa" it begins at 2, which leaves "a". At offset 0 or 1, or when it is
// absent, the version stays whole.
TEST(HardwareStatisticsTest, DriverTextLeavesTheVersionOnlyFromOffsetTwo)
{
    const struct
    {
        const char *version, *driver, *expected;
    } cases[] = {
        {"OpenGL ES 3.2 Mesa 22.3.6", "Mesa 22.3.6", "OpenGL ES 3.2"},
        {"Mesa 22.3.6", "Mesa 22.3.6", "Mesa 22.3.6"},
        {"xMesa", "Mesa", "xMesa"},
        {"abMesa", "Mesa", "a"},
        {"OpenGL ES 3.2", "", "OpenGL ES 3.2"},
        {"OpenGL ES 3.2", "Metal", "OpenGL ES 3.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RemoveDriverFromVersion(c.version, c.driver), c.expected) << c.version;
}

TEST_F(CloudTest, DeviceInfoHashAndEventOnlyWhenTheIdentityChanged)
{
    // The hashed text runs the OS, app and engine versions together without separators: "Linux
    // 6.1", "1.0", "1.6.0", then "00". The value is 336448138 in decimal, the number in the event
    // below.
    EXPECT_EQ(ComputeDeviceInfoHash("Linux 6.11.01.6.000"), 0x140DCA8Au);

    DeviceInfoState state;
    DeviceInfoEvent first;
    // A previous hash of 0 with an empty state is the first report ever, so the event carries the
    // full set of members.
    const uint32_t hash = ComputeDeviceInfo(state, first, 0);
    EXPECT_EQ(hash, 0x140DCA8Au);
    std::string text;
    first.Serialize(text, 0, nullptr);
    // The memory size comes from the machine that runs the test, so it is asked for instead of
    // written down.
    EXPECT_EQ(text, "{\"type\":\"deviceInfo\",\"device_info_hash\":336448138,\"make\":\"iPhonePlayer\","
                    "\"model\":\"iPhone8,1\",\"cpu\":\"x86_64\",\"ram\":\"" +
                        std::to_string(GetPhysicalMemoryMB()) +
                        "\",\"engine_ver\":\"1.6.0\",\"app_ver\":\"1.0\","
                        "\"app_name\":\"com.example.game\",\"app_install_mode\":\"dev_release\",\"debug_build\":false,"
                        "\"license_type\":\"personal\",\"os_ver\":\"Linux 6.1\","
                        "\"deviceid\":\"" +
                        m_DeviceId + "\",\"changed\":[\"engine_ver\",\"app_ver\",\"os_ver\"]}");

    // A new process with the same device: the stored hash and no members.
    DeviceInfoState fresh;
    DeviceInfoEvent same;
    EXPECT_EQ(ComputeDeviceInfo(fresh, same, hash), hash);
    // Serialize replaces the text it is given: the same string is used again and compared whole.
    same.Serialize(text, 0, nullptr);
    EXPECT_EQ(text, "{\"type\":\"deviceInfo\"}");
    // Nothing differs from the last values: the previous hash, untouched.
    EXPECT_EQ(ComputeDeviceInfo(fresh, same, 42), 42u);

    // The state now holds the values of the last call, so the next event names just these two
    // differences.
    m_AppVersion = "1.1";
    m_BuildSettings->isDebugBuild = true;
    DeviceInfoEvent changed;
    EXPECT_NE(ComputeDeviceInfo(fresh, changed, hash), hash);
    changed.Serialize(text, 0, nullptr);
    EXPECT_NE(text.find("\"changed\":[\"app_ver\",\"debug_build\"]"), std::string::npos) << text;
}

TEST_F(CloudTest, FormBitSetsFollowTheCaps)
{
    GraphicsCaps caps;
    // Both tables are cleared first, so the masks depend on nothing but the single entry set in
    // each.
    std::memset(caps.textureFormatSupported, 0, sizeof(caps.textureFormatSupported));
    std::memset(caps.renderTextureFormatSupported, 0, sizeof(caps.renderTextureFormatSupported));
    caps.textureFormatSupported[34] = true;
    caps.renderTextureFormatSupported[2] = true;
    // 9 is bits 0 and 3. The bit is not the table index: entry 34 lies beyond a 32-bit mask, and
    // entry 2 below would give 4.
    EXPECT_EQ(GetGraphicsCapsTextureFormatMask(caps), 9u);
    EXPECT_EQ(GetGraphicsCapsRenderTextureFormatMask(caps), 9u);
}

// Builds the forms with and without their optional values. A field whose value is missing
// disappears together with its key; it is not sent empty.
TEST_F(CloudTest, FormsLeaveOutFieldsWhoseConditionFails)
{
    m_OS = "OS & more = 100%";
    const std::string full = BuildHardwareStatisticsForm();
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the form.
    EXPECT_EQ(full.rfind("os=OS+%26+more+%3d+100%25&cpu=x86_64&gfxname=", 0), 0u) << full;
    EXPECT_EQ(full.find("&gfxapi="), std::string::npos);
    EXPECT_EQ(full.find("&projectId="), std::string::npos);
    EXPECT_EQ(full.find("&kavelId="), std::string::npos);
    EXPECT_NE(full.find("&screen=1334+x+750&dpi=326&platform=8&lang=English&sensors=38&flags="), std::string::npos)
        << full;
    EXPECT_NE(full.find("&appId=com.example.game&debug=0&uuid=" + m_DeviceId + "&model=iPhone8,1&kavel=1.6.0&build="),
              std::string::npos);
    EXPECT_NE(full.find("&localProjectId=00000000000000000000000000000000"), std::string::npos);
    const size_t hashAt = full.find("&hash=");
    ASSERT_NE(hashAt, std::string::npos);
    // The key "&hash=" is 6 characters long; the 32 after it must be lower-case hex, two for each
    // digest byte.
    EXPECT_EQ(full.substr(hashAt + 6, 32).find_first_not_of("0123456789abcdef"), std::string::npos);

    // With a project id set, its field appears directly before the local project id.
    m_PlayerSettings->cloudProjectId = "proj";
    EXPECT_NE(BuildHardwareStatisticsForm().find("&projectId=proj&localProjectId="), std::string::npos);
    EXPECT_EQ(BuildStatisticsUpdateForm("", false),
              "&kavel=1.6.0&os=OS & more = 100%&uuid=" + m_DeviceId +
                  "&platform=8&lang=English&appId=com.example.game&projectId=proj");
    EXPECT_EQ(BuildStatisticsUpdateForm("ADS", false).find("&idfa=ADS&limitAdTracking=1&platform="),
              BuildStatisticsUpdateForm("ADS", false).find("&idfa="));
    // With an advertising identifier and a true second argument the uuid is left out, while the
    // call with neither above includes it.
    EXPECT_EQ(BuildStatisticsUpdateForm("ADS", true).find("&uuid="), std::string::npos);
    // An empty device id removes the field as well.
    m_DeviceId.clear();
    EXPECT_EQ(BuildStatisticsUpdateForm("", true).find("&uuid="), std::string::npos);
}

// Replaces the digest function with one that keeps its input and returns the bytes 0 to 15. The
// input can then be compared as plain text, and the hash in the form is known: 00, 01, 02 up to
// 0f.
TEST_F(CloudTest, HashIsTheDigestOfSaltAndTheListedTexts)
{
    std::string hashed;
    GetCloudPlatformFacts().md5 = [&](const void* data, size_t length, uint8_t (&digest)[16]) {
        hashed.assign(static_cast<const char*>(data), length);
        for (int i = 0; i < 16; ++i)
            digest[i] = static_cast<uint8_t>(i);
    };
    GetCloudSettings().statisticsSalt = "SALT-";
    const std::string form = BuildHardwareStatisticsForm();
    const GraphicsCaps& caps = GetGraphicsCaps();
    // Order and form both count: salt, device id, OS, processor, graphics device, vendor, then the
    // version without its driver text. The texts are joined as they are, before any form encoding.
    EXPECT_EQ(hashed, "SALT-" + m_DeviceId + m_OS + "x86_64" + caps.deviceName + caps.vendorName +
                          RemoveDriverFromVersion(caps.versionString, caps.driverName));
    EXPECT_NE(form.find("&hash=000102030405060708090a0b0c0d0e0f&"), std::string::npos);
}

// With no address configured the send reports false and leaves the StatsDone preference unwritten,
// so a failed attempt is not remembered as done.
TEST_F(CloudTest, WithoutAStatisticsUrlNothingIsPostedOrMarkedDone)
{
    EXPECT_FALSE(SendHardwareStatistics());
    EXPECT_EQ(m_Prefs.count("StatsDone"), 0u);
    EXPECT_EQ(PostStatisticsForm("/HWStats.cgi", "x"), nullptr);
}

TEST_F(CloudTest, VRDeviceRecordsMatchBuildDevicesIgnoringCaseAndReplaceByName)
{
    // The list is global, so entries from elsewhere would upset the counts below.
    ClearRegisteredVRDevices();
    m_BuildSettings->enabledVRDevices = {"Oculus", "split"};
    struct VRRecord
    {
        char name[64];
        uint8_t rest[kVRDeviceRecordSize - 64];
    };
    // The plugin function receives a bare pointer, so the record's size must match exactly; the
    // name fills its first 64 bytes.
    static_assert(sizeof(VRRecord) == kVRDeviceRecordSize);
    auto make = [](const char* name, uint8_t tag) {
        // Zeroed first, and at most 63 characters are copied, so the name always ends in a zero
        // byte.
        VRRecord r{};
        std::strncpy(r.name, name, sizeof(r.name) - 1);
        r.rest[0] = tag;
        return r;
    };
    const VRRecord records[] = {make("OCULUS", 1), make("other", 2), make("Oculus", 3), make("Split", 4)};
    PluginInterfaceRegistry* registry = GetPluginInterfaceRegistry();
    RegisterVRDevicePlugin();
    // The interface is a table of function pointers; entry 0 registers one record.
    auto* plugin = static_cast<void (**)(const void*)>(
        registry->GetInterface(PluginInterfaceGUID{0x3C1FEEFF22F14E65ull, 0x80CCBA4F19682DF3ull}));
    ASSERT_NE(plugin, nullptr);
    for (const VRRecord& r : records)
        plugin[0](&r);
    // Two rules meet here. Matching against the build's list ignores case, so "OCULUS" and "Split"
    // are accepted and "other" is not. Replacing an entry compares names exactly, so "Oculus"
    // becomes a second entry beside "OCULUS".
    ASSERT_EQ(GetRegisteredVRDeviceCount(), 3u);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(0)), "OCULUS");
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(1)), "Oculus");
    // Byte 64 is the first one after the name and holds the tag, here 3 from the third record.
    EXPECT_EQ(GetRegisteredVRDevice(1)[64], 3);
    EXPECT_STREQ(reinterpret_cast<const char*>(GetRegisteredVRDevice(2)), "Split");
    // Registering the same name again overwrites its entry, so the count stays at 3.
    plugin[0](&records[3]);
    EXPECT_EQ(GetRegisteredVRDeviceCount(), 3u);
    ClearRegisteredVRDevices();
}
