/*
 * Fills managed fields and arrays from a binary stream and gathers the handlers into two tables,
 * one for each reader class. A handler takes the reader from the context, consumes bytes at the
 * current position and stores the result at the target's field offset or in the context's array.
 * Position alone ties bytes to fields, so a handler that consumes too few or too many shifts the
 * fields after it. Nested classes take their own range of child commands and run it on the same
 * reader.
 */
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/PlainFieldValues.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/BinaryStreamReader.h"

#include <cstring>
#include <string>
#include <type_traits>

// The read kinds (native byte order and swapped): the positional mirror of
// the write kind. Counts are checked against the bytes left before anything
// is allocated; data that ends early reads as zeros.
namespace
{
// The cast from context.transfer is unchecked, so Reader must be the very class the running table
// was made for.
template <class Reader> Reader& ReaderOf(FieldCommandContext& context)
{
    return *static_cast<Reader*>(context.transfer);
}

template <class Reader> std::string ReadString(Reader& reader)
{
    // A character is one byte, so the count is also the byte length. An empty string still goes
    // through Align, as its stored count takes up room too.
    const int32_t count = reader.ReadStoredCount(1);
    std::string bytes(static_cast<size_t>(count), '\0');
    reader.ReadDirect(bytes.data(), bytes.size());
    reader.Align();
    return bytes;
}

template <class Reader> InstanceID ReadReferenceID(Reader& reader)
{
    InstanceID id = 0;
    reader.TransferPPtr(id);
    return id;
}

template <class Reader, class N> N ReadValueObject(Reader& reader)
{
    N value;
    SerializeTraits<N>::Transfer(value, reader);
    return value;
}

template <class Reader, FieldTypeMember M>
void ReadPlainField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    Reader& reader = ReaderOf<Reader>(context);
    // Only native byte order can be copied as raw memory; the swapped reader has to reverse the
    // components, so it takes the one-by-one path below.
    if constexpr (kPlainMemberIsMemory<M> && std::is_same_v<Reader, BinaryStreamReader>)
    {
        // This field and the like ones declared right after it, in one copy
        // when the stream holds them all in its current block (where a read
        // cannot fail half-way); otherwise one by one.
        const size_t bytes = PlainFieldRunBytes<M>(args, context, &ReadPlainField<Reader, M>, false);
        if (reader.GetCursor().ReadWithinBlock(FieldAddress(context.target, args.offset), bytes))
        {
            // The first call, with false, only measured, so a refused copy leaves the other fields
            // of the run to be read normally. This one, with true, takes them, or they would be
            // read again from bytes that belong to later fields. Align is not reached from here,
            // so the measured size must already include any padding.
            PlainFieldRunBytes<M>(args, context, &ReadPlainField<Reader, M>, true);
            return;
        }
    }
    TransferPlainValue<M>(reader, FieldAddress(context.target, args.offset));
    if constexpr (MemberAlignsAfter(M))
        reader.Align();
}

