/*
 * Drives the physics manager in two ways: by handing it event data built by hand, as the kit's
 * callbacks would, and by running whole steps on a real scene. Callbacks only queue records;
 * dispatching turns them into messages, which the recorder components append to a shared list that
 * the tests take and compare. Trigger pairs also live in two maps across dispatches, and a
 * separate purge drops the ended ones. The remaining tests follow body poses between actors and
 * transforms, through interpolation, write-back and the shortcut for scenes with nothing to
 * simulate.
 */
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"

#include <algorithm>

using namespace physx;
using namespace physics_test;

namespace
{
// Flattens each message to "message receiver detail", so that one vector comparison checks
// content, order and count together.
std::vector<std::string> MessagesOf(const std::vector<Received>& received)
{
    std::vector<std::string> names;
    for (const Received& r : received)
        names.push_back(r.message + " " + r.receiver + " " + r.detail);
    return names;
}

// Counts by message and receiver and ignores the detail, for tests in which the order or the
// payload does not matter.
int CountOf(const std::vector<Received>& received, const std::string& message, const std::string& receiver)
{
    int n = 0;
    for (const Received& r : received)
        n += r.message == message && r.receiver == receiver ? 1 : 0;
    return n;
}

// Two game objects with a recorder and a collider each, on actors of their own.
struct Pair
{
    GameObject* a;
    GameObject* b;
    TestCollider* colliderA;
    TestCollider* colliderB;
    PxRigidDynamic* actorA;
    PxRigidDynamic* actorB;
};
} // namespace

class PhysicsStepTest : public PhysicsTest
{
protected:
    // The spheres have radius 1 and stand 5 apart, and the actors are not added to the scene, so
    // the kit reports no contact of its own. What the manager hears about the pair comes from the
    // test. The fixture releases both actors.
    Pair MakePair(bool triggerA)
    {
        Pair p;
        p.a = MakeGameObject("A", {MessageRecorder::kClassID});
        p.b = MakeGameObject("B", {MessageRecorder::kClassID});
        p.actorA = Physics().createRigidDynamic(PxTransform());
        p.actorB = Physics().createRigidDynamic(PxTransform(PxVec3(5, 0, 0)));
        p.colliderA = &AddCollider(p.a, *p.actorA, PxSphereGeometry(1), triggerA);
        p.colliderB = &AddCollider(p.b, *p.actorB, PxSphereGeometry(1), false);
        m_Actors.push_back(p.actorA);
        m_Actors.push_back(p.actorB);
        return p;
    }
    // Actors go before the base tear-down, which cleans up the classes, the physics manager's
    // among them.
    void TearDown() override
    {
        for (PxActor* actor : m_Actors)
            actor->release();
        PhysicsTest::TearDown();
    }
    // Hands the manager one trigger pair as the kit would during a step, with A as the trigger.
    // This only queues an event; messages need DispatchPhysicsEvents afterwards. Flags of 0 mean
    // that both shapes still exist.
    void Trigger(const Pair& p, PxPairFlag::Enum status, PxU8 flags = 0)
    {
        PxTriggerPair pair{p.colliderA->GetShape(), p.actorA, p.colliderB->GetShape(), p.actorB, status, flags};
        Manager().onTrigger(&pair, 1);
    }

    // Actors that TearDown releases. A test either adds an actor here or releases it by other
    // means, since doing both would release it twice.
    std::vector<PxActor*> m_Actors;
};

