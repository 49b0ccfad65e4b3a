#include "Runtime/Files/FileCacherRead.h"
#include "Runtime/Files/Tests/AsyncReadTestSupport.h"
#include "Runtime/Serialization/Cache/CacheCursor.h"

#include <algorithm>
#include <random>
#include <thread>
#include <unistd.h>

namespace
{
// The seed of every file of these tests.
constexpr size_t kSeed = 3;

uint8_t FileByte(uint64_t position)
{
    return PatternByte(kSeed, position);
}

// Serves one file under "stub:" and records each read as "offset+size".
class RecordingHandler : public StubHandler
{
public:
    explicit RecordingHandler(size_t length) : StubHandler("stub", "stub:")
    {
        decide = [](const std::string&, const std::string&) { return true; };
        content = Pattern(kSeed, length);
        this->length = length;
    }
    bool ReadAt(FileSystemEntry& entry, uint64_t position, uint64_t size, void* buffer, uint64_t& count) override
    {
        {
            std::lock_guard<std::mutex> lock(m_ReadsMutex);
            m_Reads.push_back(std::to_string(position) + "+" + std::to_string(size));
        }
        return StubHandler::ReadAt(entry, position, size, buffer, count);
    }
    std::vector<std::string> Reads()
    {
        std::lock_guard<std::mutex> lock(m_ReadsMutex);
        return m_Reads;
    }

private:
    std::mutex m_ReadsMutex;
    std::vector<std::string> m_Reads;
};

class FileCacher : public AsyncReadTest
{
protected:
    std::string MakeFile(size_t length) { return AsyncReadTest::MakeFile("file.bin", kSeed, length); }

    // The valid bytes of one block, checked against the file's content.
    static size_t LockedLength(FileCacherRead& reader, int32_t block)
    {
        uint8_t* begin = nullptr;
        uint8_t* end = nullptr;
        reader.LockCacheBlock(block, &begin, &end);
        const size_t start = static_cast<size_t>(block) * reader.GetCacheSize();
        for (uint8_t* p = begin; p < end; ++p)
            EXPECT_EQ(*p, FileByte(start + static_cast<size_t>(p - begin))) << start + (p - begin);
        reader.UnlockCacheBlock(block);
        return static_cast<size_t>(end - begin);
    }
};

// Reads the buffer's length from 0 in 4-byte values, as most transfers do.
void ReadValues(CacheReaderBase& reader, std::vector<uint8_t>& bytes, CacheCursorReader& cursor)
{
    cursor.Begin(reader, 0, bytes.size());
    for (size_t i = 0; i + 4 <= bytes.size(); i += 4)
        cursor.Read(bytes.data() + i, 4);
}

void ReadValues(CacheReaderBase& reader, std::vector<uint8_t>& bytes)
{
    CacheCursorReader cursor;
    ReadValues(reader, bytes, cursor);
    cursor.End();
}

// Reads [0, length) through a cursor in pieces of random size (some larger
// than a block, which bypass the cache); the bytes in order.
std::vector<uint8_t> ReadInPieces(CacheReaderBase& reader, size_t length, unsigned seed, bool* failed = nullptr)
{
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes(length);
    CacheCursorReader cursor;
    cursor.Begin(reader, 0, length);
    for (size_t done = 0; done < length;)
    {
        const size_t piece = std::min<size_t>(length - done, random() % 5 == 0 ? random() % 700 : random() % 9);
        cursor.Read(bytes.data() + done, piece);
        done += piece;
    }
    EXPECT_EQ(cursor.End(), length);
    if (failed != nullptr)
        *failed = cursor.HasFailed();
    return bytes;
}
} // namespace

TEST_F(FileCacher, ReadsEachBlockOnceWithReadAheadAndAShortLastBlock)
{
    RecordingHandler handler(10000);
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    {
        FileCacherRead reader("stub:file", 7168);
        EXPECT_EQ(reader.GetFileSize(), 10000u);
        EXPECT_STREQ(reader.GetPathName(), "stub:file");
        EXPECT_EQ(LockedLength(reader, 0), 7168u);
        EXPECT_EQ(LockedLength(reader, 1), 2832u);
        EXPECT_EQ(LockedLength(reader, 2), 0u);
        EXPECT_EQ(handler.Reads(), (std::vector<std::string>{"0+7168", "7168+2832"}));
    }
    // The reader gives the manager's cached file back when it goes.
    const std::vector<std::string> calls = handler.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "stub.Open stub:file"), 1);
    EXPECT_GE(std::count(calls.begin(), calls.end(), "stub.Close stub:file"), 1);
    DestroyAsyncReadManager();
    ASSERT_TRUE(GetFileSystem()->UnmountHandler(&handler));
}

