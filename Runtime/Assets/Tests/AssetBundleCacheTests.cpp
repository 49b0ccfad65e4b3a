/*
 * Runs the asset bundle cache against a real folder tree in a sandbox: path building, entry
 * naming, the info files, the index scan, eviction and the temporary download folders. A cache
 * entry is a folder below the cache root with its data and an info file that carries its last use
 * time; the index keeps those entries ordered by that time, oldest first, and eviction walks it
 * from the front. The application root and the console hook are process-wide, so the fixture
 * installs them before a test and takes them back afterwards.
 */
#include "Runtime/Assets/AssetBundleCache.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Misc/PlatformFolders.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Tests/FileTestSupport.h"
#include "TestSupport/FreshProcess.h"

#include <cstdarg>
#include <thread>

namespace
{
// The console hook is a plain function and carries no state, so the running test's line buffer is
// reached through this pointer. It is null between tests.
std::vector<std::string>* g_CacheConsoleLines = nullptr;

bool CaptureCacheConsole(ConsoleKind, const char* format, va_list args)
{
    char text[2048];
    // Longer messages are cut to 2047 characters and a terminator, so a test should look for text
    // near the start of a line.
    vsnprintf(text, sizeof(text), format, args);
    if (g_CacheConsoleLines != nullptr)
        g_CacheConsoleLines->push_back(text);
    return false;
}

// Seconds, the unit of the times in the info files.
constexpr int64_t kCacheDay = 86400;
} // namespace

