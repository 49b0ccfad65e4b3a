/*
 * Gives colliders their Box2D fixtures and rebuilds them when something they depend on changes.
 * CreateShapes asks FindBodyAndMatrix for the carrying body and the matrix into its space, turns
 * the box corners into a polygon there, checks it, and hands it to CreateFixtures. That fills
 * m_Shapes and records the matrix and scale used, which OnTransformChanged later compares with the
 * current placement. Changes of offset, size or attachment go through RecreateShapes, which
 * destroys the old set before it builds a new one. The fixtures belong to the world, so m_Shapes
 * is usable only while a world exists.
 */
#include "Runtime/Physics/Collider2D.h"

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Serialization/TransferFunctions.h"

#include <algorithm>
#include <cmath>

KAVEL_IMPLEMENT_ABSTRACT_CLASS(Collider2D)
KAVEL_IMPLEMENT_CLASS(BoxCollider2D)

namespace
{
bool IsFiniteVector2D(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// Callers compare the result with a squared limit, which spares the root: a limit of 1e-10 stands
// for a distance of 1e-5.
float SquaredDistance2D(const Vector2f& a, const Vector2f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The inverse of the twist about z of a rotation: (0, 0, -sin h, cos h).
Quaternionf InverseTwistOf(Quaternionf q)
{
    // A quaternion and its negation are the same rotation. Making w non-negative keeps the half
    // angle between -90 and 90 degrees.
    if (q.w < 0.0f)
    {
        q.z = -q.z;
        q.w = -q.w;
    }
    // Only the ratio of z to w matters here, so x and y drop out and the pair needs no
    // normalising. A twist of 90 degrees has z = w = 0.707, half is 45 degrees, and the result is
    // (0, 0, -0.707, 0.707). With both zero, atan2 gives 0 and the result is the identity.
    const float half = std::atan2(q.z, q.w);
    return Quaternionf(0.0f, 0.0f, -std::sin(half), std::cos(half));
}

// A rigid body that may carry fixtures: not the one to ignore, on an active
// game object, with a body.
Rigidbody2D* QualifyingRigidbodyOn(GameObject* gameObject, const Rigidbody2D* ignore)
{
    if (gameObject == nullptr)
        return nullptr;
    // The lookup is by exact class, which is what makes the static_cast valid.
    auto* body = static_cast<Rigidbody2D*>(gameObject->QueryComponentExactClassID(Rigidbody2D::kClassID));
    if (body == nullptr || body == ignore || !gameObject->IsActiveInHierarchy() || body->GetBody() == nullptr)
        return nullptr;
    return body;
}

// A null body, or one whose user data names no rigid body, counts as unit scale. Otherwise this is
// the local scale of the rigid body's own transform, without its ancestors' scale.
Vector3f ScaleForBody(const b2Body* body)
{
    const auto* rigidbody = body != nullptr ? reinterpret_cast<const Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer) : nullptr;
    const Transform* transform = rigidbody != nullptr ? rigidbody->GetTransform() : nullptr;
    return transform != nullptr ? transform->GetLocalScale() : Vector3f(1.0f, 1.0f, 1.0f);
}

void OnTransformChanged2DMessage(Object* receiver, int32_t, MessageData& data)
{
    static_cast<Collider2D*>(receiver)->OnTransformChanged(data.GetInt());
}

void OnLayersChanged2DMessage(Object* receiver, int32_t, MessageData&)
{
    static_cast<Collider2D*>(receiver)->RefilterShapes();
}

// A message without paths is dropped here, so SetFromPolygon can take a reference.
void OnSetPolygon2DMessage(Object* receiver, int32_t, MessageData& data)
{
    if (const auto* paths = data.GetPointer<const std::vector<dynamic_array<Vector2f>>>())
        static_cast<Collider2D*>(receiver)->SetFromPolygon(*paths);
}

// Positive when b points counterclockwise from a, zero when the two are parallel.
// ValidatePolygon2D relies on this sign.
float Cross2D(const Vector2f& a, const Vector2f& b)
{
    return a.x * b.y - a.y * b.x;
}
} // namespace

// ---------------------------------------------------------------- Collider2D

Collider2D::Collider2D(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    SetDefaults();
    // Identity and unit scale stand for "nothing built yet"; CreateFixtures overwrites both.
    m_ShapeMatrix.SetIdentity();
    m_ShapeScale = Vector3f(1.0f, 1.0f, 1.0f);
}

// The fixtures belong to the world; only the array's memory goes here.
Collider2D::~Collider2D() = default;

// Shared by the constructor and ResetToDefaults. It sets plain fields only and leaves existing
// fixtures as they are.
void Collider2D::SetDefaults()
{
    m_Density = 1.0f;
    m_Material = PhysicsMaterial2DReference();
    m_Offset = Vector2f(0.0f, 0.0f);
    m_IsTrigger = false;
    m_UsedByEffector = false;
}

void Collider2D::InitializeClass()
{
    GameObject::RegisterMessageHandler(kClassID, kOnTransformChanged, &OnTransformChanged2DMessage, kMessageParamInt);
    GameObject::RegisterMessageHandler(kClassID, kOnLayersChanged, &OnLayersChanged2DMessage, kMessageParamNone);
    GameObject::RegisterMessageHandler(kClassID, kOnSetPolygon2D, &OnSetPolygon2DMessage, kMessageParamPolygon2D);
}

template <class TransferFunction> void Collider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_Material, "m_Material");
    transfer.Transfer(m_IsTrigger, "m_IsTrigger");
    transfer.Transfer(m_UsedByEffector, "m_UsedByEffector");
    // The two flags before this are single bytes, so the stream is aligned again before the floats
    // of the offset.
    transfer.Align();
    transfer.Transfer(m_Offset, "m_Offset", kMetaValueTypeVector);
}

