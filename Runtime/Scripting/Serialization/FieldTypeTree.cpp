/*
 * Describes script fields to a TypeTreeBuilder as nested nodes, through a table with one function
 * per kind of field. Scalar and array functions both go through AddMemberNode, which picks type
 * name, size and flags from the member type. A class field opens a node and runs its child
 * commands inside it, so the tree nests as the command list does. The functions share the builder,
 * passed as the context's untyped transfer pointer, so each node has to be closed before its next
 * sibling is opened.
 */
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/Serialization/FieldCommandsInternal.h"
#include "Runtime/Scripting/Serialization/PlainFieldValues.h"
#include "Runtime/Scripting/Serialization/ValueObjectFields.h"
#include "Runtime/Serialization/TypeTreeBuilder.h"
#include "Runtime/Serialization/ValueTypeTransfers.h"

#include <string>

// The type-tree kind: each command adds the node of one field, so the tree
// lists exactly what the binary kinds store, in the same order. It reads no
// field values and runs no callbacks.
namespace
{
// The cast is unchecked: commands from this table must run with a TypeTreeBuilder as the context's
// transfer.
TypeTreeBuilder& BuilderOf(FieldCommandContext& context)
{
    return *static_cast<TypeTreeBuilder*>(context.transfer);
}

// Adds a node without children. The size is set while the node is still open, since it applies to
// the current node.
void AddLeaf(TypeTreeBuilder& builder, const char* name, const char* type, int32_t size, const void* address,
             uint32_t metaFlags)
{
    builder.BeginTransfer(name, type, address, metaFlags);
    builder.SetCurrentByteSize(size);
    builder.EndTransfer();
}

// The engine value types describe themselves; without a field in memory a
// scratch value stands in (the builder only takes its address).
template <class T> void AddValueTypeNode(TypeTreeBuilder& builder, const char* name, uint8_t* address, uint32_t metaFlags)
{
    T scratch{};
    T& value = address != nullptr ? *reinterpret_cast<T*>(address) : scratch;
    builder.Transfer(value, name, metaFlags);
}

// The field holds a wrapper, not the stored pair: no address in the instance.
void AddObjectReferenceNode(TypeTreeBuilder& builder, const char* name, const char* className, uint32_t metaFlags)
{
    // For a class named Texture2D this gives "PPtr<$Texture2D>"; without a class the name is empty
    // and the type becomes "PPtr<$>".
    const std::string type = std::string("PPtr<$") + className + ">";
    builder.BeginTransfer(name, type.c_str(), nullptr, metaFlags);
    // The two parts of the stored pair, 4 + 8 = 12 bytes. The field's own flags stay on the outer
    // node; the parts are just hidden in the editor.
    AddLeaf(builder, "m_FileID", "int", 4, nullptr, kMetaHideInEditor);
    AddLeaf(builder, "m_PathID", "SInt64", 8, nullptr, kMetaHideInEditor);
    builder.EndTransfer();
}

// A null address is allowed and means that no instance is at hand. The class matters to object
// references alone, where it names the target type.
void AddMemberNode(TypeTreeBuilder& builder, FieldTypeMember member, const char* name, uint8_t* address,
                   uint32_t metaFlags, ScriptingClassPtr klass)
{
    switch (member)
    {
    case kMemberString:
    {
        // The engine string's own shape (its "Array" aligned inside the node),
        // described from a temporary: the field holds a managed string.
        std::string scratch;
        builder.Transfer(scratch, name, metaFlags);
        return;
    }
    // The leaf sizes here have to equal the component sizes in GetPlainMemberLayout, for example 2
    // for SInt16 in both places. If they differed, the tree would no longer match the bytes that
    // are written.
    case kMemberSInt8:
        return AddLeaf(builder, name, "SInt8", 1, address, metaFlags);
    case kMemberUInt8:
        return AddLeaf(builder, name, "UInt8", 1, address, metaFlags);
    case kMemberSInt16:
        return AddLeaf(builder, name, "SInt16", 2, address, metaFlags);
    case kMemberUInt16:
        return AddLeaf(builder, name, "UInt16", 2, address, metaFlags);
    case kMemberSInt32:
        return AddLeaf(builder, name, "int", 4, address, metaFlags);
    case kMemberUInt32:
        return AddLeaf(builder, name, "unsigned int", 4, address, metaFlags);
    case kMemberSInt64:
        return AddLeaf(builder, name, "SInt64", 8, address, metaFlags);
    case kMemberUInt64:
        return AddLeaf(builder, name, "UInt64", 8, address, metaFlags);
    case kMemberFloat:
        return AddLeaf(builder, name, "float", 4, address, metaFlags);
    case kMemberDouble:
        return AddLeaf(builder, name, "double", 8, address, metaFlags);
    // Vectors and the quaternion add the vector flag to the field's own flags; the rect, matrix,
    // bounds and colours below pass theirs through unchanged.
    case kMemberVector3:
        return AddValueTypeNode<Vector3f>(builder, name, address, metaFlags | kMetaValueTypeVector);
    case kMemberVector2:
        return AddValueTypeNode<Vector2f>(builder, name, address, metaFlags | kMetaValueTypeVector);
    case kMemberVector4:
        return AddValueTypeNode<Vector4f>(builder, name, address, metaFlags | kMetaValueTypeVector);
    case kMemberRect:
        return AddValueTypeNode<Rectf>(builder, name, address, metaFlags);
    case kMemberQuaternion:
        return AddValueTypeNode<Quaternionf>(builder, name, address, metaFlags | kMetaValueTypeVector);
    case kMemberMatrix4x4:
        return AddValueTypeNode<Matrix4x4f>(builder, name, address, metaFlags);
    case kMemberBounds:
        return AddValueTypeNode<AABB>(builder, name, address, metaFlags);
    case kMemberColor:
        return AddValueTypeNode<ColorRGBA>(builder, name, address, metaFlags);
    case kMemberColor32:
        return AddValueTypeNode<ColorRGBA32>(builder, name, address, metaFlags);
    case kMemberLayerMask:
        return AddValueTypeNode<BitField>(builder, name, address, metaFlags);
    // The field holds a managed object: its node describes a native scratch value.
    case kMemberRectOffset:
        return AddValueTypeNode<NativeRectOffset>(builder, name, nullptr, metaFlags);
    case kMemberAnimationCurve:
        return AddValueTypeNode<AnimationCurve>(builder, name, nullptr, metaFlags);
    case kMemberGradient:
        return AddValueTypeNode<Gradient>(builder, name, nullptr, metaFlags);
    case kMemberGUIStyle:
        return AddValueTypeNode<ScriptStyleValue>(builder, name, nullptr, metaFlags);
    case kMemberObjectReference:
        return AddObjectReferenceNode(builder, name, klass != nullptr ? ScriptingClassGetName(klass) : "", metaFlags);
    // A member without a case adds no node and reports nothing, so a new member type needs its
    // case here as well as its entry in the table.
    default:
        return;
    }
}

// Keeps a null target null. Adding the offset first would turn it into a small non-null address,
// and AddValueTypeNode would then bind to that instead of its scratch value.
uint8_t* AddressIn(const FieldCommandArgs& args, const FieldCommandContext& context)
{
    return context.target.address != nullptr ? FieldAddress(context.target, args.offset) : nullptr;
}

template <FieldTypeMember M> void TypeTreeScalarField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    AddMemberNode(builder, M, args.fieldName, AddressIn(args, context), args.metaFlags, args.createClass);
    // Follows the rule the write kind uses: a 2-byte short aligns, while a Color32 does not, as
    // its layout is four components of one byte.
    if constexpr (MemberAlignsAfter(M))
        builder.Align();
}

