/*
 * Mounts small one-node bundles under "archive:/" and checks which handler answers for a path
 * before, during and after the mount. Each bundle is built in memory, written to the fixture's
 * folder and opened by a reader, which then goes to the redirect file system; lookups run through
 * the global file system, as ordinary callers do. The redirect object comes from a global getter,
 * so tests that mount a reader also unmount it before the reader is released.
 */
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/ArchiveRedirectFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <algorithm>

using namespace archivetest;

namespace
{
// The 500 bytes are what the length check through the mounted path expects; the seed gives each
// bundle its own content.
Bytes RedirectBundle(const std::string& nodeName, uint32_t seed)
{
    return BuildKavelFS({Node{nodeName, PatternBytes(500, seed), 0x4}}, {Block(kLz4)}, {});
}

bool RedirectIsMounted(FileSystemHandler* handler)
{
    std::vector<FileSystemHandler*> mounted = GetFileSystem()->GetMountedHandlers();
    return std::find(mounted.begin(), mounted.end(), handler) != mounted.end();
}

bool RedirectExists(const std::string& path)
{
    FileSystemEntry entry(path.c_str());
    return entry.Exists();
}
} // namespace

class ArchiveRedirect : public ArchiveTest
{
};

TEST_F(ArchiveRedirect, ClaimsOnlyPathsUnderThePrefix)
{
    // A local instance with no archive mounted is enough here, because claiming a path depends on
    // its text alone.
    AssetBundleFileSystem fs;
    EXPECT_STREQ(fs.GetName(), "ArchiveRedirect");
    struct Case
    {
        // The slash belongs to the prefix, so "archive:" is refused. The match is case-sensitive
        // and must start at the first character.
        const char* path;
        bool claimed;
    } cases[] = {{"archive:/", true},        {"archive:/CAB-1/x", true}, {"archive:", false},
                 {"/data/archive:/x", false}, {"Archive:/x", false},      {"", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(fs.CanHandle(c.path), c.claimed);
        EXPECT_EQ(fs.IsAbsolute(c.path), c.claimed);
    }
    EXPECT_EQ(fs.ToAbsolute("archive:/a/b"), "archive:/a/b");
    EXPECT_EQ(fs.ToAbsolute("a/b"), "archive:/a/b");

    FileSystemEntry entry;
    EXPECT_FALSE(fs.ReservedCheck(entry, 1));
    EXPECT_EQ(entry.state, kFileSystemErrorNotSupported);
    EXPECT_FALSE(fs.Exists(entry));
    EXPECT_FALSE(fs.IsDirectory(entry));
}

TEST_F(ArchiveRedirect, MountedWhileBundlesAreLoaded)
{
    AssetBundleFileSystem& fs = *GetAssetBundleFileSystem();
    ASSERT_EQ(GetAssetBundleFileSystem(), &fs);
    // With nothing mounted, no handler claims the prefix and the lookup falls back to the root
    // handler.
    EXPECT_EQ(GetFileSystem()->FindHandler("archive:/CAB-a"), GetFileSystem()->GetRootHandler());
    EXPECT_EQ(fs.GetArchiveFileSystem(), nullptr);

    ReaderPtr first, second;
    ASSERT_EQ(Open(first, "one", RedirectBundle("CAB-one", 1)), 0);
    ASSERT_EQ(Open(second, "two", RedirectBundle("CAB-two", 2)), 0);
    ASSERT_TRUE(fs.MountArchive(first.get()));
    ASSERT_TRUE(fs.MountArchive(second.get()));
    ArchiveFileSystem* archives = fs.GetArchiveFileSystem();
    ASSERT_NE(archives, nullptr);
    EXPECT_TRUE(RedirectIsMounted(&fs));
    EXPECT_EQ(GetFileSystem()->FindHandler("archive:/CAB-one"), &fs);

    // Entries land on the archive file system, which answers for the nodes.
    FileSystemEntry node("archive:/CAB-two");
    EXPECT_EQ(node.handler, archives);
    EXPECT_EQ(node.GetLength(), 500u);

    // Dropping one of two archives hides its node but must keep the redirect mounted for the
    // other; the last unmount takes the handler out.
    fs.UnmountArchive(first.get());
    EXPECT_FALSE(RedirectExists("archive:/CAB-one"));
    EXPECT_TRUE(RedirectExists("archive:/CAB-two"));
    EXPECT_TRUE(RedirectIsMounted(&fs));

    fs.UnmountArchive(second.get());
    EXPECT_FALSE(RedirectIsMounted(&fs));
    EXPECT_FALSE(fs.IsMounted());
    EXPECT_EQ(GetFileSystem()->FindHandler("archive:/CAB-two"), GetFileSystem()->GetRootHandler());

    ASSERT_TRUE(fs.MountArchive(first.get()));
    // The inner archive file system survives the last unmount, so mounting again yields the same
    // pointer.
    EXPECT_EQ(fs.GetArchiveFileSystem(), archives);
    EXPECT_TRUE(RedirectExists("archive:/CAB-one"));
    fs.UnmountArchive(first.get());
}

TEST_F(ArchiveRedirect, PathsDoNotLeaveTheMount)
{
    AssetBundleFileSystem& fs = *GetAssetBundleFileSystem();
    ReaderPtr reader;
    ASSERT_EQ(Open(reader, "one", RedirectBundle("CAB-one", 1)), 0);
    // The file has to exist, or the failed lookups below would prove nothing.
    ASSERT_TRUE(WriteTextFile(folder / "outside", "secret"));
    ASSERT_TRUE(fs.MountArchive(reader.get()));
    for (const std::string& path : {"archive:/../../../../../.." + folder.path() + "/outside",
                                    "archive:/" + folder.path() + "/outside", std::string("archive://CAB-one/../one")})
    {
        SCOPED_TRACE(path);
        EXPECT_FALSE(RedirectExists(path));
        FileAccessor accessor;
        EXPECT_FALSE(accessor.OpenPath(path.c_str(), kFilePermissionRead));
    }
    fs.UnmountArchive(reader.get());
}
