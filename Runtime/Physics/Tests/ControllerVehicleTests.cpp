/*
 * Checks the callbacks behind character controllers and vehicle wheels by calling them directly,
 * and the vehicle bookkeeping by running one vehicle update. The fixture registers a receiver
 * component class before the base set-up and makes controllers that carry their owner's Transform
 * as user data, which leads the callbacks back to a game object. The filter, the hit report and
 * the vehicle state are reached through global accessors, so the tests change shared state in
 * place and read the result from it.
 */
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Physics/ControllerCallbacks.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

using namespace physics_test;
using namespace physx;

namespace
{
// A component that handles "OnControllerColliderHit".
class ControllerHitReceiver : public Component
{
public:
    using Super = Component;
    static constexpr int32_t kClassID = 252;
    static inline ClassType s_ClassType;
    ControllerHitReceiver(MemLabelId label, ObjectCreationMode mode) : Component(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        Object::RegisterClassType(kClassID, s_ClassType, &Component::s_ClassType, "ControllerHitReceiver",
                                  static_cast<int32_t>(sizeof(ControllerHitReceiver)),
                                  &ConstructObjectOfClass<ControllerHitReceiver>, false);
    }
    static void InitializeClass()
    {
        // The handler does nothing, as its registration alone makes a game object with this
        // component count as one that handles the message.
        GameObject::RegisterMessageHandler(kClassID, kOnControllerColliderHit, [](Object*, int32_t, MessageData&) {},
                                           kMessageParamScriptObject);
    }
};

class ControllerVehicleTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // Comes before the base set-up so that the class and its callbacks are already on the list
        // when the classes are brought up.
        RegisterClassCallbacks(ControllerHitReceiver::kClassID, &ControllerHitReceiver::RegisterClass,
                               &ControllerHitReceiver::InitializeClass, nullptr, nullptr);
        PhysicsTest::SetUp();
    }
    PxController* MakeController(GameObject* owner, float x)
    {
        PxCapsuleControllerDesc desc;
        desc.position = PxExtendedVec3(x, 0, 0);
        desc.material = &KitMaterial();
        // The link from a controller to its game object: the filter needs it to reach the layers,
        // and the hit report hands it out as the other controller's collider.
        desc.userData = &Get<Transform>(owner);
        return GetPhysicsKitObjects().controllerManager->createController(desc);
    }
};

TEST_F(ControllerVehicleTest, TheControllerFilterFollowsTheLayerMatrix)
{
    ASSERT_NE(GetPhysicsKitObjects().controllerManager, nullptr);
    GameObject* a = MakeGameObject("A");
    GameObject* b = MakeGameObject("B");
    a->SetLayer(3);
    b->SetLayer(5);
    PxController* ca = MakeController(a, 0);
    PxController* cb = MakeController(b, 5);
    ControllerFilterCallback& filter = GetControllerFilterCallback();
    EXPECT_TRUE(filter.filter(*ca, *cb));
    // Clears one direction only: row 3 loses its bit for layer 5, while row 5 keeps its bit for
    // layer 3. That is enough here because the controller on layer 3 is passed first.
    Manager().GetLayerCollisionMatrix()[3] &= ~(1u << 5);
    EXPECT_FALSE(filter.filter(*ca, *cb));
    ca->release();
    cb->release();
}

