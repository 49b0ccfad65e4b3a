/*
 * Exercises the scene-query interface on a live physics scene: nearest and all-hits ray casts,
 * trigger and layer filtering, mesh face indices, particle sweeps and particle trigger tests. Each
 * test first fills the scene with static shapes, mostly through AddBox, then calls the interface
 * that GetIRaycast returns and compares the results with positions or identities worked out from
 * the shapes. The fixture adds one collider class of its own before the base fixture sets up, so
 * that a sweep can meet a collider that refuses particles.
 */
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Modules/ModuleSlots.h"
#include "Runtime/Physics/PhysicsQuery.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <algorithm>
#include <cmath>
#include <set>

using namespace physics_test;
using namespace physx;

namespace
{
// A collider that asks for particle hits on it to be dropped.
class ParticleShyCollider : public TestCollider
{
public:
    // Used both to register the class and to produce an instance of it, so the two places have to
    // agree.
    static constexpr int32_t kClassID = 251;
    static inline ClassType s_ClassType;
    using TestCollider::TestCollider;
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The base type given here matches the C++ base class. Size and construct function must be
        // those of this class, because Object::Produce is later given nothing but the class ID.
        Object::RegisterClassType(kClassID, s_ClassType, &TestCollider::s_ClassType, "ParticleShyCollider",
                                  static_cast<int32_t>(sizeof(ParticleShyCollider)),
                                  &ConstructObjectOfClass<ParticleShyCollider>, false);
    }
    // Both answers are true, so the sweep test shows that such a collider is dropped, but not
    // which of the two answers caused it.
    bool IgnoresParticleHitsByShape() const override { return true; }
    bool IgnoresParticleHitsByBody() const override { return true; }
};

class QueriesTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // Handed over before the base SetUp, so that class registration done there can include it.
        RegisterClassCallbacks(ParticleShyCollider::kClassID, &ParticleShyCollider::RegisterClass, nullptr, nullptr,
                               nullptr);
        PhysicsTest::SetUp();
    }
    // A static box collider on its own game object.
    TestCollider& AddBox(const char* name, const Vector3f& at, float halfSize = 0.5f, bool trigger = false,
                         uint32_t layer = 0)
    {
        // The position is the centre of the box: at z 0 with the default half size it spans -0.5
        // to 0.5. The actor enters the scene without a shape and gets one through AddCollider.
        PxRigidStatic* actor = Physics().createRigidStatic(PxTransform(PxVec3(at.x, at.y, at.z)));
        Scene().addActor(*actor);
        return AddCollider(MakeGameObject(name), *actor, PxBoxGeometry(PxVec3(halfSize, halfSize, halfSize)), trigger,
                           layer);
    }
    // Dereferences the pointer unchecked, so the interface has to be in place; the first test
    // asserts that it is.
    static IRaycast& Raycasts() { return *GetIRaycast(); }
    static std::string HitName(const RaycastHit& hit)
    {
        // A hit without a collider gives an empty name, so it fails as a mismatch of names and not
        // as a crash.
        return hit.m_Collider != nullptr ? hit.m_Collider->GetGameObject().GetName() : "";
    }
    // Starts ten units before the origin, so a default box centred at z has its front face at
    // distance z + 9.5.
    static Ray AlongZ(float x = 0.0f) { return Ray{Vector3f(x, 0, -10), Vector3f(0, 0, 1)}; }
};

TEST_F(QueriesTest, ARayReportsTheNearestShapeButNotOneItStartsIn)
{
    ASSERT_NE(GetIRaycast(), nullptr);
    AddBox("Near", Vector3f(0, 0, 0));
    AddBox("Far", Vector3f(0, 0, 5));
    RaycastHit hit{};
    ASSERT_TRUE(Raycasts().Raycast(AlongZ(), ~0u, 0, hit, 100.0f));
    EXPECT_EQ(HitName(hit), "Near");
    // From z -10 to the front face at z -0.5 is 9.5. The normal points back along the ray.
    EXPECT_NEAR(hit.m_Distance, 9.5f, 1e-4f);
    EXPECT_NEAR(hit.m_Point.z, -0.5f, 1e-4f);
    EXPECT_NEAR(hit.m_Normal.z, -1.0f, 1e-4f);
    // A box has no triangle to name, hence -1; the mesh test below gets real indices.
    EXPECT_EQ(hit.m_FaceID, -1);
    EXPECT_EQ(Raycasts().GetHitGameObject(hit), &hit.m_Collider->GetGameObject());

    // From inside Near the first report is Far.
    ASSERT_TRUE(Raycasts().Raycast(Ray{Vector3f(0, 0, 0), Vector3f(0, 0, 1)}, ~0u, 0, hit, 100.0f));
    EXPECT_EQ(HitName(hit), "Far");
    // An unlimited distance is the largest float.
    EXPECT_TRUE(Raycasts().Raycast(Ray{Vector3f(0, 0, -1e6f), Vector3f(0, 0, 1)}, ~0u, 0, hit, INFINITY));
    // The front face is 9.5 away, so a limit of 9 ends the ray half a unit short of it.
    EXPECT_FALSE(Raycasts().Raycast(AlongZ(), ~0u, 0, hit, 9.0f));
}

