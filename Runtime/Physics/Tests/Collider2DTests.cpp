/*
 * Exercises the 2D box collider against live physics library fixtures: its stored form, the repair
 * of bad values, and when its fixtures are built, moved, kept or dropped. Several tests write
 * m_Size or m_Offset directly, which leaves the existing fixture alone, and then trigger an event:
 * a fixture with the new size proves a rebuild, one with the old size proves there was none.
 * Results are read back from the library through the fixture's bounds, corners and owning body.
 * That body is either the one of a rigid body on or above the collider's object, or the shared
 * ground body.
 */
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/AwakeQueue.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <algorithm>
#include <cmath>
#include <limits>

using namespace physics_test;

namespace
{
// A renderer whose bounds the test sets; it joins no renderer scene.
class BoundsRenderer2D : public Renderer
{
public:
    using Super = Renderer;
    // The id has to be free in the class registry, since RegisterClass enters the type under it
    // and Object::Produce looks it up by the same number.
    static constexpr int32_t kClassID = 247;
    static inline ClassType s_ClassType;

    BoundsRenderer2D(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererMesh, label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The parent type passed below is Renderer's, so Renderer has to be registered first. The
        // null test keeps it from being registered a second time when it is already there.
        if (Object::GetClassType(Renderer::kClassID) == nullptr)
            Renderer::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Renderer::s_ClassType, "BoundsRenderer2D",
                                  static_cast<int32_t>(sizeof(BoundsRenderer2D)),
                                  &ConstructObjectOfClass<BoundsRenderer2D>, false);
    }
    // The bounds as given, in the space of the world matrix given.
    void Place(const AABB& local, const Matrix4x4f& world)
    {
        m_RendererData.localAABB = local;
        m_RendererData.worldMatrix = world;
        // With both flags cleared, the values just set are taken as they are. The matrix can then
        // differ from the game object's own transform, which the bounds-fitting test depends on.
        m_RendererData.transformDirty = false;
        m_RendererData.boundsDirty = false;
    }
};

class Collider2DTest : public Physics2DTest
{
protected:
    void SetUp() override
    {
        // Registered before the base set-up, so the class is already known by the time that set-up
        // runs and the tests can produce it by id.
        RegisterClassCallbacks(BoundsRenderer2D::kClassID, &BoundsRenderer2D::RegisterClass, nullptr, nullptr,
                               nullptr);
        Physics2DTest::SetUp();
    }
};

// An older box: the offset stored as its centre.
struct BoxCollider2DStoredV1
{
    // Names the real collider class, so that the tree built from this struct describes an object
    // of the type that will read it.
    static const char* GetTypeString() { return "BoxCollider2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The current layout is version 2, as the stored-layout test checks. Writing 1 here is
        // what makes the reader treat the data as old.
        transfer.SetVersion(1);
        transfer.Transfer(center, "m_Center");
        transfer.Transfer(size, "m_Size");
    }
    Vector2f center;
    // Differs from the default size of 1 by 1, so a size of 2 by 2 after reading must have come
    // from the stored data.
    Vector2f size = Vector2f(2, 2);
};

b2Fixture& OnlyFixture(const Collider2D& collider)
{
    // EXPECT and not ASSERT, because ASSERT returns early without a value and so needs a void
    // function. The check therefore reports and goes on: the collider must have a fixture for the
    // index below to be valid.
    EXPECT_EQ(collider.GetShapes().size(), 1u);
    return *collider.GetShapes()[0];
}

// The width of the fixture's box. The library reuses a destroyed fixture's
// memory, so a rebuild shows in a size changed behind the collider's back,
// not in the fixture's address.
float FixtureWidth(const Collider2D& collider)
{
    // The library grows a polygon's bounds by its radius on each side, and 0.01 is that radius
    // here. A box of width 1 has bounds 1.02 wide, and taking off 0.02 gives 1 again. This holds
    // for unrotated boxes; a turned one has wider bounds.
    const b2AABB bounds = collider.GetShapes()[0]->GetAABB(0);
    return bounds.upperBound.x - bounds.lowerBound.x - 2 * 0.01f;
}

