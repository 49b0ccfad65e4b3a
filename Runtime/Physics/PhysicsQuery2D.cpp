/*
 * Answers line, ray, circle-sweep and point questions against the Box2D world, serves particle
 * casts and overlap tests, and decides which fixture pairs may collide. The query entry points
 * build start and end points, turn away non-finite input and run a query object whose
 * ReportFixture the world calls back. Those callbacks screen fixtures through PassesQueryFilter2D;
 * ray and sweep hits are merged per collider in a temporary list, sorted, and copied to the
 * caller's buffer. The 3D ray reuses the flat line query, then checks where it crosses each
 * collider's depth. Particle casts go through CircleCast, while particle overlap tests and the
 * contact filter look at fixtures directly.
 */
#include "Runtime/Physics/PhysicsQuery2D.h"

#include <box2d/b2_distance.h>
#include <box2d/b2_time_of_impact.h>

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/Rigidbody2D.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
// Compared with squared lengths, so a line shorter than about 1.19e-7 units counts as a point and
// is not cast.
constexpr float kMinSegmentSquared2D = 1.4210855e-14f;
constexpr float kLargestFloat2D = 3.4028235e38f;

// The fixture's user data must hold either zero or a Collider2D pointer stored as exactly that
// type, because reinterpret_cast adjusts nothing. The const_cast only reaches the accessor; the
// fixture is not changed.
Collider2D* QueryColliderOf(const b2Fixture* fixture)
{
    return reinterpret_cast<Collider2D*>(const_cast<b2Fixture*>(fixture)->GetUserData().pointer);
}

// Depth is the z of the collider's transform position, since Box2D itself knows only x and y. An
// object without a transform counts as lying at depth 0.
float ColliderDepth2D(const Collider2D& collider)
{
    const Transform* transform = collider.GetGameObject().QueryTransform();
    return transform != nullptr ? transform->GetPosition().z : 0.0f;
}

bool FiniteVector2D(const Vector2f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y);
}

// A zero vector stays zero instead of dividing by zero, so a ray without a direction collapses to
// its start point. A NaN length also fails the comparison and gives zero.
Vector2f NormalizedOrZero2D(const Vector2f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y);
    return length > 0.0f ? Vector2f(v.x / length, v.y / length) : Vector2f(0.0f, 0.0f);
}

// Without a settings object the answer is false, so colliders around the start are then reported
// only where a caller's flag asks for them.
bool QueriesStartInColliders2D()
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    return settings != nullptr && settings->m_QueriesStartInColliders;
}

// The record of the collider among the first `count` of the list, or null.
RaycastHit2D* FindHitOfCollider(dynamic_array<RaycastHit2D>& hits, const Collider2D* collider, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (hits[i].collider == collider)
            return &hits[i];
    return nullptr;
}

// Expects fractions not yet scaled or at least all on one scale. The order of equal fractions is
// unspecified, because std::sort is not stable.
void SortByFraction2D(dynamic_array<RaycastHit2D>& hits)
{
    std::sort(hits.begin(), hits.end(),
              [](const RaycastHit2D& a, const RaycastHit2D& b) { return a.fraction < b.fraction; });
}

int32_t CopyHits2D(const dynamic_array<RaycastHit2D>& hits, RaycastHit2D* out, int32_t maxCount, float fractionScale)
{
    const int32_t count = std::min(maxCount, static_cast<int32_t>(hits.size()));
    for (int32_t i = 0; i < count; ++i)
    {
        out[i] = hits[static_cast<size_t>(i)];
        out[i].fraction *= fractionScale;
    }
    return count;
}

// Collects the colliders that contain one point, ordered by rising depth. It writes straight into
// the caller's list, which must outlive the query, and it treats entries already there as found.
class OverlapPointQuery2D : public b2QueryCallback
{
public:
    OverlapPointQuery2D(const Vector2f& point, uint32_t mask, const DepthRange2D& depth, const Collider2D* ignored,
                        dynamic_array<Collider2D*>& result)
        : m_Point(point.x, point.y), m_Mask(mask), m_Depth(depth), m_Ignored(ignored), m_Result(result)
    {
    }

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!PassesQueryFilter2D(*fixture, m_Mask, m_Depth, m_Ignored))
            return true;
        Collider2D* collider = QueryColliderOf(fixture);
        // A collider may own several fixtures. Looking it up first keeps it to one entry and
        // spares the shape test for its remaining fixtures.
        if (std::find(m_Result.begin(), m_Result.end(), collider) != m_Result.end())
            return true;
        if (fixture->GetShape()->TestPoint(fixture->GetBody()->GetTransform(), m_Point))
            m_Result.push_back(collider);
        // Returning true keeps the tree walk going; false would end the query at the first
        // fixture.
        return true;
    }

    void RunQuery(const b2World& world)
    {
        // The box has no extent, so the tree yields just the fixtures whose bounding boxes touch
        // the point. Those boxes are larger than the shapes, which is why ReportFixture still
        // needs TestPoint.
        b2AABB box;
        box.lowerBound = m_Point;
        box.upperBound = m_Point;
        world.QueryAABB(this, box);
        std::sort(m_Result.begin(), m_Result.end(),
                  [](const Collider2D* a, const Collider2D* b) { return ColliderDepth2D(*a) < ColliderDepth2D(*b); });
    }

