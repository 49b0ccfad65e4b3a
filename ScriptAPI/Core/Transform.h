#pragma once

#include "ScriptAPI/Core/Component.h"

#include <cstdint>

namespace srt
{
class ImageBuilder;
} // namespace srt

namespace KavelEngine
{
struct Matrix4x4;

// The axes a rotation is taken about: the transform's own, or the world's.
enum class Space : int32_t
{
    World = 0,
    Self = 1,
};

// The wrapper of a transform; its state lives in the engine object, which
// keeps the hierarchy and does the transform math. The script side packs the
// value records for the bindings and derives the forward direction and
// incremental rotations from them.
struct Transform : Component
{
    KV_CLASS(Transform);

    // Walks the direct children without copying them: every step asks the
    // engine afresh, so children added or destroyed meanwhile shift what it
    // sees.
    struct Enumerator : srt::Object
    {
        KV_CLASS(Enumerator);

        Transform* m_Outer;
        int32_t m_CurrentIndex;

        void ctor(Transform* outer);
        srt::Object* get_Current();
        bool MoveNext();
        void Reset() { m_CurrentIndex = -1; }
    };

    // Bindings.
    void INTERNAL_get_position(Vector3& value);
    void INTERNAL_set_position(Vector3& value);
    void INTERNAL_get_localPosition(Vector3& value);
    void INTERNAL_set_localPosition(Vector3& value);
    void INTERNAL_get_rotation(Quaternion& value);
    void INTERNAL_set_rotation(Quaternion& value);
    void INTERNAL_get_localRotation(Quaternion& value);
    void INTERNAL_set_localRotation(Quaternion& value);
    void INTERNAL_get_localScale(Vector3& value);
    void INTERNAL_set_localScale(Vector3& value);
    Ref<Transform> get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent, bool worldPositionStays);
    void INTERNAL_get_worldToLocalMatrix(Matrix4x4& value);
    static void INTERNAL_CALL_TransformPoint(Transform* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_InverseTransformPoint(Transform* self, Vector3& position, Vector3& value);
    static void INTERNAL_CALL_InverseTransformVector(Transform* self, Vector3& vector, Vector3& value);
    Ref<Transform> get_root();
    int32_t get_childCount();
    Ref<Transform> GetChild(int32_t index);
    void SetAsFirstSibling();
    Ref<Transform> Find(srt::String* name);
    bool IsChildOf(Transform* parent);

    // Value properties: getters hand the engine a zero-filled record.
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Vector3 get_forward();
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);

    // Hierarchy.
    Ref<Transform> get_parent() { return get_parentInternal(); }
    void set_parent(Transform* value) { set_parentInternal(value); }
    void SetParent(Transform* parent) { SetParent(parent, true); }
    Ref<Transform> FindChild(srt::String* name) { return Find(name); }
    Enumerator* GetEnumerator();

    Matrix4x4 get_worldToLocalMatrix();

    // Rotation by Euler angles in degrees, about the local axes (Self) or the
    // world axes (any other value).
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void Rotate(Vector3 eulerAngles);
    void Rotate(float xAngle, float yAngle, float zAngle, Space relativeTo);

    // Conversions between local and world space.
    Vector3 InverseTransformVector(Vector3 vector);
    Vector3 InverseTransformVector(float x, float y, float z);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);
};
static_assert(sizeof(Transform) == sizeof(Object));
} // namespace KavelEngine

namespace kvapi
{
// The transform's own script types beside the class itself: its child
// enumerator and the Space enumeration.
void RegisterTransformTypes(srt::ImageBuilder& image);
} // namespace kvapi