// Compares the corners without regard to order, since the library may start its hull at a
// different vertex. Equal counts plus a match for each expected corner make the two sets agree
// when the expected corners are distinct.
void ExpectCorners(const std::vector<b2Vec2>& corners, std::vector<b2Vec2> expected)
{
    // A mismatch leaves this helper but not the calling test.
    ASSERT_EQ(corners.size(), expected.size());
    for (const b2Vec2& e : expected)
    {
        bool found = false;
        for (const b2Vec2& c : corners)
            found |= std::fabs(c.x - e.x) < 1e-4f && std::fabs(c.y - e.y) < 1e-4f;
        EXPECT_TRUE(found) << e.x << ", " << e.y;
    }
}
} // namespace

TEST_F(Collider2DTest, TheBoxIsStoredInItsLayoutAndReadBackByEveryReader)
{
    BoxCollider2D& box = MakeStaticBox("Stored", Vector3f(0, 0, 0));
    tools::ByteWriter tail;
    // Align4 pads after the flags: the first byte takes four bytes by itself, while the two
    // neighbouring flag bytes share four. The last four floats are the default offset (0, 0) and
    // size (1, 1).
    tail.U8(1).Align4().F32(1.0f).PPtr(0, 0).U8(0).U8(0).Align4().F32(0).F32(0).F32(1).F32(1);
    const std::vector<uint8_t> bytes = StoreObject(box).Bytes();
    // The 12 bytes ahead of the tail count towards the length, but their content is not compared.
    ASSERT_EQ(bytes.size(), 12u + tail.Size());
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - static_cast<long>(tail.Size()), bytes.end()), tail.Bytes());

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(box);
    EXPECT_EQ(tree->Root()->m_Version, 2);
    EXPECT_STREQ(FindChild(tree->Root(), "m_Material").Type(), "PPtr<PhysicsMaterial2D>");
    for (const char* name : {"m_Offset", "m_Size"})
    {
        // Masked, so other bits in the flag word may be set without failing the test.
        EXPECT_EQ(FindChild(tree->Root(), name)->m_MetaFlag & 0x200000u, 0x200000u) << name;
        ExpectChildFields(FindChild(tree->Root(), name), {{"x", "float"}, {"y", "float"}});
    }

    // Each value differs from its default, so a field that a reader skips is noticed. They are
    // also exact in binary, which allows the plain equality checks below.
    box.m_Density = 2.5f;
    box.m_IsTrigger = true;
    box.m_UsedByEffector = true;
    box.m_Offset = Vector2f(0.25f, -3.0f);
    box.m_Size = Vector2f(4.0f, 0.5f);
    // Way 0 reads the bytes directly, way 1 writes and reads them with swapped byte order, and way
    // 2 reads them through the type tree, matching fields by description.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        auto* copy = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
        // The same flags have to go to the write and to the read, otherwise the reader would take
        // the numbers in the wrong byte order.
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(box, flags);
        // The direct readers must also consume exactly the bytes written. A field missing from one
        // side could otherwise go unnoticed when it comes last.
        if (way == 2)
            ReadObjectConverting(*copy, *BuildObjectTree(box), stored);
        else
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->m_Density, 2.5f);
        EXPECT_TRUE(copy->m_IsTrigger && copy->m_UsedByEffector);
        EXPECT_EQ(copy->m_Offset, Vector2f(0.25f, -3.0f));
        EXPECT_EQ(copy->m_Size, Vector2f(4.0f, 0.5f));
        DestroySingleObject(copy);
    }
}

