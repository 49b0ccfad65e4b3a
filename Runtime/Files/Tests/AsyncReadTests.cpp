/*
 * Drives the asynchronous read manager through its public calls: a command is filled in, queued,
 * and then waited for or polled until its status leaves the in-progress state. Files with a known
 * byte pattern show whether the right range arrived, and a stub handler counts opens to reveal
 * which files the manager keeps open. A command and its buffer belong to the caller and must stay
 * alive until the request is complete, which shapes the helpers and the threaded test. The fixture
 * starts the manager before each test and destroys it afterwards.
 */
#include "Runtime/Files/Tests/AsyncReadTestSupport.h"

#include <algorithm>
#include <atomic>
#include <random>
#include <thread>

namespace
{
class AsyncReads : public AsyncReadTest
{
protected:
    // The command is a local, so the wait is not optional: returning earlier would destroy it
    // while the request is still running.
    static AsyncReadStatus Read(const std::string& path, uint64_t offset, uint64_t size, void* buffer)
    {
        AsyncReadCommand command;
        command.path = path;
        command.offset = offset;
        command.size = size;
        command.buffer = buffer;
        QueueAsyncRead(command);
        WaitForAsyncRead(command);
        return command.GetStatus();
    }

    // For requests that move no data. The path stays empty for those that concern no particular
    // file.
    static AsyncReadStatus Run(int32_t kind, const std::string& path = "")
    {
        AsyncReadCommand command;
        command.kind = kind;
        command.path = path;
        QueueAsyncRead(command);
        WaitForAsyncRead(command);
        return command.GetStatus();
    }

};

// Counts the opens and closes of each path it serves under "stub:".
class CountingHandler : public StubHandler
{
public:
    CountingHandler() : StubHandler("stub", "stub:")
    {
        // Agreeing to everything lets each open and read succeed, and 64 bytes of content are
        // plenty for the 8-byte reads of the test.
        decide = [](const std::string&, const std::string&) { return true; };
        content = Pattern(0, 64);
    }
    int Count(const std::string& slot, const std::string& path) const
    {
        // Whole entries are compared, such as "stub.Open stub:a", so a longer path with the same
        // start is not counted.
        const std::vector<std::string> calls = Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "stub." + slot + " " + path));
    }
};
} // namespace

TEST_F(AsyncReads, ReadsRangesAndFailsWhatTheFileCannotGive)
{
    const std::string path = MakeFile("data.bin", 1, 1000);
    struct Case
    {
        std::string path;
        uint64_t offset;
        uint64_t size;
        AsyncReadStatus status;
    };
    // A range may end exactly at the file's end, even an empty one at 1000. One that runs past it
    // fails as a whole: 990 + 20 is 1010, and the 10 bytes that exist do not count as success.
    const Case cases[] = {
        {path, 0, 1000, kAsyncReadDone},      {path, 300, 17, kAsyncReadDone},
        {path, 1000, 0, kAsyncReadDone},      {path, 990, 20, kAsyncReadFailed},
        {path, 5000, 1, kAsyncReadFailed},    {m_Folder / "missing.bin", 0, 1, kAsyncReadFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " " + std::to_string(c.offset) + "+" + std::to_string(c.size));
        // The extra byte is a guard behind the requested range. It also keeps the buffer non-empty
        // when the size is 0.
        std::vector<uint8_t> buffer(c.size + 1, 0xEE);
        EXPECT_EQ(Read(c.path, c.offset, c.size, buffer.data()), c.status);
        if (c.status == kAsyncReadDone)
        {
            for (uint64_t i = 0; i < c.size; ++i)
                ASSERT_EQ(buffer[i], PatternByte(1, c.offset + i)) << i;
        }
        // Checked after failures as well: no request may write beyond its size.
        EXPECT_EQ(buffer[c.size], 0xEE);
    }
    // Of the failing rows, the missing file alone logs an open error; the bad ranges fail on a
    // file that did open.
    EXPECT_EQ(m_Log.Count("Could not open file " + (m_Folder / "missing.bin") + " for read"), 1);
    EXPECT_EQ(m_Log.Count("Could not open file"), 1);
}

TEST_F(AsyncReads, UnknownKindFailsAndCloseOfAnUncachedPathSucceeds)
{
    // An unknown kind must still complete, as failed, or the wait in the helper would not return.
    EXPECT_EQ(Run(7), kAsyncReadFailed);
    EXPECT_EQ(Run(-1), kAsyncReadFailed);
    EXPECT_EQ(Run(kAsyncReadCloseFile, m_Folder / "never-read.bin"), kAsyncReadDone);
    EXPECT_EQ(Run(kAsyncReadCloseAllFiles), kAsyncReadDone);
}

TEST_F(AsyncReads, KeepsTheFiveMostRecentlyUsedFilesOpen)
{
    CountingHandler handler;
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    uint8_t buffer[8];
    // Each step reads one path, or closes one ("-path") or all ("-*"); then
    // the opens of that path (of "a" after "-*") so far.
    struct Step
    {
        std::string action;
        int opens;
    };
    // Five files fit. Reading f drops a, and reading a again drops b, the oldest by then. The next
    // read of c is a hit that also renews it, so b coming back pushes out d and c still has one
    // open afterwards. Closing c or everything forces a new open on the next read.
    const Step steps[] = {
        {"a", 1}, {"a", 1}, {"b", 1},  {"c", 1}, {"d", 1},  {"e", 1}, {"f", 1}, // f takes the slot of a
        {"a", 2}, {"c", 1}, {"b", 2},  {"-x", 0}, // not cached: nothing changes
        {"c", 1}, {"-c", 1}, {"c", 2}, {"-*", 2}, {"a", 3},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.action);
        std::string path = "stub:a";
        // Tested before the single close, since "-*" starts with a minus too.
        if (step.action == "-*")
            EXPECT_EQ(Run(kAsyncReadCloseAllFiles), kAsyncReadDone);
        else if (step.action[0] == '-')
            EXPECT_EQ(Run(kAsyncReadCloseFile, path = "stub:" + step.action.substr(1)), kAsyncReadDone);
        else
            EXPECT_EQ(Read(path = "stub:" + step.action, 0, sizeof(buffer), buffer), kAsyncReadDone);
        EXPECT_EQ(handler.Count("Open", path), step.opens);
    }
    // The manager may still hold files served by the handler, which is a local, so it has to go
    // before the handler is unmounted. TearDown destroys the manager again, so a second call must
    // be harmless.
    DestroyAsyncReadManager();
    ASSERT_TRUE(GetFileSystem()->UnmountHandler(&handler));
}

