/*
 * Casts rays and swept spheres against the kit scene and turns the kit's hits into engine records.
 * Ray casts run through CastFilter: the single cast keeps one blocking hit, while the all-hits
 * cast gathers touches in batches into a result array that is reused between calls. Particle
 * queries work in two stages: they first gather nearby shapes with their world bounds for the
 * whole batch, then sweep each particle's sphere against the shapes whose boxes it meets.
 * PhysXRaycast offers these queries to the engine, reaching the scene through the manager or the
 * kit objects, and CreatePhysXRaycast must run before it can be found through the interface slot.
 */
#include "Runtime/Physics/PhysicsQuery.h"

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/Rigidbody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

using namespace physx;

namespace
{
// The UV flag is needed because both ray casts copy u and v from the kit hit.
constexpr PxHitFlags kRayHitFlags = PxHitFlag::ePOSITION | PxHitFlag::eNORMAL | PxHitFlag::eDISTANCE | PxHitFlag::eUV;
// Each filter method runs only if its flag is set; without ePOSTFILTER, hits at distance 0 would
// come through.
constexpr PxQueryFlags kRayQueryFlags =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;
constexpr float kBoundsSlack = 1e-5f;

// Turns an infinite length into the largest finite float and passes every other value through
// unchanged.
float QueryDistance(float distance)
{
    return distance == INFINITY ? FLT_MAX : distance;
}

// Candidate collection: every shape that passes the cast filter goes into
// one of two lists; the kit itself is told of none.
class CollectBroadphaseTerrain : public CastFilter
{
public:
    CollectBroadphaseTerrain(uint32_t layerMask, int32_t triggerInteraction, int32_t limit, QueryCandidate* others,
                             dynamic_array<QueryCandidate>& heightFields)
        : CastFilter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction), m_Limit(limit), m_Others(others),
          m_HeightFields(heightFields)
    {
    }

    PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& queryFlags) override
    {
        // The base filter's hit type matters only as pass or fail here, since the shape is
        // recorded by hand below.
        if (CastFilter::preFilter(filterData, shape, actor, queryFlags) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        const QueryCandidate candidate{const_cast<PxRigidActor*>(actor), const_cast<PxShape*>(shape), -1};
        if (shape->getGeometryType() == PxGeometryType::eHEIGHTFIELD)
        {
            // Each list has its own cap of m_Limit, so together they can hold up to twice the
            // limit. CollectQueryCandidates cuts the total back when it merges them.
            if (static_cast<int32_t>(m_HeightFields.size()) < m_Limit)
                m_HeightFields.push_back(candidate);
        }
        else if (m_OtherCount < m_Limit)
            m_Others[m_OtherCount++] = candidate;
        // Rejecting even the accepted shapes keeps the kit from testing them further or reporting
        // them, so the walk goes on through the remaining shapes.
        return PxQueryHitType::eNONE;
    }

    int32_t GetOtherCount() const { return m_OtherCount; }

private:
    int32_t m_Limit;
    QueryCandidate* m_Others;
    int32_t m_OtherCount = 0;
    dynamic_array<QueryCandidate>& m_HeightFields;
};

// Hands every touch of an all-hits cast to the result array.
class RaycastCallback : public PxRaycastCallback
{
public:
    RaycastCallback(PxRaycastHit* touches, PxU32 count, dynamic_array<RaycastHit>& results)
        : PxRaycastCallback(touches, count), m_Results(results)
    {
    }
    // Receives the touches in batches no larger than the touch buffer, so a ray with 300 touches
    // and a buffer of 128 needs at least three calls. Each batch is appended to the results.
    PxAgain processTouches(const PxRaycastHit* buffer, PxU32 count) override
    {
        m_Results.reserve(m_Results.size() + count);
        for (PxU32 i = 0; i < count; ++i)
        {
            RaycastHit hit;
            ConvertRaycastHit(buffer[i], hit);
            // Must follow ConvertRaycastHit, which sets the UV to zero.
            hit.m_UV = Vector2f(buffer[i].u, buffer[i].v);
            m_Results.push_back(hit);
        }
        // True asks the kit to continue with further touches; false would end the cast after this
        // batch.
        return true;
    }

private:
    dynamic_array<RaycastHit>& m_Results;
};

