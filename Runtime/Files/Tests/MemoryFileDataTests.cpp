/*
 * Checks in-memory file storage from the bottom up: the data classes that hold the bytes,
 * MemoryFile which adds a position and permissions over them, and a FileAccessor opened on a
 * memory entry. Data objects made by NewData are reference counted, so a test gives its own
 * reference back with ReleaseWithLabel even when files were opened on the same data. Contents come
 * from Pattern and return through ReadAll, whose length is the count that Read reported. The ring
 * tests share a fixture with one ring per test, and the blocking test runs writers on a second
 * thread.
 */
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/MemoryFile.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
// Byte i is (i * 31 + seed) modulo 256, so seed 1 starts 1, 32, 63. As 31 is odd, the sequence
// goes through all 256 values before it repeats.
std::string Pattern(size_t size, int seed)
{
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return text;
}

std::string ReadAll(MemoryFileData& data, uint64_t position, uint64_t size)
{
    // The filler is not zero, so a gap that Read counts but does not fill can't pass for the zeros
    // the tests expect there.
    std::string text(size, '\x7F');
    // Read runs as the argument of resize, while the string still has room for size bytes; the
    // result is then cut to the count returned.
    text.resize(data.Read(position, size, text.data()));
    return text;
}

// Args are deduced from the call, so callers spell out uint64_t(8192) or static_cast<void*> to fix
// the type that is passed on. The caller holds the reference and must release it under kMemFile,
// the label used here.
template <class T, class... Args> T* NewData(Args... args)
{
    return KavelNew<T>(kMemFile, kMemFile, args...);
}
} // namespace

TEST(MultiBlocksMemoryFileData, BlocksGrowReadClampsAndGapsReadAsZeros)
{
    auto* data = NewData<MultiBlocksMemoryFileData>(uint64_t(8192));
    const std::string payload = Pattern(10000, 1);
    // With blocks of 8192 bytes this fills block 0 and 1808 bytes of block 1, so slot 2 has to
    // stay empty.
    EXPECT_EQ(data->Write(0, payload.size(), payload.data()), 10000u);
    EXPECT_TRUE(data->HasBlock(0));
    EXPECT_TRUE(data->HasBlock(1));
    EXPECT_FALSE(data->HasBlock(2));
    EXPECT_EQ(data->GetSize(), 10000u);
    EXPECT_TRUE(ReadAll(*data, 0, 20000) == payload);
    // The range crosses the block boundary: 192 bytes come from block 0 and 308 from block 1.
    EXPECT_TRUE(ReadAll(*data, 8000, 500) == payload.substr(8000, 500));
    EXPECT_EQ(ReadAll(*data, 10000, 5), "");
    data->ReleaseWithLabel(kMemFile);

    data = NewData<MultiBlocksMemoryFileData>(uint64_t(8192));
    // 20000 / 8192 is 2, so only the third slot gets memory. The slots before it stay unallocated
    // and still count towards the size.
    EXPECT_EQ(data->Write(20000, 3, "abc"), 3u);
    EXPECT_FALSE(data->HasBlock(0));
    EXPECT_FALSE(data->HasBlock(1));
    EXPECT_EQ(data->GetSize(), 20003u);
    const std::string all = ReadAll(*data, 0, 20003);
    EXPECT_TRUE(all == std::string(20000, '\0') + "abc");
    data->ReleaseWithLabel(kMemFile);
}

TEST(MultiBlocksMemoryFileData, SetSizeFreesBlocksAndTheNewEndReadsClean)
{
    auto* data = NewData<MultiBlocksMemoryFileData>(uint64_t(8192));
    const std::string payload = Pattern(10000, 2);
    data->Write(0, payload.size(), payload.data());
    data->SetSize(100);
    EXPECT_EQ(data->GetSize(), 100u);
    EXPECT_TRUE(data->HasBlock(0));
    EXPECT_FALSE(data->HasBlock(1));
    EXPECT_TRUE(ReadAll(*data, 0, 10000) == payload.substr(0, 100));
    // Growing again: the bytes cut off do not come back.
    data->Write(9000, 1, "z");
    // The write at 9000 made the size 9001. Of the 8900 bytes checked, those up to 8191 lie in the
    // block that was kept and still held the old payload past byte 100, so they must have been
    // cleared.
    EXPECT_TRUE(ReadAll(*data, 100, 8900) == std::string(8900, '\0'));
    data->SetSize(0);
    EXPECT_EQ(data->GetBlockSlotCount(), 0u);
    EXPECT_EQ(ReadAll(*data, 0, 10), "");
    data->ReleaseWithLabel(kMemFile);
}

