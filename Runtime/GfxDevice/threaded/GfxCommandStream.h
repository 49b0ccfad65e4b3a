#pragma once

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/threaded/GfxCommands.h"

#include <cstdint>
#include <cstring>
#include <vector>

// Streamed blocks travel in chunks of this size, each followed by the marker.
constexpr uint32_t kGfxStreamChunkSize = 4096;
// The live ring between the client and the render thread.
constexpr uint32_t kGfxCommandRingSize = 0x800000;

enum class GfxItemKind
{
    I32, F32, B8, I64, Ptr, Mat, Rec, Rec8, Blob, Str, Data, Stream,
};

// Receives the items of a payload in order, as the command table lists them.
class GfxItemVisitor
{
public:
    virtual ~GfxItemVisitor() = default;
    // A fixed-size item; answers its bytes (written or read), null on failure.
    virtual const void* Fixed(GfxItemKind kind, uint32_t size, uint32_t alignment) = 0;
    // A variable-size block (blob, str, data, stream); false on failure.
    virtual bool Block(GfxItemKind kind, uint32_t size, bool byPointer) = 0;
    // Called with a field of an item just visited that the rest of the payload
    // depends on (a count, size or flag named by variable), before it is used;
    // a writer may choose the field's value here.
    virtual void Steer(char variable, void* field, uint32_t width) { (void)variable, (void)field, (void)width; }
};

// Walks a command's payload, taking counts, sizes and flags from the items
// already visited. False for an unknown or hand-written command, a payload
// whose sizes overflow, or a visitor failure.
bool VisitGfxCommandPayload(int32_t id, GfxItemVisitor& visitor);

// The item writers of a command, over whatever hands out the reservations
// (Derived::Reserve(size, alignment), null on failure): the stream itself,
// item by item, or a cursor over a stretch already known to fit.
template <class Derived> class GfxItemWriting
{
public:
    bool WriteCommand(GfxCommand id) { return WriteI32(id); }
    bool WriteI32(int32_t value) { return WriteFixed<4>(&value, 4); }
    bool WriteF32(float value) { return WriteFixed<4>(&value, 4); }
    bool WriteB8(bool value) { return WriteI32(value ? 1 : 0); }
    bool WriteI64(int64_t value) { return WriteFixed<8>(&value, 8); }
    bool WritePtr(const void* value) { return WriteFixed<8>(&value, 8); }
    bool WriteMat(const float* matrix) { return WriteFixed<64>(matrix, 4); }
    // A record whose size is known here, so the copy is a few moves, not a call.
    template <uint32_t Size> bool WriteFixed(const void* record, uint32_t alignment)
    {
        static_assert(Size > 0, "records have bytes");
        void* at = Self().Reserve(Size, alignment);
        if (at == nullptr)
            return false;
        std::memcpy(at, record, Size);
        return true;
    }
    // Inline so that a record of known size is copied without a call.
    bool WriteRecord(const void* record, uint32_t size, uint32_t alignment)
    {
        if (size == 0)
            return true;
        void* at = Self().Reserve(size, alignment);
        if (at == nullptr)
            return false;
        std::memcpy(at, record, size);
        return true;
    }
    bool WriteBlob(const void* bytes, uint32_t size) { return WriteRecord(bytes, size, 4); }

private:
    Derived& Self() { return static_cast<Derived&>(*this); }
};

// Places the items of one command one after another from a position in the
// stream's buffer, by the stream's reservation rules. Used only for a command
// known to fit below the writer's limit: then no item can wrap, wait or grow
// the stream, and the bytes are those that reserving item by item would give,
// for one check.
class GfxItemCursor : public GfxItemWriting<GfxItemCursor>
{
public:
    GfxItemCursor(char* buffer, uint32_t position) : m_Buffer(buffer), m_Position(position) {}
    void* Reserve(uint32_t size, uint32_t alignment)
    {
        const uint32_t start = ThreadedStreamBuffer::AlignReservation(m_Position, alignment);
        m_Position = start + ThreadedStreamBuffer::PadReservation(size);
        char* at = m_Buffer + start;
        // Never null: the item writers need not check.
        if (at == nullptr)
            __builtin_unreachable();
        return at;
    }
    uint32_t End() const { return m_Position; }

private:
    char* m_Buffer;
    uint32_t m_Position;
};

