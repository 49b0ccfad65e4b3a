#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/PlainFieldValues.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <cstring>
#include <string>
#include <vector>

// The converting read: each field is looked up by name in the stored type
// tree, so data written by another version of the class still reads. Fields
// the data lacks keep their values; stored values of another basic type go
// through the registered conversions.

namespace
{
template <FieldTypeMember M> struct MemberValue;
template <> struct MemberValue<kMemberSInt8> { using Type = int8_t; };
template <> struct MemberValue<kMemberUInt8> { using Type = uint8_t; };
template <> struct MemberValue<kMemberSInt16> { using Type = int16_t; };
template <> struct MemberValue<kMemberUInt16> { using Type = uint16_t; };
template <> struct MemberValue<kMemberSInt32> { using Type = int32_t; };
template <> struct MemberValue<kMemberUInt32> { using Type = uint32_t; };
template <> struct MemberValue<kMemberSInt64> { using Type = int64_t; };
template <> struct MemberValue<kMemberUInt64> { using Type = uint64_t; };
template <> struct MemberValue<kMemberFloat> { using Type = float; };
template <> struct MemberValue<kMemberDouble> { using Type = double; };
template <> struct MemberValue<kMemberVector3> { using Type = Vector3f; };
template <> struct MemberValue<kMemberVector2> { using Type = Vector2f; };
template <> struct MemberValue<kMemberVector4> { using Type = Vector4f; };
template <> struct MemberValue<kMemberRect> { using Type = Rectf; };
template <> struct MemberValue<kMemberQuaternion> { using Type = Quaternionf; };
template <> struct MemberValue<kMemberMatrix4x4> { using Type = Matrix4x4f; };
template <> struct MemberValue<kMemberBounds> { using Type = AABB; };
template <> struct MemberValue<kMemberColor> { using Type = ColorRGBA; };
template <> struct MemberValue<kMemberColor32> { using Type = ColorRGBA32; };
template <> struct MemberValue<kMemberLayerMask> { using Type = BitField; };

ConvertingBinaryReader& ReaderOf(FieldCommandContext& context)
{
    return *static_cast<ConvertingBinaryReader*>(context.transfer);
}

// Opens the stored field of that name; false when the data lacks it or its
// stored type cannot be read as typeName (nothing is left open then).
bool OpenField(ConvertingBinaryReader& reader, const char* name, const char* typeName, ConversionFunction* converter)
{
    const int32_t result = reader.BeginTransfer(name, typeName, converter, false);
    if (result == ConvertingBinaryReader::kNotFound)
        return false;
    if (result < 0 && (converter == nullptr || *converter == nullptr))
    {
        reader.EndTransfer();
        return false;
    }
    return true;
}

// Reads one stored field into value; false when the data lacks it.
template <class T> bool ReadConverted(ConvertingBinaryReader& reader, const char* name, T& value)
{
    ConversionFunction converter = nullptr;
    if (!OpenField(reader, name, SerializeTraits<T>::GetTypeString(), &converter))
        return false;
    if (converter != nullptr)
        converter(&value, reader);
    else
        SerializeTraits<T>::Transfer(value, reader);
    reader.EndTransfer();
    return true;
}

bool ReadConvertedReference(ConvertingBinaryReader& reader, const char* name, ScriptingClassPtr klass, InstanceID& id)
{
    const std::string type = std::string("PPtr<$") + (klass != nullptr ? ScriptingClassGetName(klass) : "") + ">";
    if (!OpenField(reader, name, type.c_str(), nullptr))
        return false;
    reader.TransferPPtr(id);
    reader.EndTransfer();
    return true;
}

// Opens the stored array of that name and its elements; -1 when absent.
int32_t OpenArray(ConvertingBinaryReader& reader, const char* name, const char* typeName)
{
    if (!OpenField(reader, name, typeName, nullptr))
        return -1;
    int32_t count = 0;
    if (!reader.BeginArrayTransfer("Array", "Array", count))
    {
        reader.EndTransfer();
        return -1;
    }
    return count;
}
void CloseArray(ConvertingBinaryReader& reader)
{
    reader.EndArrayTransfer();
    reader.EndTransfer();
}

template <FieldTypeMember M> void ConvertPlainField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    using T = typename MemberValue<M>::Type;
    ReadConverted(ReaderOf(context), args.fieldName, *reinterpret_cast<T*>(FieldAddress(context.target, args.offset)));
}

template <FieldTypeMember M> void ConvertPlainArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    using T = typename MemberValue<M>::Type;
    std::vector<T> stored;
    if (!ReadConverted(ReaderOf(context), args.fieldName, stored))
        return;
    const int32_t count = static_cast<int32_t>(stored.size());
    if (!ResizeManagedArray(*context.array, args.createClass, count) || count == 0)
        return;
    std::memcpy(ScriptingArrayGetElementAddress(context.array->array, 0, sizeof(T)), stored.data(),
                stored.size() * sizeof(T));
}

void ConvertStringField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    std::string text;
    if (ReadConverted(ReaderOf(context), args.fieldName, text))
        FieldObjectSlot(context.target, args.offset) = ScriptingStringNew(text.c_str());
}

void ConvertStringArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    std::vector<std::string> stored;
    if (!ReadConverted(ReaderOf(context), args.fieldName, stored))
        return;
    const int32_t count = static_cast<int32_t>(stored.size());
    if (!ResizeManagedArray(*context.array, args.createClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetElement(context.array->array, static_cast<uintptr_t>(i),
                                 ScriptingStringNew(stored[static_cast<size_t>(i)].c_str()));
}

void ConvertReferenceField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    InstanceID id = 0;
    if (ReadConvertedReference(reader, args.fieldName, args.createClass, id))
        FieldObjectSlot(context.target, args.offset) = ScriptingObjectFromInstanceID(id, args.createClass, reader.GetFlags());
}

void ConvertReferenceArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    const int32_t count = OpenArray(reader, args.fieldName, "vector");
    if (count < 0)
        return;
    std::vector<InstanceID> ids(static_cast<size_t>(count), 0);
    for (int32_t i = 0; i < count; ++i)
    {
        reader.SetArrayIndex(i);
        ReadConvertedReference(reader, "data", args.createClass, ids[static_cast<size_t>(i)]);
    }
    CloseArray(reader);
    if (!ResizeManagedArray(*context.array, args.createClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        ScriptingArraySetElement(
            context.array->array, static_cast<uintptr_t>(i),
            ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], args.createClass, reader.GetFlags()));
}

template <class N> void ConvertValueObjectField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // Stored members the data lacks keep the field's current values.
    ScriptingObjectPtr& slot = FieldObjectSlot(context.target, args.offset);
    N value;
    if (const N* native = NativeOf<N>(slot))
        value = *native;
    if (ReadConverted(ReaderOf(context), args.fieldName, value))
        StoreValueObject(args.createClass, slot, value);
}

template <class N> void ConvertValueObjectArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    std::vector<N> stored;
    if (!ReadConverted(ReaderOf(context), args.fieldName, stored))
        return;
    const int32_t count = static_cast<int32_t>(stored.size());
    if (!ResizeManagedArray(*context.array, args.createClass, count))
        return;
    for (int32_t i = 0; i < count; ++i)
        StoreValueObject(args.createClass,
                         *static_cast<ScriptingObjectPtr*>(
                             ScriptingArrayGetElementAddress(context.array->array, static_cast<uintptr_t>(i))),
                         stored[static_cast<size_t>(i)]);
}

void ConvertClassField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    const FieldCommandCursor range = TakeChildCommands(args, context);
    if (!OpenField(reader, args.fieldName, ScriptingClassGetName(args.fieldClass), nullptr))
        return;
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    if (nested.address != nullptr)
        RunFieldCommandRange(range, context.transfer, nested);
    reader.EndTransfer();
}

void ConvertClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    const FieldCommandCursor range = TakeChildCommands(args, context);
    const int32_t count = OpenArray(reader, args.fieldName, args.elementClassName);
    if (count < 0)
        return;
    ManagedArrayValue& value = *context.array;
    if (ResizeManagedArray(value, args.createClass, count))
    {
        // Each element is its own stored "data" node.
        const size_t elementSize = static_cast<size_t>(ElementSizeOf(args.createClass));
        const bool valueType = ScriptingClassIsValueType(args.createClass);
        for (int32_t i = 0; i < count; ++i)
        {
            reader.SetArrayIndex(i);
            if (!OpenField(reader, "data", "Generic Mono", nullptr))
                continue;
            if (valueType)
            {
                RunFieldCommandRange(
                    range, context.transfer,
                    {false, ScriptingArrayGetElementAddress(value.array, static_cast<uintptr_t>(i), elementSize),
                     args.createClass});
            }
            else
            {
                ScriptingObjectPtr element = ScriptingArrayGetElement(value.array, static_cast<uintptr_t>(i));
                if (element == nullptr)
                {
                    element = NewScriptObjectConstructed(args.createClass);
                    ScriptingArraySetElement(value.array, static_cast<uintptr_t>(i), element);
                }
                if (element != nullptr)
                    RunFieldCommandRange(range, context.transfer, {true, element, args.createClass});
            }
            reader.EndTransfer();
        }
    }
    CloseArray(reader);
}

constexpr FieldKindOps MakeConvertingReadOps()
{
    FieldKindOps ops{};
    ops.key = kFieldKeyConvertingRead;
    ForEachPlainMember(
        [&ops]<FieldTypeMember M>()
        {
            ops.scalar[M] = &ConvertPlainField<M>;
            ops.array[M] = &ConvertPlainArray<M>;
        });
    ops.scalar[kMemberString] = &ConvertStringField;
    ops.array[kMemberString] = &ConvertStringArray;
    ops.scalar[kMemberObjectReference] = &ConvertReferenceField;
    ops.array[kMemberObjectReference] = &ConvertReferenceArray;
    ForEachValueObjectMember(
        [&ops]<FieldTypeMember M, class N>()
        {
            ops.scalar[M] = &ConvertValueObjectField<N>;
            ops.array[M] = &ConvertValueObjectArray<N>;
        });
    ops.classField = &ConvertClassField;
    ops.classArray = &ConvertClassArrayField;
    ops.runArrayField = &RunStoringArrayField;
    ops.runCallback = &RunAfterDeserializeCallback;
    return ops;
}
} // namespace

const FieldKindOps kConvertingReadFieldOps = MakeConvertingReadOps();
