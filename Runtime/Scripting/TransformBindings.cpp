// The engine side of KavelEngine.Transform: the scripts' view of positions,
// rotations, scales, parents and children. Value types travel by address as
// the engine's own records; every value goes through the transform's own
// getters and setters.
#include "Runtime/Objects/Transform.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <string>

namespace
{
// The receiver, or any transform argument that must be present. Script code
// only hands transform wrappers here, so the engine object is a Transform.
Transform& TransformBindingArg(ScriptingObjectPtr wrapper)
{
    // The raising lookup is what allows a reference to be returned: the bindings below can use it
    // without a null test.
    return static_cast<Transform&>(*GetEngineObjectOrRaise(wrapper));
}

// An optional transform argument (a parent): null instead of a raise.
Transform* TransformBindingOptionalArg(ScriptingObjectPtr wrapper)
{
    // The cast leaves null as null, so a missing parent arrives at SetParent as a null pointer.
    // Use this only where the engine method accepts one.
    return static_cast<Transform*>(GetEngineObjectOrNull(wrapper));
}

// The pattern for all value types below: results are written to the caller's record and inputs are
// read from it. Neither address is tested, so both must be valid.
void Transform_INTERNAL_get_position(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindingArg(self).GetPosition();
}
void Transform_INTERNAL_set_position(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindingArg(self).SetPosition(*value);
}
// Local values are relative to the parent, the plain ones to the world. Under an unrotated,
// unscaled parent at (10,0,0), a local position of (1,0,0) reads as (11,0,0) through get_position.
void Transform_INTERNAL_get_localPosition(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindingArg(self).GetLocalPosition();
}
void Transform_INTERNAL_set_localPosition(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindingArg(self).SetLocalPosition(*value);
}
void Transform_INTERNAL_get_rotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformBindingArg(self).GetRotation();
}
void Transform_INTERNAL_set_rotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    // The quaternion is handed over as the script gave it; this layer does not normalise it. The
    // same goes for the local rotation.
    TransformBindingArg(self).SetRotation(*value);
}
void Transform_INTERNAL_get_localRotation(ScriptingObjectPtr self, Quaternionf* out)
{
    *out = TransformBindingArg(self).GetLocalRotation();
}
void Transform_INTERNAL_set_localRotation(ScriptingObjectPtr self, const Quaternionf* value)
{
    TransformBindingArg(self).SetLocalRotation(*value);
}
// Scale is offered only relative to the parent; there is no world counterpart among these
// bindings.
void Transform_INTERNAL_get_localScale(ScriptingObjectPtr self, Vector3f* out)
{
    *out = TransformBindingArg(self).GetLocalScale();
}
void Transform_INTERNAL_set_localScale(ScriptingObjectPtr self, const Vector3f* value)
{
    TransformBindingArg(self).SetLocalScale(*value);
}

ScriptingObjectPtr Transform_get_parentInternal(ScriptingObjectPtr self)
{
    // GetParent returns a pointer because a transform at the top has no parent, and that null goes
    // straight to the wrapper lookup.
    return GetOrCreateScriptingWrapper(TransformBindingArg(self).GetParent());
}
// A refused re-parent leaves the hierarchy as it was; the transform logs
// what it reports itself.
void Transform_set_parentInternal(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // The property form always keeps the world pose, so it equals SetParent with
    // worldPositionStays true. A null parent is allowed and means no parent.
    TransformBindingArg(self).SetParent(TransformBindingOptionalArg(parent), KeepWorldPose);
}
void Transform_SetParent(ScriptingObjectPtr self, ScriptingObjectPtr parent, bool worldPositionStays)
{
    // Example with unrotated, unscaled transforms: a parentless one at (5,0,0) moves under a
    // parent at (2,0,0). KeepWorldPose leaves it at (5,0,0) in the world, so its local position
    // becomes (3,0,0). KeepLocalPose keeps (5,0,0) as the local position, so it ends up at (7,0,0)
    // in the world.
    TransformBindingArg(self).SetParent(TransformBindingOptionalArg(parent),
                                        worldPositionStays ? KeepWorldPose : KeepLocalPose);
}

void Transform_INTERNAL_get_worldToLocalMatrix(ScriptingObjectPtr self, Matrix4x4f* out)
{
    *out = TransformBindingArg(self).GetWorldToLocalMatrix();
}
// Vectors have their own engine method and must not be sent through the point version below, whose
// result depends on where the transform stands.
void Transform_INTERNAL_CALL_InverseTransformVector(ScriptingObjectPtr self, const Vector3f* vector, Vector3f* out)
{
    *out = TransformBindingArg(self).InverseTransformVector(*vector);
}
// Goes from local to world space: with the transform at (10,0,0), unrotated and unscaled, the
// point (2,0,0) becomes (12,0,0).
void Transform_INTERNAL_CALL_TransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformBindingArg(self).TransformPoint(*point);
}
// The opposite direction of TransformPoint: in the same setting (12,0,0) comes back as (2,0,0).
void Transform_INTERNAL_CALL_InverseTransformPoint(ScriptingObjectPtr self, const Vector3f* point, Vector3f* out)
{
    *out = TransformBindingArg(self).InverseTransformPoint(*point);
}