TEST_F(QueriesTest, AllHitsCastReturnsEveryBoxAlongTheRay)
{
    AddBox("A", Vector3f(0, 0, 0));
    AddBox("B", Vector3f(0, 0, 3));
    AddBox("C", Vector3f(0, 0, 6));
    // At the depth of B but five units off the ray, so it must be missing from the result.
    AddBox("Aside", Vector3f(5, 0, 3));
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    Raycasts().RaycastAll(AlongZ(), ~0u, 0, hits, 100.0f);
    ASSERT_EQ(hits.size(), 3u);
    // A set, because the order of hits is not tested here. Together with the size check it also
    // rules out one box being reported twice.
    std::set<std::string> names;
    for (const RaycastHit& hit : hits)
        names.insert(HitName(hit));
    EXPECT_EQ(names, (std::set<std::string>{"A", "B", "C"}));
    // Appended, the manager's own array as the kit reported it.
    Raycasts().RaycastAll(AlongZ(), ~0u, 0, hits, 100.0f);
    // The second cast adds its three hits behind the first three. A caller that reuses an array
    // for a new query must clear it first.
    EXPECT_EQ(hits.size(), 6u);
    const dynamic_array<RaycastHit>& own = Manager().RaycastAll(AlongZ(), ~0u, 0, 100.0f);
    ASSERT_EQ(own.size(), 3u);
    // Compared index by index, so both calls must list the hits of an unchanged scene in the same
    // order.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(own[i].m_Collider, hits[i].m_Collider);
}

TEST_F(QueriesTest, TriggerSettingAndLayerMaskDecideWhatIsHit)
{
    AddBox("Trigger", Vector3f(0, 0, 0), 0.5f, true);
    // Layer 31 is the top bit of the mask: 0x80000000 lets it through, while 0x7FFFFFFF allows
    // every layer but this one.
    AddBox("Layer31", Vector3f(3, 0, 0), 0.5f, false, 31);
    struct Case
    {
        // 0 aims at the trigger box, 3 at the solid one.
        float x;
        uint32_t mask;
        // 0 follows the manager's setting, 1 leaves triggers out and 2 hits them, the last two
        // whatever the setting says.
        int32_t trigger;
        bool settingHitsTriggers;
        bool hit;
    };
    // The fifth row shows that the filters add up: trigger value 2 would accept the box, but a
    // mask of 0 allows no layer. The sixth shows that a solid box is hit even when the setting
    // leaves triggers out.
    const Case cases[] = {
        {0, ~0u, 0, false, false}, {0, ~0u, 0, true, true},   {0, ~0u, 2, false, true},
        {0, ~0u, 1, true, false},  {0, 0u, 2, true, false},   {3, ~0u, 0, false, true},
        {3, 0x7FFFFFFFu, 0, false, false}, {3, 0x80000000u, 0, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << " " << c.mask << " " << c.trigger << " " << c.settingHitsTriggers);
        // The setting is state of the manager that outlives a cast, so each row sets it anew
        // before its own cast.
        Manager().SetQueriesHitTriggers(c.settingHitsTriggers);
        RaycastHit hit{};
        EXPECT_EQ(Raycasts().Raycast(AlongZ(c.x), c.mask, c.trigger, hit, 100.0f), c.hit);
    }
}

