/*
 * Runs the sandbox paths, the bundle, the defaults store and the extended attributes against real
 * files in a temporary folder made for each test. The fixture points the process-wide sandbox
 * root, main bundle and shared store at that folder, and every test starts from that state. The
 * defaults tests save through one store and read back through a second one on the same path,
 * because a store reads its file only when it is constructed. The damage tests also collect log
 * lines through a sink that is installed just while the store under test is in use.
 */
#include "Platform/System/Bundle.h"
#include "Platform/System/ExtendedAttributes.h"
#include "Platform/System/Sandbox.h"
#include "Platform/System/SystemLog.h"
#include "Platform/System/Tests/TempFolder.h"
#include "Platform/System/UserDefaults.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sys/resource.h>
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
        // Drops a shared store left by earlier code; the next Standard() call then works out its
        // path from the root and bundle set above.
        sys::UserDefaults::ResetStandard();
    }
    void TearDown() override
    {
        // The shared store goes first, while the folder still exists: m_Folder is a member, so it
        // is removed only after TearDown returns.
        sys::UserDefaults::ResetStandard();
        sys::SetSandboxRoot("");
    }
    // Call this before UserDefaults::Standard(), whose file name comes from the bundle identifier
    // at the moment the shared store is created.
    void WriteInfo(const std::string& dictBody)
    {
        sys::MakeFolders(m_Folder.Path() + "/Kavel.app");
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the bundle path is set again.
        std::ofstream(m_Folder.Path() + "/Kavel.app/Info.plist") << "<plist><dict>" << dictBody << "</dict></plist>";
        // SetUp named this path before Info.plist existed, so it is set once more now that the
        // file is complete.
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
    // With no root the paths come back empty instead of pointing at the file system's own root,
    // and creating the folders fails.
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
    // A resource is looked up on disk: a missing file gives an empty path, not the path it would
    // have had.
    EXPECT_EQ(bundle.PathForResource("absent", "mobileprovision"), "");
    EXPECT_EQ(bundle.ObjectForInfoDictionaryKey("UIStatusBarHidden"), nullptr);

    sys::Bundle broken(m_Folder.Path()); // no Info.plist there
    // A missing Info.plist still leaves a dictionary, so key lookups work and simply find nothing.
    EXPECT_EQ(broken.InfoDictionary().GetType(), PlistValue::Type::Dictionary);
    EXPECT_EQ(broken.BundleIdentifier(), "");
}

TEST_F(SandboxTest, DefaultsPersistAcrossInstances)
{
    WriteInfo("<key>CFBundleIdentifier</key><string>com.example.game</string>");
    sys::UserDefaults& defaults = sys::UserDefaults::Standard();
    EXPECT_EQ(defaults.FilePath(), m_Folder.Path() + "/Library/Preferences/com.example.game.plist");
    // The type code is stored with the number: 'f' has to come back from the file, not just the
    // value 1.5.
    defaults.SetObject("f", PlistValue::Real(1.5, 'f'));
    // An empty string is a value of its own; after the reload the key must be found, unlike the
    // removed one.
    defaults.SetObject("s", PlistValue::String(""));
    defaults.SetObject("gone", PlistValue::Integer(1));
    defaults.RemoveObject("gone");
    ASSERT_TRUE(defaults.Synchronize());

    // Destroys the shared store, so `defaults` dangles from here on and the next Standard() has to
    // read the saved file.
    sys::UserDefaults::ResetStandard();
    PlistValue value;
    ASSERT_TRUE(sys::UserDefaults::Standard().ObjectForKey("f", value));
    EXPECT_EQ(value.TypeCode(), 'f');
    ASSERT_TRUE(sys::UserDefaults::Standard().ObjectForKey("s", value));
    EXPECT_EQ(value.StringValue(), "");
    EXPECT_FALSE(sys::UserDefaults::Standard().ObjectForKey("gone", value));
}

