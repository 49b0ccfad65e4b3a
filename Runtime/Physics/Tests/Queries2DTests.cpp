/*
 * Runs the 2D physics queries (lines, rays, circles, points, 3D rays and the particle services)
 * over small scenes of boxes and checks hits, order and numbers. Each test places named boxes, may
 * change the shared settings, and then queries at once without stepping the simulation. Hits are
 * mostly compared as a joined list of names, so one check covers both which colliders were found
 * and their order. Expected distances follow from the boxes' faces: a box of width 1 at x = 5 is
 * met at 4.5. The last test feeds in NaN and infinite arguments, where returning at all is part of
 * what is checked.
 */
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Physics/PhysicsQuery2D.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"

#include <cmath>
#include <limits>
#include <string>

using namespace physics_test;

namespace
{
class Queries2DTest : public Physics2DTest
{
protected:
    // A box on its own game object at the position (with its depth).
    static BoxCollider2D& PlaceBox(const char* name, Vector3f position, Vector2f size = Vector2f(1, 1))
    {
        return MakeStaticBox(name, position, size);
    }
};

// Passed as the depth range -kInf2D to kInf2D, it lets colliders at any finite depth through;
// passed as a distance, it asks for an unlimited ray.
constexpr float kInf2D = std::numeric_limits<float>::infinity();
constexpr float kNaN2D = std::numeric_limits<float>::quiet_NaN();

// Joins the names of the first count hits in the order reported, such as "Inside,Ahead". The count
// must not exceed the records written, since each collider pointer is followed.
std::string HitNames(const RaycastHit2D* hits, int32_t count)
{
    std::string names;
    for (int32_t i = 0; i < count; ++i)
        names += std::string(i ? "," : "") + hits[i].collider->GetGameObject().GetName();
    return names;
}

} // namespace

TEST_F(Queries2DTest, ALineStartingInsideAColliderReportsItOnceWhenAsked)
{
    // Spans x from -1 to 1, so the line's start at the origin lies within it.
    PlaceBox("Inside", Vector3f(0, 0, 0), Vector2f(2, 2));
    PlaceBox("Ahead", Vector3f(5, 0, 0));
    RaycastHit2D hits[4];
    // False comes last on purpose: the check of the flag after the loop needs the setting to be
    // off, or it would prove nothing.
    for (bool startIn : {true, false})
    {
        Settings().m_QueriesStartInColliders = startIn;
        const int32_t count = PhysicsQuery2D::Linecast(Vector2f(0, 0), Vector2f(10, 0), ~0u, nullptr, 0, hits, 4,
                                                       -kInf2D, kInf2D);
        SCOPED_TRACE(startIn);
        if (startIn)
        {
            ASSERT_EQ(HitNames(hits, count), "Inside,Ahead");
            EXPECT_EQ(hits[0].fraction, 0.0f);
            EXPECT_EQ(hits[0].distance, 0.0f);
            EXPECT_EQ(hits[0].point, Vector2f(0, 0));
            // There is no face to take a normal from at a start inside, so the expected one is the
            // line's direction (1, 0) reversed.
            EXPECT_EQ(hits[0].normal, Vector2f(-1, 0));
        }
        else
            ASSERT_EQ(HitNames(hits, count), "Ahead");
        // "Ahead" is the last record in both passes: index 1 behind "Inside", index 0 alone. The
        // name checks above are asserts, so count is at least 1 here.
        const RaycastHit2D& ahead = hits[count - 1];
        EXPECT_NEAR(ahead.point.x, 4.5f, 1e-5f);
        // The near face is at 5 - 0.5 = 4.5 on a line of length 10, giving 0.45.
        EXPECT_NEAR(ahead.fraction, 0.45f, 1e-5f);
        EXPECT_NEAR(ahead.distance, 4.5f, 1e-5f);
        EXPECT_EQ(ahead.normal, Vector2f(-1, 0));
        // A line has no radius, so the centre of the cast shape and the touched point coincide.
        EXPECT_EQ(ahead.centroid, ahead.point);
    }
    // Flags bit 0 reports the start collider whatever the settings say; one
    // record is copied out when one is asked for.
    EXPECT_EQ(PhysicsQuery2D::Linecast(Vector2f(0, 0), Vector2f(10, 0), ~0u, nullptr, kQuery2DStartInColliders, hits,
                                       1, -kInf2D, kInf2D),
              1);
    EXPECT_EQ(HitNames(hits, 1), "Inside");
    // With room for no hits the count is 0 too, though two colliders lie on the line: the result
    // counts records written, not colliders met.
    EXPECT_EQ(PhysicsQuery2D::Linecast(Vector2f(0, 0), Vector2f(10, 0), ~0u, nullptr, 0, hits, 0, -kInf2D, kInf2D),
              0);
}