// The writing end, used by the client over its current stream.
class GfxCommandWriter : public GfxItemWriting<GfxCommandWriter>
{
public:
    GfxCommandWriter(ThreadedStreamBuffer& stream, bool recording) : m_Stream(&stream), m_Recording(recording) {}

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }
    bool IsRecording() const { return m_Recording; }

    void* Reserve(uint32_t size, uint32_t alignment) { return m_Stream->GetWritePointer(size, alignment); }
    // Writes a command of at most maxSize bytes (alignment padding counted):
    // write(items, args...) writes its id and items through the writer it is
    // handed. When the whole command fits below the writer's limit that is a
    // cursor, checked once; otherwise this writer, so that each item wraps,
    // waits or grows the stream by itself. The arguments go by value, so that
    // the common case keeps them in registers.
    template <class Write, class... Args> void WriteItems(uint64_t maxSize, Write write, Args... args)
    {
        WriteRun<false>(maxSize, write, args...);
    }
    // WriteItems, then publishes. The item-by-item case publishes in its own
    // call too, so that nothing needs keeping across that call.
    template <class Write, class... Args> void WriteItemsAndPublish(uint64_t maxSize, Write write, Args... args)
    {
        WriteRun<true>(maxSize, write, args...);
    }
    // A data block: by pointer, streamed (above half the ring, not while
    // recording a list) or inline after a publish; publishes afterwards.
    bool WriteData(const void* bytes, uint32_t size, bool byPointer);
    // The size, then chunks of at most 4096 bytes each followed by the marker.
    bool WriteStream(const void* bytes, uint32_t size);
    [[gnu::always_inline]] void Publish() { m_Stream->WriteSubmitData(); }

private:
    // Out of line and given the stream alone, so that the common case keeps
    // its registers and never needs this writer's address. The items are
    // fixed-size ones (the cursor writes no other kind), so the recording
    // flag is not needed here.
    template <bool AndPublish, class Write, class... Args>
    [[gnu::noinline]] static void WriteItemsOneByOne(ThreadedStreamBuffer* stream, Write write, Args... args)
    {
        GfxCommandWriter writer(*stream, false);
        write(writer, args...);
        if constexpr (AndPublish)
            stream->WriteSubmitData();
    }
    template <bool AndPublish, class Write, class... Args> void WriteRun(uint64_t maxSize, Write write, Args... args)
    {
        uint32_t position;
        if (m_Stream->BeginWriteRun(maxSize, position))
        {
            GfxItemCursor cursor(m_Stream->GetBuffer(), position);
            write(cursor, args...);
            m_Stream->EndWriteRun(cursor.End());
            if constexpr (AndPublish)
                m_Stream->WriteSubmitData();
        }
        else
        {
            WriteItemsOneByOne<AndPublish>(m_Stream, write, args...);
        }
    }

    ThreadedStreamBuffer* m_Stream;
    bool m_Recording;
};

// The reading end, used by the worker over its current stream.
class GfxCommandReader
{
public:
    GfxCommandReader(ThreadedStreamBuffer& stream, bool inList)
        : m_Stream(&stream), m_InList(inList), m_Scratch(&m_OwnScratch)
    {
    }
    // Gathers streamed bytes in the caller's scratch, which keeps its memory
    // from one block to the next.
    GfxCommandReader(ThreadedStreamBuffer& stream, bool inList, std::vector<char>& scratch)
        : m_Stream(&stream), m_InList(inList), m_Scratch(&scratch)
    {
    }
    GfxCommandReader(const GfxCommandReader&) = delete;
    GfxCommandReader& operator=(const GfxCommandReader&) = delete;

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }
    std::vector<char>& GetScratch() { return *m_Scratch; }

    const void* Read(uint32_t size, uint32_t alignment) { return m_Stream->GetReadPointer(size, alignment); }
    // The bytes of a data block: the caller's by-pointer bytes, the streamed
    // bytes gathered in scratch, or the inline bytes in place. Null on failure
    // and for a block of no bytes. Hands everything read before the block back
    // to the writer, so copy what is still needed of the payload first.
    const void* ReadData(uint32_t size, bool byPointer);
    // The bytes of a streamed block gathered in scratch (null with no bytes);
    // hands the payload before it back like ReadData.
    const void* ReadStream(uint32_t size);
    void Release() { m_Stream->ReadReleaseData(); }

    // Consumes a command's payload without performing it; false when the
    // payload cannot be walked.
    bool SkipPayload(int32_t id);

private:
    ThreadedStreamBuffer* m_Stream;
    bool m_InList;
    std::vector<char> m_OwnScratch;
    std::vector<char>* m_Scratch;
};

// Consumes the items of a payload; VisitGfxCommandPayload with it skips a command.
class GfxSkippingVisitor : public GfxItemVisitor
{
public:
    explicit GfxSkippingVisitor(GfxCommandReader& reader) : m_Reader(reader) {}
    const void* Fixed(GfxItemKind kind, uint32_t size, uint32_t alignment) override;
    bool Block(GfxItemKind kind, uint32_t size, bool byPointer) override;

private:
    GfxCommandReader& m_Reader;
};
