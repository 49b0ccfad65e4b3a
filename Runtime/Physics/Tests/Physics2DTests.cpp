#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RootMotionRecord.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Physics/Box2DGlue/Box2DGlue.h"
#include "Runtime/Physics/Physics2DManager.h"
#include "Runtime/Physics/Physics2DSettings.h"
#include "Runtime/Physics/Physics2DWorld.h"
#include "Runtime/Physics/PhysicsInstall.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Physics/Tests/Physics2DTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Scripting/ModuleList.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <cmath>
#include <limits>
#include <memory>

using namespace physics_test;

namespace
{
// The stored form of the first version, with the old names of the query
// options, and a later one still naming the callback option the old way.
struct Physics2DSettingsStoredOld
{
    // Gives the stored root the same type name as the real settings class.
    static const char* GetTypeString() { return "Physics2DSettings"; }
    // Runs for the byte writer and for the tree builder alike, so both see the same fields in the
    // same order. The two query options change their names with the version, while the callback
    // option has its old name in both.
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(velocityIterations, "m_VelocityIterations");
        transfer.Transfer(hitTriggers, version == 1 ? "m_RaycastsHitTriggers" : "m_QueriesHitTriggers");
        transfer.Transfer(startInColliders, version == 1 ? "m_RaycastsStartInColliders" : "m_QueriesStartInColliders");
        transfer.Transfer(deleteStopsCallbacks, "m_DeleteStopsCallbacks");
        transfer.Align();
    }
    int16_t version = 1;
    // These values are the opposite of the settings' own defaults (8 iterations, both query
    // options on, the callback option off). A field whose old name was not recognised would keep
    // its default and be noticed.
    int32_t velocityIterations = 0;
    bool hitTriggers = false;
    bool startInColliders = false;
    bool deleteStopsCallbacks = true;
};

// Writes the struct once as bytes and once as a type tree, then lets the converting reader match
// the two against the settings by name. CheckConsistency has to follow the read, since it is what
// raises the stored 0 iterations to 1.
void ReadStored(Physics2DSettings& settings, Physics2DSettingsStoredOld stored)
{
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(stored, "Base");
    ReadObjectConverting(settings, tree, bytes);
    settings.CheckConsistency();
}

} // namespace

// ---------------------------------------------------------------- settings

TEST_F(Physics2DTest, TheDefaultsAreStoredInFieldOrderAndReadBackByEveryReader)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(Settings());
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "Physics2DSettings");
    EXPECT_EQ(root->m_Version, 2);
    EXPECT_EQ(FindChild(root, "m_Gravity")->m_MetaFlag & 0x200000u, 0x200000u);
    ExpectChildFields(FindChild(root, "m_Gravity"), {{"x", "float"}, {"y", "float"}});
    EXPECT_STREQ(FindChild(root, "m_DefaultMaterial").Type(), "PPtr<PhysicsMaterial2D>");
    // The align flag is masked off so that the remaining flags can be compared exactly.
    EXPECT_EQ(FindChild(root, "m_LayerCollisionMatrix")->m_MetaFlag & ~static_cast<uint32_t>(kMetaAlignAfter), 1u);

    // The expected bytes are put together by hand, so a changed default or field order shows up.
    // Gravity takes 8 bytes, the material reference 12, the iterations 8, eleven floats 44, three
    // flags padded to 4, the row count 4 and the rows 128, which makes 208.
    tools::ByteWriter expected;
    expected.F32(0).F32(-9.81f).PPtr(0, 0).I32(8).I32(3);
    for (float v : {1.0f, 0.2f, 8.0f, 100.0f, 360.0f, 0.01f, 0.2f, 0.75f, 0.5f, 0.01f, 2.0f})
        expected.F32(v);
    expected.U8(1).U8(1).U8(0).Align4().I32(32);
    for (int i = 0; i < 32; ++i)
        expected.U32(0xFFFFFFFFu);
    ASSERT_EQ(expected.Size(), 208u);
    EXPECT_EQ(StoreObject(Settings()).Bytes(), expected.Bytes());

    // Values unlike the defaults, so that a copy which read nothing cannot pass.
    Settings().m_Gravity = Vector2f(1.5f, -2.0f);
    Settings().m_PositionIterations = 7;
    Settings().m_TimeToSleep = 3.25f;
    Settings().m_ChangeStopsCallbacks = true;
    Settings().m_LayerCollisionMatrix[5] = 0x0F0F0F0Fu;
    // Pass 0 reads the plain bytes, pass 1 bytes stored with swapped endianness, and pass 2 goes
    // through the type tree field by field.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(Settings(), flags);
        Physics2DSettings* copy = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
        // The direct reader must use exactly as many bytes as were written; a difference would
        // mean that reading and writing disagree on the layout.
        if (way == 2)
            ReadObjectConverting(*copy, *tree, stored);
        else
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->m_Gravity.x, 1.5f);
        EXPECT_EQ(copy->m_Gravity.y, -2.0f);
        EXPECT_EQ(copy->m_PositionIterations, 7);
        EXPECT_EQ(copy->m_TimeToSleep, 3.25f);
        EXPECT_TRUE(copy->m_ChangeStopsCallbacks);
        ASSERT_EQ(copy->m_LayerCollisionMatrix.size(), 32u);
        EXPECT_EQ(copy->m_LayerCollisionMatrix[5], 0x0F0F0F0Fu);
    }
}

TEST_F(Physics2DTest, ConsistencyClampsIterationsAndTuningValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // The floats are held between 1e-4 and 1e6, except that the penetration value stops at 1, so 5
    // becomes 1. Infinity goes to the upper end. NaN goes to the lower end, which needs care in
    // the clamp because comparisons with NaN are false.
    const struct
    {
        float Physics2DSettings::*field;
        float stored;
        float expected;
    } floats[] = {
        {&Physics2DSettings::m_MinPenetrationForPenalty, 5.0f, 1.0f},
        {&Physics2DSettings::m_MinPenetrationForPenalty, 0.0f, 1e-4f},
        {&Physics2DSettings::m_TimeToSleep, -1.0f, 1e-4f},
        {&Physics2DSettings::m_BaumgarteScale, 5e6f, 1e6f},
        {&Physics2DSettings::m_VelocityThreshold, nan, 1e-4f},
        {&Physics2DSettings::m_MaxTranslationSpeed, inf, 1e6f},
        {&Physics2DSettings::m_AngularSleepTolerance, 2.0f, 2.0f},
    };
    for (const auto& c : floats)
    {
        Settings().*c.field = c.stored;
        Settings().CheckConsistency();
        EXPECT_EQ(Settings().*c.field, c.expected) << c.stored;
    }
    // Iterations have a lower limit of 1, so 0 and -4 both become 1, while 1 and 2 stay.
    const struct
    {
        int32_t stored;
        int32_t expected;
    } iterations[] = {{0, 1}, {-4, 1}, {1, 1}, {2, 2}};
    for (const auto& c : iterations)
    {
        Settings().m_VelocityIterations = c.stored;
        Settings().m_PositionIterations = c.stored;
        Settings().CheckConsistency();
        EXPECT_EQ(Settings().m_VelocityIterations, c.expected) << c.stored;
        EXPECT_EQ(Settings().m_PositionIterations, c.expected) << c.stored;
    }
}