// Two boxes overlap when, on every axis, their centres are no further apart than the sum of their
// half extents. Boxes that just touch count as overlapping: centres 3 apart with half extents 1
// and 2 pass.
bool BoundsOverlap(const QueryBounds& a, const QueryBounds& b)
{
    return std::fabs(a.center.x - b.center.x) <= a.extents.x + b.extents.x &&
           std::fabs(a.center.y - b.center.y) <= a.extents.y + b.extents.y &&
           std::fabs(a.center.z - b.center.z) <= a.extents.z + b.extents.z;
}

// The box around a segment, grown by radius on each side.
QueryBounds SegmentBounds(const Vector3f& a, const Vector3f& b, float radius)
{
    const Vector3f lo(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    const Vector3f hi(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    const Vector3f grow(radius, radius, radius);
    // For a segment from (0,0,0) to (4,0,0) with radius 1, the centre is (2,0,0) and the half
    // extents are (3,1,1).
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + grow};
}

// The box around every segment, grown by the largest radius, then by 1e-5.
template <class T, class Start, class End>
QueryBounds BatchBounds(const T* items, size_t count, Start start, End end)
{
    // The inverted start values let the first point set both corners. With no items they would
    // stay inverted, so callers return early on an empty batch.
    Vector3f lo(FLT_MAX, FLT_MAX, FLT_MAX), hi(-FLT_MAX, -FLT_MAX, -FLT_MAX);
    float radius = 0.0f;
    for (size_t i = 0; i < count; ++i)
    {
        for (const Vector3f& p : {start(items[i]), end(items[i])})
        {
            lo = Vector3f(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
            hi = Vector3f(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
        }
        // One radius serves the whole batch, so the box may be larger than needed but does not
        // miss a swept sphere.
        radius = std::max(radius, items[i].radius);
    }
    const float grow = radius + kBoundsSlack;
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(grow, grow, grow)};
}

PxTransform ShapeWorldPose(const PxRigidActor& actor, const PxShape& shape)
{
    // The order matters: the local pose is applied first, then the actor's pose carries the result
    // into the world.
    return actor.getGlobalPose() * shape.getLocalPose();
}

// The best hit so far. A null collider means nothing has been accepted yet, and the FLT_MAX start
// lets the first accepted hit win.
struct NearestParticleHit
{
    float squaredDistance = FLT_MAX;
    PxSweepHit hit;
    const Collider* collider = nullptr;
};

// Sweeps one sphere against the candidates whose bounds meet its path and keeps the hit whose
// contact point lies closest to the start. The direction must have unit length, and out is written
// only when the result is true.
bool SweepSphereNearest(const Vector3f& origin, const Vector3f& direction, float length, float radius, bool interior,
                        const QueryCandidate* candidates, const QueryBounds* bounds, int32_t count,
                        ParticleRayHit& out)
{
    const Vector3f half = direction * (length * 0.5f);
    // The absolute values keep the extents positive for any direction. From the origin along
    // (0,0,-1) with length 4 and radius 0.5, the centre is (0,0,-2) and the half extents are
    // (0.5,0.5,2.5) plus the slack.
    const QueryBounds sweep{origin + half, Vector3f(std::fabs(half.x), std::fabs(half.y), std::fabs(half.z)) +
                                               Vector3f(radius + kBoundsSlack, radius + kBoundsSlack,
                                                        radius + kBoundsSlack)};
    const PxSphereGeometry sphere(radius);
    const PxTransform start(ToKitVector(origin));
    const PxHitFlags flags = interior ? PxHitFlags(515) : PxHitFlags(519);
    NearestParticleHit nearest;
    for (int32_t i = 0; i < count; ++i)
    {
        if (!BoundsOverlap(sweep, bounds[i]))
            continue;
        const PxShape& shape = *candidates[i].shape;
        PxSweepHit hit;
        if (!PxGeometryQuery::sweep(ToKitVector(direction), length, sphere, start, shape.getGeometry().any(),
                                    ShapeWorldPose(*candidates[i].actor, shape), hit, flags))
            continue;
        // With interior set, zero and negative distances above -1 also count, which lets a sphere
        // that starts in contact report a hit. Otherwise the sphere must travel some way first.
        if (!(interior ? hit.distance > -1.0f : hit.distance > 0.0f))
            continue;
        const auto* collider = static_cast<const Collider*>(shape.userData);
        // A collider is skipped only when both the shape and the body setting ignore particle
        // hits; one of them alone is not enough.
        if (collider == nullptr || (collider->IgnoresParticleHitsByShape() && collider->IgnoresParticleHitsByBody()))
            continue;
        const Vector3f toHit = FromKitVector(hit.position) - origin;
        // Candidates are ranked by the squared distance from the sphere's starting centre to the
        // contact point, not by the distance swept. Squares order the same way as distances and
        // save a root.
        const float squared = Dot(toHit, toHit);
        if (squared < nearest.squaredDistance)
            nearest = {squared, hit, collider};
    }
    if (nearest.collider == nullptr)
        return false;
    out.colliderInstanceID = nearest.collider->GetInstanceID();
    const Component* body = nearest.collider->GetRigidbody();
    // A collider without a rigidbody reports its own ID in the body field too, so that field is
    // filled for every hit.
    out.bodyInstanceID = body != nullptr ? body->GetInstanceID() : out.colliderInstanceID;
    if (nearest.hit.distance <= 0.0f)
    {
        // The sphere starts inside: push it out along the way back to its centre.
        const Vector3f back = origin - FromKitVector(nearest.hit.position);
        const float backLength = Magnitude(back);
        // A centre almost on the contact point gives no usable direction, so up is used instead of
        // dividing by a tiny length. With the origin at (0,2,0), the contact at (0,1.5,0) and
        // radius 1, the normal is (0,1,0) and the point is (0,1,0).
        out.normal = backLength > 1e-5f ? back / backLength : Vector3f(0.0f, 1.0f, 0.0f);
        out.point = origin - out.normal * radius;
    }
    else
    {
        out.point = FromKitVector(nearest.hit.position);
        out.normal = FromKitVector(nearest.hit.normal);
    }
    return true;
}

// Answers yes at the first candidate the sphere touches, so the order of candidates affects only
// the cost. The box passed in must enclose the whole sweep, or candidates would be skipped
// wrongly.
bool SweepSphereAny(const Vector3f& origin, const Vector3f& direction, float length, float radius,
                    const QueryBounds& box, const QueryCandidate* candidates, const QueryBounds* bounds, int32_t count)
{
    const PxSphereGeometry sphere(radius);
    const PxTransform start(ToKitVector(origin));
    for (int32_t i = 0; i < count; ++i)
    {
        if (!BoundsOverlap(box, bounds[i]))
            continue;
        const PxShape& shape = *candidates[i].shape;
        PxSweepHit hit;
        // The kit's sweep only sees a start inside the shape with the
        // penetration test, which a zero-length move needs.
        if (PxGeometryQuery::sweep(ToKitVector(direction), length, sphere, start, shape.getGeometry().any(),
                                   ShapeWorldPose(*candidates[i].actor, shape), hit, PxHitFlag::eMTD))
            return true;
    }
    return false;
}

PhysXRaycast* g_PhysXRaycast = nullptr;
} // namespace

// ---------------------------------------------------------------- filter

bool ResolveQueriesHitTriggers(int32_t triggerInteraction)
{
    if (triggerInteraction == kQueryTriggerCollide)
        return true;
    if (triggerInteraction == kQueryTriggerIgnore)
        return false;
    // Any value other than the two explicit ones defers to the manager's setting, and without a
    // manager triggers are not hit.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->GetQueriesHitTriggers();
}

// The trigger choice is resolved once here, so a single query uses one setting throughout.
CastFilter::CastFilter(PxQueryHitType::Enum hitType, uint32_t layerMask, int32_t triggerInteraction)
    : m_HitType(hitType), m_LayerMask(layerMask), m_HitTriggers(ResolveQueriesHitTriggers(triggerInteraction))
{
}

PxQueryHitType::Enum CastFilter::preFilter(const PxFilterData& filterData, const PxShape* shape,
                                           const PxRigidActor* actor, PxHitFlags&)
{
    if ((shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE) != 0 && !m_HitTriggers)
        return PxQueryHitType::eNONE;
    if (actor != nullptr && actor->userData != nullptr)
    {
        // The user data may be a component that is not a rigidbody; the dynamic cast then gives
        // null and the detect-collisions test does not apply.
        const auto* body = dynamic_cast<const Rigidbody*>(static_cast<const Component*>(actor->userData));
        if (body != nullptr && !body->GetDetectCollisions())
            return PxQueryHitType::eNONE;
    }
    const PxFilterData shapeData = shape->getQueryFilterData();
    if (IsCollisionPairIgnored(filterData, shapeData))
        return PxQueryHitType::eNONE;
    // The low five bits of word0 select the mask bit. With word0 at 5, a mask of 0x20 shifted
    // right by 5 leaves 1 and the shape passes, while a mask of 0x10 leaves 0 and it is dropped.
    // The & 31 keeps the shift within the 32-bit mask.
    return (m_LayerMask >> (shapeData.word0 & 31)) & 1u ? m_HitType : PxQueryHitType::eNONE;
}

PxQueryHitType::Enum CastFilter::postFilter(const PxFilterData&, const PxQueryHit& hit)
{
    // The cast is valid for ray and sweep hits, which carry a distance. Overlap hits have none,
    // and the candidate overlap therefore does not request the post filter.
    return static_cast<const PxLocationHit&>(hit).distance > 0.0f ? m_HitType : PxQueryHitType::eNONE;
}

// ---------------------------------------------------------------- candidates

QueryBounds GetShapeWorldBounds(const PxRigidActor& actor, const PxShape& shape)
{
    const PxBounds3 box = PxGeometryQuery::getWorldBounds(shape.getGeometry().any(), ShapeWorldPose(actor, shape));
    const Vector3f lo = FromKitVector(box.minimum), hi = FromKitVector(box.maximum);
    // The slack keeps flat shapes, such as an axis-aligned plane of triangles, from having a zero
    // extent.
    return {(lo + hi) * 0.5f, (hi - lo) * 0.5f + Vector3f(kBoundsSlack, kBoundsSlack, kBoundsSlack)};
}

int32_t CollectQueryCandidates(const PxScene& scene, const QueryBounds& box, uint32_t layerMask, bool dynamicShapes,
                               int32_t limit, int32_t triggerInteraction, QueryCandidate* candidates,
                               QueryBounds* bounds)
{
    if (limit <= 0)
        return 0;
    dynamic_array<QueryCandidate> heightFields(kMemTempAlloc);
    // The filter holds at most limit height fields, so this reservation spares it from growing the
    // list during the overlap.
    heightFields.reserve(static_cast<size_t>(limit));
    CollectBroadphaseTerrain filter(layerMask, triggerInteraction, limit, candidates, heightFields);
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER;
    if (dynamicShapes)
        flags |= PxQueryFlag::eDYNAMIC;
    // Stays empty, since the filter rejects every shape; the results are in the filter's two
    // lists.
    PxOverlapBuffer none;
    scene.overlap(PxBoxGeometry(ToKitVector(box.extents)), PxTransform(ToKitVector(box.center)), none,
                  PxQueryFilterData(PxFilterData(), flags), &filter);

    const int32_t total = filter.GetOtherCount() + static_cast<int32_t>(heightFields.size());
    // With limit 4, three other shapes and two height fields, total is 5 and count is 4. The
    // height fields land at indices 3 and 2, replacing the third other shape. With a single other
    // shape, count is 3 and nothing is replaced.
    const int32_t count = std::min(total, limit);
    // Height fields fill from the back and take the others' places when full.
    for (size_t i = 0; i < heightFields.size(); ++i)
        candidates[count - 1 - static_cast<int32_t>(i)] = heightFields[i];
    // Bounds are computed after the merge so that each entry matches the candidate finally stored
    // at the same index.
    for (int32_t i = 0; i < count; ++i)
        bounds[i] = GetShapeWorldBounds(*candidates[i].actor, *candidates[i].shape);
    return count;
}

// ---------------------------------------------------------------- ray casts

void ConvertRaycastHit(const PxRaycastHit& kitHit, RaycastHit& hit)
{
    // Fills every field of the record, so callers that want the UV must set it afterwards.
    hit.m_Point = FromKitVector(kitHit.position);
    hit.m_Normal = FromKitVector(kitHit.normal);
    hit.m_Distance = kitHit.distance;
    hit.m_Collider = kitHit.shape != nullptr ? static_cast<Collider*>(kitHit.shape->userData) : nullptr;
    hit.m_FaceID = -1;
    hit.m_UV = Vector2f(0.0f, 0.0f);
    // The kit may reorder triangles when it builds a mesh, so its face index is translated back
    // through the remap table: face 7 becomes whatever number is stored at entry 7. The range
    // check keeps a hit without a valid face from reading past the table.
    PxTriangleMeshGeometry mesh;
    if (kitHit.shape != nullptr && kitHit.shape->getTriangleMeshGeometry(mesh) && mesh.triangleMesh != nullptr &&
        kitHit.faceIndex < mesh.triangleMesh->getNbTriangles())
        hit.m_FaceID = static_cast<int32_t>(mesh.triangleMesh->getTrianglesRemap()[kitHit.faceIndex]);
}

PhysicsQuery::PhysicsQuery() : m_TouchBuffer(kMemPhysics), m_Results(kMemPhysics)
{
    // The buffer needs its full size, not just capacity, because the kit writes into its elements
    // directly. The result array only reserves, since hits are pushed onto it.
    m_TouchBuffer.resize_uninitialized(kTouchBufferSize);
    m_Results.reserve(kTouchBufferSize);
}

bool PhysicsQuery::Raycast(const PxScene& scene, const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                           RaycastHit& hit, float distance) const
{
    // A blocking hit type makes the kit keep only the closest hit. The buffer is local and no
    // member is touched, which is what allows the method to be const.
    CastFilter filter(PxQueryHitType::eBLOCK, layerMask, triggerInteraction);
    PxRaycastBuffer buffer;
    scene.raycast(ToKitVector(ray.origin), ToKitVector(ray.direction), QueryDistance(distance), buffer, kRayHitFlags,
                  PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    // On a miss, hit is left unchanged.
    if (!buffer.hasBlock)
        return false;
    ConvertRaycastHit(buffer.block, hit);
    hit.m_UV = Vector2f(buffer.block.u, buffer.block.v);
    return true;
}

const dynamic_array<RaycastHit>& PhysicsQuery::RaycastAll(const PxScene& scene, const Ray& ray, uint32_t layerMask,
                                                          int32_t triggerInteraction, float distance)
{
    // Clearing here is what invalidates the hits of the previous call, including through
    // references handed out earlier.
    m_Results.clear();
    // Touches do not stop the ray, so shapes behind the first one are reported as well.
    CastFilter filter(PxQueryHitType::eTOUCH, layerMask, triggerInteraction);
    RaycastCallback callback(m_TouchBuffer.data(), kTouchBufferSize, m_Results);
    scene.raycast(ToKitVector(ray.origin), ToKitVector(ray.direction), QueryDistance(distance), callback,
                  kRayHitFlags, PxQueryFilterData(PxFilterData(), kRayQueryFlags), &filter);
    return m_Results;
}

// ---------------------------------------------------------------- PhysXRaycast

bool PhysXRaycast::Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                           float distance)
{
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    return manager != nullptr && manager->Raycast(ray, layerMask, triggerInteraction, hit, distance);
}

void PhysXRaycast::RaycastAll(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction,
                              dynamic_array<RaycastHit>& hits, float distance)
{
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager == nullptr)
        return;
    // The manager returns a reference to its reused array, so the hits are copied out. They are
    // appended, and entries already in the caller's array stay.
    const dynamic_array<RaycastHit>& results = manager->RaycastAll(ray, layerMask, triggerInteraction, distance);
    hits.reserve(hits.size() + results.size());
    hits.insert(hits.end(), results.begin(), results.end());
}

