#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

class Semaphore;

// A byte stream between exactly one writing thread and one reading thread.
// Both sides reserve space at their current position, copy, and publish their
// progress as a running total. In ring mode a side that finds no space
// (writer) or no data (reader) spins, then sleeps on its semaphore until the
// other side publishes. Writer and reader must make identical reservations
// (same sizes, same alignments, same order): that keeps the wrap points of the
// ring in step.
//
// A side about to sleep first publishes what it safely can, or a long run
// without publications would leave the writer waiting for space while the
// reader waits for data: the writer every item before the reservation it
// waits for (an item is complete once the next reservation begins), the
// reader everything before its last SetReadReleasePoint.
class ThreadedStreamBuffer
{
public:
    enum Mode : int32_t
    {
        kModeRing = 0,     // two threads; owns its buffer and two semaphores
        kModeReadOnly = 1, // reads a buffer owned by someone else
        kModeGrowable = 2, // one thread; owns its buffer and grows instead of waiting
    };

    static constexpr uint32_t kGrowthStep = 8192;
    static constexpr uint32_t kSpinCount = 10000;
    // Written after every chunk of a streamed payload.
    static constexpr uint32_t kStreamingMarker = 1234;

    // Called with true just before a side blocks and with false just after.
    using WaitHook = void (*)(void* userData, bool waiting);
    // Called while the reader finds no data; true restarts its spinning.
    using IdleHook = bool (*)(void* userData);

    ThreadedStreamBuffer();
    ThreadedStreamBuffer(Mode mode, uint32_t size);
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    void Create(Mode mode, uint32_t size);
    // Reads a buffer owned by the caller; all of it counts as written.
    void CreateReadOnly(const void* buffer, uint32_t size);
    // Frees what the stream owns and returns to the default state. Only while
    // neither side uses the stream.
    void Destroy();
    // Rewinds both sides of a growable stream, keeping its buffer.
    void ResetGrowable();

    Mode GetMode() const { return m_Mode; }
    // Growable: the bytes written so far; otherwise the buffer size.
    uint32_t GetCurrentSize() const;
    uint32_t GetBufferSize() const { return m_Size; }
    char* GetBuffer() const { return m_Buffer; }
    // Larger payloads go through WriteStreamingData.
    uint32_t GetMaxDirectWriteSize() const { return m_Size / 2; }

    // Reserves size bytes (alignment 8 for 8-byte values, otherwise 4) and
    // answers where to write them. Null, with an error logged, when the
    // reservation can never be satisfied: larger than the ring, or into a
    // read-only stream.
    void* GetWritePointer(uint32_t size, uint32_t alignment = 4)
    {
        // The common case inline: the reservation fits below the known limit.
        const uint32_t start = AlignReservation(m_Writer.position, alignment);
        const uint32_t end = start + PadReservation(size);
        if (end > m_Writer.limit || end < start || end < size)
            return GetWritePointerSlow(size, alignment);
        m_Writer.position = end;
        return m_Buffer + start;
    }
    // For writing several items with one check: true, with the current write
    // position, when maxSize bytes fit below the writer's limit, so that
    // nothing written there can wrap or wait; else the items go one by one.
    // The caller places the items from that position by the reservation rules
    // below, then moves the position past the last of them with EndWriteRun.
    bool BeginWriteRun(uint64_t maxSize, uint32_t& position) const
    {
        position = m_Writer.position;
        return position + maxSize <= m_Writer.limit;
    }
    void EndWriteRun(uint32_t position) { m_Writer.position = position; }
    // The reservation rules: 8-byte values at multiples of 8, everything else
    // at 4, sizes padded to multiples of 4 (so positions stay multiples of 4).
    static uint32_t AlignReservation(uint32_t position, uint32_t alignment)
    {
        if (alignment <= 4)
            return position;
        const uint32_t step = (alignment + 3) & ~3u;
        return (position + step - 1) / step * step;
    }
    static uint32_t PadReservation(uint32_t size) { return (size + 3) & ~3u; }
    // The reader's mirror of GetWritePointer. Null, with an error logged, when
    // the reservation can never be satisfied: larger than the ring, or past the
    // written data of a read-only or growable stream.
    const void* GetReadPointer(uint32_t size, uint32_t alignment = 4)
    {
        const uint32_t start = AlignReservation(m_Reader.position, alignment);
        const uint32_t end = start + PadReservation(size);
        if (end > m_Reader.limit || end < start || end < size)
            return GetReadPointerSlow(size, alignment);
        m_Reader.position = end;
        return m_Buffer + start;
    }

    // Writes a trivially copyable value at its reservation; false when it failed.
    template <class T> bool WriteValueType(const T& value)
    {
        void* at = GetWritePointer(sizeof(T), alignof(T) >= 8 ? 8 : 4);
        if (at == nullptr)
            return false;
        std::memcpy(at, &value, sizeof(T));
        return true;
    }
    // Reads the value that WriteValueType wrote; false (value untouched) when it failed.
    template <class T> bool ReadValueType(T& value)
    {
        const void* at = GetReadPointer(sizeof(T), alignof(T) >= 8 ? 8 : 4);
        if (at == nullptr)
            return false;
        std::memcpy(&value, at, sizeof(T));
        return true;
    }