TEST_F(AsyncReads, WaitReturnsAtOnceWhenNothingIsInProgress)
{
    const std::string path = MakeFile("small.bin", 2, 16);
    AsyncReadCommand command;
    EXPECT_TRUE(command.path.empty());
    EXPECT_EQ(command.kind, kAsyncReadBytes);
    // A command that was never queued has nothing to wait for and keeps its initial status.
    WaitForAsyncRead(command);
    EXPECT_EQ(command.GetStatus(), kAsyncReadNotQueued);

    uint8_t buffer[16];
    command.path = path;
    command.size = sizeof(buffer);
    command.buffer = buffer;
    QueueAsyncRead(command);
    // Completion without a waiter: the status alone tells.
    while (command.GetStatus() == kAsyncReadInProgress)
        std::this_thread::yield();
    EXPECT_EQ(command.GetStatus(), kAsyncReadDone);
    WaitForAsyncRead(command);
    // Queued again after completion.
    command.offset = 8;
    command.size = 8;
    QueueAsyncRead(command);
    WaitForAsyncRead(command);
    EXPECT_EQ(command.GetStatus(), kAsyncReadDone);
    // The offset applies to the file, not to the buffer, so byte 8 lands at the front: 8 * 7 + 2 *
    // 61 = 178, where the first read had left 122.
    EXPECT_EQ(buffer[0], PatternByte(2, 8));
}

TEST_F(AsyncReads, WithoutAManagerARequestFailsAtOnce)
{
    DestroyAsyncReadManager();
    uint8_t byte = 0;
    // The file exists, so the failure comes from the absent manager. The status is set while
    // queuing, which lets the wait return.
    EXPECT_EQ(Read(MakeFile("x.bin", 3, 4), 0, 1, &byte), kAsyncReadFailed);
    EXPECT_TRUE(m_Log.Contains("asynchronous read manager is not running", kConsoleError));
    CloseAsyncReadFile("x.bin");
}

// Threads queue reads of more files than the manager keeps open, mixed with
// closes, and either wait or poll; every read must bring the right bytes.
TEST_F(AsyncReads, ManyThreadsQueueAndWaitAtRandom)
{
    // Two more than the five files kept open, so files are dropped and reopened throughout the
    // run.
    constexpr size_t kFiles = 7;
    constexpr size_t kLength = 5000;
    std::vector<std::string> paths;
    for (size_t f = 0; f < kFiles; ++f)
        paths.push_back(MakeFile("f" + std::to_string(f), f, kLength));

    constexpr int kThreads = 6;
    constexpr int kIterations = 300;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // A fixed seed for each thread repeats its choices on every run; the interleaving
                // still varies.
                std::mt19937 random(1234u + static_cast<unsigned>(t));
                // Two requests in flight at a time, as a file reader keeps:
                // each is checked just before it is reused.
                struct Pending
                {
                    AsyncReadCommand command;
                    std::vector<uint8_t> buffer = std::vector<uint8_t>(kLength);
                    size_t file = 0;
                    bool queued = false;
                };
                Pending pending[2];
                auto check = [&](Pending& p)
                {
                    if (!p.queued)
                        return;
                    p.queued = false;
                    // About a third of the checks poll first, which mixes both ways of noticing
                    // completion. The wait that follows must then return at once.
                    if (random() % 3 == 0)
                    {
                        while (p.command.GetStatus() == kAsyncReadInProgress)
                            std::this_thread::yield();
                    }
                    WaitForAsyncRead(p.command);
                    if (p.command.GetStatus() != kAsyncReadDone)
                        ++wrong;
                    for (uint64_t k = 0; k < p.command.size; ++k)
                    {
                        if (p.buffer[k] != PatternByte(p.file, p.command.offset + k))
                        {
                            ++wrong;
                            return;
                        }
                    }
                };
                for (int i = 0; i < kIterations; ++i)
                {
                    // Alternates between the two slots. Checking first guarantees that the command
                    // and buffer are idle before they are overwritten.
                    Pending& p = pending[i & 1];
                    check(p);
                    p.file = random() % kFiles;
                    if (random() % 10 == 0)
                    {
                        // Other threads may be reading this file at the moment. The slot stays
                        // unqueued, so its next check returns immediately.
                        CloseAsyncReadFile(paths[p.file].c_str());
                        continue;
                    }
                    p.command.path = paths[p.file];
                    // Offset and size stay inside the file, so every read should succeed: offset
                    // 4999 leaves a size of 0 or 1.
                    p.command.offset = random() % kLength;
                    p.command.size = random() % (kLength - p.command.offset + 1);
                    p.command.buffer = p.buffer.data();
                    p.queued = true;
                    QueueAsyncRead(p.command);
                }
                // Both commands and their buffers live in this lambda, so outstanding reads must
                // finish before it returns.
                check(pending[0]);
                check(pending[1]);
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_FALSE(m_Log.Contains("Could not open file"));
}