TEST_F(Physics2DTest, OldDataLandsUnderTheNewNames)
{
    const struct
    {
        int16_t version;
        bool queriesExpected;
    } cases[] = {{1, false}, {2, false}};
    // Both versions must give the same result, although version 1 has three old names and version
    // 2 just one.
    for (const auto& c : cases)
    {
        Physics2DSettings* settings = static_cast<Physics2DSettings*>(Object::Produce(Physics2DSettings::kClassID));
        Physics2DSettingsStoredOld stored;
        stored.version = c.version;
        ReadStored(*settings, stored);
        EXPECT_EQ(settings->m_QueriesHitTriggers, c.queriesExpected) << c.version;
        EXPECT_EQ(settings->m_QueriesStartInColliders, c.queriesExpected) << c.version;
        EXPECT_TRUE(settings->m_ChangeStopsCallbacks) << c.version; // "m_DeleteStopsCallbacks"
        EXPECT_EQ(settings->m_VelocityIterations, 1) << c.version;  // 0 -> 1
    }
}

TEST_F(Physics2DTest, TheLayerMatrixAnswersAndRefusesLayersOutOfRange)
{
    // A set bit means that the layers collide, so clearing bit 7 of row 3 makes the pair (3, 7) an
    // ignored one.
    Settings().m_LayerCollisionMatrix[3] = ~(1u << 7);
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(3, 7));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(3, 6));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(7, 3)); // rows are not mirrored
    m_Log.clear();
    // Once the row and once the column is out of range. Both calls answer false and log one error
    // each.
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(40, 1));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(1, -1));
    EXPECT_EQ(m_Log.Count("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and 31"), 2);
    EXPECT_TRUE(m_Log.Contains("Failed GetIgnoreLayerCollision", kConsoleError));
    // A short stored matrix: the rows it lacks collide, nothing read past it.
    Settings().m_LayerCollisionMatrix.assign(2, 0u);
    // Row 1 is present and all zero, so its pairs are ignored. Row 2 is the first one missing and
    // row 31 the last possible one; both count as colliding.
    EXPECT_TRUE(Settings().GetIgnoreLayerCollision(1, 30));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(2, 30));
    EXPECT_FALSE(Settings().GetIgnoreLayerCollision(31, 0));
}

TEST_F(Physics2DTest, WakingWithGravityWakesOnlyDynamicBodiesThatFeelIt)
{
    b2Body* falling = MakeBody(b2_dynamicBody);
    b2Body* floating = MakeBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.0f);
    b2Body* kinematic = MakeBody(b2_kinematicBody);
    // New bodies start awake, so they are put to sleep first to make a later waking visible.
    for (b2Body* body : {falling, floating, kinematic})
        body->SetAwake(false);
    // Zero gravity has to come first, while the falling body still sleeps; the second case wakes
    // it. The floating body has gravity scale 0 and the kinematic one does not respond to gravity,
    // so both sleep through the two cases.
    const struct
    {
        Vector2f gravity;
        bool fallingAwake;
    } cases[] = {{Vector2f(0.0f, 0.0f), false}, {Vector2f(0.0f, -20.0f), true}};
    for (const auto& c : cases)
    {
        Settings().m_Gravity = c.gravity;
        // Changing the field alone does not reach the world; this call hands the gravity on.
        Settings().AwakeAfterLoad(0);
        EXPECT_EQ(World().GetGravity().y, c.gravity.y);
        EXPECT_EQ(falling->IsAwake(), c.fallingAwake) << c.gravity.y;
        EXPECT_FALSE(floating->IsAwake());
        EXPECT_FALSE(kinematic->IsAwake());
    }
}

