/*
 * Checks the capsule's size and pose helpers and the way a collider reacts to messages, without
 * letting it build shapes of its own. CountingCapsule replaces the virtual hooks with a counter
 * and a record of the last mask, so a test sends a message and reads what arrived. Where a shape
 * is needed, the test creates it on a static actor and lends it to the collider. It takes the
 * shape back before the actor is released.
 */
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <cmath>

using namespace physics_test;
using namespace physx;

namespace
{
// A capsule collider that counts its recreations and transform changes.
class CountingCapsule : public CapsuleCollider
{
public:
    using Super = CapsuleCollider;
    static constexpr int32_t kClassID = 249;
    static inline ClassType s_ClassType;

    CountingCapsule(MemLabelId label, ObjectCreationMode mode) : CapsuleCollider(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The type is registered directly under Collider, although the C++ class derives from
        // CapsuleCollider, so Collider is the one type that has to exist first.
        if (Object::GetClassType(Collider::kClassID) == nullptr)
            Collider::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Collider::s_ClassType, "CountingCapsule",
                                  static_cast<int32_t>(sizeof(CountingCapsule)), &ConstructObjectOfClass<CountingCapsule>,
                                  false);
    }
    // Having no rigid body keeps the capsule on its own, whatever its game object's parents hold.
    Component* GetRigidbody() const override { return nullptr; }
    // Counts and builds nothing, so a shape lent by a test stays in place through calls that would
    // otherwise replace it.
    void Recreate() override { ++recreated; }
    void TransformChanged(int32_t mask) override { lastChange = mask; }
    // Borrows the shape: the one held before is not released, and the test remains responsible for
    // both.
    void SetShape(PxShape* shape) { m_Shape = shape; }
    // Writes the flag alone and skips SetEnabled, so the recreation count reflects nothing but the
    // messages sent.
    void SetEnabledFlag(bool enabled) { m_Enabled = enabled ? 1 : 0; }

    int recreated = 0;
    int32_t lastChange = 0;
};

class ColliderTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(CountingCapsule::kClassID, &CountingCapsule::RegisterClass, nullptr, nullptr, nullptr);
        PhysicsTest::SetUp();
    }
    CountingCapsule& MakeCapsule(const Vector3f& scale)
    {
        GameObject* go = MakeGameObject("Capsule", {CountingCapsule::kClassID});
        Get<Transform>(go).SetLocalScale(scale);
        return Get<CountingCapsule>(go);
    }
};

TEST_F(ColliderTest, CapsuleHelpersScaleAlongTheAxisAndKeepTheMinimum)
{
    struct Case
    {
        int32_t axis;
        Vector3f scale;
        float radius, height;
        // The full length between the two round caps, which is the scaled height less two scaled
        // radii, and not half of it.
        float expectedRadius, expectedCylinder;
    };
    // In the second row the radius is 0.5 x 3 = 1.5 and the height 2 x 2 = 4, which leaves 4 - 3 =
    // 1 of cylinder. In the fifth row 1 - 4 is negative, so the minimum of 0.00001 is used; a zero
    // radius is raised to the same value.
    const Case cases[] = {
        {1, {1, 1, 1}, 0.5f, 2.0f, 0.5f, 1.0f},
        {1, {3, 2, -1}, 0.5f, 2.0f, 1.5f, 1.0f}, // radius by the larger other axis
        {0, {2, 1, 1}, 0.25f, 2.0f, 0.25f, 3.5f},
        {2, {1, 1, -4}, 0.5f, 1.0f, 0.5f, 3.0f}, // |height x scale|
        {1, {1, 1, 1}, 2.0f, 1.0f, 2.0f, 0.00001f},
        {1, {1, 0, 1}, 0.0f, 2.0f, 0.00001f, 0.00001f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.axis);
        CountingCapsule& capsule = MakeCapsule(c.scale);
        capsule.SetDirection(c.axis);
        capsule.SetRadius(c.radius);
        capsule.SetHeight(c.height);
        const CapsuleRadiusAndHeight result = GetCapsuleRadiusAndHeight(capsule);
        EXPECT_FLOAT_EQ(result.radius, c.expectedRadius);
        EXPECT_NEAR(result.cylinder, c.expectedCylinder, 1e-6f);
    }

    // Indexed by axis. The physics kit's capsule lies along x, so axis 0 needs no turn, axis 1
    // turns by -90 degrees about z and axis 2 by 90 degrees about y.
    const Quaternionf expected[3] = {Quaternionf::Identity(), Quaternionf(0, 0, -0.7071068f, 0.7071068f),
                                     Quaternionf(0, 0.7071068f, 0, 0.7071068f)};
    for (int axis = 0; axis < 3; ++axis)
    {
        const Quaternionf q = GetCapsuleRotation(axis);
        EXPECT_EQ(q.x, expected[axis].x);
        EXPECT_EQ(q.y, expected[axis].y);
        EXPECT_EQ(q.z, expected[axis].z);
        EXPECT_EQ(q.w, expected[axis].w);
    }

    // The kit capsule turned onto y carries the capsule's x axis to world y.
    CountingCapsule& capsule = MakeCapsule({1, 1, 1});
    capsule.SetCenter(Vector3f(0, 1, 0));
    Get<Transform>(capsule.GetGameObjectPtr()).SetPosition(Vector3f(2, 0, 0));
    // The centre (0, 1, 0) is in local space and is added to the position (2, 0, 0). The direction
    // was left at its default, which the next check shows to be y.
    const CapsuleWorldPose pose = GetCapsuleWorldPose(capsule);
    EXPECT_FLOAT_EQ(pose.position.x, 2.0f);
    EXPECT_FLOAT_EQ(pose.position.y, 1.0f);
    const PxVec3 along = PxQuat(pose.rotation.x, pose.rotation.y, pose.rotation.z, pose.rotation.w).rotate(PxVec3(1, 0, 0));
    // The turn takes x to minus y. A capsule is the same at both ends, so the sign makes no
    // difference to its shape.
    EXPECT_NEAR(along.y, -1.0f, 1e-5f);
}

