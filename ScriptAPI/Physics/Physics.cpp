/*
 * Carries script calls on 3D and 2D colliders, bodies and scene casts to the engine, and describes
 * these types to the script runtime. A cast narrows step by step: convenience forms fill in the
 * missing arguments, an inner form holds the vectors in locals, and an INTERNAL_CALL_ function
 * passes their addresses to an engine function named by its full signature. Results come back as
 * an object turned into a typed reference or array, or as a record the engine writes in place. The
 * collision reports only read fields the engine has filled, choosing between body and collider.
 * The 2D casts share one static list, so they run the class initialiser before anything else.
 */
#include "ScriptAPI/Physics/Physics.h"

#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/ClassStatics.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"

#include <limits>

// The engine's names of the records that cross by address; the script
// records have the same layouts.
struct Ray;
struct ScriptRaycastHit;
struct ScriptRaycastHit2D;

namespace KavelEngine
{
using kvapi::FromBinding;
using kvapi::ToBinding;
using kvapi::ToBindingRecord;

namespace
{
// The open end of a depth range. The short 2D casts pass it negated as the minimum and unchanged
// as the maximum, so that no depth falls outside.
constexpr float kPhysicsInfinity = std::numeric_limits<float>::infinity();

// The rigid body when it is alive, else the collider as it stands (a null or
// destroyed one raises in what the caller asks of it).
template <class Body, class Shape> Ref<Component> PhysicsBodyElseCollider(Ref<Body> body, Ref<Shape> collider)
{
    // Only the body is tested. With a destroyed body and a live collider the collider is returned;
    // with both gone the dead collider is returned all the same, and it is the caller's next
    // member call that raises.
    if (body != nullptr)
        return body;
    return collider;
}
} // namespace

// ---- Colliders and bodies --------------------------------------------------------------------

Ref<Rigidbody> Collider::get_attachedRigidbody()
{
    // The string names the engine function by class, method and parameter types, while the C++
    // signature beside it fixes how the arguments are passed. The two must agree, so change them
    // together. The engine returns a plain object pointer, which FromBinding turns into the typed
    // reference.
    return FromBinding<Rigidbody>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Collider::get_attachedRigidbody()")(
            ToBinding(this)));
}

// Works as the 3D version does, but under the 2D class name and with a Rigidbody2D result; the two
// engine functions are separate and neither stands in for the other.
Ref<Rigidbody2D> Collider2D::get_attachedRigidbody()
{
    return FromBinding<Rigidbody2D>(
        KV_BINDING(ScriptingObject * (ScriptingObject*), "KavelEngine.Collider2D::get_attachedRigidbody()")(
            ToBinding(this)));
}

Vector2 Rigidbody2D::get_position()
{
    // The binding returns nothing and writes through the reference, so the value has to exist
    // before the call and is read only after it.
    Vector2 value{0.0f, 0.0f};
    INTERNAL_get_position(value);
    return value;
}

void Rigidbody2D::MovePosition(Vector2 position)
{
    // The binding takes a non-const reference, so it needs a named variable. This local lives
    // until the call returns, which is as long as its address is needed here.
    Vector2 target = position;
    INTERNAL_CALL_MovePosition(this, target);
}

void Rigidbody2D::INTERNAL_get_position(Vector2& value)
{
    // The address of the script vector is passed as that of an engine Vector2f, with no conversion
    // in between. This relies on both types having the same layout. The pointer is not const
    // because the engine writes through it.
    KV_BINDING(void(ScriptingObject*, Vector2f*), "KavelEngine.Rigidbody2D::INTERNAL_get_position(KavelEngine.Vector2&)")
    (ToBinding(this), &ToBindingRecord<Vector2f>(value));
}

// Static, with the body as an ordinary first argument, which matches the engine signature: there
// Rigidbody2D is listed as a parameter, unlike in INTERNAL_get_position.
void Rigidbody2D::INTERNAL_CALL_MovePosition(Rigidbody2D* self, Vector2& position)
{
    // The position is const on this side since the engine only reads it, although the script
    // signature declares it as a plain reference.
    KV_BINDING(void(ScriptingObject*, const Vector2f*),
               "KavelEngine.Rigidbody2D::INTERNAL_CALL_MovePosition(KavelEngine.Rigidbody2D,KavelEngine.Vector2&)")
    (ToBinding(self), &ToBindingRecord<const Vector2f>(position));
}