// The first half feeds version 1 data through the converting reader, the second writes bad values
// into the fields and calls CheckConsistency itself.
TEST_F(Collider2DTest, AnOldCentreBecomesTheOffsetAndTheClampsRepairWhatWasRead)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct
    {
        Vector2f center;
        // What the offset must be after reading. One component that is not finite clears the whole
        // vector: (inf, 1) becomes (0, 0), not (0, 1).
        Vector2f offset;
    } centres[] = {{Vector2f(3, 4), Vector2f(3, 4)}, {Vector2f(inf, 1), Vector2f(0, 0)}, {Vector2f(1, nan), Vector2f(0, 0)}};
    for (const auto& c : centres)
    {
        auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
        box->ResetToDefaults();
        BoxCollider2DStoredV1 stored{c.center};
        // The bytes and the tree below come from the same struct under the same root name, so the
        // tree describes exactly what was written.
        const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(stored, "Base");
        ReadObjectConverting(*box, tree, bytes);
        EXPECT_EQ(box->m_Offset, c.offset) << c.center.x << ", " << c.center.y;
        EXPECT_EQ(box->m_Size, Vector2f(2, 2));
        DestroySingleObject(box);
    }

    // The members ending in 2 are the expected results. Density is held between 0 and 1e6, with
    // NaN going to 0. A size component that is merely too small is raised alone, so (0.00001, 5)
    // becomes (1e-4, 5), whereas an infinite one puts the whole size back to (1, 1).
    const struct
    {
        float density;
        Vector2f offset;
        Vector2f size;
        float density2;
        Vector2f offset2;
        Vector2f size2;
    } clamps[] = {
        {-1.0f, Vector2f(nan, 0), Vector2f(0, 0), 0.0f, Vector2f(0, 0), Vector2f(1e-4f, 1e-4f)},
        {2e6f, Vector2f(1, inf), Vector2f(inf, 2), 1e6f, Vector2f(0, 0), Vector2f(1, 1)},
        {nan, Vector2f(1, 2), Vector2f(0.00001f, 5), 0.0f, Vector2f(1, 2), Vector2f(1e-4f, 5)},
    };
    for (const auto& c : clamps)
    {
        auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
        // Written straight to the fields, so that the bad values reach CheckConsistency unchanged
        // by any setter.
        box->m_Density = c.density;
        box->m_Offset = c.offset;
        box->m_Size = c.size;
        box->CheckConsistency();
        EXPECT_EQ(box->m_Density, c.density2);
        EXPECT_EQ(box->m_Offset, c.offset2);
        EXPECT_EQ(box->m_Size, c.size2);
        DestroySingleObject(box);
    }
}

TEST_F(Collider2DTest, ABoxOnTheGroundBodyTakesTheDefaultsAndItsPlace)
{
    // The centre (3, 1) with half sizes 1 and 2 gives x from 2 to 4 and y from -1 to 3, the
    // corners expected further down.
    BoxCollider2D& box = MakeStaticBox("Ground", Vector3f(3, 1, 0), Vector2f(2, 4));
    b2Fixture& fixture = OnlyFixture(box);
    EXPECT_EQ(fixture.GetBody(), GetPhysics2DGroundBody());
    // The pointer back to the collider is what allows a fixture met in the library to be traced to
    // its component.
    EXPECT_EQ(fixture.GetUserData().pointer, reinterpret_cast<uintptr_t>(&box));
    EXPECT_EQ(box.GetAttachedRigidbody(false), nullptr);
    EXPECT_FLOAT_EQ(fixture.GetFriction(), 0.4f);
    EXPECT_EQ(fixture.GetRestitution(), 0.0f);
    EXPECT_EQ(fixture.GetDensity(), 1.0f);
    EXPECT_FALSE(fixture.IsSensor());
    EXPECT_EQ(fixture.GetFilterData().categoryBits, 1u);
    EXPECT_EQ(fixture.GetFilterData().maskBits, 0xFFFFu);
    // The radius comes from the physics settings and not from the library's own constant.
    EXPECT_FLOAT_EQ(fixture.GetShape()->m_radius, Settings().m_MinPenetrationForPenalty);
    ExpectCorners(WorldCorners(fixture), {b2Vec2(2, -1), b2Vec2(4, -1), b2Vec2(4, 3), b2Vec2(2, 3)});
    // Both points have y = 2.5, inside the range -1 to 3. They differ in x alone: 3.5 lies within
    // 2 to 4, while 4.5 does not.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(3.5f, 2.5f)));
    EXPECT_FALSE(box.OverlapPoint(Vector2f(4.5f, 2.5f)));

    // Moving it rebuilds at the new place on the ground body.
    box.GetGameObject().QueryTransform()->SetPosition(Vector3f(-3, 0, 0));
    // The ground body does not follow the object, so the new place has to go into the fixture's
    // vertices: -3 plus or minus 1 in x, 0 plus or minus 2 in y.
    ExpectCorners(WorldCorners(OnlyFixture(box)), {b2Vec2(-4, -2), b2Vec2(-2, -2), b2Vec2(-2, 2), b2Vec2(-4, 2)});
}

