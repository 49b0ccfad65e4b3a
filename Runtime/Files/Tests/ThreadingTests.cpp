/*
 * Runs mounting, path lookups, in-memory file data and whole memory files from several threads at
 * once and checks that the results stay consistent. File contents in the two data tests are
 * computed from the position, so a reader can verify whatever range it gets without sharing a
 * buffer with the writer. The worker threads note trouble in atomics or in a slot of their own,
 * and the test's own thread checks these after joining them.
 */
#include "Runtime/Files/FileAccessor.h"
#include "Runtime/Files/FileFunctions.h"
#include "Runtime/Files/LocalFileSystem.h"
#include "Runtime/Files/MemoryFileData.h"
#include "Runtime/Files/MemoryFileSystem.h"
#include "Runtime/Files/Tests/FileTestSupport.h"

#include <atomic>
#include <thread>

namespace
{
// The first term alone repeats after 256 bytes; the second adds 1 for each 512 bytes passed.
// Position 0 gives 0 and position 512 gives 1, so data taken from a wrong 4096-byte block does not
// match. The whole pattern repeats after 131072 bytes.
uint8_t ByteAt(uint64_t position)
{
    return static_cast<uint8_t>((position * 131 + (position >> 9)) & 0xFF);
}

std::vector<uint8_t> ExpectedBytes(uint64_t position, size_t count)
{
    std::vector<uint8_t> bytes(count);
    for (size_t i = 0; i < count; ++i)
        bytes[i] = ByteAt(position + i);
    return bytes;
}

// A count of 0 matches, so an empty read is not taken for an error.
bool Matches(const uint8_t* bytes, uint64_t position, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (bytes[i] != ByteAt(position + i))
            return false;
    }
    return true;
}
} // namespace

TEST(FileThreads, MountingRacesPathLookups)
{
    FileSystemScope scope;
    FileSystem& fileSystem = *GetFileSystem();
    StubHandler archive("archive", "res:");
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i)
    {
        readers.emplace_back(
            [&]
            {
                while (!stop.load())
                {
                    FileSystemHandler* handler = fileSystem.FindHandler("res:x");
                    // Either handler is a right answer, depending on whether the archive was
                    // mounted at the moment of the lookup. The entry below is judged separately,
                    // since the mount may change between the two.
                    if (handler != &archive && handler != fileSystem.GetLocalFileSystem())
                        ++wrong;
                    FileSystemEntry entry("res:y");
                    if (entry.handler != &archive && entry.handler != fileSystem.GetLocalFileSystem())
                        ++wrong;
                }
            });
    }
    for (int i = 0; i < 2000; ++i)
    {
        EXPECT_TRUE(fileSystem.MountHandler(&archive));
        EXPECT_TRUE(fileSystem.UnmountHandler(&archive));
    }
    // The readers loop until this is set, and they use the archive and the scope by reference, so
    // they must be joined before those go away.
    stop = true;
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FileThreads, MemoryDataReadWhileWritten)
{
    auto* data = KavelNew<MultiBlocksMemoryFileData>(kMemFile, kMemFile, uint64_t(8192));
    constexpr uint64_t kTotal = 1 << 20;
    std::atomic<bool> bad{false};
    std::thread writer(
        [&]
        {
            for (uint64_t position = 0; position < kTotal;)
            {
                // Piece sizes vary from 1000 to 3999: position 0 writes 1000 bytes, position 1000
                // writes 2000, position 3000 writes 1000 again. The last piece may run past
                // kTotal, which is why the size is checked with at least.
                const size_t piece = 1000 + position % 3000;
                const std::vector<uint8_t> bytes = ExpectedBytes(position, piece);
                data->Write(position, piece, bytes.data());
                position += piece;
            }
        });
    std::thread reader(
        [&]
        {
            std::vector<uint8_t> buffer(5000);
            uint64_t position = 0;
            while (position < kTotal)
            {
                // The reader may have caught up with the writer, so only the returned count is
                // checked and a count of 0 leads to another try at the same position.
                const uint64_t count = data->Read(position, buffer.size(), buffer.data());
                if (!Matches(buffer.data(), position, count))
                    bad = true;
                position += count;
                if (count == 0)
                    std::this_thread::yield();
            }
        });
    writer.join();
    reader.join();
    EXPECT_FALSE(bad.load());
    EXPECT_GE(data->GetSize(), kTotal);
    data->ReleaseWithLabel(kMemFile);
}