KAVEL_IMPLEMENT_SERIALIZE(Collider2D)

void Collider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // One non-finite component discards the whole offset below, so a NaN cannot reach the fixture
    // corners through it.
    m_Density = ClampPhysics2D(m_Density, 0.0f, 1e6f);
    if (!IsFiniteVector2D(m_Offset))
        m_Offset = Vector2f(0.0f, 0.0f);
}

void Collider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    SetDefaults();
}

void Collider2D::AwakeAfterLoad(int32_t awakeMode)
{
    Super::AwakeAfterLoad(awakeMode);
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    // Mode 0 goes on, and any other mode needs bit 4 or bit 16: mode 1 stops here, mode 5 goes on.
    if (awakeMode != 0 && (awakeMode & (4 | 16)) == 0)
        return;
    RecreateShapes(true);
    // This reads the fixtures just built, so it finds nothing for a disabled collider or one on a
    // static body.
    if (Rigidbody2D* body = GetAttachedRigidbody(false))
        body->SetSleeping(false);
}

// The collider may already have been built, for example by AwakeAfterLoad. The test keeps it from
// getting a second set of fixtures.
void Collider2D::RegisterWithManager()
{
    if (m_Shapes.empty())
        CreateShapes(nullptr);
}

void Collider2D::UnregisterFromManager()
{
    DestroyShapes(false);
}

// Passing false means that no rebuild is to be expected, so contacts are not held open for one.
void Collider2D::Deactivate(int32_t operation)
{
    Super::Deactivate(operation);
    DestroyShapes(false);
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
    {
        manager->NotifyColliderRemoved(*this);
        manager->RemoveIgnoredPairs(*this);
    }
}

// DestroyShapes returns early once m_Shapes is empty, so coming here after Deactivate destroys
// nothing twice.
void Collider2D::CleanupBeforeDestroy()
{
    // A collider destroyed without a deactivation first must leave no
    // fixture or contact that names it.
    DestroyShapes(false);
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
    {
        manager->NotifyColliderRemoved(*this);
        manager->RemoveIgnoredPairs(*this);
    }
    Super::CleanupBeforeDestroy();
}

