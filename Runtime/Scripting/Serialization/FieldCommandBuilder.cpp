/*
 * Turns a script class into flat lists of field commands, one list per kind of transfer, and runs
 * a list over a managed object to move its fields through a stream. BuildFieldCommands walks base
 * classes before derived ones, the filter picks the fields, and a field of a nested class becomes
 * one command with its children directly behind it. At run time a cursor steps through the list
 * and such a command takes its children's range off that cursor. Lists hang off the script's
 * cache, published by compare-and-swap, and must not change afterwards. The stream's type picks
 * the key, and the key the list.
 */
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Core/Threads/ThreadId.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingClassTable.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/ScriptStyleFields.h"
#include "Runtime/Serialization/ConvertingBinaryReader.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <vector>

namespace
{
// Element type numbers of the managed runtime's metadata. SelectMember also uses the plain numbers
// 4 to 13, the integer and floating-point types between char and string.
constexpr int32_t kTypeCodeBoolean = 2;
constexpr int32_t kTypeCodeChar = 3;
constexpr int32_t kTypeCodeString = 14;
constexpr int32_t kTypeCodeValueType = 17;
constexpr int32_t kTypeCodeClass = 18;
constexpr int32_t kTypeCodeInt32 = 8;
constexpr int32_t kTypeCodeByte = 5;
constexpr int32_t kTypeCodeSzArray = 29;

// Static, init-only and not-serialized are single bits that may combine. The access level is a
// number under the mask, so it is compared for equality with 6 rather than tested as a bit.
constexpr uint32_t kFieldStatic = 0x10;
constexpr uint32_t kFieldInitOnly = 0x20;
constexpr uint32_t kFieldNotSerialized = 0x80;
constexpr uint32_t kFieldAccessMask = 0x0F;
constexpr uint32_t kFieldPublic = 6;
constexpr uint32_t kTypeSerializable = 0x2000;

// The script class itself is depth 0, and a nested class or an array of classes adds one. Depths 0
// to 7 take all kinds of fields; from 8 on, class, array and list fields are dropped.
constexpr int32_t kMaxSerializationDepth = 8;

// What stays the same while one class level is listed. A walk into a base class copies it with
// another klass but the same depth; a nested class gets a new one, one level deeper.
struct CommandBuildContext
{
    ScriptingClassPtr klass;
    ScriptingClassPtr sameClass;
    const ScriptingClassTable* classTable;
    int32_t depth;
    TransferKindKey key;
    // Shared by all levels of one build, so that a composition cycle, which can reach the limit
    // along many paths, is reported once.
    bool* depthReported;
};

// A kind whose key has bits above the low byte keeps only the fields that can hold object
// references: key 2 shifts to 0 and keeps everything, key 0x102 shifts to 1 and does not.
bool ReferencesOnly(TransferKindKey key)
{
    return (key >> 8) != 0;
}

// Null for a key without an operation table here; BuildFieldCommandList then leaves the list as it
// was.
const FieldKindOps* OpsForKey(TransferKindKey key)
{
    switch (key)
    {
    case kFieldKeyRead:
        return &kReadFieldOps;
    case kFieldKeyReadSwapped:
        return &kReadSwappedFieldOps;
    case kFieldKeyWrite:
        return &kWriteFieldOps;
    case kFieldKeyTypeTree:
        return &kTypeTreeFieldOps;
    case kFieldKeyRemap:
        return &kRemapFieldOps;
    case kFieldKeyConvertingRead:
        return &kConvertingReadFieldOps;
    default:
        return nullptr;
    }
}

ScriptingClassPtr FieldClassOf(ScriptingTypePtr type)
{
    return type != nullptr ? ScriptingClassFromType(type) : nullptr;
}

// Names the class that declares the field, which for an inherited field is the base class and not
// the class being built, e.g. "Game::Item.count", or "Item.count" without a namespace.
std::string FormatFieldPath(const FieldDescriptor& descriptor)
{
    ScriptingClassPtr owner = ScriptingFieldGetParent(descriptor.field);
    const char* nameSpace = ScriptingClassGetNamespace(owner);
    if (nameSpace != nullptr && nameSpace[0] != '\0')
        return FormatString("%s::%s.%s", nameSpace, ScriptingClassGetName(owner), descriptor.name);
    return FormatString("%s.%s", ScriptingClassGetName(owner), descriptor.name);
}

// Lists the chain of fields that led to the limit, deepest first, numbered down from 8. The chain
// follows the parent descriptors, which live on the stack of the running build, so this works only
// while that build is in progress. It ends early at an inherited field, because base walks pass no
// parent.
void ReportDepthLimit(const FieldDescriptor& descriptor)
{
    std::string hierarchy;
    int32_t line = kMaxSerializationDepth;
    for (const FieldDescriptor* d = &descriptor; d != nullptr; d = d->parent)
        hierarchy += FormatString("%i: %s\n", line--, FormatFieldPath(*d).c_str());
    // The message gives the limit as 7, the deepest level at which a class field is still
    // accepted.
    const std::string path = FormatFieldPath(descriptor);
    const std::string message =
        FormatString("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one "
                     "or more of your serialized classes.\n\nSerialization hierarchy:\n%s",
                     kMaxSerializationDepth - 1, path.c_str(), hierarchy.c_str());
    // The script asset of the declaring class would be the context; script
    // assets are not looked up by class here, so the context stays 0.
    LogMessage(message.c_str(), 0, "", 83, kLogModeWarningWithLocation, 0);
}

// The operation of the selection table, or kMemberNone; ORs the bool and char
// meta flags and logs unsupported enums.
FieldTypeMember SelectMember(ScriptingClassPtr klass, int32_t typeCode, const ScriptingClassTable& table,
                             ScriptingFieldPtr field, uint32_t& metaFlags)
{
    switch (typeCode)
    {
    // Bool and char share the operations of the 8-bit and 16-bit unsigned integers; the meta flag
    // is what still tells them apart later.
    case kTypeCodeBoolean:
        metaFlags |= 0x100;
        return kMemberUInt8;
    case kTypeCodeChar:
        metaFlags |= 0x2000000;
        return kMemberUInt16;
    case 4:
        return kMemberSInt8;
    case 5:
        return kMemberUInt8;
    case 6:
        return kMemberSInt16;
    case 7:
        return kMemberUInt16;
    case 8:
        return kMemberSInt32;
    case 9:
        return kMemberUInt32;
    case 10:
        return kMemberSInt64;
    case 11:
        return kMemberUInt64;
    case 12:
        return kMemberFloat;
    case 13:
        return kMemberDouble;
    case kTypeCodeString:
        return kMemberString;
    default:
        break;
    }
    if (klass == nullptr)
        return kMemberNone;
    // Built-in value types have one operation for the whole value. They are matched before the
    // caller tries the nested-class path, which would list their fields one by one.
    const struct
    {
        ScriptingClassPtr klass;
        FieldTypeMember member;
    } kValueTypes[] = {
        {table.klass_Vector3, kMemberVector3},       {table.klass_Vector2, kMemberVector2},
        {table.klass_Vector4, kMemberVector4},       {table.klass_Rect, kMemberRect},
        {table.klass_Quaternion, kMemberQuaternion}, {table.klass_Matrix4x4, kMemberMatrix4x4},
        {table.klass_Bounds, kMemberBounds},         {table.klass_Color, kMemberColor},
        {table.klass_Color32, kMemberColor32},       {table.klass_LayerMask, kMemberLayerMask},
    };
    for (const auto& entry : kValueTypes)
        if (entry.klass != nullptr && entry.klass == klass)
            return entry.member;
    // An enum is stored as its underlying integer, and only int and byte are supported. An enum
    // over short has base code 6, so it is logged and gets no operation. The message comes once
    // per list built, as the lists for the different keys select their operations separately.
    if (ScriptingClassIsEnum(klass))
    {
        const int32_t baseCode = ScriptingClassGetTypeCode(ScriptingClassEnumBaseType(klass));
        if (baseCode == kTypeCodeInt32)
            return kMemberSInt32;
        if (baseCode == kTypeCodeByte)
            return kMemberUInt8;
        LogMessage(FormatUnsupportedEnumMessage(field).c_str(), 0, "", 195, kLogModeError, 0);
        return kMemberNone;
    }
    if (table.klass_AnimationCurve != nullptr && klass == table.klass_AnimationCurve)
        return kMemberAnimationCurve;
    if (table.klass_Gradient != nullptr && klass == table.klass_Gradient)
        return kMemberGradient;
    if (table.klass_RectOffset != nullptr && klass == table.klass_RectOffset)
        return kMemberRectOffset;
    // Without hooks a style field is treated like a field of any other class. The choice is baked
    // into the list, so hooks set after a class's cache was built do not alter that cache.
    if (const ScriptStyleFieldHooks* style = GetScriptStyleFieldHooks())
        if (ScriptingClassPtr styleClass = style->styleClass(); styleClass != nullptr && klass == styleClass)
            return kMemberGUIStyle;
    // Engine objects are stored as references. This has to be settled here, since a caller that
    // gets kMemberNone may go on to store the object's fields inline.
    if (typeCode == kTypeCodeClass && table.klass_Object != nullptr && ScriptingClassIsSubclassOf(klass, table.klass_Object))
        return kMemberObjectReference;
    // Not an error by itself: the caller now checks whether the class can be stored field by
    // field.
    return kMemberNone;
}

// The operations that a references-only list keeps. A style counts although it is no reference
// itself; plain numbers, strings and vectors do not.
bool MemberCarriesReferences(FieldTypeMember member)
{
    return member == kMemberGUIStyle || member == kMemberObjectReference;
}

// The old names of the field's rename attributes, kept for the life of the
// process: command lists of every class point at them, and a class has few.
const char* const* FormerFieldNames(ScriptingFieldPtr field)
{
    ScriptingClassPtr renamed = GetScriptingClassTable().klass_Serialization_FormerlySerializedAsAttribute;
    if (renamed == nullptr || !ScriptingFieldHasAttribute(nullptr, field, renamed))
        return nullptr;
    // The names are read from the managed attributes before the lock is taken, so the lock covers
    // only the lookup in the pools.
    std::vector<std::string> names;
    for (ScriptingObjectPtr attribute : ScriptingFieldGetAttributes(field, renamed))
        if (ScriptingFieldPtr oldName = ScriptingClassGetFieldByName(ScriptingObjectGetClass(attribute), "oldName"))
        {
            // The field is read straight from the attribute object's memory: the object's address
            // plus the field's offset holds a string reference, which may be null.
            ScriptingStringPtr text = nullptr;
            std::memcpy(&text, reinterpret_cast<const uint8_t*>(attribute) + ScriptingFieldGetOffset(oldName),
                        sizeof(text));
            if (text != nullptr)
                names.push_back(ScriptingStringToUTF8(text));
        }
    if (names.empty())
        return nullptr;

    // Set and map nodes never move, so the c_str() pointers and the list's data stay valid while
    // other names are added. Fields with the same old names in the same order share one list.
    static std::mutex mutex;
    static std::set<std::string> texts;
    static std::map<std::vector<std::string>, std::vector<const char*>> lists;
    std::lock_guard<std::mutex> lock(mutex);
    std::vector<const char*>& list = lists[names];
    // Empty means the list was just created by the lookup: a filled one holds at least the closing
    // null. Filled lists are never touched again, which is why callers may read them without the
    // lock.
    if (list.empty())
    {
        for (const std::string& name : names)
            list.push_back(texts.insert(name).first->c_str());
        // The null pointer ends the list for readers, which get no count: one old name gives two
        // entries.
        list.push_back(nullptr);
    }
    return list.data();
}

// Sets what array and plain fields have in common. The rest stays zero from the caller's
// initialisation, notably childCount, which must be 0 for a command without children.
void FillFieldCommandArgs(FieldCommandArgs& args, const FieldDescriptor& descriptor)
{
    args.field = descriptor.field;
    args.fieldName = descriptor.name;
    args.formerNames = FormerFieldNames(descriptor.field);
    args.className = descriptor.klass != nullptr ? ScriptingClassGetName(descriptor.klass) : "";
    args.fieldClass = descriptor.klass;
    args.typeCode = descriptor.typeCode;
    args.offset = ScriptingFieldGetOffset(descriptor.field);
}

void AppendCommand(FieldCommandList& list, FieldCommandFunction function, const FieldCommandArgs& args)
{
    FieldCommand& command = list.emplace_back();
    command.execute = function;
    command.args = args;
}

// Declared ahead because building recurses: a nested class field calls back into the walk for its
// own class.
void BuildFieldCommands(const FieldKindOps& ops, const CommandBuildContext& context, FieldCommandList& list,
                        bool baseWalk, const FieldDescriptor* parent);

// Builds a nested class level into a temporary list and appends the command
// with its children, unless the kind keeps only references and it is empty.
void AppendNestedClass(const FieldKindOps& ops, const FieldDescriptor& descriptor, int32_t nestedDepth,
                       ScriptingClassPtr nestedClass, FieldCommandFunction function, FieldCommandArgs& args,
                       FieldCommandList& list, bool* depthReported)
{
    // The children go into a list of their own because their number must be known before the
    // parent's command is written. It counts all descendants: a class field with two numbers and a
    // nested class of three has 2 + 1 + 3 = 6, and takes seven entries with its own command.
    FieldCommandList nested(kMemDynamicArray);
    const CommandBuildContext nestedContext = {nestedClass, nestedClass,    descriptor.classTable,
                                               nestedDepth, descriptor.key, depthReported};
    // Not a base walk, so the nested class gets its own serialization callbacks. Such a callback
    // command makes the list non-empty, which keeps the field even in a references-only list.
    BuildFieldCommands(ops, nestedContext, nested, false, &descriptor);
    if (ReferencesOnly(descriptor.key) && nested.empty())
        return;
    args.childCount = static_cast<int32_t>(nested.size());
    AppendCommand(list, function, args);
    for (const FieldCommand& command : nested)
        list.push_back(command);
}

// Handles arrays and lists alike: the command added runs runArrayField, which gets at the array,
// and carries the operation for the elements in elementOperation.
void AddArrayFieldCommand(const FieldKindOps& ops, const FieldDescriptor& descriptor, FieldCommandList& list,
                          bool* depthReported)
{
    FieldCommandArgs args{};
    FillFieldCommandArgs(args, descriptor);
    // Built without an owner: only the element class is wanted here, and that depends on the
    // field's type alone.
    const ArrayFieldAccessor accessor(args, nullptr);
    ScriptingClassPtr elementClass = accessor.ElementClass();
    if (elementClass == nullptr)
        return;
    const int32_t elementCode = ScriptingClassGetTypeCode(elementClass);

    // The elements count as one level below the field. The copy also serves as parent descriptor
    // for them, so a depth report names this field in its chain.
    FieldDescriptor copy = descriptor;
    copy.elementClass = elementClass;
    copy.depth = descriptor.depth + 1;

    // The element type decides the flags, so an array of bool carries 0x100 just like a single
    // bool does.
    uint32_t metaFlags = descriptor.metaFlags;
    const FieldTypeMember member = SelectMember(elementClass, elementCode, *descriptor.classTable, descriptor.field,
                                                metaFlags);
    args.metaFlags = metaFlags;
    args.createClass = elementClass;
    args.createTypeCode = elementCode;
    if (member != kMemberNone)
    {
        // A known element type without an operation in this kind drops the field; it must not fall
        // through to the class path below.
        FieldCommandFunction operation = ops.array[member];
        if (operation == nullptr || (ReferencesOnly(descriptor.key) && !MemberCarriesReferences(member)))
            return;
        args.elementOperation = operation;
        AppendCommand(list, ops.runArrayField, args);
        return;
    }
    // Arrays of arrays end here without a command, because element code 29 is neither 17 nor 18.
    // Lists as elements end here too, since classes from the core library are refused.
    if ((elementCode != kTypeCodeValueType && elementCode != kTypeCodeClass) ||
        !IsSerializableScriptClass(elementClass))
        return;
    args.elementOperation = ops.classArray;
    args.elementClassName = ScriptingClassGetName(elementClass);
    // The copy is one level deeper already: the elements are built at its depth.
    AppendNestedClass(ops, copy, copy.depth, elementClass, ops.runArrayField, args, list, depthReported);
}

void AddFieldCommand(const FieldKindOps& ops, const FieldDescriptor& descriptor, FieldCommandList& list,
                     bool* depthReported)
{
    // Arrays and lists go first: a list is a class as well and must not be looked at as a nested
    // one.
    if (IsArrayOrListField(descriptor.klass, descriptor.typeCode))
    {
        AddArrayFieldCommand(ops, descriptor, list, depthReported);
        return;
    }
    FieldCommandArgs args{};
    FillFieldCommandArgs(args, descriptor);
    uint32_t metaFlags = descriptor.metaFlags;
    const FieldTypeMember member =
        SelectMember(descriptor.klass, descriptor.typeCode, *descriptor.classTable, descriptor.field, metaFlags);
    args.metaFlags = metaFlags;
    args.createClass = descriptor.klass;
    args.createTypeCode = descriptor.typeCode;
    if (member != kMemberNone)
    {
        // As with arrays, a selected operation settles the field: either it is added or the field
        // is dropped, with no attempt to store the type as a nested class.
        FieldCommandFunction operation = ops.scalar[member];
        if (operation != nullptr && !(ReferencesOnly(descriptor.key) && !MemberCarriesReferences(member)))
            AppendCommand(list, operation, args);
        return;
    }
    if ((descriptor.typeCode == kTypeCodeValueType || descriptor.typeCode == kTypeCodeClass) &&
        IsSerializableScriptClass(descriptor.klass))
        AppendNestedClass(ops, descriptor, descriptor.depth + 1, descriptor.klass, ops.classField, args, list,
                          depthReported);
}

// Adds a call to the class's version of a callback method, if the class implements the callback
// interface. Both callbacks go into the lists of all kinds; which one is really called is decided
// when the command runs, from the two flags in its arguments.
void AddCallbackCommand(const FieldKindOps& ops, const char* methodName, const CommandBuildContext& context,
                        FieldCommandList& list, bool afterDeserialize)
{
    ScriptingClassPtr receiver = context.classTable->klass_ISerializationCallbackReceiver;
    if (receiver == nullptr || !ScriptingClassIsSubclassOf(context.klass, receiver))
        return;
    ScriptingMethodPtr interfaceMethod = ScriptingClassGetMethodByName(receiver, methodName);
    if (interfaceMethod == nullptr)
        return;
    // Virtual lookup works on an object: a bare instance serves.
    ScriptingObjectPtr probe = ScriptingObjectNew(context.klass);
    if (probe == nullptr)
        return;
    // Resolved once at build time to the implementation this class uses, so running the command
    // needs no further lookup.
    ScriptingMethodPtr method = ScriptingObjectGetVirtualMethod(probe, interfaceMethod);
    if (method == nullptr)
        return;
    FieldCommandArgs args{};
    args.method = method;
    args.afterDeserialize = afterDeserialize ? 1 : 0;
    args.beforeSerialize = afterDeserialize ? 0 : 1;
    AppendCommand(list, ops.runCallback, args);
}

// Fills the descriptor from the field's metadata and returns the filter's verdict. The descriptor
// is reset first because the caller reuses one for all fields of a class; metaFlags is set by the
// filter.
bool PrepareFieldDescriptor(FieldDescriptor& descriptor, const FieldDescriptor* parent, ScriptingFieldPtr field,
                            const CommandBuildContext& context)
{
    descriptor = FieldDescriptor{};
    descriptor.field = field;
    descriptor.type = ScriptingFieldGetType(field);
    descriptor.klass = FieldClassOf(descriptor.type);
    descriptor.typeCode = descriptor.type != nullptr ? ScriptingTypeGetTypeCode(descriptor.type) : 0;
    descriptor.attributes = ScriptingFieldGetFlags(field);
    descriptor.name = ScriptingFieldGetName(field);
    descriptor.key = context.key;
    descriptor.depth = context.depth;
    descriptor.classTable = context.classTable;
    descriptor.parent = parent;
    return FilterSerializedField(context.klass, descriptor, context.depthReported);
}

// The order of the commands is the order of the data: base class fields first, then the class's
// own in the order the runtime lists them. For C derived from B derived from A that is A, B, C.
// Reading and writing lists are built by this same walk, which keeps their layouts equal.
void BuildFieldCommands(const FieldKindOps& ops, const CommandBuildContext& context, FieldCommandList& list,
                        bool baseWalk, const FieldDescriptor* parent)
{
    const ScriptingClassTable& table = *context.classTable;
    // Only the outermost walk adds callbacks. The method found there is already the most derived
    // one, so adding it in base walks too would call it several times per object.
    if (!baseWalk)
        AddCallbackCommand(ops, "OnBeforeSerialize", context, list, false);

    ScriptingClassPtr base = ScriptingClassGetParent(context.klass);
    // The engine's own base classes end the walk; their data is not part of the script's fields.
    if (base != nullptr && base != table.klass_MonoBehaviour && base != table.klass_ScriptableObject &&
        base != table.klass_Object)
    {
        CommandBuildContext baseContext = context;
        baseContext.klass = base;
        baseContext.sameClass = base;
        BuildFieldCommands(ops, baseContext, list, true, nullptr);
    }

    // Own fields only; inherited ones were listed by the base walk above.
    std::vector<ScriptingFieldPtr> fields;
    ScriptingClassGetFields(context.klass, fields);
    FieldDescriptor descriptor;
    for (ScriptingFieldPtr field : fields)
    {
        if (PrepareFieldDescriptor(descriptor, parent, field, context))
            AddFieldCommand(ops, descriptor, list, context.depthReported);
    }

    // Comes last so that the callback sees the class's fields, inherited and nested ones included,
    // already filled.
    if (!baseWalk)
        AddCallbackCommand(ops, "OnAfterDeserialize", context, list, true);
}

// The list keeps its elements in an array field, so the element class of that array is the element
// class of the list.
ScriptingClassPtr ListElementClass(ScriptingFieldPtr itemsField)
{
    ScriptingTypePtr type = itemsField != nullptr ? ScriptingFieldGetType(itemsField) : nullptr;
    return type != nullptr ? ScriptingTypeGetClassOrElementClass(type) : nullptr;
}
} // namespace