private:
    b2Vec2 m_Point;
    uint32_t m_Mask;
    DepthRange2D m_Depth;
    const Collider2D* m_Ignored;
    dynamic_array<Collider2D*>& m_Result;
};

// Gathers one record per collider along a line, keeping the nearest hit. Records for colliders
// around the start go in first, then the ray cast adds its own, and only then is the list sorted.
// The result list must be empty at the start, since its size is taken as the number of start
// records.
class Raycast2DQuery : public b2RayCastCallback
{
public:
    Raycast2DQuery(const Vector2f& start, const Vector2f& end, uint32_t mask, const DepthRange2D& depth,
                   const Collider2D* ignored, dynamic_array<RaycastHit2D>& result)
        : m_Start(start), m_End(end), m_Mask(mask), m_Depth(depth), m_Ignored(ignored), m_Result(result)
    {
    }

    float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override
    {
        // The null check matters: a fixture without a collider would otherwise equal a null
        // m_Ignored here. Returning 1 leaves the ray at full length, so fixtures behind the
        // ignored one are still found.
        if (QueryColliderOf(fixture) == m_Ignored && m_Ignored != nullptr)
            return 1.0f;
        // In a Box2D ray callback, -1 means skip this fixture and carry on, while 0 would end the
        // cast.
        if (!PassesQueryFilter2D(*fixture, m_Mask, m_Depth, m_Ignored))
            return -1.0f;
        Collider2D* collider = QueryColliderOf(fixture);
        const Vector2f at(point.x, point.y);
        const Vector2f offset = at - m_Start;
        const float distance = fraction > 0.0f ? std::sqrt(offset.x * offset.x + offset.y * offset.y) : 0.0f;
        // A collider of one fixture can only meet itself among the records
        // of the colliders the line starts in.
        const size_t searched = collider->GetShapes().size() > 1 ? m_Result.size() : m_StartRecords;
        if (RaycastHit2D* existing = FindHitOfCollider(m_Result, collider, searched))
        {
            // Fixtures arrive in tree order, not by distance, so a later one may be nearer. A
            // start record has fraction 0 and therefore can't be replaced.
            if (fraction < existing->fraction)
            {
                existing->point = at;
                existing->normal = Vector2f(normal.x, normal.y);
                existing->distance = distance;
                existing->fraction = fraction;
            }
        }
        else
            m_Result.push_back(RaycastHit2D{at, at, Vector2f(normal.x, normal.y), distance, fraction, collider});
        // Never shorten the ray: every fixture along it is reported.
        return 1.0f;
    }

    int32_t RunQuery(const b2World& world, int32_t flags)
    {
        const Vector2f line = m_End - m_Start;
        const float lengthSquared = line.x * line.x + line.y * line.y;
        if ((flags & kQuery2DStartInColliders) != 0 || QueriesStartInColliders2D())
        {
            // The point query applies the same mask, depth range and ignored collider, so a
            // collider can't enter through the start test that the ray itself would refuse.
            dynamic_array<Collider2D*> inside(kMemTempAlloc);
            OverlapPointQuery2D overlap(m_Start, m_Mask, m_Depth, m_Ignored, inside);
            overlap.RunQuery(world);
            // A start record has no surface normal, so it gets the direction back along the line.
            // For a line from (0,0) to (10,0) that is (-1,0); a line too short to have a direction
            // gets (0,0).
            const Vector2f back = lengthSquared > kMinSegmentSquared2D ? NormalizedOrZero2D(m_Start - m_End)
                                                                       : Vector2f(0.0f, 0.0f);
            for (Collider2D* collider : inside)
                m_Result.push_back(RaycastHit2D{m_Start, m_Start, back, 0.0f, 0.0f, collider});
            // Must be taken after the loop and before the cast: ReportFixture searches this
            // leading part of the list for colliders with a single shape.
            m_StartRecords = m_Result.size();
        }
        // Box2D's tree ray cast asserts a non-zero length, so a point-like line ends with the
        // start records alone.
        if (lengthSquared > kMinSegmentSquared2D)
        {
            world.RayCast(this, b2Vec2(m_Start.x, m_Start.y), b2Vec2(m_End.x, m_End.y));
            // Sorting has to wait until the cast is done, because the callback relies on the start
            // records staying at the front.
            SortByFraction2D(m_Result);
        }
        return static_cast<int32_t>(m_Result.size());
    }

private:
    Vector2f m_Start;
    Vector2f m_End;
    uint32_t m_Mask;
    DepthRange2D m_Depth;
    const Collider2D* m_Ignored;
    dynamic_array<RaycastHit2D>& m_Result;
    size_t m_StartRecords = 0;
};