GameObject* PhysXRaycast::GetHitGameObject(const RaycastHit& hit)
{
    if (hit.m_Collider == nullptr)
        return nullptr;
    // A collider belonging to a rigidbody resolves to the body's game object, so several colliders
    // of one body give the same answer.
    if (Component* body = hit.m_Collider->GetRigidbody())
        return body->GetGameObjectPtr();
    return hit.m_Collider->GetGameObjectPtr();
}

// Writes hits packed together and returns their number; slotIndex names the ray each came from. If
// only rays 1 and 3 of four hit, entries 0 and 1 hold slots 1 and 3 and the result is 2. The
// output needs room for one entry per ray, as all of them may hit.
int32_t PhysXRaycast::SweepParticles(const dynamic_array<ParticleRay>& rays, ParticleRayHit* hits, uint32_t layerMask,
                                     bool dynamicShapes, int32_t shapeLimit, int32_t triggerInteraction, bool interior)
{
    const PxScene* scene = GetPhysicsKitObjects().scene;
    if (scene == nullptr || rays.empty() || shapeLimit <= 0)
        return 0;
    // One scene query over the box around all rays replaces a query per ray; later steps work on
    // the collected list alone.
    const QueryBounds all = BatchBounds(
        rays.data(), rays.size(), [](const ParticleRay& r) { return r.start; },
        [](const ParticleRay& r) { return r.end; });
    dynamic_array<QueryCandidate> candidates(kMemTempAlloc);
    dynamic_array<QueryBounds> bounds(kMemTempAlloc);
    candidates.resize_uninitialized(static_cast<size_t>(shapeLimit));
    bounds.resize_uninitialized(static_cast<size_t>(shapeLimit));
    const int32_t count = CollectQueryCandidates(*scene, all, layerMask, dynamicShapes, shapeLimit,
                                                 triggerInteraction, candidates.data(), bounds.data());
    if (count == 0)
        return 0;
    int32_t written = 0;
    for (size_t r = 0; r < rays.size(); ++r)
    {
        const ParticleRay& ray = rays[r];
        const QueryBounds box = SegmentBounds(ray.start, ray.end, ray.radius);
        // A cheap box test against the collected bounds spares rays far from everything the square
        // root and the sweeps.
        bool near = false;
        for (int32_t i = 0; i < count && !near; ++i)
            near = BoundsOverlap(box, bounds[i]);
        if (!near)
            continue;
        const Vector3f move = ray.end - ray.start;
        const float squared = Dot(move, move);
        // Moves of a millionth of a unit or less are skipped, since dividing by such a length
        // would give no reliable direction.
        if (squared <= 1e-12f)
            continue;
        const float length = std::sqrt(squared);
        // The slot is reused until a sweep succeeds, because written grows only on a hit.
        ParticleRayHit& hit = hits[written];
        if (SweepSphereNearest(ray.start, move / length, length, ray.radius, interior, candidates.data(),
                               bounds.data(), count, hit))
        {
            hit.slotIndex = static_cast<int32_t>(r);
            ++written;
        }
    }
    return written;
}