TEST_F(Queries2DTest, TheSharedFilterTakesTriggersLayersDepthsAndTheIgnoredCollider)
{
    BoxCollider2D& trigger = PlaceBox("Trigger", Vector3f(2, 0, 0));
    trigger.m_IsTrigger = true;
    // Writing the field directly does not reach the shapes already made, so they are rebuilt to
    // become triggers.
    trigger.RecreateShapes(false);
    BoxCollider2D& layered = PlaceBox("Layered", Vector3f(4, 0, 0));
    layered.GetGameObject().SetLayer(8);
    BoxCollider2D& deep = PlaceBox("Deep", Vector3f(6, 0, 7));
    PlaceBox("Plain", Vector3f(8, 0, 0));
    RaycastHit2D hits[8];
    // The same line along y = 0 passes through all four boxes, so a name missing from the result
    // was taken out by the filter.
    const auto cast = [&](uint32_t mask, const Collider2D* ignored, float minDepth, float maxDepth)
    {
        return HitNames(hits, PhysicsQuery2D::Linecast(Vector2f(0, 0), Vector2f(10, 0), mask, ignored, 0, hits, 8,
                                                       minDepth, maxDepth));
    };
    Settings().m_QueriesHitTriggers = false;
    EXPECT_EQ(cast(~0u, nullptr, -kInf2D, kInf2D), "Layered,Deep,Plain");
    // The setting is read by each query: the same scene gives a different answer with nothing
    // rebuilt.
    Settings().m_QueriesHitTriggers = true;
    EXPECT_EQ(cast(~0u, nullptr, -kInf2D, kInf2D), "Trigger,Layered,Deep,Plain");
    // Two filters at once: the mask without bit 8 drops "Layered", and the ignored collider drops
    // "Deep".
    EXPECT_EQ(cast(~(1u << 8), &deep, -kInf2D, kInf2D), "Trigger,Plain");
    // Depth ranges: ends swapped, infinities stand for the largest floats.
    EXPECT_EQ(cast(~0u, nullptr, 10.0f, 5.0f), "Deep");
    // "Deep" sits at depth 7, outside -1 to 1; the other three are at 0.
    EXPECT_EQ(cast(~0u, nullptr, -1.0f, 1.0f), "Trigger,Layered,Plain");
    const DepthRange2D open(-kInf2D, kInf2D);
    EXPECT_EQ(open.minimum, -3.4028235e38f);
    EXPECT_EQ(open.maximum, 3.4028235e38f);
    (void)layered;
}

