/*
 * Writes the fields of a script object to a binary stream, through a table with one function per
 * kind of field. Plain values are copied straight from memory where the byte order allows it, and
 * otherwise go component by component; strings, references and value objects are first turned into
 * their native form. Arrays start with a 32-bit count. No names or types are stored, so the order
 * of the commands and the alignment after them are the format, and a change to either makes
 * existing data unreadable.
 */
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/PlainFieldValues.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/BinaryStreamWriter.h"

#include <string>

// The write kind: values in command order, in the device's byte order, every
// value shorter than 4 bytes followed by alignment.
namespace
{
BinaryStreamWriter& WriterOf(FieldCommandContext& context)
{
    return *static_cast<BinaryStreamWriter*>(context.transfer);
}

// Counts and lengths go through the basic-data step, so they are swapped whenever the values
// around them are.
void WriteInt32(BinaryStreamWriter& writer, int32_t value)
{
    writer.TransferBasicData(value);
}

// The length is in UTF-8 bytes, not characters: "né" stores 3. The text itself is not swapped, and
// alignment follows because it can end at any byte.
void WriteString(BinaryStreamWriter& writer, ScriptingStringPtr string)
{
    const std::string text = ScriptingStringToUTF8(string);
    WriteInt32(writer, static_cast<int32_t>(text.size()));
    writer.WriteDirect(text.data(), text.size());
    writer.Align();
}

void WriteReference(BinaryStreamWriter& writer, ScriptingObjectPtr object)
{
    InstanceID id = GetInstanceIDFromScriptingWrapper(object);
    writer.TransferPPtr(id);
}

template <FieldTypeMember M> void WritePlainField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    BinaryStreamWriter& writer = WriterOf(context);
    // Left out are 1- and 2-byte fields, which need alignment after each one, the matrix, whose
    // rows are not in memory order, and the byte colour.
    if constexpr (kPlainMemberIsMemory<M>)
    {
        // Three ints at offsets 16, 20 and 24 give a run of 28 - 16 = 12 bytes. Taking the run
        // moves the cursor past the other two commands; otherwise they would write their fields a
        // second time.
        if (!writer.ConvertEndianess())
        {
            // This field and the like ones declared right after it, in one copy.
            const size_t bytes = PlainFieldRunBytes<M>(args, context, &WritePlainField<M>, true);
            writer.WriteDirect(FieldAddress(context.target, args.offset), bytes);
            return;
        }
    }
    TransferPlainValue<M>(writer, FieldAddress(context.target, args.offset));
    if constexpr (MemberAlignsAfter(M))
        writer.Align();
}

void WriteStringField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    WriteString(WriterOf(context), FieldObjectSlot(context.target, args.offset));
}

void WriteReferenceField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    WriteReference(WriterOf(context), FieldObjectSlot(context.target, args.offset));
}

// A value object in its native form; a null one as the native default.
template <class N> void WriteValueObject(BinaryStreamWriter& writer, ScriptingObjectPtr object)
{
    WithNativeValue<N>(object, [&writer](N& value) { SerializeTraits<N>::Transfer(value, writer); });
}

// Writing can thus change the instance. Null array elements differ: WriteObjectArray passes them
// by value, so their slots stay null.
template <class N> void WriteValueObjectField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // A null field receives a new default object before it is written.
    WriteValueObject<N>(WriterOf(context),
                        GetOrCreateValueObject(args.createClass, FieldObjectSlot(context.target, args.offset)));
}