// ---- Hit records and collision reports ------------------------------------------------------

Ref<Rigidbody2D> RaycastHit2D::get_rigidbody() const
{
    // The test comes before the member call because a miss leaves the collider null. A script can
    // therefore ask any returned hit for its body without checking for a hit first.
    if (m_Collider != nullptr)
        return m_Collider->get_attachedRigidbody();
    return nullptr;
}

Ref<Transform> RaycastHit2D::get_transform() const
{
    // The body is fetched once and kept, as each get_rigidbody call goes to the engine again. It
    // is null both for a miss and for a collider with no body, so the collider needs its own test
    // below.
    Ref<Rigidbody2D> body = get_rigidbody();
    if (body != nullptr)
        return body->get_transform();
    if (m_Collider != nullptr)
        return m_Collider->get_transform();
    return nullptr;
}

srt::Object* Collision::GetEnumerator()
{
    // The runtime's array enumerator: the contacts boxed one by one.
    return srt::IEnumerable::GetEnumerator(srt::Checked(m_Contacts));
}

// Unlike RaycastHit2D::get_transform, this has no null result for a missing collider: a report
// without a live body depends on its collider being there.
Ref<Transform> Collision::get_transform()
{
    return PhysicsBodyElseCollider(m_Rigidbody, m_Collider)->get_transform();
}

// Makes the same choice as get_transform, so both answers come from the same component as long as
// neither the body nor the collider is destroyed between the calls.
Ref<GameObject> Collision::get_gameObject()
{
    return PhysicsBodyElseCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

// Returns the chosen component without calling anything on it, so an absent collider does not
// raise here; it is handed to the caller as it stands.
Ref<Component> Collision::get_other()
{
    return PhysicsBodyElseCollider(m_Rigidbody, m_Collider);
}

// The 2D report follows the same rule as the 3D one through the shared template, here with Body as
// Rigidbody2D and Shape as Collider2D.
Ref<Transform> Collision2D::get_transform()
{
    return PhysicsBodyElseCollider(m_Rigidbody, m_Collider)->get_transform();
}

Ref<GameObject> Collision2D::get_gameObject()
{
    return PhysicsBodyElseCollider(m_Rigidbody, m_Collider)->get_gameObject();
}

// ---- Physics ---------------------------------------------------------------------------------

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    // The other 3D Raycast forms end up here, so a change to how the arguments are treated belongs
    // in this form or below it.
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// Splits the ray into its origin and direction, since the engine's 3D cast takes two vectors and
// has no ray parameter.
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.get_origin(), ray.get_direction(), hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// A call to this form passes through the full ray form, the vector form and Internal_Raycast
// before it reaches the binding. UseGlobal is the only value added on the way.
bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask)
{
    return Raycast(ray, hitInfo, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance,
                               int32_t layermask, QueryTriggerInteraction queryTriggerInteraction)
{
    // The locals give the binding variables whose addresses it can take. hitInfo is not copied:
    // the same reference goes all the way down, so the engine writes straight into the caller's
    // record. Nothing on this path clears that record first, so the returned bool, not the record,
    // tells whether there was a hit.
    Vector3 originCopy = origin;
    Vector3 directionCopy = direction;
    return INTERNAL_CALL_Internal_Raycast(originCopy, directionCopy, hitInfo, maxDistance, layermask,
                                          queryTriggerInteraction);
}

srt::Array<RaycastHit>* Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layermask,
                                            QueryTriggerInteraction queryTriggerInteraction)
{
    // The by-value parameters are themselves locals of this call, so their addresses can be passed
    // on without another copy and the caller's vectors stay untouched.
    return INTERNAL_CALL_RaycastAll(origin, direction, maxDistance, layermask, queryTriggerInteraction);
}

srt::Array<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask,
                                            QueryTriggerInteraction queryTriggerInteraction)
{
    return RaycastAll(ray.get_origin(), ray.get_direction(), maxDistance, layerMask, queryTriggerInteraction);
}

srt::Array<RaycastHit>* Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask)
{
    // Supplies the trigger choice just as the short Raycast does, then lets the full ray form
    // split the ray.
    return RaycastAll(ray, maxDistance, layerMask, QueryTriggerInteraction::UseGlobal);
}

