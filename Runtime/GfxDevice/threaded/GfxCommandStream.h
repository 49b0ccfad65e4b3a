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

// The writing end, used by the client over its current stream.
class GfxCommandWriter
{
public:
    GfxCommandWriter(ThreadedStreamBuffer& stream, bool recording) : m_Stream(&stream), m_Recording(recording) {}

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }
    bool IsRecording() const { return m_Recording; }

    void* Reserve(uint32_t size, uint32_t alignment) { return m_Stream->GetWritePointer(size, alignment); }
    bool WriteCommand(GfxCommand id) { return WriteI32(id); }
    bool WriteI32(int32_t value) { return m_Stream->WriteValueType(value); }
    bool WriteF32(float value) { return m_Stream->WriteValueType(value); }
    bool WriteB8(bool value) { return WriteI32(value ? 1 : 0); }
    bool WriteI64(int64_t value) { return m_Stream->WriteValueType(value); }
    bool WritePtr(const void* value) { return m_Stream->WriteValueType(value); }
    bool WriteMat(const float* matrix) { return WriteFixed<64>(matrix, 4); }
    // A record whose size is known here, so the copy is a few moves, not a call.
    template <uint32_t Size> bool WriteFixed(const void* record, uint32_t alignment)
    {
        static_assert(Size > 0, "records have bytes");
        void* at = Reserve(Size, alignment);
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
        void* at = Reserve(size, alignment);
        if (at == nullptr)
            return false;
        std::memcpy(at, record, size);
        return true;
    }
    bool WriteBlob(const void* bytes, uint32_t size) { return WriteRecord(bytes, size, 4); }
    // A data block: by pointer, streamed (above half the ring, not while
    // recording a list) or inline after a publish; publishes afterwards.
    bool WriteData(const void* bytes, uint32_t size, bool byPointer);
    // The size, then chunks of at most 4096 bytes each followed by the marker.
    bool WriteStream(const void* bytes, uint32_t size);
    void Publish() { m_Stream->WriteSubmitData(); }

private:
    ThreadedStreamBuffer* m_Stream;
    bool m_Recording;
};

// The reading end, used by the worker over its current stream.
class GfxCommandReader
{
public:
    GfxCommandReader(ThreadedStreamBuffer& stream, bool inList) : m_Stream(&stream), m_InList(inList) {}

    ThreadedStreamBuffer& GetStream() const { return *m_Stream; }
    std::vector<char>& GetScratch() { return m_Scratch; }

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
    std::vector<char> m_Scratch;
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