// The line query into a temporary list, copied out with the fraction scale.
int32_t RunLineQuery2D(const Vector2f& start, const Vector2f& end, uint32_t mask, const DepthRange2D& depth,
                       const Collider2D* ignored, int32_t flags, RaycastHit2D* out, int32_t maxCount,
                       float fractionScale)
{
    const b2World* world = GetPhysics2DWorld();
    // A non-finite line can hit nothing; it must not reach the tree walk.
    if (maxCount <= 0 || world == nullptr || !FiniteVector2D(start) || !FiniteVector2D(end))
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    hits.reserve(32);
    Raycast2DQuery query(start, end, mask, depth, ignored, hits);
    query.RunQuery(*world, flags);
    return CopyHits2D(hits, out, maxCount, fractionScale);
}

// One fixture the sweep may hit. The time is the fraction of the sweep from 0 to 1, the centroid
// is the cast shape's centre at that time, and the distance is how far that centre has moved in
// world units.
struct CastCandidate2D
{
    b2Fixture* fixture;
    float time;
    int32_t childIndex;
    Vector2f centroid;
    float distance;
};

// Sweeps a shape without rotation from start to end. The world first gathers fixtures touching the
// swept bounding box, then a time-of-impact test per shape child drops those never reached, and
// the survivors become contact records in order of time. A derived class supplies the shape, which
// must stay in place while the query runs because the distance proxy points into it.
class Cast2DQueryBase : public b2QueryCallback
{
public:
    Cast2DQueryBase(const Vector2f& start, const Vector2f& end, uint32_t mask, const DepthRange2D& depth, int32_t flags,
                    const Collider2D* ignored, dynamic_array<RaycastHit2D>& result)
        : m_Start(start), m_End(end), m_Mask(mask), m_Depth(depth), m_Flags(flags), m_Ignored(ignored),
          m_Candidates(kMemTempAlloc), m_Result(result)
    {
    }
    ~Cast2DQueryBase() override = default;

    bool ReportFixture(b2Fixture* fixture) override
    {
        if (!PassesQueryFilter2D(*fixture, m_Mask, m_Depth, m_Ignored))
            return true;
        if (m_IgnoredBody != nullptr && fixture->GetBody() == m_IgnoredBody)
            return true;
        // Only the fixture is noted here; the costly impact test runs after the tree walk has
        // finished.
        m_Candidates.push_back(CastCandidate2D{fixture, kLargestFloat2D, 0, Vector2f(0, 0), 0.0f});
        return true;
    }

    virtual const b2Shape& GetShape() const = 0;