TEST_F(Collider2DTest, DensityFollowsAutoMassAndMovingTheBodysOwnObjectKeepsTheFixture)
{
    for (bool autoMass : {false, true})
    {
        void (*useAutoMass)(Rigidbody2D&) = [](Rigidbody2D& b) { b.m_UseAutoMass = true; };
        Rigidbody2D& body = MakeRigidbody("Body", Vector3f(1, 2, 0), autoMass ? useAutoMass : nullptr);
        // The collider gets a density of 3, which should matter in the auto mass round and be
        // ignored in the other.
        BoxCollider2D& box = AddBoxCollider(&body.GetGameObject(), Vector2f(2, 2),
                                            [](BoxCollider2D& b) { b.m_Density = 3.0f; });
        b2Fixture& fixture = OnlyFixture(box);
        EXPECT_EQ(fixture.GetBody(), body.GetBody());
        EXPECT_EQ(box.GetAttachedRigidbody(false), &body);
        // Without auto mass the fixture is built with density 1, whatever m_Density says.
        EXPECT_EQ(fixture.GetDensity(), autoMass ? 3.0f : 1.0f);
        // With auto mass the 2 by 2 box weighs area 4 times density 3, which is 12. Without it the
        // body keeps its own mass of 1, although the fixture's density of 1 would come to 4.
        EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), autoMass ? 12.0f : 1.0f);
        // Fixtures sit in the body's frame: the matrix carries no translation.
        ExpectCorners(WorldCorners(fixture), {b2Vec2(0, 1), b2Vec2(2, 1), b2Vec2(2, 3), b2Vec2(0, 3)});
        // The new size is left unapplied on purpose. Moving the object moves the body, which
        // carries its fixture along, so the width stays 2; a rebuild would make it 3.
        box.m_Size = Vector2f(3, 3);
        box.GetGameObject().QueryTransform()->SetPosition(Vector3f(5, 5, 0));
        EXPECT_NEAR(FixtureWidth(box), 2.0f, 1e-3f);
    }
}

TEST_F(Collider2DTest, DegenerateBoxesBuildNoFixture)
{
    // A zero size reads back as 1e-4, which the pre-check refuses.
    BoxCollider2D& tiny = MakeStaticBox("Tiny", Vector3f(0, 0, 0), Vector2f(0, 0));
    tiny.CheckConsistency();
    // The field itself is corrected, so a later save would hold 1e-4 and not zero.
    EXPECT_EQ(tiny.m_Size, Vector2f(1e-4f, 1e-4f));
    tiny.RecreateShapes(true);
    EXPECT_TRUE(tiny.GetShapes().empty());

    GameObject* flat = MakeGameObject("Flat");
    // A zero y scale flattens a box whose own size is fine, so the check has to see the scaled
    // corners.
    flat->QueryTransform()->SetLocalScale(Vector3f(1, 0, 1));
    EXPECT_TRUE(AddBoxCollider(flat).GetShapes().empty());

    // SetSize raises each component to 1e-4.
    BoxCollider2D& thin = MakeStaticBox("Thin", Vector3f(0, 0, 0));
    thin.SetSize(Vector2f(0.00001f, 5));
    EXPECT_EQ(thin.m_Size, Vector2f(1e-4f, 5));
    EXPECT_TRUE(thin.GetShapes().empty());
}