// ---- Filter and classification ----

std::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field)
{
    return ScriptingFieldUnsupportedEnumMessage(field);
}

// Only one-dimensional arrays and the core library's generic list count. The image check keeps out
// a class from another assembly that passes the list test.
bool IsArrayOrListField(ScriptingClassPtr fieldClass, int32_t typeCode)
{
    if (typeCode == kTypeCodeSzArray)
        return true;
    return fieldClass != nullptr && ScriptingClassIsGenericList(fieldClass) &&
           ScriptingClassGetImage(fieldClass) == ScriptingGetCorlib();
}

// Tells whether a class may be stored field by field: marked serializable, concrete, and from an
// assembly the scripting manager has an index for. Without a manager no class qualifies.
bool IsSerializableScriptClass(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return false;
    const uint32_t flags = ScriptingClassGetFlags(klass);
    if ((flags & kTypeSerializable) == 0 || ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass))
        return false;
    ScriptingImagePtr image = ScriptingClassGetImage(klass);
    if (image == ScriptingGetCorlib())
        return false;
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr && manager->GetAssemblyIndexFromImage(image) != -1;
}

// Decides whether a field is stored, and as a side effect sets the descriptor's metaFlags, which
// the command builders read. buildClass is the class whose own fields are being listed, so during
// a base walk it is the base class.
bool FilterSerializedField(ScriptingClassPtr buildClass, FieldDescriptor& descriptor, bool* depthReported)
{
    descriptor.metaFlags = 0x800;
    if ((descriptor.attributes & (kFieldStatic | kFieldInitOnly | kFieldNotSerialized)) != 0)
        return false;
    const ScriptingClassTable& table = *descriptor.classTable;
    if (descriptor.typeCode == kTypeCodeClass && descriptor.klass != nullptr)
    {
        ScriptingManager* manager = GetScriptingManagerPtr();
        ScriptingClassPtr multicast = manager != nullptr ? manager->GetCommonClasses().multicastDelegate : nullptr;
        // Delegates are never stored.
        if (multicast != nullptr && ScriptingClassIsSubclassOf(descriptor.klass, multicast))
            return false;
        // A class holding itself directly, such as Node with a field "Node next", would recurse
        // without end, so the field is dropped. Engine objects may do so because they are stored
        // as references. A Node[] field passes, since its class is the array, and the depth limit
        // stops it instead.
        if (descriptor.klass == ScriptingFieldGetParent(descriptor.field) &&
            !(table.klass_Object != nullptr && ScriptingClassIsSubclassOf(descriptor.klass, table.klass_Object)))
            return false;
    }
    // Numbers, strings and structs still pass at this depth. A struct cannot contain itself, so a
    // cycle has to go through a class, an array or a list, which is caught here.
    if (descriptor.depth >= kMaxSerializationDepth &&
        (descriptor.typeCode == kTypeCodeClass || IsArrayOrListField(descriptor.klass, descriptor.typeCode)))
    {
        if (depthReported != nullptr && !*depthReported)
        {
            *depthReported = true;
            ReportDepthLimit(descriptor);
        }
        return false;
    }
    if (descriptor.name == nullptr || std::strchr(descriptor.name, '.') != nullptr)
        return false;
    // Public fields are stored by default; others need the attribute on the class being listed or
    // on the field itself.
    if ((descriptor.attributes & kFieldAccessMask) == kFieldPublic)
        return true;
    if (table.klass_SerializePrivateVariables != nullptr &&
        ScriptingClassHasAttribute(buildClass, table.klass_SerializePrivateVariables))
        return true;
    return table.klass_SerializeField != nullptr &&
           ScriptingFieldHasAttribute(buildClass, descriptor.field, table.klass_SerializeField);
}