    int32_t RunQuery(const b2World& world)
    {
        // With the flag set, every fixture on the ignored collider's body is skipped, not just the
        // collider's own. The body comes from the collider, else from its rigidbody, and failing
        // both the shared ground body is used.
        if (m_Ignored != nullptr && (m_Flags & kQuery2DStartInColliders) != 0)
        {
            b2Body* body = m_Ignored->GetBody();
            if (body == nullptr)
                if (const Rigidbody2D* rigidbody = m_Ignored->GetAttachedRigidbody(true))
                    body = rigidbody->GetBody();
            m_IgnoredBody = body != nullptr ? body : GetPhysics2DGroundBody();
        }
        // This can't move into the constructor: it calls the virtual GetShape, and the derived
        // class's shape does not exist while the base is being built. It must also come before
        // QueryAABB, which uses the swept box it computes.
        Initialize();
        m_Result.clear();
        m_Candidates.clear();
        world.QueryAABB(this, m_SweptBox);
        const bool startInColliders = QueriesStartInColliders2D();
        size_t kept = 0;
        // Survivors are packed to the front of the same list. The candidate is a copy and kept
        // never runs ahead of the reading position, so no unread entry is overwritten.
        for (CastCandidate2D candidate : m_Candidates)
        {
            const b2Shape& other = *candidate.fixture->GetShape();
            const b2Transform& otherTransform = candidate.fixture->GetBody()->GetTransform();
            bool counted = false;
            for (int32_t child = 0; child < other.GetChildCount(); ++child)
            {
                b2TOIInput input;
                input.proxyA = m_Proxy;
                input.proxyB.Set(&other, child);
                input.sweepA = m_Sweep;
                input.sweepB.localCenter.SetZero();
                // Equal start and end values hold the other shape still, so the time of impact
                // depends on the cast shape's motion alone.
                input.sweepB.c0 = input.sweepB.c = otherTransform.p;
                input.sweepB.a0 = input.sweepB.a = otherTransform.q.GetAngle();
                input.sweepB.alpha0 = 0.0f;
                input.tMax = 1.0f;
                b2TOIOutput output;
                b2TimeOfImpact(&output, &input);
                bool counts = false;
                // A touch at nearly time 0 may be an overlap that already existed, so it is
                // dropped if the shapes overlap at the start and the setting excludes such
                // colliders. A touch at 0.4 counts regardless of the setting. Separated and failed
                // results leave counts false.
                if (output.state == b2TOIOutput::e_touching)
                    counts = !(output.t <= 1.1920929e-6f && !startInColliders &&
                               b2TestOverlap(&GetShape(), 0, &other, child, m_StartTransform, otherTransform));
                else if (output.state == b2TOIOutput::e_overlapped)
                    counts = startInColliders;
                if (!counts)
                    continue;
                counted = true;
                candidate.time = output.t;
                candidate.childIndex = child;
                // For a sweep from (0,0) to (10,0) with an impact at 0.4, the centre is (4,0) and
                // the distance 4.
                candidate.centroid = m_Start + (m_End - m_Start) * output.t;
                const Vector2f travelled = candidate.centroid - m_Start;
                candidate.distance = std::sqrt(travelled.x * travelled.x + travelled.y * travelled.y);
            }
            if (counted)
                m_Candidates[kept++] = candidate;
        }
        m_Candidates.resize_uninitialized(kept);
        // AddResult appends in this order, so the records come out sorted by fraction without
        // another sort, and the first one for a collider is already its earliest.
        std::sort(m_Candidates.begin(), m_Candidates.end(),
                  [](const CastCandidate2D& a, const CastCandidate2D& b) { return a.time < b.time; });
        for (const CastCandidate2D& candidate : m_Candidates)
            AddResult(candidate);
        return static_cast<int32_t>(m_Result.size());
    }

private:
    void Initialize()
    {
        m_Proxy.Set(&GetShape(), 0);
        m_Sweep.localCenter.SetZero();
        m_Sweep.c0.Set(m_Start.x, m_Start.y);
        m_Sweep.c.Set(m_End.x, m_End.y);
        m_Sweep.a0 = m_Sweep.a = 0.0f;
        m_Sweep.alpha0 = 0.0f;
        m_StartTransform.Set(m_Sweep.c0, 0.0f);
        b2Transform endTransform(m_Sweep.c, b2Rot(0.0f));
        b2AABB atEnd;
        // The shape moves in a straight line without turning, so the union of its boxes at both
        // ends covers the whole sweep. A circle of radius 0.5 going from (0,0) to (10,0) gives a
        // box from (-0.5,-0.5) to (10.5,0.5).
        GetShape().ComputeAABB(&m_SweptBox, m_StartTransform, 0);
        GetShape().ComputeAABB(&atEnd, endTransform, 0);
        m_SweptBox.Combine(atEnd);
    }

