/*
 * Checks the physics module through its public interface: the layout of its virtual operations,
 * its registration, and how body state is read and written on real kit actors. The fixture
 * registers a concrete rigid body class before the base set-up runs, then creates the module over
 * the running physics manager and destroys it first on the way out. Bodies get an actor made
 * directly on the kit, so a test that makes one also removes that actor from the scene and
 * releases it.
 */
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsModule.h"
#include "Runtime/Physics/Rigidbody.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <cmath>
#include <cstring>

using namespace physics_test;
using namespace physx;

namespace
{
// Gives Rigidbody a class ID under which the object system can produce it. It registers with
// Component as its base class, so its registration does not refer to a class type of Rigidbody.
class RigidbodyRecord : public Rigidbody
{
public:
    using Super = Rigidbody;
    static constexpr int32_t kClassID = 250;
    static inline ClassType s_ClassType;
    RigidbodyRecord(MemLabelId label, ObjectCreationMode mode) : Rigidbody(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "RigidbodyRecord",
                                  static_cast<int32_t>(sizeof(RigidbodyRecord)), &ConstructObjectOfClass<RigidbodyRecord>,
                                  false);
    }
};

class PhysicsModuleTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // Has to come before the base set-up, which runs the registration callbacks; added later,
        // the class would be unknown when MakeBody asks for it.
        RegisterClassCallbacks(RigidbodyRecord::kClassID, &RigidbodyRecord::RegisterClass, nullptr, nullptr, nullptr);
        PhysicsTest::SetUp();
        CreatePhysicsModule();
    }
    void TearDown() override
    {
        DestroyPhysicsModule();
        PhysicsTest::TearDown();
    }
    RigidbodyRecord& MakeBody()
    {
        GameObject* go = MakeGameObject("Body", {RigidbodyRecord::kClassID});
        RigidbodyRecord& body = Get<RigidbodyRecord>(go);
        // The actor starts with the identity rotation, which the state test relies on: a refused
        // rotation must leave z at 0.
        body.m_Actor = Physics().createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
        Scene().addActor(*body.m_Actor);
        return body;
    }
};

// The slot of a virtual operation (the ABI's member-pointer value, offset + 1).
template <class F> uintptr_t SlotOf(F f)
{
    // Copies just the first word of the member pointer, which may be wider than a uintptr_t, hence
    // memcpy and not a cast.
    uintptr_t raw;
    std::memcpy(&raw, &f, sizeof(raw));
    return raw;
}

TEST_F(PhysicsModuleTest, TheInterfaceKeepsItsOperationOrder)
{
    const uintptr_t slots[] = {
        SlotOf(&IPhysics::SetRigidbodyState),    SlotOf(&IPhysics::GetRigidbodyState),
        SlotOf(&IPhysics::GetRigidbodyVelocity), SlotOf(&IPhysics::GetGravity),
        SlotOf(&IPhysics::SetCapsuleHeight),     SlotOf(&IPhysics::ConvertCollisionToScripting),
        SlotOf(&IPhysics::GetColliderWord),      SlotOf(&IPhysics::GetMeshColliderMeshID),
        SlotOf(&IPhysics::CreateCollisionMesh),  SlotOf(&IPhysics::BakeCollisionMesh),
        SlotOf(&IPhysics::UpdateCloth),          SlotOf(&IPhysics::ReleaseKitObject),
        SlotOf(&IPhysics::CreateKitObject),      SlotOf(&IPhysics::ReleaseTriangleMesh),
        SlotOf(&IPhysics::ReleaseConvexMesh),    SlotOf(&IPhysics::CreateCollisionMeshFromBytes),
        SlotOf(&IPhysics::FreeMemory),           SlotOf(&IPhysics::GetClothBounds),
    };
    // Starts at 1 because each slot is compared with the one before it. An operation inserted,
    // dropped or swapped among these breaks the pointer-sized spacing, and the index in the
    // message shows where.
    for (size_t i = 1; i < std::size(slots); ++i)
        EXPECT_EQ(slots[i], slots[i - 1] + sizeof(void*)) << i;
    const uintptr_t raycastSlots[] = {SlotOf(&IRaycast::SweepParticles), SlotOf(&IRaycast::TestParticleTriggers),
                                      SlotOf(&IRaycast::Raycast), SlotOf(&IRaycast::RaycastAll),
                                      SlotOf(&IRaycast::GetHitGameObject)};
    for (size_t i = 1; i < std::size(raycastSlots); ++i)
        EXPECT_EQ(raycastSlots[i], raycastSlots[i - 1] + sizeof(void*)) << i;
}