// A list or array: "vector" over "Array" of "data". Byte elements (byte,
// bool, byte enums) also mark the "Array" itself; signed bytes do not.
template <FieldTypeMember M> void TypeTreeArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    builder.BeginTransfer(args.fieldName, "vector", nullptr, args.metaFlags);
    int32_t count = 0;
    builder.BeginArrayTransfer("Array", "Array", count, 0);
    // One "data" node stands for all elements, so it has no address, and the field's flags stay on
    // the outer "vector" node.
    AddMemberNode(builder, M, "data", nullptr, 0, args.createClass);
    builder.EndArrayTransfer();
    // UInt8 elements therefore align twice, here inside the "vector" node and again after it.
    // SInt8 and 2-byte elements align just after it, and 4-byte elements not at all.
    if constexpr (M == kMemberUInt8)
        builder.Align();
    builder.EndTransfer();
    if constexpr (MemberAlignsAfter(M))
        builder.Align();
}

void TypeTreeClassField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    // The child commands are taken before the node opens and run while it is open, which puts
    // their nodes under this one. The nested address is not tested for null as in WriteClassField,
    // because AddressIn lets the children be described without an object.
    const FieldCommandCursor range = TakeChildCommands(args, context);
    const ManagedValueRef nested = GetNestedFieldRef(args, context);
    builder.BeginTransfer(args.fieldName, ScriptingClassGetName(args.fieldClass), nullptr, args.metaFlags);
    RunFieldCommandRange(range, context.transfer, nested);
    builder.EndTransfer();
}

void TypeTreeClassArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    TypeTreeBuilder& builder = BuilderOf(context);
    const FieldCommandCursor range = TakeChildCommands(args, context);
    // The outer node bears the element class's name here, not "vector" as for the other arrays.
    builder.BeginTransfer(args.fieldName, args.elementClassName, nullptr, args.metaFlags);
    // The elements are described once, from no object.
    int32_t count = 0;
    builder.BeginArrayTransfer("Array", "Array", count, 0);
    builder.BeginTransfer("data", "Generic Mono", nullptr, 0);
    // The null address reaches each child command through AddressIn, while the element class is
    // still passed on.
    RunFieldCommandRange(range, context.transfer, {true, nullptr, args.createClass});
    builder.EndTransfer();
    builder.EndArrayTransfer();
    builder.EndTransfer();
}

void RunTypeTreeArrayField(const FieldCommandArgs& args, FieldCommandContext& context)
{
    // Describing leaves the field untouched.
    ArrayFieldAccessor accessor(args, &context.target);
    RunArrayElementOperation(args, context, accessor, false);
}

// An empty function rather than a null entry, so a callback command can be called as in the other
// kinds and has no effect.
void RunTypeTreeCallback(const FieldCommandArgs&, FieldCommandContext&) {}

constexpr FieldKindOps MakeTypeTreeOps()
{
    // Entries not set below stay null. ForEachPlainMember skips members with a zero-size layout,
    // which is why strings and object references are set by hand.
    FieldKindOps ops{};
    ops.key = kFieldKeyTypeTree;
    ForEachPlainMember(
        [&ops]<FieldTypeMember M>()
        {
            ops.scalar[M] = &TypeTreeScalarField<M>;
            ops.array[M] = &TypeTreeArrayField<M>;
        });
    ops.scalar[kMemberString] = &TypeTreeScalarField<kMemberString>;
    ops.array[kMemberString] = &TypeTreeArrayField<kMemberString>;
    ops.scalar[kMemberObjectReference] = &TypeTreeScalarField<kMemberObjectReference>;
    ops.array[kMemberObjectReference] = &TypeTreeArrayField<kMemberObjectReference>;
    // The native class N is not used here: AddMemberNode chooses the native type from M, so its
    // case must name the same type that the binary kinds transfer.
    ForEachValueObjectMember(
        [&ops]<FieldTypeMember M, class N>()
        {
            ops.scalar[M] = &TypeTreeScalarField<M>;
            ops.array[M] = &TypeTreeArrayField<M>;
        });
    ops.classField = &TypeTreeClassField;
    ops.classArray = &TypeTreeClassArrayField;
    ops.runArrayField = &RunTypeTreeArrayField;
    ops.runCallback = &RunTypeTreeCallback;
    return ops;
}
} // namespace

const FieldKindOps kTypeTreeFieldOps = MakeTypeTreeOps();
