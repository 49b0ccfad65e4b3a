#pragma once

#include "Runtime/Serialization/Cache/CacheCursor.h"
#include "Runtime/Serialization/FieldRenameRegistry.h"
#include "Runtime/Serialization/SerializeTraits.h"
#include "Runtime/Serialization/StreamingInfo.h"
#include "Runtime/Serialization/SwapEndianBytes.h"
#include "Runtime/Serialization/TransferBase.h"
#include "Runtime/Serialization/TypeTree.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"

class ConvertingBinaryReader;

// Reads the stored value at the reader's current field, reversed when the
// data is big-endian, converts it and stores it at destination.
using ConversionFunction = bool (*)(void* destination, ConvertingBinaryReader& reader);

// Reads data written with another layout of a class, guided by the stored
// type tree: each field the code transfers is looked up by name (or by a
// registered old name) under the current stored node, its position found by
// skipping the stored fields before it, and read there; fields the data lacks
// keep their values, and basic values of another type go through a
// registered ConversionFunction.
class ConvertingBinaryReader : public TransferBase
{
public:
    static constexpr bool IsReading() { return true; }
    static constexpr bool IsConverting() { return true; }

    // BeginTransfer results.
    enum : int32_t
    {
        kNotFound = 0,
        kMatchesType = 1,
        // As kMatchesType, and the stored field has a fixed size with no
        // alignment inside: array elements may be addressed by multiplication.
        kMatchesTypeFixedSize = 2,
        kNeedsConversion = -1,
    };

    struct NodeEntry
    {
        TypeTreeIterator node;
        const char* requestedType;
        // Absolute positions in the cached stream.
        int64_t position;
        int32_t version;
        int64_t cachedPosition;
        TypeTreeIterator cachedChild;
    };

    struct ArrayEntry
    {
        int32_t nextIndex;
        int64_t cachedElementPosition;
        int32_t cachedElementIndex;
    };

    ConvertingBinaryReader();
    ~ConvertingBinaryReader();
    ConvertingBinaryReader(const ConvertingBinaryReader&) = delete;
    ConvertingBinaryReader& operator=(const ConvertingBinaryReader&) = delete;

    // Prepares one object's read; the caller begins the returned cursor on
    // [byteStart, byteStart + byteSize) and ends it after the transfer.
    CacheCursorReader& SetupRead(TypeTreeIterator storedRoot, size_t byteStart, size_t byteSize, uint32_t flags,
                                 MemLabelId label);
    CacheCursorReader& GetCursor() { return m_Cache; }