// A sandbox with a Library folder, the file system and captured console.
class AssetBundleCacheTest : public ::testing::Test
{
protected:
    AssetBundleCacheTest()
    {
        SetApplicationRootFolder(sandbox.path());
        g_CacheConsoleLines = &console;
        SetConsoleHook(&CaptureCacheConsole);
    }
    ~AssetBundleCacheTest() override
    {
        // The hook goes first, before the pointer is cleared and before the members are destroyed,
        // so that no later message can reach a dead vector.
        SetConsoleHook(nullptr);
        g_CacheConsoleLines = nullptr;
        SetApplicationRootFolder("");
    }
    // Searches for a part of a line, since a message may end in a value the test cannot predict,
    // such as a system error code.
    bool Logged(const std::string& text) const
    {
        for (const std::string& line : console)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    // An entry folder in the cache folder with a data file of the given size.
    std::string MakeEntry(const std::string& name, int64_t time, size_t size = 10, bool withInfo = true)
    {
        const std::string folder = GetCachingFolder("Shared/" + name, kCachingFolderCreate);
        EXPECT_FALSE(folder.empty());
        EXPECT_TRUE(WriteTextFile(folder + "/__data", std::string(size, 'x')));
        if (withInfo)
        {
            // WriteFolderInfo returns the number of bytes written, and 0 means failure.
            EXPECT_GT(WriteFolderInfo(folder, {"__data"}, time), 0u);
        }
        return folder;
    }
    static std::vector<std::string> IndexPaths(Cache& cache)
    {
        std::vector<std::string> paths;
        for (const CacheIndexEntry& entry : cache.GetIndexEntries())
            paths.push_back(entry.path);
        return paths;
    }

    // Members are destroyed in reverse order, so the file system scope declared first is still
    // there while the sandbox goes away.
    FileSystemScope scope;
    TempFolder sandbox;
    std::vector<std::string> console;
};

TEST_F(AssetBundleCacheTest, FoldersStayUnderTheCacheRoot)
{
    const std::string root = sandbox / "Library/KavelCache";
    EXPECT_EQ(GetCachingRootPath(), root);
    // Without the create flag only the path is computed, which is why the root still does not
    // exist two lines further on.
    EXPECT_EQ(GetCachingFolder("", 0), root);
    EXPECT_EQ(GetCachingFolder("Shared", 0), root + "/Shared");
    EXPECT_FALSE(DirectoryExists(root.c_str()));
    EXPECT_EQ(GetCachingFolder("Shared/abc", kCachingFolderCreate), root + "/Shared/abc");
    EXPECT_TRUE(DirectoryExists((root + "/Shared/abc").c_str()));

    // Names such as "a//b" and "./a" would stay inside the root, yet they are refused as well: a
    // name has to be in its plain form. The cache object applies the same rule as the free
    // function.
    for (const char* escaping : {"..", "../x", "Shared/../../x", "/etc", "a//b", "./a", "a\\..\\b"})
    {
        SCOPED_TRACE(escaping);
        EXPECT_EQ(GetCachingFolder(escaping, kCachingFolderCreate), "");
        Cache cache;
        ReadCacheIndex(cache, "Shared", false);
        EXPECT_EQ(cache.GetFolder(escaping, 0), "");
    }
    // Both "../x" and "Shared/../../x" would end up here, because the root is Library/KavelCache;
    // nothing may have been created on the way to the refusal.
    EXPECT_FALSE(DirectoryExists((sandbox.path() + "/Library/x").c_str()));

    // With no application root there is no cache root either, and the create flag must not fall
    // back to the working directory.
    SetApplicationRootFolder("");
    EXPECT_EQ(GetCachingRootPath(), "");
    EXPECT_EQ(GetCachingFolder("Shared", kCachingFolderCreate), "");
}

TEST_F(AssetBundleCacheTest, EntryNamesAreSha1OfTheLastPathComponent)
{
    Hash128 zero;
    Hash128Clear(zero);
    Hash128 version;
    for (int i = 0; i < 16; ++i)
        version.bytes[i] = static_cast<uint8_t>(i);
    EXPECT_EQ(GetCacheEntryFolderName("http://host/files/data.bundle?v=3", zero),
              "304d87a983f71348a989c6a4f5205ba0b4c87800");
    EXPECT_EQ(GetCacheEntryFolderName("data.bundle", version), "f3f63de9b941089e7e7b25a9daf99363e5547589");
    // This address ends in a slash, so nothing follows its last separator. The result is still 40
    // hex digits, and the dots in the address never become part of a folder name.
    EXPECT_EQ(GetCacheEntryFolderName("http://host/../../", zero), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
}

TEST_F(AssetBundleCacheTest, ReadsEntryInfo)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t time;
        std::vector<std::string> names;
    } cases[] = {
        {"-1\n100\n1\n__data\n", true, 100, {"__data"}},
        {"-1\n\n100\n\n1\n__data\n", true, 100, {"__data"}}, // blank lines do not count
        {"-1\n100\n2\n__data\n", false, 100, {}},            // fewer names than counted
        {"-1\n100\n1\na\nb\nc\n", true, 100, {"a"}},         // extra names ignored
        {"1\n100\n1\n__data\n", false, 0, {}},               // no marker
        {"-1\n100\n1\n", false, 100, {}},                    // no name line
        {"-1\n100\n0\nx\n", true, 100, {}},
        {"-1\n100\n99999999999\nx\n", false, 100, {}}, // an absurd count allocates nothing
        {"-1\n4102444800\n1\n__data\n", true, 4102444800LL, {"__data"}}, // 2100 stays positive
        {"-1\n", false, 0, {}},
        {"", false, 0, {}},
    };
    const std::string folder = GetCachingFolder("Shared/entry", kCachingFolderCreate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteTextFile(folder + "/__info", c.text));
        // Starting from 0 shows how far the reader came: a file without the marker leaves the time
        // alone, while one that fails later, at the count or the names, has already delivered 100.
        int64_t time = 0;
        std::vector<std::string> names;
        EXPECT_EQ(ReadFolderInfo(folder, &time, &names), c.ok);
        EXPECT_EQ(time, c.time);
        // After a failure the content of names is left open, so it is compared only for files that
        // were accepted.
        if (c.ok)
        {
            EXPECT_EQ(names, c.names);
        }
    }
    // Both outputs are optional, and a missing folder is an ordinary failure.
    EXPECT_FALSE(ReadFolderInfo(sandbox / "missing", nullptr, nullptr));
}