TEST_F(Physics2DTest, SolverTuningIsConvertedInOrderAndTheThresholdReachesFixtures)
{
    b2Body* body = MakeBody(b2_dynamicBody);
    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    b2FixtureDef definition;
    definition.shape = &box;
    definition.density = 1.0f;
    // Made before the settings change, to show that existing fixtures are updated too.
    b2Fixture* before = CreateFixture2D(*body, definition);
    EXPECT_EQ(before->GetRestitutionThreshold(), 1.0f);

    Settings().m_MinPenetrationForPenalty = 0.03f;
    Settings().m_VelocityThreshold = 2.5f;
    Settings().m_MaxTranslationSpeed = 50.0f;
    Settings().m_AngularSleepTolerance = 180.0f;
    Settings().AwakeAfterLoad(0);
    const Physics2DSolverTuning& tuning = GetPhysics2DSolverTuning();
    // Angles are stored in degrees and used in radians: 8 degrees become 0.1396, 360 become 6.2832
    // and 180 become 3.1416. The two squares are derived from the converted values, such as 50 x
    // 50 = 2500.
    const struct
    {
        float value;
        float expected;
    } cases[] = {
        {tuning.linearSlop, 0.03f},
        {tuning.velocityThreshold, 2.5f},
        {tuning.maxLinearCorrection, 0.2f},
        {tuning.maxAngularCorrection, 0.13962634f},
        {tuning.maxTranslation, 50.0f},
        {tuning.maxTranslationSquared, 2500.0f},
        {tuning.maxRotation, 6.2831855f},
        {tuning.maxRotationSquared, 6.2831855f * 6.2831855f},
        {tuning.baumgarte, 0.2f},
        {tuning.toiBaumgarte, 0.75f},
        {tuning.timeToSleep, 0.5f},
        {tuning.linearSleepTolerance, 0.01f},
        {tuning.angularSleepTolerance, 3.1415927f},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_FLOAT_EQ(cases[i].value, cases[i].expected) << i;
    // Box2D keeps this threshold in the fixture, so a new value has to be written to the fixtures
    // that exist and also be given to those made afterwards.
    EXPECT_EQ(before->GetRestitutionThreshold(), 2.5f);
    EXPECT_EQ(CreateFixture2D(*body, definition)->GetRestitutionThreshold(), 2.5f);
}

TEST_F(Physics2DTest, TheDataToolWritesTheSettingsDefaultsInTheirLayout)
{
    const tools::BuiltObject written = tools::Physics2DSettingsObject();
    EXPECT_EQ(written.classID, Physics2DSettings::kClassID);
    TypeTree stored;
    ToTypeTree(written.tree, stored);
    const std::unique_ptr<TypeTree> own = BuildObjectTree(Settings());
    // The trees are compared as flat lists of nodes before the bytes. The tool describes the
    // layout separately from the class, so a field changed on one side shows up here.
    std::vector<std::string> storedNodes, ownNodes;
    Flatten(stored.Root(), storedNodes);
    Flatten(own->Root(), ownNodes);
    EXPECT_EQ(storedNodes, ownNodes);
    EXPECT_EQ(written.data, StoreObject(Settings()).Bytes());
}

// Follows the install path in order: the engine parts are added to the lists, the class list is
// registered, the classes are set up, and then the module callbacks run.
TEST(Physics2DInstall, TheModuleAndTheSettingsJoinTheBuildsLists)
{
    RuntimeForTest runtime;
    AddPhysics2DEngineParts();
    RegisterClassList();
    Object::RegisterAllClasses();
    EXPECT_STREQ(Object::ClassIDToString(Physics2DSettings::kClassID), "Physics2DSettings");
    EXPECT_TRUE(Object::IsDerivedFromClassID(Physics2DSettings::kClassID, GlobalGameManager::kClassID));
    EXPECT_STREQ(Object::ClassIDToString(BoxCollider2D::kClassID), "BoxCollider2D");
    EXPECT_TRUE(Object::IsDerivedFromClassID(BoxCollider2D::kClassID, Collider2D::kClassID));
    EXPECT_TRUE(Object::IsDerivedFromClassID(Collider2D::kClassID, Behaviour::kClassID));
    // The common collider base has a name and a place in the hierarchy, but no object of it can be
    // made.
    EXPECT_EQ(Object::Produce(Collider2D::kClassID), nullptr);
    ModuleCallbacks callbacks;
    RegisterModuleList(callbacks);
    callbacks.initialize.Invoke();
    EXPECT_NE(GetPhysics2DManagerPtr(), nullptr);
    // Initialisation publishes the manager as the 2D interface. The clean-up below must withdraw
    // it, or callers would hold a pointer to a destroyed manager.
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DManagerPtr());
    callbacks.cleanup.Invoke();
    EXPECT_EQ(GetIPhysics2D(), nullptr);
    Object::CleanupAllClasses();
    // Replaces the registrations with empty callbacks, so that the classes and the module added
    // here are not started by later tests.
    for (int32_t classID : {Physics2DSettings::kClassID, Collider2D::kClassID, BoxCollider2D::kClassID})
        AddClassRegistration(classID, nullptr, nullptr, nullptr, nullptr);
    AddModuleRegistration(EngineModule::kPhysics2D, nullptr, nullptr);
}

// ---------------------------------------------------------------- the world and the manager

TEST_F(Physics2DTest, StartUpMakesTheWorldItsGroundBodyAndTheHooks)
{
    EXPECT_EQ(GetIPhysics2D(), GetPhysics2DManagerPtr());
    EXPECT_EQ(GetPhysics2DManager(), GetPhysics2DManagerPtr());
    EXPECT_EQ(World().GetGravity().x, 0.0f);
    EXPECT_FLOAT_EQ(World().GetGravity().y, -9.81f);
    // The ground body is the one body in a fresh world, so the counts in the tests below start at
    // 1.
    ASSERT_EQ(World().GetBodyCount(), 1);
    b2Body* ground = GetPhysics2DGroundBody();
    EXPECT_EQ(World().GetBodyList(), ground);
    EXPECT_EQ(ground->GetType(), b2_staticBody);
    // Without user data, a search from this body for an owner ends here.
    EXPECT_EQ(ground->GetUserData().pointer, 0u);
    EXPECT_EQ(ground->GetPosition().x, 0.0f);
    EXPECT_EQ(ground->GetAngle(), 0.0f);
    // The fixed-step hook steps the world.
    b2Body* body = MakeBody(b2_dynamicBody);
    body->SetLinearVelocity(b2Vec2(5.0f, 0.0f));
    GetPlayerLoopHooks().slots[kLoopHookPhysics2DSimulate](0);
    // Gravity acts along y, so x is just speed times one step: 5 x 0.02 = 0.1.
    EXPECT_NEAR(body->GetPosition().x, 5.0f * GetTimeManager().GetFixedDeltaTime(), 1e-5f);
    EXPECT_NE(GetPlayerLoopHooks().slots[kLoopHookPhysics2DPostSimulation], nullptr);
    // Nothing can be hit yet.
    RaycastHit2D hit{};
    EXPECT_FALSE(GetIPhysics2D()->GetRayIntersection(Ray{Vector3f(0, 0, -1), Vector3f(0, 0, 1)}, ~0u, hit, 10.0f));
}

TEST_F(Physics2DTest, TheEmptyWorldIsMadeAgainAfterASceneUnloadWithTheSettingsGravity)
{
    // Written to the settings without AwakeAfterLoad, so the world picks the new gravity up only
    // when it is made again.
    Settings().m_Gravity = Vector2f(2.0f, -3.0f);
    b2Body* left = MakeBody(b2_dynamicBody);
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(World().GetBodyCount(), 2); // a body remains: untouched
    EXPECT_FLOAT_EQ(World().GetGravity().y, -9.81f);
    // With this body gone only the bare ground body is left, and the world counts as empty.
    World().DestroyBody(left);
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();
    // The world is fetched through the accessor again because the old one has been replaced; a
    // pointer kept from before would dangle.
    EXPECT_EQ(World().GetBodyCount(), 1);
    EXPECT_EQ(World().GetGravity().x, 2.0f);
    EXPECT_EQ(World().GetGravity().y, -3.0f);
    EXPECT_EQ(World().GetBodyList(), GetPhysics2DGroundBody());
    // A ground body that carries a fixture keeps its world.
    b2PolygonShape box;
    box.SetAsBox(1.0f, 1.0f);
    b2FixtureDef definition;
    definition.shape = &box;
    CreateFixture2D(*GetPhysics2DGroundBody(), definition);
    Settings().m_Gravity = Vector2f(0.0f, -1.0f);
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();
    // Still the gravity from the last rebuild and not the -1 just set, which shows that the world
    // was kept.
    EXPECT_EQ(World().GetGravity().y, -3.0f);
}