TEST_F(Collider2DTest, SmallOffsetAndSizeChangesDoNotRebuild)
{
    BoxCollider2D& box = MakeStaticBox("Box", Vector3f(0, 0, 0));
    // Makes a rebuild visible: if the tiny offset change below caused one, the width would go from
    // 1 to 3.
    box.m_Size = Vector2f(3, 3);
    box.SetOffset(Vector2f(0.000005f, 0));
    // A change too small to act on is not stored either, so field and fixture cannot drift apart
    // through many tiny steps.
    EXPECT_EQ(box.m_Offset, Vector2f(0, 0));
    EXPECT_NEAR(FixtureWidth(box), 1.0f, 1e-3f);
    box.m_Size = Vector2f(1, 1);
    // The same trick with the roles swapped. The offset is changed unseen and the size by
    // 0.000005, so a rebuild would show as corners centred on x = 2.
    box.m_Offset = Vector2f(2, 0);
    box.SetSize(Vector2f(1.000005f, 1));
    EXPECT_EQ(box.m_Size, Vector2f(1, 1));
    ExpectCorners(WorldCorners(OnlyFixture(box)),
                  {b2Vec2(-0.5f, -0.5f), b2Vec2(0.5f, -0.5f), b2Vec2(0.5f, 0.5f), b2Vec2(-0.5f, 0.5f)});
    // SetOffset compares with the field's present value, so it is put back to zero to make the
    // step to (1, 0) start from where the fixture really is.
    box.m_Offset = Vector2f(0, 0);
    box.SetOffset(Vector2f(1, 0));
    EXPECT_EQ(box.m_Offset, Vector2f(1, 0));
    ExpectCorners(WorldCorners(OnlyFixture(box)),
                  {b2Vec2(0.5f, -0.5f), b2Vec2(1.5f, -0.5f), b2Vec2(1.5f, 0.5f), b2Vec2(0.5f, 0.5f)});

    // A polygon outline fits the box.
    std::vector<dynamic_array<Vector2f>> paths(2, dynamic_array<Vector2f>(kMemTempAlloc));
    for (Vector2f p : {Vector2f(-1, 0), Vector2f(3, 1)})
        paths[0].push_back(p);
    // A single point is no polygon, yet it still counts for the fit. Over both paths x runs from
    // -1 to 3 and y from 0 to 5, which gives centre (1, 2.5) and size (4, 5).
    paths[1].push_back(Vector2f(0, 5));
    MessageData data;
    // The message carries a bare pointer to the local vector, which has to stay alive until
    // SendMessage returns.
    data.SetPointer(&paths, kMessageParamPolygon2D);
    box.GetGameObject().SendMessage(kOnSetPolygon2D, data);
    EXPECT_EQ(box.m_Offset, Vector2f(1, 2.5f));
    EXPECT_EQ(box.m_Size, Vector2f(4, 5));
}

TEST_F(Collider2DTest, ReparentingUnderARigidBodyMovesTheFixturesThere)
{
    Rigidbody2D& body = MakeRigidbody("Parent", Vector3f(10, 0, 0));
    // A quaternion holds half the angle: a quarter of pi here is a turn of 90 degrees about z. A
    // fixture built without undoing the body's rotation would end up in the wrong place.
    body.GetGameObject().QueryTransform()->SetRotation(Quaternionf(0, 0, std::sin(0.25f * 3.14159265f),
                                                                   std::cos(0.25f * 3.14159265f)));
    BoxCollider2D& box = MakeStaticBox("Child", Vector3f(10, 2, 0));
    ASSERT_EQ(OnlyFixture(box).GetBody(), GetPhysics2DGroundBody());
    // The box keeps its world place at (10, 2). Seen from the body at (10, 0), turned by 90
    // degrees, that is (2, 0), and the fixture's vertices have to be worked out anew in that
    // frame.
    box.GetGameObject().QueryTransform()->SetParent(body.GetGameObject().QueryTransform());
    b2Fixture& moved = OnlyFixture(box);
    EXPECT_EQ(moved.GetBody(), body.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(false), &body);
    // The world corners stay where the box was.
    ExpectCorners(WorldCorners(moved),
                  {b2Vec2(9.5f, 1.5f), b2Vec2(10.5f, 1.5f), b2Vec2(10.5f, 2.5f), b2Vec2(9.5f, 2.5f)});
    // Removing the rigid body sends the fixtures back to the ground body.
    DestroySingleObject(&body);
    EXPECT_EQ(OnlyFixture(box).GetBody(), GetPhysics2DGroundBody());
}