TEST_F(AssetBundleCacheTest, WritesEntryInfo)
{
    const std::string folder = GetCachingFolder("Shared/entry", kCachingFolderCreate);
    const std::string expected = "-1\n4102444800\n2\n__data\nextra\n";
    EXPECT_EQ(WriteFolderInfo(folder, {"__data", "extra"}, 4102444800LL), expected.size());
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, (folder + "/__info").c_str()));
    EXPECT_EQ(text, expected);
    // The folder is not created on demand; writing into a missing one reports 0 bytes.
    EXPECT_EQ(WriteFolderInfo(sandbox / "missing/folder", {"__data"}, 1), 0u);
}

TEST_F(AssetBundleCacheTest, ReadsCacheInfo)
{
    struct Case
    {
        const char* text;
        bool ok;
        int64_t expiration;
        int64_t oldest;
    } cases[] = {
        {"500\n1\n42\n", true, 500, 42}, {"500\n", true, 500, -7},      {"500\n0\n42\n", false, 500, -7},
        {"500\n1\n", false, 500, -7},    {"\n\n", false, -7, -7},
    };
    const std::string folder = GetCachingFolder("Shared", kCachingFolderCreate);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteTextFile(folder + "/__info", c.text));
        // The -7 marks an output that was not written. "500" alone is accepted and leaves the
        // oldest time at -7, whereas "500, 1" announces an oldest time that does not follow and
        // fails, with the expiration already set.
        int64_t expiration = -7, oldest = -7;
        EXPECT_EQ(ReadCacheInfo(folder, expiration, oldest), c.ok);
        EXPECT_EQ(expiration, c.expiration);
        EXPECT_EQ(oldest, c.oldest);
    }
}

// The caching manager is process-wide and made on first use: the first start
// is seen in a process of its own, whatever ran before in this one.
TEST_F(AssetBundleCacheTest, FirstStartWithoutCacheFolder)
{
    ExpectInFreshProcess(
        []
        {
            CachingManager& manager = GetCachingManager();
            Cache& cache = manager.GetCurrentCache();
            cache.WaitForIndex();
            EXPECT_TRUE(cache.IsReady());
            EXPECT_EQ(cache.GetPath(), "Shared");
            EXPECT_EQ(cache.GetMaximum(), kCacheUnlimitedBytes);
            EXPECT_EQ(cache.GetUsed(), 0);
            EXPECT_TRUE(manager.GetCompression());
            // Asking for the current cache only reads, so a program that never caches leaves no
            // folder behind.
            EXPECT_FALSE(PathExists(GetCachingRootPath().c_str()));
            // A refused path must leave the current cache selected, as the same object, so
            // references held by callers stay valid.
            EXPECT_FALSE(manager.SetCurrentCache("../Elsewhere", 10));
            EXPECT_EQ(&manager.GetCurrentCache(), &cache);
        });
}

