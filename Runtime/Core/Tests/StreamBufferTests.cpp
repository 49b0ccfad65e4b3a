#include "Runtime/Core/Tests/JobTestSupport.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/Core/Utilities/Crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

namespace
{
class StreamBufferTest : public EngineThreadFixture
{
};

// Counts the times a side blocked, through its wait hook.
struct WaitRecord
{
    std::atomic<int> blocked{0};
    std::atomic<int> woke{0};

    static void Hook(void* self, bool waiting)
    {
        WaitRecord* record = static_cast<WaitRecord*>(self);
        (waiting ? record->blocked : record->woke).fetch_add(1);
    }
};

void WriteWords(ThreadedStreamBuffer& stream, uint32_t count, uint32_t first)
{
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(first + i));
}

void ExpectWords(ThreadedStreamBuffer& stream, uint32_t count, uint32_t first)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t value = 0;
        ASSERT_TRUE(stream.ReadValueType<uint32_t>(value));
        EXPECT_EQ(value, first + i);
    }
}
} // namespace

TEST_F(StreamBufferTest, DefaultStateAndCreation)
{
    ThreadedStreamBuffer stream;
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetBufferSize(), 0u);

    stream.Create(ThreadedStreamBuffer::kModeRing, 1000);
    ASSERT_NE(stream.GetBuffer(), nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(stream.GetBuffer()) % 64, 0u);
    EXPECT_EQ(stream.GetCurrentSize(), 1000u);
    EXPECT_EQ(stream.GetMaxDirectWriteSize(), 500u);

    stream.Destroy();
    EXPECT_EQ(stream.GetBuffer(), nullptr);
    EXPECT_EQ(stream.GetMode(), ThreadedStreamBuffer::kModeReadOnly);
    stream.Destroy();
    EXPECT_EQ(stream.GetBuffer(), nullptr);
}

TEST_F(StreamBufferTest, RingWrapsBothSidesAtTheSamePoint)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64);
    WriteWords(stream, 14, 100); // positions 0-56
    stream.WriteSubmitData();
    ExpectWords(stream, 14, 100);
    stream.ReadReleaseData();

    // 16 bytes at 56 pass the end: both sides continue at 0, a lap further on.
    void* written = stream.GetWritePointer(16);
    EXPECT_EQ(written, stream.GetBuffer());
    EXPECT_EQ(stream.GetWritePosition(), 16u);
    EXPECT_EQ(stream.GetWriteBase(), 64u);
    std::memcpy(written, "sixteen bytes!!", 16);
    stream.WriteSubmitData();

    const void* read = stream.GetReadPointer(16);
    EXPECT_EQ(read, stream.GetBuffer());
    EXPECT_EQ(stream.GetReadPosition(), 16u);
    EXPECT_EQ(stream.GetReadBase(), 64u);
    EXPECT_STREQ(static_cast<const char*>(read), "sixteen bytes!!");
}

TEST_F(StreamBufferTest, EightByteValuesAreAlignedTheSameOnBothSides)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64);
    ASSERT_TRUE(stream.WriteValueType<uint32_t>(7));
    ASSERT_TRUE(stream.WriteValueType<uint64_t>(0x1122334455667788ull));
    EXPECT_EQ(stream.GetWritePosition(), 16u);
    stream.WriteSubmitData();
    uint32_t small = 0;
    uint64_t large = 0;
    ASSERT_TRUE(stream.ReadValueType(small));
    ASSERT_TRUE(stream.ReadValueType(large));
    EXPECT_EQ(small, 7u);
    EXPECT_EQ(large, 0x1122334455667788ull);
    EXPECT_EQ(stream.GetReadPosition(), 16u);
}

TEST_F(StreamBufferTest, WriterBlocksOnlyUntilTheReaderReleasesSpace)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64);
    WaitRecord writer;
    stream.SetWriterWaitHook(&WaitRecord::Hook, &writer);

    // A full ring with no reader at all: every write fits, nothing waits.
    WriteWords(stream, 16, 0);
    stream.WriteSubmitData();
    EXPECT_EQ(writer.blocked.load(), 0);

    std::thread producer(
        [&]
        {
            WriteWords(stream, 4, 16);
            stream.WriteSubmitData();
        });
    SpinUntil(writer.blocked);
    ExpectWords(stream, 8, 0);
    stream.ReadReleaseData();
    producer.join();

    EXPECT_EQ(writer.blocked.load(), 1);
    EXPECT_EQ(writer.woke.load(), 1);
    ExpectWords(stream, 8, 8);
    ExpectWords(stream, 4, 16);
}