    // The contact between the cast shape at its time of impact and the
    // candidate's child, from the collide functions on a stack manifold
    // (never a contact of the world's allocator).
    bool ComputeContact(const CastCandidate2D& candidate, b2WorldManifold& world, int32_t& pointCount) const
    {
        const b2Shape& other = *candidate.fixture->GetShape();
        const b2Transform& otherTransform = candidate.fixture->GetBody()->GetTransform();
        const b2Transform castTransform(b2Vec2(candidate.centroid.x, candidate.centroid.y), b2Rot(0.0f));
        // The cast is unchecked, so each class derived from this base must return a circle from
        // GetShape.
        const auto& circle = static_cast<const b2CircleShape&>(GetShape());
        b2Manifold manifold;
        manifold.pointCount = 0;
        if (other.GetType() == b2Shape::e_polygon)
            b2CollidePolygonAndCircle(&manifold, static_cast<const b2PolygonShape*>(&other), otherTransform, &circle,
                                      castTransform);
        else if (other.GetType() == b2Shape::e_circle)
            b2CollideCircles(&manifold, static_cast<const b2CircleShape*>(&other), otherTransform, &circle,
                             castTransform);
        pointCount = manifold.pointCount;
        if (pointCount == 0)
            return false;
        // The cast circle is the second shape, so the normal already points
        // from the hit surface towards it.
        world.Initialize(&manifold, otherTransform, other.m_radius, castTransform, circle.m_radius);
        return true;
    }

    // Turns a candidate into a record by rebuilding the contact at the time of impact. A candidate
    // whose manifold has no points adds nothing, so the result can be shorter than the candidate
    // list.
    void AddResult(const CastCandidate2D& candidate)
    {
        b2WorldManifold world;
        int32_t pointCount = 0;
        if (!ComputeContact(candidate, world, pointCount))
            return;
        b2Vec2 point = world.points[0];
        if (pointCount == 2)
        {
            if (std::fabs(world.separations[0] - world.separations[1]) <= 2.5e-5f)
                point = 0.5f * (world.points[0] + world.points[1]);
            else if (world.separations[1] < world.separations[0])
                point = world.points[1];
        }
        Collider2D* collider = QueryColliderOf(candidate.fixture);
        const RaycastHit2D hit{candidate.centroid,          Vector2f(point.x, point.y),
                               Vector2f(world.normal.x, world.normal.y), candidate.distance,
                               candidate.time,              collider};
        if (RaycastHit2D* existing = FindHitOfCollider(m_Result, collider, m_Result.size()))
        {
            if (hit.fraction < existing->fraction)
                *existing = hit;
        }
        else
            m_Result.push_back(hit);
    }

    Vector2f m_Start;
    Vector2f m_End;
    uint32_t m_Mask;
    DepthRange2D m_Depth;
    int32_t m_Flags;
    const Collider2D* m_Ignored;
    const b2Body* m_IgnoredBody = nullptr;
    b2DistanceProxy m_Proxy;
    b2Sweep m_Sweep;
    b2Transform m_StartTransform;
    b2AABB m_SweptBox;
    dynamic_array<CastCandidate2D> m_Candidates;
    dynamic_array<RaycastHit2D>& m_Result;
};

// Holds the circle by value with its centre at the local origin, so the sweep's start and end
// points are the positions of the circle's centre.
class CircleCast2DQuery : public Cast2DQueryBase
{
public:
    CircleCast2DQuery(float radius, const Vector2f& start, const Vector2f& end, uint32_t mask,
                      const DepthRange2D& depth, int32_t flags, const Collider2D* ignored,
                      dynamic_array<RaycastHit2D>& result)
        : Cast2DQueryBase(start, end, mask, depth, flags, ignored, result)
    {
        m_Circle.m_radius = radius;
        m_Circle.m_p.SetZero();
    }
    const b2Shape& GetShape() const override { return m_Circle; }

private:
    b2CircleShape m_Circle;
};
} // namespace

// Infinite outer bounds become the largest finite floats. Ends given in reverse are swapped, so
// (5, -5) becomes -5 to 5; the 3D ray relies on this when it travels towards lower z.
DepthRange2D::DepthRange2D(float minDepth, float maxDepth)
{
    minimum = minDepth == -std::numeric_limits<float>::infinity() ? -kLargestFloat2D : minDepth;
    maximum = maxDepth == std::numeric_limits<float>::infinity() ? kLargestFloat2D : maxDepth;
    if (!(minimum < maximum))
        std::swap(minimum, maximum);
}