template <class Reader, FieldTypeMember M>
void ReadPlainArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    Reader& reader = ReaderOf<Reader>(context);
    constexpr PlainMemberLayout kLayout = GetPlainMemberLayout(M);
    constexpr size_t kElementSize = PlainMemberSize(M);
    // Passing the element size makes the check meaningful: with 12-byte elements, a count of 1000
    // needs 12000 bytes.
    const int32_t count = reader.ReadStoredCount(kElementSize);
    ManagedArrayValue& value = *context.array;
    const bool resized = ResizeManagedArray(value, args.createClass, count);
    // An empty array has no element 0 to take the address of, so it goes to the other branch,
    // where the loop makes no turns.
    if (resized && count > 0 && M != kMemberMatrix4x4)
    {
        // The stored run is the array's memory: straight into the elements,
        // reversed there when the data is big-endian.
        void* elements = ScriptingArrayGetElementAddress(value.array, 0, kElementSize);
        reader.ReadDirect(elements, static_cast<size_t>(count) * kElementSize);
        // Swapping works by component, not by element, which keeps the components in order. Ten
        // elements of three 4-byte components are 120 bytes, so 120 / 4 = 30 values are reversed.
        if constexpr (std::is_same_v<Reader, BinaryStreamReaderSwapped>)
            SwapEndianArray(elements, kLayout.componentSize,
                            static_cast<size_t>(count) * kElementSize / kLayout.componentSize);
    }
    else
    {
        // The matrix is stored by rows; without an array the bytes are still passed over.
        dynamic_array<uint8_t> stored(kMemTempAlloc);
        stored.resize_uninitialized(static_cast<size_t>(count) * kElementSize);
        reader.ReadDirect(stored.data(), stored.size());
        if constexpr (std::is_same_v<Reader, BinaryStreamReaderSwapped>)
            SwapEndianArray(stored.data(), kLayout.componentSize, stored.size() / kLayout.componentSize);
        // Component k of the stored element goes to the place PlainComponentIndex gives. If k = 1
        // maps to 4 with 4-byte components, stored bytes 4 to 7 land at bytes 16 to 19. When the
        // resize failed, value.array is not touched.
        for (int32_t i = 0; resized && i < count; ++i)
        {
            const uint8_t* source = stored.data() + static_cast<size_t>(i) * kElementSize;
            uint8_t* element = static_cast<uint8_t*>(ScriptingArrayGetElementAddress(value.array, i, kElementSize));
            for (int32_t k = 0; k < kLayout.componentCount; ++k)
                std::memcpy(element + PlainComponentIndex(M, k) * static_cast<size_t>(kLayout.componentSize),
                            source + static_cast<size_t>(k) * static_cast<size_t>(kLayout.componentSize),
                            static_cast<size_t>(kLayout.componentSize));
        }
    }
    // Alignment comes once after the whole array, never between elements, and on both branches.
    if constexpr (MemberAlignsAfter(M))
        reader.Align();
}

template <class Reader> void ReadStringField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // The whole counted length is consumed even when the text is cut short: five bytes a, b, 0, c,
    // d give "ab", and the stream still moves past all five.
    const std::string bytes = ReadString(ReaderOf<Reader>(context));
    // The text ends at the first zero byte; no bytes give an empty string, not null.
    FieldObjectSlot(context.target, args.offset) = ScriptingStringNew(bytes.c_str());
}

template <class Reader> void ReadReferenceField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    Reader& reader = ReaderOf<Reader>(context);
    const InstanceID id = ReadReferenceID(reader);
    FieldObjectSlot(context.target, args.offset) = ScriptingObjectFromInstanceID(id, args.createClass, reader.GetFlags());
}

template <class Reader, class N> void ReadValueObjectField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    const N value = ReadValueObject<Reader, N>(ReaderOf<Reader>(context));
    StoreValueObject(args.createClass, FieldObjectSlot(context.target, args.offset), value);
}

// Arrays of objects: the stored values into a temporary vector first, then
// converted element by element into the (kept or new) managed array.
template <class Reader, class Native, size_t kMinimumSize, Native (*ReadElement)(Reader&),
          void (*StoreElement)(const FieldCommandArgs&, Reader&, ScriptingObjectPtr&, const Native&)>
void ReadObjectArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    Reader& reader = ReaderOf<Reader>(context);
    // kMinimumSize is the least one element can occupy, since the real size may vary. For strings
    // it is 4, so a count of 1000 needs at least 4000 bytes.
    const int32_t count = reader.ReadStoredCount(kMinimumSize);
    std::vector<Native> stored;
    stored.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        stored.push_back(ReadElement(reader));
    ManagedArrayValue& value = *context.array;
    // All elements have been read by now, so leaving here keeps the stream at the right place for
    // the next field.
    if (!ResizeManagedArray(value, args.createClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr& slot =
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayGetElementAddress(value.array, static_cast<uintptr_t>(i)));
        StoreElement(args, reader, slot, stored[static_cast<size_t>(i)]);
    }
}