// Live fixtures decide first. The search that follows takes the first Rigidbody2D it meets, even
// an inactive one or one without a body, so it can name a rigid body that QualifyingRigidbodyOn
// would pass over.
Rigidbody2D* Collider2D::GetAttachedRigidbody(bool search) const
{
    if (const b2Body* body = GetBody(); body != nullptr && body->GetType() != b2_staticBody)
        return reinterpret_cast<Rigidbody2D*>(const_cast<b2Body*>(body)->GetUserData().pointer);
    if (!search)
        return nullptr;
    const GameObject* gameObject = GetGameObjectPtr();
    for (Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr; transform != nullptr;
         transform = transform->GetParent())
    {
        const GameObject* owner = transform->GetGameObjectPtr();
        if (owner == nullptr)
            continue;
        if (Component* found = owner->QueryComponentExactClassID(Rigidbody2D::kClassID))
            return static_cast<Rigidbody2D*>(found);
    }
    return nullptr;
}

b2Body* Collider2D::GetBody() const
{
    // Fixtures left when the world went are gone with it.
    if (m_Shapes.empty() || GetPhysics2DWorld() == nullptr)
        return nullptr;
    // CreateFixtures puts the whole set on one body, so the first fixture speaks for the rest.
    return m_Shapes[0]->GetBody();
}

// The point is in world space, since TestPoint applies the body's own transform. Trigger fixtures
// count too.
bool Collider2D::OverlapPoint(const Vector2f& point) const
{
    if (GetBody() == nullptr)
        return false;
    const b2Vec2 at(point.x, point.y);
    for (const b2Fixture* fixture : m_Shapes)
        if (fixture->TestPoint(at))
            return true;
    return false;
}

void Collider2D::SetOffset(const Vector2f& offset)
{
    // A smaller move is not stored either, so a run of tiny moves is measured from the last
    // accepted offset and takes effect once their sum passes the limit.
    if (SquaredDistance2D(offset, m_Offset) <= 1e-10f)
        return;
    // The field is stored before the rebuild because CreateShapes reads it.
    m_Offset = offset;
    RecreateShapes(true);
}

void Collider2D::WakeTouchingBodies()
{
    b2Body* body = GetBody();
    if (body == nullptr)
        return;
    // The list belongs to the body, so contacts of other colliders on the same body are woken as
    // well.
    for (b2ContactEdge* edge = body->GetContactList(); edge != nullptr; edge = edge->next)
    {
        edge->contact->GetFixtureA()->GetBody()->SetAwake(true);
        edge->contact->GetFixtureB()->GetBody()->SetAwake(true);
    }
}

void Collider2D::RecreateShapes(bool notify, const Rigidbody2D* ignore)
{
    // This must come before the fixtures go, because their contacts go with them. A sleeping
    // neighbour that rested on this collider would otherwise stay asleep in mid-air.
    WakeTouchingBodies();
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
    {
        DestroyShapes(false);
        return;
    }
    // Contacts are held for a rebuild only if one follows. If CreateShapes then makes no fixture,
    // the listener's next dispatch turns the held contacts into exits.
    DestroyShapes(notify && GetEnabled());
    if (GetEnabled())
        CreateShapes(ignore);
}

void Collider2D::DestroyShapes(bool notify)
{
    m_ShapeMatrix.SetIdentity();
    if (m_Shapes.empty())
        return;
    // The contact state is reported before any fixture is destroyed. Destroying a fixture ends its
    // contacts, and EndContact would otherwise turn a live pair into an exit instead of leaving it
    // marked for rebuilding.
    if (Physics2DManager* manager = GetPhysics2DManagerPtr())
        manager->NotifyColliderShapesDestroyed(*this, notify ? kContactRebuilding : kContactNone);
    // Without a world the fixtures went with it.
    if (GetPhysics2DWorld() != nullptr)
    {
        // The body is taken once up front, since the fixtures that lead to it are about to be
        // freed.
        b2Body& body = *m_Shapes[0]->GetBody();
        for (b2Fixture* fixture : m_Shapes)
            DestroyFixtureWithoutMassReset2D(body, fixture);
        // The fixtures were removed without touching the mass, so one reset covers the whole set.
        // A static body has no mass to recompute.
        if (body.GetType() != b2_staticBody)
            ResetMassData2D(body);
    }
    // The list is emptied even when the world is gone, so no dangling fixture pointer stays
    // behind.
    m_Shapes = dynamic_array<b2Fixture*>(kMemDynamicArray);
}