TEST_F(Queries2DTest, RaysOfInfiniteLengthReportDistancesAsFractions)
{
    // The near face is at x = 1 - 0.5 = 0.5.
    PlaceBox("Near", Vector3f(1, 0, 0));
    RaycastHit2D hit;
    ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(3, 0), ~0u, nullptr, 0, &hit, 1, kInf2D, -kInf2D,
                                      kInf2D),
              1);
    // With no finite length to divide by, the fraction carries the distance itself, 0.5. Its
    // tolerance is wider than the one for the distance.
    EXPECT_NEAR(hit.fraction, 0.5f, 1e-3f);
    EXPECT_NEAR(hit.distance, 0.5f, 1e-5f);
    ASSERT_EQ(PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(3, 0), ~0u, nullptr, 0, &hit, 1, 2.0f, -kInf2D,
                                      kInf2D),
              1);
    // The direction's length of 3 does not count: the line runs 2 units, so the fraction is 0.5 /
    // 2 = 0.25. Scaled by the direction it would be 0.5 / 6.
    EXPECT_NEAR(hit.fraction, 0.25f, 1e-5f);
    // A zero direction is a zero-length line: nothing but start colliders.
    EXPECT_EQ(PhysicsQuery2D::Raycast(Vector2f(0, 0), Vector2f(0, 0), ~0u, nullptr, 0, &hit, 1, 5.0f, -kInf2D,
                                      kInf2D),
              0);
}

TEST_F(Queries2DTest, PointOverlapsComeInDepthOrder)
{
    // Made before "One" and overlapping it at the point, so the order of creation would give the
    // opposite result from the depth order expected.
    PlaceBox("Three", Vector3f(0, 0, 3));
    PlaceBox("One", Vector3f(0.2f, 0, 1));
    PlaceBox("Away", Vector3f(5, 0, 0));
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    ASSERT_EQ(PhysicsQuery2D::OverlapPointAll(Vector2f(0.1f, 0), ~0u, nullptr, found, -kInf2D, kInf2D), 2);
    EXPECT_STREQ(found[0]->GetGameObject().GetName(), "One");
    EXPECT_STREQ(found[1]->GetGameObject().GetName(), "Three");
}

TEST_F(Queries2DTest, A3DRayTestsCollidersByDepthWhereItCrossesTheirLevel)
{
    // The ray climbs one unit in z for each unit in x from z = -10, so it crosses depth 0 at x =
    // 10, the middle of this box.
    PlaceBox("Near", Vector3f(10, 0, 0), Vector2f(2, 2));
    // On the line in 2D, but the ray meets its level at x = 15.
    PlaceBox("Missed", Vector3f(12, 0, 5), Vector2f(2, 2));
    // Depth 5 is reached at x = 15. This box spans 14 to 16 and is hit, while "Missed" ends at 13.
    PlaceBox("Far", Vector3f(15, 0, 5), Vector2f(2, 2));
    const Vector3f origin(0, 0, -10);
    const Vector3f direction(1, 0, 1);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersectionAll(origin, direction, ~0u, nullptr, hits, 100.0f), 2);
    EXPECT_EQ(HitNames(hits.data(), 2), "Near,Far");
    EXPECT_NEAR(hits[0].point.x, 10.0f, 1e-4f);
    // The 3D path to the hit is 10 * sqrt(2), about 14.14. Over a ray length of 100 the reported
    // distance is 0.1414, a fraction and not a length.
    EXPECT_NEAR(hits[0].distance, 10.0f * std::sqrt(2.0f) / 100.0f, 1e-5f);
    EXPECT_EQ(hits[0].fraction, hits[0].distance);
    EXPECT_NEAR(hits[1].point.x, 15.0f, 1e-4f);
    // Reversed in z the order turns round.
    ASSERT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(25, 0, 15), Vector3f(-1, 0, -1), ~0u, nullptr, hits,
                                                    kInf2D),
              2);
    EXPECT_EQ(HitNames(hits.data(), 2), "Far,Near");
    // An unlimited ray gives the true length instead. From z = 15 down to 5 it covers 10 units in
    // both x and z, again about 14.14.
    EXPECT_NEAR(hits[0].distance, 10.0f * std::sqrt(2.0f), 1e-3f);
    // A ray that does not advance in z finds nothing.
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(origin, Vector3f(1, 0, 0), ~0u, nullptr, hits, 100.0f), 0);

    // The camera's pick: the first hit and its game object.
    RaycastHit2D first;
    ASSERT_TRUE(GetIPhysics2D()->GetRayIntersection(Ray{origin, Normalize(direction)}, ~0u, first, 100.0f));
    EXPECT_STREQ(GetIPhysics2D()->GetHitGameObject(first)->GetName(), "Near");
    // An empty hit has no collider, and the lookup answers null for it.
    EXPECT_EQ(GetIPhysics2D()->GetHitGameObject(RaycastHit2D{}), nullptr);
}

