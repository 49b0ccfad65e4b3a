#pragma once

#include "ScriptAPI/Core/Behaviour.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Math/Bounds.h"
#include "ScriptAPI/Math/Vector2.h"
#include "ScriptAPI/Math/Vector3.h"
#include "ScriptAPI/Physics/QueryTriggerInteraction.h"

#include <cstddef>
#include <cstdint>

namespace srt
{
template <class T> struct List;
}

namespace KavelEngine
{
struct Rigidbody;
struct Rigidbody2D;

// The wrapper of a 3D collider.
struct Collider : Component
{
    KV_CLASS(Collider);

    // Binding.
    Ref<Rigidbody> get_attachedRigidbody();
};
static_assert(sizeof(Collider) == sizeof(Object));

// The wrapper of a 3D rigid body; scripts reach it only as a reference.
struct Rigidbody : Component
{
    KV_CLASS(Rigidbody);
};

// The wrapper of a character controller (a collider that moves by sweeps).
struct CharacterController : Collider
{
    KV_CLASS(CharacterController);
};

// The wrapper of a 2D collider.
struct Collider2D : Behaviour
{
    KV_CLASS(Collider2D);

    // Binding.
    Ref<Rigidbody2D> get_attachedRigidbody();
};
static_assert(sizeof(Collider2D) == sizeof(Object));

// The wrapper of a 2D rigid body.
struct Rigidbody2D : Component
{
    KV_CLASS(Rigidbody2D);

    // Starts from zero; the engine writes the position.
    Vector2 get_position();
    // The engine gets the address of a copy, never the caller's own value.
    void MovePosition(Vector2 position);

    // Bindings.
    void INTERNAL_get_position(Vector2& value);
    static void INTERNAL_CALL_MovePosition(Rigidbody2D* self, Vector2& position);
};
static_assert(sizeof(Rigidbody2D) == sizeof(Object));

// A 3D ray cast's hit, filled by the engine; the face index and the
// barycentric pair have no member.
struct RaycastHit
{
    KV_CLASS(RaycastHit);
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_FaceIndex;
    float m_Distance;
    Vector2 m_Barycentric;
    Ref<Collider> m_Collider;

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Ref<Collider> get_collider() const { return m_Collider; }
};
static_assert(sizeof(RaycastHit) == 48 && offsetof(RaycastHit, m_Distance) == 28 &&
              offsetof(RaycastHit, m_Barycentric) == 32 && offsetof(RaycastHit, m_Collider) == 40);
bool operator==(RaycastHit, RaycastHit) = delete;
bool operator!=(RaycastHit, RaycastHit) = delete;

// A 2D cast's hit, filled by the engine. A miss is all zero: callers test
// the collider.
struct RaycastHit2D
{
    KV_CLASS(RaycastHit2D);
    Vector2 m_CastOrigin;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    Ref<Collider2D> m_Collider;

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Ref<Collider2D> get_collider() const { return m_Collider; }
    // The collider's attached body; null without a live collider.
    Ref<Rigidbody2D> get_rigidbody() const;
    // The live body's transform, else the live collider's, else null.
    Ref<Transform> get_transform() const;
};
static_assert(sizeof(RaycastHit2D) == 40 && offsetof(RaycastHit2D, m_Distance) == 24 &&
              offsetof(RaycastHit2D, m_Fraction) == 28 && offsetof(RaycastHit2D, m_Collider) == 32);
bool operator==(RaycastHit2D, RaycastHit2D) = delete;
bool operator!=(RaycastHit2D, RaycastHit2D) = delete;

// One contact of a 3D collision; the colliders by instance id.
struct ContactPoint
{
    KV_CLASS(ContactPoint);
    Vector3 m_Point;
    Vector3 m_Normal;
    int32_t m_ThisColliderID;
    int32_t m_OtherColliderID;
    float m_Separation;
};
static_assert(sizeof(ContactPoint) == 36 && offsetof(ContactPoint, m_ThisColliderID) == 24 &&
              offsetof(ContactPoint, m_Separation) == 32);
bool operator==(ContactPoint, ContactPoint) = delete;
bool operator!=(ContactPoint, ContactPoint) = delete;

// One contact of a 2D collision.
struct ContactPoint2D
{
    KV_CLASS(ContactPoint2D);
    Vector2 m_Point;
    Vector2 m_Normal;
    Ref<Collider2D> m_Collider;
    Ref<Collider2D> m_OtherCollider;
};
static_assert(sizeof(ContactPoint2D) == 32 && offsetof(ContactPoint2D, m_Collider) == 16 &&
              offsetof(ContactPoint2D, m_OtherCollider) == 24);
bool operator==(ContactPoint2D, ContactPoint2D) = delete;
bool operator!=(ContactPoint2D, ContactPoint2D) = delete;

// A 3D collision report as the engine fills it for the collision messages.
struct Collision : srt::Object
{
    KV_CLASS(Collision);
    Vector3 m_Impulse;
    Vector3 m_RelativeVelocity;
    Ref<Rigidbody> m_Rigidbody;
    Ref<Collider> m_Collider;
    srt::Array<ContactPoint>* m_Contacts;