void Collider2D::RefilterShapes()
{
    if (GetBody() == nullptr)
        return;
    for (b2Fixture* fixture : m_Shapes)
        fixture->Refilter();
    // A new filter result can take away the contact that held the body up, so it must be awake to
    // start falling.
    m_Shapes[0]->GetBody()->SetAwake(true);
}

// Box2D bodies have a position and an angle but no scale, so the matrix carries the scale into the
// vertices. There are three cases: a rigid body on the same object, the nearest qualifying
// ancestor, or the ground body.
b2Body* Collider2D::FindBodyAndMatrix(const Rigidbody2D* ignore, Matrix4x4f& matrix) const
{
    GameObject* gameObject = GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->QueryTransform() : nullptr;
    if (transform == nullptr)
    {
        matrix.SetIdentity();
        return GetPhysics2DGroundBody();
    }
    const Matrix4x4f localToWorld = transform->GetLocalToWorldMatrix();
    if (Rigidbody2D* own = QualifyingRigidbodyOn(gameObject, ignore))
    {
        // The body shares this object's origin, so translation is left out and the twist is
        // undone. At (5, 2), turned 90 degrees and scaled by 2, only the scale remains: corner
        // (0.5, 0.5) becomes (1, 1). Moving or turning the object thus leaves the matrix
        // unchanged.
        Matrix4x4f withoutTranslation = localToWorld;
        withoutTranslation.Get(0, 3) = 0.0f;
        withoutTranslation.Get(1, 3) = 0.0f;
        withoutTranslation.Get(2, 3) = 0.0f;
        Matrix4x4f untwist;
        untwist.SetTR(Vector3f(0.0f, 0.0f, 0.0f), InverseTwistOf(transform->GetRotation()));
        matrix = untwist * withoutTranslation;
        return own->GetBody();
    }
    for (Transform* ancestor = transform->GetParent(); ancestor != nullptr; ancestor = ancestor->GetParent())
    {
        Rigidbody2D* body = QualifyingRigidbodyOn(ancestor->GetGameObjectPtr(), ignore);
        if (body == nullptr)
            continue;
        Matrix4x4f untwist;
        untwist.SetTR(Vector3f(0.0f, 0.0f, 0.0f), InverseTwistOf(ancestor->GetRotation()));
        // The origin is computed while untwist is still a pure rotation; storing its negation then
        // makes untwist the inverse of the ancestor's pose. With the ancestor at (3, 0) turned 90
        // degrees, origin is (0, -3), and a collider at world (3, 2) maps to (2, -3) + (0, 3) =
        // (2, 0).
        const Vector3f origin = untwist.MultiplyPoint3(ancestor->GetPosition());
        untwist.Get(0, 3) = -origin.x;
        untwist.Get(1, 3) = -origin.y;
        untwist.Get(2, 3) = -origin.z;
        matrix = untwist * localToWorld;
        return body->GetBody();
    }
    // On the ground body the vertices are in world space, so moving the object changes the matrix
    // and calls for a rebuild.
    matrix = localToWorld;
    return GetPhysics2DGroundBody();
}

void Collider2D::GetMaterialValues(float& friction, float& restitution) const
{
    // No 2D material class exists here, so no reference resolves to one
    // that supplies the values.
    friction = 0.4f;
    restitution = 0.0f;
}

void Collider2D::CreateFixtures(const Matrix4x4f& matrix, b2FixtureDef& definition, b2Body& body,
                                const dynamic_array<b2Shape*>* shapes)
{
    // CreateShapes tests only for an active game object. This is where a disabled collider is
    // stopped from getting fixtures.
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy() || !GetEnabled())
        return;
    GetMaterialValues(definition.friction, definition.restitution);
    const auto* rigidbody = reinterpret_cast<const Rigidbody2D*>(body.GetUserData().pointer);
    // The collider's density counts only when a rigid body derives its mass from its colliders;
    // otherwise, and on the ground body, it is 1.
    definition.density = rigidbody != nullptr && rigidbody->m_UseAutoMass ? m_Density : 1.0f;
    // The contact listener gets from a fixture back to its collider through this pointer, so the
    // collider must destroy its fixtures before it dies.
    definition.userData.pointer = reinterpret_cast<uintptr_t>(this);
    definition.isSensor = m_IsTrigger;
    if (shapes != nullptr)
        for (b2Shape* shape : *shapes)
        {
            // One definition serves every fixture and only the shape changes. Box2D clones the
            // shape, so the caller keeps ownership of its own.
            definition.shape = shape;
            m_Shapes.push_back(CreateFixtureWithoutMassReset2D(body, definition));
        }
    else
        m_Shapes.push_back(CreateFixtureWithoutMassReset2D(body, definition));
    // One mass reset for the collider, which the rigid body's rule finishes.
    ResetMassData2D(body);
    // These are recorded once the fixtures exist and describe the placement they were built with.
    m_ShapeMatrix = matrix;
    m_ShapeScale = ScaleForBody(&body);
}