TEST_F(StreamBufferTest, ReaderBlocksUntilTheWriterSubmits)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256);
    WaitRecord reader;
    stream.SetReaderWaitHook(&WaitRecord::Hook, &reader);
    uint32_t value = 0;
    std::thread consumer([&] { stream.ReadValueType(value); });
    SpinUntil(reader.blocked);
    stream.WriteValueType<uint32_t>(42);
    stream.WriteSubmitData();
    consumer.join();
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(reader.woke.load(), 1);
}

TEST_F(StreamBufferTest, GrowableStreamGrowsByTheLargerOfRequestAndStep)
{
    struct Case
    {
        uint32_t initialSize;
        uint32_t filled;
        uint32_t write;
        uint32_t expectedSize;
    };
    const Case cases[] = {
        {0, 0, 4, 8192},            // the first write takes a growth step
        {8192, 8192, 20000, 28192}, // a large write grows by itself
        {8192, 8000, 400, 16384},   // a small overflow grows by a step
        {100, 100, 4, 8292},
    };
    for (const Case& c : cases)
    {
        ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, c.initialSize);
        if (c.filled > 0)
        {
            ASSERT_NE(stream.GetWritePointer(c.filled), nullptr);
        }
        char* at = static_cast<char*>(stream.GetWritePointer(c.write));
        ASSERT_NE(at, nullptr);
        std::memset(at, 0x5a, c.write);
        EXPECT_EQ(stream.GetBufferSize(), c.expectedSize) << c.initialSize << " + " << c.write;
        EXPECT_EQ(stream.GetCurrentSize(), c.filled + c.write);
    }
}

TEST_F(StreamBufferTest, StreamingSendsChunksEachFollowedByTheMarker)
{
    std::vector<uint8_t> payload(10000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i * 7 + 3);

    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 0);
    ASSERT_TRUE(stream.WriteStreamingData(payload.data(), 10000, 4, 4096));
    EXPECT_EQ(stream.GetCurrentSize(), 10016u);

    const char* bytes = stream.GetBuffer();
    auto word = [&](size_t offset)
    {
        uint32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    };
    EXPECT_EQ(word(0), 10000u);
    size_t offset = 4;
    size_t consumed = 0;
    for (uint32_t chunk : {4096u, 4096u, 1808u})
    {
        EXPECT_EQ(std::memcmp(bytes + offset, payload.data() + consumed, chunk), 0);
        EXPECT_EQ(word(offset + chunk), 1234u);
        offset += chunk + 4;
        consumed += chunk;
    }

    std::vector<uint8_t> back(10000);
    ASSERT_TRUE(stream.ReadStreamingData(back.data(), 10000, 4, 4096));
    EXPECT_EQ(back, payload);

    // A null destination consumes the payload without copying it.
    ASSERT_TRUE(stream.WriteStreamingData(payload.data(), 10000, 4, 4096));
    ASSERT_TRUE(stream.WriteValueType<uint32_t>(99));
    stream.WriteSubmitData();
    ASSERT_TRUE(stream.ReadStreamingData(nullptr, 10000, 4, 4096));
    uint32_t after = 0;
    ASSERT_TRUE(stream.ReadValueType(after));
    EXPECT_EQ(after, 99u);
}

TEST_F(StreamBufferTest, ResetGrowableRewindsBothSides)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeGrowable, 64);
    WriteWords(stream, 3, 1);
    stream.WriteSubmitData();
    ExpectWords(stream, 3, 1);
    stream.ResetGrowable();
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
    EXPECT_EQ(stream.GetBufferSize(), 64u);
    WriteWords(stream, 2, 50);
    stream.WriteSubmitData();
    ExpectWords(stream, 2, 50);
}

TEST_F(StreamBufferTest, ReadOnlyStreamReadsAForeignBuffer)
{
    const uint32_t words[] = {5, 6, 7};
    ThreadedStreamBuffer stream;
    stream.CreateReadOnly(words, sizeof(words));
    EXPECT_EQ(stream.GetCurrentSize(), 12u);
    ExpectWords(stream, 3, 5);
    stream.Destroy(); // the buffer is not the stream's to free
    EXPECT_EQ(words[2], 7u);
}

