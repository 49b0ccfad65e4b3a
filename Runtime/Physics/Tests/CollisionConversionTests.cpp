/*
 * Hand-builds a contact record, converts it with CreateCollisionFromContact and checks the script
 * object that comes back for both receiving sides. The mirror structs are registered as an image
 * during static initialisation, the fixture then starts the scripting runtime, and the test looks
 * the classes up by name. The result is read through a cast, so the static asserts tie the mirrors
 * to the layout of ScriptCollisionFields.
 */
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Physics/CollisionConversion.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Scripting/ScriptingApi.h"

#include <cstddef>
#include <cstring>

using namespace physics_test;

namespace collision_test
{
using namespace srt;

struct ContactPointValue
{
    KV_CLASS(ContactPointValue);
    float px, py, pz;
    float nx, ny, nz;
    int32_t thisCollider;
    int32_t otherCollider;
    float separation;
};

struct CollisionObject : srt::Object
{
    KV_CLASS(CollisionObject);
    float ix, iy, iz;
    float rx, ry, rz;
    srt::Object* rigidbody;
    srt::Object* collider;
    Array<ContactPointValue>* contacts;
};

// Registers just the first and last members by name; the others still count towards the size and
// offsets.
void ContactPointValue::RegisterClass(ClassBuilder<ContactPointValue>& c)
{
    c.field<&ContactPointValue::px>("px");
    c.field<&ContactPointValue::separation>("m_Separation");
}
void CollisionObject::RegisterClass(ClassBuilder<CollisionObject>& c)
{
    c.field<&CollisionObject::ix>("ix");
    c.field<&CollisionObject::rigidbody>("m_Rigidbody");
    c.field<&CollisionObject::collider>("m_Collider");
    c.field<&CollisionObject::contacts>("m_Contacts");
}

void RegisterImage(ImageBuilder& image)
{
    image.add<ContactPointValue>("PhysicsTest", "ContactPoint");
    image.add<CollisionObject>("PhysicsTest", "Collision");
}
const ImageRegistration kImage[] = {&RegisterImage};
// The comma expression runs DeclareImage before main and yields true whatever the call returns.
// The fixture reads g_Declared together with the runtime's start result.
const bool g_Declared = (DeclareImage("PhysicsTest.dll", kImage, 1), true);

// Six floats, two 32-bit ids and one more float make nine four-byte members, 36 bytes without
// padding.
static_assert(sizeof(ContactPointValue) == 36);
static_assert(offsetof(CollisionObject, ix) == kScriptingObjectHeaderSize);
// Script fields begin after the object header, so an offset in ScriptCollisionFields has to be
// shifted by the header size before it matches the mirror.
static_assert(offsetof(CollisionObject, rx) == kScriptingObjectHeaderSize + offsetof(ScriptCollisionFields, relativeVelocity));
static_assert(offsetof(CollisionObject, rigidbody) == kScriptingObjectHeaderSize + offsetof(ScriptCollisionFields, rigidbody));
static_assert(offsetof(CollisionObject, contacts) == kScriptingObjectHeaderSize + offsetof(ScriptCollisionFields, contacts));
} // namespace collision_test

namespace
{
ScriptingClassPtr ScriptTestClass(const char* name)
{
    return ScriptingClassFromName(ScriptingImageOpen("PhysicsTest.dll"), "PhysicsTest", name);
}

class CollisionConversionTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        PhysicsTest::SetUp();
        // A function-local static starts the runtime once per process; later tests in the fixture
        // reuse the stored result.
        static const bool started = ScriptingStart("Kavel Root Domain");
        ASSERT_TRUE(collision_test::g_Declared && started);
    }
};
} // namespace

TEST_F(CollisionConversionTest, TheOtherSideIsDescribedFromTheReceiversSide)
{
    GameObject* holder = MakeGameObject("Holder");
    physx::PxRigidStatic* actor = Physics().createRigidStatic(physx::PxTransform());
    TestCollider& first = AddCollider(holder, *actor, physx::PxSphereGeometry(1), false);
    TestCollider& second = AddCollider(holder, *actor, physx::PxSphereGeometry(1), false);
    // The first node has both colliders and checks the id swap; the second has no other collider
    // and checks the null case.
    const ContactPointNode nodes[] = {
        {{&first, &second}, Vector3f(1, 2, 3), Vector3f(0, 1, 0), -0.25f},
        {{&first, nullptr}, Vector3f(4, 5, 6), Vector3f(0, 0, 1), 0.5f},
    };
    ContactRecord record;
    record.impulse[0] = 7;
    record.impulse[1] = 8;
    record.impulse[2] = 9;
    record.relativeVelocity = Vector3f(1, -2, 3);
    record.points = nodes;
    record.pointCount = 2;

    struct Case
    {
        uint8_t side;
        float relativeX, normalSign;
        int32_t thisID, otherID;
    };
    // Side 0 negates the relative velocity and keeps the normals, side 1 does the opposite, and
    // the two ids trade places. For x = 1, side 0 expects -1 and side 1 expects 1.
    const Case cases[] = {
        {0, -1.0f, 1.0f, first.GetInstanceID(), second.GetInstanceID()},
        {1, 1.0f, -1.0f, second.GetInstanceID(), first.GetInstanceID()},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.side));
        record.side = c.side;
        auto* collision = reinterpret_cast<collision_test::CollisionObject*>(
            CreateCollisionFromContact(record, ScriptTestClass("Collision"), ScriptTestClass("ContactPoint")));
        ASSERT_NE(collision, nullptr);
        EXPECT_EQ(collision->ix, 7.0f);
        EXPECT_EQ(collision->iz, 9.0f);
        EXPECT_EQ(collision->rx, c.relativeX);
        // The record's y is -2, so side 0 expects 2 and side 1 expects -2.
        EXPECT_EQ(collision->ry, -2.0f * c.relativeX);
        // The test supplies colliders only inside the contact nodes, so the object's own
        // references are expected to be null.
        EXPECT_EQ(collision->rigidbody, nullptr);
        EXPECT_EQ(collision->collider, nullptr);
        ScriptingArrayPtr contacts = reinterpret_cast<ScriptingArrayPtr>(collision->contacts);
        ASSERT_NE(contacts, nullptr);
        ASSERT_EQ(ScriptingArrayLength(contacts), 2u);
        ScriptContactPoint points[2];
        // Array elements are contiguous, so one copy starting at element 0 fetches both points.
        std::memcpy(points, ScriptingArrayGetElementAddress(contacts, 0, sizeof(ScriptContactPoint)), sizeof(points));
        EXPECT_EQ(points[0].point.y, 2.0f);
        EXPECT_EQ(points[0].normal.y, c.normalSign);
        EXPECT_EQ(points[0].thisColliderID, c.thisID);
        EXPECT_EQ(points[0].otherColliderID, c.otherID);
        EXPECT_EQ(points[0].separation, -0.25f);
        EXPECT_EQ(points[1].point.z, 6.0f);
        EXPECT_EQ(points[1].normal.z, c.normalSign);
        // A null collider gives instance id 0.
        EXPECT_EQ(c.side == 0 ? points[1].otherColliderID : points[1].thisColliderID, 0);
    }
    // Without a collision class the conversion returns null instead of an object.
    EXPECT_EQ(CreateCollisionFromContact(record, nullptr, ScriptTestClass("ContactPoint")), nullptr);
    actor->release();
}