TEST_F(AssetBundleCacheTest, IndexScanExpiresAndOrdersEntries)
{
    const int64_t now = GetCachingTimeNow();
    const std::string fresh = MakeEntry("fresh@7", now - kCacheDay, 100);
    // Expired entries are removed by the scan itself: this one is 151 days old and disappears,
    // while the one used a day ago stays.
    const std::string expired = MakeEntry("expired", now - 151 * kCacheDay, 1000);
    const std::string noInfo = MakeEntry("noinfo", 0, 30, false);
    // A link out of the cache is neither followed nor deleted through.
    ASSERT_TRUE(WriteTextFile(sandbox / "keep", "keep"));
    // The link points at the sandbox, which contains the cache, so following it would lead the
    // scan round in a circle and count or delete files outside.
    ASSERT_EQ(symlink(sandbox.path().c_str(), (GetCachingFolder("Shared", 0) + "/link").c_str()), 0);

    Cache cache;
    ReadCacheIndex(cache, "Shared", true);
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_FALSE(PathExists(expired.c_str()));
    EXPECT_TRUE(FileExists((sandbox / "keep").c_str()));
    // The entry without an info file has no known time and sorts as the oldest.
    EXPECT_EQ(IndexPaths(cache), (std::vector<std::string>{noInfo, fresh}));
    // Info files count towards the size. The data gives 100 + 30 = 130, the fixed text of fresh's
    // info file 13, and its time adds one byte per digit, so a time of ten digits makes 153. The
    // other entry has no info file to add.
    EXPECT_EQ(cache.GetUsed(), 130 + static_cast<int64_t>(std::string("-1\n\n1\n__data\n").size()) +
                                   static_cast<int64_t>(std::to_string(now - kCacheDay).size()));
    // The number after the @ in the folder name becomes the version.
    EXPECT_EQ(cache.GetIndexEntries()[1].version, 7);

    std::string info;
    ASSERT_TRUE(ReadStringFromFile(info, (GetCachingFolder("Shared", 0) + "/__info").c_str()));
    // The last line is the oldest time, in the layout ReadCacheInfo reads. It is 0 although fresh
    // has a time, in keeping with noInfo at the front of the index.
    EXPECT_EQ(info, std::to_string(cache.GetExpiration()) + "\n1\n0\n");

    // A new time moves the entry to the back of the index; a folder that is not indexed is ignored
    // rather than added.
    cache.UpdateFolderTime(noInfo, now);
    cache.UpdateFolderTime(sandbox / "unknown", 1);
    EXPECT_EQ(IndexPaths(cache), (std::vector<std::string>{fresh, noInfo}));
}

TEST_F(AssetBundleCacheTest, FreeSpaceEvictsLeastRecentlyUsedFirst)
{
    Cache cache;
    // The index is read while the cache folder is still empty, so the entries come from the
    // AddFolder calls below, with the sizes given there and not those on disk.
    ReadCacheIndex(cache, "Shared", false);
    const int64_t now = GetCachingTimeNow();
    const std::string a = MakeEntry("a", now - 10), b = MakeEntry("b", now - 10), c = MakeEntry("c", now - 20);
    const std::string inUse = MakeEntry("inuse", now - 30), locked = MakeEntry("locked", now - 30);
    // Indexed in this order: equal times keep it.
    for (const std::string& path : {inUse, locked, b, a, c})
        cache.AddFolder(path, 100);
    cache.MarkFolderInUse(inUse);
    File lock;
    ASSERT_TRUE(lock.Open((locked + "/__lock").c_str(), kFilePermissionWrite));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    // Five entries of 100 bytes fill the limit exactly, so asking for 0 more evicts nothing.
    cache.SetMaximum(500);

    EXPECT_TRUE(cache.FreeSpace(0));
    EXPECT_EQ(cache.GetUsed(), 500);
    EXPECT_EQ(IndexPaths(cache).size(), 5u);

    // 200 more bytes need the use to drop to 300. The two oldest are held, so c goes first and
    // then b, which leaves 300 + 200 = 500. Entries a and b have equal times, and b was indexed
    // earlier.
    EXPECT_TRUE(cache.FreeSpace(200));
    EXPECT_EQ(IndexPaths(cache), (std::vector<std::string>{inUse, locked, a}));
    EXPECT_FALSE(PathExists(c.c_str()));
    EXPECT_FALSE(PathExists(b.c_str()));
    EXPECT_TRUE(PathExists(a.c_str()));

    // Now the use would have to drop to 100. Removing a gives 200, the rest is held, and the call
    // fails; what it evicted on the way stays evicted.
    EXPECT_FALSE(cache.FreeSpace(400));
    EXPECT_EQ(IndexPaths(cache), (std::vector<std::string>{inUse, locked}));
    EXPECT_EQ(cache.GetUsed(), 200);
    EXPECT_TRUE(PathExists(inUse.c_str()));
    EXPECT_TRUE(PathExists(locked.c_str()));

    cache.ReleaseFolder(inUse);
    // With the mark gone inuse can be evicted, leaving 100 + 400 = 500. The locked folder still
    // stays, as its lock file is held open by this test.
    EXPECT_TRUE(cache.FreeSpace(400));
    EXPECT_TRUE(PathExists(locked.c_str()));
}