    void ctor() {}
    Vector3 get_impulse() { return m_Impulse; }
    Vector3 get_relativeVelocity() { return m_RelativeVelocity; }
    Ref<Rigidbody> get_rigidbody() { return m_Rigidbody; }
    Ref<Collider> get_collider() { return m_Collider; }
    srt::Array<ContactPoint>* get_contacts() { return m_Contacts; }
    srt::Object* GetEnumerator();
    // Of the live rigid body, else of the collider (which raises when absent).
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
    // Deprecated.
    Vector3 get_impactVelocity() { return m_RelativeVelocity; }
    Vector3 get_zeroForce() { return Vector3{0.0f, 0.0f, 0.0f}; }
    Ref<Component> get_other();
};
// The engine writes these fields after the object header at fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(Collision, m_Impulse) == 16 && offsetof(Collision, m_RelativeVelocity) == 28 &&
              offsetof(Collision, m_Rigidbody) == 40 && offsetof(Collision, m_Collider) == 48 &&
              offsetof(Collision, m_Contacts) == 56);

// A 2D collision report as the engine fills it for the collision messages.
struct Collision2D : srt::Object
{
    KV_CLASS(Collision2D);
    Ref<Rigidbody2D> m_Rigidbody;
    Ref<Collider2D> m_Collider;
    srt::Array<ContactPoint2D>* m_Contacts;
    Vector2 m_RelativeVelocity;
    bool m_Enabled;

    void ctor() {}
    Ref<Rigidbody2D> get_rigidbody() { return m_Rigidbody; }
    Ref<Collider2D> get_collider() { return m_Collider; }
    srt::Array<ContactPoint2D>* get_contacts() { return m_Contacts; }
    Vector2 get_relativeVelocity() { return m_RelativeVelocity; }
    bool get_enabled() { return m_Enabled; }
    // Of the live rigid body, else of the collider (which raises when absent).
    Ref<Transform> get_transform();
    Ref<GameObject> get_gameObject();
};
static_assert(offsetof(Collision2D, m_Rigidbody) == 16 && offsetof(Collision2D, m_Collider) == 24 &&
              offsetof(Collision2D, m_Contacts) == 32 && offsetof(Collision2D, m_RelativeVelocity) == 40 &&
              offsetof(Collision2D, m_Enabled) == 48);

// What a character controller's move hit; no engine path fills it here.
struct ControllerColliderHit : srt::Object
{
    KV_CLASS(ControllerColliderHit);
    Ref<CharacterController> m_Controller;
    Ref<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Flag;

    void ctor() {}
    Ref<CharacterController> get_controller() { return m_Controller; }
    Ref<Collider> get_collider() { return m_Collider; }
    Vector3 get_point() { return m_Point; }
    Vector3 get_normal() { return m_Normal; }
    Vector3 get_moveDirection() { return m_MoveDirection; }
    float get_moveLength() { return m_MoveLength; }
    // Of the collider, without a null test: a null collider raises.
    Ref<Rigidbody> get_rigidbody() { return m_Collider->get_attachedRigidbody(); }
    Ref<GameObject> get_gameObject() { return m_Collider->get_gameObject(); }
    Ref<Transform> get_transform() { return m_Collider->get_transform(); }
    bool get_flag() { return m_Flag != 0; }
    void set_flag(bool value) { m_Flag = value ? 1 : 0; }
};
static_assert(offsetof(ControllerColliderHit, m_Point) == 32 && offsetof(ControllerColliderHit, m_MoveLength) == 68 &&
              offsetof(ControllerColliderHit, m_Flag) == 72);
#pragma GCC diagnostic pop

// 3D scene queries. The shorter forms only supply the trigger choice.
struct Physics : srt::Object
{
    KV_CLASS(Physics);

    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                        QueryTriggerInteraction queryTriggerInteraction);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask);
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                                 int32_t layermask, QueryTriggerInteraction queryTriggerInteraction);
    static srt::Array<RaycastHit>* RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                                              QueryTriggerInteraction queryTriggerInteraction);
    static srt::Array<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                              QueryTriggerInteraction queryTriggerInteraction);
    static srt::Array<RaycastHit>* RaycastAll(Ray ray, float maxDistance, int32_t layerMask);

    // Bindings.
    static srt::Array<RaycastHit>* INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                            int32_t layermask,
                                                            QueryTriggerInteraction queryTriggerInteraction);
    static bool INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                               float maxDistance, int32_t layermask,
                                               QueryTriggerInteraction queryTriggerInteraction);
};

// 2D scene queries. The shorter forms only supply the depth range, the
// whole of it; every single cast returns a record that started all zero.
struct Physics2D : srt::Object
{
    KV_CLASS(Physics2D);

    // Kept for the engine's bookkeeping of disabled bodies; nothing here reads it.
    static inline srt::List<Ref<Rigidbody2D>>* m_LastDisabledRigidbody2D = nullptr;
    // The class initialiser; every static member runs it first, once per process.
    static void StaticInitializer();

    static RaycastHit2D Linecast(Vector2 start, Vector2 end, int32_t layerMask);
    static RaycastHit2D Linecast(Vector2 start, Vector2 end, int32_t layerMask, float minDepth, float maxDepth);
    static void Internal_Linecast(Vector2 start, Vector2 end, int32_t layerMask, float minDepth, float maxDepth,
                                  RaycastHit2D& raycastHit);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask);
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth);
    static void Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit);
    static srt::Array<RaycastHit2D>* GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask);

    // Bindings.
    static int32_t INTERNAL_CALL_Internal_Linecast(Vector2& start, Vector2& end, int32_t layerMask, float minDepth,
                                                   float maxDepth, RaycastHit2D& raycastHit);
    static int32_t INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                                  int32_t layerMask, float minDepth, float maxDepth,
                                                  RaycastHit2D& raycastHit);
    static srt::Array<RaycastHit2D>* INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance, int32_t layerMask);
};
} // namespace KavelEngine

namespace kvapi
{
void RegisterPhysicsTypes(srt::ImageBuilder& image);
} // namespace kvapi
