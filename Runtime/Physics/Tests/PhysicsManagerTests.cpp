/*
 * Checks how PhysicsManager stores its settings, reads them back from current and old data, and
 * brings them to the kit's scene. Settings pass from stored bytes into a manager's fields, with
 * clamps and refusals on the way, and AwakeAfterLoad hands them to the scene. Tests on PhysicsTest
 * have the kit loaded and a manager ready; PhysicsWithoutKitTest makes the kit's start-up fail to
 * see what is left. MakeManager adds a second manager, which takes over the scene's event reports
 * until it is destroyed. The remaining tests cover start-up, scene renewal after an unload, the
 * data tool and class registration.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/StoredTreeSupport.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Physics/PhysicsInstall.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/Tests/PhysicsTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Tools/DataFolder/DataFolderBuilder.h"
#include "Tools/SerializedFile/ByteWriter.h"

#include <memory>

using namespace physx;
using namespace physics_test;

namespace
{
// Data of the first stored version: the old names of two fields, and values
// the reader clamps or refuses.
struct PhysicsManagerStoredV1
{
    // The same type name as the real class, so that the root of the old tree describes a
    // PhysicsManager.
    static const char* GetTypeString() { return "PhysicsManager"; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The current form is version 2; the lower number marks these fields as data from before
        // the renaming.
        transfer.SetVersion(1);
        transfer.Transfer(gravity, "m_Gravity");
        // The spelling is part of the old data. Correcting it would leave the reader's handling of
        // the old name untested.
        transfer.Transfer(bounce, "m_BounceTreshold");
        transfer.Transfer(sleep, "m_SleepThreshold");
        transfer.Transfer(contactOffset, "m_DefaultContactOffset");
        transfer.Transfer(iterations, "m_SolverIterationCount");
        transfer.Transfer(velocityIterations, "m_SolverVelocityIterations");
        transfer.Transfer(hitTriggers, "m_RaycastsHitTriggers");
        // The bool takes one byte, so padding is needed before the matrix, whose count starts on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(matrix, "m_LayerCollisionMatrix");
    }
    Vector3f gravity = Vector3f(1.0f, 2.0f, 3.0f);
    float bounce = 7.5f;
    float sleep = 0.25f;
    float contactOffset = 0.0f;
    // Outside the accepted range on purpose, as is the 1000 below: reading turns them into 1 and
    // 255.
    int32_t iterations = 0;
    int32_t velocityIterations = 1000;
    bool hitTriggers = false;
    // Only three rows instead of 32. Row 1 is 0x0F, so layer 1 collides with layers 0 to 3 and
    // ignores layer 4.
    std::vector<uint32_t> matrix = {0xF0u, 0x0Fu, 0x3u};
};

void ReadStoredV1(PhysicsManager& manager, const PhysicsManagerStoredV1& stored)
{
    // The bytes and the type tree come from the same Transfer, so the tree is sure to describe the
    // bytes that the converting reader walks through. The const_casts are there because Transfer
    // is not const; writing and tree building only read the fields.
    const StoredBytes bytes([&](BinaryStreamWriter& writer) { writer.Transfer(const_cast<PhysicsManagerStoredV1&>(stored), "Base"); });
    TypeTree tree;
    TypeTreeBuilder builder(0, tree, nullptr, 0);
    builder.Transfer(const_cast<PhysicsManagerStoredV1&>(stored), "Base");
    ReadObjectConverting(manager, tree, bytes);
}

PhysicsManager* MakeManager()
{
    // The cast is unchecked and relies on the class ID naming PhysicsManager, so the class has to
    // be registered first.
    return static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID));
}

// The kit refuses a second foundation, so one made first keeps the class
// initialisation from loading the kit.
class PhysicsWithoutKitTest : public PhysicsTest
{
protected:
    void SetUp() override
    {
        // Must come before the base SetUp, which starts the physics classes; by then the kit's
        // single foundation has to be taken.
        m_Blocker = PxCreateFoundation(PX_PHYSICS_VERSION, m_Allocator, m_Errors);
        ASSERT_NE(m_Blocker, nullptr);
        PhysicsTest::SetUp();
    }
    void TearDown() override
    {
        // The base goes first, so the blocker stays in place while the classes are cleaned up. The
        // foundation is released here because it uses m_Allocator and m_Errors, which are
        // destroyed with the fixture.
        PhysicsTest::TearDown();
        m_Blocker->release();
    }

    struct QuietErrors : PxErrorCallback
    {
        // Keeps whatever the kit reports to the blocking foundation out of the test's output.
        void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
    };
    NovodexAllocator m_Allocator;
    QuietErrors m_Errors;
    PxFoundation* m_Blocker = nullptr;
};
} // namespace

TEST_F(PhysicsTest, TheStoredFormHasItsLayoutAndFlags)
{
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(Manager());
    TypeTreeIterator root = tree->Root();
    EXPECT_STREQ(root.Type(), "PhysicsManager");
    EXPECT_EQ(root->m_Version, 2);
    ExpectChildFields(root, {
                                {"m_Gravity", "Vector3f"},
                                {"m_DefaultMaterial", "PPtr<PhysicMaterial>"},
                                {"m_BounceThreshold", "float"},
                                {"m_SleepThreshold", "float"},
                                {"m_DefaultContactOffset", "float"},
                                {"m_SolverIterationCount", "int"},
                                {"m_SolverVelocityIterations", "int"},
                                {"m_QueriesHitTriggers", "bool"},
                                {"m_EnableAdaptiveForce", "bool"},
                                {"m_LayerCollisionMatrix", "vector"},
                            });
    const struct
    {
        const char* name;
        uint32_t flags;
    } flags[] = {
        {"m_Gravity", 2048 | 0x200000}, {"m_DefaultMaterial", 2048}, {"m_BounceThreshold", 2048},
        {"m_SleepThreshold", 0},        {"m_SolverIterationCount", 0}, {"m_QueriesHitTriggers", 0},
        {"m_LayerCollisionMatrix", 1},
    };
    // The alignment bit is masked out because it depends on where a field stands, not on what it
    // means. The line after the loop checks it where it matters.
    for (const auto& f : flags)
        EXPECT_EQ(FindChild(root, f.name)->m_MetaFlag & ~static_cast<uint32_t>(kMetaAlignAfter), f.flags) << f.name;
    // Two bools fill two bytes, so two bytes of padding must follow before the matrix.
    EXPECT_NE(FindChild(root, "m_EnableAdaptiveForce")->m_MetaFlag & kMetaAlignAfter, 0u);
    ExpectChildFields(FindChild(root, "m_Gravity"), {{"x", "float"}, {"y", "float"}, {"z", "float"}});
    ExpectChildFields(FindChild(root, "m_DefaultMaterial"), {{"m_FileID", "int"}, {"m_PathID", "SInt64"}});
    TypeTreeIterator array = FindChild(root, "m_LayerCollisionMatrix").Children();
    EXPECT_STREQ(array.Type(), "Array");
    // Next steps over the array's first child to the node that describes an element.
    EXPECT_STREQ(array.Children().Next().Name(), "data");
    EXPECT_STREQ(array.Children().Next().Type(), "unsigned int");

    // The defaults as bytes, in field order.
    tools::ByteWriter expected;
    // These fields take 46 bytes, which Align4 rounds up to 48. The row count and 32 rows of four
    // bytes bring the whole to 180.
    expected.F32(0).F32(-9.81f).F32(0).PPtr(0, 0).F32(2).F32(0.005f).F32(0.01f).I32(6).I32(1).U8(1).U8(0).Align4();
    expected.I32(32);
    for (int i = 0; i < 32; ++i)
        expected.U32(0xFFFFFFFFu);
    EXPECT_EQ(StoreObject(Manager()).Bytes(), expected.Bytes());
}

TEST_F(PhysicsTest, EveryReaderGivesBackTheSettings)
{
    PhysicsManager& source = Manager();
    source.SetGravity(Vector3f(0.5f, -3.0f, 1.5f));
    // Four different bytes, so a reader that does not swap them, or swaps them wrongly, gives
    // another value.
    source.GetLayerCollisionMatrix()[3] = 0x12345678u;
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(source);
    // Way 0 reads the bytes directly, way 1 does so with swapped byte order, and way 2 goes
    // through the converting reader with the type tree.
    for (int way = 0; way < 3; ++way)
    {
        SCOPED_TRACE(way);
        const uint32_t flags = way == 1 ? static_cast<uint32_t>(kTransferSwapEndianness) : 0u;
        const StoredBytes stored = StoreObject(source, flags);
        // A fresh manager each time, so no setting can be left over from the way before.
        PhysicsManager* copy = MakeManager();
        if (way == 2)
            ReadObjectConverting(*copy, *tree, stored);
        else
            EXPECT_EQ(ReadObject(*copy, stored, flags), stored.Size());
        EXPECT_EQ(copy->GetGravity().y, -3.0f);
        EXPECT_EQ(copy->GetGravity().z, 1.5f);
        ASSERT_EQ(copy->GetLayerCollisionMatrix().size(), 32u);
        EXPECT_EQ(copy->GetLayerCollisionMatrix()[3], 0x12345678u);
        EXPECT_TRUE(copy->GetQueriesHitTriggers());
    }
}

TEST_F(PhysicsTest, OldDataIsReadUnderItsOldNamesWithClampsAndRefusals)
{
    PhysicsManager* manager = MakeManager();
    PhysicsManagerStoredV1 stored;
    ReadStoredV1(*manager, stored);
    EXPECT_EQ(manager->GetBounceThreshold(), 7.5f); // "m_BounceTreshold"
    EXPECT_FALSE(manager->GetQueriesHitTriggers()); // "m_RaycastsHitTriggers"
    EXPECT_EQ(manager->GetSleepThreshold(), 0.25f);
    EXPECT_EQ(manager->GetSolverIterationCount(), 1);      // 0 -> 1
    EXPECT_EQ(manager->GetSolverVelocityIterations(), 255); // 1000 -> 255
    // A contact offset of 0 is refused and the old value kept.
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(m_Log.Count("The default contact offset must be greater than zero"), 1);
    // A short matrix keeps its stored size; the layers beyond it collide.
    ASSERT_EQ(manager->GetLayerCollisionMatrix().size(), 3u);
    // The first layer picks the row and the second the bit. Row 1 is 0x0F: bit 4 is clear, so the
    // pair is ignored, while bit 3 is set, so layers 1 and 3 collide.
    EXPECT_TRUE(manager->GetIgnoreLayerCollision(1, 4));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(1, 3));
    // Row 20 lies beyond the three stored rows, so the lookup must not index the matrix and
    // answers that the layers collide.
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(20, 4));
    EXPECT_FALSE(manager->GetIgnoreLayerCollision(31, 31));
}

TEST_F(PhysicsWithoutKitTest, WithoutTheKitStartUpFailsOnceAndTheKitFieldsKeepTheirDefaults)
{
    EXPECT_FALSE(IsPhysicsKitLoaded());
    // At least one message, because the count of attempts is not fixed here.
    EXPECT_GE(m_Log.Count("Couldn't load physics"), 1);
    EXPECT_EQ(GetPhysicsKitObjects().scene, nullptr);
    PhysicsManager* manager = MakeManager();
    PhysicsManagerStoredV1 stored;
    // A valid offset. With the 0 from the struct, the default would survive through the refusal
    // and prove nothing about the kit.
    stored.contactOffset = 0.5f;
    m_Log.clear();
    ReadStoredV1(*manager, stored);
    // The stored 0.25 is passed over because this setting belongs to the kit; the same goes for
    // the offset and both iteration counts.
    EXPECT_EQ(manager->GetSleepThreshold(), 0.005f);
    EXPECT_EQ(manager->GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_EQ(manager->GetSolverVelocityIterations(), 1);
    EXPECT_EQ(manager->GetBounceThreshold(), 7.5f); // not a kit field
    EXPECT_EQ(m_Log.Count("contact offset"), 0);
    // The hooks run and do nothing.
    Manager().Simulate();
    // Time moves on by one step of 0.02 even though there is no scene to simulate.
    EXPECT_NEAR(Manager().GetSimulatedTime(), 0.02, 1e-9);
}

TEST_F(PhysicsTest, StartUpMakesTheKitObjectsWithTheirSettings)
{
    // A reference, so that after the scene is made again below, kit.scene is already the new one.
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    ASSERT_TRUE(IsPhysicsKitLoaded());
    // All bits are set except 0x80 and 0x02.
    EXPECT_EQ(static_cast<uint32_t>(kit.foundation->getErrorLevel()), 0xFFFFFF7Du);
    const PxTolerancesScale& scale = kit.physics->getTolerancesScale();
    EXPECT_EQ(scale.length, 1.0f);
    EXPECT_EQ(scale.mass, 1000.0f);
    EXPECT_EQ(scale.speed, 10.0f);
    ASSERT_NE(kit.cooking, nullptr);
    const PxCookingParams& cooking = kit.cooking->getParams();
    EXPECT_EQ(cooking.targetPlatform, 3u);
    EXPECT_FLOAT_EQ(cooking.skinWidth, 0.025f);
    EXPECT_FLOAT_EQ(cooking.areaTestEpsilon, 0.06f);
    EXPECT_FLOAT_EQ(cooking.meshSizePerformanceTradeOff, 0.55f);
    EXPECT_EQ(cooking.scale.mass, 1000.0f);
    ASSERT_NE(kit.controllerManager, nullptr);
    // The controller manager is bound to one scene, so the two have to be made and renewed
    // together.
    EXPECT_EQ(&kit.controllerManager->getScene(), kit.scene);

    const PxSceneDesc& desc = kit.scene->getDescription();
    EXPECT_EQ(desc.filterShader, &PhysicsFilterShader);
    EXPECT_EQ(desc.cpuDispatcher, &GetPhysxJobDispatcher());
    EXPECT_FLOAT_EQ(desc.bounceThresholdVelocity, 2.0f);
    EXPECT_EQ(desc.flags, 4u);
    EXPECT_FLOAT_EQ(desc.meshContactMargin, 0.01f);
    EXPECT_FLOAT_EQ(desc.contactCorrelationDistance, 0.025f);
    EXPECT_FLOAT_EQ(desc.frictionOffsetThreshold, 0.04f);
    EXPECT_EQ(desc.broadPhaseType, 0u);
    EXPECT_EQ(desc.frictionType, 0u);
    EXPECT_EQ(desc.staticStructure, 1u);
    EXPECT_EQ(desc.dynamicStructure, 1u);
    EXPECT_EQ(desc.dynamicTreeRebuildRateHint, 100u);
    EXPECT_EQ(desc.solverBatchSize, 128u);
    EXPECT_EQ(desc.nbContactDataBlocks, 1u);
    EXPECT_EQ(desc.maxNbContactDataBlocks, 65536u);
    EXPECT_EQ(desc.contactReportStreamBufferSize, 8192u);
    EXPECT_EQ(desc.ccdMaxPasses, 1u);
    EXPECT_FLOAT_EQ(desc.wakeCounterResetValue, 0.4f);
    EXPECT_EQ(desc.limits.maxNbActors, 0u);
    // Contacts and triggers reach the manager only through this callback.
    EXPECT_EQ(kit.scene->getSimulationEventCallback(), &Manager());

    // The vehicle buffers: 128 raycasts, one tire and one surface type.
    const PhysicsVehicleState& vehicles = GetPhysicsVehicleState();
    EXPECT_EQ(vehicles.wheelRaycastCapacity, 128u);
    EXPECT_NE(vehicles.batchQuery, nullptr);
    ASSERT_NE(vehicles.frictionPairs, nullptr);
    EXPECT_EQ(vehicles.frictionPairs->getNbTireTypes(), 1u);
    EXPECT_EQ(vehicles.frictionPairs->getNbSurfaceTypes(), 1u);

    // The hooks and the unload callback.
    const PlayerLoopHooks& hooks = GetPlayerLoopHooks();
    for (PlayerLoopHookSlot slot : {kLoopHookPhysicsSimulate, kLoopHookPhysicsSyncTransforms,
                                    kLoopHookPhysicsPostSimulation, kLoopHookTimeStopped})
        EXPECT_NE(hooks.slots[slot], nullptr) << slot;

    // With adaptive force the scene's flags are 20.
    ReleasePhysicsScene();
    CreatePhysicsScene(true);
    // 20 is the earlier 4 plus 16, so adaptive force adds one bit and leaves the rest as it was.
    EXPECT_EQ(kit.scene->getDescription().flags, 20u);
    // The scene was replaced directly here, so the test connects the manager to it again.
    kit.scene->setSimulationEventCallback(&Manager());
}

TEST_F(PhysicsTest, TheDefaultMaterialGivesTheKitsFirstMaterialItsValues)
{
    PxMaterial& material = KitMaterial();
    // Values that differ from the defaults, so the checks below can pass only if the awake writes
    // all three.
    material.setStaticFriction(0.1f);
    material.setDynamicFriction(0.2f);
    material.setRestitution(0.9f);
    // No default material is set on this manager, so the built-in 0.6, 0.6 and 0 are written to
    // the kit's material.
    Manager().AwakeAfterLoad(0);
    EXPECT_FLOAT_EQ(material.getStaticFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material.getDynamicFriction(), 0.6f);
    EXPECT_FLOAT_EQ(material.getRestitution(), 0.0f);
}

TEST_F(PhysicsTest, AnotherManagerGivesTheScenesReportsBackWhenItGoes)
{
    PhysicsManager* other = MakeManager();
    // Merely producing a manager makes it the receiver of the scene's events.
    EXPECT_EQ(Scene().getSimulationEventCallback(), other);
    DestroySingleObject(other);
    // Destroying it must not leave the scene with a dangling callback; the earlier manager gets
    // the events back.
    EXPECT_EQ(Scene().getSimulationEventCallback(), &Manager());
}

TEST_F(PhysicsTest, AwakeAndResetBringTheSettingsToTheScene)
{
    PhysicsManager* manager = MakeManager();
    PhysicsManagerStoredV1 stored;
    ReadStoredV1(*manager, stored);
    manager->AwakeAfterLoad(0);
    // The stored gravity is (1, 2, 3) and the stored bounce threshold 7.5; both must now be in the
    // scene and not just in the manager.
    EXPECT_EQ(Scene().getGravity().z, 3.0f);
    EXPECT_EQ(Scene().getBounceThresholdVelocity(), 7.5f);

    // Indexing inserts an entry. Its content does not matter; the map only has to be non-empty so
    // that the reset can be seen to clear it.
    manager->GetStayMap().pairs[TriggerPairKey{nullptr, nullptr}];
    manager->ResetToDefaults();
    EXPECT_EQ(manager->GetGravity().y, -9.81f);
    EXPECT_EQ(manager->GetBounceThreshold(), 2.0f);
    // The old data left three rows, so the reset must restore the size as well as the bits.
    EXPECT_EQ(manager->GetLayerCollisionMatrix(), std::vector<uint32_t>(32, 0xFFFFFFFFu));
    EXPECT_EQ(manager->GetSolverIterationCount(), 6);
    EXPECT_FALSE(manager->GetQueriesHitTriggers()); // not reset
    EXPECT_TRUE(manager->GetStayMap().pairs.empty());
}

TEST_F(PhysicsTest, AnUnloadRecreatesOnlyAnEmptyScene)
{
    Manager().SetGravity(Vector3f(0.0f, -20.0f, 0.0f));
    Manager().GetExitOnlyMap().pairs[TriggerPairKey{nullptr, nullptr}];

    // A scene with an actor stays; the trigger pairs still go.
    PxScene* before = GetPhysicsKitObjects().scene;
    PxRigidStatic* ground = Physics().createRigidStatic(PxTransform());
    ground->createShape(PxBoxGeometry(PxVec3(1, 1, 1)), KitMaterial());
    // One actor is enough to count as a scene still in use, which the unload must not replace.
    Scene().addActor(*ground);
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(GetPhysicsKitObjects().scene, before);
    EXPECT_TRUE(Manager().GetExitOnlyMap().pairs.empty());
    // SetGravity above changed the manager's field alone. The scene keeps its old value until it
    // is made again or a manager awakes.
    EXPECT_EQ(Scene().getGravity().y, -9.81f);

    // An empty one is made again with the manager's gravity and bounce threshold.
    ground->release();
    // Releasing the actor also takes it out of the scene, so this second unload finds it empty and
    // replaces it.
    GlobalCallbacks::Get().didUnloadSceneObjects.Invoke();
    EXPECT_EQ(Scene().getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC), 0u);
    // The new scene starts with the -20 that the manager has held since the beginning of the test.
    EXPECT_EQ(Scene().getGravity().y, -20.0f);
    EXPECT_EQ(Scene().getBounceThresholdVelocity(), 2.0f);
    EXPECT_EQ(Scene().getSimulationEventCallback(), &Manager());
    // The controller manager belonged to the old scene and has to be renewed along with it.
    EXPECT_EQ(&GetPhysicsKitObjects().controllerManager->getScene(), GetPhysicsKitObjects().scene);
}


TEST_F(PhysicsTest, TheDataToolWritesTheManagersDefaultsInItsLayout)
{
    // The tool writes its data separately from the manager's own Transfer. Comparing both the tree
    // and the bytes means that a field changed on one side alone fails here.
    const tools::BuiltObject written = tools::PhysicsManagerObject();
    EXPECT_EQ(written.classID, PhysicsManager::kClassID);
    TypeTree stored;
    ToTypeTree(written.tree, stored);
    const std::unique_ptr<TypeTree> own = BuildObjectTree(Manager());
    // Flattened into lists of nodes, so the two trees can be compared in one step and a difference
    // is printed.
    std::vector<std::string> storedNodes, ownNodes;
    Flatten(stored.Root(), storedNodes);
    Flatten(own->Root(), ownNodes);
    EXPECT_EQ(storedNodes, ownNodes);
    EXPECT_EQ(written.data, StoreObject(Manager()).Bytes());

    PhysicsManager* read = MakeManager();
    // Moves the manager away from its defaults first, so that the values found after reading must
    // come from the tool's data.
    read->SetGravity(Vector3f(0, 0, 0));
    read->GetLayerCollisionMatrix().clear();
    EXPECT_FALSE(ReadAgainstStoredTree(written, 0, [&](ConvertingBinaryReader& reader)
                                       { read->TransferReadConverting(reader); }));
    EXPECT_EQ(read->GetGravity().y, -9.81f);
    EXPECT_EQ(read->GetLayerCollisionMatrix(), std::vector<uint32_t>(32, 0xFFFFFFFFu));
}

TEST(PhysicsInstall, ThePhysicsManagerJoinsTheBuildsClassList)
{
    // There is no fixture here, so the test sets up the runtime and goes through registration and
    // cleanup itself.
    RuntimeForTest runtime;
    // Order matters: the physics classes join the list, the list is registered, and only then are
    // the classes initialised.
    AddPhysicsClassRegistrations();
    RegisterClassList();
    Object::RegisterAllClasses();
    EXPECT_STREQ(Object::ClassIDToString(PhysicsManager::kClassID), "PhysicsManager");
    // The base class is checked as well as the name, since a registration carries both.
    EXPECT_TRUE(Object::IsDerivedFromClassID(PhysicsManager::kClassID, GlobalGameManager::kClassID));
    Object::CleanupAllClasses();
    AddClassRegistration(PhysicsManager::kClassID, nullptr, nullptr, nullptr, nullptr);
}