TEST_F(AssetBundleCacheTest, MovesAndTempFolders)
{
    const std::string temp = GetCachingTempFolder();
    ASSERT_FALSE(temp.empty());
    const std::string tempRoot = GetCachingFolder("Temp", 0);
    // One separator and 32 hex digits make up the 33 characters.
    ASSERT_EQ(temp.size(), tempRoot.size() + 33);
    EXPECT_EQ(temp.find_first_not_of("0123456789abcdef", tempRoot.size() + 1), std::string::npos);
    ASSERT_TRUE(WriteTextFile(temp + "/__data", "data"));

    const std::string existing = MakeEntry("existing", 5);
    // Moving never merges or overwrites: both the source and the existing target must be intact
    // afterwards.
    EXPECT_FALSE(MoveCacheFolder(temp, existing));
    EXPECT_TRUE(Logged("Unable to move cache folder '" + temp + "' to '" + existing + "': destination exists"));
    EXPECT_TRUE(FileExists((temp + "/__data").c_str()));
    EXPECT_TRUE(FileExists((existing + "/__info").c_str()));

    const std::string target = GetCachingFolder("Shared", 0) + "/moved";
    EXPECT_TRUE(MoveCacheFolder(temp, target));
    EXPECT_TRUE(FileExists((target + "/__data").c_str()));
    // The source was moved away just before, so this attempt fails in the file system and is
    // reported with an error code instead.
    EXPECT_FALSE(MoveCacheFolder(temp, target + "2"));
    EXPECT_TRUE(Logged("Unable to move cache folder '" + temp + "' to '" + target + "2': error code - "));

    // A running download's folder survives the clean-up, the others go.
    const std::string running = GetCachingTempFolder(), stale = GetCachingTempFolder();
    File lock;
    ASSERT_TRUE(lock.Open((running + "/__lock").c_str(), kFilePermissionWrite));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    // The lock file is there but nobody holds the lock, and it is the held lock that protects a
    // folder, not the presence of the file.
    ASSERT_TRUE(WriteTextFile(stale + "/__lock", ""));
    CleanCachingTempFolder();
    EXPECT_TRUE(DirectoryExists(running.c_str()));
    EXPECT_FALSE(PathExists(stale.c_str()));

    SetApplicationRootFolder("");
    EXPECT_EQ(GetCachingTempFolder(), "");
    EXPECT_TRUE(Logged("Failed to get Caching Temp directory!"));
}

TEST_F(AssetBundleCacheTest, LoadersRunBesideTheIndexScan)
{
    const int64_t now = GetCachingTimeNow();
    std::vector<std::string> scanned;
    for (int i = 0; i < 20; ++i)
        scanned.push_back(MakeEntry("scan" + std::to_string(i), now - i));
    std::vector<std::string> added;
    for (int i = 0; i < 20; ++i)
        added.push_back(MakeEntry("added" + std::to_string(i), now - 100 - i));

    Cache cache;
    ReadCacheIndex(cache, "Shared", true);
    std::thread loader([&] {
        for (const std::string& path : added)
        {
            // The same order as a loader: mark the folder, make room, then release it. The scan
            // may not have reached the folder yet, so marks and time updates have to work for
            // entries that are not indexed so far.
            cache.MarkFolderInUse(path);
            cache.FreeSpace(1);
            cache.ReleaseFolder(path);
        }
    });
    std::thread other([&] {
        for (const std::string& path : added)
            cache.UpdateFolderTime(path, now);
    });
    loader.join();
    other.join();
    // The threads do not wait for the scan; the index can be counted only when it is complete.
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsReady());
    // Every folder on disk was indexed once and nothing was evicted.
    EXPECT_EQ(cache.GetIndexEntries().size(), 40u);
    for (const std::string& path : added)
        EXPECT_TRUE(DirectoryExists(path.c_str()));
}