void Collider2D::OnTransformChanged(int32_t mask)
{
    if (!IsActiveAndEnabled())
        return;
    const Physics2DManager* manager = GetPhysics2DManagerPtr();
    if (manager != nullptr && !manager->GetColliderTransformChangeMessages())
        return;
    // A change of rigid body needs a rebuild even if the matrix happens to come out the same, so
    // it is tested before the comparison.
    if ((mask & 0x40) != 0 && GetAttachedRigidbody(false) != FindRigidbody2D(GetGameObjectPtr(), nullptr))
    {
        RecreateShapes(true);
        return;
    }
    Matrix4x4f matrix;
    const b2Body* body = FindBodyAndMatrix(nullptr, matrix);
    const Vector3f scale = ScaleForBody(body);
    // The scale of the body is compared as well as the matrix. Its squared limit of 1e-10 means a
    // change of 1e-5.
    const Vector3f scaleChange = scale - m_ShapeScale;
    bool same = scaleChange.x * scaleChange.x + scaleChange.y * scaleChange.y + scaleChange.z * scaleChange.z <= 1e-10f;
    // A NaN cell fails this test too and so counts as a change.
    for (int i = 0; same && i < 16; ++i)
        same = std::fabs(matrix.m_Data[i] - m_ShapeMatrix.m_Data[i]) <= 1e-5f;
    // A difference alone is not enough: the mask must also have bit 1, 2 or 8. A child that merely
    // moves along with its rigid body keeps its matrix and is not rebuilt.
    if (!same && (mask & 0xB) != 0)
        RecreateShapes(true);
}

// ---------------------------------------------------------------- BoxCollider2D

BoxCollider2D::BoxCollider2D(MemLabelId label, ObjectCreationMode mode) : Collider2D(label, mode), m_Size(1.0f, 1.0f)
{
}

template <class TransferFunction> void BoxCollider2D::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(2);
    transfer.Transfer(m_Size, "m_Size", kMetaValueTypeVector);
    // Only converting readers compile this branch, and it takes effect for data stored as version
    // 1 or lower.
    if constexpr (TransferFunction::IsConverting())
    {
        // Older boxes kept their offset as the centre.
        if (transfer.IsStoredVersionAtMost(1))
        {
            transfer.Transfer(m_Offset, "m_Center", kMetaValueTypeVector);
            if (!IsFiniteVector2D(m_Offset))
                m_Offset = Vector2f(0.0f, 0.0f);
        }
    }
}

KAVEL_IMPLEMENT_SERIALIZE(BoxCollider2D)

void BoxCollider2D::CheckConsistency()
{
    Super::CheckConsistency();
    // A non-finite component resets both sides to 1. Otherwise each side is raised on its own: (0,
    // 3) becomes (1e-4, 3), and a negative side becomes 1e-4 rather than its absolute value.
    if (!IsFiniteVector2D(m_Size))
        m_Size = Vector2f(1.0f, 1.0f);
    else
        m_Size = Vector2f(std::max(m_Size.x, 1e-4f), std::max(m_Size.y, 1e-4f));
}

void BoxCollider2D::ResetToDefaults()
{
    Super::ResetToDefaults();
    m_Size = Vector2f(1.0f, 1.0f);
}