TEST_F(ControllerVehicleTest, HitsAreRecordedOnlyForMoversThatHandleTheMessage)
{
    GameObject* mover = MakeGameObject("Mover", {ControllerHitReceiver::kClassID});
    GameObject* deaf = MakeGameObject("Deaf");
    GameObject* other = MakeGameObject("Other");
    PxController* moving = MakeController(mover, 0);
    PxController* silent = MakeController(deaf, 10);
    PxController* otherController = MakeController(other, 20);
    PxRigidStatic* wall = Physics().createRigidStatic(PxTransform());
    TestCollider& collider = AddCollider(MakeGameObject("Wall"), *wall, PxBoxGeometry(PxVec3(1, 1, 1)), false);

    ControllerHitReport& report = GetControllerHitReport();
    // The report outlives a single call, so hits already in it would upset the counts below.
    report.GetHits().clear();
    PxControllerShapeHit shapeHit;
    // The same hit record is used twice, first for an owner without a handler, so that the
    // controller is what decides whether it is kept.
    shapeHit.controller = silent;
    shapeHit.shape = collider.GetShape();
    report.onShapeHit(shapeHit);
    EXPECT_TRUE(report.GetHits().empty());

    shapeHit.controller = moving;
    shapeHit.worldPos = PxExtendedVec3(1.5, 2.5, 3.5);
    shapeHit.dir = PxVec3(0, 0, 1);
    shapeHit.length = 0.25f;
    report.onShapeHit(shapeHit);
    PxControllersHit controllerHit;
    controllerHit.controller = moving;
    controllerHit.other = otherController;
    report.onControllerHit(controllerHit);
    PxControllerObstacleHit obstacle;
    obstacle.controller = moving;
    report.onObstacleHit(obstacle);
    // Three hits were reported for the mover and two are kept: the shape hit, then the controller
    // hit. The obstacle hit leaves no record.
    ASSERT_EQ(report.GetHits().size(), 2u);
    EXPECT_EQ(report.GetHits()[0].collider, &collider);
    EXPECT_EQ(report.GetHits()[0].point.y, 2.5f);
    EXPECT_EQ(report.GetHits()[0].moveLength, 0.25f);
    // The other party is a controller without a collider component, so its Transform stands in the
    // collider's place.
    EXPECT_EQ(report.GetHits()[1].collider, &Get<Transform>(other));
    report.GetHits().clear();
    moving->release();
    silent->release();
    otherController->release();
    wall->release();
}

TEST_F(ControllerVehicleTest, TheWheelPreFilterSkipsOwnShapesTriggersAndIgnoredPairs)
{
    PxRigidStatic* actor = Physics().createRigidStatic(PxTransform());
    TestCollider& ground = AddCollider(MakeGameObject("Ground"), *actor, PxBoxGeometry(PxVec3(1, 1, 1)), false);
    // A copy, so the table can vary word 2 without touching the shape's own data.
    const PxFilterData groundData = ground.GetShape()->getQueryFilterData();
    // The wheel's raycast carries its vehicle collider's identity, layer 0.
    TestCollider& body = AddCollider(MakeGameObject("Car"), *actor, PxSphereGeometry(0.5f), false);
    const PxFilterData wheel = body.GetShape()->getQueryFilterData();
    auto with = [](PxFilterData data, uint32_t word2) {
        data.word2 = word2;
        return data;
    };
    struct Case
    {
        const char* name;
        PxFilterData raycast, shape;
        PxQueryHitType::Enum expected;
    };
    // The high half of word 2 is the vehicle's tag. For "own shape" the raycast has tag 2 and the
    // shape (2 << 16) | 7, which is tag 2 again, so the shape is skipped although the low halves
    // differ. Tag 3 against tag 2 blocks. The value 16 in word 2 drops the hit from either side.
    const Case cases[] = {
        {"ground", wheel, groundData, PxQueryHitType::eBLOCK},
        {"own shape", with(wheel, 2u << 16), with(groundData, (2u << 16) | 7u), PxQueryHitType::eNONE},
        {"other vehicle", with(wheel, 2u << 16), with(groundData, 3u << 16), PxQueryHitType::eBLOCK},
        {"no identity", PxFilterData(0, 0, 0, 0), groundData, PxQueryHitType::eNONE},
        {"excluded shape", wheel, with(groundData, 16), PxQueryHitType::eNONE},
        {"excluded raycast", with(wheel, 16), groundData, PxQueryHitType::eNONE},
    };
    for (const Case& c : cases)
    {
        PxHitFlags flags = 0;
        EXPECT_EQ(WheelRaycastPreFilter(c.raycast, c.shape, nullptr, 0, flags), c.expected) << c.name;
    }
    // The body ignoring the ground, then layers the matrix keeps apart.
    body.SetIgnoring(&ground, true);
    PxHitFlags ignoredFlags = 0;
    EXPECT_EQ(WheelRaycastPreFilter(wheel, groundData, nullptr, 0, ignoredFlags), PxQueryHitType::eNONE);
    // Undone before the matrix changes, so that the next refusal can come from the layers alone.
    body.SetIgnoring(&ground, false);
    // Row 0, bit 0 is layer 0 against itself, the layer of both the wheel's data and the ground.
    Manager().GetLayerCollisionMatrix()[0] &= ~1u;
    PxHitFlags flags = 0;
    EXPECT_EQ(WheelRaycastPreFilter(wheel, groundData, nullptr, 0, flags), PxQueryHitType::eNONE);
    actor->release();
}

