#include "ScriptAPI/Core/Transform.h"

#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/Matrix4x4.h"
#include "ScriptAPI/Math/Quaternion.h"
#include "ScriptAPI/Math/Vector3.h"

namespace
{
// Function types of the transform's engine bindings, the transform first.
using TransformReadVectorBinding = void(ScriptingObject*, Vector3f*);
using TransformWriteVectorBinding = void(ScriptingObject*, const Vector3f*);
using TransformReadRotationBinding = void(ScriptingObject*, Quaternionf*);
using TransformWriteRotationBinding = void(ScriptingObject*, const Quaternionf*);
using TransformConversionBinding = void(ScriptingObject*, const Vector3f*, Vector3f*);
using TransformRelativeBinding = ScriptingObject*(ScriptingObject*);
} // namespace

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

// ---- Bindings -----------------------------------------------------------------------------

void Transform::INTERNAL_get_position(Vector3& value)
{
    KV_BINDING(TransformReadVectorBinding, "KavelEngine.Transform::INTERNAL_get_position(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<Vector3f>(value));
}

void Transform::INTERNAL_set_position(Vector3& value)
{
    KV_BINDING(TransformWriteVectorBinding, "KavelEngine.Transform::INTERNAL_set_position(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<const Vector3f>(value));
}

void Transform::INTERNAL_get_localPosition(Vector3& value)
{
    KV_BINDING(TransformReadVectorBinding, "KavelEngine.Transform::INTERNAL_get_localPosition(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<Vector3f>(value));
}

void Transform::INTERNAL_set_localPosition(Vector3& value)
{
    KV_BINDING(TransformWriteVectorBinding, "KavelEngine.Transform::INTERNAL_set_localPosition(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<const Vector3f>(value));
}

void Transform::INTERNAL_get_rotation(Quaternion& value)
{
    KV_BINDING(TransformReadRotationBinding, "KavelEngine.Transform::INTERNAL_get_rotation(KavelEngine.Quaternion&)")
    (ToBinding(this), &ToBindingRecord<Quaternionf>(value));
}

void Transform::INTERNAL_set_rotation(Quaternion& value)
{
    KV_BINDING(TransformWriteRotationBinding, "KavelEngine.Transform::INTERNAL_set_rotation(KavelEngine.Quaternion&)")
    (ToBinding(this), &ToBindingRecord<const Quaternionf>(value));
}

void Transform::INTERNAL_get_localRotation(Quaternion& value)
{
    KV_BINDING(TransformReadRotationBinding,
               "KavelEngine.Transform::INTERNAL_get_localRotation(KavelEngine.Quaternion&)")
    (ToBinding(this), &ToBindingRecord<Quaternionf>(value));
}

void Transform::INTERNAL_set_localRotation(Quaternion& value)
{
    KV_BINDING(TransformWriteRotationBinding,
               "KavelEngine.Transform::INTERNAL_set_localRotation(KavelEngine.Quaternion&)")
    (ToBinding(this), &ToBindingRecord<const Quaternionf>(value));
}

void Transform::INTERNAL_get_localScale(Vector3& value)
{
    KV_BINDING(TransformReadVectorBinding, "KavelEngine.Transform::INTERNAL_get_localScale(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<Vector3f>(value));
}

void Transform::INTERNAL_set_localScale(Vector3& value)
{
    KV_BINDING(TransformWriteVectorBinding, "KavelEngine.Transform::INTERNAL_set_localScale(KavelEngine.Vector3&)")
    (ToBinding(this), &ToBindingRecord<const Vector3f>(value));
}

Ref<Transform> Transform::get_parentInternal()
{
    return FromBinding<Transform>(
        KV_BINDING(TransformRelativeBinding, "KavelEngine.Transform::get_parentInternal()")(ToBinding(this)));
}

void Transform::set_parentInternal(Transform* value)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*),
               "KavelEngine.Transform::set_parentInternal(KavelEngine.Transform)")
    (ToBinding(this), ToBinding(value));
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    KV_BINDING(void(ScriptingObject*, ScriptingObject*, bool),
               "KavelEngine.Transform::SetParent(KavelEngine.Transform,System.Boolean)")
    (ToBinding(this), ToBinding(parent), worldPositionStays);
}

void Transform::INTERNAL_get_worldToLocalMatrix(Matrix4x4& value)
{
    KV_BINDING(void(ScriptingObject*, Matrix4x4f*),
               "KavelEngine.Transform::INTERNAL_get_worldToLocalMatrix(KavelEngine.Matrix4x4&)")
    (ToBinding(this), &ToBindingRecord<Matrix4x4f>(value));
}

void Transform::INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position, Vector3& value)
{
    KV_BINDING(TransformConversionBinding, "KavelEngine.Transform::INTERNAL_CALL_TransformPoint(KavelEngine.Transform,"
                                           "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Transform::INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position, Vector3& value)
{
    KV_BINDING(TransformConversionBinding,
               "KavelEngine.Transform::INTERNAL_CALL_InverseTransformPoint(KavelEngine.Transform,"
               "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(position), &ToBindingRecord<Vector3f>(value));
}

void Transform::INTERNAL_CALL_InverseTransformVector(Transform* self, Vector3& vector, Vector3& value)
{
    KV_BINDING(TransformConversionBinding,
               "KavelEngine.Transform::INTERNAL_CALL_InverseTransformVector(KavelEngine.Transform,"
               "KavelEngine.Vector3&,KavelEngine.Vector3&)")
    (ToBinding(self), &ToBindingRecord<const Vector3f>(vector), &ToBindingRecord<Vector3f>(value));
}

Ref<Transform> Transform::get_root()
{
    return FromBinding<Transform>(
        KV_BINDING(TransformRelativeBinding, "KavelEngine.Transform::get_root()")(ToBinding(this)));
}

int32_t Transform::get_childCount()
{
    return KV_BINDING(int32_t(ScriptingObject*), "KavelEngine.Transform::get_childCount()")(ToBinding(this));
}

Ref<Transform> Transform::GetChild(int32_t index)
{
    return FromBinding<Transform>(KV_BINDING(ScriptingObject * (ScriptingObject*, int32_t),
                                             "KavelEngine.Transform::GetChild(System.Int32)")(ToBinding(this), index));
}

void Transform::SetAsFirstSibling()
{
    KV_BINDING(void(ScriptingObject*), "KavelEngine.Transform::SetAsFirstSibling()")(ToBinding(this));
}

Ref<Transform> Transform::Find(srt::String* name)
{
    return FromBinding<Transform>(
        KV_BINDING(ScriptingObject * (ScriptingObject*, ScriptingObject*),
                   "KavelEngine.Transform::Find(System.String)")(ToBinding(this), ToBinding(name)));
}

bool Transform::IsChildOf(Transform* parent)
{
    return KV_BINDING(bool(ScriptingObject*, ScriptingObject*),
                      "KavelEngine.Transform::IsChildOf(KavelEngine.Transform)")(ToBinding(this), ToBinding(parent));
}

// ---- Value properties, rotation and conversions ---------------------------------------------

namespace
{
// The engine writes into a zero-filled record, so a function that writes
// nothing yields the zero value.
template <class R> R TransformReadRecord(Transform* self, void (Transform::*read)(R&))
{
    R value{};
    (self->*read)(value);
    return value;
}

// The operand crosses as the address of this copy, the result as a zero-filled record.
Vector3 TransformConvert(Transform* self, void (*convert)(Transform*, Vector3&, Vector3&), Vector3 operand)
{
    Vector3 value{};
    convert(self, operand, value);
    return value;
}
} // namespace

Vector3 Transform::get_position()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_position);
}
void Transform::set_position(Vector3 value)
{
    INTERNAL_set_position(value);
}
Vector3 Transform::get_localPosition()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_localPosition);
}
void Transform::set_localPosition(Vector3 value)
{
    INTERNAL_set_localPosition(value);
}
Vector3 Transform::get_forward()
{
    return get_rotation() * Vector3::get_forward();
}
Quaternion Transform::get_rotation()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_rotation);
}
void Transform::set_rotation(Quaternion value)
{
    INTERNAL_set_rotation(value);
}
Quaternion Transform::get_localRotation()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_localRotation);
}
void Transform::set_localRotation(Quaternion value)
{
    INTERNAL_set_localRotation(value);
}
Vector3 Transform::get_localScale()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_localScale);
}
void Transform::set_localScale(Vector3 value)
{
    INTERNAL_set_localScale(value);
}
Matrix4x4 Transform::get_worldToLocalMatrix()
{
    return TransformReadRecord(this, &Transform::INTERNAL_get_worldToLocalMatrix);
}