TEST_F(Physics2DTest, TheWriteBackGoesByDepthAndAChildKeepsItsSimulatedPose)
{
    GameObject* parent = MakeGameObject("Parent");
    GameObject* child = MakeGameObject("Child");
    child->QueryTransform()->SetParent(parent->QueryTransform());
    // A chain 70 levels deep below the parent.
    Transform* deepest = parent->QueryTransform();
    GameObject* deep = nullptr;
    // The parent is at depth 0, so the last link ends at depth 70, deeper than the buckets tell
    // apart.
    for (int i = 0; i < 70; ++i)
    {
        deep = MakeGameObject("Link");
        deep->QueryTransform()->SetParent(deepest);
        deepest = deep->QueryTransform();
    }
    // The bodies are tracked deepest first and the parent last. A write-back in order of tracking
    // would fail the checks on the visiting order.
    TestBody2D& deepBody = Track(MakeBody(b2_dynamicBody, b2Vec2(5.0f, 5.0f)), deep);
    b2Body* childBody = MakeBody(b2_dynamicBody, b2Vec2(1.0f, 2.0f));
    childBody->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    TestBody2D& childTracked = Track(childBody, child);
    b2Body* parentBody = MakeBody(b2_dynamicBody, b2Vec2(-4.0f, 0.0f));
    // The parent turns and is moved, so a child written before it would be carried off its
    // simulated pose.
    parentBody->SetAngularVelocity(1.0f);
    TestBody2D& parentTracked = Track(parentBody, parent);
    // Depth 70 is put in bucket 63 together with whatever else lies that deep, while the child at
    // depth 1 has a bucket of its own depth.
    EXPECT_TRUE(Manager2D().GetDepthBucket(63).head.next == &deepBody.depthNode);
    EXPECT_TRUE(Manager2D().GetDepthBucket(1).head.next == &childTracked.depthNode);

    Step();
    EXPECT_LT(parentTracked.visitedAt, childTracked.visitedAt);
    EXPECT_LT(childTracked.visitedAt, deepBody.visitedAt);
    // The world position of the child matches its own body, although the parent's transform was
    // changed in the same step.
    const Vector3f childPosition = child->QueryTransform()->GetPosition();
    EXPECT_NEAR(childPosition.x, childBody->GetPosition().x, 1e-4f);
    EXPECT_NEAR(childPosition.y, childBody->GetPosition().y, 1e-4f);
    const Quaternionf childRotation = child->QueryTransform()->GetRotation();
    // For a rotation about z, the angle is twice the arc tangent of z over w.
    EXPECT_NEAR(2.0f * std::atan2(childRotation.z, childRotation.w), childBody->GetAngle(), 1e-4f);
    EXPECT_NEAR(deep->QueryTransform()->GetPosition().y, deepBody.body->GetPosition().y, 1e-4f);
    EXPECT_TRUE(Manager2D().GetColliderTransformChangeMessages());
    // The step has rebuilt the lists after the three bodies joined, so they no longer count as
    // changed.
    EXPECT_FALSE(Manager2D().GetListsChanged());
}

TEST_F(Physics2DTest, TheWriteBackKeepsTiltsSkipsSleepersAndResetsBrokenPoses)
{
    GameObject* tilted = MakeGameObject("Tilted");
    const Quaternionf tilt(std::sin(0.3f), 0.0f, 0.0f, std::cos(0.3f)); // 0.6 rad about x
    tilted->QueryTransform()->SetPositionAndRotation(Vector3f(0, 0, 7.0f), tilt);
    // Built by hand because the fixture's helper takes no starting angle.
    b2BodyDef spinning;
    spinning.type = b2_dynamicBody;
    spinning.angle = 1.0f;
    spinning.gravityScale = 0.0f;
    b2Body* spinner = World().CreateBody(&spinning);
    Track(spinner, tilted);

    GameObject* sleeper = MakeGameObject("Sleeper");
    b2Body* asleep = MakeBody(b2_dynamicBody, b2Vec2(3.0f, 3.0f));
    // The body is at (3, 3) and its game object at the origin, so a write-back that did not skip
    // sleepers would move the object to x = 3.
    asleep->SetAwake(false);
    Track(asleep, sleeper);

    GameObject* broken = MakeGameObject("Broken");
    broken->QueryTransform()->SetPosition(Vector3f(9.0f, 9.0f, 0.0f));
    b2Body* nan = MakeBody(b2_dynamicBody);
    // The pose is broken before the step, and the game object starts at x = 9, so the reset to 0
    // can be seen on both sides.
    nan->SetTransform(b2Vec2(std::numeric_limits<float>::quiet_NaN(), 0.0f), 0.0f);
    Track(nan, broken);

    m_Log.clear();
    Step();
    const Quaternionf q = tilted->QueryTransform()->GetRotation();
    // The result is the z twist by the angle applied to the tilt.
    const Quaternionf expected = Quaternionf(0.0f, 0.0f, std::sin(0.5f), std::cos(0.5f)) * tilt;
    EXPECT_NEAR(q.x, expected.x, 1e-5f);
    EXPECT_NEAR(q.y, expected.y, 1e-5f);
    EXPECT_NEAR(q.z, expected.z, 1e-5f);
    EXPECT_NEAR(q.w, expected.w, 1e-5f);
    // Box2D knows no z, so the write-back has to keep the depth that the transform already had.
    EXPECT_FLOAT_EQ(tilted->QueryTransform()->GetPosition().z, 7.0f);

    EXPECT_EQ(sleeper->QueryTransform()->GetPosition().x, 0.0f);

    // A pose that is not a number puts the body back at the origin with its velocity cleared, and
    // the transform follows. This happens without a log line.
    EXPECT_EQ(nan->GetPosition().x, 0.0f);
    EXPECT_EQ(nan->GetPosition().y, 0.0f);
    EXPECT_EQ(nan->GetLinearVelocity().y, 0.0f);
    EXPECT_EQ(broken->QueryTransform()->GetPosition().x, 0.0f);
    EXPECT_TRUE(m_Log.lines().empty());
}

