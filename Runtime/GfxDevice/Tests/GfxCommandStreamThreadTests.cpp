/*
 * Sends commands with random arguments from a writer thread to a reader on the test's thread,
 * through a ring much smaller than the data, and compares both ends item by item. Both sides walk
 * the same payload description: RandomWriter makes up the bytes and logs them, LoggingReader logs
 * what arrives. The writer's log belongs to its thread until the join, so the comparison waits for
 * that.
 */
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <vector>

namespace
{
using ItemLog = std::vector<std::vector<char>>;

// Writes a payload with random bytes; counts and flags stay small and byte
// sizes come from a list that crosses the inline and streaming thresholds.
class RandomWriter : public GfxItemVisitor
{
public:
    RandomWriter(GfxCommandWriter& writer, std::mt19937& random, ItemLog& log, std::deque<std::vector<char>>& kept)
        : m_Writer(writer), m_Random(random), m_Log(log), m_Kept(kept) {}
    const void* Fixed(GfxItemKind, uint32_t size, uint32_t alignment) override
    {
        // The walk has moved on, so the fields of the previous item are final and it can be logged
        // now.
        FlushPending();
        char* at = static_cast<char*>(m_Writer.Reserve(size, alignment));
        if (at == nullptr)
            return nullptr;
        for (uint32_t i = 0; i < size; ++i)
            at[i] = char(m_Random());
        m_Pending = at;
        m_PendingSize = size;
        return at;
    }
    void Steer(char variable, void* field, uint32_t width) override
    {
        // The ring has 4096 bytes, so a data block of 2048 is the largest that stays inline, 2049
        // is the smallest that is streamed, and 10000 does not even fit the ring at once. 3 and 10
        // need padding, and 0 gives an empty block.
        static const uint32_t kBlockSizes[] = {0, 3, 10, 2048, 2049, 10000};
        static const uint32_t kItemSizes[] = {0, 3, 10, 100};
        // Fields that are not named by a capital letter keep this value from 0 to 3.
        uint64_t value = m_Random() % 4;
        if (variable == 'S')
            value = kBlockSizes[m_Random() % 6];
        else if (variable >= 'A' && variable <= 'Z')
            value = kItemSizes[m_Random() % 4];
        std::memcpy(field, &value, width);
    }
    bool Block(GfxItemKind kind, uint32_t size, bool byPointer) override
    {
        // Keeps the log in stream order, and copies the pending item while its bytes are still in
        // place: once a streamed block is on its way, the reader may release them and the ring may
        // reuse the space.
        FlushPending();
        m_Kept.emplace_back(size);
        std::vector<char>& bytes = m_Kept.back();
        for (char& b : bytes)
            b = char(m_Random());
        m_Log.push_back(bytes);
        if (kind == GfxItemKind::Data)
            return m_Writer.WriteData(bytes.data(), size, byPointer);
        if (kind == GfxItemKind::Stream)
            return m_Writer.WriteStream(bytes.data(), size);
        return m_Writer.WriteBlob(bytes.data(), size);
    }
    // Fixed items are logged once their steered fields are final.
    void FlushPending()
    {
        if (m_Pending != nullptr)
            m_Log.emplace_back(m_Pending, m_Pending + m_PendingSize);
        m_Pending = nullptr;
    }

private:
    GfxCommandWriter& m_Writer;
    std::mt19937& m_Random;
    ItemLog& m_Log;
    // Owns the bytes of all blocks for the length of the test, because the stream may carry only
    // their address and the other thread follows it later.
    std::deque<std::vector<char>>& m_Kept;
    const char* m_Pending = nullptr;
    uint32_t m_PendingSize = 0;
};

class LoggingReader : public GfxItemVisitor
{
public:
    LoggingReader(GfxCommandReader& reader, ItemLog& log) : m_Reader(reader), m_Log(log) {}
    const void* Fixed(GfxItemKind, uint32_t size, uint32_t alignment) override
    {
        const char* at = static_cast<const char*>(m_Reader.Read(size, alignment));
        // A copy is needed, since the space in the ring may be overwritten after Release.
        if (at != nullptr)
            m_Log.emplace_back(at, at + size);
        return at;
    }
    bool Block(GfxItemKind kind, uint32_t size, bool byPointer) override
    {
        const char* at;
        if (kind == GfxItemKind::Data)
            at = static_cast<const char*>(m_Reader.ReadData(size, byPointer));
        else if (kind == GfxItemKind::Stream)
            at = static_cast<const char*>(m_Reader.ReadStream(size));
        else
            at = size != 0 ? static_cast<const char*>(m_Reader.Read(size, 4)) : nullptr;
        // Null is a failure only when bytes were expected. An empty block is logged as an empty
        // item, as the writer does, so both logs keep the same number of items.
        if (at == nullptr && size != 0)
            return false;
        m_Log.emplace_back(at, at + size);
        return true;
    }

private:
    GfxCommandReader& m_Reader;
    ItemLog& m_Log;
};
} // namespace

TEST(GfxCommandStreamThreads, EveryCommandRoundTripsThroughASmallRingWithRandomArguments)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 4096);
    int32_t count = 0;
    const GfxCommandInfo* table = GetGfxCommandTable(count);
    constexpr int kRounds = 20;

    std::vector<ItemLog> written;
    std::deque<std::vector<char>> kept;
    std::thread writerThread([&] {
        // A fixed seed makes a failing run draw the same arguments again.
        std::mt19937 random(47);
        GfxCommandWriter writer(stream, false);
        for (int round = 0; round < kRounds; ++round)
            for (int32_t i = 0; i < count; ++i)
            {
                // A schema that starts with this mark describes no payload that the visitors could
                // walk.
                if (table[i].schema[0] == '!')
                    continue;
                // The visitor keeps a reference to this new entry, which stays valid because the
                // vector does not grow again until the visitor is done.
                written.emplace_back();
                writer.WriteI32(table[i].id);
                RandomWriter visitor(writer, random, written.back(), kept);
                const bool ok = VisitGfxCommandPayload(table[i].id, visitor);
                // No further item follows to flush the last one, and after Publish the reader
                // could already release its bytes.
                visitor.FlushPending();
                writer.Publish();
                if (!ok)
                    ADD_FAILURE() << table[i].name;
            }
        writer.WriteI32(kGfxCmd_Quit);
        writer.Publish();
    });

    std::vector<ItemLog> read;
    std::vector<int32_t> ids;
    GfxCommandReader reader(stream, false);
    for (;;)
    {
        int32_t id = 0;
        ASSERT_TRUE(stream.ReadValueType(id));
        // Quit is also sent as an ordinary command in each round, so its id alone does not end the
        // loop; the number of commands read must match too. The count takes exactly one table
        // entry to be skipped by the writer, and must change if another one is.
        if (id == kGfxCmd_Quit && ids.size() == size_t(kRounds) * size_t(count - 1))
            break;
        ids.push_back(id);
        read.emplace_back();
        LoggingReader visitor(reader, read.back());
        ASSERT_TRUE(VisitGfxCommandPayload(id, visitor)) << id;
        // Hands the command's space back to the writer, which would otherwise be stuck once the
        // ring is full.
        reader.Release();
    }
    // Only after the join may this thread look at what the writer logged.
    writerThread.join();

    ASSERT_EQ(read.size(), written.size());
    for (size_t i = 0; i < read.size(); ++i)
        EXPECT_EQ(read[i], written[i]) << FindGfxCommand(ids[i])->name << " #" << i;
}