srt::Array<RaycastHit>* Physics::INTERNAL_CALL_RaycastAll(Vector3& origin, Vector3& direction, float maxDistance,
                                                          int32_t layermask,
                                                          QueryTriggerInteraction queryTriggerInteraction)
{
    // The engine builds the array and returns it as a plain object; FromBinding only gives it its
    // element type. The trigger choice crosses as a 32-bit integer, hence the cast, while the
    // signature string still names the enum.
    return FromBinding<srt::Array<RaycastHit>>(
        KV_BINDING(ScriptingObject * (const Vector3f*, const Vector3f*, float, int32_t, int32_t),
                   "KavelEngine.Physics::INTERNAL_CALL_RaycastAll(KavelEngine.Vector3&,KavelEngine.Vector3&,"
                   "System.Single,System.Int32,KavelEngine.QueryTriggerInteraction)")(
            &ToBindingRecord<const Vector3f>(origin), &ToBindingRecord<const Vector3f>(direction), maxDistance,
            layermask, static_cast<int32_t>(queryTriggerInteraction)));
}

bool Physics::INTERNAL_CALL_Internal_Raycast(Vector3& origin, Vector3& direction, RaycastHit& hitInfo,
                                             float maxDistance, int32_t layermask,
                                             QueryTriggerInteraction queryTriggerInteraction)
{
    // The two vectors are passed as const and the hit record is not, since the hit is the output.
    // The record is seen by the engine as ScriptRaycastHit, so reordering or resizing RaycastHit
    // fields would make the engine write into the wrong members.
    return KV_BINDING(bool(const Vector3f*, const Vector3f*, ScriptRaycastHit*, float, int32_t, int32_t),
                      "KavelEngine.Physics::INTERNAL_CALL_Internal_Raycast(KavelEngine.Vector3&,KavelEngine.Vector3&,"
                      "KavelEngine.RaycastHit&,System.Single,System.Int32,KavelEngine.QueryTriggerInteraction)")(
        &ToBindingRecord<const Vector3f>(origin), &ToBindingRecord<const Vector3f>(direction),
        &ToBindingRecord<ScriptRaycastHit>(hitInfo), maxDistance, layermask,
        static_cast<int32_t>(queryTriggerInteraction));
}

// ---- Physics2D -------------------------------------------------------------------------------

void Physics2D::StaticInitializer()
{
    // ObjectNew only allocates the object; the constructor is a separate call and has to follow
    // it.
    auto* list =
        static_cast<srt::List<Ref<Rigidbody2D>>*>(srt::ObjectNew(srt::ClassOf<srt::List<Ref<Rigidbody2D>>>()));
    srt::Checked(list)->ctor();
    // The static is set last, so the list becomes visible through it only once it has been
    // constructed.
    m_LastDisabledRigidbody2D = list;
}

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, int32_t layerMask)
{
    kvapi::RunClassConstructor<Physics2D>();
    // Linecast(a, b, mask) becomes Linecast(a, b, mask, -infinity, +infinity), so objects at depth
    // -5 and at depth 1000 are both within range.
    return Linecast(start, end, layerMask, -kPhysicsInfinity, kPhysicsInfinity);
}

RaycastHit2D Physics2D::Linecast(Vector2 start, Vector2 end, int32_t layerMask, float minDepth, float maxDepth)
{
    // Repeated at each level because any of these static functions may be the first one called. A
    // short Linecast passes four such calls on its way to the engine, and at most the first has
    // work to do.
    kvapi::RunClassConstructor<Physics2D>();
    // The zero start matters: Internal_Linecast returns nothing, so the null collider in an
    // untouched record is the only sign of a miss that the caller gets.
    RaycastHit2D hit{};
    Internal_Linecast(start, end, layerMask, minDepth, maxDepth, hit);
    return hit;
}

void Physics2D::Internal_Linecast(Vector2 start, Vector2 end, int32_t layerMask, float minDepth, float maxDepth,
                                  RaycastHit2D& raycastHit)
{
    kvapi::RunClassConstructor<Physics2D>();
    Vector2 startCopy = start;
    Vector2 endCopy = end;
    // The binding's integer result is dropped here; the outcome travels only in raycastHit.
    INTERNAL_CALL_Internal_Linecast(startCopy, endCopy, layerMask, minDepth, maxDepth, raycastHit);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    kvapi::RunClassConstructor<Physics2D>();
    // Only the depth range is added. The distance is the caller's own, and it comes before the
    // layer mask, the order the full form and the binding keep as well.
    return Raycast(origin, direction, distance, layerMask, -kPhysicsInfinity, kPhysicsInfinity);
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                float maxDepth)
{
    kvapi::RunClassConstructor<Physics2D>();
    // As in Linecast, the record is cleared first so that a miss can be told by its null collider.
    RaycastHit2D hit{};
    Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, hit);
    return hit;
}