TEST_F(StreamBufferTest, ReservationsThatCanNeverBeSatisfiedFailWithAnError)
{
    LogCapture log;
    {
        // Larger than the ring: waiting would deadlock both sides.
        ThreadedStreamBuffer ring(ThreadedStreamBuffer::kModeRing, 64);
        EXPECT_EQ(ring.GetWritePointer(68), nullptr);
        EXPECT_EQ(ring.GetWritePosition(), 0u);
        EXPECT_EQ(ring.GetReadPointer(68), nullptr);
        EXPECT_NE(ring.GetWritePointer(64), nullptr);
    }
    EXPECT_EQ(log.Count("can never fit in a ring of 64 bytes"), 2);

    const uint32_t words[] = {1, 2};
    ThreadedStreamBuffer readOnly;
    readOnly.CreateReadOnly(words, sizeof(words));
    uint32_t first = 0;
    uint64_t pastTheEnd = 0;
    EXPECT_TRUE(readOnly.ReadValueType(first));
    EXPECT_FALSE(readOnly.ReadValueType(pastTheEnd)); // at 8, after alignment
    EXPECT_TRUE(log.Contains("passes the end of the data"));
    EXPECT_EQ(readOnly.GetWritePointer(4), nullptr);
    EXPECT_TRUE(log.Contains("cannot write into a read-only stream"));

    ThreadedStreamBuffer growable(ThreadedStreamBuffer::kModeGrowable, 64);
    uint32_t nothing = 0;
    EXPECT_FALSE(growable.ReadValueType(nothing));
}

TEST_F(StreamBufferTest, StreamingChunksLargerThanTheRingAreCut)
{
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 256);
    EXPECT_EQ(stream.GetStreamingChunkSize(4, 4096), 120u);
    EXPECT_EQ(stream.GetStreamingChunkSize(16, 4096), 112u);
    EXPECT_EQ(stream.GetStreamingChunkSize(4, 64), 64u);

    std::vector<uint8_t> payload(5000);
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = static_cast<uint8_t>(i ^ (i >> 8));
    std::vector<uint8_t> back(payload.size());
    std::thread consumer([&] { stream.ReadStreamingData(back.data(), 5000, 16, 4096); });
    EXPECT_TRUE(stream.WriteStreamingData(payload.data(), 5000, 16, 4096));
    consumer.join();
    EXPECT_EQ(back, payload);
}

// One writer and one reader through a small ring: records of random sizes
// and alignments, wraps, streamed payloads larger than the ring, and pauses
// that make each side sleep on its semaphore now and then; checked by CRC and
// by the order of the sequence numbers.
TEST_F(StreamBufferTest, StressOneWriterOneReader)
{
    constexpr uint32_t kRingSize = 1024;
    constexpr int kRecords = 20000;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kRingSize);
    StressBudget budget(1500);
    std::atomic<int> produced{0};

    uint32_t writerCrc = CrcBegin();
    uint32_t readerCrc = CrcBegin();
    int orderErrors = 0;
    int readFailures = 0;
    int consumed = 0;

    std::thread consumer(
        [&]
        {
            std::vector<uint8_t> scratch;
            for (int record = 0;; ++record)
            {
                uint32_t header[2];
                if (!stream.ReadValueType(header[0]) || !stream.ReadValueType(header[1]))
                {
                    ++readFailures;
                    return;
                }
                if (header[0] == UINT32_MAX)
                    return;
                if (header[0] != static_cast<uint32_t>(record))
                    ++orderErrors;
                const uint32_t size = header[1] & 0xffffff;
                const uint32_t kind = header[1] >> 24;
                scratch.resize(size);
                bool ok = true;
                if (kind == 2)
                {
                    ok = stream.ReadStreamingData(scratch.data(), size, 8, 4096);
                }
                else if (kind == 1)
                {
                    uint64_t value = 0;
                    ok = stream.ReadValueType(value);
                    std::memcpy(scratch.data(), &value, 8);
                }
                else if (const void* at = stream.GetReadPointer(size))
                {
                    std::memcpy(scratch.data(), at, size);
                }
                else
                {
                    ok = false;
                }
                if (!ok)
                {
                    ++readFailures;
                    return;
                }
                readerCrc = CrcUpdate(readerCrc, scratch.data(), size);
                ++consumed;
                stream.ReadReleaseData();
                // Now and then the reader falls behind, so the writer fills the
                // ring and goes to sleep.
                if (record % 257 == 0)
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
            }
        });

    std::mt19937 random(1234);
    std::vector<uint8_t> data;
    for (int record = 0; record < kRecords && !budget.Expired(); ++record)
    {
        const int roll = static_cast<int>(random() % 100);
        const uint32_t kind = roll < 5 ? 2 : (roll < 25 ? 1 : 0);
        const uint32_t size = kind == 2 ? 512 + random() % 3000 : (kind == 1 ? 8 : 1 + random() % 300);
        data.resize(size);
        for (uint8_t& b : data)
            b = static_cast<uint8_t>(random());
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(static_cast<uint32_t>(record)));
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(size | (kind << 24)));
        if (kind == 2)
        {
            ASSERT_TRUE(stream.WriteStreamingData(data.data(), size, 8, 4096));
        }
        else if (kind == 1)
        {
            uint64_t value;
            std::memcpy(&value, data.data(), 8);
            ASSERT_TRUE(stream.WriteValueType(value));
        }
        else
        {
            void* at = stream.GetWritePointer(size);
            ASSERT_NE(at, nullptr);
            std::memcpy(at, data.data(), size);
        }
        writerCrc = CrcUpdate(writerCrc, data.data(), size);
        produced.fetch_add(1);
        if (record % 2 == 0)
            stream.WriteSubmitData();
        // And the writer pauses, so the reader runs dry and sleeps.
        if (record % 331 == 0)
            std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    stream.WriteValueType<uint32_t>(UINT32_MAX);
    stream.WriteValueType<uint32_t>(0);
    stream.WriteSubmitData();
    consumer.join();

    EXPECT_EQ(readFailures, 0);
    EXPECT_EQ(orderErrors, 0);
    EXPECT_EQ(consumed, produced.load());
    EXPECT_GT(consumed, 100);
    EXPECT_EQ(CrcFinish(readerCrc), CrcFinish(writerCrc));
}

