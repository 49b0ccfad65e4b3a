#include "Platform/System/Bundle.h"
#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/TempFolder.h"
#include "Platform/System/UserDefaults.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

using sys::PlistValue;

namespace
{
class SandboxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sys::SetSandboxRoot(m_Folder.Path());
        sys::Bundle::SetMainBundlePath(m_Folder.Path() + "/Kavel.app");
        sys::UserDefaults::ResetStandard();
    }
    void TearDown() override
    {
        sys::UserDefaults::ResetStandard();
        sys::SetSandboxRoot("");
    }
    void WriteInfo(const std::string& dictBody)
    {
        sys::MakeFolders(m_Folder.Path() + "/Kavel.app");
        std::ofstream(m_Folder.Path() + "/Kavel.app/Info.plist") << "<plist><dict>" << dictBody << "</dict></plist>";
        sys::Bundle::SetMainBundlePath(m_Folder.Path() + "/Kavel.app");
    }
    TempFolder m_Folder;
};
} // namespace

TEST_F(SandboxTest, FoldersLiveUnderTheRoot)
{
    EXPECT_EQ(sys::GetSandboxDocumentsPath(), m_Folder.Path() + "/Documents");
    EXPECT_EQ(sys::GetSandboxCachesPath(), m_Folder.Path() + "/Library/Caches");
    ASSERT_TRUE(sys::CreateSandboxFolders());
    EXPECT_TRUE(std::filesystem::is_directory(sys::GetSandboxPreferencesPath()));
    sys::SetSandboxRoot("");
    EXPECT_EQ(sys::GetSandboxLibraryPath(), "");
    EXPECT_FALSE(sys::CreateSandboxFolders());
}

TEST_F(SandboxTest, BundleReadsInfoAndResources)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.game</string>");
    std::ofstream(m_Folder.Path() + "/Kavel.app/embedded.mobileprovision") << "x";
    const sys::Bundle& bundle = sys::Bundle::Main();
    EXPECT_EQ(bundle.BundleIdentifier(), "com.example.game");
    EXPECT_EQ(bundle.PathForResource("embedded", "mobileprovision"),
              m_Folder.Path() + "/Kavel.app/embedded.mobileprovision");
    EXPECT_EQ(bundle.PathForResource("absent", "mobileprovision"), "");
    EXPECT_EQ(bundle.ObjectForInfoDictionaryKey("UIStatusBarHidden"), nullptr);

    sys::Bundle broken(m_Folder.Path()); // no Info.plist there
    EXPECT_EQ(broken.InfoDictionary().GetType(), PlistValue::Type::Dictionary);
    EXPECT_EQ(broken.BundleIdentifier(), "");
}

TEST_F(SandboxTest, DefaultsPersistAcrossInstances)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.game</string>");
    sys::UserDefaults& defaults = sys::UserDefaults::Standard();
    EXPECT_EQ(defaults.FilePath(), m_Folder.Path() + "/Library/Preferences/com.example.game.plist");
    defaults.SetObject("f", PlistValue::Real(1.5, 'f'));
    defaults.SetObject("s", PlistValue::String(""));
    defaults.SetObject("gone", PlistValue::Integer(1));
    defaults.RemoveObject("gone");
    ASSERT_TRUE(defaults.Synchronize());

    sys::UserDefaults::ResetStandard();
    PlistValue value;
    ASSERT_TRUE(sys::UserDefaults::Standard().ObjectForKey("f", value));
    EXPECT_EQ(value.TypeCode(), 'f');
    ASSERT_TRUE(sys::UserDefaults::Standard().ObjectForKey("s", value));
    EXPECT_EQ(value.StringValue(), "");
    EXPECT_FALSE(sys::UserDefaults::Standard().ObjectForKey("gone", value));
}

TEST_F(SandboxTest, CorruptDefaultsFileGivesEmptyStoreAndIsRewritten)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    const char* contents[] = {"<plist><dict><key>a</key><integer>1</integer>", "\x01\x02garbage",
                              "<plist><string>x</string></plist>"};
    for (const char* text : contents)
    {
        std::ofstream(path, std::ios::trunc) << text;
        sys::UserDefaults defaults(path);
        PlistValue value;
        EXPECT_FALSE(defaults.ObjectForKey("a", value)) << text;
        defaults.SetObject("b", PlistValue::Integer(2));
        ASSERT_TRUE(defaults.Synchronize());
        sys::UserDefaults again(path);
        ASSERT_TRUE(again.ObjectForKey("b", value)) << text;
        EXPECT_EQ(value.IntegerValue(), 2);
        // The unreadable file survives beside the new one.
        std::ifstream setAside(path + ".corrupt");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(setAside), {}), text);
    }
}

