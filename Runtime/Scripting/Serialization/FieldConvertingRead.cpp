#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/PlainFieldValues.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The converting read: each field is looked up by name in the stored type
// tree, so data written by another version of the class still reads. Fields
// the data lacks keep their values; stored values of another basic type go
// through the registered conversions.

namespace
{
// A byte colour as a script field stores it: the "rgba" word's bytes in
// memory order (r, g, b, a) in either byte order, as the byte-swapped read
// keeps them, so a big-endian object reads the same by either reader.
struct ScriptColor32Bytes
{
    uint8_t rgba[4];
};
} // namespace

template <> struct SerializeTraits<ScriptColor32Bytes> : ValueTypeSerializeTraits<ScriptColor32Bytes>
{
    static const char* GetTypeString() { return CommonString::ColorRGBA; }
    template <class TransferFunction> static void Transfer(ScriptColor32Bytes& c, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        uint32_t word;
        std::memcpy(&word, c.rgba, 4);
        if (transfer.ConvertEndianess())
            SwapEndianBytes(word);
        transfer.Transfer(word, "rgba", kMetaHideInEditor);
        // The reader reversed a big-endian word: reverse it back.
        if (transfer.ConvertEndianess())
            SwapEndianBytes(word);
        std::memcpy(c.rgba, &word, 4);
    }
};

namespace
{
// The managed array of a plain-valued list as the reader's container: the
// stored elements are read (and converted) straight into it. Elements the
// data lacks or cannot convert are zero, as new ones would be.
template <class T> struct ScriptPlainElements
{
    ManagedArrayValue* value;
    ScriptingClassPtr elementClass;
    // Takes the elements when no managed array could be had.
    dynamic_array<T>* spare;
    bool resized;
    bool managed;
};
} // namespace

template <class T> struct ContainerTraits<ScriptPlainElements<T>>
{
    using Element = T;
    static size_t Size(const ScriptPlainElements<T>&) { return 0; }
    static void Resize(ScriptPlainElements<T>& c, size_t n)
    {
        ResizeForOverwrite(c, n);
        if (c.managed && n != 0)
            std::memset(ScriptingArrayGetElementAddress(c.value->array, 0, sizeof(T)), 0, n * sizeof(T));
    }
    // For a read that writes all n elements: a reused array is not cleared first.
    static void ResizeForOverwrite(ScriptPlainElements<T>& c, size_t n)
    {
        c.resized = true;
        c.managed = ResizeManagedArray(*c.value, c.elementClass, static_cast<int32_t>(n));
        if (!c.managed)
            c.spare->resize_initialized(n);
    }
    static T* Data(ScriptPlainElements<T>& c)
    {
        return c.managed ? static_cast<T*>(ScriptingArrayGetElementAddress(c.value->array, 0, sizeof(T)))
                         : c.spare->data();
    }
};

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
template <> struct MemberValue<kMemberColor32> { using Type = ScriptColor32Bytes; };
template <> struct MemberValue<kMemberLayerMask> { using Type = BitField; };

ConvertingBinaryReader& ReaderOf(FieldCommandContext& context)
{
    return *static_cast<ConvertingBinaryReader*>(context.transfer);
}

// Opens the stored field under its name or, when the data lacks that, under
// the first of its former names the data holds.
int32_t BeginStoredField(ConvertingBinaryReader& reader, const char* name, const char* const* formerNames,
                         const char* typeName, ConversionFunction* converter, bool flag)
{
    int32_t result = reader.BeginTransfer(name, typeName, converter, flag);
    for (const char* const* former = formerNames;
         result == ConvertingBinaryReader::kNotFound && former != nullptr && *former != nullptr; ++former)
        result = reader.BeginTransfer(*former, typeName, converter, flag);
    return result;
}

// Reads one stored basic value (number or string) into value, converting a
// stored value of another type where a conversion exists; false when the
// data lacks the field. A field of another type without a conversion counts
// as read and leaves value as it is.
template <class T>
bool ReadConverted(ConvertingBinaryReader& reader, const char* name, T& value, const char* const* formerNames = nullptr)
{
    if constexpr (SerializeTraits<T>::kIsBasicType)
    {
        if (reader.TryReadStoredBasic(value, name))
            return true;
    }
    ConversionFunction converter = nullptr;
    const int32_t result =
        BeginStoredField(reader, name, formerNames, SerializeTraits<T>::GetTypeString(), &converter, false);
    if (result == ConvertingBinaryReader::kNotFound)
        return false;
    if (result > 0)
        SerializeTraits<T>::Transfer(value, reader);
    else if (converter != nullptr)
        converter(&value, reader);
    reader.EndTransfer();
    return true;
}