// Long runs without any publication on a 4 KiB ring: the writer submits only
// at the very end and the reader hands nothing back on its own. Both sides
// sleep with the ring full of unpublished bytes, so each must publish what it
// safely can before it sleeps, or neither ever wakes.
TEST_F(StreamBufferTest, SidesPublishBeforeSleepingSoLongUnpublishedRunsFlow)
{
    DeadlockWatchdog watchdog;
    constexpr uint32_t kRingSize = 4096;
    constexpr uint32_t kCommands = 6000; // three words each: over 17 laps
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, kRingSize);
    WaitRecord writerWaits;
    WaitRecord readerWaits;
    stream.SetWriterWaitHook(&WaitRecord::Hook, &writerWaits);
    stream.SetReaderWaitHook(&WaitRecord::Hook, &readerWaits);

    uint32_t mismatches = 0;
    std::thread consumer(
        [&]
        {
            for (uint32_t i = 0; i < kCommands; ++i)
            {
                // No byte of the commands before this one is in use any more.
                stream.SetReadReleasePoint();
                uint32_t id = 0;
                uint64_t field = 0;
                if (!stream.ReadValueType(id) || !stream.ReadValueType(field))
                    return;
                mismatches += (id != i || field != uint64_t{i} * 3) ? 1 : 0;
            }
        });
    for (uint32_t i = 0; i < kCommands; ++i)
    {
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(i));
        ASSERT_TRUE(stream.WriteValueType<uint64_t>(uint64_t{i} * 3));
    }
    stream.WriteSubmitData();
    consumer.join();

    EXPECT_EQ(mismatches, 0u);
    EXPECT_GT(writerWaits.blocked.load(), 0);
    EXPECT_EQ(stream.GetReadBase() + stream.GetReadPosition(), stream.GetWriteBase() + stream.GetWritePosition());
}