void Physics2D::Internal_Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth,
                                 float maxDepth, RaycastHit2D& raycastHit)
{
    kvapi::RunClassConstructor<Physics2D>();
    // Passes its by-value parameters directly where Internal_Linecast copies them first; either
    // way the engine gets addresses of locals, not of the caller's vectors.
    INTERNAL_CALL_Internal_Raycast(origin, direction, distance, layerMask, minDepth, maxDepth, raycastHit);
}

srt::Array<RaycastHit2D>* Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    kvapi::RunClassConstructor<Physics2D>();
    // The whole ray crosses by address here, not split into two vectors as in the 3D casts.
    Ray rayCopy = ray;
    return INTERNAL_CALL_GetRayIntersectionAll(rayCopy, distance, layerMask);
}

int32_t Physics2D::INTERNAL_CALL_Internal_Linecast(Vector2& start, Vector2& end, int32_t layerMask, float minDepth,
                                                   float maxDepth, RaycastHit2D& raycastHit)
{
    kvapi::RunClassConstructor<Physics2D>();
    // The argument order is the engine's: start, end, mask, depth range, then the record to fill.
    // Mask and depths are plain numbers, so swapped depths would still compile and would reach the
    // engine unnoticed.
    return KV_BINDING(int32_t(const Vector2f*, const Vector2f*, int32_t, float, float, ScriptRaycastHit2D*),
                      "KavelEngine.Physics2D::INTERNAL_CALL_Internal_Linecast(KavelEngine.Vector2&,"
                      "KavelEngine.Vector2&,System.Int32,System.Single,System.Single,KavelEngine.RaycastHit2D&)")(
        &ToBindingRecord<const Vector2f>(start), &ToBindingRecord<const Vector2f>(end), layerMask, minDepth, maxDepth,
        &ToBindingRecord<ScriptRaycastHit2D>(raycastHit));
}

int32_t Physics2D::INTERNAL_CALL_Internal_Raycast(Vector2& origin, Vector2& direction, float distance,
                                                  int32_t layerMask, float minDepth, float maxDepth,
                                                  RaycastHit2D& raycastHit)
{
    kvapi::RunClassConstructor<Physics2D>();
    // Differs from the line cast in the float distance that stands between the direction and the
    // mask. The signature string lists the same order, and both have to change together.
    return KV_BINDING(int32_t(const Vector2f*, const Vector2f*, float, int32_t, float, float, ScriptRaycastHit2D*),
                      "KavelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(KavelEngine.Vector2&,"
                      "KavelEngine.Vector2&,System.Single,System.Int32,System.Single,System.Single,"
                      "KavelEngine.RaycastHit2D&)")(
        &ToBindingRecord<const Vector2f>(origin), &ToBindingRecord<const Vector2f>(direction), distance, layerMask,
        minDepth, maxDepth, &ToBindingRecord<ScriptRaycastHit2D>(raycastHit));
}

srt::Array<RaycastHit2D>* Physics2D::INTERNAL_CALL_GetRayIntersectionAll(Ray& ray, float distance, int32_t layerMask)
{
    kvapi::RunClassConstructor<Physics2D>();
    // The leading colons pick the engine's Ray declared at the top; inside this namespace a bare
    // Ray means the script record. The engine's array of hits is returned as it comes, so no
    // cleared record is needed here.
    return FromBinding<srt::Array<RaycastHit2D>>(
        KV_BINDING(ScriptingObject * (const ::Ray*, float, int32_t),
                   "KavelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(KavelEngine.Ray&,System.Single,"
                   "System.Int32)")(&ToBindingRecord<const ::Ray>(ray), distance, layerMask));
}

// ---- Registration ----------------------------------------------------------------------------