namespace
{
std::vector<std::string>& StoreLogLines()
{
    // A function-local static, so that a sink lambda can reach the lines without capturing
    // anything. Tests clear it before each use.
    static std::vector<std::string> lines;
    return lines;
}
std::string ReadStoreFile(const std::string& path)
{
    // Binary mode keeps the bytes as they are, which the comparisons with damaged text need.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
} // namespace

// A damaged file (what an interrupted writer or a bad disk leaves) keeps the
// entries read whole before the damage, a log line names the file, the next
// save writes those entries with the new ones, and each damaged file is kept
// under a name of its own: no later copy replaces an earlier one.
TEST_F(SandboxTest, DamagedDefaultsFileKeepsTheEntriesReadWholeBeforeTheDamage)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    // The cases depend on the entries being written in the order a, b, s: a cut at s must leave a
    // and b whole before it.
    const std::string whole = sys::WritePropertyList(PlistValue::MakeDictionary(
        {{"a", PlistValue::Integer(1)},
         {"b", PlistValue::MakeArray({PlistValue::Integer(2), PlistValue::String("x")})},
         {"s", PlistValue::String("kept")}}));
    // Keeps the text before the marker plus `extra` characters of the marker itself: upTo("kept",
    // 2) ends in "<string>ke".
    const auto upTo = [&](const std::string& marker, size_t extra = 0)
    { return whole.substr(0, whole.find(marker) + extra); };
    std::string garbageAfterA = whole;
    // The garbage sits between two whole entries. Only a is expected back, since reading does not
    // resume after damage even though b and s are intact.
    garbageAfterA.insert(whole.find("<key>b"), "\x01<<garbage");
    std::string unclosed = whole;
    // 13 is the length of "kept</string>", so only the closing tag disappears and the rest of the
    // file stays.
    unclosed.replace(whole.find("kept</string>"), 13, "kept");
    const struct
    {
        const char* name;
        std::string text;
        // The keys that must survive; each of a, b and s not listed here must be absent.
        std::vector<std::string> kept;
    } cases[] = {
        {"cut after the last entry", upTo("</dict>"), {"a", "b", "s"}},
        {"cut after an entry", upTo("<key>s"), {"a", "b"}},
        {"cut inside a value", upTo("kept", 2), {"a", "b"}},
        {"cut inside a key", upTo("<key>s", 5), {"a", "b"}},
        {"cut inside a nested value", upTo("<string>x"), {"a"}},
        {"unclosed element", unclosed, {"a", "b"}},
        {"garbage after an entry", garbageAfterA, {"a"}},
        {"garbage", "\x01\x02garbage", {}},
        {"empty file", "", {}},
        {"root not a dictionary", "<plist><string>x</string></plist>", {}},
    };
    std::filesystem::remove(path + ".corrupt");
    std::vector<std::string> copies;
    for (const auto& c : cases)
    {
        // The store sets a file aside by hard link, so this truncation would also empty the
        // previous copy if the save had written in place. It does not, because the save puts a new
        // file under the path.
        std::ofstream(path, std::ios::trunc | std::ios::binary) << c.text;
        StoreLogLines().clear();
        // Installed before the store is constructed, since the constructor is what reads the file
        // and logs the damage.
        sys::SetSystemLogSink([](const std::string& line) { StoreLogLines().push_back(line); });
        {
            sys::UserDefaults defaults(path);
            PlistValue value;
            for (const char* key : {"a", "b", "s"})
                EXPECT_EQ(defaults.ObjectForKey(key, value),
                          std::find(c.kept.begin(), c.kept.end(), key) != c.kept.end())
                    << c.name << ": " << key;
            // A new key makes the save a mix of old and new, so the reload below shows that the
            // salvaged entries were written too.
            defaults.SetObject("new", PlistValue::Integer(7));
            ASSERT_TRUE(defaults.Synchronize()) << c.name;
        }
        sys::SetSystemLogSink(nullptr);
        bool named = false;
        // The closing quote is part of the search, so a line that mentions only the ".corrupt"
        // name does not count.
        for (const std::string& line : StoreLogLines())
            named = named || line.find("\"" + path + "\"") != std::string::npos;
        EXPECT_TRUE(named) << c.name;

        // The first copy has no number and the second is number 2: with one copy in the list,
        // size() + 1 gives ".corrupt.2".
        copies.push_back(copies.empty() ? path + ".corrupt"
                                        : path + ".corrupt." + std::to_string(copies.size() + 1));
        EXPECT_EQ(ReadStoreFile(copies.back()), c.text) << c.name;

        sys::UserDefaults again(path);
        PlistValue value;
        ASSERT_TRUE(again.ObjectForKey("new", value)) << c.name;
        for (const std::string& key : c.kept)
            EXPECT_TRUE(again.ObjectForKey(key, value)) << c.name << ": " << key;
        // Finding the key is not enough for the array: both of its items must have survived the
        // damage and the second write.
        if (std::find(c.kept.begin(), c.kept.end(), "b") != c.kept.end())
        {
            ASSERT_TRUE(again.ObjectForKey("b", value));
            ASSERT_EQ(value.ArrayItems().size(), 2u) << c.name;
            EXPECT_EQ(value.ArrayItems()[1].StringValue(), "x") << c.name;
        }
    }
    // Every copy still holds the file it was made from.
    for (size_t i = 0; i < copies.size(); ++i)
        EXPECT_EQ(ReadStoreFile(copies[i]), cases[i].text) << cases[i].name;
}

