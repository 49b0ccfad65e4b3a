#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/PointerRemapTransfer.h"

#include <vector>

// The reference-remapping kind: only fields that can hold object references
// have commands. Every reference goes to the remapper's functor as an
// instance id; with write-back the answer replaces it. References are stored
// back in any case, so a destroyed object always ends as null.
namespace
{
PointerRemapTransfer& RemapperOf(FieldCommandContext& context)
{
    return *static_cast<PointerRemapTransfer*>(context.transfer);
}

// Pushes the field's meta flags (when any) for the life of the scope.
class ScopedMetaFlags
{
public:
    ScopedMetaFlags(PointerRemapTransfer& remapper, uint32_t metaFlags) : m_Remapper(remapper), m_Pushed(metaFlags != 0)
    {
        if (m_Pushed)
            m_Remapper.PushMetaFlag(metaFlags);
    }
    ~ScopedMetaFlags()
    {
        if (m_Pushed)
            m_Remapper.PopMetaFlag();
    }
    ScopedMetaFlags(const ScopedMetaFlags&) = delete;
    ScopedMetaFlags& operator=(const ScopedMetaFlags&) = delete;

private:
    PointerRemapTransfer& m_Remapper;
    bool m_Pushed;
};

void RemapID(PointerRemapTransfer& remapper, InstanceID& id)
{
    GenerateIDFunctor* functor = remapper.GetGenerateIDFunctor();
    if (functor == nullptr)
        return;
    const InstanceID remapped = functor->GenerateInstanceID(id, remapper.GetMetaFlags());
    if (remapper.IsWritingBack())
        id = remapped;
}

void RemapReferenceField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    PointerRemapTransfer& remapper = RemapperOf(context);
    ScriptingObjectPtr& slot = FieldObjectSlot(context.target, args.offset);
    InstanceID id = GetInstanceIDFromScriptingWrapper(slot);
    {
        ScopedMetaFlags flags(remapper, args.metaFlags);
        RemapID(remapper, id);
    }
    slot = ScriptingObjectFromInstanceID(id, args.createClass, remapper.GetFlags());
}

// The elements of an array, remapped on native copies: every element's
// value is taken, all are remapped under the field's meta flags, and each is
// put back into its slot.
template <class V, void (*Take)(ScriptingObjectPtr, V&), void (*Remap)(PointerRemapTransfer&, V&),
          void (*Put)(const FieldCommandArgs&, PointerRemapTransfer&, ScriptingObjectPtr&, V&)>
void RemapArrayElements(const FieldCommandArgs& args, FieldCommandContext& context)
{
    PointerRemapTransfer& remapper = RemapperOf(context);
    const ManagedArrayValue& value = *context.array;
    const int32_t count = value.array != nullptr && value.length > 0 ? value.length : 0;
    std::vector<V> values(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        Take(ScriptingArrayGetElement(value.array, static_cast<uintptr_t>(i)), values[static_cast<size_t>(i)]);
    {
        ScopedMetaFlags flags(remapper, args.metaFlags);
        for (V& element : values)
            Remap(remapper, element);
    }
    for (int32_t i = 0; i < count; ++i)
        Put(args, remapper,
            *static_cast<ScriptingObjectPtr*>(ScriptingArrayGetElementAddress(value.array, static_cast<uintptr_t>(i))),
            values[static_cast<size_t>(i)]);
}

void TakeReferenceID(ScriptingObjectPtr element, InstanceID& id)
{
    id = GetInstanceIDFromScriptingWrapper(element);
}
void PutReference(const FieldCommandArgs& args, PointerRemapTransfer& remapper, ScriptingObjectPtr& slot, InstanceID& id)
{
    slot = ScriptingObjectFromInstanceID(id, args.createClass, remapper.GetFlags());
}

// A style's references are remapped on a native copy, which then goes back
// into the style (made when null) whether or not references were written
// back; the style hears of it as after a read.
void TakeStyle(ScriptingObjectPtr element, ScriptStyleValue& style)
{
    style.CopyFrom(NativeValueOf(element));
}
void RemapStyle(PointerRemapTransfer& remapper, ScriptStyleValue& style)
{
    SerializeTraits<ScriptStyleValue>::Transfer(style, remapper);
}
void PutStyle(const FieldCommandArgs& args, PointerRemapTransfer&, ScriptingObjectPtr& slot, ScriptStyleValue& style)
{
    StoreValueObject(args.createClass, slot, style);
}

void RemapStyleField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    PointerRemapTransfer& remapper = RemapperOf(context);
    ScriptingObjectPtr& slot = FieldObjectSlot(context.target, args.offset);
    ScriptStyleValue style;
    TakeStyle(slot, style);
    {
        ScopedMetaFlags flags(remapper, args.metaFlags);
        RemapStyle(remapper, style);
    }
    PutStyle(args, remapper, slot, style);
}

void RemapClassField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    const FieldCommandCursor range = TakeChildCommands(args, context);
    // A null nested class is created and stored, also without write-back.
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    if (nested.address == nullptr)
        return;
    ScopedMetaFlags flags(RemapperOf(context), args.metaFlags);
    RunFieldCommandRange(range, context.transfer, nested);
}

void RemapClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    const FieldCommandCursor range = TakeChildCommands(args, context);
    ScopedMetaFlags flags(RemapperOf(context), args.metaFlags);
    RunClassArrayElements(range, context, args.createClass);
}

void RunRemapArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    ArrayFieldAccessor accessor(args, &context.target);
    const ManagedArrayValue value = RunArrayElementOperation(args, context, accessor, true);
    if (RemapperOf(context).IsWritingBack() && value.array != nullptr)
        accessor.Set(value);
}

void RunRemapCallback(const FieldCommandArgs& args, FieldCommandContext& context)
{
    if (args.beforeSerialize || RemapperOf(context).IsWritingBack())
        InvokeFieldCallback(args, context.target);
}

constexpr FieldKindOps MakeRemapOps()
{
    FieldKindOps ops{};
    ops.key = kFieldKeyRemap;
    ops.scalar[kMemberObjectReference] = &RemapReferenceField;
    ops.array[kMemberObjectReference] = &RemapArrayElements<InstanceID, &TakeReferenceID, &RemapID, &PutReference>;
    ops.scalar[kMemberGUIStyle] = &RemapStyleField;
    ops.array[kMemberGUIStyle] = &RemapArrayElements<ScriptStyleValue, &TakeStyle, &RemapStyle, &PutStyle>;
    ops.classField = &RemapClassField;
    ops.classArray = &RemapClassArrayField;
    ops.runArrayField = &RunRemapArrayField;
    ops.runCallback = &RunRemapCallback;
    return ops;
}
} // namespace

const FieldKindOps kRemapFieldOps = MakeRemapOps();
