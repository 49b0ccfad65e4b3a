#pragma once

// What the builders and the per-kind operations share. Included only by the
// script-field serialization sources.

#include "Runtime/Scripting/Serialization/ScriptFieldSerialization.h"

#include <string>

struct ScriptingClassTable;

// The field types that have an operation of their own, in selection order.
enum FieldTypeMember : int32_t
{
    kMemberString,
    kMemberSInt8,
    kMemberUInt8,
    kMemberSInt16,
    kMemberUInt16,
    kMemberSInt32,
    kMemberUInt32,
    kMemberSInt64,
    kMemberUInt64,
    kMemberFloat,
    kMemberDouble,
    kMemberVector3,
    kMemberVector2,
    kMemberVector4,
    kMemberRect,
    kMemberQuaternion,
    kMemberMatrix4x4,
    kMemberBounds,
    kMemberColor,
    kMemberColor32,
    kMemberLayerMask,
    kMemberAnimationCurve,
    kMemberGradient,
    kMemberRectOffset,
    kMemberGUIStyle,
    kMemberObjectReference,
    kMemberCount,
    kMemberNone = -1,
};

// The operations of one transfer kind.
struct FieldKindOps
{
    TransferKindKey key;
    FieldCommandFunction scalar[kMemberCount];
    FieldCommandFunction array[kMemberCount];
    FieldCommandFunction classField;
    // The element operation of an array or list of serializable classes.
    FieldCommandFunction classArray;
    FieldCommandFunction runArrayField;
    FieldCommandFunction runCallback;
};
extern const FieldKindOps kWriteFieldOps;
extern const FieldKindOps kReadFieldOps;
extern const FieldKindOps kReadSwappedFieldOps;
extern const FieldKindOps kRemapFieldOps;
extern const FieldKindOps kConvertingReadFieldOps;
extern const FieldKindOps kTypeTreeFieldOps;

struct FieldDescriptor
{
    ScriptingFieldPtr field = nullptr;
    ScriptingClassPtr klass = nullptr;
    ScriptingTypePtr type = nullptr;
    int32_t typeCode = 0;
    uint32_t attributes = 0;
    const char* name = nullptr;
    TransferKindKey key = 0;
    uint32_t metaFlags = 0;
    int32_t depth = 0;
    const ScriptingClassTable* classTable = nullptr;
    const FieldDescriptor* parent = nullptr;
    ScriptingClassPtr elementClass = nullptr;
};

// Decides whether one field of the class being built is serialized; reports
// the depth limit once per build through *depthReported.
bool FilterSerializedField(ScriptingClassPtr buildClass, FieldDescriptor& descriptor, bool* depthReported);
std::string FormatUnsupportedEnumMessage(ScriptingFieldPtr field);
bool IsArrayOrListField(ScriptingClassPtr fieldClass, int32_t typeCode);
bool IsSerializableScriptClass(ScriptingClassPtr klass);

// The field's memory in the target.
inline uint8_t* FieldAddress(const ManagedValueRef& target, int32_t offset)
{
    return static_cast<uint8_t*>(target.address) + offset - (target.isReference ? 0 : 16);
}
inline ScriptingObjectPtr& FieldObjectSlot(const ManagedValueRef& target, int32_t offset)
{
    return *reinterpret_cast<ScriptingObjectPtr*>(FieldAddress(target, offset));
}

// A new object of the class with its parameterless constructor run (a
// throwing constructor is logged and the object kept); null when the
// runtime cannot allocate it.
ScriptingObjectPtr NewScriptObjectConstructed(ScriptingClassPtr klass);
// The object in a class-typed field, created (and stored when `store`) when null.
ManagedValueRef GetOrCreateFieldObject(const FieldCommandArgs& args, const ManagedValueRef& owner, bool store);