TEST_F(Physics2DTest, InterpolationFollowsTheListBuiltAtTheLastRebuild)
{
    GameObject* smooth = MakeGameObject("Smooth");
    b2Body* body = MakeBody(b2_dynamicBody, b2Vec2(0.0f, 0.0f), 0.0f);
    body->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    TestBody2D& tracked = Track(body, smooth, 0);

    // An empty list: nothing changes, the message switches included.
    Manager2D().SetColliderTransformChangeMessages(false);
    Manager2D().InterpolatePoses();
    EXPECT_FALSE(Manager2D().GetColliderTransformChangeMessages());
    Manager2D().SetColliderTransformChangeMessages(true);

    Step(); // rebuilds the list: the body does not interpolate yet
    EXPECT_FALSE(tracked.interpolationNode.IsInList());
    // Changing the mode marks nothing as changed, so the next step keeps the old list and the body
    // stays off it.
    tracked.interpolation = 1;
    Step(); // no body entered or left a bucket: no rebuild
    EXPECT_FALSE(tracked.interpolationNode.IsInList());
    GameObject* other = MakeGameObject("Other");
    // Any body that enters a bucket marks the lists as changed, even a static one that does not
    // interpolate.
    Track(MakeBody(b2_staticBody), other);
    Step(); // rebuilt: the body joins
    EXPECT_TRUE(tracked.interpolationNode.IsInList());
    // The list was rebuilt in this step, but a target pose is recorded only from the following
    // step on.
    EXPECT_FALSE(tracked.motion.hasTarget);
    Step();
    EXPECT_TRUE(tracked.motion.hasTarget);
    // The two poses are one step apart: 10 units per second x 0.02 s = 0.2.
    EXPECT_NEAR(tracked.motion.target.position.x - tracked.motion.previous.position.x, 0.2f, 1e-4f);

    // t = current - fixed time; f = min(t / dt, 1) blends from the previous pose.
    const TimeManager& time = GetTimeManager();
    const float t = static_cast<float>(time.GetCurTime()) - static_cast<float>(time.GetFixedTime());
    const float g = std::min(t / time.GetFixedDeltaTime(), 1.0f);
    Manager2D().InterpolatePoses();
    EXPECT_NEAR(smooth->QueryTransform()->GetPosition().x,
                tracked.motion.previous.position.x * (1.0f - g) + tracked.motion.target.position.x * g, 1e-4f);

    // Extrapolation moves along the velocity by t; a sleeping body stays.
    tracked.interpolation = 2;
    Manager2D().InterpolatePoses();
    EXPECT_NEAR(smooth->QueryTransform()->GetPosition().x, tracked.motion.target.position.x + t * 10.0f, 1e-4f);
    // A place that neither blending nor extrapolation would give, so finding it unchanged shows
    // that the sleeping body was left out.
    smooth->QueryTransform()->SetPosition(Vector3f(-1.0f, 0.0f, 0.0f));
    body->SetAwake(false);
    Manager2D().InterpolatePoses();
    EXPECT_EQ(smooth->QueryTransform()->GetPosition().x, -1.0f);
    EXPECT_TRUE(Manager2D().GetColliderTransformChangeMessages());

    // A removed body leaves every list and marks them changed.
    Manager2D().RemoveRigidbody(tracked);
    EXPECT_FALSE(tracked.interpolationNode.IsInList());
    EXPECT_FALSE(tracked.depthNode.IsInList());
    EXPECT_TRUE(Manager2D().GetListsChanged());
}

// ---------------------------------------------------------------- rigid bodies

TEST_F(Physics2DTest, TheRigidBodyIsStoredInItsLayoutAndClampedAfterReading)
{
    Rigidbody2D& body = MakeRigidbody("Stored");
    const StoredBytes stored = StoreObject(body);
    tools::ByteWriter tail;
    // One flag padded to 4 bytes, four floats with 16, four single bytes and a 4-byte integer make
    // 28.
    tail.U8(0).Align4().F32(1.0f).F32(0.0f).F32(0.05f).F32(1.0f).U8(0).U8(0).U8(1).U8(0).I32(0);
    ASSERT_EQ(tail.Size(), 28u);
    const std::vector<uint8_t> bytes = stored.Bytes();
    // The 12 bytes in front belong to the base class and are left out of the comparison; the rigid
    // body's own fields are the last 28.
    ASSERT_EQ(bytes.size(), 12u + 28u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 28, bytes.end()), tail.Bytes());
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(body);
    EXPECT_EQ(tree->Root()->m_Version, 2);
    EXPECT_EQ(FindChild(tree->Root(), "m_Constraints")->m_MetaFlag & ~static_cast<uint32_t>(kMetaAlignAfter),
              0x400001u);

    // Modes out of range fall back to their default and not to the nearest value: 3 becomes 0 for
    // interpolation but 1 for sleeping. Numbers stop at the end of their range, so a mass of 0
    // becomes 1e-4 and a gravity scale of -5e6 becomes -1e6.
    const struct
    {
        void (*set)(Rigidbody2D&);
        bool (*holds)(const Rigidbody2D&);
        const char* what;
    } clamps[] = {
        {[](Rigidbody2D& b) { b.m_Interpolate = 3; }, [](const Rigidbody2D& b) { return b.m_Interpolate == 0; },
         "interpolate"},
        {[](Rigidbody2D& b) { b.m_SleepingMode = 3; }, [](const Rigidbody2D& b) { return b.m_SleepingMode == 1; },
         "sleeping"},
        {[](Rigidbody2D& b) { b.m_CollisionDetection = 2; },
         [](const Rigidbody2D& b) { return b.m_CollisionDetection == 0; }, "detection"},
        {[](Rigidbody2D& b) { b.m_Mass = 0.0f; }, [](const Rigidbody2D& b) { return b.m_Mass == 1e-4f; }, "mass"},
        {[](Rigidbody2D& b) { b.m_LinearDrag = -1.0f; }, [](const Rigidbody2D& b) { return b.m_LinearDrag == 0.0f; },
         "drag"},
        {[](Rigidbody2D& b) { b.m_GravityScale = -5e6f; },
         [](const Rigidbody2D& b) { return b.m_GravityScale == -1e6f; }, "gravity"},
    };
    for (const auto& c : clamps)
    {
        Rigidbody2D* copy = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
        c.set(*copy);
        copy->CheckConsistency();
        EXPECT_TRUE(c.holds(*copy)) << c.what;
    }
}

namespace
{
// The first stored form of the rigid body, cut down to the constraints and the separate rotation
// flag that was merged into them.
struct Rigidbody2DStoredV1
{
    static const char* GetTypeString() { return "Rigidbody2D"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(constraints, "m_Constraints");
        // Left out of the bytes and of the tree together, which lets a case cover data that has no
        // such flag.
        if (withFixedAngle)
            transfer.Transfer(fixedAngle, "m_FixedAngle");
        transfer.Align();
    }
    int32_t constraints = 0;
    bool withFixedAngle = true;
    bool fixedAngle = false;
};
} // namespace