// ---- Arrays and lists ----

ArrayFieldAccessor::ArrayFieldAccessor(const FieldCommandArgs& args, const ManagedValueRef* owner)
    : m_Args(args), m_Owner(owner)
{
    // For an array m_ItemsField stays null, and that is how Get and Set tell arrays from lists. A
    // null field class leaves all three members unset.
    ScriptingClassPtr fieldClass = args.fieldClass;
    if (fieldClass == nullptr)
        return;
    if (args.typeCode == kTypeCodeSzArray)
    {
        m_ElementClass = ScriptingTypeGetClassOrElementClass(ScriptingClassGetType(fieldClass));
        return;
    }
    m_ItemsField = ScriptingGenericListItemsField(fieldClass);
    m_SizeField = ScriptingClassGetFieldByName(fieldClass, "_size");
    m_ElementClass = ListElementClass(m_ItemsField);
}

// Fetches the array and the number of elements in use. For a list this is its inner array, which
// can be longer than the list's size.
ManagedArrayValue ArrayFieldAccessor::Get()
{
    if (m_Owner == nullptr || m_Owner->address == nullptr)
        return {};
    ScriptingObjectPtr value = FieldObjectSlot(*m_Owner, m_Args.offset);
    if (m_ItemsField == nullptr)
    {
        if (value == nullptr)
            return {};
        return {value, static_cast<int32_t>(ScriptingArrayLength(value))};
    }
    if (m_SizeField == nullptr)
        return {};
    if (value == nullptr)
    {
        // A null list: a new one, stored only when the accessor writes back.
        if (m_NewList == nullptr)
            m_NewList = NewScriptObjectConstructed(m_Args.fieldClass);
        value = m_NewList;
        if (value == nullptr)
            return {};
    }
    const ManagedValueRef list = {true, value, m_Args.fieldClass};
    ScriptingArrayPtr items = FieldObjectSlot(list, ScriptingFieldGetOffset(m_ItemsField));
    if (items == nullptr)
        return {};
    // The size is kept within the array: a size of 5 over 4 slots gives 4, and a negative size
    // gives 0, so loops over the result stay inside the array.
    const int32_t size = *reinterpret_cast<int32_t*>(FieldAddress(list, ScriptingFieldGetOffset(m_SizeField)));
    const int32_t capacity = static_cast<int32_t>(ScriptingArrayLength(items));
    return {items, size < 0 ? 0 : (size > capacity ? capacity : size)};
}