TEST_F(Collider2DTest, DisabledAndInactiveCollidersHaveNoFixtures)
{
    BoxCollider2D& box = MakeStaticBox("Box", Vector3f(0, 0, 0));
    box.SetEnabled(false);
    EXPECT_TRUE(box.GetShapes().empty());
    // Even a direct request to rebuild must respect the disabled state.
    box.RecreateShapes(true);
    EXPECT_TRUE(box.GetShapes().empty());
    box.SetEnabled(true);
    EXPECT_EQ(box.GetShapes().size(), 1u);
    box.GetGameObject().SetActive(false);
    EXPECT_TRUE(box.GetShapes().empty());
    // Asks the library itself: the fixture must be gone from the body, not just forgotten by the
    // collider.
    EXPECT_EQ(GetPhysics2DGroundBody()->GetFixtureList(), nullptr);
    box.GetGameObject().SetActive(true);
    EXPECT_EQ(box.GetShapes().size(), 1u);
}

TEST_F(Collider2DTest, TheKinematicSwitchRebuildsAndTheManagersWriteBackDoesNot)
{
    Rigidbody2D& body = MakeRigidbody("Body", Vector3f(0, 5, 0));
    BoxCollider2D& box = AddBoxCollider(&body.GetGameObject());
    // The write-back moves the transform with the collider's messages off.
    box.m_Size = Vector2f(2, 2);
    // Gravity pulls the body down from y = 5, and the manager then copies the new pose to the
    // transform. The fall is straight down, so the fixture's bounds keep their width and can still
    // tell a rebuild.
    Step();
    EXPECT_LT(body.GetGameObject().QueryTransform()->GetPosition().y, 5.0f);
    EXPECT_NEAR(FixtureWidth(box), 1.0f, 1e-3f);
    // The step must leave the message switched on again, or later moves made by hand would not
    // reach the collider.
    EXPECT_TRUE(GameObject::GetMessageHandlers().HasMessageCallback(BoxCollider2D::kClassID,
                                                                    kOnTransformChanged.messageID));
    Manager2D().SetColliderTransformChangeMessages(false);
    EXPECT_FALSE(GameObject::GetMessageHandlers().HasMessageCallback(BoxCollider2D::kClassID,
                                                                     kOnTransformChanged.messageID));
    // The handler table is shared by all game objects, so the callback is put back before the test
    // goes on.
    Manager2D().SetColliderTransformChangeMessages(true);

    dynamic_array<Collider2D*> attached(kMemTempAlloc);
    EXPECT_EQ(body.GetAttachedColliders(attached), 1);
    EXPECT_EQ(attached[0], &box);
    // Left unapplied until the kinematic switch, whose rebuild then shows as a width of 3.
    box.m_Size = Vector2f(3, 3);
    body.SetIsKinematic(true);
    EXPECT_EQ(OnlyFixture(box).GetBody(), body.GetBody());
    EXPECT_NEAR(FixtureWidth(box), 3.0f, 1e-3f);
}

TEST_F(Collider2DTest, ValidatePolygonAnswersAsTheLibraryWould)
{
    // Points closer than a small weld distance are merged before the count and the area are
    // judged. The rows pin it from both sides: points about 0.0014 apart merge, while points 0.003
    // apart stay separate. The row with too little area encloses 0.01 x 0.00002 / 2, about 1e-7,
    // which is below the float epsilon of about 1.2e-7.
    const struct
    {
        std::vector<Vector2f> points;
        bool valid;
        const char* what;
    } cases[] = {
        {{Vector2f(0, 0), Vector2f(1, 0)}, false, "two points"},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0, 1)}, true, "triangle"},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(2, 0)}, false, "collinear"},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(0.001f, 0.001f), Vector2f(0, 1)}, true, "welded point dropped"},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(1.001f, 0)}, false, "weld leaves two"},
        {{Vector2f(0, 0), Vector2f(1e-4f, 0), Vector2f(1e-4f, 1e-4f), Vector2f(0, 1e-4f)}, false, "welded box"},
        {{Vector2f(0, 0), Vector2f(0.003f, 0), Vector2f(0.003f, 0.003f), Vector2f(0, 0.003f)}, true, "small box"},
        {{Vector2f(0, 0), Vector2f(1000, 0), Vector2f(1000, 0.003f), Vector2f(0, 0.003f)}, true, "long thin box"},
        {{Vector2f(0, 0), Vector2f(0.01f, 0), Vector2f(0.005f, 2e-5f)}, false, "area too small"},
        {{Vector2f(0, 0), Vector2f(1, 0), Vector2f(std::numeric_limits<float>::infinity(), 1)}, false, "infinite"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidatePolygon2D(c.points.data(), static_cast<int32_t>(c.points.size())), c.valid) << c.what;
    // Nine points 40 degrees apart on the unit circle. They are convex and well separated, so the
    // count alone decides: eight is the most the library takes in one polygon.
    Vector2f nine[9];
    for (int i = 0; i < 9; ++i)
        nine[i] = Vector2f(std::cos(i * 0.6981317f), std::sin(i * 0.6981317f));
    EXPECT_TRUE(ValidatePolygon2D(nine, 8));
    EXPECT_FALSE(ValidatePolygon2D(nine, 9));
}