bool PassesQueryFilter2D(const b2Fixture& fixture, uint32_t layerMask, const DepthRange2D& depth,
                         const Collider2D* ignored)
{
    // Sensors pass only when the settings exist and allow queries to hit triggers.
    if (fixture.IsSensor())
    {
        const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
        if (settings == nullptr || !settings->m_QueriesHitTriggers)
            return false;
    }
    const Collider2D* collider = QueryColliderOf(&fixture);
    // The collider's own null check comes first, so passing a null ignored collider excludes
    // nothing more. An object-less collider must be turned away here because the layer and depth
    // are read from its game object.
    if (collider == nullptr || collider == ignored || collider->GetGameObjectPtr() == nullptr)
        return false;
    const uint32_t layer = collider->GetGameObject().GetLayer();
    // Shifting a 32-bit value by 32 or more is undefined, so the range test has to come before the
    // shift. Layer 5, for example, passes only if the mask contains 0x20.
    if (layer >= 32 || (layerMask & (1u << layer)) == 0)
        return false;
    return depth.Contains(ColliderDepth2D(*collider));
}

int32_t PhysicsQuery2D::Linecast(const Vector2f& start, const Vector2f& end, uint32_t layerMask,
                                 const Collider2D* ignored, int32_t flags, RaycastHit2D* out, int32_t maxCount,
                                 float minDepth, float maxDepth)
{
    return RunLineQuery2D(start, end, layerMask, DepthRange2D(minDepth, maxDepth), ignored, flags, out, maxCount,
                          1.0f);
}

int32_t PhysicsQuery2D::Raycast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask,
                                const Collider2D* ignored, int32_t flags, RaycastHit2D* out, int32_t maxCount,
                                float distance, float minDepth, float maxDepth)
{
    const Vector2f unit = NormalizedOrZero2D(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float length = infinite ? kQuery2DInfiniteDistance : distance;
    Vector2f end = origin + unit * length;
    const Vector2f travel = end - origin;
    // Squaring a huge but finite distance can overflow: 1e30 squared exceeds the float range. The
    // ray then falls back to the 100000-unit length. A non-finite origin is not repaired here and
    // is turned away by RunLineQuery2D.
    if (!std::isfinite(std::sqrt(travel.x * travel.x + travel.y * travel.y)))
        end = origin + unit * kQuery2DInfiniteDistance;
    return RunLineQuery2D(origin, end, layerMask, DepthRange2D(minDepth, maxDepth), ignored, flags, out, maxCount,
                          infinite ? kQuery2DInfiniteDistance : 1.0f);
}

int32_t PhysicsQuery2D::GetRayIntersectionAll(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask,
                                              const Collider2D* ignored, dynamic_array<RaycastHit2D>& out,
                                              float distance)
{
    // Cleared before any early return, so the caller never sees records from an earlier call.
    out.clear();
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
    const Vector3f d = length > 0.0f ? direction * (1.0f / length) : Vector3f(0.0f, 0.0f, 0.0f);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const float reach = infinite ? kQuery2DInfiniteDistance : distance;
    const float endZ = origin.z + reach * d.z;
    // A ray that hardly changes depth can't cross the colliders' planes. Leaving here also avoids
    // dividing by a zero d.z below, and the negated comparison catches NaN as well.
    if (!(std::fabs(origin.z - endZ) > 1e-6f))
        return 0;
    const b2World* world = GetPhysics2DWorld();
    const Vector2f start(origin.x, origin.y);
    const Vector2f end(origin.x + reach * d.x, origin.y + reach * d.y);
    if (world == nullptr || !FiniteVector2D(start) || !FiniteVector2D(end))
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The ray is flattened onto x and y, and the z it covers becomes the depth range. From z = -10
    // to z = 90, only colliders at depths between those values pass.
    Raycast2DQuery query(start, end, layerMask, DepthRange2D(origin.z, endZ), ignored, hits);
    // The start flag is essential: a ray straight along z flattens to a single point, so its
    // colliders can be found only by the overlap test at the start.
    query.RunQuery(*world, kQuery2DStartInColliders);
    const bool ascending = endZ > origin.z;
    // The flat query sorted by position along the projected line, but the 3D ray meets colliders
    // in order of depth, rising or falling with its direction.
    std::sort(hits.begin(), hits.end(),
              [ascending](const RaycastHit2D& a, const RaycastHit2D& b)
              {
                  const float za = ColliderDepth2D(*a.collider);
                  const float zb = ColliderDepth2D(*b.collider);
                  return ascending ? za < zb : za > zb;
              });
    for (const RaycastHit2D& hit : hits)
    {
        // Where the ray crosses the collider's level.
        const float t = (ColliderDepth2D(*hit.collider) - origin.z) / d.z;
        if (!(t >= 0.0f) || !std::isfinite(t))
            continue;
        const Vector2f crossing(origin.x + t * d.x, origin.y + t * d.y);
        if (!hit.collider->OverlapPoint(crossing))
            continue;
        RaycastHit2D kept = hit;
        kept.point = crossing;
        kept.distance = kept.fraction = infinite ? t : t / reach;
        out.push_back(kept);
    }
    return static_cast<int32_t>(out.size());
}

int32_t PhysicsQuery2D::GetRayIntersection(const Vector3f& origin, const Vector3f& direction, uint32_t layerMask,
                                           const Collider2D* ignored, RaycastHit2D* out, int32_t maxCount,
                                           float distance)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    GetRayIntersectionAll(origin, direction, layerMask, ignored, hits, distance);
    // The clamp turns a negative capacity into zero, so that CopyHits2D can't return a negative
    // count.
    return CopyHits2D(hits, out, std::max(maxCount, 0), 1.0f);
}

