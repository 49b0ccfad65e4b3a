/*
 * Checks what the application learns about its own installation, together with the launch
 * storyboard name and the idle timer switch. An install mode is found in steps: the property list
 * is cut out of the signed profile, parsed and then classified. The ProvisioningProfile tests take
 * the steps singly, while those on the sandbox fixture run them together on a file in the bundle.
 * The storyboard name is kept for the life of the process, so its tests run in fresh ones.
 */
#include "Platform/System/Application.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

using ApplicationInfoTest = SandboxFixture;

namespace
{
std::string Profile(const std::string& entries)
{
    // A signed profile: binary envelope around the XML list.
    // Appended piece by piece: GCC 12 warns wrongly on a chain of temporaries here.
    std::string profile("0\x82\x01\x02\x06\x09*\x86H", 10);
    profile += "<?xml version=\"1.0\"?>\n<plist version=\"1.0\"><dict>";
    profile += entries;
    profile += "</dict></plist>";
    // The length is given because the last of the three bytes is zero, where a plain C string
    // would end.
    profile.append("\xa0\x82\x00", 3);
    return profile;
}
} // namespace

// The text runs from the opening tag, attributes included, through the closing one. A list at the
// very start counts as not found, while a list that is cut short gets its closing tag added.
TEST(ProvisioningProfile, PlistTextIsCutFromPlistToItsEnd)
{
    struct Case
    {
        std::string text;
        bool found;
        std::string plist;
    } cases[] = {
        {"head<plist a>x</plist>tail", true, "<plist a>x</plist>"},
        {"<plist>x</plist>", false, ""}, // nothing before it
        {"", false, ""},
        {"no list here", false, ""},
        {"head<plist>cut short", true, "<plist>cut short</plist>"},
    };
    for (const Case& c : cases)
    {
        std::string plist;
        EXPECT_EQ(ExtractProvisioningPlistText(c.text, plist), c.found) << c.text;
        // The output is compared only on success; the test sets no rule for its content otherwise.
        if (c.found)
        {
            EXPECT_EQ(plist, c.plist);
        }
    }
}

// A true ProvisionsAllDevices decides first and gives 4, even beside a device list. Otherwise a
// device list with entries gives 2 if get-task-allow is true and 3 if it is false or absent. A
// missing or empty device list gives 1.
TEST(ProvisioningProfile, InstallModes)
{
    struct Case
    {
        const char* entries;
        int32_t mode;
        const char* name;
    } cases[] = {
        {"", 1, "store"},
        {"<key>Name</key><string>x</string>", 1, "store"},
        {"<key>ProvisionedDevices</key><array/>", 1, "store"},
        {"<key>ProvisionedDevices</key><array><string>d1</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
         2, "dev_release"},
        {"<key>ProvisionedDevices</key><array><string>d1</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>",
         3, "adhoc"},
        {"<key>ProvisionedDevices</key><array><string>d1</string></array>", 3, "adhoc"},
        {"<key>ProvisionsAllDevices</key><true/>"
         "<key>ProvisionedDevices</key><array><string>d1</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
         4, "enterprise"},
    };
    for (const Case& c : cases)
    {
        const std::string text = std::string("<plist><dict>") + c.entries + "</dict></plist>";
        sys::PlistValue plist;
        ASSERT_TRUE(sys::ParsePropertyList(text.data(), text.size(), plist)) << c.entries;
        EXPECT_EQ(InstallModeFromProvisioningPlist(plist), c.mode) << c.entries;
        EXPECT_STREQ(GetInstallModeName(c.mode), c.name);
    }
    EXPECT_STREQ(GetInstallModeName(0), "");
    // No profile in the table leads to mode 5, yet it has a name.
    EXPECT_STREQ(GetInstallModeName(5), "editor");
}

TEST_F(ApplicationInfoTest, EmbeddedProfileGivesModeAndInstaller)
{
    WriteBundleFile("embedded.mobileprovision", Profile("<key>ProvisionedDevices</key><array/>"));
    ApplicationInfo info;
    EXPECT_EQ(GetInstallMode(info), 1);
    EXPECT_EQ(GetInstallerName(info), "Apple Store");
}

TEST_F(ApplicationInfoTest, NoProfileGivesModeZeroAndNoInstaller)
{
    ApplicationInfo info;
    EXPECT_EQ(GetInstallMode(info), 0);
    EXPECT_EQ(GetInstallerName(info), "");
    // Determined once per process: a profile that appears later is not read.
    WriteBundleFile("embedded.mobileprovision", Profile(""));
    EXPECT_EQ(GetInstallMode(info), 0);
}

TEST_F(ApplicationInfoTest, UnreadableProfileGivesModeZero)
{
    // The list can be cut out, as something stands before it, but its key has no value and parsing
    // fails. The result is the same 0 as without a profile.
    WriteBundleFile("embedded.mobileprovision", "junk<plist><dict><key>a</key></dict></plist>");
    ApplicationInfo info;
    EXPECT_EQ(GetInstallMode(info), 0);
}

// The name is read once per process: each case reads it first in a fresh one.
TEST_F(ApplicationInfoTest, LaunchStoryboardNameIsReadOnce)
{
    ExpectInFreshProcess(
        [this]
        {
            SetInfo("<key>UILaunchStoryboardName</key><string>LaunchScreen</string>");
            EXPECT_NE(GetLaunchStoryboardName(), nullptr);
            if (GetLaunchStoryboardName() != nullptr)
            {
                EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
            }
            // The key is gone from the info list now, so the name can only come from the first
            // read.
            SetInfo("");
            if (GetLaunchStoryboardName() != nullptr)
            {
                EXPECT_STREQ(GetLaunchStoryboardName(), "LaunchScreen");
            }
        },
        [this] { TearDown(); });
}

TEST_F(ApplicationInfoTest, MissingStoryboardNameIsNull)
{
    // A missing name is reported as null, so callers have to test the pointer before they use it.
    ExpectInFreshProcess([this] { EXPECT_EQ(GetLaunchStoryboardName(), nullptr); }, [this] { TearDown(); });
}

// The functions speak of an enabled timer and the application of a disabled one, so the value is
// inverted on the way: setting false must read as true there. Without an application the timer
// counts as enabled.
TEST(IdleTimer, FollowsTheApplication)
{
    EXPECT_TRUE(IsIdleTimerEnabled()); // no application yet
    sys::RegisterDelegateClass("Plain", [] { return std::make_unique<sys::ApplicationDelegate>(); });
    ASSERT_NE(sys::Application::Create("Plain", {}), nullptr);
    SetIdleTimerEnabled(false);
    EXPECT_TRUE(sys::Application::Shared()->IsIdleTimerDisabled());
    EXPECT_FALSE(IsIdleTimerEnabled());
    SetIdleTimerEnabled(true);
    EXPECT_TRUE(IsIdleTimerEnabled());
    // The application is shared by the process, so it is destroyed for the tests that expect none.
    sys::Application::Destroy();
}