// Stores the array in the field, or for a list puts it inside the list object with its size. A
// missing list is created, or the one Get made is reused.
void ArrayFieldAccessor::Set(const ManagedArrayValue& value)
{
    if (m_Owner == nullptr || m_Owner->address == nullptr)
        return;
    ScriptingObjectPtr& slot = FieldObjectSlot(*m_Owner, m_Args.offset);
    if (m_ItemsField == nullptr)
    {
        slot = value.array;
        return;
    }
    if (m_SizeField == nullptr)
        return;
    ScriptingObjectPtr list = slot;
    if (list == nullptr)
    {
        if (m_NewList == nullptr)
            m_NewList = NewScriptObjectConstructed(m_Args.fieldClass);
        list = m_NewList;
        if (list == nullptr)
            return;
    }
    const ManagedValueRef listRef = {true, list, m_Args.fieldClass};
    // The list takes over the array itself without copying, so its capacity becomes the array's
    // length.
    FieldObjectSlot(listRef, ScriptingFieldGetOffset(m_ItemsField)) = value.array;
    *reinterpret_cast<int32_t*>(FieldAddress(listRef, ScriptingFieldGetOffset(m_SizeField))) =
        value.length < 0 ? 0 : value.length;
    // The list is hung on the owner last, when its array and size are in place. For a list that
    // was already there this changes nothing.
    slot = list;
}