// A scene whose one body is kinematic has nothing to simulate, so the step skips the kit but still
// does its bookkeeping. The kinematic target is the probe: a simulated step would move the actor
// from x = 1 to x = 9.
TEST_F(PhysicsStepTest, AnEmptySceneStepOnlyCountsTimeLogsAndStoresPoses)
{
    GameObject* holder = MakeGameObject("Holder");
    PxRigidDynamic* kinematic = Physics().createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    kinematic->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), KitMaterial());
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    Scene().addActor(*kinematic);
    kinematic->setKinematicTarget(PxTransform(PxVec3(9, 9, 9)));
    LinkedBody& body = LinkBody(*kinematic, holder, kPhysicsInterpolate);
    // The step must consume this flag and overwrite the previous position with the actor's pose,
    // so y goes from 7 to 2.
    body.skipInterpolation = 1;
    body.previousPosition = Vector3f(7, 7, 7);

    // Four cases for the log: a text with an object, its exact duplicate, a text without an
    // object, and an object without a text.
    Manager().QueueMessage(holder, "Mesh not usable", true);
    Manager().QueueMessage(holder, "Mesh not usable", true);
    Manager().QueueMessage(nullptr, "Alone", false);
    Manager().QueueMessage(holder, "", false);
    const double before = Manager().GetSimulatedTime();
    Manager().Simulate();
    EXPECT_NEAR(Manager().GetSimulatedTime() - before, 0.02, 1e-9);
    // Not simulated: the kinematic target is not reached.
    EXPECT_EQ(kinematic->getGlobalPose().p.x, 1.0f);
    EXPECT_EQ(body.skipInterpolation, 0);
    EXPECT_EQ(body.previousPosition.y, 2.0f);
    EXPECT_TRUE(Take().empty());

    // Logged once per text, with a blank only between two texts.
    EXPECT_EQ(m_Log.Count("Mesh not usable Scene hierarchy path \"Holder\""), 1);
    EXPECT_TRUE(m_Log.Contains("Mesh not usable", kConsoleWarning));
    EXPECT_TRUE(m_Log.Contains("Alone\n", kConsoleError));
    int pathOnly = 0;
    // rfind with start 0 tests for a prefix. Just the message with the empty text yields a line
    // that begins with the path; the mesh message has its text in front.
    for (const LogCapture::Line& line : m_Log.lines())
        pathOnly += line.text.rfind("Scene hierarchy path \"Holder\"", 0) == 0 ? 1 : 0;
    EXPECT_EQ(pathOnly, 1);
    // The same text in a later step must stay silent too, so the count remains 1: texts already
    // logged are remembered from step to step.
    Manager().QueueMessage(holder, "Mesh not usable", true);
    Manager().Simulate();
    EXPECT_EQ(m_Log.Count("Mesh not usable"), 1);
    kinematic->release();
}

// One contact pair that both begins and ends within a step has to produce enter and exit, each
// sent to both sides, with the enters first.
TEST_F(PhysicsStepTest, ContactEventsGoToBothSidesInEnterExitStayOrder)
{
    Pair p = MakePair(false);
    GameObject* bodyObject = MakeGameObject("BodyOfA", {TestRigidbody::kClassID, MessageRecorder::kClassID});
    // With a rigid body in the actor's userData, its game object receives the messages in place of
    // the collider's. Actor B has none, so the collider's own object B is told.
    p.actorA->userData = &Get<TestRigidbody>(bodyObject);
    p.actorB->userData = nullptr;

    // 20 points with impulses: the first 16 are kept and their impulses summed.
    std::vector<PxContactPairPoint> points(20);
    for (size_t i = 0; i < points.size(); ++i)
    {
        points[i].position = PxVec3(float(i), 0, 0);
        points[i].normal = PxVec3(0, 1, 0);
        points[i].impulse = PxVec3(0, 1, 0);
    }
    // The record keeps the velocity of the first actor relative to the second: 3 - 1 = 2 along x.
    p.actorA->setLinearVelocity(PxVec3(3, 0, 0));
    p.actorB->setLinearVelocity(PxVec3(1, 0, 0));
    PxContactPairHeader header{{p.actorA, p.actorB}, 0};
    PxContactPair pair{};
    pair.shapes[0] = p.colliderA->GetShape();
    pair.shapes[1] = p.colliderB->GetShape();
    pair.contactCount = 20;
    pair.flags = PxContactPairFlag::eHAS_IMPULSES;
    // Both events in one pair, so a single record must lead to two kinds of message.
    pair.events = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_LOST;
    pair.internalPoints = points.data();
    Manager().onContact(header, &pair, 1);
    // Pairs with a removed shape or actor are not recorded.
    PxContactPair removed = pair;
    removed.flags = PxContactPairFlag::eREMOVED_SHAPE_1;
    Manager().onContact(header, &removed, 1);
    PxContactPairHeader removedActor{{p.actorA, p.actorB}, PxContactPairHeaderFlag::eREMOVED_ACTOR_0};
    Manager().onContact(removedActor, &pair, 1);

    // Three reports came in and one record remains, because the two with a removed shape or actor
    // are ignored.
    ASSERT_EQ(Manager().GetContactRecords().size(), 1u);
    const ContactRecord& record = Manager().GetContactRecords()[0];
    EXPECT_EQ(record.pointCount, 16u);
    // Each kept point adds an impulse of 1 along y, so 16 points give 16 and the last four of the
    // 20 leave no trace.
    EXPECT_EQ(record.impulse[1], 16.0f);
    EXPECT_EQ(record.relativeVelocity.x, 2.0f);
    EXPECT_EQ(record.rigidbody[0], &Get<TestRigidbody>(bodyObject));
    EXPECT_EQ(record.collider[1], p.colliderB);

    Manager().DispatchPhysicsEvents();
    EXPECT_EQ(MessagesOf(Take()), (std::vector<std::string>{
                                      "OnCollisionEnter BodyOfA side 0",
                                      "OnCollisionEnter B side 1",
                                      "OnCollisionExit BodyOfA side 0",
                                      "OnCollisionExit B side 1",
                                  }));
    EXPECT_TRUE(Manager().GetContactRecords().empty());
}