TEST_F(Collider2DTest, ABoxFitsTheRenderersLocalBounds)
{
    GameObject* gameObject = MakeGameObject("Sprite");
    gameObject->QueryTransform()->SetPosition(Vector3f(10, 0, 0));
    auto* box = static_cast<BoxCollider2D*>(Object::Produce(BoxCollider2D::kClassID));
    box->ResetToDefaults();
    gameObject->AddComponentEntry(box);
    // Without a renderer nothing changes.
    box->ResetFromContext();
    // Still the default size, so a fit without bounds must not write zeros.
    EXPECT_EQ(box->m_Size, Vector2f(1, 1));

    auto* renderer = static_cast<BoundsRenderer2D*>(Object::Produce(BoundsRenderer2D::kClassID));
    gameObject->AddComponentEntry(renderer);
    // A renderer drawn with a matrix twice the game object's scale, offset by 2.
    Matrix4x4f world;
    world.SetTRS(Vector3f(12, 0, 0), Quaternionf::Identity(), Vector3f(2, 2, 2));
    // The box is given as centre and half extents. The matrix takes the centre (0.5, 1) to (13,
    // 2), which is (3, 2) for the object at x = 10. The half extents (1, 0.5) double to (2, 1),
    // hence a full size of (4, 2).
    renderer->Place(AABB(Vector3f(0.5f, 1, 0), Vector3f(1, 0.5f, 0)), world);
    box->ResetFromContext();
    EXPECT_EQ(box->m_Offset, Vector2f(3, 2));
    EXPECT_EQ(box->m_Size, Vector2f(4, 2));
    AABB bounds;
    EXPECT_TRUE(GetRendererLocalBounds(*gameObject, bounds));
    // All-zero extents count as no bounds.
    renderer->Place(AABB(Vector3f(5, 5, 5), Vector3f(0, 0, 0)), world);
    // The centre (5, 5, 5) is not enough to make the bounds count, and the output is zeroed rather
    // than left holding the earlier result.
    EXPECT_FALSE(GetRendererLocalBounds(*gameObject, bounds));
    EXPECT_EQ(bounds.m_Center, Vector3f(0, 0, 0));
    box->ResetFromContext();
    // The earlier fit stays in place when there are no bounds to fit.
    EXPECT_EQ(box->m_Size, Vector2f(4, 2));
}