TEST_F(Physics2DTest, AnOldFixedAngleFlagBecomesTheRotationFreeze)
{
    // Bit 4 freezes the rotation. A stored flag decides that bit in both directions: 1 with the
    // flag set becomes 1 | 4 = 5, and 7 with the flag clear becomes 3. Without a stored flag the
    // constraints stay as they are, so 4 remains 4.
    const struct
    {
        int32_t constraints;
        bool withFlag;
        bool flag;
        int32_t expected;
    } cases[] = {{1, true, true, 5}, {7, true, false, 3}, {4, false, false, 4}, {0, false, false, 0}};
    for (const auto& c : cases)
    {
        Rigidbody2D* body = static_cast<Rigidbody2D*>(Object::Produce(Rigidbody2D::kClassID));
        Rigidbody2DStoredV1 stored{c.constraints, c.withFlag, c.flag};
        const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(stored, "Base"); });
        TypeTree tree;
        TypeTreeBuilder builder(0, tree, nullptr, 0);
        builder.Transfer(stored, "Base");
        ReadObjectConverting(*body, tree, bytes);
        // Checked without a CheckConsistency call, because the conversion belongs to the read
        // itself.
        EXPECT_EQ(body->m_Constraints, c.expected) << c.constraints << " " << c.withFlag << c.flag;
    }
}

TEST_F(Physics2DTest, TheMassRuleHoldsAfterEveryMassReset)
{
    // Trigger colliders only, auto mass: mass 1, inertia 1, centre 0.
    Rigidbody2D& triggers =
        MakeRigidbody("Triggers", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_UseAutoMass = true; });
    // A 2 by 2 sensor centred at x = 2. If it counted, the mass would be 4 and the centre 2, so
    // the fallback values show that it is ignored.
    AddBox(triggers, 1.0f, 1.0f, 1.0f, b2Vec2(2.0f, 0.0f), true);
    EXPECT_FLOAT_EQ(triggers.GetBody()->GetMass(), 1.0f);
    EXPECT_FLOAT_EQ(triggers.GetBody()->GetInertia(), 1.0f);
    EXPECT_EQ(triggers.GetBody()->GetLocalCenter().x, 0.0f);

    // Auto mass over densities 1 and 3 of equal area at x = -1 and x = 1.
    Rigidbody2D& weighted =
        MakeRigidbody("Weighted", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_UseAutoMass = true; });
    // Both boxes have area 1, so they weigh 1 and 3. The total is 4 and the centre (-1 x 1 + 1 x
    // 3) / 4 = 0.5.
    AddBox(weighted, 0.5f, 0.5f, 1.0f, b2Vec2(-1.0f, 0.0f));
    AddBox(weighted, 0.5f, 0.5f, 3.0f, b2Vec2(1.0f, 0.0f));
    // Under auto mass the computed total is also written back to the component's field.
    EXPECT_FLOAT_EQ(weighted.m_Mass, 4.0f);
    EXPECT_FLOAT_EQ(weighted.GetBody()->GetMass(), 4.0f);
    EXPECT_FLOAT_EQ(weighted.GetBody()->GetLocalCenter().x, 0.5f);

    // m_Mass 5 over fixtures of mass 2: inertia 2.5 times theirs about their centre.
    Rigidbody2D& scaled = MakeRigidbody("Scaled", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_Mass = 5.0f; });
    // 2 by 0.5 units at density 1 gives this fixture mass 1. A second equal one makes 2, which the
    // component's mass of 5 then scales by 2.5.
    b2Fixture* box = AddBox(scaled, 1.0f, 0.25f, 1.0f);
    b2MassData own;
    box->GetMassData(&own);
    ASSERT_FLOAT_EQ(own.mass, 1.0f);
    AddBox(scaled, 1.0f, 0.25f, 1.0f);
    EXPECT_FLOAT_EQ(scaled.GetBody()->GetMass(), 5.0f);
    EXPECT_FLOAT_EQ(scaled.GetBody()->GetInertia(), 2.5f * 2.0f * own.I);
    // Setting the mass keeps the rule; under auto mass it is refused.
    scaled.SetMass(10.0f);
    // A mass of 10 over fixtures of mass 2 gives the factor 5, worked out from the fixtures again
    // and not from the earlier scaled value.
    EXPECT_FLOAT_EQ(scaled.GetBody()->GetInertia(), 5.0f * 2.0f * own.I);
    m_Log.clear();
    weighted.SetMass(2.0f);
    EXPECT_EQ(m_Log.Count("Mass cannot be set on the rigid-body when it is using auto-mass."), 1);
    EXPECT_FLOAT_EQ(weighted.m_Mass, 4.0f);

    // A frozen rotation gives zero inertia.
    Rigidbody2D& frozen = MakeRigidbody("Frozen", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_Constraints = 4; });
    AddBox(frozen, 1.0f, 1.0f, 1.0f, b2Vec2(0.5f, 0.0f));
    const b2Vec2 centre = frozen.GetBody()->GetLocalCenter();
    // Box2D reports the inertia about the body's origin. Taking off mass times the squared
    // distance to the centre leaves the inertia about the centre, which must be zero here.
    EXPECT_NEAR(frozen.GetBody()->GetInertia() - frozen.GetBody()->GetMass() * b2Dot(centre, centre), 0.0f, 1e-6f);
    EXPECT_FLOAT_EQ(frozen.GetBody()->GetMass(), 1.0f);
    // The force acts beside the centre and would turn a body that is free to rotate.
    frozen.GetBody()->ApplyForce(b2Vec2(0, 100), b2Vec2(3, 0), true);
    Step();
    EXPECT_EQ(frozen.GetBody()->GetAngle(), 0.0f);
}