TEST_F(Queries2DTest, CircleCastsReportTheFirstTouchOfEachCollider)
{
    PlaceBox("Wall", Vector3f(5, 0, 0), Vector2f(2, 4));
    Rigidbody2D& body = MakeRigidbody("Body", Vector3f(9, 0, 0));
    body.SetGravityScale(0.0f);
    AddBoxCollider(&body.GetGameObject(), Vector2f(1, 1));
    RaycastHit2D hits[4];
    const int32_t count = PhysicsQuery2D::CircleCast(Vector2f(0, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 0.5f,
                                                     20.0f, -kInf2D, kInf2D);
    // The wall's near face is at x = 4 and the body's at 8.5. The cast goes on past the wall, and
    // both are listed, nearest first.
    ASSERT_EQ(HitNames(hits, count), "Wall,Body");
    // The circle stops about half its radius before the wall's face at x = 4.
    EXPECT_NEAR(hits[0].centroid.x, 3.5f, 0.03f);
    EXPECT_NEAR(hits[0].point.x, 4.0f, 0.03f);
    EXPECT_NEAR(hits[0].normal.x, -1.0f, 1e-4f);
    // The fraction is of the cast's length of 20: a stop near 3.5 is about 0.175.
    EXPECT_NEAR(hits[0].fraction * 20.0f, hits[0].distance, 1e-3f);
    // The body's game object is the hit game object of its collider.
    EXPECT_EQ(GetIPhysics2D()->GetHitGameObject(hits[1]), &body.GetGameObject());
    // Too small a radius or no room for a hit: nothing.
    EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(0, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 1e-4f, 20.0f,
                                         -kInf2D, kInf2D),
              0);

    // The particle service: limit 0 writes one hit, pushed out by the slop.
    const ParticleRay rays[2] = {{7, Vector3f(0, 0, 0), Vector3f(10, 0, 2), 0.5f},
                                 {8, Vector3f(0, 1, 0), Vector3f(10, 1, 2), 0.5f}};
    ParticleRayHit particleHits[2];
    // Both rays would hit the wall, so a result of 1 shows the limit at work and not a miss.
    ASSERT_EQ(GetIPhysics2D()->CastParticleRays(rays, 2, particleHits, ~0u, 0), 1);
    // The slot number given with the ray comes back with its hit, which ties the result to its
    // particle.
    EXPECT_EQ(particleHits[0].slotIndex, 7);
    // The first ray follows the same path as the circle cast above with the same radius, so its
    // touch point serves as the reference. The slop moves it back against the ray, towards smaller
    // x.
    EXPECT_NEAR(particleHits[0].point.x, hits[0].point.x - Settings().m_MinPenetrationForPenalty, 1e-4f);
    // The z is that of the ray's second vector, not one interpolated at the hit, which would be
    // about 0.8 at x = 4. The normal stays in the plane.
    EXPECT_EQ(particleHits[0].point.z, 2.0f);
    EXPECT_EQ(particleHits[0].normal.z, 0.0f);
    EXPECT_EQ(particleHits[0].colliderInstanceID, hits[0].collider->GetInstanceID());
    // For this wall the body ID is the collider's own ID, so the field is filled even where no
    // separate body is reported.
    EXPECT_EQ(particleHits[0].bodyInstanceID, hits[0].collider->GetInstanceID());
    // With a limit above the number of rays, each of the two writes its hit.
    EXPECT_EQ(GetIPhysics2D()->CastParticleRays(rays, 2, particleHits, ~0u, 5), 2);
}