TEST(FileThreads, RingBufferProducerAndConsumer)
{
    auto* ring = KavelNew<RingBufferMemoryFileData>(kMemFile, kMemFile, uint64_t(4096));
    constexpr uint64_t kTotal = 3 << 20;
    // Switched on before the producer starts, since its check expects every Write to take the
    // whole piece, up to 9699 bytes.
    ring->SetBlocking(true);
    std::atomic<bool> bad{false};
    std::thread producer(
        [&]
        {
            for (uint64_t position = 0; position < kTotal;)
            {
                // Capped at what is left, so the pieces add up to exactly kTotal and the final
                // size can be compared for equality.
                const size_t piece = std::min<uint64_t>(700 + position % 9000, kTotal - position);
                const std::vector<uint8_t> bytes = ExpectedBytes(position, piece);
                if (ring->Write(position, piece, bytes.data()) != piece)
                    bad = true;
                position += piece;
            }
        });
    std::vector<uint8_t> buffer(6000);
    uint64_t position = 0;
    // Consuming happens on the test's own thread and the join comes after the loop; joined
    // earlier, a producer waiting for room would never finish.
    while (position < kTotal)
    {
        const uint64_t count = ring->Read(position, buffer.size(), buffer.data());
        if (!Matches(buffer.data(), position, count))
            bad = true;
        position += count;
        // Called after the bytes are checked, to give up the consumed range and make room for the
        // producer.
        ring->ReleaseBefore(position);
        if (count == 0)
            std::this_thread::yield();
    }
    producer.join();
    ring->SetBlocking(false);
    EXPECT_FALSE(bad.load());
    EXPECT_EQ(ring->GetSize(), kTotal);
    ring->ReleaseWithLabel(kMemFile);
}

TEST(FileThreads, MemoryFilesOpenedAndClosedFromSeveralThreads)
{
    FileSystemScope scope;
    MemoryFileSystem& memory = *GetFileSystem()->MountMemoryFileSystem();
    ASSERT_TRUE(WriteBytesToFile("shared", 6, "mem:/shared"));
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back(
            [&, t]
            {
                // Each thread rewrites a file of its own, so its final text is known: the last
                // round leaves 299.
                const std::string own = "mem:/own" + std::to_string(t);
                for (int i = 0; i < 300; ++i)
                {
                    std::string text;
                    if (!ReadStringFromFile(text, "mem:/shared") || text != "shared")
                        ++failures;
                    const std::string value = std::to_string(i);
                    if (!WriteBytesToFile(value.data(), value.size(), own.c_str()))
                        ++failures;
                    FileAccessor writer;
                    // All four threads append to this file, so an open may be refused while
                    // another holds it; that is not counted as a failure.
                    if (writer.OpenPath("mem:/contended", kFilePermissionAppend))
                    {
                        uint64_t count = 0;
                        writer.Write(1, "x", count);
                        writer.Close();
                    }
                }
            });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(failures.load(), 0);
    for (const char* path : {"mem:/shared", "mem:/own0", "mem:/own3", "mem:/contended"})
        EXPECT_EQ(memory.GetOpenState(path), MemoryFileNode::kNotOpen) << path;
    std::string text;
    ASSERT_TRUE(ReadStringFromFile(text, "mem:/own2"));
    EXPECT_EQ(text, "299");
}

TEST(FileThreads, HomeDirectoryIsLookedUpOnce)
{
    FileSystemScope scope;
    LocalFileSystemPosix local;
    // Sized before the threads start, so the elements do not move and each thread writes its own
    // without a lock.
    std::vector<std::string> results(4);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < results.size(); ++t)
        threads.emplace_back([&, t] { results[t] = local.ToAbsolute("~/x"); });
    for (std::thread& thread : threads)
        thread.join();
    for (const std::string& result : results)
        EXPECT_EQ(result, results[0]);
    EXPECT_NE(results[0], "~/x");
}