TEST_F(QueriesTest, TriangleMeshHitsNameTheSourceTriangle)
{
    // Two triangles facing -z; the second is the one at x > 0.
    const PxVec3 points[] = {{-2, -1, 0}, {0, -1, 0}, {-2, 1, 0}, {0, -1, 0}, {2, -1, 0}, {2, 1, 0}};
    // The winding decides the facing. For the first triangle the edges (0, 2, 0) and (2, 0, 0)
    // have the cross product (0, 0, -4), which points at the rays coming from z -5.
    const uint16_t triangles[] = {0, 2, 1, 3, 5, 4};
    PxTriangleMeshDesc desc;
    desc.points = {6, sizeof(PxVec3), points};
    desc.triangles = {2, 3 * sizeof(uint16_t), triangles};
    // Has to match the uint16_t indices; without the flag PhysX reads them as 32-bit values.
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    struct Sink : PxOutputStream
    {
        dynamic_array<uint8_t>* out;
        // The data may come in several pieces, so each is appended to the last. Returning the full
        // count reports the whole piece as written.
        PxU32 write(const void* src, PxU32 count) override
        {
            out->insert(out->end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + count);
            return count;
        }
    } sink;
    sink.out = &bytes;
    ASSERT_TRUE(GetPhysicsKitObjects().cooking->cookTriangleMesh(desc, sink));
    struct Source : PxInputStream
    {
        const dynamic_array<uint8_t>* in;
        size_t at = 0;
        PxU32 read(void* dest, PxU32 count) override
        {
            // Clamped to what is left: a request for 16 bytes with 10 remaining copies and reports
            // 10, and at the end 0.
            const size_t n = std::min<size_t>(count, in->size() - at);
            std::memcpy(dest, in->data() + at, n);
            at += n;
            return static_cast<PxU32>(n);
        }
    } source;
    source.in = &bytes;
    PxTriangleMesh* mesh = Physics().createTriangleMesh(source);
    ASSERT_NE(mesh, nullptr);
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform());
    Scene().addActor(*actor);
    AddCollider(MakeGameObject("Ground"), *actor, PxTriangleMeshGeometry(mesh), false);

    RaycastHit hit{};
    // At x 1 the slanted edge of the second triangle is at y 0, so y -0.5 lies inside it. The ray
    // at x -1 meets the first triangle in the same way.
    ASSERT_TRUE(Raycasts().Raycast(Ray{Vector3f(1, -0.5f, -5), Vector3f(0, 0, 1)}, ~0u, 0, hit, 100.0f));
    // PhysX may reorder triangles while cooking, so its internal index need not be the source one.
    // The hit must carry the position in the list above.
    EXPECT_EQ(hit.m_FaceID, 1);
    ASSERT_TRUE(Raycasts().Raycast(Ray{Vector3f(-1, -0.5f, -5), Vector3f(0, 0, 1)}, ~0u, 0, hit, 100.0f));
    EXPECT_EQ(hit.m_FaceID, 0);
}