TEST_F(ControllerVehicleTest, RaisingTheWheelCountReallocatesTheRaycastBufferWithSlack)
{
    PhysicsVehicleState& state = GetPhysicsVehicleState();
    EXPECT_EQ(state.wheelRaycastCapacity, 128u);
    // 200 wheels do not fit the 128 places, so the update makes a larger buffer: 200 needed plus
    // 32 spare gives 232.
    state.neededWheelCount = 200;
    UpdateVehicles(0.02f);
    EXPECT_EQ(state.wheelRaycastCapacity, 232u);
    EXPECT_NE(state.batchQuery, nullptr);
    // The batch query must have the pre-filter attached after the buffer has grown, or wheels
    // could hit their own vehicle.
    EXPECT_EQ(state.batchQuery->getPreFilterShader(), &WheelRaycastPreFilter);
}

TEST_F(ControllerVehicleTest, DirtyVehiclesGetTheirTagInTheHighHalfOfWordTwo)
{
    PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform(PxVec3(0, 1, 0)));
    PxShape* chassis = actor->createShape(PxBoxGeometry(PxVec3(1, 0.5f, 2)), KitMaterial());
    // 0xABCD plays an old tag that must be replaced, 0x1234 the low half that must survive.
    chassis->setQueryFilterData(PxFilterData(0, 0, 0xABCD1234u, 0));
    Scene().addActor(*actor);
    PxVehicleWheelsSimData wheels(2);
    wheels.setSceneQueryFilterData(1, PxFilterData(0, 0, 0x00005678u, 0));
    PhysicsVehicleState& state = GetPhysicsVehicleState();
    // Both vehicles use the same actor, so the chassis shape shows which of them was processed.
    state.vehicles.push_back(PxVehicleWheels::create(Physics(), actor, wheels));
    state.vehicles.push_back(PxVehicleWheels::create(Physics(), actor, wheels));
    // Only the second is listed with its bit set: tag (1 + 1) x 65536.
    state.dirtyVehicles = {0, 1};
    state.dirtyBits[0] = 1u << 1;
    UpdateVehicles(0.02f);
    // Tag 2 is 0x00020000; joined with the kept low half it gives 0x00021234. The wheel's 0x5678
    // becomes 0x00025678 in the same way.
    EXPECT_EQ(chassis->getQueryFilterData().word2, 0x00021234u);
    EXPECT_EQ(state.vehicles[1]->mWheelsSimData.getSceneQueryFilterData(1).word2, 0x00025678u);
    // Vehicle 0 is on the list but its bit is clear, so its wheel keeps the old data.
    EXPECT_EQ(state.vehicles[0]->mWheelsSimData.getSceneQueryFilterData(1).word2, 0x00005678u);
    // The update uses up the list and the bits, including the entry it skipped.
    EXPECT_TRUE(state.dirtyVehicles.empty());
    EXPECT_FALSE(state.IsAnyDirty());
}
} // namespace