TEST_F(FileCacher, AJumpBackReplacesASlotWithoutReadingTheBlocksBetween)
{
    RecordingHandler handler(2560);
    ASSERT_TRUE(GetFileSystem()->MountHandler(&handler));
    {
        FileCacherRead reader("stub:file", 256);
        EXPECT_EQ(LockedLength(reader, 5), 256u);
        EXPECT_EQ(LockedLength(reader, 0), 256u);
    }
    // Block 5, its read-ahead 6, block 0 and perhaps its read-ahead 1 (when
    // block 6 had finished by then).
    const std::vector<std::string> reads = handler.Reads();
    ASSERT_GE(reads.size(), 3u);
    EXPECT_EQ(reads[0], "1280+256");
    EXPECT_EQ(reads[1], "1536+256");
    EXPECT_EQ(reads[2], "0+256");
    if (reads.size() > 3)
    {
        EXPECT_EQ(reads[3], "256+256");
    }
    EXPECT_LE(reads.size(), 4u);
    DestroyAsyncReadManager();
    ASSERT_TRUE(GetFileSystem()->UnmountHandler(&handler));
}

TEST_F(FileCacher, CursorReadsTheWholeFileInAnyPieces)
{
    const std::string path = MakeFile(5000);
    FileCacherRead reader(path, 256);
    EXPECT_EQ(reader.GetFileSize(), 5000u);
    const std::vector<uint8_t> bytes = ReadInPieces(reader, 5000, 7);
    EXPECT_TRUE(MatchesPattern(bytes, kSeed, 0));
    EXPECT_TRUE(m_Log.lines().empty());
}

TEST_F(FileCacher, DirectReadPastTheEndReportsAndGivesZeros)
{
    const std::string path = MakeFile(1000);
    FileCacherRead reader(path, 256);
    std::vector<uint8_t> bytes(100, 0xEE);
    reader.DirectRead(bytes.data(), 900, 100);
    EXPECT_TRUE(MatchesPattern(bytes, kSeed, 900));
    EXPECT_TRUE(m_Log.lines().empty());

    std::fill(bytes.begin(), bytes.end(), 0xEE);
    reader.DirectRead(bytes.data(), 950, 100);
    EXPECT_TRUE(m_Log.Contains("m_FileSize - position < size", kConsoleAssert));
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 100);
    // The file itself is whole.
    EXPECT_EQ(reader.GetFileSize(), 1000u);
}

// The file loses its end after the reader measured it. The slots still hold
// blocks of an earlier pass; what the file no longer has must come back as
// zeros with the corrupted-file report, never as those stale bytes.
TEST_F(FileCacher, AFileTruncatedUnderTheReaderIsReportedAsCorrupted)
{
    enum Shape
    {
        kValues,    // 4-byte reads in order
        kWhole,     // one read of everything
        kPositions, // reads at positions, the last one inside the good data
        kCopy,      // a copy without a cursor
    };
    for (Shape shape : {kValues, kWhole, kPositions, kCopy})
    {
        SCOPED_TRACE(shape);
        m_Log.clear();
        const std::string path = MakeFile(1024);
        FileCacherRead reader(path, 256);
        std::vector<uint8_t> bytes(1024, 0xEE);
        ReadValues(reader, bytes);
        ASSERT_TRUE(MatchesPattern(bytes, kSeed, 0));
        ASSERT_EQ(truncate(path.c_str(), 300), 0);
        // The manager's open file may still buffer the old end; reads of
        // other files would close it in time.
        CloseAsyncReadFile(path.c_str());

        std::fill(bytes.begin(), bytes.end(), 0xEE);
        CacheCursorReader cursor;
        if (shape == kValues)
        {
            ReadValues(reader, bytes, cursor);
        }
        else if (shape == kWhole)
        {
            cursor.Begin(reader, 0, 1024);
            cursor.Read(bytes.data(), 1024);
        }
        else if (shape == kPositions)
        {
            cursor.Begin(reader, 0, 1024);
            cursor.ReadAt(700, bytes.data() + 700, 4);
            cursor.ReadAt(10, bytes.data() + 10, 4);
        }
        if (shape == kCopy)
        {
            ReadFromCache(reader, bytes.data(), 0, 1024);
            // The file now ends where the block that failed begins.
            EXPECT_EQ(reader.GetFileSize(), 256u);
        }
        else
        {
            cursor.End();
            EXPECT_TRUE(cursor.HasFailed());
            EXPECT_TRUE(m_Log.Contains("The file '" + path + "' is corrupted! Remove it and launch kavel again!\n"
                                                             "[Position out of bounds!]",
                                       kConsoleError));
        }
        // What the file still holds stays good; what it lost reads as zeros.
        if (shape == kValues || shape == kCopy)
        {
            EXPECT_TRUE(MatchesPattern(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 256), kSeed, 0));
            EXPECT_EQ(std::count(bytes.begin() + 256, bytes.end(), 0), 768);
        }
        else if (shape == kWhole)
        {
            EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), 1024);
        }
        else if (shape == kPositions)
        {
            EXPECT_EQ(std::count(bytes.begin() + 700, bytes.begin() + 704, 0), 4);
        }
    }
}

// Readers on several threads share the one manager and its open files.
TEST_F(FileCacher, ReadersOnSeveralThreadsEachGetTheirBytes)
{
    const std::string path = MakeFile(20000);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                for (unsigned round = 0; round < 5; ++round)
                {
                    FileCacherRead reader(path, 64 + 100 * t);
                    bool failed = false;
                    const std::vector<uint8_t> bytes = ReadInPieces(reader, 20000, t * 10 + round, &failed);
                    if (failed || !MatchesPattern(bytes, kSeed, 0))
                        ++wrong;
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
