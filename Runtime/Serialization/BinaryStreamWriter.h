#pragma once

#include "Runtime/Serialization/Cache/CacheCursor.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferBase.h"

// Writes the binary encoding: values back to back, little-endian (big-endian
// under kTransferSwapEndianness), arrays as an SInt32 count and the elements.
class BinaryStreamWriter : public TransferBase
{
public:
    static constexpr bool IsWriting() { return true; }

    // Target platform -2 marks in-memory copies.
    explicit BinaryStreamWriter(uint32_t flags = 0, int32_t targetPlatform = -2);

    // Sets the flags and platform and hands out the cursor, which the caller
    // begins on its writer and ends after the transfer.
    CacheCursorWriter& SetupWrite(uint32_t flags, int32_t targetPlatform);
    CacheCursorWriter& GetCursor() { return m_Cache; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }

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
            const uint8_t byte = data ? 1 : 0;
            m_Cache.Write(byte);
        }
        else
        {
            T value = data;
            if (ConvertEndianess())
                SwapEndianBytes(value);
            m_Cache.Write(value);
        }
    }

    template <class C> void TransferSTLStyleArray(C& data, uint32_t metaFlags);
    void TransferPPtr(InstanceID& id);
    void Align() { m_Cache.Align(); }

    void WriteDirect(const void* data, size_t n) { m_Cache.Write(data, n); }
    // Typeless data: the count, then the bytes and alignment.
    void TransferTypeless(int32_t* byteCount, const char* name, uint32_t metaFlags = kNoMetaFlags);
    void TransferTypelessData(int32_t byteCount, const void* data);

private:
    CacheCursorWriter m_Cache;
    int32_t m_TargetPlatform;
};

template <class C> void BinaryStreamWriter::TransferSTLStyleArray(C& data, uint32_t)
{
    using Traits = ContainerTraits<C>;
    using Element = typename Traits::Element;
    int32_t count = static_cast<int32_t>(Traits::Size(data));
    TransferBasicData(count);
    Element* elements = Traits::Data(data);
    if constexpr (SerializeTraits<Element>::kAllowTransferOptimization && sizeof(Element) == 1)
    {
        m_Cache.Write(elements, static_cast<size_t>(count));
    }
    else
    {
        if constexpr (SerializeTraits<Element>::kAllowTransferOptimization)
        {
            if (!ConvertEndianess())
            {
                m_Cache.Write(elements, static_cast<size_t>(count) * sizeof(Element));
                return;
            }
        }
        for (int32_t i = 0; i < count; ++i)
            SerializeTraits<Element>::Transfer(elements[i], *this);
    }
}