// Runs the element operation on the field's array and returns the array as the operation left it,
// which may be a new one after a resize. Nothing is written back to the field here.
ManagedArrayValue RunArrayElementOperation(const FieldCommandArgs& args, FieldCommandContext& context,
                                           ArrayFieldAccessor& accessor, bool emptyWhenMissing)
{
    ManagedArrayValue value;
    if (context.target.address != nullptr)
        value = accessor.Get();
    // Gives operations that need an array a zero-length one when the field has none.
    if (emptyWhenMissing && value.array == nullptr)
        value = {NewManagedArray(args.createClass, 0), 0};
    // The copied context still points to the same cursor, so children taken by the element
    // operation are also consumed for the caller.
    FieldCommandContext arrayContext = context;
    arrayContext.array = &value;
    args.elementOperation(args, arrayContext);
    return value;
}

void RunStoringArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ArrayFieldAccessor accessor(args, &context.target);
    const ManagedArrayValue value = RunArrayElementOperation(args, context, accessor, false);
    // A length of -1 means there is nothing to store, and the field keeps what it had.
    if (value.length != -1)
        accessor.Set(value);
}

void RunAfterDeserializeCallback(const FieldCommandArgs& args, FieldCommandContext& context)
{
    if (args.afterDeserialize)
        InvokeFieldCallback(args, context.target);
}