TEST_F(Collider2DTest, ARigidBodyRebuildsItsCollidersWhenInstantiatedAndDropsThemWhenDeactivated)
{
    Rigidbody2D& body = MakeRigidbody("Body", Vector3f(0, 0, 0));
    GameObject* child = MakeGameObject("Child");
    child->QueryTransform()->SetParent(body.GetGameObject().QueryTransform());
    BoxCollider2D& box = AddBoxCollider(child);
    BoxCollider2D& disabled = AddBoxCollider(MakeGameObject("Off"));
    disabled.GetGameObject().QueryTransform()->SetParent(body.GetGameObject().QueryTransform());
    // Gives the rebuild below a collider that it has to pass over.
    disabled.SetEnabled(false);
    ASSERT_EQ(OnlyFixture(box).GetBody(), body.GetBody());
    // An instantiated body rebuilds the enabled colliders below it.
    box.m_Size = Vector2f(2, 2);
    body.AwakeAfterLoad(4);
    const b2AABB bounds = OnlyFixture(box).GetAABB(0);
    // The radius widens the bounds on both sides, so a box of width 2 measures 2 plus twice the
    // radius. The old box of width 1 would fail here.
    EXPECT_NEAR(bounds.upperBound.x - bounds.lowerBound.x, 2.0f + 2 * Settings().m_MinPenetrationForPenalty, 1e-3f);
    EXPECT_TRUE(disabled.GetShapes().empty());
    // Deactivating the hierarchy drops the fixtures with the body.
    body.GetGameObject().SetActive(false);
    EXPECT_EQ(body.GetBody(), nullptr);
    EXPECT_TRUE(box.GetShapes().empty());
    // The colliders must not fall back to the ground body when their own body goes away with the
    // hierarchy.
    EXPECT_EQ(GetPhysics2DGroundBody()->GetFixtureList(), nullptr);
    // Reactivated, woken by class as the persistent manager's waker does,
    // the body exists before its colliders build.
    SetAwakeQueueRunner(
        [](const AwakeQueueEntry* entries, size_t count, int32_t mode)
        {
            std::vector<AwakeQueueEntry> sorted(entries, entries + count);
            // Waking in order of class id puts the rigid body ahead of its colliders. The sort is
            // stable, so objects of one class keep the order in which they were queued.
            std::stable_sort(sorted.begin(), sorted.end(),
                             [](const AwakeQueueEntry& a, const AwakeQueueEntry& b) { return a.classID < b.classID; });
            for (const AwakeQueueEntry& entry : sorted)
                if (Object* object = Object::IDToPointer(entry.instanceID))
                    object->AwakeAfterLoad(mode);
        });
    body.GetGameObject().SetActive(true);
    // The runner is set globally, so it is removed before other code can wake objects through it.
    SetAwakeQueueRunner(nullptr);
    EXPECT_EQ(OnlyFixture(box).GetBody(), body.GetBody());
}

// The library needs a positive inertia about the centre of mass. It gets one by subtracting mass
// times squared distance from the inertia about the body's origin. At a distance of 5000 that term
// is 25 million times the mass, and a 0.01 box's own share is lost in float rounding. Sizes of
// 1e18 overflow the products instead.
TEST_F(Collider2DTest, FarAndHugeFixturesLeaveTheBodyAPositiveInertia)
{
    const struct
    {
        Vector2f offset;
        Vector2f size;
        bool autoMass;
    } cases[] = {{Vector2f(5000, 0), Vector2f(0.01f, 0.01f), false},
                 {Vector2f(5000, 0), Vector2f(0.01f, 0.01f), true},
                 {Vector2f(0, 0), Vector2f(1e18f, 1e18f), true},
                 {Vector2f(1e15f, 1e15f), Vector2f(1, 1), false}};
    for (const auto& c : cases)
    {
        void (*useAutoMass)(Rigidbody2D&) = [](Rigidbody2D& b) { b.m_UseAutoMass = true; };
        Rigidbody2D& body = MakeRigidbody("Body", Vector3f(0, 0, 0), c.autoMass ? useAutoMass : nullptr);
        BoxCollider2D& box = AddBoxCollider(&body.GetGameObject(), c.size);
        // Set after the collider was added, so the far fixture arrives through a rebuild on a live
        // body.
        box.SetOffset(c.offset);
        // GetInertia answers about the body's origin, so the shift is taken off again to get the
        // value about the centre of mass. A NaN fails this comparison too.
        EXPECT_GT(body.GetBody()->GetInertia() - body.GetBody()->GetMass() *
                                                     b2Dot(body.GetBody()->GetLocalCenter(), body.GetBody()->GetLocalCenter()),
                  0.0f)
            << c.offset.x << " " << c.size.x;
        EXPECT_TRUE(std::isfinite(body.GetBody()->GetMass()));
    }
}