ScriptingObjectPtr Transform_get_root(ScriptingObjectPtr self)
{
    // GetRoot returns a reference, so unlike the parent there is always an object to wrap.
    return GetOrCreateScriptingWrapper(&TransformBindingArg(self).GetRoot());
}
int32_t Transform_get_childCount(ScriptingObjectPtr self)
{
    // The same count bounds the index in GetChild, so valid indices run from 0 to one less than
    // this.
    return TransformBindingArg(self).GetChildrenCount();
}
void Transform_SetAsFirstSibling(ScriptingObjectPtr self)
{
    TransformBindingArg(self).SetSiblingIndex(0);
}
// A null path reads as the empty one, which finds the receiver.
ScriptingObjectPtr Transform_Find(ScriptingObjectPtr self, ScriptingStringPtr path)
{
    // The receiver is resolved first, so a missing one raises before the path is converted.
    Transform& transform = TransformBindingArg(self);
    // Held in a local so that the characters passed to Find stay valid for the whole call.
    const std::string utf8 = ScriptingStringToUTF8(path);
    // Find returns a pointer, and its result goes to the wrapper lookup without a test; a failed
    // search does not raise here.
    return GetOrCreateScriptingWrapper(transform.Find(utf8.c_str()));
}
bool Transform_IsChildOf(ScriptingObjectPtr self, ScriptingObjectPtr parent)
{
    // Resolved in its own statement, so with both objects missing it is the receiver that raises
    // first.
    Transform& transform = TransformBindingArg(self);
    // The parent must be present here, unlike in SetParent: the engine method takes a reference,
    // so a missing one raises instead of answering false.
    return transform.IsChildOf(TransformBindingArg(parent));
}
ScriptingObjectPtr Transform_GetChild(ScriptingObjectPtr self, int32_t index)
{
    Transform& transform = TransformBindingArg(self);
    // Both ends are checked before the engine is asked for the child. With 3 children, 0 to 2 pass
    // while -1 and 3 raise; with none, every index raises.
    if (index < 0 || index >= transform.GetChildrenCount())
        RaiseEngineException("Transform child out of bounds");
    return GetOrCreateScriptingWrapper(&transform.GetChild(index));
}
} // namespace

// Both the parent property and the SetParent method are registered, since only the latter lets
// scripts choose which pose is kept. Names and signatures must agree with the script declarations,
// which the compiler cannot verify.
void RegisterTransformBindings()
{
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_position", &Transform_INTERNAL_get_position);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_position", &Transform_INTERNAL_set_position);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localPosition", &Transform_INTERNAL_get_localPosition);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localPosition", &Transform_INTERNAL_set_localPosition);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_rotation", &Transform_INTERNAL_get_rotation);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_rotation", &Transform_INTERNAL_set_rotation);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localRotation", &Transform_INTERNAL_get_localRotation);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localRotation", &Transform_INTERNAL_set_localRotation);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_localScale", &Transform_INTERNAL_get_localScale);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_set_localScale", &Transform_INTERNAL_set_localScale);
    RegisterInternalCall("KavelEngine.Transform::get_parentInternal", &Transform_get_parentInternal);
    RegisterInternalCall("KavelEngine.Transform::set_parentInternal", &Transform_set_parentInternal);
    RegisterInternalCall("KavelEngine.Transform::SetParent", &Transform_SetParent);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_get_worldToLocalMatrix",
                         &Transform_INTERNAL_get_worldToLocalMatrix);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformVector",
                         &Transform_INTERNAL_CALL_InverseTransformVector);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_TransformPoint",
                         &Transform_INTERNAL_CALL_TransformPoint);
    RegisterInternalCall("KavelEngine.Transform::INTERNAL_CALL_InverseTransformPoint",
                         &Transform_INTERNAL_CALL_InverseTransformPoint);
    RegisterInternalCall("KavelEngine.Transform::get_root", &Transform_get_root);
    RegisterInternalCall("KavelEngine.Transform::get_childCount", &Transform_get_childCount);
    RegisterInternalCall("KavelEngine.Transform::SetAsFirstSibling", &Transform_SetAsFirstSibling);
    RegisterInternalCall("KavelEngine.Transform::Find", &Transform_Find);
    RegisterInternalCall("KavelEngine.Transform::IsChildOf", &Transform_IsChildOf);
    RegisterInternalCall("KavelEngine.Transform::GetChild", &Transform_GetChild);
}