// Sweeps each particle from its previous to its current position against the given colliders. Only
// tests whose box meets a collected collider get inside written; the others keep the value they
// came with.
void PhysXRaycast::TestParticleTriggers(dynamic_array<ParticleTriggerTest>& tests, Collider* const* colliders,
                                        int32_t count)
{
    if (tests.empty() || count <= 0)
        return;
    const QueryBounds all = BatchBounds(
        tests.data(), tests.size(), [](const ParticleTriggerTest& t) { return t.previousPosition; },
        [](const ParticleTriggerTest& t) { return t.position; });
    dynamic_array<QueryCandidate> candidates(kMemTempAlloc);
    dynamic_array<QueryBounds> bounds(kMemTempAlloc);
    candidates.reserve(static_cast<size_t>(count));
    bounds.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        const Collider* collider = colliders[i];
        // Colliders with no shape or game object, or on an inactive one, cannot be touched and are
        // left out. The checks run in this order because each later one uses the pointer tested
        // before it.
        if (collider == nullptr || collider->GetShape() == nullptr || collider->GetGameObjectPtr() == nullptr ||
            !collider->GetGameObject().IsActiveInHierarchy())
            continue;
        PxShape* shape = collider->GetShape();
        PxRigidActor* actor = shape->getActor();
        if (actor == nullptr)
            continue;
        const QueryBounds shapeBounds = GetShapeWorldBounds(*actor, *shape);
        if (!BoundsOverlap(shapeBounds, all))
            continue;
        // Both arrays are pushed together, so index i refers to the same collider in each.
        candidates.push_back({actor, shape, -1});
        bounds.push_back(shapeBounds);
    }
    const int32_t found = static_cast<int32_t>(candidates.size());
    for (ParticleTriggerTest& test : tests)
    {
        const QueryBounds box = SegmentBounds(test.previousPosition, test.position, test.radius);
        bool near = false;
        for (int32_t i = 0; i < found && !near; ++i)
            near = BoundsOverlap(box, bounds[i]);
        if (!near)
            continue;
        const Vector3f move = test.position - test.previousPosition;
        const float squared = Dot(move, move);
        // A particle that hardly moved is still tested, as a sweep of length 0 at its previous
        // position. The up vector only supplies the unit direction the sweep needs. A move of
        // (0,0,3) instead gives length 3 and direction (0,0,1).
        Vector3f direction(0.0f, 1.0f, 0.0f);
        float length = 0.0f;
        if (squared > 1e-12f)
        {
            length = std::sqrt(squared);
            direction = move / length;
        }
        test.inside = SweepSphereAny(test.previousPosition, direction, length, test.radius, box, candidates.data(),
                                     bounds.data(), found)
                          ? 1
                          : 0;
    }
}