void BoxCollider2D::ResetFromContext()
{
    Super::ResetFromContext();
    AABB bounds;
    if (GetGameObjectPtr() == nullptr || !GetRendererLocalBounds(*GetGameObjectPtr(), bounds))
        return;
    // Extents are half sizes: (0.5, 1) gives a box of 1 by 2. Without usable bounds the method
    // returns above and the size and offset stay as they were.
    m_Size = Vector2f(2.0f * bounds.m_Extent.x, 2.0f * bounds.m_Extent.y);
    m_Offset = Vector2f(bounds.m_Center.x, bounds.m_Center.y);
}

void BoxCollider2D::SetSize(const Vector2f& size)
{
    if (SquaredDistance2D(size, m_Size) <= 1e-10f)
        return;
    // The new size must be in place before the rebuild, which reads it.
    m_Size = Vector2f(std::max(size.x, 1e-4f), std::max(size.y, 1e-4f));
    RecreateShapes(true);
}

void BoxCollider2D::SetFromPolygon(const std::vector<dynamic_array<Vector2f>>& paths)
{
    // Marks whether a point has been seen. The first one sets both corners; starting from (0, 0)
    // instead would stretch the box to the origin.
    bool any = false;
    Vector2f low(0.0f, 0.0f);
    Vector2f high(0.0f, 0.0f);
    for (const dynamic_array<Vector2f>& path : paths)
        for (const Vector2f& point : path)
        {
            low = any ? Vector2f(std::min(low.x, point.x), std::min(low.y, point.y)) : point;
            high = any ? Vector2f(std::max(high.x, point.x), std::max(high.y, point.y)) : point;
            any = true;
        }
    if (!any)
        return;
    // Points (1, 1) and (3, 5) give offset (2, 3) and size (2, 4). Each setter rebuilds on its own
    // when its value changes, so one call can rebuild twice.
    SetOffset(Vector2f((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f));
    SetSize(Vector2f(high.x - low.x, high.y - low.y));
}

void BoxCollider2D::CreateShapes(const Rigidbody2D* ignore)
{
    const GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr || !gameObject->IsActiveInHierarchy())
        return;
    Matrix4x4f matrix;
    b2Body* body = FindBodyAndMatrix(ignore, matrix);
    if (body == nullptr)
        return;
    const float halfX = m_Size.x * 0.5f;
    const float halfY = m_Size.y * 0.5f;
    // Counterclockwise from the lower left, in the collider's local space. Size (2, 1) with offset
    // (1, 0) spans x from 0 to 2 and y from -0.5 to 0.5.
    const Vector2f corners[4] = {
        Vector2f(m_Offset.x - halfX, m_Offset.y - halfY), Vector2f(m_Offset.x + halfX, m_Offset.y - halfY),
        Vector2f(m_Offset.x + halfX, m_Offset.y + halfY), Vector2f(m_Offset.x - halfX, m_Offset.y + halfY)};
    Vector2f points[4];
    b2Vec2 vertices[4];
    for (int i = 0; i < 4; ++i)
    {
        const Vector2f& c = corners[i];
        // Corners have z = 0 and the transformed z is not computed, so a tilted box is flattened
        // onto the xy plane.
        points[i] = Vector2f(matrix.Get(0, 3) + matrix.Get(0, 0) * c.x + matrix.Get(0, 1) * c.y,
                             matrix.Get(1, 3) + matrix.Get(1, 0) * c.x + matrix.Get(1, 1) * c.y);
        vertices[i].Set(points[i].x, points[i].y);
    }
    // Box2D must never see a polygon it would refuse.
    if (!ValidatePolygon2D(points, 4))
        return;
    // A box scaled to zero along an axis has failed the check above and leaves the collider
    // without fixtures.
    b2PolygonShape shape;
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    // This replaces the radius given by the shape's constructor, and Set leaves it alone.
    shape.m_radius = settings != nullptr ? settings->m_MinPenetrationForPenalty : 0.01f;
    shape.Set(vertices, 4);
    b2FixtureDef definition;
    // The shape can live on the stack because Box2D copies it when the fixture is created.
    definition.shape = &shape;
    CreateFixtures(matrix, definition, *body, nullptr);
}

// ---------------------------------------------------------------- helpers