TEST_F(PhysicsModuleTest, TheModuleRegistersItselfAndForwardsGravity)
{
    IPhysics* physics = GetIPhysics();
    ASSERT_NE(physics, nullptr);
    Manager().SetGravity(Vector3f(0, -3, 1));
    const Vector3f g = physics->GetGravity();
    EXPECT_EQ(g.y, -3.0f);
    EXPECT_EQ(g.z, 1.0f);
    physics->FreeMemory(nullptr);
    physics->FreeMemory(KAVEL_MALLOC(kMemNewDelete, 32));
    EXPECT_EQ(physics->ConvertCollisionToScripting(nullptr), nullptr);
    DestroyPhysicsModule();
    EXPECT_EQ(GetIPhysics(), nullptr);
    // Puts a module back so that TearDown has one to destroy.
    CreatePhysicsModule();
}

TEST_F(PhysicsModuleTest, StateWritesRefuseNonUnitRotationsAndZeroFrozenAxes)
{
    struct Case
    {
        float w;
        bool accepted;
    };
    // The number is the length of the quaternion, since 0.36 + 0.64 = 1 before scaling. 1.02 is
    // too long and 1.009 is within tolerance; NAN catches a range check that a failed comparison
    // would let through.
    for (const Case c : {Case{1.02f, false}, Case{1.009f, true}, Case{NAN, false}})
    {
        SCOPED_TRACE(c.w);
        // Drops the refusal logged by an earlier pass, which would otherwise fail the accepted
        // case.
        m_Log.clear();
        RigidbodyRecord& body = MakeBody();
        body.m_Constraints = kFreezePositionX | kFreezePositionZ;
        RigidbodyState state;
        state.position = Vector3f(4, 5, 6);
        // A quarter turn about z, of length w.
        state.rotation = Quaternionf(0, 0, 0.6f * c.w, 0.8f * c.w);
        state.velocity = Vector3f(1, 2, 3);
        state.angularVelocity = Vector3f(0, 0, 7);
        GetIPhysics()->SetRigidbodyState(&body, state);
        EXPECT_EQ(m_Log.Contains("Rotation quaternions must be unit length."), !c.accepted);

        RigidbodyState read;
        GetIPhysics()->GetRigidbodyState(&body, read);
        EXPECT_EQ(read.position.x, 4.0f);
        // A refused rotation does not stop the rest of the state: position and velocities are
        // written in either case. Velocity (1, 2, 3) reads back as (0, 2, 0) because x and z are
        // frozen, while the angular velocity is untouched.
        EXPECT_EQ(read.rotation.z != 0.0f, c.accepted);
        EXPECT_EQ(read.velocity.x, 0.0f);
        EXPECT_EQ(read.velocity.y, 2.0f);
        EXPECT_EQ(read.velocity.z, 0.0f);
        EXPECT_EQ(read.angularVelocity.z, 7.0f);
        EXPECT_EQ(GetIPhysics()->GetRigidbodyVelocity(&body).y, 2.0f);
        Scene().removeActor(*body.m_Actor);
        body.m_Actor->release();
    }
}

TEST_F(PhysicsModuleTest, AKinematicBodyMovesByItsTargetAndAMovedBodyMarksItsInterpolation)
{
    RigidbodyRecord& body = MakeBody();
    Rigidbody::Interpolation interpolation;
    body.m_Interpolation = &interpolation;
    body.SetPosition(Vector3f(0, 1, 0));
    EXPECT_TRUE(interpolation.moved);

    body.m_IsKinematic = true;
    body.m_Flags = 1;
    // For a kinematic body the rotation goes to the target and the flags drop from 1 to 0. The
    // position set next must change the target's p without resetting its q.
    body.SetRotation(Quaternionf(0, 0.7071068f, 0, 0.7071068f));
    EXPECT_EQ(body.m_Flags, 0u);
    body.SetPosition(Vector3f(0, 9, 0));
    // The target keeps the rotation it was heading for.
    EXPECT_FLOAT_EQ(body.m_KinematicTarget.q.y, 0.7071068f);
    EXPECT_EQ(body.m_KinematicTarget.p.y, 9.0f);
    Scene().removeActor(*body.m_Actor);
    body.m_Actor->release();
}
} // namespace