TEST_F(Physics2DTest, ConstraintsSleepingModesAndFalling)
{
    // Both positions frozen: it stays under gravity but may turn; a moved
    // transform brings the joints along.
    Rigidbody2D& pinned = MakeRigidbody("Pinned", Vector3f(1, 1, 0), [](Rigidbody2D& b) { b.m_Constraints = 3; });
    AddBox(pinned, 0.5f, 0.5f, 1.0f);
    pinned.GetBody()->SetAngularVelocity(2.0f);
    for (int i = 0; i < 10; ++i)
        Step();
    EXPECT_NEAR(pinned.GetBody()->GetPosition().x, 1.0f, 1e-3f);
    EXPECT_NEAR(pinned.GetBody()->GetPosition().y, 1.0f, 1e-3f);
    // Ten steps of 0.02 s at about 2 rad/s turn the body by roughly 0.4, well above the limit.
    EXPECT_GT(std::fabs(pinned.GetBody()->GetAngle()), 0.1f);
    ASSERT_NE(pinned.GetFrozenXJoint(), nullptr);
    ASSERT_NE(pinned.GetFrozenYJoint(), nullptr);
    pinned.GetTransform()->SetPosition(Vector3f(4, -2, 0));
    // The joints hold the body to an anchor on each axis. If the anchors stayed behind at (1, 1),
    // the next step would pull the body back from its new place.
    pinned.OnTransformChanged(0x1);
    EXPECT_NEAR(pinned.GetFrozenXJoint()->GetAnchorA().x, 4.0f, 1e-4f);
    EXPECT_NEAR(pinned.GetFrozenYJoint()->GetAnchorA().y, -2.0f, 1e-4f);
    Step();
    EXPECT_NEAR(pinned.GetBody()->GetPosition().y, -2.0f, 1e-3f);

    // Mode 2 makes the body start asleep; mode 0 below forbids it to sleep at all.
    Rigidbody2D& asleep = MakeRigidbody("Asleep", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_SleepingMode = 2; });
    EXPECT_FALSE(asleep.GetBody()->IsAwake());
    Rigidbody2D& restless = MakeRigidbody("Restless", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_SleepingMode = 0; });
    EXPECT_FALSE(restless.GetBody()->IsSleepingAllowed());

    // A free body falls by semi-implicit Euler: 50 steps of 0.02 s.
    Rigidbody2D& free = MakeRigidbody("Free");
    AddBox(free, 0.5f, 0.5f, 1.0f);
    ASSERT_FLOAT_EQ(GetTimeManager().GetFixedDeltaTime(), 0.02f);
    for (int i = 0; i < 50; ++i)
        Step();
    // The velocity is updated before the position, so after n steps the fall is 9.81 x 0.02 x 0.02
    // x n(n + 1) / 2. For n = 50 this is 9.81 x 0.0004 x 1275 = 5.0031.
    EXPECT_NEAR(free.GetBody()->GetPosition().y, -5.0031f, 1e-3f);
    EXPECT_NEAR(free.GetTransform()->GetPosition().y, -5.0031f, 1e-3f);
    free.DestroyBody();
    EXPECT_EQ(free.GetBody(), nullptr);
    // The body must leave its depth bucket as well, or the write-back would come to a component
    // without a body.
    EXPECT_FALSE(free.depthNode.IsInList());
}

TEST_F(Physics2DTest, AMoveByPositionFinishesAfterOneStepWithTheFirstSavedVelocity)
{
    Rigidbody2D& body = MakeRigidbody("Mover", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_GravityScale = 0.0f; });
    AddBox(body, 0.5f, 0.5f, 1.0f);
    body.GetBody()->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    // Within the solver's built-in 2 units per step.
    body.MovePosition(Vector2f(1.5f, 0.0f));
    // Replaces the target but not the saved velocity. Saving again at this point would store the
    // speed of the first move, 1.5 / 0.02 = 75, and give it back after the step in place of 1.
    body.MovePosition(Vector2f(0.5f, 0.25f));
    EXPECT_EQ(body.GetVelocity().x, 1.0f); // the saved velocity shows
    Step();
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 0.5f, 1e-4f);
    EXPECT_NEAR(body.GetBody()->GetPosition().y, 0.25f, 1e-4f);
    EXPECT_FLOAT_EQ(body.GetBody()->GetLinearVelocity().x, 1.0f);
    EXPECT_EQ(body.GetBody()->GetLinearVelocity().y, 0.0f);
    // The damping must be the component's own again once the move has finished.
    EXPECT_EQ(body.GetBody()->GetLinearDamping(), body.m_LinearDrag);
    Step();
    // Back at its own velocity, the body goes on by 1 x 0.02 from 0.5 to 0.52.
    EXPECT_NEAR(body.GetBody()->GetPosition().x, 0.52f, 1e-4f);
}

TEST_F(Physics2DTest, RootMotionMovesKinematicBodiesAndMixesIntoDynamicOnes)
{
    Rigidbody2D& kinematic =
        MakeRigidbody("Kinematic", Vector3f(1, 1, 0), [](Rigidbody2D& b) { b.m_IsKinematic = true; });
    RootMotionRecord record;
    record.positionDelta = Vector3f(0.5f, -0.25f, 0.0f);
    // A quaternion and its negative are the same rotation, but the plain formula would give 0.4
    // minus a full turn here. The body's angle has to come out as 0.4 all the same.
    record.targetRotation = Quaternionf(0.0f, 0.0f, -std::sin(0.2f), -std::cos(0.2f)); // 0.4 about z, negated
    MessageData data;
    data.SetPointer(&record, kMessageParamAnimatorMoveBuiltin);
    // Sent as a message, so that the registered handler is covered too; the calls further down go
    // to the method directly.
    kinematic.GetGameObject().SendMessage(kOnAnimatorMoveBuiltin, data);
    // The handler marks the record as applied, which keeps a second receiver from adding the same
    // movement again.
    EXPECT_TRUE(record.applied);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().y, 0.75f, 1e-5f);
    EXPECT_NEAR(kinematic.GetBody()->GetAngle(), 0.4f, 1e-5f);
    kinematic.OnAnimatorMove(record); // applied: nothing more
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 1.5f, 1e-5f);

    // Dynamic: x from the animation, y mixed by the gravity weight, and the
    // animation's share of gravity cancelled by a force.
    Rigidbody2D& dynamic = MakeRigidbody("Dynamic", Vector3f(0, 0, 0),
                                         [](Rigidbody2D& b)
                                         {
                                             b.m_GravityScale = 2.0f;
                                             b.m_Mass = 3.0f;
                                         });
    AddBox(dynamic, 0.5f, 0.5f, 1.0f);
    dynamic.GetBody()->SetLinearVelocity(b2Vec2(0.0f, -4.0f));
    // Advances the clock so that there is a frame delta; the animation's movement is turned into a
    // velocity with its inverse.
    GetTimeManager().Update();
    const float inverseDelta = GetTimeManager().GetInvDeltaTime();
    RootMotionRecord moving;
    moving.positionDelta = Vector3f(0.01f, 0.02f, 0.0f);
    moving.gravityWeight = 0.25f;
    dynamic.OnAnimatorMove(moving);
    const float vx = 0.01f * inverseDelta;
    // The weight 0.25 goes to the body's own fall, 0.25 x -4 = -1, and the remaining 0.75 to the
    // animated movement divided by the frame time.
    const float vy = 0.25f * -4.0f + 0.75f * 0.02f * inverseDelta;
    EXPECT_NEAR(dynamic.GetBody()->GetLinearVelocity().x, vx, 1e-4f);
    EXPECT_NEAR(dynamic.GetBody()->GetLinearVelocity().y, vy, 1e-4f);
    Step();
    // Gravity 2 x -9.81, of which 0.75 is cancelled: -4.905 per second.
    EXPECT_NEAR(dynamic.GetBody()->GetLinearVelocity().y, vy - 0.02f * 4.905f, 1e-4f);
}