void Collider::RegisterClass(srt::ClassBuilder<Collider>& c)
{
    // The base given to the builder repeats the C++ base class, so changing one means changing the
    // other.
    c.extends<Component>();
    c.method<&Collider::get_attachedRigidbody>("get_attachedRigidbody");
}

void Rigidbody::RegisterClass(srt::ClassBuilder<Rigidbody>& c)
{
    c.extends<Component>();
}

void CharacterController::RegisterClass(srt::ClassBuilder<CharacterController>& c)
{
    // Adds no method of its own; get_attachedRigidbody comes from Collider, both in C++ and for
    // scripts.
    c.extends<Collider>();
}

void Collider2D::RegisterClass(srt::ClassBuilder<Collider2D>& c)
{
    // The 2D collider derives from Behaviour, where the 3D one derives directly from Component.
    c.extends<Behaviour>();
    c.method<&Collider2D::get_attachedRigidbody>("get_attachedRigidbody");
}

void Rigidbody2D::RegisterClass(srt::ClassBuilder<Rigidbody2D>& c)
{
    c.extends<Component>();
    c.method<&Rigidbody2D::get_position>("get_position");
    c.method<&Rigidbody2D::MovePosition>("MovePosition");
    // The two binding functions are registered as private, so they are described to the runtime
    // without being part of the public script interface.
    c.method<&Rigidbody2D::INTERNAL_get_position>("INTERNAL_get_position", srt::Private);
    c.method<&Rigidbody2D::INTERNAL_CALL_MovePosition>("INTERNAL_CALL_MovePosition", srt::Private);
}

void RaycastHit::RegisterClass(srt::ClassBuilder<RaycastHit>& c)
{
    // The fields are listed in the order they are declared, including the face index and
    // barycentric pair that have no getter. Together they cover the whole 48-byte record: 12 + 12
    // + 4 + 4 + 8 + 8.
    c.field<&RaycastHit::m_Point>("m_Point", srt::Private);
    c.field<&RaycastHit::m_Normal>("m_Normal", srt::Private);
    c.field<&RaycastHit::m_FaceIndex>("m_FaceIndex", srt::Private);
    c.field<&RaycastHit::m_Distance>("m_Distance", srt::Private);
    c.field<&RaycastHit::m_Barycentric>("m_Barycentric", srt::Private);
    c.field<&RaycastHit::m_Collider>("m_Collider", srt::Private);
    c.method<&RaycastHit::get_point>("get_point");
    c.method<&RaycastHit::get_normal>("get_normal");
    c.method<&RaycastHit::get_distance>("get_distance");
    c.method<&RaycastHit::get_collider>("get_collider");
}

void RaycastHit2D::RegisterClass(srt::ClassBuilder<RaycastHit2D>& c)
{
    // The cast origin and the distance are registered as fields only; scripts have no getter for
    // them in this record, though RaycastHit offers get_distance.
    c.field<&RaycastHit2D::m_CastOrigin>("m_CastOrigin", srt::Private);
    c.field<&RaycastHit2D::m_Point>("m_Point", srt::Private);
    c.field<&RaycastHit2D::m_Normal>("m_Normal", srt::Private);
    c.field<&RaycastHit2D::m_Distance>("m_Distance", srt::Private);
    c.field<&RaycastHit2D::m_Fraction>("m_Fraction", srt::Private);
    c.field<&RaycastHit2D::m_Collider>("m_Collider", srt::Private);
    c.method<&RaycastHit2D::get_point>("get_point");
    c.method<&RaycastHit2D::get_normal>("get_normal");
    c.method<&RaycastHit2D::get_fraction>("get_fraction");
    c.method<&RaycastHit2D::get_collider>("get_collider");
    c.method<&RaycastHit2D::get_rigidbody>("get_rigidbody");
    c.method<&RaycastHit2D::get_transform>("get_transform");
}

void ContactPoint::RegisterClass(srt::ClassBuilder<ContactPoint>& c)
{
    // Contact points expose no methods, only private fields. The field sizes add up to 36 bytes,
    // 12 + 12 + 4 + 4 + 4, and the array elements are read in that layout.
    c.field<&ContactPoint::m_Point>("m_Point", srt::Private);
    c.field<&ContactPoint::m_Normal>("m_Normal", srt::Private);
    c.field<&ContactPoint::m_ThisColliderID>("m_ThisColliderID", srt::Private);
    c.field<&ContactPoint::m_OtherColliderID>("m_OtherColliderID", srt::Private);
    c.field<&ContactPoint::m_Separation>("m_Separation", srt::Private);
}

