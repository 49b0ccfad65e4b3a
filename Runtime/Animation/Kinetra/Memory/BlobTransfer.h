#pragma once

// How blob records transfer: offset pointers, blob arrays, static vectors
// and the vector storage records, for every transfer kind. The reads take
// their blob allocator from the transfer's user data. For the .cpp files
// that define record transfers.

#include "Runtime/Animation/Kinetra/Memory/Allocator.h"
#include "Runtime/Animation/Kinetra/Memory/ChainedAllocator.h"
#include "Runtime/Animation/Kinetra/Memory/OffsetPtr.h"
#include "Runtime/Animation/Kinetra/Memory/VectorStorage.h"
#include "Runtime/Serialization/BinaryStreamReader.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <type_traits>

namespace kinetra
{

template <class T> constexpr size_t BlobRecordAlignment()
{
    if constexpr (requires { T::kBlobAlignment; })
        return T::kBlobAlignment;
    else
        return alignof(T) > 8 ? alignof(T) : 8;
}

inline memory::Allocator* GetBlobAllocator(const TransferBase& transfer)
{
    return static_cast<memory::Allocator*>(transfer.GetUserData());
}

// A record with its defaults, or null when there is no memory for it.
template <class T> T* NewBlobRecord(memory::Allocator* allocator)
{
    void* p = allocator != nullptr ? allocator->Allocate(sizeof(T), BlobRecordAlignment<T>()) : nullptr;
    return p != nullptr ? new (p) T() : nullptr;
}

// Gives the list fresh storage of count elements with their defaults; the
// storage it had stays in the blob. Without memory the list is left empty
// (count 0, null) and false comes back.
template <class T> bool ResizeBlobArray(BlobArray<T>& list, memory::Allocator* allocator, uint32_t count)
{
    list.m_Count = 0;
    list.m_Data.Set(nullptr);
    if (count == 0)
        return true;
    if (allocator == nullptr || count > SIZE_MAX / sizeof(T))
        return false;
    T* elements = static_cast<T*>(allocator->Allocate(count * sizeof(T), alignof(T)));
    if (elements == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        new (&elements[i]) T();
    list.m_Data.Set(elements);
    list.m_Count = count;
    return true;
}

// The least bytes one value of the stored layout takes: what bounds a stored
// count of elements that are not of a fixed size.
size_t MinimumStoredSize(TypeTreeIterator node);
// The block a read reserves for a stored blob size: the size, unless it is
// far beyond what the bytes left could hold.
size_t ReserveSizeFor(ConvertingBinaryReader& reader, uint32_t storedSize);

// Reads the root record of a blob stored after its byte size: without a
// record yet, reserves the block for storedSize and makes one with its
// defaults; then reads into it (nothing when there is no memory for it).
template <class Record>
void ReadBlobRoot(ConvertingBinaryReader& reader, uint32_t storedSize, Record*& record, const char* name,
                  memory::ChainedAllocator& allocator)
{
    if (record == nullptr)
    {
        allocator.Reserve(ReserveSizeFor(reader, storedSize));
        record = NewBlobRecord<Record>(&allocator);
    }
    if (record != nullptr)
        reader.Transfer(*record, name);
}

// Reads the stored "Array" of the current field: the count (refused, as 0,
// when its elements cannot fit in the bytes left), then prepare(count,
// readCount) gives the elements to fill (null for none) and how many of the
// stored ones to read into them.
template <class T, class Prepare> void ReadStoredArray(ConvertingBinaryReader& reader, Prepare prepare)
{
    int32_t count = 0;
    if (!reader.BeginArrayTransfer(CommonString::Array, CommonString::Array, count))
        return;
    if (count > 0)
    {
        // The reader bounded the count by the stored element's fixed size;
        // elements of variable size are bounded by their smallest form.
        const ConvertingBinaryReader::NodeEntry& array = reader.GetCurrentEntry();
        const TypeTreeIterator element = array.node.ArrayElement();
        if (!element.IsNull() && element.GetNode().m_ByteSize < 0)
        {
            const size_t end = reader.GetCursor().GetRangeEnd();
            const int64_t start = array.position + 4;
            const size_t left = start >= 0 && static_cast<size_t>(start) < end ? end - static_cast<size_t>(start) : 0;
            if (!StoredCountFits(count, MinimumStoredSize(element), left))
            {
                reader.GetCursor().ReportCorrupted();
                count = 0;
            }
        }
    }
    uint32_t readCount = 0;
    T* elements = prepare(count > 0 ? static_cast<uint32_t>(count) : 0u, readCount);
    if (elements != nullptr && readCount > 0)
    {
        ConversionFunction converter = nullptr;
        const int32_t probe =
            reader.BeginTransfer(CommonString::data, SerializeTraits<T>::GetTypeString(), &converter, false);
        bool done = false;
        if constexpr (SerializeTraits<T>::kIsBasicType)
        {
            // Basic values stored at their width: one read by position.
            const ConvertingBinaryReader::NodeEntry& first = reader.GetCurrentEntry();
            if (probe == ConvertingBinaryReader::kMatchesTypeFixedSize &&
                first.node.GetNode().m_ByteSize == static_cast<int32_t>(sizeof(T)) &&
                reader.ReadStoredBytes(first.position, elements, readCount * sizeof(T)))
            {
                if (reader.ConvertEndianess() && sizeof(T) > 1)
                    SwapEndianArray(elements, sizeof(T), readCount);
                if constexpr (std::is_same_v<T, bool>)
                {
                    uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
                    for (uint32_t i = 0; i < readCount; ++i)
                        bytes[i] = bytes[i] != 0 ? 1 : 0;
                }
                reader.MarkFieldRead();
                reader.EndTransfer();
                done = true;
            }
        }
        if (!done && probe != ConvertingBinaryReader::kNotFound)
        {
            reader.EndTransfer();
            reader.SetArrayIndex(0);
            for (uint32_t i = 0; i < readCount; ++i)
                reader.Transfer(elements[i], CommonString::data);
        }
    }
    reader.EndArrayTransfer();
}

// Arrays whose memory layout is their stream layout: the plain read copies
// them in one piece.
template <class T> constexpr bool kBulkBlobElement =
    std::is_same_v<T, uint32_t> || std::is_same_v<T, int32_t> || std::is_same_v<T, float> || std::is_same_v<T, bool> ||
    std::is_same_v<T, Vector2f> || std::is_same_v<T, float4>;

// count elements from a stream reader: in one copy where the plain read may,
// else one by one.
template <class T, class Reader> void ReadStreamElements(Reader& reader, T* elements, uint32_t count)
{
    if constexpr (std::is_same_v<Reader, BinaryStreamReader> && kBulkBlobElement<T>)
    {
        static_assert(sizeof(T) == SerializeTraits<T>::kMinimumSerializedSize || std::is_same_v<T, bool>);
        reader.ReadDirect(elements, static_cast<size_t>(count) * sizeof(T));
        if constexpr (std::is_same_v<T, bool>)
        {
            // Any stored byte but 0 is true.
            uint8_t* bytes = reinterpret_cast<uint8_t*>(elements);
            for (uint32_t i = 0; i < count; ++i)
                bytes[i] = bytes[i] != 0 ? 1 : 0;
        }
    }
    else
    {
        for (uint32_t i = 0; i < count; ++i)
            reader.Transfer(elements[i], CommonString::data);
    }
}

// The blob size a stream read reserves: the stored size, unless it is far
// beyond what the bytes left could hold.
inline size_t ReserveSizeForStream(size_t bytesLeft, uint32_t storedSize)
{
    constexpr size_t kExpansion = 16;
    constexpr size_t kSlack = 64 * 1024;
    const size_t limit = bytesLeft * kExpansion + kSlack;
    return storedSize < limit ? storedSize : limit;
}

// The size field and then the root of a constant, for the stream reads and
// the write: without a root yet, a read reserves the block for the size, and
// a root with its defaults is made (the write keeps it too); then the root is
// transferred in place. The allocator is the transfer's blob allocator from
// here on.
template <class Record, class TransferFunction>
void TransferConstantBlob(TransferFunction& transfer, uint32_t& size, const char* sizeName, Record*& root,
                          const char* rootName, memory::ChainedAllocator& allocator)
{
    transfer.SetUserData(static_cast<memory::Allocator*>(&allocator));
    transfer.Transfer(size, sizeName);
    if (root == nullptr)
    {
        // The write makes only a default root: a stored size (perhaps of a
        // damaged constant that was dropped) would reserve memory for nothing.
        if constexpr (TransferFunction::IsReading())
            allocator.Reserve(ReserveSizeForStream(transfer.GetCursor().GetBytesLeft(), size));
        root = NewBlobRecord<Record>(&allocator);
    }
    if (root != nullptr)
        transfer.Transfer(*root, rootName);
}

// A stored container whose element is described from a fresh value.
template <class T, class TransferFunction> void BuildArrayTypeTree(TransferFunction& builder)
{
    int32_t count = 0;
    builder.BeginArrayTransfer(CommonString::Array, CommonString::Array, count, kNoMetaFlags);
    T element{};
    builder.Transfer(element, CommonString::data);
    builder.EndArrayTransfer();
}

} // namespace kinetra

template <class T> struct SerializeTraits<kinetra::OffsetPtr<T>>
{
    static const char* GetTypeString() { return "OffsetPtr"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 1;

    template <class TransferFunction> static void Transfer(kinetra::OffsetPtr<T>& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
        {
            // In the stream the pointer has no bytes: its target is inline.
            T target{};
            transfer.Transfer(target, CommonString::data);
        }
        else if constexpr (TransferFunction::IsConverting())
        {
            ConversionFunction converter = nullptr;
            const int32_t found =
                transfer.BeginTransfer(CommonString::data, SerializeTraits<T>::GetTypeString(), &converter, false);
            if (found == ConvertingBinaryReader::kNotFound)
                return;
            if (found > 0)
            {
                if (data.IsNull())
                    data.Set(kinetra::NewBlobRecord<T>(kinetra::GetBlobAllocator(transfer)));
                if (!data.IsNull())
                    SerializeTraits<T>::Transfer(*data, transfer);
            }
            transfer.EndTransfer();
        }
        else if constexpr (TransferFunction::IsReading() || TransferFunction::IsWriting())
        {
            // The stream holds the target inline; a missing one is made first.
            if (data.IsNull())
                data.Set(kinetra::NewBlobRecord<T>(kinetra::GetBlobAllocator(transfer)));
            if (!data.IsNull())
                SerializeTraits<T>::Transfer(*data, transfer);
        }
    }
};

template <class T> struct SerializeTraits<kinetra::BlobArray<T>>
{
    static const char* GetTypeString() { return CommonString::vector; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction> static void Transfer(kinetra::BlobArray<T>& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            kinetra::BuildArrayTypeTree<T>(transfer);
        else if constexpr (TransferFunction::IsConverting())
        {
            kinetra::memory::Allocator* allocator = kinetra::GetBlobAllocator(transfer);
            kinetra::ReadStoredArray<T>(transfer, [&](uint32_t count, uint32_t& readCount) -> T* {
                readCount = kinetra::ResizeBlobArray(data, allocator, count) ? count : 0;
                return data.data();
            });
        }
        else if constexpr (TransferFunction::IsReading())
        {
            const int32_t count = transfer.ReadStoredCount(SerializeTraits<T>::kMinimumSerializedSize);
            if (kinetra::ResizeBlobArray(data, kinetra::GetBlobAllocator(transfer), static_cast<uint32_t>(count)))
                kinetra::ReadStreamElements(transfer, data.data(), data.size());
            else
            {
                // No memory for it: the elements are read past.
                T skipped{};
                for (int32_t i = 0; i < count; ++i)
                    transfer.Transfer(skipped, CommonString::data);
            }
        }
        else if constexpr (TransferFunction::IsWriting())
        {
            int32_t count = static_cast<int32_t>(data.size());
            transfer.TransferBasicData(count);
            T* elements = data.data();
            for (int32_t i = 0; i < count; ++i)
                transfer.Transfer(elements[i], CommonString::data);
        }
        // Bools are padded after their "Array" (the field pads after itself).
        if constexpr (std::is_same_v<T, bool>)
            transfer.Align();
    }
};

template <class T, size_t N> struct SerializeTraits<kinetra::StaticVector<T, N>>
{
    static const char* GetTypeString() { return "staticvector"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 4;

    template <class TransferFunction>
    static void Transfer(kinetra::StaticVector<T, N>& data, TransferFunction& transfer)
    {
        if constexpr (TransferFunction::IsBuildingTypeTree())
            kinetra::BuildArrayTypeTree<T>(transfer);
        else if constexpr (TransferFunction::IsConverting())
        {
            // Up to the capacity; elements past the stored count keep theirs.
            kinetra::ReadStoredArray<T>(transfer, [&](uint32_t count, uint32_t& readCount) -> T* {
                readCount = count < N ? count : static_cast<uint32_t>(N);
                return data.data();
            });
        }
        else if constexpr (TransferFunction::IsReading())
        {
            // Up to the capacity; the surplus is read past, so the stream
            // stays in step, and elements past the stored count keep theirs.
            const uint32_t count =
                static_cast<uint32_t>(transfer.ReadStoredCount(SerializeTraits<T>::kMinimumSerializedSize));
            const uint32_t kept = count < N ? count : static_cast<uint32_t>(N);
            kinetra::ReadStreamElements(transfer, data.data(), kept);
            T surplus{};
            for (uint32_t i = kept; i < count; ++i)
                transfer.Transfer(surplus, CommonString::data);
        }
        else if constexpr (TransferFunction::IsWriting())
        {
            int32_t count = static_cast<int32_t>(N);
            transfer.TransferBasicData(count);
            for (size_t i = 0; i < N; ++i)
                transfer.Transfer(data.m_Data[i], CommonString::data);
        }
    }
};

template <> struct SerializeTraits<kinetra::float3>
{
    static const char* GetTypeString() { return "float3"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 12;
    // The fourth float of the slot is never transferred.
    template <class TransferFunction> static void Transfer(kinetra::float3& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

template <> struct SerializeTraits<kinetra::float4>
{
    static const char* GetTypeString() { return "float4"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 16;
    template <class TransferFunction> static void Transfer(kinetra::float4& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

template <> struct SerializeTraits<kinetra::xform>
{
    static const char* GetTypeString() { return "xform"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 40;
    template <class TransferFunction> static void Transfer(kinetra::xform& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.t, "t");
        transfer.Transfer(v.q, "q");
        transfer.Transfer(v.s, "s");
    }
};

template <> struct SerializeTraits<kinetra::Vector2f>
{
    static const char* GetTypeString() { return "Vector2f"; }
    static constexpr bool kIsBasicType = false;
    static constexpr bool kAllowTransferOptimization = false;
    static constexpr bool kMightContainReferences = false;
    static constexpr size_t kMinimumSerializedSize = 8;
    template <class TransferFunction> static void Transfer(kinetra::Vector2f& v, TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
    }
};
