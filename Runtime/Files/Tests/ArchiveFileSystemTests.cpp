/*
 * Checks that nodes packed in an archive can be looked up, listed and read as files under a mount
 * point. The ArchiveFS tests build archives from SampleNodes, hand them to a local
 * ArchiveFileSystem and compare what comes back with the same seeded bytes. The PlayerDataArchive
 * tests go through the shared GetFileSystem() instead, where an archive is put ahead of the disk.
 * A mount made there is still in place when a later mount is tried.
 */
#include "Runtime/Core/Strings/PathUtility.h"
#include "Runtime/Files/Archive/ArchiveFileSystem.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileSystem.h"
#include "Runtime/Files/HandlerChain.h"
#include "Runtime/Files/Tests/ArchiveTestSupport.h"

#include <atomic>
#include <thread>

using namespace archivetest;

namespace
{
// Five nodes with 204000 bytes of data: 1000, 200000 and 3000, plus two empty directories marked
// by flag 0x1. The paths stay the same for any seed while the bytes change, so a test can tell
// which archive served a read.
std::vector<Node> SampleNodes(uint32_t seed)
{
    return {Node{"level0", PatternBytes(1000, seed), 0x4}, Node{"dir", {}, 0x1},
            Node{"dir/a.blob", PatternBytes(200000, seed + 1), 0}, Node{"dir/sub", {}, 0x1},
            Node{"dir/sub/b.assets", PatternBytes(3000, seed + 2), 0x4}};
}

class ArchiveFS : public ArchiveTest
{
protected:
    std::string Build(const std::string& name, uint32_t seed)
    {
        // The first block ends at 100000, inside dir/a.blob, which spans 1000 to 201000 of the
        // data. Reading that node has to join bytes of an LZ4 block with bytes of an LZMA one.
        return Write(name, BuildKavelFS(SampleNodes(seed), {Block(kLz4, false, true, 100000), Block(kLzma)}, {}));
    }
    // Runs a full open, length, read and close cycle. Failures come back as marker strings that
    // match no node's content, so a caller needs just one comparison.
    static std::string ReadNode(ArchiveFileSystem& fs, const std::string& path)
    {
        FileSystemEntry entry;
        std::strncpy(entry.path, path.c_str(), kMaxFileSystemPathLength);
        if (!fs.Open(entry, kFilePermissionRead, 0))
            return "<not opened>";
        std::string text(size_t(fs.GetLength(entry)), '\0');
        uint64_t got = 0;
        const bool ok = fs.Read(entry, text.size(), text.data(), got);
        fs.Close(entry);
        return ok && got == text.size() ? text : "<short>";
    }
    static std::string Text(const Bytes& b) { return std::string(b.begin(), b.end()); }
    static FileSystemEntry Entry(const std::string& path)
    {
        FileSystemEntry entry;
        std::strncpy(entry.path, path.c_str(), kMaxFileSystemPathLength);
        return entry;
    }
};

TEST_F(ArchiveFS, LookupsUnderTheMountPoint)
{
    ArchiveFileSystem fs("/game/Data/");
    // The trailing slash given to the constructor is dropped from the mount point.
    EXPECT_EQ(fs.GetMountPoint(), "/game/Data");
    ASSERT_TRUE(fs.MountArchive(Build("a", 1).c_str()));
    const std::string level = Text(SampleNodes(1)[0].data);
    struct Case
    {
        const char* path;
        bool found;
    };
    // A path matches with the mount point in front or relative to it. A doubled slash is not
    // collapsed, so that spelling finds nothing.
    for (Case c : {Case{"/game/Data/level0", true}, Case{"level0", true}, Case{"/game/Data//level0", false},
                   Case{"/game/Data/dir/sub/b.assets", true}, Case{"/game/Data/nothing", false}})
    {
        FileSystemEntry entry = Entry(c.path);
        EXPECT_EQ(fs.Exists(entry), c.found) << c.path;
    }
    EXPECT_EQ(ReadNode(fs, "/game/Data/level0"), level);
    EXPECT_EQ(ReadNode(fs, "dir/a.blob"), Text(SampleNodes(1)[2].data));
    FileSystemEntry dir = Entry("/game/Data/dir");
    EXPECT_TRUE(fs.IsDirectory(dir));
    EXPECT_EQ(fs.GetLength(dir), 0u);
    FileSystemEntry node = Entry("/game/Data/dir/a.blob");
    EXPECT_EQ(fs.GetLength(node), 200000u);
    std::string parent;
    EXPECT_TRUE(fs.GetParentDirectory("/game/Data/dir/a.blob", parent));
    EXPECT_EQ(parent, "/game/Data/dir");
    // A node directly under the mount point has no parent inside the archive, so the call answers
    // false instead of returning the mount point.
    EXPECT_FALSE(fs.GetParentDirectory("/game/Data/level0", parent));
    // The two questions differ: a path with the mount point in its middle can be handled, yet it
    // is not absolute.
    EXPECT_TRUE(fs.CanHandle("x/game/Data/y"));
    EXPECT_FALSE(fs.IsAbsolute("x/game/Data/y"));

    // Read-only: writing is refused, so is opening for it.
    FileSystemEntry write = Entry("/game/Data/level0");
    EXPECT_FALSE(fs.Open(write, kFilePermissionWrite, 0));
    EXPECT_FALSE(fs.Delete(write, false));
    // Refusing the open and the delete leaves no error on the entry.
    EXPECT_EQ(write.state, kFileSystemErrorNone);

    // The same path again is refused and leaves one copy of the nodes.
    EXPECT_FALSE(fs.MountArchive((folder / "a").c_str()));
    FileEntryInfoArray all;
    FileSystemEntry root = Entry("");
    EXPECT_TRUE(fs.Enumerate(root, all, true, nullptr, 0));
    // Five is the node count of one SampleNodes archive; a second copy in the list would raise it.
    EXPECT_EQ(all.size(), 5u);
}

TEST_F(ArchiveFS, ReadFileSeekAndBounds)
{
    ArchiveFileSystem fs("/m");
    ASSERT_TRUE(fs.MountArchive(Build("a", 1).c_str()));
    FileSystemEntry entry = Entry("/m/level0");
    ASSERT_TRUE(fs.Open(entry, kFilePermissionRead, 0));
    // The cast holds because this handler opened the entry; the checks below need the file
    // object's own Seek and ReadAt.
    ArchiveReadFile* file = static_cast<ArchiveReadFile*>(entry.file);
    // Offsets from the end count backwards, and a seek must land on an existing byte. In this
    // 1000-byte node, 1 from the end gives 999, while 0 from the end would be 1000 and is refused.
    EXPECT_FALSE(file->Seek(0, kFileOriginEnd));
    ASSERT_TRUE(file->Seek(1, kFileOriginEnd));
    EXPECT_EQ(file->GetPosition(), 999u);
    EXPECT_FALSE(file->Seek(1000, kFileOriginBegin));
    // From position 999 this would land on -1.
    EXPECT_FALSE(file->Seek(-1000, kFileOriginCurrent));
    char buffer[16];
    // Starts non-zero so that the 0 expected below proves the call wrote it.
    uint64_t got = 7;
    // Reading exactly at the end succeeds with no bytes and keeps the position at 999; starting
    // one byte later fails.
    EXPECT_TRUE(file->ReadAt(1000, 4, buffer, got));
    EXPECT_EQ(got, 0u);
    EXPECT_EQ(file->GetPosition(), 999u);
    EXPECT_FALSE(file->ReadAt(1001, 4, buffer, got));
    // Of the 16 bytes asked for, 995 to 999 exist, so 5 arrive and the position moves to 1000, a
    // place Seek itself refuses.
    EXPECT_TRUE(file->ReadAt(995, 16, buffer, got));
    EXPECT_EQ(got, 5u);
    EXPECT_EQ(file->GetPosition(), 1000u);
    EXPECT_FALSE(file->Write(1, buffer, got));
    EXPECT_TRUE(fs.Close(entry));
    EXPECT_FALSE(fs.Close(entry));
}

TEST_F(ArchiveFS, LastAddedArchiveWinsUntilRemoved)
{
    ArchiveFileSystem fs("/m");
    ReaderPtr first, second;
    ASSERT_EQ(Open(first, "one", BuildKavelFS(SampleNodes(1), {Block(kLz4)}, {})), 0);
    ASSERT_EQ(Open(second, "two", BuildKavelFS(SampleNodes(2), {Block(kLz4)}, {})), 0);
    EXPECT_FALSE(fs.HasArchives());
    fs.AddArchive(first.get());
    fs.AddArchive(second.get());
    EXPECT_TRUE(fs.HasArchives());
    EXPECT_EQ(ReadNode(fs, "/m/level0"), Text(SampleNodes(2)[0].data));

    // An open node stays readable after its archive leaves the handler.
    FileSystemEntry open = Entry("/m/dir/a.blob");
    ASSERT_TRUE(fs.Open(open, kFilePermissionRead, 0));
    // The handler lets go of the archive while a node of it is open. The reader must stay alive
    // and unclosed until that node is closed, hence CloseFile comes last in this test.
    fs.RemoveArchive(second.get());
    FileSystemEntry gone = Entry("/m/level0");
    EXPECT_FALSE(fs.Exists(gone)); // the earlier archive's node is not brought back
    std::string text(200000, '\0');
    uint64_t got = 0;
    EXPECT_TRUE(fs.Read(open, text.size(), text.data(), got));
    EXPECT_EQ(text, Text(SampleNodes(2)[2].data));
    fs.Close(open);
    fs.RemoveArchive(first.get());
    EXPECT_FALSE(fs.HasArchives());
    fs.RemoveArchive(first.get()); // not in the list: ignored
    first->CloseFile();
    second->CloseFile();
}

TEST_F(ArchiveFS, Enumerate)
{
    ArchiveFileSystem fs("/m");
    ASSERT_TRUE(fs.MountArchive(Build("a", 1).c_str()));
    // Turns a listing into plain names, with a slash after directories, and a refused call into
    // one marker entry. The expected lists are ordered, so the order of the results is checked
    // too.
    auto list = [&](const char* path, bool recursive, uint32_t filter = 0)
    {
        FileEntryInfoArray items;
        FileSystemEntry entry = Entry(path);
        std::vector<std::string> names;
        if (!fs.Enumerate(entry, items, recursive, nullptr, filter))
            names.push_back("<false>");
        for (const FileEntryInfo& i : items)
            names.push_back(std::string(i.entry.path) + (i.isDirectory ? "/" : ""));
        return names;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(list("", false), (V{"dir/", "level0"}));
    EXPECT_EQ(list("", true), (V{"dir/", "dir/a.blob", "dir/sub/", "dir/sub/b.assets", "level0"}));
    // Paths come back in the form they were asked for: with the mount point here, relative to it
    // in the other lists. The directory being listed is not part of its own result.
    EXPECT_EQ(list("/m/dir/", false), (V{"/m/dir/a.blob", "/m/dir/sub/"}));
    EXPECT_EQ(list("dir", true), (V{"dir/a.blob", "dir/sub/", "dir/sub/b.assets"}));
    // The filter drops directories from the result but still descends into them, so
    // dir/sub/b.assets stays.
    EXPECT_EQ(list("dir", true, kEnumerateSkipDirectories), (V{"dir/a.blob", "dir/sub/b.assets"}));
    EXPECT_EQ(list("/m/nodir", true), (V{"<false>"}));
}

TEST_F(ArchiveFS, NotAnArchiveIsRefused)
{
    ArchiveFileSystem fs("/m");
    EXPECT_FALSE(fs.MountArchive(Write("text", Bytes{'h', 'i', 0}).c_str()));
    EXPECT_FALSE(fs.MountArchive((folder / "missing").c_str()));
    EXPECT_FALSE(fs.HasArchives());
}

TEST_F(ArchiveFS, ThreadsReadNodesWhileArchivesComeAndGo)
{
    ArchiveFileSystem fs("/m");
    ASSERT_TRUE(fs.MountArchive(Build("a", 1).c_str()));
    ReaderPtr extra;
    ASSERT_EQ(Open(extra, "b", BuildKavelFS(SampleNodes(5), {Block(kLzma, true)}, {})), 0);
    // The prefix keeps the extra nodes away from /m/level0 and /m/dir/a.blob. Without it, adding
    // this archive would replace those nodes and removing it would not bring them back, so the
    // readers would fail for a reason other than threading.
    extra->SetMountPrefix("extra/");
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back(
            [&, t]
            {
                // Odd threads read the large node across both blocks, even ones the small node in
                // the first block.
                const char* path = t % 2 ? "/m/dir/a.blob" : "/m/level0";
                const std::string expected = Text(SampleNodes(1)[t % 2 ? 2 : 0].data);
                for (int i = 0; i < 20; ++i)
                    if (ReadNode(fs, path) != expected)
                        failures.fetch_add(1);
            });
    std::thread churn(
        [&]
        {
            while (!stop.load())
            {
                fs.AddArchive(extra.get());
                FileSystemEntry probe = Entry("/m/extra/level0");
                // The answer is not checked; the lookup is there to run against the readers.
                fs.Exists(probe);
                fs.RemoveArchive(extra.get());
            }
        });
    // The readers are joined before the churn is told to stop, so archives keep coming and going
    // for as long as they run.
    for (std::thread& t : threads)
        t.join();
    stop.store(true);
    churn.join();
    EXPECT_EQ(failures.load(), 0);
    extra->CloseFile();
}

class PlayerDataArchive : public ArchiveTest
{
protected:
    std::string Data() { return folder.path(); }
    // Opens the path as engine code would, through the shared handlers, so the result shows
    // whether archive or disk answered.
    std::string ReadViaFileSystem(const std::string& path)
    {
        FileAccessor accessor;
        if (!accessor.OpenPath(path.c_str(), kFilePermissionRead))
            return "<not opened>";
        std::string text(size_t(accessor.GetLength()), '\0');
        uint64_t got = 0;
        accessor.Read(text.size(), text.data(), got);
        text.resize(size_t(got));
        return text;
    }
};

TEST_F(PlayerDataArchive, MissingArchiveIsSilent)
{
    ConsoleCapture console;
    // Relies on no player data archive being mounted yet; the root handler and the null archive
    // are compared against that state.
    FileSystemHandler* root = GetFileSystem()->GetRootHandler();
    GetFileSystem()->MountPlayerDataArchive(Data().c_str(), JoinPath(Data(), "data.kavel3d").c_str());
    EXPECT_TRUE(console.lines.empty());
    EXPECT_EQ(GetFileSystem()->GetRootHandler(), root);
    EXPECT_EQ(GetFileSystem()->GetPlayerDataArchive(), nullptr);
}

TEST_F(PlayerDataArchive, CorruptArchiveLeavesPlainFiles)
{
    ConsoleCapture console;
    // The signature is intact but the header breaks off two bytes after its terminator, so the
    // failure comes from the header and not from an unknown signature.
    const std::string archive = Write("data.kavel3d", Bytes{'K', 'a', 'v', 'e', 'l', 'F', 'S', 0, 0, 0});
    ASSERT_TRUE(WriteTextFile(folder / "level0", "disk"));
    FileSystemHandler* root = GetFileSystem()->GetRootHandler();
    GetFileSystem()->MountPlayerDataArchive(Data().c_str(), archive.c_str());
    EXPECT_TRUE(console.Contains("Failed to install Player data archive: " + archive + "!"));
    EXPECT_EQ(GetFileSystem()->GetRootHandler(), root);
    EXPECT_EQ(ReadViaFileSystem(folder / "level0"), "disk");
}

TEST_F(PlayerDataArchive, ArchiveComesBeforeTheDisk)
{
    // The archive says "arch" and the disk file of the same path says "disk", so the text read
    // names its source.
    const std::vector<Node> nodes{Node{"level0", Bytes{'a', 'r', 'c', 'h'}, 0x4}};
    const std::string archive = Write("data.kavel3d", BuildKavelFS(nodes, {Block(kLz4)}, {}));
    ASSERT_TRUE(WriteTextFile(folder / "level0", "disk"));
    ASSERT_TRUE(WriteTextFile(folder / "only-on-disk", "plain"));
    GetFileSystem()->MountPlayerDataArchive(Data().c_str(), archive.c_str());
    ASSERT_NE(GetFileSystem()->GetPlayerDataArchive(), nullptr);
    EXPECT_STREQ(GetFileSystem()->GetRootHandler()->GetName(), "Chain");
    EXPECT_EQ(ReadViaFileSystem(folder / "level0"), "arch");
    EXPECT_EQ(ReadViaFileSystem(folder / "only-on-disk"), "plain");

    // Capturing starts after the first mount, so the single expected line belongs to the second
    // one.
    ConsoleCapture console;
    GetFileSystem()->MountPlayerDataArchive(Data().c_str(), archive.c_str());
    EXPECT_EQ(console.lines, std::vector<std::string>{"Player data archive is already mounted!"});
}
} // namespace