void ContactPoint2D::RegisterClass(srt::ClassBuilder<ContactPoint2D>& c)
{
    c.field<&ContactPoint2D::m_Point>("m_Point", srt::Private);
    c.field<&ContactPoint2D::m_Normal>("m_Normal", srt::Private);
    c.field<&ContactPoint2D::m_Collider>("m_Collider", srt::Private);
    c.field<&ContactPoint2D::m_OtherCollider>("m_OtherCollider", srt::Private);
}

void Collision::RegisterClass(srt::ClassBuilder<Collision>& c)
{
    c.field<&Collision::m_Impulse>("m_Impulse", srt::Private);
    c.field<&Collision::m_RelativeVelocity>("m_RelativeVelocity", srt::Private);
    c.field<&Collision::m_Rigidbody>("m_Rigidbody", srt::Private);
    c.field<&Collision::m_Collider>("m_Collider", srt::Private);
    c.field<&Collision::m_Contacts>("m_Contacts", srt::Private);
    // The constructor does nothing: a report made by a script keeps the state it was allocated
    // with, as only the engine fills the fields.
    c.constructor<&Collision::ctor>();
    c.method<&Collision::get_relativeVelocity>("get_relativeVelocity");
    c.method<&Collision::get_rigidbody>("get_rigidbody");
    c.method<&Collision::get_collider>("get_collider");
    c.method<&Collision::get_transform>("get_transform");
    c.method<&Collision::get_gameObject>("get_gameObject");
    c.method<&Collision::get_contacts>("get_contacts");
    c.method<&Collision::GetEnumerator>("GetEnumerator");
    c.method<&Collision::get_impulse>("get_impulse");
    // Returns the same field as get_relativeVelocity, so old scripts see equal values; the
    // attribute attaches the message that points to the newer name.
    c.method<&Collision::get_impactVelocity>("get_impactVelocity")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Use Collision.relativeVelocity instead."));
    c.method<&Collision::get_other>("get_other")
        .attribute<kvapi::ObsoleteAttribute>(
            kvapi::ObsoleteFactory("Please use Collision.rigidbody, Collision.transform or Collision.collider instead"));
    // Kept callable for old scripts, with a constant zero vector that does not depend on the
    // report.
    c.method<&Collision::get_zeroForce>("get_zeroForce")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory("Will always return zero."));
}

void Collision2D::RegisterClass(srt::ClassBuilder<Collision2D>& c)
{
    // The field order differs from the 3D report: the references come first and the relative
    // velocity after the contacts. The two layouts are not interchangeable.
    c.field<&Collision2D::m_Rigidbody>("m_Rigidbody", srt::Private);
    c.field<&Collision2D::m_Collider>("m_Collider", srt::Private);
    c.field<&Collision2D::m_Contacts>("m_Contacts", srt::Private);
    c.field<&Collision2D::m_RelativeVelocity>("m_RelativeVelocity", srt::Private);
    c.field<&Collision2D::m_Enabled>("m_Enabled", srt::Private);
    c.constructor<&Collision2D::ctor>();
    c.method<&Collision2D::get_enabled>("get_enabled");
    c.method<&Collision2D::get_rigidbody>("get_rigidbody");
    c.method<&Collision2D::get_collider>("get_collider");
    c.method<&Collision2D::get_transform>("get_transform");
    c.method<&Collision2D::get_gameObject>("get_gameObject");
    c.method<&Collision2D::get_contacts>("get_contacts");
    c.method<&Collision2D::get_relativeVelocity>("get_relativeVelocity");
}