TEST(MultiBlocksMemoryFileData, LockGivesAllTheBytes)
{
    auto* data = NewData<MultiBlocksMemoryFileData>(uint64_t(16));
    // A value other than null shows that Lock itself stores null for empty data and still reports
    // success.
    void* pointer = reinterpret_cast<void*>(1);
    ASSERT_TRUE(data->Lock(pointer));
    EXPECT_EQ(pointer, nullptr);
    data->Unlock(pointer);

    data->Write(0, 5, "small");
    ASSERT_TRUE(data->Lock(pointer));
    EXPECT_EQ(std::string(static_cast<char*>(pointer), 5), "small");
    data->Unlock(pointer);

    // Forty bytes need three blocks of 16, yet Lock has to present them as one contiguous range.
    const std::string payload = Pattern(40, 3);
    data->Write(0, payload.size(), payload.data());
    ASSERT_TRUE(data->Lock(pointer));
    EXPECT_TRUE(std::string(static_cast<char*>(pointer), 40) == payload);
    data->Unlock(pointer);
    data->ReleaseWithLabel(kMemFile);
}

TEST(SingleBlockMemoryFileData, BorrowedBytesAreClippedOwnedBytesGrow)
{
    char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    auto* borrowed = NewData<SingleBlockMemoryFileData>(static_cast<void*>(buffer), uint64_t(8), false);
    EXPECT_EQ(borrowed->GetSize(), 8u);
    // Six plus five passes the eight borrowed bytes, so two characters are stored and the count
    // says so; the write does not grow a borrowed buffer.
    EXPECT_EQ(borrowed->Write(6, 5, "XYZUV"), 2u); // cut at the borrowed end
    EXPECT_EQ(std::string(buffer, 8), "abcdefXY");
    EXPECT_EQ(borrowed->Write(8, 1, "!"), 0u);
    EXPECT_EQ(ReadAll(*borrowed, 2, 100), "cdefXY");
    // Growing copies into memory of its own; the caller's bytes stay as they were.
    borrowed->SetSize(12);
    EXPECT_EQ(borrowed->Write(0, 1, "A"), 1u);
    EXPECT_EQ(buffer[0], 'a');
    // Seven of the eight old bytes were carried over, the first was replaced after the copy, and
    // the four added bytes read as zero.
    EXPECT_TRUE(ReadAll(*borrowed, 0, 12) == std::string("AbcdefXY") + std::string(4, '\0'));
    borrowed->ReleaseWithLabel(kMemFile);

    // A null pointer brings no bytes, so the given size of 4 is not taken over. The data starts
    // empty and grows on writing, unlike the borrowed buffer above.
    auto* owned = NewData<SingleBlockMemoryFileData>(static_cast<void*>(nullptr), uint64_t(4), false);
    EXPECT_EQ(owned->GetSize(), 0u);
    EXPECT_EQ(owned->Write(0, 0, ""), 0u);
    EXPECT_EQ(owned->Write(10, 3, "end"), 3u);
    EXPECT_TRUE(ReadAll(*owned, 0, 13) == std::string(10, '\0') + "end");
    void* pointer = nullptr;
    owned->Lock(pointer);
    EXPECT_EQ(std::string(static_cast<char*>(pointer) + 10, 3), "end");
    owned->Unlock(pointer);
    owned->ReleaseWithLabel(kMemFile);
}