void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion rotation = Quaternion::Euler(eulerAngles);
    if (relativeTo == Space::Self)
    {
        set_localRotation(get_localRotation() * rotation);
        return;
    }
    // About the world axes: the world rotation is read once per factor and the
    // products are taken in this order, so rounding matches q * (q^-1 * r * q).
    const Quaternion left = get_rotation();
    const Quaternion inverse = Quaternion::Inverse(get_rotation());
    const Quaternion right = get_rotation();
    set_rotation(left * (inverse * rotation * right));
}

void Transform::Rotate(Vector3 eulerAngles)
{
    Rotate(eulerAngles, Space::Self);
}

void Transform::Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo)
{
    Rotate(Vector3{xAngle, yAngle, zAngle}, relativeTo);
}

Vector3 Transform::InverseTransformVector(Vector3 vector)
{
    return TransformConvert(this, &INTERNAL_CALL_InverseTransformVector, vector);
}

Vector3 Transform::InverseTransformVector(float x, float y, float z)
{
    return InverseTransformVector(Vector3{x, y, z});
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    return TransformConvert(this, &INTERNAL_CALL_TransformPoint, position);
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    return TransformConvert(this, &INTERNAL_CALL_InverseTransformPoint, position);
}

// ---- Child enumeration ----------------------------------------------------------------------