// Makes the array exactly count long. A matching length keeps the array with its elements; any
// other length gives a fresh array, with nothing copied over. On failure the value is left as it
// was.
bool ResizeManagedArray(ManagedArrayValue& value, ScriptingClassPtr elementClass, int32_t count)
{
    if (value.array != nullptr && value.length == count)
        return true;
    ScriptingArrayPtr array = NewManagedArray(elementClass, count);
    if (array == nullptr)
        return false;
    value = {array, count};
    return true;
}

int32_t ElementSizeOf(ScriptingClassPtr elementClass)
{
    return ScriptingClassArrayElementSize(elementClass);
}

ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, int32_t length)
{
    return ScriptingArrayNew(elementClass, ElementSizeOf(elementClass), length);
}

// ---- Objects ----

ScriptingObjectPtr NewScriptObjectConstructed(ScriptingClassPtr klass)
{
    // Creates the object, then runs its constructor. The constructor's outcome is not examined, so
    // the object is returned even if construction did not complete.
    ScriptingObjectPtr object = klass != nullptr ? ScriptingObjectNew(klass) : nullptr;
    if (object != nullptr)
        ScriptingObjectRunConstructorLogged(object);
    return object;
}

// The object a class field points to, or a new one when the field is null. With store false the
// new object is only lent to the caller and the owner's field stays null, so the owner is not
// modified.
ManagedValueRef GetOrCreateFieldObject(const FieldCommandArgs& args, const ManagedValueRef& owner, bool store)
{
    if (owner.address == nullptr)
        return {true, nullptr, nullptr};
    ScriptingObjectPtr& slot = FieldObjectSlot(owner, args.offset);
    ScriptingObjectPtr object = slot;
    if (object == nullptr)
    {
        object = NewScriptObjectConstructed(args.fieldClass);
        if (store)
            slot = object;
    }
    return {true, object, args.fieldClass};
}

// Where the children of a nested class field find their target. Unlike the plain lookup above,
// this also handles structs, which lie inside the owner.
ManagedValueRef GetNestedFieldRef(const FieldCommandArgs& args, const FieldCommandContext& context)
{
    const bool isStruct = args.createTypeCode == kTypeCodeValueType;
    // Without an owner a struct has no address, while a class still gets a bare object whose
    // constructor has not run.
    if (context.target.address == nullptr)
        return {true, isStruct ? nullptr : ScriptingObjectNew(args.fieldClass), args.fieldClass};
    // The struct's address lies inside the owner, so children write directly into the owner's
    // memory.
    if (isStruct)
        return {false, FieldAddress(context.target, args.offset), args.fieldClass};
    return GetOrCreateFieldObject(args, context.target, true);
}

namespace
{
// Only the pointer is kept, so the hooks must stay alive and unchanged once set. Release on store
// and acquire on load make their contents visible to the thread that reads them.
std::atomic<const ScriptStyleFieldHooks*> g_ScriptStyleFieldHooks{nullptr};
}

void SetScriptStyleFieldHooks(const ScriptStyleFieldHooks* hooks)
{
    g_ScriptStyleFieldHooks.store(hooks, std::memory_order_release);
}

const ScriptStyleFieldHooks* GetScriptStyleFieldHooks()
{
    return g_ScriptStyleFieldHooks.load(std::memory_order_acquire);
}

// Calls the style class's own after-deserialize method by name. Does nothing for a null style,
// without hooks, or when the class has no such method.
void NotifyStyleDeserialized(ScriptingObjectPtr style)
{
    const ScriptStyleFieldHooks* hooks = GetScriptStyleFieldHooks();
    ScriptingClassPtr styleClass = hooks != nullptr ? hooks->styleClass() : nullptr;
    if (style == nullptr || styleClass == nullptr)
        return;
    ScriptingMethodPtr method =
        ScriptingClassGetMethodByName(styleClass, "InternalOnAfterDeserialize", -1, kScriptingMethodInstanceOnly);
    if (method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(style, method);
    invocation.Invoke();
}

// Fills the caller's slot on first use, so later calls reuse one object. If creation fails the
// slot stays null and the next call tries again.
ScriptingObjectPtr GetOrCreateValueObject(ScriptingClassPtr klass, ScriptingObjectPtr& slot)
{
    if (slot == nullptr)
        slot = NewScriptObjectConstructed(klass);
    return slot;
}

// Calls the method stored by AddCallbackCommand on a target that may be an object or a struct
// lying inside another one.
void InvokeFieldCallback(const FieldCommandArgs& args, const ManagedValueRef& target)
{
    if (target.address == nullptr || args.method == nullptr)
        return;
    ScriptingInvocationNoArgs invocation(static_cast<ScriptingObjectPtr>(target.address), args.method);
    // For a struct the target is a raw address in its owner despite the cast above; this flag
    // tells the invocation so.
    invocation.targetIsObject = target.isReference;
    // Only engine-object wrappers have an instance id to log against.
    ScriptingClassPtr engineObject = GetScriptingClassTable().klass_Object;
    if (target.isReference && engineObject != nullptr && ScriptingClassIsSubclassOf(target.klass, engineObject))
        invocation.objectInstanceID = GetInstanceIDFromScriptingWrapper(invocation.target);
    invocation.Invoke();
}

// ---- Running ----

FieldCommandCursor TakeChildCommands(const FieldCommandArgs& args, FieldCommandContext& context)
{
    FieldCommandCursor& running = *context.cursor;
    const int32_t count = args.childCount;
    FieldCommandCursor range;
    range.begin = running.next;
    range.next = running.next;
    range.end = running.next + count;
    range.remaining = count;
    range.total = count;
    running.next += count;
    running.remaining -= count;
    return range;
}

// Works on a copy of the cursor rewound to the start, so the same range can be run again for the
// next array element.
void RunFieldCommandRange(const FieldCommandCursor& range, void* transfer, const ManagedValueRef& target)
{
    FieldCommandCursor cursor = range;
    cursor.next = cursor.begin;
    FieldCommandContext context;
    context.target = target;
    context.cursor = &cursor;
    context.transfer = transfer;
    while (cursor.next != cursor.end)
    {
        const FieldCommand* command = cursor.next;
        // Advanced before the call, because TakeChildCommands expects the children to start at the
        // cursor. The command may move it further, so the loop must not keep a position of its
        // own.
        ++cursor.next;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.next);
        command->execute(command->args, context);
    }
}