int32_t PhysicsQuery2D::CircleCast(const Vector2f& origin, const Vector2f& direction, uint32_t layerMask,
                                   const Collider2D* ignored, int32_t flags, RaycastHit2D* out, int32_t maxCount,
                                   float radius, float distance, float minDepth, float maxDepth)
{
    // Written as a negation so that a NaN radius is refused too. An infinite radius passes this
    // test and is stopped by the finiteness check below.
    if (!(radius > 1e-4f) || maxCount <= 0)
        return 0;
    const b2World* world = GetPhysics2DWorld();
    const Vector2f unit = NormalizedOrZero2D(direction);
    const bool infinite = distance == std::numeric_limits<float>::infinity();
    const Vector2f end = origin + unit * (infinite ? kQuery2DInfiniteDistance : distance);
    if (world == nullptr || !FiniteVector2D(origin) || !FiniteVector2D(end) || !std::isfinite(radius))
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    CircleCast2DQuery query(radius, origin, end, layerMask, DepthRange2D(minDepth, maxDepth), flags, ignored, hits);
    query.RunQuery(*world);
    return CopyHits2D(hits, out, maxCount, infinite ? kQuery2DInfiniteDistance : 1.0f);
}

int32_t PhysicsQuery2D::OverlapPointAll(const Vector2f& point, uint32_t layerMask, const Collider2D* ignored,
                                        dynamic_array<Collider2D*>& out, float minDepth, float maxDepth)
{
    const b2World* world = GetPhysics2DWorld();
    if (world == nullptr || !FiniteVector2D(point))
        return 0;
    // The list is not cleared here. Colliders already in it are sorted with the new ones, included
    // in the returned count and not added twice, so they must be valid pointers.
    OverlapPointQuery2D query(point, layerMask, DepthRange2D(minDepth, maxDepth), ignored, out);
    query.RunQuery(*world);
    return static_cast<int32_t>(out.size());
}

// ---------------------------------------------------------------- particles

int32_t CastParticleRays2D(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits, uint32_t layerMask,
                           int32_t limit)
{
    const Physics2DSettings* settings = GetPhysics2DSettingsPtr();
    const float slop = settings != nullptr ? settings->m_MinPenetrationForPenalty : 0.01f;
    const float unbounded = std::numeric_limits<float>::infinity();
    int32_t written = 0;
    for (int32_t i = 0; i < rayCount; ++i)
    {
        const ParticleRay& ray = rays[i];
        const Vector2f start(ray.start.x, ray.start.y);
        const Vector2f move(ray.end.x - ray.start.x, ray.end.y - ray.start.y);
        RaycastHit2D hit;
        // Room for one record is enough to get the nearest hit, because the results are sorted
        // before copying. Passing the length of the move as the distance makes the sweep end at
        // the ray's own end point.
        if (PhysicsQuery2D::CircleCast(start, move, layerMask, nullptr, 0, &hit, 1, ray.radius,
                                       std::sqrt(move.x * move.x + move.y * move.y), -unbounded, unbounded) == 0)
            continue;
        // Hits are packed without gaps for rays that miss, so the slot index is what ties a hit to
        // its particle.
        ParticleRayHit& out = hits[written];
        out.slotIndex = ray.slotIndex;
        // The point is moved off the surface along the normal: a hit at (3,0) with normal (-1,0)
        // and a slop of 0.01 gives (2.99,0). Depth comes from the ray's end because the 2D cast
        // has none.
        out.point = Vector3f(hit.point.x + hit.normal.x * slop, hit.point.y + hit.normal.y * slop, ray.end.z);
        out.normal = Vector3f(hit.normal.x, hit.normal.y, 0.0f);
        out.colliderInstanceID = hit.collider->GetInstanceID();
        const Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false);
        out.bodyInstanceID = body != nullptr ? body->GetInstanceID() : out.colliderInstanceID;
        if (written++ == limit)
            break;
    }
    return written;
}