// A save cut short (here by the file-size limit, as a full disk would) leaves
// the file as the last whole save wrote it, and no partial file beside it.
TEST_F(SandboxTest, InterruptedSaveLeavesTheOldFileWhole)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    {
        sys::UserDefaults defaults(path);
        defaults.SetObject("a", PlistValue::Integer(1));
        ASSERT_TRUE(defaults.Synchronize());
    }
    const std::string before = ReadStoreFile(path);
    {
        sys::UserDefaults defaults(path);
        defaults.SetObject("big", PlistValue::String(std::string(1 << 16, 'x')));
        rlimit saved;
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit limited = saved;
        // Leaves room for a file slightly larger than the old one, while the 65536-character value
        // goes far past it. Only the soft limit is lowered, so it can be raised again afterwards.
        limited.rlim_cur = before.size() + 64;
        // Exceeding the limit raises SIGXFSZ, which ends the process by default; with the signal
        // ignored, the write fails with an error instead.
        void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
        // The result is kept and checked only after the limit and the handler are restored. An
        // assertion here could return early and leave both in force for the rest of the process.
        const bool savedWhole = defaults.Synchronize();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(savedWhole);
    }
    EXPECT_EQ(ReadStoreFile(path), before);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_Folder.Path()))
        names.push_back(entry.path().filename().string());
    // Any temporary file left by the failed save would show up as a second name.
    EXPECT_EQ(names, std::vector<std::string>{"prefs.plist"});
    sys::UserDefaults again(path);
    PlistValue value;
    ASSERT_TRUE(again.ObjectForKey("a", value));
    EXPECT_FALSE(again.ObjectForKey("big", value));
}

// One value that does not parse costs that value alone: the others are kept,
// the dropped one is named in the log, and the file as it was is moved aside
// before the store writes over it.
TEST_F(SandboxTest, DefaultsKeepEveryValueThatParsesAndSetTheFileAside)
{
    const std::string path = m_Folder.Path() + "/prefs.plist";
    // Each `bad` is the value element of the key "bad", and `reason` is the text the log must
    // contain. The long integer has 20 digits and exceeds 64 bits; the bad array item costs the
    // whole array.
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
        // The bad value stands between two good ones, so finding s proves that reading went on
        // past it.
        const std::string text = std::string("<plist><dict><key>a</key><integer>1</integer><key>bad</key>") + c.bad +
                                 "<key>s</key><string>kept</string></dict></plist>";
        std::ofstream(path, std::ios::trunc) << text;
        // Frees the first name; otherwise the second case would be kept as ".corrupt.2" and the
        // check below would read the copy from the first.
        std::filesystem::remove(path + ".corrupt");
        StoreLogLines().clear();
        sys::SetSystemLogSink([](const std::string& line) { StoreLogLines().push_back(line); });
        {
            sys::UserDefaults defaults(path);
            PlistValue value;
            EXPECT_FALSE(defaults.ObjectForKey("bad", value)) << c.bad;
            // Nothing was set, yet the save still writes the file and so triggers the setting
            // aside.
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
    // The last round's save left a file without bad values, so this store has no reason to set it
    // aside.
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
    // rfind with position 0 can match only at the start, so this is a "starts with" test.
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
                // The two threads write different keys, so the last value of each is known
                // whatever the interleaving.
                defaults.SetObject("worker", PlistValue::Integer(i));
                // Saves at 0, 50, 100 and 150, while the main thread is changing and reading the
                // same store.
                if (i % 50 == 0)
                    defaults.Synchronize();
            }
        });
    for (int i = 0; i < 200; ++i)
    {
        defaults.SetObject("main", PlistValue::Integer(i));
        PlistValue value;
        // The result is ignored because the worker may not have set its key yet; the call is there
        // to read during writes.
        defaults.ObjectForKey("worker", value);
    }
    worker.join();
    // Saved after the join, so the file must hold the worker's last value, 199.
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
    // Support depends on the file system holding the temporary folder, so a refusal skips the test
    // instead of failing it.
    if (!sys::SetExtendedAttribute(path.c_str(), "com.apple.MobileBackup", &one, 1))
        GTEST_SKIP() << "file system refuses extended attributes";
    std::string value;
    // Set without the "user." prefix and read with it: both spellings must reach the same
    // attribute.
    ASSERT_TRUE(sys::GetExtendedAttribute(path.c_str(), "user.com.apple.MobileBackup", value));
    EXPECT_EQ(value, std::string(1, '\1'));
    EXPECT_TRUE(sys::RemoveExtendedAttribute(path.c_str(), "com.apple.MobileBackup"));
    EXPECT_FALSE(sys::GetExtendedAttribute(path.c_str(), "com.apple.MobileBackup", value));
    // A null path is reported as failure.
    EXPECT_FALSE(sys::SetExtendedAttribute(nullptr, "x", &one, 1));
}