void RunFieldCommands(const FieldCommand* begin, const FieldCommand* end, void* transfer,
                      const ManagedValueRef& target)
{
    const int32_t count = static_cast<int32_t>(end - begin);
    RunFieldCommandRange({begin, begin, end, count, count}, transfer, target);
}

// Runs the same child commands once per element. The caller has taken the range already, so
// returning early for an empty array leaves the outer cursor in the right place.
void RunClassArrayElements(const FieldCommandCursor& range, FieldCommandContext& context,
                           ScriptingClassPtr elementClass)
{
    const ManagedArrayValue& value = *context.array;
    if (value.array == nullptr || value.length <= 0)
        return;
    // Struct elements are worked on in place at their address in the array; class elements are
    // separate objects reached through a reference.
    const bool valueType = ScriptingClassIsValueType(elementClass);
    const size_t elementSize = static_cast<size_t>(ElementSizeOf(elementClass));
    for (int32_t i = 0; i < value.length; ++i)
    {
        ManagedValueRef target;
        if (valueType)
        {
            target = {false, ScriptingArrayGetElementAddress(value.array, static_cast<uintptr_t>(i), elementSize),
                      elementClass};
        }
        else
        {
            ScriptingObjectPtr element = ScriptingArrayGetElement(value.array, static_cast<uintptr_t>(i));
            // A freshly resized array of a class holds nulls, so missing elements are created here
            // and put into the array. If that fails the element is skipped.
            if (element == nullptr)
            {
                element = NewScriptObjectConstructed(elementClass);
                if (element == nullptr)
                    continue;
                ScriptingArraySetElement(value.array, static_cast<uintptr_t>(i), element);
            }
            target = {true, element, elementClass};
        }
        RunFieldCommandRange(range, context.transfer, target);
    }
}

// ---- Cache ----

std::vector<FieldCommandExtensionBuilder>& FieldCommandExtensionBuilders()
{
    static std::vector<FieldCommandExtensionBuilder> builders;
    return builders;
}

// Appends the commands of one key to the list; an unknown key or a null class adds nothing.
void BuildFieldCommandList(TransferKindKey key, ScriptingClassPtr scriptClass, FieldCommandList& out,
                           bool* depthReported)
{
    const FieldKindOps* ops = OpsForKey(key);
    if (ops == nullptr || scriptClass == nullptr)
        return;
    // Starts from the caller's flag, so a limit already reported for another key stays quiet. With
    // a null flag the local one still holds it to one report per list.
    bool reported = depthReported != nullptr && *depthReported;
    const CommandBuildContext context = {scriptClass, scriptClass, &GetScriptingClassTable(), 0, key, &reported};
    BuildFieldCommands(*ops, context, out, false, nullptr);
    if (depthReported != nullptr)
        *depthReported = *depthReported || reported;
}

// Builds the lists for the common keys at once. The cache is constructed in raw memory, so it has
// to be released through FreeFieldCommandCache and not with delete.
FieldCommandCache* BuildFieldCommandCache(ScriptingClassPtr scriptClass, bool* depthReported)
{
    void* memory = KAVEL_MALLOC_ALIGNED(kMemMono, sizeof(FieldCommandCache), 16);
    if (memory == nullptr)
        return nullptr;
    FieldCommandCache* cache = new (memory) FieldCommandCache();
    static std::atomic<uint64_t> s_NextSerial{1};
    // Identifies the cache for plans derived from its lists, even if a later cache gets the same
    // address. Numbers start at 1, and gaps are normal, since a cache that loses the race to be
    // published used one too. Only uniqueness matters, hence the relaxed order.
    cache->serial = s_NextSerial.fetch_add(1, std::memory_order_relaxed);
    // The byte-swapped reading list is left out and built on first use by GetOrBuildSwappedList.
    static const TransferKindKey kCachedKeys[] = {kFieldKeyRead, kFieldKeyWrite, kFieldKeyTypeTree, kFieldKeyRemap,
                                                  kFieldKeyConvertingRead};
    for (TransferKindKey key : kCachedKeys)
    {
        FieldCommandCache::Slot& slot = cache->slots[cache->slotCount++];
        slot.key = key;
        BuildFieldCommandList(key, scriptClass, slot.list, depthReported);
    }
    // Extensions get the cache while it is still private to this thread, so they can change it
    // without synchronisation.
    for (FieldCommandExtensionBuilder builder : FieldCommandExtensionBuilders())
        builder(scriptClass, cache, depthReported);
    return cache;
}

// Null when the key has no list in this cache. For the swapped key that can simply mean nobody has
// needed it yet; this function does not build it.
const FieldCommandList* FindFieldCommandList(const FieldCommandCache* cache, TransferKindKey key)
{
    if (cache == nullptr)
        return nullptr;
    if (key == kFieldKeyReadSwapped)
        return cache->swappedList.load(std::memory_order_acquire);
    for (int32_t i = 0; i < cache->slotCount && i < kFieldCommandCacheSlots; ++i)
        if (cache->slots[i].key == key)
            return &cache->slots[i].list;
    return nullptr;
}