TEST_F(Physics2DTest, DuringTheWriteBackAKinematicChildIsCarriedAndADynamicChildKeepsItsPose)
{
    Rigidbody2D& parent = MakeRigidbody("Parent", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_GravityScale = 0.0f; });
    AddBox(parent, 0.5f, 0.5f, 1.0f);
    parent.GetBody()->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    Rigidbody2D& kinematic =
        MakeRigidbody("KinematicChild", Vector3f(0, 2, 0), [](Rigidbody2D& b) { b.m_IsKinematic = true; });
    // Parented after the bodies exist, with world positions two units above and below the parent.
    kinematic.GetTransform()->SetParent(parent.GetTransform());
    Rigidbody2D& dynamic =
        MakeRigidbody("DynamicChild", Vector3f(0, -2, 0), [](Rigidbody2D& b) { b.m_GravityScale = 0.0f; });
    AddBox(dynamic, 0.5f, 0.5f, 1.0f);
    dynamic.GetTransform()->SetParent(parent.GetTransform());
    dynamic.GetBody()->SetLinearVelocity(b2Vec2(0.0f, -1.0f));
    // The second argument is left out of the search, so the child finds the next body up the
    // hierarchy; with null it finds itself.
    EXPECT_EQ(FindRigidbody2D(&kinematic.GetGameObject(), &kinematic), &parent);
    EXPECT_EQ(FindRigidbody2D(&kinematic.GetGameObject(), nullptr), &kinematic);

    Step();
    // One step at 10 units per second moves the parent by 0.2.
    EXPECT_NEAR(parent.GetTransform()->GetPosition().x, 0.2f, 1e-4f);
    // The kinematic body followed its transform, moved with the parent.
    EXPECT_NEAR(kinematic.GetBody()->GetPosition().x, 0.2f, 1e-4f);
    EXPECT_NEAR(kinematic.GetTransform()->GetPosition().x, 0.2f, 1e-4f);
    // The dynamic child's own pose is written after the parent's.
    EXPECT_NEAR(dynamic.GetBody()->GetPosition().x, 0.0f, 1e-4f);
    EXPECT_NEAR(dynamic.GetTransform()->GetPosition().x, 0.0f, 1e-4f);
    // Its own velocity has taken it down by 1 x 0.02, and the parent's 0.2 along x is not added to
    // it.
    EXPECT_NEAR(dynamic.GetTransform()->GetPosition().y, -2.02f, 1e-4f);
}

TEST_F(Physics2DTest, TheKinematicSwitchAndTransformMovesKeepTheBodyInStep)
{
    Rigidbody2D& body = MakeRigidbody("Switch", Vector3f(0, 0, 0), [](Rigidbody2D& b) { b.m_GravityScale = 0.0f; });
    AddBox(body, 0.5f, 0.5f, 1.0f);
    // Becoming kinematic stops the body; during a pending move only the
    // saved velocity is cleared.
    body.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    body.GetBody()->SetAngularVelocity(1.0f);
    body.SetIsKinematic(true);
    EXPECT_EQ(body.GetBody()->GetType(), b2_kinematicBody);
    EXPECT_EQ(body.GetBody()->GetLinearVelocity().x, 0.0f);
    EXPECT_EQ(body.GetBody()->GetAngularVelocity(), 0.0f);
    body.SetIsKinematic(false);
    // A kinematic body has no mass in Box2D, so the component's mass has to be set up again when
    // the body turns dynamic.
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 1.0f); // the mass rule after the type change
    body.GetBody()->SetLinearVelocity(b2Vec2(3.0f, 0.0f));
    body.MovePosition(Vector2f(0.5f, 0.0f));
    body.SetIsKinematic(true);
    // While a move is pending this returns the saved velocity, and that is the one the switch
    // clears.
    EXPECT_EQ(body.GetVelocity().x, 0.0f);
    // The velocity that carries the move stays on the body: 0.5 / 0.02 = 25.
    EXPECT_FLOAT_EQ(body.GetBody()->GetLinearVelocity().x, 25.0f);
    // Ends the pending move without a step, so that nothing of it reaches the cases below.
    body.FinishPendingMoves();
    body.SetIsKinematic(false);

    // An interpolated body: a move within 1e-4 of the current pose leaves
    // the body; a larger one teleports it and ends the smear.
    body.m_Interpolate = 1;
    body.motion.hasTarget = true;
    // The body is put at 0.3 and the shown pose at 1, so the x value tells whether the body was
    // left alone or teleported.
    body.GetBody()->SetTransform(b2Vec2(0.3f, 0.0f), 0.0f);
    body.motion.current.position = Vector3f(1.0f, 1.0f, 0.0f);
    // The first move is 5e-5 away from the current pose, inside the tolerance of 1e-4, so the body
    // stays at 0.3 and keeps its target. The second is a whole unit away, so the body jumps to 2
    // and the target is dropped.
    const struct
    {
        Vector3f moved;
        float expectedX;
        bool hasTarget;
    } cases[] = {{Vector3f(1.00005f, 1.0f, 0.0f), 0.3f, true}, {Vector3f(2.0f, 1.0f, 0.0f), 2.0f, false}};
    for (const auto& c : cases)
    {
        body.GetTransform()->SetPosition(c.moved);
        body.OnTransformChanged(0x1);
        EXPECT_NEAR(body.GetBody()->GetPosition().x, c.expectedX, 1e-5f) << c.moved.x;
        EXPECT_EQ(body.motion.hasTarget, c.hasTarget) << c.moved.x;
    }
    // A rotation about z turns the body, other axes do not.
    body.GetTransform()->SetRotation(Quaternionf(std::sin(0.1f), 0.0f, std::sin(0.25f), std::cos(0.25f)));
    body.OnTransformChanged(0x2);
    const Quaternionf q = body.GetTransform()->GetRotation();
    EXPECT_NEAR(body.GetBody()->GetAngle(), 2.0f * std::atan2(q.z, q.w), 1e-5f);
}