bool ValidatePolygon2D(const Vector2f* points, int32_t count)
{
    // Equal to Box2D's default vertex limit. It also sizes the local arrays, so the count must be
    // checked before they are filled.
    constexpr int32_t kMaxPoints = 8;
    if (count < 3 || count > kMaxPoints)
        return false;
    Vector2f kept[kMaxPoints];
    int32_t keptCount = 0;
    // Points closer than 0.0025 (6.25e-6 squared) to a kept one are welded into it. A box 0.002
    // wide collapses to two points and is refused.
    for (int32_t i = 0; i < count; ++i)
    {
        bool unique = true;
        for (int32_t j = 0; j < keptCount && unique; ++j)
            unique = SquaredDistance2D(points[i], kept[j]) >= 6.25e-6f;
        if (unique)
            kept[keptCount++] = points[i];
    }
    if (keptCount < 3)
        return false;

    // The rightmost point, and the lowest of those on a tie, is certain to be a corner of the
    // hull.
    int32_t start = 0;
    for (int32_t i = 1; i < keptCount; ++i)
        if (kept[i].x > kept[start].x || (kept[i].x == kept[start].x && kept[i].y < kept[start].y))
            start = i;
    int32_t hull[kMaxPoints];
    int32_t hullCount = 0;
    int32_t current = start;
    // Gift wrapping: each round finds the point that has all others to its left as seen from the
    // current one. For the square (0,0), (1,0), (1,1), (0,1) it starts at (1,0) and goes on to
    // (1,1), (0,1) and (0,0), counterclockwise.
    for (;;)
    {
        // Rounding could keep the walk from returning to its start. This ends it before it writes
        // past the array.
        if (hullCount == kMaxPoints)
            return false;
        hull[hullCount++] = current;
        int32_t choice = 0;
        for (int32_t j = 1; j < keptCount; ++j)
        {
            // The current point cannot be its own successor, so the next candidate replaces it.
            if (choice == current)
            {
                choice = j;
                continue;
            }
            const Vector2f r = kept[choice] - kept[current];
            const Vector2f v = kept[j] - kept[current];
            const float c = Cross2D(r, v);
            // A negative product puts j to the right of the present choice. On a straight line the
            // farther point wins, which drops points in the middle of an edge.
            if (c < 0.0f || (c == 0.0f && v.x * v.x + v.y * v.y > r.x * r.x + r.y * r.y))
                choice = j;
        }
        current = choice;
        if (choice == start)
            break;
    }
    // Points on one line give a hull of two.
    if (hullCount < 3)
        return false;
    float area = 0.0f;
    for (int32_t i = 0; i < hullCount; ++i)
    {
        const Vector2f& a = kept[hull[i]];
        const Vector2f& b = kept[hull[(i + 1) % hullCount]];
        // The limit is the square of the float epsilon, so an edge must be longer than about
        // 1.19e-7 for its normal to be usable.
        if (SquaredDistance2D(a, b) <= 1.4210855e-14f)
            return false;
        area += Cross2D(a, b);
    }
    // Half the sum of the cross products is the area, positive for a counterclockwise hull: the
    // unit square sums to 2 and gives 1. The finite test catches overflow.
    area *= 0.5f;
    return std::isfinite(area) && area > 1.1920929e-7f;
}

bool GetRendererLocalBounds(GameObject& gameObject, AABB& bounds)
{
    // Cleared first so that each early return leaves a zero box.
    bounds = AABB::zero;
    auto* renderer = static_cast<Renderer*>(gameObject.QueryComponentDerivedFrom(Renderer::kClassID));
    const Transform* transform = gameObject.QueryTransform();
    if (renderer == nullptr || transform == nullptr)
        return false;
    const AABB local = renderer->GetLocalAABB();
    // All three extents must be zero to fail, so a flat renderer with no depth still yields
    // bounds.
    if (local.m_Extent.x == 0.0f && local.m_Extent.y == 0.0f && local.m_Extent.z == 0.0f)
        return false;
    // Read from right to left: renderer space to world, then world to the game object's local
    // space.
    const Matrix4x4f toLocal = transform->GetWorldToLocalMatrix() * renderer->GetRendererData().worldMatrix;
    TransformAABB(local, toLocal, bounds);
    return true;
}