// A touching pair needs a stay message at each dispatch only if one of its sides listens for
// stays. Such pairs go to the stay map; the others go to a map that just remembers whom to send
// the exit.
TEST_F(PhysicsStepTest, TriggerPairsGoToTheStayOrTheExitOnlyMap)
{
    struct Case
    {
        const char* what;
        uint32_t maskA, maskB;
        bool stays;
    };
    const Case cases[] = {
        {"no stay receiver", 0, 0, false},
        {"the trigger receives stays", 512, 0, true},
        {"the other receives stays", 0, 512, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pair p = MakePair(true);
        SetRecorderMask(p.a, c.maskA);
        SetRecorderMask(p.b, c.maskB);
        Trigger(p, PxPairFlag::eNOTIFY_TOUCH_FOUND);
        Manager().DispatchPhysicsEvents();
        // Purging here shows that it leaves a pair alone while the touch lasts; only ended pairs
        // are dropped.
        Manager().PurgeRemovedTriggerPairs();
        EXPECT_EQ(Manager().GetStayMap().pairs.size(), c.stays ? 1u : 0u);
        EXPECT_EQ(Manager().GetExitOnlyMap().pairs.size(), c.stays ? 0u : 1u);
        std::vector<Received> received = Take();
        EXPECT_EQ(CountOf(received, "OnTriggerEnter", "A"), 1);
        // The dispatch that sends the enter already sends the first stay.
        EXPECT_EQ(CountOf(received, "OnTriggerStay", "A"), c.stays ? 1 : 0);

        // No new event is queued here, so this stay comes from the map alone.
        Manager().DispatchPhysicsEvents();
        EXPECT_EQ(CountOf(Take(), "OnTriggerStay", "B"), c.stays ? 1 : 0);

        Trigger(p, PxPairFlag::eNOTIFY_TOUCH_LOST);
        Manager().DispatchPhysicsEvents();
        received = Take();
        EXPECT_EQ(CountOf(received, "OnTriggerExit", "A"), 1);
        EXPECT_EQ(CountOf(received, "OnTriggerExit", "B"), 1);
        // The dispatch that ends a pair sends the exit and no last stay.
        EXPECT_EQ(CountOf(received, "OnTriggerStay", "A"), 0);
        // Leaves both maps empty, which the size checks of the next case depend on.
        Manager().PurgeRemovedTriggerPairs();
        EXPECT_TRUE(Manager().GetStayMap().pairs.empty());
        EXPECT_TRUE(Manager().GetExitOnlyMap().pairs.empty());
    }
}

// When a shape is removed, the manager looks the pair up in its maps instead of trusting the
// shapes in the report. That also filters repeats, as an entry can be ended just once.
TEST_F(PhysicsStepTest, ARemovedShapeIsFoundInTheMapsOrDropped)
{
    Pair p = MakePair(true);
    Trigger(p, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    Manager().DispatchPhysicsEvents();
    // Discards the enter messages, so that later counts see the exit alone.
    Take();
    // The kit reports the loss with the removed flag: the map's colliders are used.
    Trigger(p, PxPairFlag::eNOTIFY_TOUCH_LOST, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    ASSERT_EQ(Manager().GetTriggerEvents().size(), 1u);
    EXPECT_EQ(Manager().GetTriggerEvents()[0].other, p.colliderB);
    // A second report of the same pair is dropped: its entry is already removed.
    Trigger(p, PxPairFlag::eNOTIFY_TOUCH_LOST, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    EXPECT_EQ(Manager().GetTriggerEvents().size(), 1u);
    Manager().DispatchPhysicsEvents();
    EXPECT_EQ(CountOf(Take(), "OnTriggerExit", "A"), 1);
    Manager().PurgeRemovedTriggerPairs();
    EXPECT_TRUE(Manager().GetExitOnlyMap().pairs.empty());
    // A collider that lost its shape gets no message.
    Trigger(p, PxPairFlag::eNOTIFY_TOUCH_FOUND);
    // The shape goes away between the event and its dispatch. The message is then dropped for both
    // sides, so A hears nothing about B either.
    p.colliderB->DropShape();
    Manager().DispatchPhysicsEvents();
    EXPECT_TRUE(Take().empty());
}

// A trigger message can reach each collider's object and each collider's rigid body object.
// Expected entries read "message receiver other": "OnTriggerEnter BodyB A" means that BodyB is
// told about collider A. The comparison fixes the order as well.
TEST_F(PhysicsStepTest, ATriggerMessageReachesItsFourTargets)
{
    struct Case
    {
        const char* what;
        bool bodyOnA, bodyOnB, enabledB;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"no rigid bodies", false, false, true, {"OnTriggerEnter A B", "OnTriggerEnter B A"}},
        {"both on bodies of their own",
         true,
         true,
         true,
         {"OnTriggerEnter A B", "OnTriggerEnter BodyB A", "OnTriggerEnter B A", "OnTriggerEnter BodyA B"}},
        {"B disabled", false, true, false, {"OnTriggerEnter A B", "OnTriggerEnter BodyB A"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Pair p = MakePair(true);
        if (c.bodyOnA)
            p.colliderA->rigidbody = &Get<TestRigidbody>(MakeGameObject("BodyA", {TestRigidbody::kClassID, MessageRecorder::kClassID}));
        if (c.bodyOnB)
            p.colliderB->rigidbody = &Get<TestRigidbody>(MakeGameObject("BodyB", {TestRigidbody::kClassID, MessageRecorder::kClassID}));
        p.colliderB->SetEnabledFlag(c.enabledB);
        // Sends at once, without events, maps or a dispatch.
        PhysicsManager::SendTriggerMessage(*p.colliderA, *p.colliderB, kOnTriggerEnter);
        EXPECT_EQ(MessagesOf(Take()), c.expected);
    }
}

// Both joints break, yet only the one on an active game object gets its message. Destruction does
// not depend on that: neither joint survives the dispatch.
TEST_F(PhysicsStepTest, BrokenJointsAreDestroyedAndOnlyActiveOnesHear)
{
    GameObject* active = MakeGameObject("Active", {TestJoint::kClassID, MessageRecorder::kClassID});
    GameObject* inactive = MakeGameObject("Inactive", {TestJoint::kClassID, MessageRecorder::kClassID});
    inactive->Deactivate(0);
    PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform());
    Scene().addActor(*actor); // released with the scene, its constraints first
    TestJoint& activeJoint = Get<TestJoint>(active);
    TestJoint& inactiveJoint = Get<TestJoint>(inactive);
    // The IDs are taken while the joints exist. After the dispatch the references dangle, and
    // looking up the ID is the way left to ask whether a joint is gone.
    const InstanceID activeID = activeJoint.GetInstanceID();
    const InstanceID inactiveID = inactiveJoint.GetInstanceID();
    // The second member carries the joint itself, which is how the manager gets from a broken kit
    // constraint back to its component.
    PxConstraintInfo infos[] = {
        {Physics().createConstraint(actor, nullptr, &activeJoint, 0), &activeJoint, 0},
        {Physics().createConstraint(actor, nullptr, &inactiveJoint, 0), &inactiveJoint, 0},
    };
    Manager().onConstraintBreak(infos, 2);
    ASSERT_EQ(Manager().GetBrokenJoints().size(), 2u);
    Manager().DispatchPhysicsEvents();
    const std::vector<Received> received = Take();
    EXPECT_EQ(CountOf(received, "OnJointBreak", "Active"), 1);
    EXPECT_EQ(CountOf(received, "OnJointBreak", "Inactive"), 0);
    EXPECT_EQ(Object::IDToPointer(activeID), nullptr);
    EXPECT_EQ(Object::IDToPointer(inactiveID), nullptr);
    EXPECT_TRUE(Manager().GetBrokenJoints().empty());
}

// Covers both ways to smooth motion between fixed steps: blending from the previous pose to the
// simulated one, and running ahead of the simulated pose by its velocity.
TEST_F(PhysicsStepTest, InterpolationBlendsFromThePreviousPoseByTheElapsedFraction)
{
    GameObject* holder = MakeGameObject("Interpolated");
    GameObject* ahead = MakeGameObject("Extrapolated");
    PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform(PxVec3(2, 4, 6)));
    PxRigidDynamic* moving = Physics().createRigidDynamic(PxTransform(PxVec3(0, 0, 0)));
    m_Actors.push_back(actor);
    m_Actors.push_back(moving);
    moving->setLinearVelocity(PxVec3(10, 0, 0));
    LinkedBody& body = LinkBody(*actor, holder, kPhysicsInterpolate);
    LinkBody(*moving, ahead, kPhysicsExtrapolate);
    Manager().SetRigidbodyRegistered(true);

    struct Case
    {
        int frames;
        float expectedX;
    };
    // No frame since the reset: t = 0, the previous pose. Three frames: the
    // elapsed time exceeds one fixed step, t = 1, the simulated pose.
    for (const Case& c : {Case{0, 0.0f}, Case{3, 2.0f}})
    {
        SCOPED_TRACE(c.frames);
        // Makes current and fixed time equal, so the elapsed time starts at 0 in each pass.
        GetTimeManager().ResetTime();
        for (int i = 0; i < c.frames; ++i)
            GetTimeManager().Update();
        body.previousPosition = Vector3f(0, 0, 0);
        Manager().InterpolateBodies();
        EXPECT_FLOAT_EQ(holder->QueryTransform()->GetPosition().x, c.expectedX);
        const float elapsed = static_cast<float>(GetTimeManager().GetCurTime() - GetTimeManager().GetFixedTime());
        // The extrapolated body starts at 0 and moves at 10 per second, so it stands at 10 times
        // the elapsed time, which is not capped at one step here.
        EXPECT_NEAR(ahead->QueryTransform()->GetPosition().x, 10.0f * elapsed, 1e-4f);
    }
    // Writing poses must leave the colliders' transform messages switched on.
    EXPECT_TRUE(Manager().GetColliderTransformChangeMessages());
    // Before the first step of a frame the simulated pose comes back.
    holder->QueryTransform()->SetPosition(Vector3f(0, 0, 0));
    Manager().RestoreBodyPoses();
    EXPECT_FLOAT_EQ(holder->QueryTransform()->GetPosition().z, 6.0f);
}

// Runs the whole path for real: kit contacts, records, dispatch, messages and write-back. The
// ground's top is at -0.5 + 0.5 = 0 and the box is 0.5 from centre to face, so it must settle at y
// = 0.5.
TEST_F(PhysicsStepTest, ADroppedBoxComesToRestOnTheGroundWithOneEnter)
{
    GameObject* box = MakeGameObject("Box", {MessageRecorder::kClassID});
    GameObject* ground = MakeGameObject("Ground", {MessageRecorder::kClassID});
    PxRigidDynamic* boxActor = Physics().createRigidDynamic(PxTransform(PxVec3(0, 2, 0)));
    PxRigidStatic* groundActor = Physics().createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
    // Touch reporting is requested on the box alone, and that is enough for both sides to get the
    // enter.
    AddCollider(box, *boxActor, PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), false, 0, kReportTouches);
    AddCollider(ground, *groundActor, PxBoxGeometry(PxVec3(10, 0.5f, 10)), false);
    Scene().addActor(*boxActor);
    Scene().addActor(*groundActor);
    LinkBody(*boxActor, box, kPhysicsInterpolationNone);
    // Makes the box's recorder accept stay messages; the ground's mask is left as it is and its
    // stays are not checked.
    SetRecorderMask(box, 32);

    std::vector<Received> received;
    // At 0.02 s a step this is 3 s, time to fall and settle. Messages are collected after each
    // step so that their order over the run is kept.
    for (int step = 0; step < 150; ++step)
    {
        Manager().Simulate();
        const std::vector<Received> taken = Take();
        received.insert(received.end(), taken.begin(), taken.end());
    }
    EXPECT_NEAR(box->QueryTransform()->GetPosition().y, 0.5f, 0.05f);
    EXPECT_EQ(CountOf(received, "OnCollisionEnter", "Box"), 1);
    EXPECT_EQ(CountOf(received, "OnCollisionEnter", "Ground"), 1);
    EXPECT_GT(CountOf(received, "OnCollisionStay", "Box"), 10);
    EXPECT_EQ(CountOf(received, "OnCollisionExit", "Box"), 0);
    EXPECT_GT(CountOf(received, "OnDidVelocityChange", "Box"), 0);
    // The enter comes before every stay.
    size_t enter = received.size(), firstStay = received.size();
    for (size_t i = 0; i < received.size(); ++i)
    {
        if (received[i].message == "OnCollisionEnter" && enter == received.size())
            enter = i;
        if (received[i].message == "OnCollisionStay" && firstStay == received.size())
            firstStay = i;
    }
    EXPECT_LT(enter, firstStay);
    EXPECT_TRUE(Manager().GetColliderTransformChangeMessages());
    // Takes both actors out of the scene before handing them to the fixture for release.
    Scene().removeActor(*boxActor);
    Scene().removeActor(*groundActor);
    m_Actors.push_back(boxActor);
    m_Actors.push_back(groundActor);
}

// After a step, awake dynamic bodies have their pose written to the transform. A kinematic body is
// not written but still has its constraints enforced; a sleeping body gets neither.
TEST_F(PhysicsStepTest, WriteBackSkipsKinematicAndSleepingBodiesAndEnforcesConstraints)
{
    struct Case
    {
        const char* what;
        bool kinematic, asleep;
        uint32_t constraints;
        bool written;
        int enforced;
    };
    const Case cases[] = {
        {"awake dynamic", false, false, 0, true, 0},
        {"constrained", false, false, 6, true, 1},
        {"kinematic", true, false, 6, false, 1},
        {"asleep", false, true, 6, false, 0},
    };
    GameObject* ground = MakeGameObject("Floor");
    PxRigidStatic* floor = Physics().createRigidStatic(PxTransform(PxVec3(0, -100, 0)));
    (void)ground;
    Scene().addActor(*floor);
    m_Actors.push_back(floor);
    // Both pointers stay valid while the loop adds more: the cases are a fixed array and the
    // fixture holds each linked body in its own allocation.
    std::vector<std::pair<const Case*, LinkedBody*>> bodies;
    float x = 0.0f;
    for (const Case& c : cases)
    {
        GameObject* object = MakeGameObject(c.what);
        // Apart, so that no body wakes another.
        PxRigidDynamic* actor = Physics().createRigidDynamic(PxTransform(PxVec3(x += 10.0f, 10, 0)));
        actor->createShape(PxSphereGeometry(0.5f), KitMaterial());
        actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, c.kinematic);
        Scene().addActor(*actor);
        if (c.asleep)
            actor->putToSleep();
        LinkedBody& body = LinkBody(*actor, object, kPhysicsInterpolationNone);
        body.constraints = c.constraints;
        bodies.emplace_back(&c, &body);
    }
    Manager().Simulate();
    for (auto [c, body] : bodies)
    {
        SCOPED_TRACE(c->what);
        // The transforms start at y = 0 and the actors near y = 10, so a y other than 0 proves a
        // write-back.
        EXPECT_EQ(body->transform->GetPosition().y != 0.0f, c->written);
        EXPECT_EQ(body->enforced, c->enforced);
        Scene().removeActor(*body->actor);
        m_Actors.push_back(body->actor);
    }
}

namespace
{
// Answers connection requests with an in-process object that reports itself connected, so the test
// needs no debugger and no network. Its release does nothing because the connection is a member
// and lives as long as the manager.
struct LocalConnections : PxVisualDebuggerConnectionManager
{
    struct Connection : PxVisualDebuggerConnection
    {
        bool isConnected() const override { return true; }
        void release() override {}
    };
    PxVisualDebuggerConnection* connect(const char*, int, PxU32, PxU32) override { return &connection; }
    Connection connection;
};
} // namespace

// With a debugger attached, the shortcut for scenes with nothing to simulate is off. The same
// kinematic set-up that stays at x = 1 in the empty scene test reaches its target at x = 9 here.
TEST_F(PhysicsStepTest, ADebuggerConnectionMakesEveryStepSimulate)
{
    LocalConnections connections;
    // Must be in place before the scene is created again, since that is when the connection is
    // made.
    PxSetPvdConnectionManager(Physics(), &connections);
    ReleasePhysicsScene();
    CreatePhysicsScene(false);
    // The callback belonged to the released scene, so the new one has to be given it again.
    Scene().setSimulationEventCallback(&Manager());
    ASSERT_EQ(GetVisualDebuggerConnection(), &connections.connection);

    PxRigidDynamic* kinematic = Physics().createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    kinematic->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), KitMaterial());
    kinematic->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    Scene().addActor(*kinematic);
    kinematic->setKinematicTarget(PxTransform(PxVec3(9, 9, 9)));
    Manager().Simulate();
    EXPECT_EQ(kinematic->getGlobalPose().p.x, 9.0f);

    // The connection is let go while its manager is still set. Both steps are needed before the
    // local object goes out of scope, or the kit would keep a dangling pointer.
    ReleaseVisualDebuggerConnection();
    PxSetPvdConnectionManager(Physics(), nullptr);
}

// The switch works by adding or removing the message callback of each collider class, so the flag
// and the handler table must agree after each change.
TEST_F(PhysicsStepTest, TransformMessagesOfTheColliderClassesAreSwitchedTogether)
{
    const dynamic_array<int32_t>& classes = Manager().GetColliderClasses();
    ASSERT_NE(std::find(classes.begin(), classes.end(), TestCollider::kClassID), classes.end());
    EXPECT_EQ(std::find(classes.begin(), classes.end(), Collider::kClassID), classes.end()); // abstract
    MessageHandler& handlers = GameObject::GetMessageHandlers();
    // Off, on and off again, so that both directions are exercised whatever the starting state
    // was.
    for (bool enabled : {false, true, false})
    {
        Manager().SetColliderTransformChangeMessages(enabled);
        EXPECT_EQ(Manager().GetColliderTransformChangeMessages(), enabled);
        EXPECT_EQ(handlers.HasMessageCallback(TestCollider::kClassID, kOnTransformChanged.messageID), enabled);
    }
    Manager().SetColliderTransformChangeMessages(true);
}