// Each ID may name a game object or one of its components; either leads to a collider on that
// object. Unresolved IDs and objects without a collider are skipped, so the output is packed in
// input order and needs room for count entries. Two IDs of one object each add an entry.
int32_t GetColliders2DFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count)
{
    int32_t written = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Loaded objects only: nothing is loaded for the lookup.
        Object* object = Object::FindInIDMap(instanceIDs[i]);
        if (object == nullptr)
            continue;
        GameObject* gameObject = nullptr;
        if (object->IsDerivedFrom(GameObject::kClassID))
            gameObject = static_cast<GameObject*>(object);
        else if (object->IsDerivedFrom(Component::kClassID))
            gameObject = static_cast<Component*>(object)->GetGameObjectPtr();
        if (gameObject == nullptr)
            continue;
        if (Component* collider = gameObject->QueryComponentDerivedFrom(Collider2D::kClassID))
            colliders[written++] = collider;
    }
    return written;
}

// Marks a particle when its previous position lies in a fixture or its path to the current one
// enters a fixture. The inside field is only ever set to 1, so the caller must reset it
// beforehand.
void TestParticleOverlaps2D(ParticleTriggerTest* tests, int32_t testCount, Component* const* colliders,
                            int32_t colliderCount)
{
    for (int32_t t = 0; t < testCount; ++t)
    {
        ParticleTriggerTest& test = tests[t];
        const b2Vec2 previous(test.previousPosition.x, test.previousPosition.y);
        b2RayCastInput input;
        input.p1 = previous;
        input.p2.Set(test.position.x, test.position.y);
        input.maxFraction = 1.0f;
        for (int32_t c = 0; c < colliderCount; ++c)
        {
            const auto* collider = static_cast<const Collider2D*>(colliders[c]);
            if (collider == nullptr)
                continue;
            for (const b2Fixture* fixture : collider->GetShapes())
            {
                const b2Transform& transform = fixture->GetBody()->GetTransform();
                b2RayCastOutput output;
                // Both tests are needed: Box2D's circle and polygon ray casts report no hit when
                // the ray starts inside the shape, and the point test covers that case.
                if (fixture->GetShape()->TestPoint(transform, previous) ||
                    fixture->GetShape()->RayCast(&output, input, transform, 0))
                {
                    test.inside = 1;
                    break;
                }
            }
        }
    }
}

// ---------------------------------------------------------------- contact filter

bool ContactFilter2D::ShouldCollide(b2Fixture* fixtureA, b2Fixture* fixtureB)
{
    // Two bodies that are both static or kinematic can't push each other, so the pair is refused
    // unless one fixture is a sensor, which still needs its contacts for detection.
    if (fixtureA->GetBody()->GetType() != b2_dynamicBody && fixtureB->GetBody()->GetType() != b2_dynamicBody &&
        !fixtureA->IsSensor() && !fixtureB->IsSensor())
        return false;
    Collider2D* colliderA = QueryColliderOf(fixtureA);
    Collider2D* colliderB = QueryColliderOf(fixtureB);
    // Fixtures that no collider owns keep the library's own rule.
    if (colliderA == nullptr || colliderB == nullptr)
        return b2ContactFilter::ShouldCollide(fixtureA, fixtureB);
    if (!colliderA->GetEnabled() || !colliderB->GetEnabled())
        return false;
    const GameObject* gameObjectA = colliderA->GetGameObjectPtr();
    const GameObject* gameObjectB = colliderB->GetGameObjectPtr();
    // The layer rule applies only when both colliders have a game object and settings exist;
    // otherwise the pair goes on to the ignored-pair check.
    if (gameObjectA != nullptr && gameObjectB != nullptr)
        if (const Physics2DSettings* settings = GetPhysics2DSettingsPtr())
            if (settings->GetIgnoreLayerCollision(static_cast<int32_t>(gameObjectA->GetLayer()),
                                                  static_cast<int32_t>(gameObjectB->GetLayer())))
                return false;
    // Pairs excluded individually are refused even if their layers may collide. Without a manager
    // there is no such list to consult and the pair is accepted.
    if (const Physics2DManager* manager = GetPhysics2DManagerPtr())
        if (manager->IsIgnoredPair(*colliderA, *colliderB))
            return false;
    return true;
}