    // Publishes everything written so far to the reader. Always inline: most
    // commands end with one, and it then publishes from the registers that
    // hold the command's end.
    [[gnu::always_inline]] void WriteSubmitData() { PublishWriterTotal(true); }
    // Hands everything read so far back to the writer.
    void ReadReleaseData();
    // Marks the current read position as one before which no byte is still in
    // use; the reader publishes up to it before it sleeps. Without a mark it
    // publishes nothing on its own.
    void SetReadReleasePoint() { m_Reader.releasePoint = m_Reader.base + m_Reader.position; }
    void SendWriteSignal();
    void SendReadSignal();

    // Sends a payload of any size in chunks that the reader consumes as they
    // arrive: the size, then per chunk the bytes and the marker, each submitted.
    // In ring mode the chunk size is capped (GetStreamingChunkSize) so that a
    // chunk and its marker always fit. False on failure.
    bool WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize);
    // The mirror of WriteStreamingData with the same arguments; a null
    // destination consumes the payload without copying it.
    bool ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize);

    void SetReaderWaitHook(WaitHook hook, void* userData);
    void SetWriterWaitHook(WaitHook hook, void* userData);
    void SetReaderIdleHook(IdleHook hook, void* userData);

    // Seconds each side has spent asleep.
    double GetReaderWaitTime() const { return m_ReaderWaitSeconds; }
    double GetWriterWaitTime() const { return m_WriterWaitSeconds; }
    // Only on the reading thread.
    void ResetReaderWaitTime() { m_ReaderWaitSeconds = 0.0; }

    // Where each side stands: position in the buffer, and base = bytes passed
    // over by completed laps.
    uint32_t GetWritePosition() const { return m_Writer.position; }
    uint32_t GetWriteBase() const { return m_Writer.base; }
    uint32_t GetReadPosition() const { return m_Reader.position; }
    uint32_t GetReadBase() const { return m_Reader.base; }

    // The largest chunk WriteStreamingData sends with this alignment and request.
    uint32_t GetStreamingChunkSize(uint32_t alignment, uint32_t chunkSize) const;

private:
    struct SideState
    {
        uint32_t position;
        uint32_t limit;
        uint32_t base;
        // Reader: total up to which it may publish before sleeping.
        uint32_t releasePoint;
    };

    void* GetWritePointerSlow(uint32_t size, uint32_t alignment);
    const void* GetReadPointerSlow(uint32_t size, uint32_t alignment);
    // Publishes a chunk of a streamed payload and wakes a sleeping reader.
    void PublishStreamedChunk();
    // The writer's publication; how it pairs with a sleeping reader is told
    // beside WakeReader.
    [[gnu::always_inline]] void PublishWriterTotal(bool fenceWithoutProcessBarrier)
    {
        m_WriterTotal.store(m_Writer.base + m_Writer.position, std::memory_order_release);
        if (m_ProcessBarrier)
            std::atomic_signal_fence(std::memory_order_seq_cst);
        else if (fenceWithoutProcessBarrier)
            std::atomic_thread_fence(std::memory_order_seq_cst);
        // Read before it is exchanged: a compare-and-swap would take the
        // header's cache line from the other side at every publication.
        if (m_ReaderWaiting.load(std::memory_order_relaxed) == 1)
            WakeReader();
    }
    // Exchange the waiting flag and signal the sleeper, once per announcement.
    void WakeReader();
    void WakeWriter();
    void SetDefaults();
    void ReleaseResources();
    void HandleWriteOverflow(uint32_t& start, uint32_t& end);
    void HandleReadOverflow(uint32_t& start, uint32_t& end);
    bool ReservationFits(uint32_t start, uint32_t end, bool writer) const;
    uint32_t ComputeWriteLimit(uint32_t readerTotal) const;
    uint32_t ComputeReadLimit(uint32_t writerTotal) const;
    void BlockWriter(uint32_t readerTotalSeen, uint32_t completeTotal);
    void BlockReader(uint32_t writerTotalSeen);
    // Stores total into published when it lies ahead; true if it did.
    static bool PublishAhead(std::atomic<uint32_t>& published, uint32_t total);

    // The groups that the two threads touch sit on separate cache lines.
    // Header: set up before the threads start, read by both.
    alignas(64) Mode m_Mode;
    char* m_Buffer;
    uint32_t m_Size;
    uint32_t m_GrowthStep;
    uint32_t m_SpinCount;
    Semaphore* m_WriterSemaphore;
    Semaphore* m_ReaderSemaphore;
    // A ring whose sleeping side issues the process-wide barrier, so that
    // publications need no fence (see WakeReader).
    bool m_ProcessBarrier;
    std::atomic<int32_t> m_WriterWaiting;
    std::atomic<int32_t> m_ReaderWaiting;
    double m_ReaderWaitSeconds;
    double m_WriterWaitSeconds;

    // Bytes consumed since creation.
    alignas(128) std::atomic<uint32_t> m_ReaderTotal;
    // Bytes submitted since creation.
    alignas(64) std::atomic<uint32_t> m_WriterTotal;
    alignas(64) SideState m_Reader;
    alignas(64) SideState m_Writer;

    alignas(64) WaitHook m_ReaderWaitHook;
    void* m_ReaderWaitHookData;
    WaitHook m_WriterWaitHook;
    void* m_WriterWaitHookData;
    IdleHook m_ReaderIdleHook;
    void* m_ReaderIdleHookData;
};
