/*
 * Checks string conversion, bundle and folder lookup, the backup flag, the fallback fonts and the
 * last steps after an uncaught exception. Versions and folders are remembered after their first
 * use, so their tests either clear the record or run in a fresh process. For the exception test,
 * the log sink and the earlier handler append to one shared list, which makes their order visible.
 */
#include "Platform/System/SystemLog.h"
#include "TestSupport/FreshProcess.h"
#include "Runtime/Platform/iOS/ApplicationInfo.h"
#include "Runtime/Platform/iOS/PlatformHelpers.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"

#include <sys/xattr.h>

using PlatformHelpersTest = SandboxFixture;

TEST(StringHelpers, NullAndInvalidInputGiveEmptyStrings)
{
    EXPECT_EQ(MakeStringFromNSString(nullptr), "");
    EXPECT_EQ(MakeStringFromNSString(MakeNSStringFromCString("h\xc3\xa9").get()), "h\xc3\xa9");
    // The byte 0xFF never occurs in UTF-8, and "ab\xc3" stops in the middle of a two-byte
    // sequence. Invalid input empties the whole string; the readable "ab" is not kept.
    const char* empties[] = {nullptr, "", "\xff", "ab\xc3"};
    for (const char* text : empties)
    {
        sys::PlatformStringRef made = MakeNSStringFromCString(text);
        ASSERT_NE(made, nullptr);
        EXPECT_TRUE(made->IsEmpty());
    }
    // The std::string overload goes by length, so a null byte inside does not cut the text short.
    ASSERT_NE(MakeNSStringFromString(std::string("a\0b", 3)), nullptr);
    EXPECT_EQ(MakeNSStringFromString(std::string("a\0b", 3))->UTF8().size(), 3u);
    // These bytes would encode U+D800, a lone surrogate, which valid UTF-8 may not contain.
    EXPECT_TRUE(MakeNSStringFromString("\xed\xa0\x80")->IsEmpty());
}

TEST_F(PlatformHelpersTest, VersionFallsBackToTheBundleVersion)
{
    // No short version string is given here, which is what brings the fallback to the bundle
    // version into play.
    SetInfo("<key>CFBundleIdentifier</key><string>com.example.game</string>"
            "<key>CFBundleVersion</key><string>77</string>");
    EXPECT_EQ(GetApplicationVersion(), "77");
    EXPECT_EQ(GetBundleIdentifier(), "com.example.game");
    // Cached in the record: a later change of the bundle is not seen.
    SetInfo("<key>CFBundleShortVersionString</key><string>1.2</string>");
    EXPECT_EQ(GetApplicationVersion(), "77");
    // Emptying the remembered field is what triggers a new lookup, and the short version now
    // present is used.
    GetApplicationInfo().applicationVersion.clear();
    EXPECT_EQ(GetApplicationVersion(), "1.2");
}

TEST_F(PlatformHelpersTest, FoldersAreTheSandboxOnesAndKept)
{
    // The folders are kept from their first use in the process: a fresh one asks first.
    ExpectInFreshProcess(
        [this]
        {
            EXPECT_NE(GetDocumentsDirectory(), nullptr);
            if (GetDocumentsDirectory() != nullptr)
            {
                EXPECT_EQ(std::string(GetDocumentsDirectory()), m_Root + "/Documents");
            }
            EXPECT_EQ(std::string(GetLibraryDirectory()), m_Root + "/Library");
            EXPECT_EQ(std::string(GetCachesDirectory()), m_Root + "/Library/Caches");
            EXPECT_EQ(std::string(GetBundlePath()), m_Bundle);
            // Compares addresses, not text: callers may hold on to the pointer, so a later change
            // of the root must not replace the string behind it.
            const char* first = GetCachesDirectory();
            sys::SetSandboxRoot("/elsewhere");
            EXPECT_EQ(GetCachesDirectory(), first);
        },
        [this] { TearDown(); });
}

TEST_F(PlatformHelpersTest, NoBackupFlag)
{
    const std::string path = m_Root + "/Documents/save";
    std::ofstream(path) << "x";
    if (!SetNoBackupFlag(path.c_str(), true))
        GTEST_SKIP() << "file system refuses extended attributes";
    char value = 0;
    // The flag is an extended attribute of a single byte with the value 1, and getxattr returns
    // that length.
    ASSERT_EQ(getxattr(path.c_str(), "user.com.apple.MobileBackup", &value, 1), 1);
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(SetNoBackupFlag(path.c_str(), false));
    EXPECT_FALSE(SetNoBackupFlag(path.c_str(), false)); // nothing left to remove
    EXPECT_FALSE(SetNoBackupFlag((m_Root + "/missing").c_str(), true));
}

TEST(FallbackFonts, FifteenNamesInOrderThenNull)
{
    const char* const* fonts = GetSystemFallbackFonts();
    int count = 0;
    // The list carries no count, so callers rely on the closing null to stop.
    while (fonts[count] != nullptr)
        ++count;
    EXPECT_EQ(count, 15);
    EXPECT_STREQ(fonts[0], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(fonts[4], ".Sukhumvit Set UI");
    EXPECT_STREQ(fonts[14], ".LastResort");
}

namespace
{
std::vector<std::string>& Seen()
{
    static std::vector<std::string> seen;
    return seen;
}
void CaptureLog(const std::string& line)
{
    Seen().push_back(line);
}
void PreviousHandler(const sys::PlatformException& e)
{
    Seen().push_back("previous " + e.name);
}
} // namespace

TEST(UncaughtException, LogsThenChainsThePreviousHandler)
{
    sys::SetSystemLogSink(&CaptureLog);
    sys::SetUncaughtExceptionHandler(&PreviousHandler);
    InstallUncaughtExceptionHandler();
    InstallUncaughtExceptionHandler(); // twice must not chain to itself
    // The installed handler is called directly with a made-up exception. Exactly two entries must
    // follow, the log text and then the earlier handler's; the second install above must not add
    // more.
    sys::GetUncaughtExceptionHandler()({"NSRangeException", "index 3 beyond bounds", {"0 main", "1 start"}});
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0], "Uncaught exception: NSRangeException: index 3 beyond bounds\n(\n    0 main,\n    1 start\n)");
    EXPECT_EQ(Seen()[1], "previous NSRangeException");
    sys::SetSystemLogSink(nullptr);
}

TEST(UncaughtException, TerminateAborts)
{
    // Started afresh: a forked child could wait in the exit handlers of a GL
    // driver that earlier tests started.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The empty pattern matches any error output, so only the end of the process is checked.
    EXPECT_DEATH(TerminateOnUnhandledException(), "");
}