// The target of a nested class or struct field: a struct in place, a class
// object created and stored when null; without an owner, a struct has no
// address and a class a bare new object.
ManagedValueRef GetNestedFieldRef(const FieldCommandArgs& args, const FieldCommandContext& context);

// A one-dimensional array field or a core-library List<T> field of an owner.
class ArrayFieldAccessor
{
public:
    ArrayFieldAccessor(const FieldCommandArgs& args, const ManagedValueRef* owner);
    ScriptingClassPtr ElementClass() const { return m_ElementClass; }
    ManagedArrayValue Get();
    void Set(const ManagedArrayValue& value);

private:
    const FieldCommandArgs& m_Args;
    const ManagedValueRef* m_Owner;
    ScriptingClassPtr m_ElementClass = nullptr;
    ScriptingFieldPtr m_ItemsField = nullptr;
    ScriptingFieldPtr m_SizeField = nullptr;
    ScriptingObjectPtr m_NewList = nullptr;
};

// Hands the field's array or list to the command's element operation and
// returns the value as the operation left it. A field without an array gets
// a new empty one when `emptyWhenMissing`, else {null, -1}.
ManagedArrayValue RunArrayElementOperation(const FieldCommandArgs& args, FieldCommandContext& context,
                                           ArrayFieldAccessor& accessor, bool emptyWhenMissing);

// The N commands after the running one: moves the running cursor past them.
FieldCommandCursor TakeChildCommands(const FieldCommandArgs& args, FieldCommandContext& context);
void RunFieldCommandRange(const FieldCommandCursor& range, void* transfer, const ManagedValueRef& target);
// Runs the child commands on each element of the context's array in index
// order: struct elements in place, class elements as objects (a null one is
// created and stored into the array). Elements that cannot be created are skipped.
void RunClassArrayElements(const FieldCommandCursor& range, FieldCommandContext& context,
                           ScriptingClassPtr elementClass);
// A new array of the element class, or null.
ScriptingArrayPtr NewManagedArray(ScriptingClassPtr elementClass, int32_t length);
int32_t ElementSizeOf(ScriptingClassPtr elementClass);

// The converting read of a cached list (serial: its cache block's): runs of
// basic fields whose stored place is fixed are copied by a plan kept with
// the stored layout, the other commands run as they are.
void RunConvertingReadFields(const FieldCommandList& list, uint64_t serial, ConvertingBinaryReader& reader,
                             const ManagedValueRef& target);

// The wrapper and callback command of the read kinds: the array goes back
// into the field unless there was none; only "OnAfterDeserialize" runs.
void RunStoringArrayField(const FieldCommandArgs& args, FieldCommandContext& context);
void RunAfterDeserializeCallback(const FieldCommandArgs& args, FieldCommandContext& context);
// Keeps an array of the stored length, else puts a new one into the value;
// false when none could be had.
bool ResizeManagedArray(ManagedArrayValue& value, ScriptingClassPtr elementClass, int32_t count);

// Invokes a serialization callback on the target; exceptions are logged when
// the target is an object.
void InvokeFieldCallback(const FieldCommandArgs& args, const ManagedValueRef& target);

// The managed engine value objects keep a pointer to their native value right
// after the object header.
inline void* NativeValueOf(ScriptingObjectPtr object)
{
    return object != nullptr ? *reinterpret_cast<void**>(reinterpret_cast<uint8_t*>(object) + 16) : nullptr;
}
// Invokes "InternalOnAfterDeserialize" on a script-side GUI style whose
// native style was replaced.
void NotifyStyleDeserialized(ScriptingObjectPtr style);
// The object in the slot, created (constructor run) and stored when null.
ScriptingObjectPtr GetOrCreateValueObject(ScriptingClassPtr klass, ScriptingObjectPtr& slot);

// The native rectangle offsets behind a managed RectOffset.
struct NativeRectOffset
{
    int32_t left = 0;
    int32_t right = 0;
    int32_t top = 0;
    int32_t bottom = 0;
};

