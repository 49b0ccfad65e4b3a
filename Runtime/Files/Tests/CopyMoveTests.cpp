/*
 * Moves and copies files and folder trees between disk folders, a second device, the memory file
 * system and stub handlers. Real folders show what ends up on disk, while a stub answers slot by
 * slot and can make a chosen step fail. The fixture's Move and Copy turn plain paths into entries,
 * and MakeTree and ExpectTree build and check one fixed tree. Stubs are mounted by address, so a
 * test unmounts its stub before the stub goes out of scope.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileCopyMove.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <sys/stat.h>

namespace
{
class CopyMoveTest : public ::testing::Test
{
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its folder.
    void SetUp() override { ASSERT_TRUE(folder.ok()); }

    // A rename keeps the inode and a copy gets a new one, so comparing inodes tells the two apart.
    // A path that cannot be examined gives 0.
    static ino_t Inode(const std::string& path)
    {
        struct stat info;
        return stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    // The root must not exist yet, since mkdir fails on an existing path. A failed ASSERT leaves
    // this helper only; the calling test goes on.
    static void MakeTree(const std::string& root)
    {
        ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((root + "/sub").c_str(), 0755), 0);
        ASSERT_TRUE(WriteTextFile(root + "/a", "alpha"));
        ASSERT_TRUE(WriteTextFile(root + "/sub/b", std::string(70000, 'b')));
    }
    // Looks at the two known files and nothing else. Leftovers in the tree go unnoticed here, so
    // tests check for those by name.
    static void ExpectTree(const std::string& root)
    {
        EXPECT_EQ(ReadTextFile(root + "/a"), "alpha");
        // Compared inside EXPECT_TRUE so that a mismatch does not print 70000 characters.
        EXPECT_TRUE(ReadTextFile(root + "/sub/b") == std::string(70000, 'b'));
    }
    static bool Move(const std::string& from, const std::string& to, uint32_t flags)
    {
        // Fresh entries for each call, so no open file or error state carries over from an earlier
        // operation.
        FileSystemEntry fromEntry(from.c_str());
        FileSystemEntry toEntry(to.c_str());
        return MoveFileOrDirectory(fromEntry, toEntry, flags);
    }
    static bool Copy(const std::string& from, const std::string& to, uint32_t flags)
    {
        FileSystemEntry fromEntry(from.c_str());
        FileSystemEntry toEntry(to.c_str());
        return CopyFileOrDirectory(fromEntry, toEntry, flags);
    }

    // Declared before the folder, hence built first and destroyed last: the file system is still
    // there while the folder is torn down.
    FileSystemScope scope;
    TempFolder folder;
};
} // namespace

TEST_F(CopyMoveTest, MoveWithinOneFolderIsARename)
{
    ASSERT_TRUE(WriteTextFile(folder / "a", "data"));
    const ino_t inode = Inode(folder / "a");
    ASSERT_TRUE(Move(folder / "a", folder / "b", 0));
    EXPECT_FALSE(PathIsThere(folder / "a"));
    EXPECT_EQ(Inode(folder / "b"), inode);
    EXPECT_FALSE(Move(folder / "a", folder / "c", 0)); // a real error: no copying
}

TEST_F(CopyMoveTest, MoveAcrossDevicesCopiesThenDeletes)
{
    // The case needs a mount on another device than the temporary folder, where a plain rename
    // cannot work.
    if (!PathIsThere("/dev/shm"))
        GTEST_SKIP() << "no /dev/shm";
    TempFolder shm("/dev/shm");
    ASSERT_TRUE(shm.ok());
    MakeTree(folder / "tree");
    ASSERT_TRUE(WriteTextFile(folder / "file", "single"));

    ASSERT_TRUE(Move(folder / "file", shm / "file", 0));
    EXPECT_EQ(ReadTextFile(shm / "file"), "single");
    EXPECT_FALSE(PathIsThere(folder / "file"));

    ASSERT_TRUE(Move(folder / "tree", shm / "tree", 0));
    ExpectTree(shm / "tree");
    EXPECT_FALSE(PathIsThere(folder / "tree"));
    // A source tree must not linger under this side name once the move has reported success.
    EXPECT_FALSE(PathIsThere(folder / "tree.tmp"));

    // And back, onto a destination kept as a backup while copying.
    MakeTree(folder / "tree");
    // Marks the former destination. It has to be gone afterwards, which shows that the folder was
    // replaced and not merged with the incoming tree.
    ASSERT_TRUE(WriteTextFile(folder / "tree/old", "old"));
    ASSERT_TRUE(Move(shm / "tree", folder / "tree", kFileMoveBackupDestination));
    ExpectTree(folder / "tree");
    EXPECT_FALSE(PathIsThere(folder / "tree/old"));
    EXPECT_FALSE(PathIsThere(folder / "tree.bak"));
    EXPECT_FALSE(PathIsThere(shm / "tree"));
}

TEST_F(CopyMoveTest, MoveBetweenMemoryAndDisk)
{
    GetFileSystem()->MountMemoryFileSystem();
    // 8 is the length of "streamed" without its terminator.
    ASSERT_TRUE(WriteBytesToFile("streamed", 8, "mem:/bundle"));
    ASSERT_TRUE(Move("mem:/bundle", folder / "bundle", 0));
    EXPECT_EQ(ReadTextFile(folder / "bundle"), "streamed");
    EXPECT_FALSE(PathExists("mem:/bundle"));

    MakeTree(folder / "tree");
    GetFileSystem()->MountMemoryFileSystem();
    ASSERT_TRUE(Move(folder / "tree", "mem:/tree", 0));
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, "mem:/tree/sub/b"));
    EXPECT_TRUE(text == std::string(70000, 'b'));
    EXPECT_FALSE(PathIsThere(folder / "tree"));
    EXPECT_FALSE(PathIsThere(folder / "tree.tmp"));
}

TEST_F(CopyMoveTest, BackupIsKeptOnlyWhileCopying)
{
    // The source stands on a handler whose reads the test controls.
    StubHandler source("source", "src:");
    source.existing.insert("src:/file");
    source.content = "fresh";
    // Matches the five characters of "fresh", the number of bytes the copy expects to read.
    source.length = 5;
    // Slots missing from the list answer false. Read is left out because decide answers it below.
    source.answers = {{"Open", true}, {"Close", true}, {"Delete", true}};
    GetFileSystem()->MountHandler(&source);
    const std::string destination = folder / "dest";
    bool backupWhileCopying = false;
    for (bool readWorks : {true, false})
    {
        ASSERT_TRUE(WriteTextFile(destination, "old"));
        // The lambda refers to this round's readWorks, so it has to be installed again in each
        // round.
        source.decide = [&](const std::string& slot, const std::string&)
        {
            if (slot == "Read")
            {
                // A Read means the copy is under way, the one moment at which the backup can be
                // observed from outside. It must have the .bak name and not .old.
                backupWhileCopying = PathIsThere(destination + ".bak") && !PathIsThere(destination + ".old");
                return readWorks;
            }
            return source.answers[slot];
        };
        // Cleared so that a true left by the first round cannot satisfy the check in the second.
        backupWhileCopying = false;
        EXPECT_EQ(Move("src:/file", destination, kFileMoveBackupDestination), readWorks);
        EXPECT_TRUE(backupWhileCopying);
        // With working reads the new content stays and the backup goes. With failing reads the
        // backup is put back, so "old" returns. Either way no .bak remains.
        EXPECT_EQ(ReadTextFile(destination), readWorks ? "fresh" : "old");
        EXPECT_FALSE(PathIsThere(destination + ".bak"));
    }
    GetFileSystem()->UnmountHandler(&source);
}

TEST_F(CopyMoveTest, FailureMessages)
{
    LogCapture log;
    ASSERT_TRUE(WriteTextFile(folder / "src", "payload"));
    const std::string from = folder / "src";
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool destinationExists;
        std::function<bool(const std::string&, const std::string&)> decide;
        bool result;
        std::vector<std::string> messages;
    };
    // The texts are put together at run time because they contain the temporary folder's path.
    const std::string backupFailed =
        "Unable to delete backup after file move operation from '" + from + "' to 'dst:/d'.";
    const std::string rollbackFailed = "Error while rolling data back after failed file move operation from '" + from +
                                       "' to 'dst:/d'. Backup is located at 'dst:/d.bak'";
    const std::string cleanupFailed =
        "Unable to cleanup copied data after failed file move operation from '" + from + "' to 'dst:/d'.";
    // Delete refused alone: the data has arrived, so the move still succeeds and just reports the
    // backup it could not remove. Open refused as well: the copy fails, and so does its cleanup.
    // Messages are compared in order, cleanup before rollback. In the last case Delete works, so
    // the failed move has nothing to report.
    const Case cases[] = {
        {"backup stays",
         kFileMoveBackupDestination,
         true,
         [](const std::string& slot, const std::string&) { return slot != "Delete"; },
         true,
         {backupFailed}},
        {"rollback and cleanup fail",
         kFileMoveBackupDestination,
         true,
         [](const std::string& slot, const std::string& path)
         {
             // Setting aside moves dst:/d to dst:/d.bak and is allowed; putting back starts from
             // dst:/d.bak, so the comparison refuses it.
             if (slot == "Move")
                 return path == "dst:/d"; // setting aside works, putting back does not
             return slot != "Open" && slot != "Delete";
         },
         false,
         {cleanupFailed, rollbackFailed}},
        {"cleanup fails",
         0,
         false,
         [](const std::string& slot, const std::string&) { return slot != "Open" && slot != "Delete"; },
         false,
         {cleanupFailed}},
        {"kept destination",
         0,
         true,
         [](const std::string& slot, const std::string&) { return slot != "Open"; },
         false,
         {}},
    };
    for (const Case& c : cases)
    {
        StubHandler destination("destination", "dst:");
        if (c.destinationExists)
            destination.existing.insert("dst:/d");
        destination.decide = c.decide;
        GetFileSystem()->MountHandler(&destination);
        // Written again because the case that succeeds takes the source file away.
        ASSERT_TRUE(WriteTextFile(from, "payload"));
        log.clear();
        EXPECT_EQ(Move(from, "dst:/d", c.flags), c.result) << c.name;
        std::vector<std::string> messages;
        for (const LogCapture::Line& line : log.lines())
        {
            // Keeps the first line of a message. Without a line break find returns npos and substr
            // keeps the whole text.
            messages.push_back(line.text.substr(0, line.text.find('\n')));
            EXPECT_EQ(line.kind, kConsoleError) << c.name;
        }
        EXPECT_EQ(messages, c.messages) << c.name;
        GetFileSystem()->UnmountHandler(&destination);
    }
}

TEST_F(CopyMoveTest, CopyRules)
{
    MakeTree(folder / "tree");
    ASSERT_TRUE(Copy(folder / "tree", folder / "copy", 0));
    ExpectTree(folder / "copy");
    // Unlike a move, a copy leaves its source as it was.
    ExpectTree(folder / "tree");

    // Onto a file, without deleting first: the folder cannot be made.
    ASSERT_TRUE(WriteTextFile(folder / "plain", "file"));
    EXPECT_FALSE(Copy(folder / "tree", folder / "plain", 0));
    EXPECT_EQ(ReadTextFile(folder / "plain"), "file");
    // Deleting first replaces it.
    EXPECT_TRUE(Copy(folder / "tree", folder / "plain", kFileMoveDeleteDestination));
    ExpectTree(folder / "plain");

    // A file onto itself stays whole.
    EXPECT_FALSE(Copy(folder / "tree/a", folder / "tree/a", 0));
    // Opening the destination for writing would have emptied the very file that was to be read.
    EXPECT_EQ(ReadTextFile(folder / "tree/a"), "alpha");

    // A memory name that climbs out of the destination is refused.
    GetFileSystem()->MountMemoryFileSystem();
    FileSystemEntry memoryFolder("mem:/evil");
    ASSERT_TRUE(memoryFolder.CreateAsDirectory());
    // The memory file system accepts ".." as a literal folder name. Joined to the target, the file
    // below it would become dst:/target/../x, which lies outside dst:/target.
    FileSystemEntry climbing("mem:/evil/..");
    ASSERT_TRUE(climbing.CreateAsDirectory());
    ASSERT_TRUE(WriteBytesToFile("x", 1, "mem:/evil/../x"));
    StubHandler destination("destination", "dst:");
    // The stub allows what a copy needs, so the refusal has to come from the copy code and not
    // from the destination.
    destination.answers = {{"Open", true}, {"Write", true}, {"Close", true}, {"Delete", true}};
    GetFileSystem()->MountHandler(&destination);
    EXPECT_FALSE(Copy("mem:/evil", "dst:/target", 0));
    for (const std::string& call : destination.Calls())
        EXPECT_EQ(call.find("/.."), std::string::npos) << call; // not even cleared for the copy
    GetFileSystem()->UnmountHandler(&destination);
}

TEST_F(CopyMoveTest, FailedMoveKeepsADestinationItDidNotSetAside)
{
    StubHandler source("source", "src:");
    source.answers = {{"Open", true}};
    source.length = 5; // reads fail
    GetFileSystem()->MountHandler(&source);
    ASSERT_TRUE(WriteTextFile(folder / "dest", "precious"));
    EXPECT_FALSE(Move("src:/x", folder / "dest", 0));
    // The source opened, so the destination was opened for writing and emptied before the first
    // read failed. Without the backup flag there is no old content to put back.
    EXPECT_EQ(ReadTextFile(folder / "dest"), "");
    ASSERT_TRUE(WriteTextFile(folder / "dest", "precious"));
    // Now the move fails at opening the source, before the destination has been touched, and the
    // content survives.
    source.answers["Open"] = false;
    EXPECT_FALSE(Move("src:/x", folder / "dest", 0));
    EXPECT_EQ(ReadTextFile(folder / "dest"), "precious");
    GetFileSystem()->UnmountHandler(&source);
}
