/*
 * Exercises the process-wide file system and the path functions built on it, using stub handlers,
 * memory files and a real temporary folder. The fixture starts a fresh file system with an empty
 * current directory for each test, so a test that uses relative names sets a directory first.
 * Paths then go through the handler lookup to a mounted handler or, when none claims them, to the
 * local one. Handlers mounted by a test live on its stack and have to be unmounted before it
 * returns.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

namespace
{
// Destruction runs in reverse member order, so the folder is removed while the file system still
// exists, and the scope then tears down the rest.
class FileSystemFrontTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the test framework skip the test body, so no test runs with an
    // empty folder path.
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    FileSystemScope scope;
    TempFolder folder;
};
} // namespace

TEST_F(FileSystemFrontTest, MountedHandlersClaimPathsLastMountedFirst)
{
    FileSystem& fileSystem = *GetFileSystem();
    StubHandler a("a", "res:");
    // This prefix extends the one of a, so both stubs claim "res:only-b/x" and only the mount
    // order can decide. "res:x" fails b's prefix test and falls through to a.
    StubHandler b("b", "res:only-b");
    EXPECT_FALSE(fileSystem.MountHandler(nullptr));
    EXPECT_TRUE(fileSystem.MountHandler(&a));
    EXPECT_FALSE(fileSystem.MountHandler(&a));
    EXPECT_TRUE(fileSystem.MountHandler(&b));
    EXPECT_EQ(fileSystem.GetMountedHandlers(), (std::vector<FileSystemHandler*>{&a, &b}));

    EXPECT_EQ(fileSystem.FindHandler("res:only-b/x"), &b);
    EXPECT_EQ(fileSystem.FindHandler("res:x"), &a);
    EXPECT_EQ(fileSystem.FindHandler("/x"), fileSystem.GetLocalFileSystem());
    FileSystemEntry entry("res:x");
    EXPECT_EQ(entry.handler, &a);

    EXPECT_TRUE(fileSystem.UnmountHandler(&a));
    EXPECT_FALSE(fileSystem.UnmountHandler(&a));
    // Unmounting a leaves b in place, but b doesn't claim "res:x", so that path now ends at the
    // local handler.
    EXPECT_EQ(fileSystem.GetMountedHandlers(), (std::vector<FileSystemHandler*>{&b}));
    EXPECT_EQ(fileSystem.FindHandler("res:x"), fileSystem.GetLocalFileSystem());
    EXPECT_TRUE(fileSystem.Unmount(&b));
}

TEST_F(FileSystemFrontTest, AbsolutePaths)
{
    FileSystem& fileSystem = *GetFileSystem();
    fileSystem.MountMemoryFileSystem();
    SetCurrentDirectory("/data");
    // With the memory file system mounted, a "mem:" path counts as absolute and isn't joined to
    // "/data".
    EXPECT_EQ(fileSystem.ToAbsolute("mem:/x"), "mem:/x");
    EXPECT_EQ(fileSystem.ToAbsolute("level0"), "/data/level0");
    EXPECT_TRUE(IsAbsolutePath("mem:/x"));
    EXPECT_TRUE(IsAbsolutePath("/x"));
    EXPECT_FALSE(IsAbsolutePath("x"));
    EXPECT_EQ(PathToAbsolutePath("x"), "/data/x");

    // The setter returns the directory it replaces, which FileSystemScope relies on to restore the
    // earlier one.
    EXPECT_EQ(SetCurrentDirectory("/other"), "/data");
    EXPECT_EQ(GetCurrentDirectory(), "/other");
    // Kept whole: a cut directory would resolve into another folder.
    const std::string deep = "/" + std::string(1100, 'd');
    SetCurrentDirectory(deep);
    EXPECT_EQ(GetCurrentDirectory(), deep);
    EXPECT_EQ(PathToAbsolutePath("x"), deep + "/x");
}

TEST_F(FileSystemFrontTest, CreateDirectory)
{
    LogCapture log;
    const std::string path = folder / "d";
    EXPECT_TRUE(CreateDirectory(path.c_str()));
    EXPECT_TRUE(DirectoryExists(path.c_str()));
    // Creating a directory that is already there succeeds. A file in its place gives false, and
    // neither case logs anything.
    EXPECT_TRUE(CreateDirectory(path.c_str()));
    ASSERT_TRUE(WriteTextFile(folder / "file", "x"));
    EXPECT_FALSE(CreateDirectory((folder / "file").c_str()));
    EXPECT_TRUE(log.lines().empty());

    // The parent "missing" was never made, so creation fails, as parents aren't created on the
    // way. This failure is logged once.
    const std::string nested = folder / "missing/child";
    EXPECT_FALSE(CreateDirectory(nested.c_str()));
    EXPECT_EQ(log.Count("CreateDirectory '" + nested + "' failed: \n"), 1);

    // An existing directory answers true without asking the handler to create it.
    StubHandler stub("stub", "stub:");
    // The stub answers Exists and IsDirectory from these two sets, not from its answers map, so
    // the path has to be in both to pass as an existing directory.
    stub.existing.insert("stub:/dir");
    stub.directories.insert("stub:/dir");
    stub.answers["IsAbsolute"] = true;
    GetFileSystem()->MountHandler(&stub);
    EXPECT_TRUE(CreateDirectory("stub:/dir"));
    for (const std::string& call : stub.Calls())
        EXPECT_EQ(call.find("CreateAsDirectory"), std::string::npos) << call;
    GetFileSystem()->UnmountHandler(&stub);
}

TEST_F(FileSystemFrontTest, ExistenceQueries)
{
    ASSERT_TRUE(WriteTextFile(folder / "f", "x"));
    SetCurrentDirectory(folder.path());
    struct Case
    {
        const char* path;
        bool directory;
        bool file;
        // What PathExists should answer; the underscore keeps the name apart from the path field.
        bool path_;
    };
    const Case cases[] = {
        {"f", false, true, false}, // relative: made absolute, except by PathExists
        {"missing", false, false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(DirectoryExists(c.path), c.directory) << c.path;
        EXPECT_EQ(FileExists(c.path), c.file) << c.path;
        EXPECT_EQ(PathExists(c.path), c.path_) << c.path;
    }
    EXPECT_TRUE(DirectoryExists(folder.path().c_str()));
    EXPECT_FALSE(FileExists(folder.path().c_str()));
    EXPECT_TRUE(PathExists((folder / "f").c_str()));
    EXPECT_EQ(GetFileLength((folder / "f").c_str()), 1u);
}

TEST_F(FileSystemFrontTest, ReadAndWriteWholeFiles)
{
    const std::string path = folder / "text";
    ASSERT_TRUE(WriteBytesToFile("some text", 9, path.c_str()));
    // The old content shows that a successful read replaces the string instead of appending to it.
    // Below, it also shows that a failed read leaves the string alone.
    std::string text = "previous";
    ASSERT_TRUE(ReadStringFromFile(text, path.c_str()));
    EXPECT_EQ(text, "some text");

    // An empty file is a successful read that clears the string, unlike a missing file.
    ASSERT_TRUE(WriteBytesToFile("", 0, path.c_str()));
    text = "previous";
    EXPECT_TRUE(ReadStringFromFile(text, path.c_str()));
    EXPECT_EQ(text, "");

    text = "previous";
    EXPECT_FALSE(ReadStringFromFile(text, (folder / "missing").c_str()));
    EXPECT_EQ(text, "previous");
    EXPECT_FALSE(WriteBytesToFile("x", 1, (folder / "missing/x").c_str()));

    ASSERT_TRUE(WriteBytesToFile("0123456789", 10, path.c_str()));
    char buffer[8] = {};
    // The arguments are position 6 and size 4, so bytes 6 to 9 of the ten arrive. At position 8
    // the same size would need bytes up to 11, and a short read counts as failure.
    EXPECT_TRUE(ReadFromFile(path.c_str(), buffer, 6, 4));
    EXPECT_EQ(std::string(buffer, 4), "6789");
    EXPECT_FALSE(ReadFromFile(path.c_str(), buffer, 8, 4)); // only two bytes are there
    EXPECT_FALSE(ReadFromFile((folder / "missing").c_str(), buffer, 0, 1));

    // Memory files go through the same functions.
    GetFileSystem()->MountMemoryFileSystem();
    ASSERT_TRUE(WriteBytesToFile("in memory", 9, "mem:/m"));
    // Written as "mem:/m" and read as "mem:/M": memory paths match without regard to case.
    ASSERT_TRUE(ReadStringFromFile(text, "mem:/M"));
    EXPECT_EQ(text, "in memory");
}

TEST_F(FileSystemFrontTest, FolderContents)
{
    std::set<std::string> paths = {"kept"};
    // A missing folder isn't an error, and the results are added to the set, so "kept" survives.
    EXPECT_TRUE(GetFolderContentsAtPath((folder / "missing").c_str(), 0, paths));
    EXPECT_EQ(paths, (std::set<std::string>{"kept"}));

    ASSERT_TRUE(WriteTextFile(folder / "b", "x"));
    ASSERT_TRUE(WriteTextFile(folder / "a", "x"));
    ASSERT_TRUE(WriteTextFile(folder / ".h", "x"));
    paths.clear();
    EXPECT_TRUE(GetFolderContentsAtPath(folder.path().c_str(), kEnumerateSkipHiddenFiles, paths));
    EXPECT_EQ(paths, (std::set<std::string>{folder / "a", folder / "b"}));
}

TEST_F(FileSystemFrontTest, DeleteAndLocks)
{
    ASSERT_EQ(mkdir((folder / "d").c_str(), 0755), 0);
    ASSERT_TRUE(WriteTextFile(folder / "d/f", "x"));
    const std::string lockPath = folder / "d/f";
    EXPECT_FALSE(IsFileLocked(lockPath.c_str()));
    {
        // A lock handed to an accessor stays until the accessor closes.
        FileAccessor holder;
        FileSystemEntry entry(lockPath.c_str());
        ASSERT_TRUE(entry.Lock(kFileLockExclusive, &holder));
        EXPECT_EQ(entry.file, nullptr);
        EXPECT_TRUE(IsFileLocked(lockPath.c_str()));
        // A folder counts as locked while a file inside it is.
        EXPECT_TRUE(IsFileLocked((folder / "d").c_str()));
    }
    EXPECT_FALSE(IsFileLocked(lockPath.c_str()));
    // The folder goes together with the file in it. The second call finds nothing to delete and
    // returns false.
    EXPECT_TRUE(DeleteFileOrDirectory((folder / "d").c_str()));
    EXPECT_FALSE(PathIsThere(folder / "d"));
    EXPECT_FALSE(DeleteFileOrDirectory((folder / "d").c_str()));
}