// Reads a composite stored field (value struct, engine value, list) by its
// children's names, whatever its stored type name; false when absent.
template <class T>
bool ReadByChildren(ConvertingBinaryReader& reader, const char* name, T& value, const char* const* formerNames = nullptr)
{
    if (BeginStoredField(reader, name, formerNames, SerializeTraits<T>::GetTypeString(), nullptr, true) ==
        ConvertingBinaryReader::kNotFound)
        return false;
    SerializeTraits<T>::Transfer(value, reader);
    reader.EndTransfer();
    return true;
}

// A stored list or array field: its elements into `stored`; false when the
// data lacks the field. A stored field of that name that is no array counts
// as read and gives no elements. Counts are checked by the reader before
// anything is allocated.
template <class C> bool ReadStoredList(ConvertingBinaryReader& reader, const FieldCommandArgs& args, C& stored)
{
    if (BeginStoredField(reader, args.fieldName, args.formerNames, "vector", nullptr, true) ==
        ConvertingBinaryReader::kNotFound)
        return false;
    reader.TransferSTLStyleArray(stored, 0);
    reader.EndTransfer();
    return true;
}

// The stored pair of a reference, any "PPtr<...>" type accepted.
bool ReadConvertedReference(ConvertingBinaryReader& reader, const char* name, InstanceID& id,
                            const char* const* formerNames = nullptr)
{
    if (BeginStoredField(reader, name, formerNames, "PPtr<$>", nullptr, true) == ConvertingBinaryReader::kNotFound)
        return false;
    reader.TransferPPtr(id);
    reader.EndTransfer();
    return true;
}

template <FieldTypeMember M> constexpr bool kMemberIsNumber = GetPlainMemberLayout(M).componentCount == 1 &&
                                                              M != kMemberColor32 && M != kMemberLayerMask;

template <FieldTypeMember M> void ConvertPlainField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    using T = typename MemberValue<M>::Type;
    ConvertingBinaryReader& reader = ReaderOf(context);
    uint8_t* address = FieldAddress(context.target, args.offset);
    // Through a local copy: a field need not be aligned to its type.
    T value;
    std::memcpy(&value, address, sizeof(T));
    if constexpr (kMemberIsNumber<M>)
        ReadConverted(reader, args.fieldName, value, args.formerNames);
    else
        ReadByChildren(reader, args.fieldName, value, args.formerNames);
    std::memcpy(address, &value, sizeof(T));
}

template <FieldTypeMember M> void ConvertPlainArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    using T = typename MemberValue<M>::Type;
    dynamic_array<T> spare(kMemTempAlloc);
    ScriptPlainElements<T> elements{context.array, args.createClass, &spare, false, false};
    if (!ReadStoredList(ReaderOf(context), args, elements))
        return;
    // A stored field without an array reads as an empty one.
    if (!elements.resized)
        ResizeManagedArray(*context.array, args.createClass, 0);
}

void ConvertStringField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // A stored field of another type without a conversion reads as the empty string.
    std::string text;
    if (ReadConverted(ReaderOf(context), args.fieldName, text, args.formerNames))
        FieldObjectSlot(context.target, args.offset) = ScriptingStringNew(text.c_str());
}

void ConvertStringArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    std::vector<std::string> stored;
    if (!ReadStoredList(ReaderOf(context), args, stored))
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
    // Stored even when it resolves to null.
    ConvertingBinaryReader& reader = ReaderOf(context);
    InstanceID id = 0;
    if (ReadConvertedReference(reader, args.fieldName, id, args.formerNames))
        FieldObjectSlot(context.target, args.offset) = ScriptingObjectFromInstanceID(id, args.createClass, reader.GetFlags());
}

void ConvertReferenceArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    if (BeginStoredField(reader, args.fieldName, args.formerNames, "vector", nullptr, true) ==
        ConvertingBinaryReader::kNotFound)
        return;
    std::vector<InstanceID> ids;
    int32_t count = 0;
    if (reader.BeginArrayTransfer("Array", "Array", count))
    {
        ids.assign(static_cast<size_t>(count), 0);
        for (int32_t i = 0; i < count; ++i)
        {
            reader.SetArrayIndex(i);
            ReadConvertedReference(reader, "data", ids[static_cast<size_t>(i)]);
        }
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
    const int32_t length = static_cast<int32_t>(ids.size());
    if (!ResizeManagedArray(*context.array, args.createClass, length))
        return;
    for (int32_t i = 0; i < length; ++i)
        ScriptingArraySetElement(
            context.array->array, static_cast<uintptr_t>(i),
            ScriptingObjectFromInstanceID(ids[static_cast<size_t>(i)], args.createClass, reader.GetFlags()));
}

template <class N> void ConvertValueObjectField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // Into a default temporary: stored members the data lacks take the
    // engine value's defaults, not the field's previous ones.
    N value;
    if (ReadByChildren(ReaderOf(context), args.fieldName, value, args.formerNames))
        StoreValueObject(args.createClass, FieldObjectSlot(context.target, args.offset), value);
}

template <class N> void ConvertValueObjectArray(const FieldCommandArgs& args, FieldCommandContext& context)
{
    std::vector<N> stored;
    if (!ReadStoredList(ReaderOf(context), args, stored))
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
    // A null class field gets its object whether or not the data has it.
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    if (BeginStoredField(reader, args.fieldName, args.formerNames, ScriptingClassGetName(args.fieldClass), nullptr,
                         true) == ConvertingBinaryReader::kNotFound)
        return;
    if (nested.address != nullptr)
        RunFieldCommandRange(range, context.transfer, nested);
    reader.EndTransfer();
}

void ConvertClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ConvertingBinaryReader& reader = ReaderOf(context);
    const FieldCommandCursor range = TakeChildCommands(args, context);
    if (BeginStoredField(reader, args.fieldName, args.formerNames, args.elementClassName, nullptr, true) ==
        ConvertingBinaryReader::kNotFound)
        return;
    int32_t count = 0;
    if (reader.BeginArrayTransfer("Array", "Array", count))
    {
        ManagedArrayValue& value = *context.array;
        if (ResizeManagedArray(value, args.createClass, count))
        {
            // Each element is its own stored "data" node; the reader finds
            // element i by multiplication when the stored element has a fixed size.
            const size_t elementSize = static_cast<size_t>(ElementSizeOf(args.createClass));
            const bool valueType = ScriptingClassIsValueType(args.createClass);
            for (int32_t i = 0; i < count; ++i)
            {
                reader.SetArrayIndex(i);
                if (reader.BeginTransfer("data", args.elementClassName, nullptr, true) ==
                    ConvertingBinaryReader::kNotFound)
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
        reader.EndArrayTransfer();
    }
    reader.EndTransfer();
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

// ---- Plan ----
// Reading by name costs a search per field. For a stored node and a cached
// command list, the fields whose reading comes down to copying stored bytes
// (a basic number of the same type, at a place under the node that no
// variable-size field before it moves) are found once, and later reads copy
// them in runs; every other command runs as it is, between the runs, with the
// reader left as the field-by-field read would have left it.

namespace
{
struct PlanCopy
{
    // Bytes from the stored node's start; offset of the field in the object.
    int32_t source;
    int32_t target;
    uint32_t size;
};

// Consecutive top-level commands that are all copies.
struct PlanRun
{
    uint32_t firstCommand;
    uint32_t count;
    uint32_t firstCopy;
    int32_t spanBegin;
    int32_t spanEnd;
    // The stored field of the last copy: the search of the next command starts there.
    uint32_t lastChild;
};

// Stack bytes one run reads at once.
constexpr int32_t kMaxRunSpan = 4096;

struct ConvertingReadPlan : TypeTreeDerivedData
{
    // The old names the plan was checked against: the rename registries'
    // generation, the type the stored node was asked for and the script
    // class whose fields lie under it.
    uint32_t renameGeneration = 0;
    std::string requestedType;
    std::string scriptClass;
    dynamic_array<PlanCopy> copies{kMemSerialization};
    dynamic_array<PlanRun> runs{kMemSerialization};
};

void DestroyPlan(TypeTreeDerivedData* data)
{
    KavelDelete(static_cast<ConvertingReadPlan*>(data), kMemSerialization);
}

struct PlainNumberCommand
{
    FieldCommandFunction execute;
    const char* typeName;
    uint32_t size;
};

// The basic number a command reads, or null.
const PlainNumberCommand* FindPlainNumberCommand(FieldCommandFunction execute)
{
    struct Table
    {
        PlainNumberCommand kinds[kMemberCount];
        int32_t count = 0;
    };
    static const Table table = []
    {
        Table t;
        ForEachPlainMember(
            [&t]<FieldTypeMember M>()
            {
                using T = typename MemberValue<M>::Type;
                if constexpr (kMemberIsNumber<M>)
                    t.kinds[t.count++] = {&ConvertPlainField<M>, SerializeTraits<T>::GetTypeString(),
                                          static_cast<uint32_t>(sizeof(T))};
            });
        return t;
    }();
    for (int32_t i = 0; i < table.count; ++i)
        if (table.kinds[i].execute == execute)
            return &table.kinds[i];
    return nullptr;
}

struct StoredChild
{
    uint32_t index;
    // From the node's start; -1 when a variable-size field comes before.
    int64_t offset;
    uint32_t sameNameCount;
};

ConvertingReadPlan* BuildPlan(const FieldCommandList& list, uint64_t serial, TypeTreeIterator node,
                              const char* requestedType, const char* scriptClass, uint32_t generation)
{
    ConvertingReadPlan* plan = KavelNew<ConvertingReadPlan>(kMemSerialization);
    plan->key = serial;
    plan->node = node.GetIndex();
    plan->destroy = &DestroyPlan;
    plan->renameGeneration = generation;
    plan->requestedType = requestedType;
    plan->scriptClass = scriptClass;
    // The elements of an array are placed by index, not by name.
    if (node.GetNode().m_IsArray != 0)
        return plan;

    std::unordered_map<std::string_view, StoredChild> children;
    int64_t offset = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        auto [it, added] = children.try_emplace(child.Name(), StoredChild{child.GetIndex(), offset, 0});
        ++it->second.sameNameCount;
        const TypeTreeNode& n = child.GetNode();
        offset = offset >= 0 && n.HasFixedSizeWithoutAlignment() ? offset + n.m_ByteSize : -1;
    }

    const FieldCommand* commands = list.begin();
    const uint32_t commandCount = static_cast<uint32_t>(list.size());
    for (uint32_t i = 0; i < commandCount; i += 1 + static_cast<uint32_t>(std::max(commands[i].args.childCount, 0)))
    {
        const FieldCommandArgs& args = commands[i].args;
        const PlainNumberCommand* kind = FindPlainNumberCommand(commands[i].execute);
        if (kind == nullptr || args.childCount != 0 || args.fieldName == nullptr)
            continue;
        // One stored field of that name, of the same type, at a fixed place,
        // and none under an old name of the field: the search by name finds
        // that field whatever was read before.
        auto it = children.find(args.fieldName);
        if (it == children.end() || it->second.sameNameCount != 1 || it->second.offset < 0 ||
            it->second.offset + static_cast<int64_t>(kind->size) > INT32_MAX)
            continue;
        const TypeTreeIterator stored(node.GetTree(), it->second.index);
        if (!TypeTreeNamesEqual(stored.Type(), kind->typeName))
            continue;
        bool oldNameStored = false;
        for (const char* owner : {requestedType, scriptClass})
            if (const FieldRenameRegistry::OldNames* oldNames =
                    *owner != '\0' ? FindOldFieldNames(nullptr, owner, args.fieldName) : nullptr)
                for (const char* oldName : *oldNames)
                    oldNameStored = oldNameStored || children.count(oldName) != 0;
        if (oldNameStored)
            continue;

        const PlanCopy copy{static_cast<int32_t>(it->second.offset), args.offset, kind->size};
        PlanRun* run = plan->runs.empty() ? nullptr : &plan->runs.back();
        if (run != nullptr && run->firstCommand + run->count == i &&
            std::max(run->spanEnd, copy.source + static_cast<int32_t>(copy.size)) -
                    std::min(run->spanBegin, copy.source) <=
                kMaxRunSpan)
        {
            run->spanBegin = std::min(run->spanBegin, copy.source);
            run->spanEnd = std::max(run->spanEnd, copy.source + static_cast<int32_t>(copy.size));
        }
        else
        {
            plan->runs.push_back(PlanRun{i, 0, static_cast<uint32_t>(plan->copies.size()), copy.source,
                                         copy.source + static_cast<int32_t>(copy.size), 0});
            run = &plan->runs.back();
        }
        ++run->count;
        run->lastChild = it->second.index;
        plan->copies.push_back(copy);
    }
    return plan;
}

const ConvertingReadPlan* GetPlan(const FieldCommandList& list, uint64_t serial, TypeTreeIterator node,
                                  const char* requestedType, const char* scriptClass)
{
    const TypeTreeDerivedList& derived = node.GetTree()->Derived();
    const uint32_t generation = GetFieldRenameGeneration();
    for (const TypeTreeDerivedData* d = derived.Find(serial, node.GetIndex()); d != nullptr;
         d = TypeTreeDerivedList::Next(d))
    {
        const ConvertingReadPlan* plan = static_cast<const ConvertingReadPlan*>(d);
        if (plan->renameGeneration == generation && plan->requestedType == requestedType &&
            plan->scriptClass == scriptClass)
            return plan;
    }
    ConvertingReadPlan* plan = BuildPlan(list, serial, node, requestedType, scriptClass, generation);
    derived.Add(plan);
    return plan;
}

template <size_t kSize> void CopyBytes(uint8_t* target, const uint8_t* source)
{
    std::memcpy(target, source, kSize);
}

// The run's fields from one read of the stored bytes; false, having read
// nothing, when the bytes cannot be read as they are.
bool CopyRun(const ConvertingReadPlan& plan, const PlanRun& run, ConvertingBinaryReader& reader,
             const ManagedValueRef& target)
{
    if (!reader.CanCopyStoredBytes())
        return false;
    ConvertingBinaryReader::NodeEntry& entry = reader.GetCurrentEntry();
    const int64_t base = entry.position;
    uint8_t bytes[kMaxRunSpan];
    if (!reader.ReadStoredBytes(base + run.spanBegin, bytes, static_cast<size_t>(run.spanEnd - run.spanBegin)))
        return false;
    const PlanCopy* copies = plan.copies.data() + run.firstCopy;
    for (uint32_t c = 0; c + 1 < run.count; ++c)
    {
        uint8_t* to = FieldAddress(target, copies[c].target);
        const uint8_t* from = bytes + (copies[c].source - run.spanBegin);
        switch (copies[c].size)
        {
        case 1:
            CopyBytes<1>(to, from);
            break;
        case 2:
            CopyBytes<2>(to, from);
            break;
        case 4:
            CopyBytes<4>(to, from);
            break;
        default:
            CopyBytes<8>(to, from);
            break;
        }
    }
    // The last field through the cursor, which then lies where the
    // field-by-field read leaves it.
    const PlanCopy& last = copies[run.count - 1];
    reader.ReadStoredBytes(base + last.source, FieldAddress(target, last.target), last.size);
    entry.cachedChild = TypeTreeIterator(entry.node.GetTree(), run.lastChild);
    entry.cachedPosition = base + last.source;
    reader.MarkFieldRead();
    return true;
}
} // namespace

void RunConvertingReadFields(const FieldCommandList& list, uint64_t serial, ConvertingBinaryReader& reader,
                             const ManagedValueRef& target)
{
    if (!reader.HasCurrentEntry() || reader.GetCurrentEntry().node.IsNull())
    {
        RunFieldCommands(list.begin(), list.end(), &reader, target);
        return;
    }
    const ConvertingBinaryReader::NodeEntry& entry = reader.GetCurrentEntry();
    const char* requestedType = entry.requestedType != nullptr ? entry.requestedType : "";
    const char* scriptClass = reader.GetCurrentScriptFieldsClass();
    const ConvertingReadPlan& plan =
        *GetPlan(list, serial, entry.node, requestedType, scriptClass != nullptr ? scriptClass : "");
    const FieldCommand* next = list.begin();
    for (const PlanRun& run : plan.runs)
    {
        const FieldCommand* first = list.begin() + run.firstCommand;
        RunFieldCommands(next, first, &reader, target);
        if (!CopyRun(plan, run, reader, target))
            RunFieldCommands(first, first + run.count, &reader, target);
        next = first + run.count;
    }
    RunFieldCommands(next, list.end(), &reader, target);
}