void CreatePhysXRaycast()
{
    g_PhysXRaycast = KavelNew<PhysXRaycast>(kMemNewDelete);
    SetIRaycast(g_PhysXRaycast);
}

void DestroyPhysXRaycast()
{
    // Unregisters only if this instance is still the registered one, and does so before the object
    // is deleted.
    if (GetIRaycast() == g_PhysXRaycast)
        SetIRaycast(nullptr);
    KavelDelete(g_PhysXRaycast, kMemNewDelete);
    g_PhysXRaycast = nullptr;
}

// ---------------------------------------------------------------- the manager's casts

bool PhysicsManager::Raycast(const Ray& ray, uint32_t layerMask, int32_t triggerInteraction, RaycastHit& hit,
                             float distance) const
{
    const PxScene* scene = GetPhysicsKitObjects().scene;
    // The scene test comes first, so without a scene the cast reports a miss and does not
    // dereference a null pointer.
    return scene != nullptr && m_Query.Raycast(*scene, ray, layerMask, triggerInteraction, hit, distance);
}

const dynamic_array<RaycastHit>& PhysicsManager::RaycastAll(const Ray& ray, uint32_t layerMask,
                                                            int32_t triggerInteraction, float distance)
{
    // A reference must be returned even without a scene, so an empty array that outlives the call
    // stands in for the results.
    static const dynamic_array<RaycastHit> s_NoHits(kMemPhysics);
    const PxScene* scene = GetPhysicsKitObjects().scene;
    if (scene == nullptr)
        return s_NoHits;
    return m_Query.RaycastAll(*scene, ray, layerMask, triggerInteraction, distance);
}