// The three Store functions share one signature so that ReadObjectArray can take them as template
// arguments; each ignores what it has no use for.
template <class Reader>
void StoreStringElement(const FieldCommandArgs&, Reader&, ScriptingObjectPtr& slot, const std::string& bytes)
{
    slot = ScriptingStringNew(bytes.c_str());
}
template <class Reader>
void StoreReferenceElement(const FieldCommandArgs& args, Reader& reader, ScriptingObjectPtr& slot, const InstanceID& id)
{
    slot = ScriptingObjectFromInstanceID(id, args.createClass, reader.GetFlags());
}
template <class Reader, class N>
void StoreValueObjectElement(const FieldCommandArgs& args, Reader&, ScriptingObjectPtr& slot, const N& value)
{
    StoreValueObject(args.createClass, slot, value);
}

void ReadClassField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // The children are taken before the null check, so the outer command sequence moves past them
    // even when there is no nested object to fill.
    const FieldCommandCursor range = TakeChildCommands(args, context);
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    if (nested.address != nullptr)
        RunFieldCommandRange(range, context.transfer, nested);
}

template <class Reader> void ReadClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    const FieldCommandCursor range = TakeChildCommands(args, context);
    // An element's size depends on its child commands, so the count is held only to one byte per
    // element.
    const int32_t count = ReaderOf<Reader>(context).ReadStoredCount(1);
    if (!ResizeManagedArray(*context.array, args.createClass, count))
        return;
    // The same child range serves each element, so it is taken once, before the count is read.
    RunClassArrayElements(range, context, args.createClass);
}

template <class Reader> constexpr FieldKindOps MakeReadOps(TransferKindKey key)
{
    FieldKindOps ops{};
    ops.key = key;
    // M must be a template argument because each member type has its own instantiation. The scalar
    // address stored here is the one ReadPlainField passes to PlainFieldRunBytes, so a wrapper put
    // in its place would no longer match it.
    ForEachPlainMember(
        [&ops]<FieldTypeMember M>()
        {
            ops.scalar[M] = &ReadPlainField<Reader, M>;
            ops.array[M] = &ReadPlainArray<Reader, M>;
        });
    ops.scalar[kMemberString] = &ReadStringField<Reader>;
    ops.array[kMemberString] = &ReadObjectArray<Reader, std::string, 4, &ReadString<Reader>, &StoreStringElement<Reader>>;
    ops.scalar[kMemberObjectReference] = &ReadReferenceField<Reader>;
    ops.array[kMemberObjectReference] =
        &ReadObjectArray<Reader, InstanceID, 12, &ReadReferenceID<Reader>, &StoreReferenceElement<Reader>>;
    ForEachValueObjectMember(
        [&ops]<FieldTypeMember M, class N>()
        {
            ops.scalar[M] = &ReadValueObjectField<Reader, N>;
            ops.array[M] = &ReadObjectArray<Reader, N, kValueObjectMinimumSize<N>, &ReadValueObject<Reader, N>,
                                            &StoreValueObjectElement<Reader, N>>;
        });
    // This handler needs no Reader type, as it hands context.transfer on untouched.
    ops.classField = &ReadClassField;
    ops.classArray = &ReadClassArrayField<Reader>;
    ops.runArrayField = &RunStoringArrayField;
    ops.runCallback = &RunAfterDeserializeCallback;
    return ops;
}
} // namespace

// Key and reader class belong together: a table run with the other reader would make ReaderOf cast
// to the wrong type.
const FieldKindOps kReadFieldOps = MakeReadOps<BinaryStreamReader>(kFieldKeyRead);
const FieldKindOps kReadSwappedFieldOps = MakeReadOps<BinaryStreamReaderSwapped>(kFieldKeyReadSwapped);
