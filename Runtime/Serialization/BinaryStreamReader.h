#pragma once

#include "Runtime/Serialization/Cache/CacheCursor.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferBase.h"

// What the two stream readers share: the cursor over the object's bytes and
// the checked reading of stored counts.
class StreamReaderBase : public TransferBase
{
public:
    static constexpr bool IsReading() { return true; }

    StreamReaderBase(uint32_t flags, void* userData, MemLabelId label) : TransferBase(flags, label)
    {
        m_UserData = userData;
    }

    CacheCursorReader& GetCursor() { return m_Cache; }
    void Align() { m_Cache.Align(); }
    void ReadDirect(void* buffer, size_t n) { m_Cache.Read(buffer, n); }

    // A count read from the data must fit in the bytes left of the object's
    // range at minElementSize bytes per element. A count that does not marks
    // the data as corrupted (logged through the cursor) and gives false.
    bool ValidateStoredCount(int64_t count, size_t minElementSize)
    {
        if (StoredCountFits(count, minElementSize, m_Cache.GetBytesLeft()))
            return true;
        m_Cache.ReportCorrupted();
        return false;
    }

    // Typeless data, after its count: the bytes into the buffer, or skipped
    // when the buffer is null, then alignment.
    void TransferTypelessData(int32_t byteCount, void* buffer);

protected:
    CacheCursorReader m_Cache;
};

// Reads the binary encoding in the running machine's (little-endian) order.
class BinaryStreamReader : public StreamReaderBase
{
public:
    explicit BinaryStreamReader(uint32_t flags = 0, void* userData = nullptr, MemLabelId label = kMemDefault)
        : StreamReaderBase(flags, userData, label)
    {
    }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
        }
    }

    // The stored count, checked; 0 when refused.
    int32_t ReadStoredCount(size_t minElementSize)
    {
        int32_t count;
        m_Cache.Read(count);
        return ValidateStoredCount(count, minElementSize) ? count : 0;
    }

    template <class C> void TransferSTLStyleArray(C& data, uint32_t metaFlags);
    void TransferPPtr(InstanceID& id);
    void TransferTypeless(int32_t* byteCount, const char* name, uint32_t metaFlags = kNoMetaFlags);
    using StreamReaderBase::TransferTypelessData;
};

// Reads big-endian data: every 2-, 4- and 8-byte value is reversed.
class BinaryStreamReaderSwapped : public StreamReaderBase
{
public:
    explicit BinaryStreamReaderSwapped(uint32_t flags = kTransferSwapEndianness, void* userData = nullptr,
                                       MemLabelId label = kMemDefault)
        : StreamReaderBase(flags, userData, label)
    {
    }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)name;
        (void)metaFlags;
        SerializeTraits<T>::Transfer(data, *this);
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            m_Cache.Read(byte);
            data = byte != 0;
        }
        else
        {
            m_Cache.Read(data);
            SwapEndianBytes(data);
        }
    }

    int32_t ReadStoredCount(size_t minElementSize)
    {
        int32_t count;
        m_Cache.Read(count);
        SwapEndianBytes(count);
        return ValidateStoredCount(count, minElementSize) ? count : 0;
    }

    template <class C> void TransferSTLStyleArray(C& data, uint32_t metaFlags);
    void TransferPPtr(InstanceID& id);
    void TransferTypeless(int32_t* byteCount, const char* name, uint32_t metaFlags = kNoMetaFlags);
    using StreamReaderBase::TransferTypelessData;
};

template <class C> void BinaryStreamReader::TransferSTLStyleArray(C& data, uint32_t)
{
    using Traits = ContainerTraits<C>;
    using Element = typename Traits::Element;
    const int32_t count = ReadStoredCount(SerializeTraits<Element>::kMinimumSerializedSize);
    if constexpr (SerializeTraits<Element>::kAllowTransferOptimization)
    {
        // The read writes every byte (zeros where the data is damaged).
        Traits::ResizeForOverwrite(data, static_cast<size_t>(count));
        m_Cache.Read(Traits::Data(data), static_cast<size_t>(count) * sizeof(Element));
    }
    else
    {
        Traits::Resize(data, static_cast<size_t>(count));
        Element* elements = Traits::Data(data);
        for (int32_t i = 0; i < count; ++i)
            SerializeTraits<Element>::Transfer(elements[i], *this);
    }
}

template <class C> void BinaryStreamReaderSwapped::TransferSTLStyleArray(C& data, uint32_t)
{
    using Traits = ContainerTraits<C>;
    using Element = typename Traits::Element;
    const int32_t count = ReadStoredCount(SerializeTraits<Element>::kMinimumSerializedSize);
    if constexpr (SerializeTraits<Element>::kIsBasicType && !std::is_same_v<Element, bool>)
    {
        // The read writes every byte (zeros where the data is damaged).
        Traits::ResizeForOverwrite(data, static_cast<size_t>(count));
        Element* elements = Traits::Data(data);
        m_Cache.Read(elements, static_cast<size_t>(count) * sizeof(Element));
        SwapEndianArray(elements, sizeof(Element), static_cast<size_t>(count));
    }
    else
    {
        Traits::Resize(data, static_cast<size_t>(count));
        Element* elements = Traits::Data(data);
        for (int32_t i = 0; i < count; ++i)
            SerializeTraits<Element>::Transfer(elements[i], *this);
    }
}