TEST_F(QueriesTest, ParticleSweepsFindTheNearestSurfaceAmongTheCandidates)
{
    TestCollider& near = AddBox("Near", Vector3f(0, 0, 0));
    AddBox("Far", Vector3f(0, 0, 3));
    // A shape without a collider and a collider that refuses particles.
    PxRigidStatic* bare = Physics().createRigidStatic(PxTransform(PxVec3(5, 0, 0)));
    // Created directly on the actor, so the sweep can meet the shape in the scene but has no
    // collider to report for it.
    bare->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), KitMaterial());
    Scene().addActor(*bare);
    PxRigidStatic* shyActor = Physics().createRigidStatic(PxTransform(PxVec3(-5, 0, 0)));
    Scene().addActor(*shyActor);
    // The cast relies on the class ID belonging to ParticleShyCollider, as registered by the
    // fixture.
    auto* shy = static_cast<ParticleShyCollider*>(Object::Produce(ParticleShyCollider::kClassID));
    MakeGameObject("Shy")->AddComponentInternal(shy);
    shy->AttachShape(shyActor->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), KitMaterial()));

    dynamic_array<ParticleRay> rays(kMemTempAlloc);
    rays.push_back({0, Vector3f(0, 0, -5), Vector3f(0, 0, 5), 0.1f});   // through both: Near wins
    rays.push_back({0, Vector3f(2, 2, 2), Vector3f(2, 2, 2), 0.1f});    // zero length
    rays.push_back({0, Vector3f(5, 0, -5), Vector3f(5, 0, 5), 0.1f});   // the bare shape only
    rays.push_back({0, Vector3f(0, 0.2f, 0), Vector3f(0, 0.2f, 0.1f), 0.1f}); // starts inside Near
    rays.push_back({0, Vector3f(-5, 0, -5), Vector3f(-5, 0, 5), 0.1f}); // the refusing collider only
    // Room for one hit per ray. Hits are packed from the front, so this sweep fills two of the
    // five places.
    std::vector<ParticleRayHit> hits(rays.size());
    const int32_t written = Raycasts().SweepParticles(rays, hits.data(), ~0u, true, 16, 0, true);
    // Rays 0 and 3 count. Zero length, a shape without a collider and a refusing collider give no
    // hit.
    ASSERT_EQ(written, 2);
    EXPECT_EQ(hits[0].slotIndex, 0);
    EXPECT_EQ(hits[0].colliderInstanceID, near.GetInstanceID());
    // With a static actor behind the collider, the body ID is the collider's own ID.
    EXPECT_EQ(hits[0].bodyInstanceID, near.GetInstanceID());
    EXPECT_NEAR(hits[0].point.z, -0.5f, 1e-3f); // the kit's contact point
    // The slot is the ray's place in the array, not its first field, which is 0 in all five.
    EXPECT_EQ(hits[1].slotIndex, 3);
    EXPECT_EQ(hits[1].colliderInstanceID, near.GetInstanceID());
    // Pushed back towards the centre it started at.
    const float length = std::sqrt(Dot(hits[1].normal, hits[1].normal));
    EXPECT_NEAR(length, 1.0f, 1e-4f);
    // For a start inside a shape the point is the start moved by 0.1, the ray's last field,
    // against the normal.
    const Vector3f expectedPoint = Vector3f(0, 0.2f, 0) - hits[1].normal * 0.1f;
    EXPECT_NEAR(hits[1].point.y, expectedPoint.y, 1e-5f);

    // Without the interior flag the inside start does not count.
    EXPECT_EQ(Raycasts().SweepParticles(rays, hits.data(), ~0u, true, 16, 0, false), 1);
    // A mask without layer 0 leaves no candidates.
    EXPECT_EQ(Raycasts().SweepParticles(rays, hits.data(), 0u, true, 16, 0, true), 0);
}

TEST_F(QueriesTest, ParticleTriggerTestsSeeOverlapsEvenWithoutMovement)
{
    TestCollider& box = AddBox("Zone", Vector3f(0, 0, 0), 1.0f, true);
    // None of the tests comes near this box; it covers a listed collider that has nothing to do.
    TestCollider& away = AddBox("Away", Vector3f(50, 0, 0), 1.0f, true);
    PxRigidStatic* ballActor = Physics().createRigidStatic(PxTransform(PxVec3(20, 0, 0)));
    Scene().addActor(*ballActor);
    TestCollider& ball = AddCollider(MakeGameObject("Ball"), *ballActor, PxSphereGeometry(1.0f), true);
    dynamic_array<ParticleTriggerTest> tests(kMemTempAlloc);
    tests.push_back({0, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 0.1f, 0});    // still, inside
    tests.push_back({1, Vector3f(-5, 0, 0), Vector3f(5, 0, 0), 0.1f, 0});   // crosses
    tests.push_back({2, Vector3f(0, 5, 0), Vector3f(0, 6, 0), 0.1f, 1});    // far off: keeps its flag
    // Inside the ball's bounds but off the ball: tested, and cleared.
    tests.push_back({3, Vector3f(20.9f, 0.9f, 0), Vector3f(20.9f, 0.9f, 0.1f), 0.05f, 1});
    Collider* const colliders[] = {&box, &away, &ball};
    Raycasts().TestParticleTriggers(tests, colliders, 3);
    EXPECT_EQ(tests[0].inside, 1);
    EXPECT_EQ(tests[1].inside, 1);
    // Goes in as 1 and comes out as 1: a test out of reach of the listed colliders is not written
    // to. Callers that want a fresh answer must reset the flag themselves.
    EXPECT_EQ(tests[2].inside, 1);
    // Offsets of 0.9 and 0.9 put the point about 1.27 from the ball's centre, more than 1 + 0.05,
    // though within its bounds of 1 on each axis.
    EXPECT_EQ(tests[3].inside, 0);

    // An inactive game object's collider is no candidate.
    tests[0].inside = 0;
    // Without this box test 0 is out of reach of the other two and keeps its flag, which is why
    // the flag was set to 0 just before.
    box.GetGameObject().Deactivate(kNormalDeactivate);
    Raycasts().TestParticleTriggers(tests, colliders, 3);
    EXPECT_EQ(tests[0].inside, 0);
}
} // namespace