namespace
{
std::vector<std::string>& StoreLogLines()
{
    static std::vector<std::string> lines;
    return lines;
}
std::string ReadStoreFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// One value that does not parse costs that value alone: the others are kept,
// the dropped one is named in the log, and the file as it was is moved aside
// before the store writes over it.
TEST_F(SandboxTest, DefaultsKeepEveryValueThatParsesAndSetTheFileAside)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    const struct
    {
        const char* bad;
        const char* reason;
    } cases[] = {
        {"<integer>x12</integer>", "\"bad\": bad integer"},
        {"<integer>99999999999999999999</integer>", "\"bad\": bad integer"},
        {"<integer></integer>", "\"bad\": bad integer"},
        {"<data>!!</data>", "\"bad\": bad data"},
        {"<array><integer>q</integer></array>", "\"bad\": bad integer"},
        {"<thing/>", "\"bad\": unknown element <thing>"},
    };
    for (const auto& c : cases)
    {
        const std::string text = std::string("<plist><dict><key>a</key><integer>1</integer><key>bad</key>") + c.bad +
                                 "<key>s</key><string>kept</string></dict></plist>";
        std::ofstream(path, std::ios::trunc) << text;
        std::filesystem::remove(path + ".corrupt");
        StoreLogLines().clear();
        sys::SetSystemLogSink([](const std::string& line) { StoreLogLines().push_back(line); });
        {
            sys::UserDefaults defaults(path);
            PlistValue value;
            EXPECT_FALSE(defaults.ObjectForKey("bad", value)) << c.bad;
            ASSERT_TRUE(defaults.Synchronize());
        }
        sys::SetSystemLogSink(nullptr);
        bool named = false;
        for (const std::string& line : StoreLogLines())
            named = named || line.find(c.reason) != std::string::npos;
        EXPECT_TRUE(named) << c.bad;
        EXPECT_EQ(ReadStoreFile(path + ".corrupt"), text) << c.bad;

        sys::UserDefaults again(path);
        PlistValue value;
        ASSERT_TRUE(again.ObjectForKey("a", value)) << c.bad;
        EXPECT_EQ(value.IntegerValue(), 1);
        ASSERT_TRUE(again.ObjectForKey("s", value)) << c.bad;
        EXPECT_EQ(value.StringValue(), "kept");
    }
    // A file read whole is written over in place, with nothing set aside.
    std::filesystem::remove(path + ".corrupt");
    sys::UserDefaults whole(path);
    whole.SetObject("c", PlistValue::Integer(3));
    ASSERT_TRUE(whole.Synchronize());
    EXPECT_FALSE(std::filesystem::exists(path + ".corrupt"));
}

// The written file opens with one XML declaration, and a reader that accepts
// no declaration after the first (as a strict XML parser does) takes it.
TEST_F(SandboxTest, DefaultsWriteOneDeclaration)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    sys::UserDefaults defaults(path);
    defaults.SetObject("k", PlistValue::String("v"));
    ASSERT_TRUE(defaults.Synchronize());
    const std::string text = ReadStoreFile(path);
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << text;
    EXPECT_EQ(text.find("<?xml", 1), std::string::npos) << text;
    PlistValue back;
    ASSERT_TRUE(sys::ParsePropertyList(text.data(), text.size(), back));
    EXPECT_EQ(back.Find("k")->StringValue(), "v");
}

TEST_F(SandboxTest, DefaultsAreSafeAcrossThreads)
{
    sys::UserDefaults defaults(m_Folder.Path() + "/prefs.plist");
    std::thread worker(
        [&]
        {
            for (int i = 0; i < 200; ++i)
            {
                defaults.SetObject("worker", PlistValue::Integer(i));
                if (i % 50 == 0)
                    defaults.Synchronize();
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        defaults.SetObject("main", PlistValue::Integer(i));
        PlistValue value;
        defaults.ObjectForKey("worker", value);
    }
    worker.join();
    ASSERT_TRUE(defaults.Synchronize());
    PlistValue value;
    sys::UserDefaults again(m_Folder.Path() + "/prefs.plist");
    ASSERT_TRUE(again.ObjectForKey("worker", value));
    EXPECT_EQ(value.IntegerValue(), 199);
}

TEST_F(SandboxTest, ExtendedAttributesUseTheUserNamespace)
{
    const std::string path = m_Folder.Path() + "/file";
    std::ofstream(path) << "x";
    const char one = 1;
    if (!sys::SetExtendedAttribute(path.c_str(), "com.apple.MobileBackup", &one, 1))
        GTEST_SKIP() << "file system refuses extended attributes";
    std::string value;
    ASSERT_TRUE(sys::GetExtendedAttribute(path.c_str(), "user.com.apple.MobileBackup", value));
    EXPECT_EQ(value, std::string(1, '\1'));
    EXPECT_TRUE(sys::RemoveExtendedAttribute(path.c_str(), "com.apple.MobileBackup"));
    EXPECT_FALSE(sys::GetExtendedAttribute(path.c_str(), "com.apple.MobileBackup", value));
    EXPECT_FALSE(sys::SetExtendedAttribute(nullptr, "x", &one, 1));
}