namespace
{
// Counterpart of the placement new in GetOrBuildSwappedList: the destructor frees the list's
// storage, then the block itself goes.
void FreeFieldCommandListBlock(FieldCommandList* list)
{
    if (list == nullptr)
        return;
    list->~FieldCommandList();
    KAVEL_FREE(kMemMono, list);
}

// The key 2 list of a published cache: built on first use, published by
// compare-and-swap; the loser of a race frees its copy.
const FieldCommandList* GetOrBuildSwappedList(FieldCommandCache* cache, ScriptingClassPtr scriptClass,
                                              bool* depthReported)
{
    FieldCommandList* list = cache->swappedList.load(std::memory_order_acquire);
    if (list != nullptr)
        return list;
    void* memory = KAVEL_MALLOC_ALIGNED(kMemMono, sizeof(FieldCommandList), alignof(FieldCommandList));
    if (memory == nullptr)
        return nullptr;
    FieldCommandList* built = new (memory) FieldCommandList(kMemDynamicArray);
    // The list is complete before it is published, so another thread never sees it half built.
    BuildFieldCommandList(kFieldKeyReadSwapped, scriptClass, *built, depthReported);
    FieldCommandList* expected = nullptr;
    if (cache->swappedList.compare_exchange_strong(expected, built, std::memory_order_acq_rel,
                                                   std::memory_order_acquire))
        return built;
    FreeFieldCommandListBlock(built);
    // The failed exchange has put the winner's list into expected.
    return expected;
}
} // namespace

// The swapped list is the one part held by raw pointer, so it needs freeing by hand.
FieldCommandCache::~FieldCommandCache()
{
    FreeFieldCommandListBlock(swappedList.exchange(nullptr));
}

void FreeFieldCommandCache(FieldCommandCache* cache)
{
    if (cache == nullptr)
        return;
    cache->~FieldCommandCache();
    KAVEL_FREE(kMemMono, cache);
}

// Builds the class's cache on first use and returns the list for the key. Null means no script
// cache, no memory or a key without a list; callers then build a list of their own.
const FieldCommandList* GetFieldCommandList(MonoScriptCache* scriptCache, TransferKindKey key, bool* depthReported)
{
    if (scriptCache == nullptr)
        return nullptr;
    FieldCommandCache* cache = scriptCache->fieldCommands.load(std::memory_order_acquire);
    // Several threads may build at the same time without a lock; one publishes and the others free
    // theirs and take the published cache. A failed exchange always yields a non-null pointer, so
    // the loop body runs at most once.
    while (cache == nullptr)
    {
        FieldCommandCache* built = BuildFieldCommandCache(scriptCache->klass, depthReported);
        if (built == nullptr)
            return nullptr;
        FieldCommandCache* expected = nullptr;
        if (scriptCache->fieldCommands.compare_exchange_strong(expected, built, std::memory_order_seq_cst))
            cache = built;
        else
        {
            FreeFieldCommandCache(built);
            cache = expected;
        }
    }
    if (key == kFieldKeyReadSwapped)
        return GetOrBuildSwappedList(cache, scriptCache->klass, depthReported);
    return FindFieldCommandList(cache, key);
}

namespace
{
// The transfer travels as an untyped pointer, so the key must belong to its real type: the
// operations chosen by the key are all that is left to tell what it is.
void TransferScriptFieldsWithKey(TransferKindKey key, void* transfer, ScriptingObjectPtr instance,
                                 ScriptingClassPtr scriptClass, MonoScriptCache* cache)
{
    if (instance == nullptr || scriptClass == nullptr)
        return;
    bool reported = false;
    const FieldCommandList* list = GetFieldCommandList(cache, key, &reported);
    // Declared outside the branch because the commands are run from it below. It serves callers
    // without a cache and keys that have no cached list.
    FieldCommandList temporary(kMemDynamicArray);
    if (list == nullptr)
    {
        BuildFieldCommandList(key, scriptClass, temporary, &reported);
        list = &temporary;
    }
    RunFieldCommands(list->begin(), list->end(), transfer, {true, instance, scriptClass});
}
} // namespace

void TransferScriptFields(BinaryStreamWriter& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(kFieldKeyWrite, &transfer, instance, scriptClass, cache);
}
void TransferScriptFields(BinaryStreamReader& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(kFieldKeyRead, &transfer, instance, scriptClass, cache);
}
void TransferScriptFields(BinaryStreamReaderSwapped& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(kFieldKeyReadSwapped, &transfer, instance, scriptClass, cache);
}
void TransferScriptFields(PointerRemapTransfer& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(kFieldKeyRemap, &transfer, instance, scriptClass, cache);
}
void TransferScriptFields(ConvertingBinaryReader& transfer, ScriptingObjectPtr instance,
                          ScriptingClassPtr scriptClass, MonoScriptCache* cache)
{
    // Checked before the class name is set, so that the only early return comes before there is
    // anything to restore.
    if (instance == nullptr || scriptClass == nullptr)
        return;
    // Renames of the script's fields are registered under its class's name.
    const ConvertingBinaryReader::ScriptFieldsClass previous =
        transfer.SetScriptFieldsClass(ScriptingClassGetName(scriptClass));
    bool reported = false;
    const FieldCommandList* list = GetFieldCommandList(cache, kFieldKeyConvertingRead, &reported);
    if (list == nullptr)
    {
        // Without a cache there is no serial to key plans with, so the commands are run one by one
        // as for the other streams.
        TransferScriptFieldsWithKey(kFieldKeyConvertingRead, &transfer, instance, scriptClass, cache);
    }
    else
    {
        // A published cache: its serial keys the plans derived from its list.
        const FieldCommandCache* commands = cache->fieldCommands.load(std::memory_order_acquire);
        RunConvertingReadFields(*list, commands->serial, transfer, {true, instance, scriptClass});
    }
    // Puts back the class that was set before, so a transfer running inside another leaves the
    // outer one's renames in force.
    transfer.RestoreScriptFieldsClass(previous);
}
void TransferScriptFields(TypeTreeBuilder& transfer, ScriptingObjectPtr instance, ScriptingClassPtr scriptClass,
                          MonoScriptCache* cache)
{
    TransferScriptFieldsWithKey(kFieldKeyTypeTree, &transfer, instance, scriptClass, cache);
}