TEST(MemoryFile, SeekAndPermissions)
{
    auto* data = NewData<MultiBlocksMemoryFileData>(uint64_t(8192));
    const std::string payload = Pattern(100, 4);
    data->Write(0, 100, payload.data());
    struct SeekCase
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The rows depend on their order: each starts from the position the row before left, and a
    // refused seek leaves it alone. From 70, an offset of -71 would land at -1 and is refused, so
    // the next row still sees 70. An origin outside the enumeration counts from the start.
    const SeekCase seeks[] = {
        {10, kFileOriginEnd, true, 90},           {101, kFileOriginBegin, false, 90},
        {100, kFileOriginBegin, true, 100},       {-30, kFileOriginCurrent, true, 70},
        {-71, kFileOriginCurrent, false, 70},     {-1, kFileOriginEnd, false, 70},
        {5, static_cast<FileOrigin>(9), true, 5},
    };
    MemoryFile reader(kMemFile, data, kFilePermissionRead);
    for (const SeekCase& c : seeks)
    {
        EXPECT_EQ(reader.Seek(c.offset, c.origin), c.ok) << c.offset << "/" << c.origin;
        EXPECT_EQ(reader.GetPosition(), c.position) << c.offset << "/" << c.origin;
    }

    struct PermissionCase
    {
        FilePermission permission;
        bool reads;
        bool writes;
    };
    const PermissionCase permissions[] = {
        {kFilePermissionRead, true, false},
        {kFilePermissionWrite, false, true},
        {kFilePermissionReadWrite, true, true},
        {kFilePermissionAppend, false, true},
    };
    for (const PermissionCase& c : permissions)
    {
        MemoryFile file(kMemFile, data, c.permission);
        char buffer[4];
        uint64_t count = 0;
        EXPECT_EQ(file.ReadAt(0, 4, buffer, count), c.reads) << c.permission;
        EXPECT_EQ(file.WriteAt(0, 1, payload.data(), count), c.writes) << c.permission;
        // The length set equals the present size and the byte written above equals the one already
        // there, so the loop leaves the data unchanged for the checks that follow.
        EXPECT_EQ(file.SetLength(100), c.writes) << c.permission;
    }
    EXPECT_EQ(data->GetSize(), 100u);
    // One reference is the test's and one the reader's; the files of the loop gave theirs back
    // when they went out of scope.
    EXPECT_EQ(data->GetRefCount(), 2);

    char buffer[8];
    // Starting from 7 shows that a read at the end stores a count of zero and doesn't just leave
    // the variable alone.
    uint64_t count = 7;
    EXPECT_TRUE(reader.ReadAt(100, 8, buffer, count)); // at the end: true, nothing
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(reader.ReadAt(96, 8, buffer, count));
    EXPECT_EQ(count, 4u);
    // ReadAt moves the position too: the last seek left it at 5, and 96 plus the 4 bytes read
    // gives 100.
    EXPECT_EQ(reader.GetPosition(), 100u);
    EXPECT_TRUE(reader.Close());
    EXPECT_FALSE(reader.IsOpen());
    EXPECT_FALSE(reader.ReadAt(0, 1, buffer, count));
    EXPECT_FALSE(reader.Seek(0, kFileOriginBegin));
    EXPECT_EQ(reader.GetLength(), 0u);
    // Closing drops the reader's reference, which leaves only the test's.
    EXPECT_EQ(data->GetRefCount(), 1);
    data->ReleaseWithLabel(kMemFile);

    // Without data the file makes its own.
    MemoryFile own(kMemFile, nullptr, kFilePermissionReadWrite);
    EXPECT_TRUE(own.Write(6, "abcdef", count));
    EXPECT_EQ(own.GetLength(), 6u);
    EXPECT_EQ(own.GetPosition(), 6u);
}

TEST(MemoryFile, EntryOverACallersBuffer)
{
    char buffer[16] = "hello memory";
    FileSystemEntry entry = CreateMemoryFileEntry(kMemFile, kFilePermissionReadWrite, buffer, 12, false);
    // Without a handler or a path, the entry can't be looked up by name; it opens through the
    // accessor object it carries.
    EXPECT_EQ(entry.handler, nullptr);
    EXPECT_STREQ(entry.path, "");
    {
        FileAccessor accessor;
        ASSERT_TRUE(accessor.Open(entry, kFilePermissionReadWrite));
        EXPECT_EQ(accessor.GetLength(), 12u);
        char text[16] = {};
        uint64_t count = 0;
        ASSERT_TRUE(accessor.ReadAt(6, 6, text, count));
        EXPECT_STREQ(text, "memory");
        ASSERT_TRUE(accessor.WriteAt(0, 5, "HELLO", count));
        EXPECT_TRUE(accessor.Close());
        EXPECT_EQ(accessor.GetEntry().accessor, nullptr); // the adapter is gone
    }
    // The file worked directly on the caller's array, so the change is visible here after closing.
    EXPECT_EQ(std::string(buffer, 12), "HELLO memory");

    // Ownership taken: the buffer goes with the file.
    void* owned = KAVEL_MALLOC(kMemFile, 4);
    std::memcpy(owned, "mine", 4);
    FileSystemEntry ownedEntry = CreateMemoryFileEntry(kMemFile, kFilePermissionRead, owned, 4, true);
    FileAccessor reader;
    ASSERT_TRUE(reader.Open(ownedEntry, kFilePermissionRead));
    char text[5] = {};
    uint64_t count = 0;
    EXPECT_TRUE(reader.Read(4, text, count));
    EXPECT_STREQ(text, "mine");
}