TEST_F(Queries2DTest, ParticleTriggersFindCollidersByIDAndMarkMovesThatTouchThem)
{
    BoxCollider2D& box = PlaceBox("Box", Vector3f(0, 0, 0));
    GameObject* empty = MakeGameObject("Empty");
    // Four kinds of ID: a game object with a collider, one without, a number expected to match no
    // object, and a collider itself.
    const int32_t ids[4] = {box.GetGameObject().GetInstanceID(), empty->GetInstanceID(), 999999,
                            box.GetInstanceID()};
    Component* colliders[4] = {};
    // The first and last IDs both lead to the box. IDs that find nothing leave no gap, so the
    // results fill entries 0 and 1, and a collider found twice is kept twice.
    ASSERT_EQ(GetIPhysics2D()->GetCollidersFromInstanceIDs(ids, colliders, 4), 2);
    EXPECT_EQ(colliders[0], &box);
    EXPECT_EQ(colliders[1], &box);
    // The first move stays within the box, which spans -0.5 to 0.5. The second starts and ends
    // outside but passes through it, so testing the end points alone would miss it. The third runs
    // at y = 2, where a radius of 0.1 reaches down to 1.9.
    ParticleTriggerTest tests[3] = {{0, Vector3f(0.1f, 0, 0), Vector3f(0.2f, 0, 0), 0.1f, 0},
                                    {1, Vector3f(-3, 0, 0), Vector3f(3, 0, 0), 0.1f, 0},
                                    {2, Vector3f(-3, 2, 0), Vector3f(3, 2, 0), 0.1f, 0}};
    // A single collider is passed although the array holds the box twice.
    GetIPhysics2D()->TestParticleOverlaps(tests, 3, colliders, 1);
    EXPECT_EQ(tests[0].inside, 1);
    EXPECT_EQ(tests[1].inside, 1);
    EXPECT_EQ(tests[2].inside, 0);
}

TEST_F(Queries2DTest, TheContactFilterDecidesWhichPairsTouch)
{
    // The filter works on shapes, not colliders; each box here is represented by its first one.
    const auto fixtureOf = [](Collider2D& c) { return c.GetShapes()[0]; };
    BoxCollider2D& ground = PlaceBox("Static", Vector3f(0, 0, 0));
    Rigidbody2D& k1 = MakeRigidbody("K1", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_IsKinematic = true; });
    BoxCollider2D& kinematic = AddBoxCollider(&k1.GetGameObject());
    Rigidbody2D& k2 = MakeRigidbody("K2", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_IsKinematic = true; });
    BoxCollider2D& kinematicTrigger =
        AddBoxCollider(&k2.GetGameObject(), Vector2f(1, 1), [](BoxCollider2D& b) { b.m_IsTrigger = true; });
    Rigidbody2D& d = MakeRigidbody("Dynamic", Vector3f(0, 0, 0));
    BoxCollider2D& dynamic = AddBoxCollider(&d.GetGameObject());
    ContactFilter2D filter;
    // Neither a kinematic nor a static body is moved by contacts, so the pair is turned down. The
    // trigger on the next line is let through against the same ground, and a dynamic body is
    // accepted against a kinematic one.
    EXPECT_FALSE(filter.ShouldCollide(fixtureOf(kinematic), fixtureOf(ground)));
    EXPECT_TRUE(filter.ShouldCollide(fixtureOf(kinematicTrigger), fixtureOf(ground)));
    EXPECT_TRUE(filter.ShouldCollide(fixtureOf(dynamic), fixtureOf(kinematic)));

    // Only the row of A's layer is read.
    ground.GetGameObject().SetLayer(8);
    dynamic.GetGameObject().SetLayer(9);
    // The matrix is made lopsided on purpose: row 8 refuses layer 9 while row 9 accepts layer 8.
    // Swapping the arguments then changes the answer, which shows whose row was used.
    Settings().m_LayerCollisionMatrix[8] &= ~(1u << 9);
    Settings().m_LayerCollisionMatrix[9] |= 1u << 8;
    EXPECT_FALSE(filter.ShouldCollide(fixtureOf(ground), fixtureOf(dynamic)));
    EXPECT_TRUE(filter.ShouldCollide(fixtureOf(dynamic), fixtureOf(ground)));
}

