#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"

#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/Semaphore.h"
#include "Runtime/Core/Threads/SpinWaitPause.h"

#include <algorithm>
#include <chrono>

#if defined(__linux__)
#include <linux/membarrier.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace
{
constexpr uint32_t kRecordAlignment = 4;

uint32_t AlignUp(uint32_t value, uint32_t alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

// Reservation alignment: 8-byte values at 8, everything else at 4 (positions
// are always multiples of 4, so that is where they stand).
uint32_t ReservationAlignment(uint32_t alignment)
{
    return alignment > kRecordAlignment ? AlignUp(alignment, kRecordAlignment) : kRecordAlignment;
}

void LogStreamError(int line, const std::string& text)
{
    LogMessage(text.c_str(), 0, "", line, kLogModeAssert);
}

// Waits are timed with the monotonic clock, in nanoseconds.
uint64_t SteadyClockNanoseconds()
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

double WaitSeconds(uint64_t startNanoseconds)
{
    // The total is kept through single precision, as the time is only a statistic.
    return static_cast<float>(static_cast<double>(SteadyClockNanoseconds() - startNanoseconds) * 1e-9);
}

// Whether the process may use the expedited process-wide barrier; registered
// once, on the first ring.
bool RegisterProcessBarrier()
{
#if defined(__linux__) && defined(__NR_membarrier)
    static const bool registered = []
    {
        const long commands = syscall(__NR_membarrier, MEMBARRIER_CMD_QUERY, 0, 0);
        return commands > 0 && (commands & MEMBARRIER_CMD_PRIVATE_EXPEDITED) != 0 &&
               syscall(__NR_membarrier, MEMBARRIER_CMD_REGISTER_PRIVATE_EXPEDITED, 0, 0) == 0;
    }();
    return registered;
#else
    return false;
#endif
}

// Makes every running thread of the process pass a full memory barrier
// before it returns. Only once RegisterProcessBarrier answered true, after
// which the call cannot fail.
void ProcessBarrier()
{
#if defined(__linux__) && defined(__NR_membarrier)
    syscall(__NR_membarrier, MEMBARRIER_CMD_PRIVATE_EXPEDITED, 0, 0);
#endif
}
} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer()
{
    SetDefaults();
}

ThreadedStreamBuffer::ThreadedStreamBuffer(Mode mode, uint32_t size)
{
    SetDefaults();
    Create(mode, size);
}

ThreadedStreamBuffer::~ThreadedStreamBuffer()
{
    Destroy();
}

void ThreadedStreamBuffer::SetDefaults()
{
    m_Mode = kModeReadOnly;
    m_Buffer = nullptr;
    m_Size = 0;
    m_GrowthStep = kGrowthStep;
    m_SpinCount = kSpinCount;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
    m_ProcessBarrier = false;
    m_WriterWaiting.store(0);
    m_ReaderWaiting.store(0);
    m_ReaderWaitSeconds = 0.0;
    m_WriterWaitSeconds = 0.0;
    m_ReaderTotal.store(0);
    m_WriterTotal.store(0);
    m_Reader = SideState{0, 0, 0, 0};
    m_Writer = SideState{0, 0, 0, 0};
    m_ReaderWaitHook = nullptr;
    m_ReaderWaitHookData = nullptr;
    m_WriterWaitHook = nullptr;
    m_WriterWaitHookData = nullptr;
    m_ReaderIdleHook = nullptr;
    m_ReaderIdleHookData = nullptr;
}

void ThreadedStreamBuffer::ReleaseResources()
{
    if (m_Buffer != nullptr && m_Mode != kModeReadOnly)
        FreeWithLabel(m_Buffer, kMemUtility);
    m_Buffer = nullptr;
    m_Size = 0;
    // The semaphores exist in ring mode even when no buffer could be made.
    delete m_WriterSemaphore;
    delete m_ReaderSemaphore;
    m_WriterSemaphore = nullptr;
    m_ReaderSemaphore = nullptr;
}

void ThreadedStreamBuffer::Create(Mode mode, uint32_t size)
{
    // A stream created twice would otherwise leak what it owned; its hooks stay.
    ReleaseResources();
    m_Mode = mode;
    if (size > 0)
        m_Buffer = static_cast<char*>(MallocWithLabel(size, 64, kMemUtility, kAllocateOptionNone, "", __LINE__));
    m_Size = m_Buffer ? size : 0;
    m_Writer = SideState{0, m_Size, 0, 0};
    m_Reader = SideState{0, 0, 0, 0};
    m_ReaderTotal.store(0);
    m_WriterTotal.store(0);
    m_ProcessBarrier = false;
    if (mode == kModeRing)
    {
        m_WriterSemaphore = new Semaphore();
        m_ReaderSemaphore = new Semaphore();
        m_ProcessBarrier = RegisterProcessBarrier();
    }
}

void ThreadedStreamBuffer::CreateReadOnly(const void* buffer, uint32_t size)
{
    ReleaseResources();
    m_Mode = kModeReadOnly;
    m_Buffer = static_cast<char*>(const_cast<void*>(buffer));
    m_Size = size;
    m_Reader = SideState{0, size, 0, 0};
    m_Writer = SideState{0, 0, 0, 0};
    m_WriterTotal.store(size);
    m_ReaderTotal.store(0);
}

void ThreadedStreamBuffer::Destroy()
{
    ReleaseResources();
    SetDefaults();
}

void ThreadedStreamBuffer::ResetGrowable()
{
    m_Reader = SideState{0, 0, 0, 0};
    m_Writer = SideState{0, m_Size, 0, 0};
    // A total is base + position: with both rewound there is nothing to read
    // until the writer submits again.
    m_WriterTotal.store(0);
    m_ReaderTotal.store(0);
}

uint32_t ThreadedStreamBuffer::GetCurrentSize() const
{
    return m_Mode == kModeGrowable ? m_Writer.position : m_Size;
}

void ThreadedStreamBuffer::SetReaderWaitHook(WaitHook hook, void* userData)
{
    m_ReaderWaitHook = hook;
    m_ReaderWaitHookData = userData;
}

void ThreadedStreamBuffer::SetWriterWaitHook(WaitHook hook, void* userData)
{
    m_WriterWaitHook = hook;
    m_WriterWaitHookData = userData;
}

void ThreadedStreamBuffer::SetReaderIdleHook(IdleHook hook, void* userData)
{
    m_ReaderIdleHook = hook;
    m_ReaderIdleHookData = userData;
}

void* ThreadedStreamBuffer::GetWritePointerSlow(uint32_t size, uint32_t alignment)
{
    uint32_t start = AlignReservation(m_Writer.position, alignment);
    uint32_t end = start + PadReservation(size);
    if (end < start)
    {
        LogStreamError(__LINE__, FormatString("ThreadedStreamBuffer: a write of %u bytes overflows the stream", size));
        return nullptr;
    }
    if (end > m_Writer.limit)
    {
        HandleWriteOverflow(start, end);
        if (end > m_Writer.limit)
            return nullptr;
    }
    m_Writer.position = end;
    return m_Buffer + start;
}

const void* ThreadedStreamBuffer::GetReadPointerSlow(uint32_t size, uint32_t alignment)
{
    uint32_t start = AlignReservation(m_Reader.position, alignment);
    uint32_t end = start + PadReservation(size);
    if (end < start)
    {
        LogStreamError(__LINE__, FormatString("ThreadedStreamBuffer: a read of %u bytes overflows the stream", size));
        return nullptr;
    }
    if (end > m_Reader.limit)
    {
        HandleReadOverflow(start, end);
        if (end > m_Reader.limit)
            return nullptr;
    }
    m_Reader.position = end;
    return m_Buffer + start;
}

void ThreadedStreamBuffer::PublishStreamedChunk()
{
    // Without the process-wide barrier the chunks are published with release
    // ordering alone: a full barrier would stall the copy into the ring at
    // every chunk until all of its stores had left the core. It is left to the
    // payload's last publication, which is what keeps a sleeping reader from
    // being missed. A reader that announces its sleep while a chunk is
    // published is seen by a later check, at the latest by that last one.
    PublishWriterTotal(false);
}

void ThreadedStreamBuffer::ReadReleaseData()
{
    m_ReaderTotal.store(m_Reader.base + m_Reader.position, std::memory_order_release);
    if (m_ProcessBarrier)
        std::atomic_signal_fence(std::memory_order_seq_cst);
    else
        std::atomic_thread_fence(std::memory_order_seq_cst);
    if (m_WriterWaiting.load(std::memory_order_relaxed) == 1)
        WakeWriter();
}

void ThreadedStreamBuffer::SendWriteSignal()
{
    // Only a side that announced it sleeps is signalled, once per announcement.
    if (m_ReaderWaiting.load(std::memory_order_seq_cst) == 1)
        WakeReader();
}

void ThreadedStreamBuffer::SendReadSignal()
{
    if (m_WriterWaiting.load(std::memory_order_seq_cst) == 1)
        WakeWriter();
}

// Waking a side that sleeps is a Dekker pattern: the publishing side stores
// its total, then reads the other side's waiting flag; the side going to sleep
// stores its flag, then reads the total. Each side needs a store-load barrier
// between the two, or both may read the old value and the sleeper is never
// woken. Publications come with almost every command, sleeps are rare; so
// where the process-wide barrier exists, the sleeper pays for both sides: the
// publisher keeps the store and the load in program order (a compiler
// barrier), and the sleeper, between its flag and its last look at the total,
// makes every running thread of the process pass a full barrier. If the
// publisher's load of the flag came after that barrier, it sees the flag,
// which was stored before the barrier began. If it came before, its store
// (earlier in program order) was made visible by the barrier, and the
// sleeper's last look sees the total. A thread not running at the time has
// passed the full barrier of a context switch. Without the process-wide
// barrier the publisher fences itself.
void ThreadedStreamBuffer::WakeReader()
{
    int32_t expected = 1;
    if (m_ReaderWaiting.compare_exchange_strong(expected, 0))
        m_ReaderSemaphore->Signal();
}

void ThreadedStreamBuffer::WakeWriter()
{
    int32_t expected = 1;
    if (m_WriterWaiting.compare_exchange_strong(expected, 0))
        m_WriterSemaphore->Signal();
}

uint32_t ThreadedStreamBuffer::ComputeWriteLimit(uint32_t readerTotal) const
{
    const int64_t free = static_cast<int64_t>(m_Size) + static_cast<int32_t>(readerTotal - m_Writer.base);
    return static_cast<uint32_t>(std::clamp<int64_t>(free, 0, m_Size));
}

uint32_t ThreadedStreamBuffer::ComputeReadLimit(uint32_t writerTotal) const
{
    const int64_t available = static_cast<int32_t>(writerTotal - m_Reader.base);
    return static_cast<uint32_t>(std::clamp<int64_t>(available, 0, m_Size));
}

void ThreadedStreamBuffer::HandleWriteOverflow(uint32_t& start, uint32_t& end)
{
    if (m_Mode == kModeGrowable)
    {
        // Grows by the reservation or the growth step, whichever is larger, and
        // always at least to the reservation's end.
        uint64_t grow = std::max(end - start, m_GrowthStep);
        if (m_Size + grow < end)
            grow = end - m_Size;
        const uint64_t newSize = m_Size + grow;
        if (newSize > UINT32_MAX)
        {
            LogStreamError(__LINE__, FormatString("ThreadedStreamBuffer: a growable stream cannot grow past 4 GiB"));
            return;
        }
        char* grown =
            static_cast<char*>(ReallocWithLabel(m_Buffer, newSize, 16, kMemUtility, kAllocateOptionNone, "", __LINE__));
        if (grown == nullptr)
            return;
        m_Buffer = grown;
        m_Size = static_cast<uint32_t>(newSize);
        m_Writer.limit = m_Size;
        return;
    }
    if (m_Mode != kModeRing)
    {
        LogStreamError(__LINE__, "ThreadedStreamBuffer: cannot write into a read-only stream");
        return;
    }
    // Space for it would never come: waiting would deadlock both sides.
    if (end - start > m_Size)
    {
        LogStreamError(__LINE__,
                       FormatString("ThreadedStreamBuffer: a reservation of %u bytes can never fit in a ring of %u "
                                    "bytes; stream it with WriteStreamingData",
                                    end - start, m_Size));
        return;
    }
    // Everything before this reservation is complete and may be published.
    const uint32_t completeTotal = m_Writer.base + m_Writer.position;
    if (end > m_Size)
    {
        // Wrap to the start; the tail after the old position is skipped.
        end -= start;
        start = 0;
        m_Writer.position = 0;
        m_Writer.base += m_Size;
    }
    uint32_t readerTotal = m_ReaderTotal.load(std::memory_order_acquire);
    m_Writer.limit = ComputeWriteLimit(readerTotal);
    if (end > m_Writer.limit)
    {
        // A chunk publication does not fence: a reader that fell asleep just
        // then is woken here, or the space waited for would not come before
        // the writer itself slept.
        std::atomic_thread_fence(std::memory_order_seq_cst);
        SendWriteSignal();
    }
    uint32_t misses = 0;
    while (end > m_Writer.limit)
    {
        if (misses < m_SpinCount)
        {
            // Misses are not counted again after a sleep: from then on every miss sleeps.
            ++misses;
            SpinWaitPause();
        }
        else
        {
            BlockWriter(readerTotal, completeTotal);
        }
        readerTotal = m_ReaderTotal.load(std::memory_order_acquire);
        m_Writer.limit = ComputeWriteLimit(readerTotal);
    }
}

void ThreadedStreamBuffer::HandleReadOverflow(uint32_t& start, uint32_t& end)
{
    if (m_Mode != kModeRing)
    {
        // One thread, or a finished recording: nothing more can arrive.
        m_Reader.limit = ComputeReadLimit(m_WriterTotal.load(std::memory_order_acquire));
        if (end > m_Reader.limit)
            LogStreamError(__LINE__,
                           FormatString("ThreadedStreamBuffer: a read of %u bytes at %u passes the end of the data",
                                        end - start, start));
        return;
    }
    if (end - start > m_Size)
    {
        LogStreamError(__LINE__, FormatString("ThreadedStreamBuffer: a reservation of %u bytes can never fit in a "
                                              "ring of %u bytes; stream it with ReadStreamingData",
                                              end - start, m_Size));
        return;
    }
    if (end > m_Size)
    {
        // The writer wrapped at the same point.
        end -= start;
        start = 0;
        m_Reader.position = 0;
        m_Reader.base += m_Size;
    }
    uint32_t writerTotal = m_WriterTotal.load(std::memory_order_acquire);
    m_Reader.limit = ComputeReadLimit(writerTotal);
    uint32_t misses = 0;
    while (end > m_Reader.limit)
    {
        if (m_ReaderIdleHook != nullptr && m_ReaderIdleHook(m_ReaderIdleHookData))
            misses = 0;
        else
            SpinWaitPause();
        if (misses < m_SpinCount)
            ++misses;
        else
            BlockReader(writerTotal);
        writerTotal = m_WriterTotal.load(std::memory_order_acquire);
        m_Reader.limit = ComputeReadLimit(writerTotal);
    }
}

bool ThreadedStreamBuffer::PublishAhead(std::atomic<uint32_t>& published, uint32_t total)
{
    // Only the owning side stores its total, so the relaxed look is current.
    if (static_cast<int32_t>(total - published.load(std::memory_order_relaxed)) <= 0)
        return false;
    published.store(total, std::memory_order_seq_cst);
    return true;
}

void ThreadedStreamBuffer::BlockWriter(uint32_t readerTotalSeen, uint32_t completeTotal)
{
    // Published before announcing the sleep; the signal below wakes a reader
    // already asleep on it.
    PublishAhead(m_WriterTotal, completeTotal);
    m_WriterWaiting.fetch_add(1, std::memory_order_seq_cst);
    // The reader's release of space fences only the compiler (see WakeReader).
    if (m_ProcessBarrier)
        ProcessBarrier();
    // The reader published after the last look: make the coming wait return at once.
    if (m_ReaderTotal.load(std::memory_order_seq_cst) != readerTotalSeen)
        SendReadSignal();
    SendWriteSignal();
    if (m_WriterWaitHook != nullptr)
        m_WriterWaitHook(m_WriterWaitHookData, true);
    const uint64_t started = SteadyClockNanoseconds();
    m_WriterSemaphore->WaitForSignal();
    m_WriterWaitSeconds += WaitSeconds(started);
    if (m_WriterWaitHook != nullptr)
        m_WriterWaitHook(m_WriterWaitHookData, false);
}

void ThreadedStreamBuffer::BlockReader(uint32_t writerTotalSeen)
{
    PublishAhead(m_ReaderTotal, m_Reader.releasePoint);
    m_ReaderWaiting.fetch_add(1, std::memory_order_seq_cst);
    // The writer's publication fences only the compiler (see WakeReader).
    if (m_ProcessBarrier)
        ProcessBarrier();
    if (m_WriterTotal.load(std::memory_order_seq_cst) != writerTotalSeen)
        SendWriteSignal();
    SendReadSignal();
    if (m_ReaderWaitHook != nullptr)
        m_ReaderWaitHook(m_ReaderWaitHookData, true);
    const uint64_t started = SteadyClockNanoseconds();
    m_ReaderSemaphore->WaitForSignal();
    m_ReaderWaitSeconds += WaitSeconds(started);
    if (m_ReaderWaitHook != nullptr)
        m_ReaderWaitHook(m_ReaderWaitHookData, false);
}

uint32_t ThreadedStreamBuffer::GetStreamingChunkSize(uint32_t alignment, uint32_t chunkSize) const
{
    const uint32_t step = ReservationAlignment(alignment);
    if (m_Mode != kModeRing)
        return std::max(chunkSize, step);
    // Everything before a chunk is submitted, so the ring must hold only the
    // tail skipped by a wrap (less than the padding and the chunk), the
    // padding, the chunk and its marker at once: half the ring less an
    // alignment step and two values always leaves room, wherever the sides stand.
    const uint32_t reserve = step + 2 * kRecordAlignment;
    const uint32_t cap = m_Size > reserve ? (m_Size - reserve) / 2 / step * step : 0;
    return std::max(std::min(chunkSize, cap), step);
}

bool ThreadedStreamBuffer::WriteStreamingData(const void* data, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    if (!WriteValueType<uint32_t>(size))
        return false;
    // Publishes what was written before the payload: otherwise it would hold
    // ring space that the chunks may need, and the writer would wait forever.
    PublishStreamedChunk();
    const uint32_t step = ReservationAlignment(alignment);
    const uint32_t chunk = GetStreamingChunkSize(alignment, chunkSize);
    const char* source = static_cast<const char*>(data);
    uint32_t offset = 0;
    while (offset < size)
    {
        const uint32_t length = std::min(chunk, size - offset);
        void* at = GetWritePointer(AlignUp(length, step), step);
        if (at == nullptr)
            break;
        std::memcpy(at, source + offset, length);
        if (!WriteValueType<uint32_t>(kStreamingMarker))
            break;
        PublishStreamedChunk();
        offset += length;
    }
    // Fully fenced on every way out, so no wake-up of the reader stays lost.
    WriteSubmitData();
    return offset == size;
}

bool ThreadedStreamBuffer::ReadStreamingData(void* destination, uint32_t size, uint32_t alignment, uint32_t chunkSize)
{
    uint32_t storedSize;
    if (!ReadValueType<uint32_t>(storedSize))
        return false;
    const uint32_t step = ReservationAlignment(alignment);
    const uint32_t chunk = GetStreamingChunkSize(alignment, chunkSize);
    char* target = static_cast<char*>(destination);
    for (uint32_t offset = 0; offset < size;)
    {
        const uint32_t length = std::min(chunk, size - offset);
        const void* at = GetReadPointer(AlignUp(length, step), step);
        if (at == nullptr)
            return false;
        if (target != nullptr)
            std::memcpy(target + offset, at, length);
        uint32_t marker;
        if (!ReadValueType<uint32_t>(marker))
            return false;
        ReadReleaseData();
        offset += length;
    }
    return true;
}