Transform::Enumerator* Transform::GetEnumerator()
{
    auto* enumerator = kvapi::NewObject<Enumerator>();
    enumerator->ctor(this);
    return enumerator;
}

void Transform::Enumerator::ctor(Transform* outer)
{
    m_CurrentIndex = -1;
    m_Outer = outer;
}

srt::Object* Transform::Enumerator::get_Current()
{
    return srt::Checked(m_Outer)->GetChild(m_CurrentIndex).object();
}

bool Transform::Enumerator::MoveNext()
{
    const int32_t index = ++m_CurrentIndex;
    return index < srt::Checked(m_Outer)->get_childCount();
}

void Transform::Enumerator::RegisterClass(srt::ClassBuilder<Enumerator>& c)
{
    c.implements<srt::IEnumerator>();
    c.field<&Enumerator::m_Outer>("m_Outer", srt::Private);
    c.field<&Enumerator::m_CurrentIndex>("m_CurrentIndex", srt::Private);
    c.constructor<&Enumerator::ctor>();
    c.virtual_method<&Enumerator::get_Current>("get_Current");
    c.virtual_method<&Enumerator::MoveNext>("MoveNext");
    c.virtual_method<&Enumerator::Reset>("Reset");
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterTransformTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    image.add_nested<Transform, Transform::Enumerator>("Enumerator");
    image.add_enum<Space>("KavelEngine", "Space",
                          [](srt::EnumBuilder<Space>& e)
                          {
                              e.value("World", Space::World);
                              e.value("Self", Space::Self);
                          });
}
} // namespace kvapi