// Each test gets a fresh ring of 4096-byte blocks. The destructor releases it, so a test that
// starts a writer thread has to join it before it ends.
class RingBufferTest : public ::testing::Test
{
protected:
    RingBufferTest() : ring(NewData<RingBufferMemoryFileData>(uint64_t(4096))) {}
    ~RingBufferTest() override { ring->ReleaseWithLabel(kMemFile); }
    RingBufferMemoryFileData* ring;
};

TEST_F(RingBufferTest, SequentialWritesReadsAndReleases)
{
    const std::string payload = Pattern(10000, 5);
    EXPECT_EQ(ring->Write(0, payload.size(), payload.data()), 10000u);
    EXPECT_EQ(ring->GetSize(), 10000u);
    EXPECT_TRUE(ReadAll(*ring, 0, 20000) == payload);
    EXPECT_EQ(ReadAll(*ring, 3000, 0), "");

    ring->ReleaseBefore(4096); // the first block ends exactly there: kept
    EXPECT_EQ(ring->GetDiscardedOffset(), 0u);
    ring->ReleaseBefore(4097);
    // The offset moves by whole blocks: asking for 4097 frees the block that ends at 4096 and
    // keeps the next one. The size stays the written end, not the amount still held.
    EXPECT_EQ(ring->GetDiscardedOffset(), 4096u);
    EXPECT_EQ(ring->GetSize(), 10000u);
    EXPECT_EQ(ReadAll(*ring, 100, 10), ""); // already released
    EXPECT_TRUE(ReadAll(*ring, 4096, 10000) == payload.substr(4096));

    // A released block is reused; a write below the discarded offset or past
    // the held end stops.
    EXPECT_EQ(ring->Write(10000, 5000, payload.data()), 5000u);
    EXPECT_EQ(ring->GetSize(), 15000u);
    EXPECT_EQ(ring->Write(100, 10, payload.data()), 0u);
    EXPECT_EQ(ring->Write(30000, 10, payload.data()), 0u);
    // Releasing past the written end keeps the block still being filled.
    ring->ReleaseBefore(1u << 30);
    EXPECT_EQ(ring->GetSize(), 15000u);
    // The end at 15000 lies in the block from 12288 to 16383, and that block alone may remain.
    EXPECT_LE(ring->GetHeldBytes(), 4096u);

    void* pointer = nullptr;
    EXPECT_FALSE(ring->Lock(pointer));
}

TEST_F(RingBufferTest, BlockingWriterWaitsUntilABlockIsReleased)
{
    const std::string payload = Pattern(8 * 4096, 6);
    ring->SetBlocking(true);
    // More than seven blocks held (28672 bytes): the next piece waits.
    ASSERT_EQ(ring->Write(0, 28673, payload.data()), 28673u);
    std::atomic<bool> done{false};
    std::thread writer(
        [&]
        {
            ring->Write(28673, 100, payload.data() + 28673);
            // Set only after Write returned, so false means the thread has not got past the write.
            done = true;
        });
    // Not a timing check: a correct writer can never be done here, however
    // slowly this runs.
    Thread::Sleep(0.05);
    EXPECT_FALSE(done.load());
    // Freeing the first block brings the held bytes from 28673 down to 24577, under the bound,
    // which wakes the writer.
    ring->ReleaseBefore(4097);
    writer.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(ring->GetSize(), 28773u);

    // Turning blocking off lets a waiting writer go on.
    ASSERT_GT(ring->GetHeldBytes(), 7u * 4096u - 4096u);
    // Held bytes go from 24677 to 28773, above 28672 again, so the next write at 32869 would have
    // to wait.
    ring->Write(28773, 4096, payload.data());
    std::thread second([&] { ring->Write(32869, 10, payload.data()); });
    // It doesn't matter whether the thread already waits or has yet to call Write: in both cases
    // it finishes and the join returns.
    ring->SetBlocking(false);
    second.join();
    EXPECT_EQ(ring->GetSize(), 32879u);
}