    // converter (may be null) receives the conversion of a -1 result, if any.
    int32_t BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter, bool acceptAnyType);
    void EndTransfer();
    bool BeginArrayTransfer(const char* name, const char* typeName, int32_t& count);
    void EndArrayTransfer();

    void SetVersion(int32_t version);
    bool IsCurrentVersion() const;
    bool IsStoredVersion(int32_t version) const;
    bool IsStoredVersionAtMost(int32_t version) const;
    void Align() {}

    // Byte count of a stored typeless array (0 when absent), leaving the
    // cursor after the count for TransferTypelessDataBytes.
    int32_t TransferTypelessData(const char* name);
    void TransferTypelessDataBytes(int32_t byteCount, void* buffer);
    void TransferStreamingInfo(const char* name, StreamingInfo& info);

    // Old names of another registry, searched besides the global one.
    void SetSecondaryFieldRenames(const FieldRenameRegistry* registry) { m_SecondaryRenames = registry; }

    // A script's fields are read under the node of the engine class that
    // holds them (a MonoBehaviour), yet their renames are registered under
    // the script class's name: while set, fields directly under the current
    // node are also found under the old names registered for className.
    // Returns the previous setting for RestoreScriptFieldsClass.
    struct ScriptFieldsClass
    {
        const char* className;
        size_t depth;
    };
    ScriptFieldsClass SetScriptFieldsClass(const char* className)
    {
        const ScriptFieldsClass previous = m_ScriptFieldsClass;
        m_ScriptFieldsClass = {className, m_NodeStack.size()};
        return previous;
    }
    void RestoreScriptFieldsClass(const ScriptFieldsClass& previous) { m_ScriptFieldsClass = previous; }
    // The script class whose fields are read directly under the current
    // node, or null.
    const char* GetCurrentScriptFieldsClass() const
    {
        return m_ScriptFieldsClass.depth == m_NodeStack.size() ? m_ScriptFieldsClass.className : nullptr;
    }

    bool HasCurrentEntry() const { return !m_NodeStack.empty(); }
    const NodeEntry& GetCurrentEntry() const { return m_NodeStack.back(); }
    NodeEntry& GetCurrentEntry() { return m_NodeStack.back(); }
    // Whether the last EndTransfer closed a field.
    bool DidReadLastField() const { return m_DidReadLastField; }
    // The element the next "data" lookup of the innermost array addresses.
    void SetArrayIndex(int32_t index);

    // n stored bytes at the current field's position; the position itself
    // for converters that read more than one value.
    void ReadCurrent(void* buffer, size_t n) { ReadStoredAt(m_NodeStack.back().position, buffer, n); }
    // The stored value of the current field, reversed in big-endian data.
    template <class T> void ReadCurrentValue(T& value)
    {
        ReadCurrent(&value, sizeof(T));
        if (ConvertEndianess())
            SwapEndianBytes(value);
    }

    // BeginTransfer, the read and EndTransfer of a basic value in one, for
    // where they come to that: a stored field of the value's type found by
    // the search from the cached child, under a node that is not an array.
    // False, having changed nothing, in every other case.
    template <class T> bool TryReadStoredBasic(T& data, const char* name)
    {
        static_assert(SerializeTraits<T>::kIsBasicType);
        if (m_NodeStack.empty())
            return false;
        NodeEntry& parent = m_NodeStack.back();
        TypeTreeIterator child = parent.cachedChild;
        int64_t position = parent.cachedPosition;
        // A found child has a parent node; an array's elements are placed
        // by index.
        if (!FindFromCachedChild(name, child, position) || parent.node.GetNode().m_IsArray != 0 ||
            !TypeTreeNamesEqual(child.Type(), SerializeTraits<T>::GetTypeString()))
            return false;
        parent.cachedChild = child;
        parent.cachedPosition = position;
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            ReadStoredAt(position, &byte, 1);
            data = byte != 0;
        }
        else
        {
            ReadStoredAt(position, &data, sizeof(T));
            if (ConvertEndianess())
                SwapEndianBytes(data);
        }
        StepPastFixedField(parent.cachedChild, parent.cachedPosition);
        m_DidReadLastField = true;
        return true;
    }

    template <class T> void Transfer(T& data, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)metaFlags;
        if constexpr (SerializeTraits<T>::kIsBasicType)
        {
            if (TryReadStoredBasic(data, name))
                return;
        }
        ConversionFunction converter = nullptr;
        const int32_t result = BeginTransfer(name, SerializeTraits<T>::GetTypeString(), &converter, false);
        if (result == kNotFound)
            return;
        if (result > 0)
            SerializeTraits<T>::Transfer(data, *this);
        else if (converter != nullptr)
            converter(&data, *this);
        EndTransfer();
    }

    template <class T> void TransferBasicData(T& data)
    {
        if constexpr (std::is_same_v<T, bool>)
        {
            uint8_t byte;
            ReadCurrent(&byte, 1);
            data = byte != 0;
        }
        else
        {
            ReadCurrentValue(data);
        }
    }

    template <class C> void TransferSTLStyleArray(C& data, uint32_t metaFlags);
    void TransferPPtr(InstanceID& id);
    void TransferTypeless(int32_t* byteCount, const char* name, uint32_t metaFlags = kNoMetaFlags)
    {
        (void)metaFlags;
        *byteCount = TransferTypelessData(name);
    }
    void TransferTypelessData(int32_t byteCount, void* buffer) { TransferTypelessDataBytes(byteCount, buffer); }

    // Whether stored bytes may be copied straight into fields: the data is
    // not byte-swapped, no extra renames apply and nothing has failed.
    bool CanCopyStoredBytes() const
    {
        return !ConvertEndianess() && m_SecondaryRenames == nullptr && m_Recording == nullptr && !m_Cache.HasFailed();
    }
    // n stored bytes at position, as ReadCurrent would read them; false,
    // reading nothing, when any of them lies outside the object or the stream.
    bool ReadStoredBytes(int64_t position, void* buffer, size_t n)
    {
        if (position < 0 || !m_Cache.CanReadAt(static_cast<size_t>(position), n))
            return false;
        m_Cache.ReadAt(static_cast<size_t>(position), buffer, n);
        return true;
    }
    // As a basic value read through TryReadStoredBasic leaves it.
    void MarkFieldRead() { m_DidReadLastField = true; }

    // The position after the stored field that starts at position.
    int64_t SkipStoredField(TypeTreeIterator node, int64_t position);