// The chunks of a streamed payload are published without a full barrier, so a
// reader that goes to sleep while they arrive must still be woken by the end
// of the payload. The writer pauses for random times before each payload, so
// that the reader is now spinning, now asleep when the chunks come, and then
// waits for the reader without publishing anything more: a lost wake-up
// leaves both waiting.
TEST_F(StreamBufferTest, ReaderAsleepWhileChunksArriveIsWokenByThePayload)
{
    DeadlockWatchdog watchdog;
    constexpr uint32_t kPayloadSize = 3 * 4096 + 100;
    constexpr int kRounds = 200;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 64u << 10);
    WaitRecord readerWaits;
    stream.SetReaderWaitHook(&WaitRecord::Hook, &readerWaits);
    StressBudget budget(1000);
    std::atomic<int> roundsRead{0};
    int mismatches = 0;

    std::thread consumer(
        [&]
        {
            std::vector<uint8_t> back(kPayloadSize);
            for (int round = 0;; ++round)
            {
                uint32_t more = 0;
                if (!stream.ReadValueType(more) || more == 0)
                    return;
                if (!stream.ReadStreamingData(back.data(), kPayloadSize, 4, 4096))
                    return;
                for (uint32_t i = 0; i < kPayloadSize; ++i)
                    mismatches += back[i] != static_cast<uint8_t>(i + round) ? 1 : 0;
                stream.ReadReleaseData();
                roundsRead.store(round + 1);
            }
        });

    std::mt19937 random(55);
    std::vector<uint8_t> payload(kPayloadSize);
    int rounds = 0;
    for (; rounds < kRounds && !budget.Expired(); ++rounds)
    {
        for (uint32_t i = 0; i < kPayloadSize; ++i)
            payload[i] = static_cast<uint8_t>(i + rounds);
        // Every fourth pause outlasts the reader's spin even in a sanitizer build.
        const uint32_t pause = random() % 4 == 0 ? 5000 : random() % 500;
        std::this_thread::sleep_for(std::chrono::microseconds(pause));
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(1));
        ASSERT_TRUE(stream.WriteStreamingData(payload.data(), kPayloadSize, 4, 4096));
        while (roundsRead.load() != rounds + 1)
            std::this_thread::yield();
    }
    stream.WriteValueType<uint32_t>(0);
    stream.WriteSubmitData();
    consumer.join();

    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(rounds, 10);
    EXPECT_GT(readerWaits.blocked.load(), 0);
}

// A publication fences only the compiler; the side that goes to sleep makes
// every thread of the process pass a barrier instead. Single values pass
// through a ring that two of them fill, with pauses close to the time a side
// spins before it sleeps, so that publications keep meeting a side that is
// just going to sleep: the reader waiting for data, the writer for space. A
// lost wake-up leaves both waiting, and the watchdog ends the run.
TEST_F(StreamBufferTest, NoWakeUpIsLostWhenASideSleepsJustAsTheOtherPublishes)
{
    using Clock = std::chrono::steady_clock;
    DeadlockWatchdog watchdog;
    ThreadedStreamBuffer stream(ThreadedStreamBuffer::kModeRing, 8);

    // How long a side spins before it sleeps in this build: the reader's time
    // from asking for a value that is not there to its sleep.
    std::atomic<Clock::rep> slept{0};
    stream.SetReaderWaitHook(
        [](void* at, bool waiting)
        {
            if (waiting)
                static_cast<std::atomic<Clock::rep>*>(at)->store(Clock::now().time_since_epoch().count());
        },
        &slept);
    const Clock::rep asked = Clock::now().time_since_epoch().count();
    std::thread calibration([&] { ExpectWords(stream, 1, 0); });
    while (slept.load() == 0)
        std::this_thread::yield();
    WriteWords(stream, 1, 0);
    stream.WriteSubmitData();
    calibration.join();
    stream.ReadReleaseData();
    const Clock::duration spin =
        std::max(Clock::duration(slept.load() - asked), Clock::duration(std::chrono::microseconds(1)));

    WaitRecord readerWaits;
    WaitRecord writerWaits;
    stream.SetReaderWaitHook(&WaitRecord::Hook, &readerWaits);
    stream.SetWriterWaitHook(&WaitRecord::Hook, &writerWaits);
    // No pause, or one of 80 to 120 per cent of the spin.
    auto pause = [spin](std::mt19937& random)
    {
        if (random() % 2 == 0)
            return;
        const Clock::time_point until = Clock::now() + spin * (80 + int(random() % 41)) / 100;
        while (Clock::now() < until)
        {
        }
    };
    uint32_t mismatches = 0;
    uint32_t received = 0;
    std::thread consumer(
        [&]
        {
            std::mt19937 random(7);
            for (uint32_t expected = 1;; ++expected)
            {
                uint32_t value = 0;
                if (!stream.ReadValueType(value) || value == UINT32_MAX)
                    return;
                mismatches += value != expected ? 1 : 0;
                ++received;
                pause(random);
                stream.ReadReleaseData();
            }
        });
    std::mt19937 random(8);
    StressBudget budget(1500);
    uint32_t sent = 0;
    while (!budget.Expired() || sent < 100)
    {
        pause(random);
        ASSERT_TRUE(stream.WriteValueType<uint32_t>(++sent));
        stream.WriteSubmitData();
    }
    stream.WriteValueType<uint32_t>(UINT32_MAX);
    stream.WriteSubmitData();
    consumer.join();

    EXPECT_EQ(mismatches, 0u);
    EXPECT_EQ(received, sent);
    EXPECT_GT(readerWaits.blocked.load(), 0);
    EXPECT_GT(writerWaits.blocked.load(), 0);
}