void ControllerColliderHit::RegisterClass(srt::ClassBuilder<ControllerColliderHit>& c)
{
    c.field<&ControllerColliderHit::m_Controller>("m_Controller", srt::Private);
    c.field<&ControllerColliderHit::m_Collider>("m_Collider", srt::Private);
    c.field<&ControllerColliderHit::m_Point>("m_Point", srt::Private);
    c.field<&ControllerColliderHit::m_Normal>("m_Normal", srt::Private);
    c.field<&ControllerColliderHit::m_MoveDirection>("m_MoveDirection", srt::Private);
    c.field<&ControllerColliderHit::m_MoveLength>("m_MoveLength", srt::Private);
    c.field<&ControllerColliderHit::m_Flag>("m_Flag", srt::Private);
    c.constructor<&ControllerColliderHit::ctor>();
    c.method<&ControllerColliderHit::get_controller>("get_controller");
    c.method<&ControllerColliderHit::get_collider>("get_collider");
    c.method<&ControllerColliderHit::get_rigidbody>("get_rigidbody");
    c.method<&ControllerColliderHit::get_gameObject>("get_gameObject");
    c.method<&ControllerColliderHit::get_transform>("get_transform");
    c.method<&ControllerColliderHit::get_point>("get_point");
    c.method<&ControllerColliderHit::get_normal>("get_normal");
    c.method<&ControllerColliderHit::get_moveDirection>("get_moveDirection");
    c.method<&ControllerColliderHit::get_moveLength>("get_moveLength");
    // The flag is stored as a 32-bit integer but handled as a bool. A stored 5 reads as true, and
    // writing true stores 1, so a read followed by a write does not preserve the number.
    c.method<&ControllerColliderHit::get_flag>("get_flag", srt::Private);
    c.method<&ControllerColliderHit::set_flag>("set_flag", srt::Private);
}

void Physics::RegisterClass(srt::ClassBuilder<Physics>& c)
{
    using RaycastVectors = bool (*)(Vector3, Vector3, RaycastHit&, float, int32_t, QueryTriggerInteraction);
    using RaycastRayFull = bool (*)(Ray, RaycastHit&, float, int32_t, QueryTriggerInteraction);
    using RaycastRay = bool (*)(Ray, RaycastHit&, float, int32_t);
    using AllVectors = srt::Array<RaycastHit>* (*)(Vector3, Vector3, float, int32_t, QueryTriggerInteraction);
    using AllRayFull = srt::Array<RaycastHit>* (*)(Ray, float, int32_t, QueryTriggerInteraction);
    using AllRay = srt::Array<RaycastHit>* (*)(Ray, float, int32_t);
    // Flags given explicitly replace the builder's default, so the public functions have to state
    // both that they are public and that they are static.
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    constexpr uint32_t kPrivateStatic = srt::Private | srt::MethodStatic;
    // The full forms document their defaults, in parameter order.
    const char* const kCastDefaults[] = {"Mathf.Infinity", "DefaultRaycastLayers", "QueryTriggerInteraction.UseGlobal"};
    // Raycast is overloaded, so the cast to a function pointer type selects which form is
    // registered. The three default texts describe the last three parameters: distance, mask and
    // trigger choice. They are only descriptions for the runtime; C++ callers still pass every
    // argument.
    kvapi::AddDefaultArguments(c.method<static_cast<RaycastVectors>(&Physics::Raycast)>("Raycast", kStatic),
                               kCastDefaults);
    kvapi::AddDefaultArguments(c.method<static_cast<RaycastRayFull>(&Physics::Raycast)>("Raycast", kStatic),
                               kCastDefaults);
    // This form gets no default texts, only the attribute that marks it as a convenience overload
    // of the full one.
    c.method<static_cast<RaycastRay>(&Physics::Raycast)>("Raycast", kStatic)
        .attribute<ConvenienceOverloadAttribute>();
    c.method<&Physics::Internal_Raycast>("Internal_Raycast", kPrivateStatic);
    // RaycastAll has no hit parameter, but its last three parameters are the same as Raycast's, so
    // the same default texts fit both.
    kvapi::AddDefaultArguments(c.method<static_cast<AllVectors>(&Physics::RaycastAll)>("RaycastAll", kStatic),
                               kCastDefaults);
    kvapi::AddDefaultArguments(c.method<static_cast<AllRayFull>(&Physics::RaycastAll)>("RaycastAll", kStatic),
                               kCastDefaults);
    c.method<static_cast<AllRay>(&Physics::RaycastAll)>("RaycastAll", kStatic)
        .attribute<ConvenienceOverloadAttribute>();
    c.method<&Physics::INTERNAL_CALL_RaycastAll>("INTERNAL_CALL_RaycastAll", kPrivateStatic);
    c.method<&Physics::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast", kPrivateStatic);
}