private:
    // The copies that reading the first element of an array made: each
    // stored byte range of the element and where in the element it went.
    struct ElementRecording
    {
        static constexpr uint32_t kMaxCopies = 32;
        struct Copy
        {
            uint32_t target;
            uint32_t source;
            uint32_t size;
        };
        uintptr_t targetBegin;
        uintptr_t targetEnd;
        int64_t sourceBegin;
        int64_t sourceEnd;
        Copy copies[kMaxCopies];
        uint32_t count;
        bool usable;
    };

    // Takes the target's address only: the bytes are not there yet.
    void RecordRead(uintptr_t target, size_t n, int64_t position);
    void ReadStoredAt(int64_t position, void* buffer, size_t n)
    {
        if (m_Recording != nullptr)
            RecordRead(reinterpret_cast<uintptr_t>(buffer), n, position);
        m_Cache.ReadAt(static_cast<size_t>(position), buffer, n);
    }
    // Moves a walk from a fixed-size stored field to its next sibling, where
    // the field read next in stored order is then found at the first look; a
    // field of variable size, or the last one, stays.
    static void StepPastFixedField(TypeTreeIterator& child, int64_t& position);
    // The fast search of BeginTransfer: from child (the cached child) at
    // position on to the last sibling; true with child and position at the
    // field of that name.
    bool FindFromCachedChild(const char* name, TypeTreeIterator& child, int64_t& position);
    void StopRecording()
    {
        if (m_Recording != nullptr)
            m_Recording->usable = false;
    }
    // Elements 1 to count - 1 by the copies recorded for element 0.
    void ReplayElements(const ElementRecording& recording, uint8_t* elements, size_t elementSize, int64_t start,
                        int32_t storedSize, int32_t count);
    // Filled in place: an entry built aside and copied in stalls on the
    // copy's wide loads of its narrow stores.
    void PushEntry(TypeTreeIterator node, const char* requestedType, int64_t position)
    {
        m_NodeStack.resize_uninitialized(m_NodeStack.size() + 1, true);
        NodeEntry& entry = m_NodeStack.back();
        entry.node = node;
        entry.requestedType = requestedType;
        entry.position = position;
        entry.version = 1;
        entry.cachedPosition = position;
        entry.cachedChild = node.Children();
    }
    size_t CurrentPosition() const { return static_cast<size_t>(m_NodeStack.back().position); }
    int32_t ReadStoredInt32(int64_t position);
    // Bytes between position and the range end; 0 outside the range.
    size_t BytesLeftAt(int64_t position) const;
    // Marks the data as corrupted when the count cannot be stored there.
    bool ValidateStoredCount(int64_t count, size_t minElementSize, int64_t position);
    template <class T> void ReadArrayElementsInPlace(T* elements, int32_t count);
    template <class T> static bool StoredElementMatches(TypeTreeIterator stored);
    template <class T> static bool ReadsAllElementsAtOnce(TypeTreeIterator stored);

    static constexpr int32_t kBulkElementThreshold = 16;

    CacheCursorReader m_Cache;
    size_t m_ByteStart = 0;
    size_t m_ByteSize = 0;
    TypeTreeIterator m_StoredRoot;
    dynamic_array<NodeEntry> m_NodeStack;
    dynamic_array<ArrayEntry> m_ArrayStack;
    bool m_DidReadLastField = false;
    const FieldRenameRegistry* m_SecondaryRenames = nullptr;
    ScriptFieldsClass m_ScriptFieldsClass{nullptr, 0};
    ElementRecording* m_Recording = nullptr;
};

template <class T> bool ConvertingBinaryReader::StoredElementMatches(TypeTreeIterator stored)
{
    T element{};
    TypeTree tree(kMemTempAlloc);
    TypeTreeBuilder builder(0, tree, &element, sizeof(T));
    builder.Transfer(element, CommonString::data);
    return IsSameTypeTree(stored, tree.Root());
}

template <class Traits, class = void> struct HasResizeForOverwrite : std::false_type
{
};
template <class Traits>
struct HasResizeForOverwrite<Traits, std::void_t<decltype(&Traits::ResizeForOverwrite)>> : std::true_type
{
};

// Whether ReadArrayElementsInPlace fills every element with one read.
template <class T> bool ConvertingBinaryReader::ReadsAllElementsAtOnce(TypeTreeIterator stored)
{
    if constexpr (SerializeTraits<T>::kIsBasicType && !std::is_same_v<T, bool>)
        return stored.GetNode().m_ByteSize == static_cast<int32_t>(sizeof(T));
    else
        return false;
}