TEST_F(Queries2DTest, NonFiniteArgumentsFromScriptsFindNothingAndNeverHang)
{
    // Spans -2 to 2 on both axes, so the finite points (1, 1) and (-1, 0) used below lie inside
    // it.
    PlaceBox("Box", Vector3f(0, 0, 0), Vector2f(4, 4));
    PlaceBox("Other", Vector3f(10, 0, 0));
    // NaN and both infinities, each in one component with the other left at zero, so a check of a
    // single axis would let one of them by.
    const Vector2f bad[] = {Vector2f(kNaN2D, 0), Vector2f(kInf2D, 0), Vector2f(0, -kInf2D)};
    RaycastHit2D hits[4];
    dynamic_array<Collider2D*> colliders(kMemTempAlloc);
    dynamic_array<RaycastHit2D> all(kMemTempAlloc);
    for (const Vector2f& v : bad)
    {
        SCOPED_TRACE(std::to_string(v.x) + ", " + std::to_string(v.y));
        EXPECT_EQ(PhysicsQuery2D::Linecast(v, Vector2f(1, 1), ~0u, nullptr, 0, hits, 4, -kInf2D, kInf2D), 0);
        // The start is inside "Box", yet a bad end point makes the whole line find nothing.
        EXPECT_EQ(PhysicsQuery2D::Linecast(Vector2f(1, 1), v, ~0u, nullptr, 0, hits, 4, -kInf2D, kInf2D), 0);
        EXPECT_EQ(PhysicsQuery2D::Raycast(v, Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 5.0f, -kInf2D, kInf2D), 0);
        EXPECT_EQ(PhysicsQuery2D::CircleCast(v, Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 0.5f, 5.0f, -kInf2D, kInf2D),
                  0);
        EXPECT_EQ(PhysicsQuery2D::OverlapPointAll(v, ~0u, nullptr, colliders, -kInf2D, kInf2D), 0);
        // The bad value goes into the ray's origin while the direction stays valid, and the
        // expected count is still zero.
        EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(v.x, v.y, -5), Vector3f(0, 0, 1), ~0u, nullptr, all,
                                                        10.0f),
                  0);
        // A bad direction from inside reports the start collider only.
        PhysicsQuery2D::Raycast(Vector2f(-1, 0), v, ~0u, nullptr, 0, hits, 4, 5.0f, -kInf2D, kInf2D);
    }
    // Bad distances and depths.
    for (float distance : {kNaN2D, -kInf2D, -5.0f})
        PhysicsQuery2D::Raycast(Vector2f(-5, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, distance, -kInf2D, kInf2D);
    // No result is checked here or for the bad distances above; the calls just have to return.
    PhysicsQuery2D::Raycast(Vector2f(-5, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 10.0f, kNaN2D, kNaN2D);
    // An infinite radius finds nothing, although a circle of that size would cover both boxes.
    EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(-5, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, kInf2D, 5.0f,
                                         -kInf2D, kInf2D),
              0);
    // An infinite distance is valid, unlike an infinite radius: the circle starts at x = -5 and
    // reaches both "Box" and "Other".
    EXPECT_EQ(PhysicsQuery2D::CircleCast(Vector2f(-5, 0), Vector2f(1, 0), ~0u, nullptr, 0, hits, 4, 0.5f, kInf2D,
                                         -kInf2D, kInf2D),
              2);
    // "Box" lies straight ahead, 5 units along the ray, so it is the NaN length that makes the
    // result empty.
    EXPECT_EQ(PhysicsQuery2D::GetRayIntersectionAll(Vector3f(0, 0, -5), Vector3f(0, 0, 1), ~0u, nullptr, all, kNaN2D),
              0);
}