TEST_F(ColliderTest, SetHeightResizesTheShapeCylinderAndKeepsItsRadius)
{
    CountingCapsule& capsule = MakeCapsule({1, 2, 1});
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform());
    // The shape's radius of 0.75 differs from the collider's 0.5 on purpose: a height change that
    // also rewrote the radius would show.
    PxShape* shape = actor->createShape(PxCapsuleGeometry(0.75f, 1.0f), KitMaterial());
    capsule.SetShape(shape);
    capsule.SetRadius(0.5f);
    capsule.SetHeight(3.0f);
    PxCapsuleGeometry geometry;
    ASSERT_TRUE(shape->getCapsuleGeometry(geometry));
    EXPECT_FLOAT_EQ(geometry.radius, 0.75f);
    // The height 3 times the y scale 2 is 6. Less two radii of 0.5 that leaves a cylinder of 5,
    // and the geometry takes half of it, 2.5.
    EXPECT_FLOAT_EQ(geometry.halfHeight, (6.0f - 1.0f) / 2.0f);
    EXPECT_EQ(capsule.GetHeight(), 3.0f);
    // Releasing the actor destroys the shape created on it, so the collider has to let go of its
    // pointer first.
    capsule.SetShape(nullptr);
    actor->release();
}

TEST_F(ColliderTest, LayerChangesRewriteWordsZeroOneAndThreeAndKeepWordTwo)
{
    CountingCapsule& capsule = MakeCapsule({1, 1, 1});
    capsule.GetGameObject().SetLayer(9);
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform());
    PxShape* shape = actor->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), KitMaterial());
    // The two sets start with different values in each word, so the checks can tell which words
    // were rewritten, which were kept and where the new ones came from.
    shape->setSimulationFilterData(PxFilterData(0x1203, 1, 0xAAAA, 2));
    shape->setQueryFilterData(PxFilterData(0x77, 3, 0xBBBB, 4));
    capsule.SetShape(shape);

    capsule.GetGameObject().SendMessage(kOnLayersChanged);
    // Widened to 64 bits so that the shift by 32 below is also defined where pointers have 32
    // bits.
    const uint64_t address = reinterpret_cast<uintptr_t>(&capsule);
    const PxFilterData simulation = shape->getSimulationFilterData();
    const PxFilterData query = shape->getQueryFilterData();
    // The layer, 9, replaces the low part of the word while the bits above it stay: 0x1203 becomes
    // 0x1209. The query data ends with the same word, although it started as 0x77.
    EXPECT_EQ(simulation.word0, 0x1209u);
    EXPECT_EQ(query.word0, 0x1209u);
    // The collider's address is split over two words, the low half in word 1 and the high half in
    // word 3.
    EXPECT_EQ(simulation.word1, static_cast<uint32_t>(address));
    EXPECT_EQ(query.word3, static_cast<uint32_t>(address >> 32));
    EXPECT_EQ(simulation.word2, 0xAAAAu);
    EXPECT_EQ(query.word2, 0xBBBBu);
    capsule.SetShape(nullptr);
    actor->release();
}

TEST_F(ColliderTest, ForceRecreateNeedsAnEnabledColliderOnAnActiveObject)
{
    CountingCapsule& capsule = MakeCapsule({1, 1, 1});
    GameObject& go = capsule.GetGameObject();
    go.SendMessage(kForceRecreateCollider);
    EXPECT_EQ(capsule.recreated, 1);
    capsule.SetEnabledFlag(false);
    go.SendMessage(kForceRecreateCollider);
    EXPECT_EQ(capsule.recreated, 1);
    // Enabled again, so that the inactive game object is the one thing left to stop the
    // recreation.
    capsule.SetEnabledFlag(true);
    go.Deactivate(kNormalDeactivate);
    // Called directly, so the check inside the handler is tested and not the delivery of messages
    // to an inactive object.
    capsule.OnForceRecreate();
    EXPECT_EQ(capsule.recreated, 1);

    MessageData mask;
    mask.SetInt(5);
    // The object is still inactive here: the transform message arrives all the same, and its mask
    // is passed on unchanged.
    go.SendMessage(kOnTransformChanged, mask);
    EXPECT_EQ(capsule.lastChange, 5);
}
} // namespace
