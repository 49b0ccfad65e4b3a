/*
 * Tests file access on two levels: FileAccessor, which passes calls to the entry's handler, and
 * File, which adds its own position, retries on open, locks and a log line when closing fails. The
 * local handler shows real effects on disk, while a stub controls answers and transfer sizes.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

TEST(FileAccessor, CloseWithoutOpenAndAfterAFailedOpen)
{
    FileSystemScope scope;
    FileAccessor never;
    EXPECT_TRUE(never.Close());
    char buffer[4];
    uint64_t count = 0;
    EXPECT_FALSE(never.Read(4, buffer, count)); // no accessor handler
    EXPECT_EQ(never.GetLength(), 0u);

    FileAccessor failed;
    EXPECT_FALSE(failed.OpenPath("/nonexistent/file", kFilePermissionRead));
    EXPECT_TRUE(failed.Close()); // the local handler has nothing open
}

TEST(FileAccessor, ReadWriteSeekThroughTheLocalHandler)
{
    FileSystemScope scope;
    TempFolder folder;
    const std::string path = folder / "f";
    FileAccessor file;
    ASSERT_TRUE(file.OpenPath(path.c_str(), kFilePermissionReadWrite));
    uint64_t count = 0;
    ASSERT_TRUE(file.Write(6, "abcdef", count));
    // Turns "abcdef" into "abXYef" and leaves the position at 2 + 2 = 4, so a positioned write
    // moves the position too.
    ASSERT_TRUE(file.WriteAt(2, 2, "XY", count));
    EXPECT_EQ(file.GetPosition(), 4u);
    EXPECT_EQ(file.GetLength(), 6u);
    ASSERT_TRUE(file.Seek(1, kFileOriginBegin));
    char buffer[8] = {};
    ASSERT_TRUE(file.Read(3, buffer, count));
    EXPECT_STREQ(buffer, "bXY");
    // Cuts "abXYef" down to "abX".
    ASSERT_TRUE(file.SetLength(3));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(ReadTextFile(path), "abX");
}

class FileObjectTest : public ::testing::Test
{
protected:
    // Mounting needs the file system, which exists by now because scope is declared before stub.
    FileObjectTest() : stub("stub", "stub:") { GetFileSystem()->MountHandler(&stub); }
    ~FileObjectTest() override { GetFileSystem()->UnmountHandler(&stub); }

    FileSystemScope scope;
    StubHandler stub;
};

TEST_F(FileObjectTest, OpenRetriesOnlyWhenAsked)
{
    struct Case
    {
        uint32_t behaviour;
        int attempts;
    };
    // The last case sets a different bit and gets one attempt, so retrying depends on that flag
    // and not on a nonzero value.
    const Case cases[] = {{0, 1}, {File::kRetryOpen, 5}, {0x1, 1}};
    for (const Case& c : cases)
    {
        stub.openCount = 0;
        File file;
        EXPECT_FALSE(file.Open("stub:/never", kFilePermissionRead, c.behaviour));
        EXPECT_EQ(stub.openCount, c.attempts) << c.behaviour;
        EXPECT_FALSE(file.IsOpen());
    }
    stub.answers["Open"] = true;
    stub.openCount = 0;
    File file;
    EXPECT_TRUE(file.Open("stub:/there", kFilePermissionRead, File::kRetryOpen));
    // The first success ends the attempts, even with retrying requested.
    EXPECT_EQ(stub.openCount, 1);
    EXPECT_TRUE(file.IsOpen());
}

TEST_F(FileObjectTest, PositionsAndShortWrites)
{
    stub.answers = {{"Open", true}, {"Read", true}, {"Write", true}, {"Close", true}};
    stub.content = "0123456789";
    stub.length = 10;
    File file;
    ASSERT_TRUE(file.Open("stub:/f", kFilePermissionReadWrite));
    char buffer[8] = {};
    // Ten bytes from offset 6 leave 4, so a read of 8 comes back short and the position ends at
    // 10.
    EXPECT_EQ(file.ReadAt(6, buffer, 8), 4u);
    EXPECT_EQ(file.GetPosition(), 10u);
    // Here the buffer comes before the offset, unlike ReadAt: 3 bytes from offset 2 end at 5.
    EXPECT_EQ(file.Read(buffer, 2, 3), 3u);
    EXPECT_EQ(file.GetPosition(), 5u);
    EXPECT_EQ(file.GetFileLength(), 10u);

    stub.writeLimit = 6;
    EXPECT_FALSE(file.Write("abcdefghij", 10));
    // A short write reports failure but still advances by what was stored: 5 + 6 = 11.
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.Read(buffer, 1), 0u);
}

TEST_F(FileObjectTest, FailedCloseIsLogged)
{
    LogCapture log;
    // Close has no answer set, so the stub refuses it.
    stub.answers["Open"] = true;
    File file;
    ASSERT_TRUE(file.Open("stub:/stuck", kFilePermissionRead));
    EXPECT_FALSE(file.Close());
    EXPECT_TRUE(log.Contains("Closing file stub:/stuck", kConsoleError));
    // A failed close still leaves the object closed.
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileObject, ALockEndsWithTheFile)
{
    FileSystemScope scope;
    TempFolder folder;
    const std::string path = folder / "locked";
    ASSERT_TRUE(WriteTextFile(path, "x"));
    {
        // Neither file is closed by hand: leaving the block has to release the lock.
        File file;
        ASSERT_TRUE(file.Open(path.c_str(), kFilePermissionRead));
        ASSERT_TRUE(file.Lock(kFileLockExclusive));
        EXPECT_TRUE(IsFileLocked(path.c_str()));
        File other;
        ASSERT_TRUE(other.Open(path.c_str(), kFilePermissionRead));
        // Two opens within one process already conflict.
        EXPECT_FALSE(other.Lock(kFileLockExclusive));
    }
    EXPECT_FALSE(IsFileLocked(path.c_str()));
}