// Elements of a fixed-size stored type: each is read at start + i x size.
template <class T> void ConvertingBinaryReader::ReadArrayElementsInPlace(T* elements, int32_t count)
{
    NodeEntry& entry = m_NodeStack.back();
    const int64_t start = entry.position;
    const int32_t size = entry.node.GetNode().m_ByteSize;
    ArrayEntry& array = m_ArrayStack.back();
    if constexpr (SerializeTraits<T>::kIsBasicType && !std::is_same_v<T, bool>)
    {
        // The stored values are the requested type: one read for all of them.
        if (size == static_cast<int32_t>(sizeof(T)))
        {
            StopRecording();
            m_Cache.ReadAt(static_cast<size_t>(start), elements, static_cast<size_t>(count) * sizeof(T));
            if (ConvertEndianess())
                SwapEndianArray(elements, sizeof(T), static_cast<size_t>(count));
            array.nextIndex += count;
            return;
        }
    }
    else if constexpr (SerializeTraits<T>::kAllowTransferOptimization)
    {
        // A structure whose memory is its stream layout, stored exactly as the
        // code describes it: one read for all elements. The check builds the
        // element's tree, so short arrays take the element-wise path.
        if (!ConvertEndianess() && size == static_cast<int32_t>(sizeof(T)) && count >= kBulkElementThreshold &&
            StoredElementMatches<T>(entry.node))
        {
            StopRecording();
            m_Cache.ReadAt(static_cast<size_t>(start), elements, static_cast<size_t>(count) * sizeof(T));
            array.nextIndex += count;
            return;
        }
    }
    const TypeTreeIterator firstChild = entry.node.Children();
    int32_t first = 0;
    if constexpr (!SerializeTraits<T>::kIsBasicType && SerializeTraits<T>::kAllowTransferOptimization)
    {
        // A structure that only copies its fields reads every element alike:
        // the stored ranges the first element's fields came from, found by
        // name, hold the same fields in each later element.
        if (count >= 2 && m_Recording == nullptr && !ConvertEndianess())
        {
            ElementRecording recording;
            recording.targetBegin = reinterpret_cast<uintptr_t>(&elements[0]);
            recording.targetEnd = recording.targetBegin + sizeof(T);
            recording.sourceBegin = start;
            recording.sourceEnd = start + size;
            recording.count = 0;
            recording.usable = true;
            m_Recording = &recording;
            NodeEntry& e = m_NodeStack.back();
            e.position = e.cachedPosition = start;
            e.cachedChild = firstChild;
            ++m_ArrayStack.back().nextIndex;
            SerializeTraits<T>::Transfer(elements[0], *this);
            m_Recording = nullptr;
            if (recording.usable && !m_Cache.HasFailed())
            {
                ReplayElements(recording, reinterpret_cast<uint8_t*>(elements), sizeof(T), start, size, count);
                m_ArrayStack.back().nextIndex += count - 1;
                return;
            }
            first = 1;
        }
    }
    for (int32_t i = first; i < count; ++i)
    {
        NodeEntry& e = m_NodeStack.back();
        e.position = e.cachedPosition = start + static_cast<int64_t>(i) * size;
        e.cachedChild = firstChild;
        ++m_ArrayStack.back().nextIndex;
        SerializeTraits<T>::Transfer(elements[i], *this);
    }
}

template <class C> void ConvertingBinaryReader::TransferSTLStyleArray(C& data, uint32_t metaFlags)
{
    using Traits = ContainerTraits<C>;
    using Element = typename Traits::Element;
    int32_t count = static_cast<int32_t>(Traits::Size(data));
    if (!BeginArrayTransfer(CommonString::Array, CommonString::Array, count))
        return;
    if (count <= 0)
        Traits::Resize(data, static_cast<size_t>(count));
    else
    {
        ConversionFunction converter = nullptr;
        const int32_t probe =
            BeginTransfer(CommonString::data, SerializeTraits<Element>::GetTypeString(), &converter, false);
        // A container that must clear what the read leaves unwritten may skip
        // that when every element is read in one piece.
        if constexpr (HasResizeForOverwrite<Traits>::value)
        {
            if (probe == kMatchesTypeFixedSize && ReadsAllElementsAtOnce<Element>(m_NodeStack.back().node))
                Traits::ResizeForOverwrite(data, static_cast<size_t>(count));
            else
                Traits::Resize(data, static_cast<size_t>(count));
        }
        else
            Traits::Resize(data, static_cast<size_t>(count));
        Element* elements = Traits::Data(data);
        if (probe == kMatchesTypeFixedSize)
        {
            ReadArrayElementsInPlace(elements, count);
            EndTransfer();
        }
        else if (probe != kNotFound)
        {
            EndTransfer();
            // The probe addressed element 0; the elements start over from it.
            SetArrayIndex(0);
            for (int32_t i = 0; i < count; ++i)
                Transfer(elements[i], CommonString::data, metaFlags);
        }
    }
    EndArrayTransfer();
}

// --- Converter registry ---------------------------------------------------------

void RegisterConverter(const char* storedType, const char* requestedType, ConversionFunction function);
// Null when the pair has none.
ConversionFunction FindConverter(const char* storedType, const char* requestedType);
// The integer, bool and floating-point conversions; run at start-up.
void RegisterAllConverters();
void ClearConverters();
size_t GetConverterCount();