template <FieldTypeMember M> void WritePlainArray(const FieldCommandArgs&, FieldCommandContext& context)
{
    BinaryStreamWriter& writer = WriterOf(context);
    const ManagedArrayValue& value = *context.array;
    // A missing array has length -1 and is stored as count 0.
    const int32_t count = value.length < 0 ? 0 : value.length;
    WriteInt32(writer, count);
    const size_t elementSize = PlainMemberSize(M);
    // The count test keeps the element address from being asked of an empty or missing array.
    // One-byte components have nothing to swap, so bytes and byte colours are copied whole in
    // either byte order.
    if (count > 0 && M != kMemberMatrix4x4 &&
        (GetPlainMemberLayout(M).componentSize == 1 || !writer.ConvertEndianess()))
    {
        // The elements' memory is the stored run: one copy, as the read does.
        writer.WriteDirect(ScriptingArrayGetElementAddress(value.array, 0, elementSize),
                           elementSize * static_cast<size_t>(count));
    }
    else
    {
        for (int32_t i = 0; i < count; ++i)
            TransferPlainValue<M>(writer,
                                  static_cast<uint8_t*>(ScriptingArrayGetElementAddress(value.array, i, elementSize)));
    }
    // Alignment comes once after the whole array, not after each element, so even 2-byte elements
    // can be copied in one piece: three shorts are 6 bytes and then the padding.
    if constexpr (MemberAlignsAfter(M))
        writer.Align();
}

// Reference elements: null ones are written as the kind's default.
template <void (*WriteElement)(BinaryStreamWriter&, ScriptingObjectPtr)>
void WriteObjectArray(const FieldCommandArgs&, FieldCommandContext& context)
{
    // No alignment is added at the end; WriteString already aligns after each of its elements.
    BinaryStreamWriter& writer = WriterOf(context);
    const ManagedArrayValue& value = *context.array;
    const int32_t count = value.length < 0 ? 0 : value.length;
    WriteInt32(writer, count);
    for (int32_t i = 0; i < count; ++i)
        WriteElement(writer, ScriptingArrayGetElement(value.array, static_cast<uintptr_t>(i)));
}

void WriteClassField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // Children are taken even when the nested object turns out null, so that they do not run
    // against the outer object. In that case nothing is stored, not even a marker.
    const FieldCommandCursor range = TakeChildCommands(args, context);
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    if (nested.address != nullptr)
        RunFieldCommandRange(range, context.transfer, nested);
}

void WriteClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    const FieldCommandCursor range = TakeChildCommands(args, context);
    // The count must precede the elements, and a missing array leaves just the four bytes of a
    // zero.
    const int32_t count = context.array->length < 0 ? 0 : context.array->length;
    WriteInt32(WriterOf(context), count);
    RunClassArrayElements(range, context, args.createClass);
}

void RunWriteArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // A missing array is written as an empty one; the field stays as it is.
    ArrayFieldAccessor accessor(args, &context.target);
    RunArrayElementOperation(args, context, accessor, true);
}

void RunWriteCallback(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // Commands for the after-deserialize callback do nothing during a write.
    if (args.beforeSerialize)
        InvokeFieldCallback(args, context.target);
}

constexpr FieldKindOps MakeWriteOps()
{
    FieldKindOps ops{};
    ops.key = kFieldKeyWrite;
    ForEachPlainMember(
        [&ops]<FieldTypeMember M>()
        {
            // PlainFieldRunBytes compares this very function pointer with the following commands
            // to find fields of the same type; with a wrapper registered instead, fields would no
            // longer merge into one copy.
            ops.scalar[M] = &WritePlainField<M>;
            ops.array[M] = &WritePlainArray<M>;
        });
    ops.scalar[kMemberString] = &WriteStringField;
    ops.array[kMemberString] = &WriteObjectArray<&WriteString>;
    ops.scalar[kMemberObjectReference] = &WriteReferenceField;
    ops.array[kMemberObjectReference] = &WriteObjectArray<&WriteReference>;
    ForEachValueObjectMember(
        [&ops]<FieldTypeMember M, class N>()
        {
            ops.scalar[M] = &WriteValueObjectField<N>;
            ops.array[M] = &WriteObjectArray<&WriteValueObject<N>>;
        });
    ops.classField = &WriteClassField;
    ops.classArray = &WriteClassArrayField;
    ops.runArrayField = &RunWriteArrayField;
    ops.runCallback = &RunWriteCallback;
    return ops;
}
} // namespace

const FieldKindOps kWriteFieldOps = MakeWriteOps();