void Physics2D::RegisterClass(srt::ClassBuilder<Physics2D>& c)
{
    using LinecastShort = RaycastHit2D (*)(Vector2, Vector2, int32_t);
    using LinecastFull = RaycastHit2D (*)(Vector2, Vector2, int32_t, float, float);
    using RaycastShort = RaycastHit2D (*)(Vector2, Vector2, float, int32_t);
    using RaycastFull = RaycastHit2D (*)(Vector2, Vector2, float, int32_t, float, float);
    constexpr uint32_t kStatic = srt::Public | srt::MethodStatic;
    constexpr uint32_t kPrivateStatic = srt::Private | srt::MethodStatic;
    c.static_field<&Physics2D::m_LastDisabledRigidbody2D>("m_LastDisabledRigidbody2D", srt::Private);
    // These texts line up with the mask, minimum depth and maximum depth that end the full
    // Linecast.
    const char* const kLinecastDefaults[] = {"DefaultRaycastLayers", "-Mathf.Infinity", "Mathf.Infinity"};
    // One text more than for Linecast, because the distance comes first. Its order follows the
    // parameters, so moving a parameter means moving its text.
    const char* const kRaycastDefaults[] = {"Mathf.Infinity", "DefaultRaycastLayers", "-Mathf.Infinity",
                                            "Mathf.Infinity"};
    c.method<static_cast<LinecastShort>(&Physics2D::Linecast)>("Linecast", kStatic)
        .attribute<ConvenienceOverloadAttribute>();
    kvapi::AddDefaultArguments(c.method<static_cast<LinecastFull>(&Physics2D::Linecast)>("Linecast", kStatic),
                               kLinecastDefaults);
    c.method<&Physics2D::Internal_Linecast>("Internal_Linecast", kPrivateStatic);
    c.method<static_cast<RaycastShort>(&Physics2D::Raycast)>("Raycast", kStatic)
        .attribute<ConvenienceOverloadAttribute>();
    kvapi::AddDefaultArguments(c.method<static_cast<RaycastFull>(&Physics2D::Raycast)>("Raycast", kStatic),
                               kRaycastDefaults);
    c.method<&Physics2D::Internal_Raycast>("Internal_Raycast", kPrivateStatic);
    // Has a single form, so its address needs no cast. It is registered without default texts, and
    // script callers are told of none.
    c.method<&Physics2D::GetRayIntersectionAll>("GetRayIntersectionAll", kStatic);
    c.method<&Physics2D::INTERNAL_CALL_Internal_Linecast>("INTERNAL_CALL_Internal_Linecast", kPrivateStatic);
    c.method<&Physics2D::INTERNAL_CALL_Internal_Raycast>("INTERNAL_CALL_Internal_Raycast", kPrivateStatic);
    c.method<&Physics2D::INTERNAL_CALL_GetRayIntersectionAll>("INTERNAL_CALL_GetRayIntersectionAll",
                                                              kPrivateStatic);
}
} // namespace KavelEngine

namespace kvapi
{
void RegisterPhysicsTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine;
    // QueryTriggerInteraction is registered with the camera, its first user.
    image.add<Collider>("KavelEngine", "Collider");
    // The names given here are the ones the binding strings use, such as KavelEngine.Rigidbody2D,
    // so renaming a type touches both places. Collider is added before CharacterController, which
    // extends it.
    image.add<Rigidbody>("KavelEngine", "Rigidbody");
    image.add<CharacterController>("KavelEngine", "CharacterController");
    image.add<Collider2D>("KavelEngine", "Collider2D");
    image.add<Rigidbody2D>("KavelEngine", "Rigidbody2D");
    image.add<RaycastHit>("KavelEngine", "RaycastHit");
    image.add<RaycastHit2D>("KavelEngine", "RaycastHit2D");
    image.add<ContactPoint>("KavelEngine", "ContactPoint");
    image.add<ContactPoint2D>("KavelEngine", "ContactPoint2D");
    image.add<Collision>("KavelEngine", "Collision");
    image.add<Collision2D>("KavelEngine", "Collision2D");
    image.add<ControllerColliderHit>("KavelEngine", "ControllerColliderHit");
    image.add<Physics>("KavelEngine", "Physics");
    image.add<Physics2D>("KavelEngine", "Physics2D");
    // The closed list type is the one Physics2D::StaticInitializer creates, so it is registered
    // along with the class that needs it.
    image.add_generic<srt::List<Ref<Rigidbody2D>>>();
}
} // namespace kvapi
