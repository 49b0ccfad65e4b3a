/*
 * Checks the kit through its public calls and a few internal ones, from foundation and tasks to
 * scenes, events, queries, cooking, vehicles, controllers and cloth. A typical test builds a Kit,
 * places shapes where the outcome can be worked out by hand, steps or queries, and compares with a
 * tolerance. Events arrive in a log filled during fetchResults. Refusals arrive in the recorded
 * errors, which take() empties so that one check does not see the reports of another. One
 * foundation may live at a time, so a test has to release its own before the next begins.
 */
#include "Platform/PhysicsKit/KitInternal.h"
#include "Platform/PhysicsKit/Tests/KitFixture.h"

#include <cstring>
#include <set>

namespace
{
using namespace kittest;

// Collects cooked bytes in memory. write reports all n bytes as taken, so cooking never meets a
// full stream.
struct ByteSink : PxOutputStream
{
    PxU32 write(const void* src, PxU32 n) override
    {
        bytes.insert(bytes.end(), static_cast<const uint8_t*>(src), static_cast<const uint8_t*>(src) + n);
        return n;
    }
    std::vector<uint8_t> bytes;
};

// Reads from a vector it merely refers to, so the vector must outlive the source. Near the end
// read returns fewer bytes than asked, down to 0, which is how a loader comes to notice truncated
// data.
struct ByteSource : PxInputStream
{
    explicit ByteSource(const std::vector<uint8_t>& b) : bytes(b) {}
    PxU32 read(void* dest, PxU32 n) override
    {
        // at never passes bytes.size(), so the subtraction cannot wrap: with 10 bytes and at = 8,
        // a request for 4 gives 2 and the next one gives 0.
        const size_t m = std::min<size_t>(n, bytes.size() - at);
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (m)
            std::memcpy(dest, bytes.data() + at, m);
        at += m;
        return PxU32(m);
    }
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
};

bool HasCode(const std::vector<Report>& r, PxErrorCode::Enum code)
{
    return std::any_of(r.begin(), r.end(), [&](const Report& x) { return x.code == code; });
}

// A refused version has to return null, leave a report and hold no memory. The accepted one gets
// its report from the two calls with 0x03020000, so the one check for the code below serves all
// five cases.
TEST(PhysicsKitFoundation, OnlyTheKitVersionIsAccepted)
{
    const struct
    {
        PxU32 version;
        bool accepted;
    } cases[] = {{0x03030100, true}, {0x03030000, false}, {0x03040000, false}, {0, false}, {0x03030101, false}};
    for (const auto& c : cases)
    {
        CountingAllocator allocator;
        RecordingErrors errors;
        PxFoundation* f = PxCreateFoundation(c.version, allocator, errors);
        EXPECT_EQ(f != nullptr, c.accepted) << std::hex << c.version;
        if (f)
        {
            PxTolerancesScale scale;
            EXPECT_EQ(PxCreatePhysics(0x03020000, *f, scale), nullptr);
            EXPECT_EQ(PxCreateCooking(0x03020000, *f, PxCookingParams(scale)), nullptr);
            // Released before live is checked, since the foundation's own memory is counted there
            // too.
            f->release();
        }
        // Refused versions are reported, the foundation's and the others'.
        EXPECT_TRUE(HasCode(errors.take(), PxErrorCode::eINVALID_PARAMETER));
        EXPECT_EQ(allocator.live.load(), 0);
    }
}

// Builds its objects without Kit, so that the allocator sees their whole life and its counters can
// still be read after the last release.
TEST(PhysicsKitFoundation, EveryAllocationReachesTheHostSixteenByteAligned)
{
    CountingAllocator allocator;
    RecordingErrors errors;
    PxFoundation* f = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(f, nullptr);
    {
        // The refusal goes to the callbacks passed with the refused call, here second.errors.
        // Kit's constructor returns early and its destructor then finds nothing to release, so the
        // first foundation is left alone.
        Kit second; // a second foundation is refused while one lives
        EXPECT_EQ(second.foundation, nullptr);
        EXPECT_TRUE(HasCode(second.errors.take(), PxErrorCode::eINVALID_OPERATION));
    }
    PxTolerancesScale scale;
    PxPhysics* physics = PxCreatePhysics(PX_PHYSICS_VERSION, *f, scale);
    InlineDispatcher dispatcher;
    PxSceneDesc desc(scale);
    desc.gravity = PxVec3(0, -9.81f, 0);
    desc.filterShader = ReportAllShader;
    desc.cpuDispatcher = &dispatcher;
    PxScene* scene = physics->createScene(desc);
    PxMaterial* m = physics->createMaterial(0.5f, 0.5f, 0.1f);
    PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -1, 0)));
    ground->createShape(PxBoxGeometry(PxVec3(10, 1, 10)), *m);
    scene->addActor(*ground);
    for (int i = 0; i < 20; ++i)
    {
        // Spheres of diameter 1 stand 1.1 apart, so they start with gaps of 0.1. The lowest has
        // its underside 0.5 above the ground and lands after about 0.32 s, within the 0.5 s
        // simulated, so the steps have contacts to deal with.
        PxRigidDynamic* b = physics->createRigidDynamic(PxTransform(PxVec3(0, 1.0f + i * 1.1f, 0)));
        b->createShape(PxSphereGeometry(0.5f), *m);
        scene->addActor(*b);
    }
    // Read after the setup, so that a rise can come only from simulate and fetchResults.
    const long before = allocator.allocations.load();
    for (int i = 0; i < 30; ++i)
    {
        scene->simulate(1.0f / 60);
        scene->fetchResults(true);
    }
    EXPECT_GT(allocator.allocations.load(), before) << "the simulation's own memory comes from the host";
    // Actors, shapes and the material are not released one by one. Releasing scene, physics and
    // foundation in this order has to free them too, or live would not return to 0.
    scene->release();
    physics->release();
    f->release();
    EXPECT_GT(allocator.allocations.load(), 100);
    EXPECT_EQ(allocator.misaligned.load(), 0);
    EXPECT_EQ(allocator.live.load(), 0) << "everything the kit took is given back";
}

TEST(PhysicsKitFoundation, ErrorLevelFiltersReports)
{
    Kit kit;
    ASSERT_NE(kit.foundation, nullptr);
    kit.errors.take();
    // A code passes if its bit is set in the level chosen by Kit, 0xFFFFFF7D. eINVALID_PARAMETER
    // is 4 and bit 2 is set, so it passes; ePERF_WARNING is 128 and bit 7 is clear, so it does
    // not.
    const struct
    {
        PxErrorCode::Enum code;
        bool passes;
    } cases[] = {{PxErrorCode::eDEBUG_INFO, true},
                 {PxErrorCode::eDEBUG_WARNING, false},
                 {PxErrorCode::eINVALID_PARAMETER, true},
                 {PxErrorCode::ePERF_WARNING, false}};
    for (const auto& c : cases)
    {
        // Calls the kit's own report function directly, so that the formatted text, file and line
        // are known and can be compared exactly.
        kitReport(c.code, "Kit.cpp", 12, "code %d", int(c.code));
        const auto r = kit.errors.take();
        ASSERT_EQ(r.size(), c.passes ? 1u : 0u) << c.code;
        if (c.passes)
        {
            EXPECT_EQ(r[0].code, c.code);
            EXPECT_EQ(r[0].message, "code " + std::to_string(int(c.code)));
            EXPECT_EQ(r[0].file, "Kit.cpp");
            EXPECT_EQ(r[0].line, 12);
        }
    }
    // A real fault names the kit's source and line.
    PxRigidDynamic* a = kit.physics->createRigidDynamic(PxTransform());
    // A negative half extent makes no shape. The check below wants exactly one report, so a
    // refusal must not be reported again on its way out.
    EXPECT_EQ(a->createShape(PxBoxGeometry(PxVec3(-1, 1, 1)), *kit.material), nullptr);
    const auto r = kit.errors.take();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].code, PxErrorCode::eINVALID_PARAMETER);
    EXPECT_NE(r[0].file.find("Scene.cpp"), std::string::npos);
    EXPECT_GT(r[0].line, 0);
}

TEST(PhysicsKitPhysics, ScalesAndMaterials)
{
    Kit kit;
    const PxTolerancesScale& s = kit.physics->getTolerancesScale();
    EXPECT_EQ(s.length, 1);
    EXPECT_EQ(s.mass, 1000);
    EXPECT_EQ(s.speed, 10);
    // The physics object has a material of its own before Kit makes one, hence the count of 2 and
    // Kit's material at index 1.
    ASSERT_EQ(kit.physics->getNbMaterials(), 2u);
    PxMaterial* list[4] = {};
    ASSERT_EQ(kit.physics->getMaterials(list, 4), 2u);
    EXPECT_EQ(list[1], kit.material);
    PxMaterial* def = list[0];
    def->setStaticFriction(0.6f);
    def->setDynamicFriction(0.6f);
    def->setRestitution(0);
    def->setFrictionCombineMode(PxCombineMode::eMAX);
    def->setRestitutionCombineMode(PxCombineMode::eMIN);
    def->setFlags(PxMaterialFlag::eDISABLE_STRONG_FRICTION);
    EXPECT_EQ(def->getStaticFriction(), 0.6f);
    EXPECT_EQ(def->getFrictionCombineMode(), PxCombineMode::eMAX);
    EXPECT_EQ(def->getRestitutionCombineMode(), PxCombineMode::eMIN);
    EXPECT_EQ(def->getFlags(), PxMaterialFlag::eDISABLE_STRONG_FRICTION);
    EXPECT_EQ(kit.physics->createMaterial(-1, 0, 0), nullptr);
    // The count follows the release at once, from 2 to 1. Kit's shutdown does not release its
    // material by itself, so the test may do it here.
    kit.material->release();
    EXPECT_EQ(kit.physics->getNbMaterials(), 1u);
    // Each init is paired with its close below, in reverse order, while the physics object still
    // lives.
    EXPECT_TRUE(PxInitExtensions(*kit.physics));
    EXPECT_TRUE(PxInitVehicleSDK(*kit.physics));
    PxCloseVehicleSDK();
    PxCloseExtensions();
}

// A task that counts its runs and releases.
struct CountingTask : PxLightCpuTask
{
    void run() override { ++runs; }
    const char* getName() const override { return "Counting"; }
    int runs = 0;
};

// setContinuation sets a task's own count to 1 and adds 1 to its continuation, which therefore
// stands at 2. task then goes 1, 2, 1, 0 and runs at 0; its release takes continuation to 1, and
// the last removeReference takes that to 0. The inline dispatcher does the work inside
// removeReference, so the result can be checked on the next line.
TEST(PhysicsKitTasks, ALightTaskRunsWhenItsCountReachesZeroAndReleasesItsContinuation)
{
    InlineDispatcher dispatcher;
    PxTaskManager tm(&dispatcher);
    CountingTask continuation, task;
    // The continuation is set up first. Done the other way round, this call would put its count
    // back to 1 and lose the reference that task had taken.
    continuation.setContinuation(tm, nullptr);
    task.setContinuation(tm, &continuation);
    EXPECT_EQ(continuation.getReference(), 2);
    task.addReference();
    task.removeReference();
    EXPECT_EQ(task.runs, 0);
    task.removeReference();
    EXPECT_EQ(task.runs, 1);
    EXPECT_EQ(continuation.getReference(), 1) << "release gave one reference back";
    EXPECT_EQ(continuation.runs, 0);
    continuation.removeReference();
    EXPECT_EQ(continuation.runs, 1);
    EXPECT_EQ(dispatcher.names, (std::vector<std::string>{"Counting", "Counting"}));
    EXPECT_EQ(dispatcher.getWorkerCount(), 0u);
}

// Goes by hand through the calls that Kit::step makes, to look at the counts and the dispatched
// tasks between them.
TEST(PhysicsKitScene, SimulateRunsAsOneTaskWithTheCompletionTaskAsContinuation)
{
    Kit kit;
    PxScene* s = kit.scene();
    const PxSceneDesc& d = s->getDescription();
    // Both defaults follow from the fixture's scale: 0.2 times the speed of 10 is 2, and 0.01
    // times the length of 1 is 0.01.
    EXPECT_FLOAT_EQ(d.bounceThresholdVelocity, 2.0f);
    EXPECT_FLOAT_EQ(d.meshContactMargin, 0.01f);
    EXPECT_EQ(d.flags, PxSceneFlag::eENABLE_CCD);
    EXPECT_EQ(s->getTaskManager()->getCpuDispatcher(), &kit.dispatcher);
    kit.dynamicShape(*s, PxVec3(0, 5, 0), PxSphereGeometry(0.5f));
    EXPECT_FALSE(s->fetchResults(true)) << "nothing simulated yet";

    kit.completion.prepare(*s);
    s->simulate(1.0f / 50, &kit.completion, nullptr, 0, true);
    // With no workers the step ran inline; the host still holds its reference.
    EXPECT_EQ(kit.dispatcher.names, std::vector<std::string>{"Simulation"});
    EXPECT_EQ(kit.completion.getReference(), 1);
    EXPECT_FALSE(kit.completion.done.load());
    kit.completion.removeReference();
    EXPECT_TRUE(kit.completion.done.load());
    EXPECT_EQ(kit.dispatcher.names, (std::vector<std::string>{"Simulation", "Completion Task"}));
    // A step can be fetched once. The second call finds nothing waiting and returns false, just as
    // before the first step.
    EXPECT_TRUE(s->fetchResults(true));
    EXPECT_FALSE(s->fetchResults(true));
    PxActor* a = nullptr;
    s->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, &a, 1);
    EXPECT_LT(static_cast<PxRigidDynamic*>(a)->getGlobalPose().p.y, 5.0f);
    EXPECT_LT(static_cast<PxRigidDynamic*>(a)->getLinearVelocity().y, 0.0f);
}

// The ground's top is at -0.5 + 0.5 = 0, so a box of half height 0.5 rests with its centre at 0.5.
// It falls 2.5 m in about 0.71 s, and the 300 steps cover 5 s, which leaves time to settle.
TEST(PhysicsKitScene, ABoxDroppedOnAPlaneComesToRestAtHalfItsHeight)
{
    Kit kit;
    PxScene* s = kit.scene();
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(50, 0.5f, 50));
    PxRigidDynamic* box = kit.dynamicShape(*s, PxVec3(0, 3, 0), PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < 300; ++i)
        kit.step(*s, 1.0f / 60);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.01f);
    EXPECT_NEAR(box->getLinearVelocity().magnitude(), 0.0f, 0.01f);
}

TEST(PhysicsKitScene, StatisticsAndActorListsByType)
{
    Kit kit;
    PxScene* s = kit.scene();
    kit.staticBox(*s, PxVec3(), PxVec3(1, 1, 1));
    kit.staticBox(*s, PxVec3(5, 0, 0), PxVec3(1, 1, 1));
    PxRigidDynamic* d = kit.dynamicShape(*s, PxVec3(0, 5, 0), PxSphereGeometry(1));
    PxRigidDynamic* k = kit.dynamicShape(*s, PxVec3(0, 9, 0), PxSphereGeometry(1));
    // A kinematic body is still of type eRIGID_DYNAMIC. The statistics count it apart, 1 and 1,
    // while the actor lists below give 2 for that type.
    k->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxSimulationStatistics stats;
    s->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(stats.nbKinematicBodies, 1u);
    EXPECT_EQ(stats.nbStaticBodies, 2u);
    const struct
    {
        PxActorTypeSelectionFlags types;
        PxU32 count;
    } cases[] = {{PxActorTypeSelectionFlag::eRIGID_STATIC, 2},
                 {PxActorTypeSelectionFlag::eRIGID_DYNAMIC, 2},
                 {PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC, 4},
                 {PxActorTypeSelectionFlag::eCLOTH, 0}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(s->getNbActors(c.types), c.count);
        PxActor* buffer[8];
        const PxU32 n = s->getActors(c.types, buffer, 8);
        ASSERT_EQ(n, c.count);
        // In the combined list the statics come first, so indexes 0 and 1 are static and 2 and 3
        // dynamic. In the other cases the type asked for settles it. For cloth n is 0 and the loop
        // does not run.
        for (PxU32 i = 0; i < n; ++i)
            EXPECT_EQ(buffer[i]->getConcreteType() == PxConcreteType::eRIGID_STATIC,
                      c.types == PxActorTypeSelectionFlag::eRIGID_STATIC || (c.count == 4 && i < 2));
    }
    PxActor* second = nullptr;
    // The last argument is the index to start from: with room for one and start 1, d is skipped
    // and k returned. A long list can be read in pieces this way.
    EXPECT_EQ(s->getActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC, &second, 1, 1), 1u);
    EXPECT_EQ(second, k);
    EXPECT_EQ(d->getConcreteType(), PxConcreteType::eRIGID_DYNAMIC);
}

TEST(PhysicsKitScene, ActorAndShapeState)
{
    Kit kit;
    PxScene* s = kit.scene();
    PxRigidDynamic* a = kit.physics->createRigidDynamic(PxTransform(PxVec3(1, 2, 3)));
    PxShape* capsule = a->createShape(PxCapsuleGeometry(0.5f, 1), *kit.material, PxTransform(PxVec3(0, 1, 0)));
    PxShape* box = a->createShape(PxBoxGeometry(PxVec3(1, 2, 3)), *kit.material);
    s->addActor(*a);
    int owner = 0;
    a->userData = &owner;
    capsule->userData = &owner;
    capsule->setSimulationFilterData(PxFilterData(1, 2, 3, 4));
    capsule->setQueryFilterData(PxFilterData(5, 6, 7, 8));
    capsule->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    EXPECT_EQ(capsule->getSimulationFilterData().word2, 3u);
    EXPECT_EQ(capsule->getQueryFilterData().word3, 8u);
    EXPECT_TRUE(capsule->getFlags() & PxShapeFlag::eTRIGGER_SHAPE);
    PxCapsuleGeometry cg;
    // The typed getters answer false for another kind of geometry, so they also tell which kind a
    // shape has.
    ASSERT_TRUE(capsule->getCapsuleGeometry(cg));
    PxBoxGeometry notABox;
    EXPECT_FALSE(capsule->getBoxGeometry(notABox));
    cg = PxCapsuleGeometry(0.5f, 2);
    capsule->setGeometry(cg);
    ASSERT_TRUE(capsule->getCapsuleGeometry(cg));
    EXPECT_EQ(cg.halfHeight, 2);
    EXPECT_EQ(capsule->getLocalPose().p.y, 1);
    EXPECT_EQ(capsule->getActor(), a);
    EXPECT_EQ(a->getNbShapes(), 2u);
    PxShape* shapes[2];
    ASSERT_EQ(a->getShapes(shapes, 2), 2u);
    EXPECT_EQ(shapes[1], box);
    // The capsule lies along x: its world bounds are longest there.
    const PxBounds3 b = PxGeometryQuery::getWorldBounds(cg, PxTransform());
    // Half height 2 plus radius 0.5 gives 2.5 along x; across the capsule just the radius counts.
    EXPECT_NEAR(b.getExtents().x, 2.5f, 1e-4f);
    EXPECT_NEAR(b.getExtents().y, 0.5f, 1e-4f);
    a->setGlobalPose(PxTransform(PxVec3(4, 5, 6)));
    EXPECT_EQ(a->getGlobalPose().p.z, 6);
    a->setLinearVelocity(PxVec3(1, 0, 0));
    a->setAngularVelocity(PxVec3(0, 2, 0));
    EXPECT_EQ(a->getLinearVelocity().x, 1);
    EXPECT_EQ(a->getAngularVelocity().y, 2);
    // Sleep state and kinematic targets belong to an actor in a scene, so addActor has to come
    // before this part.
    EXPECT_FALSE(a->isSleeping());
    a->putToSleep();
    EXPECT_TRUE(a->isSleeping());
    // A kinematic body reaches its target in one step.
    a->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    a->setKinematicTarget(PxTransform(PxVec3(4, 7, 6)));
    // The target takes effect during the step and not when it is set: the body goes from y = 5 to
    // y = 7 here.
    kit.step(*s);
    EXPECT_NEAR(a->getGlobalPose().p.y, 7, 1e-4f);
}

// A shader that records each pair it sees and suppresses pairs whose word 0
// both carry 1.
struct PairLog
{
    // A filter shader is a plain function pointer and cannot carry an object, so the log is static
    // and shared by the whole process; a test has to clear it before use. It has no lock, which
    // fits a dispatcher that runs tasks on the calling thread.
    static inline std::vector<std::pair<PxFilterObjectAttributes, PxFilterObjectAttributes>> seen;
    static PxFilterFlags Shader(PxFilterObjectAttributes a0, PxFilterData f0, PxFilterObjectAttributes a1, PxFilterData f1,
                                PxPairFlags& flags, const void* c, PxU32 n)
    {
        seen.emplace_back(a0, a1);
        if (f0.word0 == 1 && f1.word0 == 1)
            return PxFilterFlag::eSUPPRESS;
        return ReportAllShader(a0, f0, a1, f1, flags, c, n);
    }
};

// The ghost and the ground both carry 1 in word 0, so their pair is suppressed. The ball leaves
// word 0 at 0; it starts inside the trigger zone, which spans y from 0 to 2, and lands on the
// ground beneath it.
TEST(PhysicsKitEvents, TheFilterShaderSeesEachNewPairOnceAndASuppressedPairNeverTouches)
{
    Kit kit;
    PxScene* s = kit.scene(PairLog::Shader);
    EventLog log;
    s->setSimulationEventCallback(&log);
    PairLog::seen.clear();
    PxRigidStatic* ground = kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    PxShape* g;
    ground->getShapes(&g, 1);
    // The filter words and the trigger flag are set before the first step, because the shader is
    // asked once for a new pair.
    g->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidStatic* trigger = kit.staticBox(*s, PxVec3(5, 1, 0), PxVec3(1, 1, 1));
    PxShape* t;
    trigger->getShapes(&t, 1);
    t->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    PxRigidDynamic* ghost = kit.dynamicShape(*s, PxVec3(0, 1, 0), PxSphereGeometry(0.5f));
    PxShape* gs;
    ghost->getShapes(&gs, 1);
    gs->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* ball = kit.dynamicShape(*s, PxVec3(5, 1, 0), PxSphereGeometry(0.5f));
    // 30 steps are 0.6 s. The ball needs about 0.32 s to fall 0.5 m to the ground. The ghost falls
    // about 1.8 m from y = 1, so it ends well below 0.
    for (int i = 0; i < 30; ++i)
        kit.step(*s);
    // ghost-ground (suppressed), ball-trigger, ball-ground: each once.
    EXPECT_EQ(PairLog::seen.size(), 3u);
    int triggerPairs = 0;
    // Either side of the pair may be the trigger, so both attribute words are joined before the
    // test.
    for (const auto& [a0, a1] : PairLog::seen)
        triggerPairs += ((a0 | a1) & PxFilterObjectFlag::eTRIGGER) != 0;
    EXPECT_EQ(triggerPairs, 1);
    EXPECT_LT(ghost->getGlobalPose().p.y, 0.0f) << "the suppressed pair never touched";
    EXPECT_NEAR(ball->getGlobalPose().p.y, 0.5f, 0.05f);
    for (const auto& c : log.contacts)
        EXPECT_TRUE(c.s0 != gs && c.s1 != gs);
}

// The zone spans y from -1 to 1, so a ball of radius 0.25 enters at y = 1.25 and leaves at -1.25.
// From y = 3 that takes about 0.93 s, or 47 steps; the limit of 120 ends the loop if an event
// fails to come.
TEST(PhysicsKitEvents, TriggersReportFoundThenLostAndRemovedShapes)
{
    Kit kit;
    PxScene* s = kit.scene();
    EventLog log;
    s->setSimulationEventCallback(&log);
    PxRigidStatic* zone = kit.staticBox(*s, PxVec3(0, 0, 0), PxVec3(1, 1, 1));
    PxShape* zs;
    zone->getShapes(&zs, 1);
    zs->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
    PxRigidDynamic* ball = kit.dynamicShape(*s, PxVec3(0, 3, 0), PxSphereGeometry(0.25f));
    PxShape* bs;
    ball->getShapes(&bs, 1);
    for (int i = 0; i < 120 && log.triggers.size() < 2; ++i)
        kit.step(*s);
    ASSERT_EQ(log.triggers.size(), 2u);
    EXPECT_EQ(log.triggers[0].status, PxU32(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(log.triggers[1].status, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_EQ(log.triggers[0].trigger, zs);
    EXPECT_EQ(log.triggers[0].other, bs);
    EXPECT_EQ(log.triggers[1].flags, 0);

    // A shape released inside the trigger is lost with its flag.
    const struct
    {
        bool releaseTrigger;
        PxU8 flags;
    } cases[] = {{false, PxTriggerPairFlag::eREMOVED_SHAPE_OTHER}, {true, PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER}};
    for (const auto& c : cases)
    {
        log.triggers.clear();
        // Placed at x = 10, away from the first zone and its ball, so the events counted in a case
        // come from this pair.
        PxRigidStatic* z = kit.staticBox(*s, PxVec3(10, 0, 0), PxVec3(1, 1, 1));
        PxShape* zsh;
        z->getShapes(&zsh, 1);
        zsh->setFlag(PxShapeFlag::eTRIGGER_SHAPE, true);
        PxRigidDynamic* b = kit.dynamicShape(*s, PxVec3(10, 0, 0), PxSphereGeometry(0.25f));
        // The ball starts at the centre of the zone, so this step reports it as found. It moves
        // only about 4 mm in a step, so the loss that follows comes from the release and not from
        // leaving the zone.
        kit.step(*s);
        ASSERT_EQ(log.triggers.size(), 1u);
        PxShape* bsh;
        b->getShapes(&bsh, 1);
        (c.releaseTrigger ? zsh : bsh)->release();
        kit.step(*s);
        ASSERT_EQ(log.triggers.size(), 2u);
        EXPECT_EQ(log.triggers[1].status, PxU32(PxPairFlag::eNOTIFY_TOUCH_LOST));
        EXPECT_EQ(log.triggers[1].flags, c.flags);
        // One of the two shapes has been released by now. The pointers are compared here and must
        // not be followed.
        EXPECT_EQ(log.triggers[1].trigger, zsh);
        EXPECT_EQ(log.triggers[1].other, bsh);
        // Cleared away so that the next case does not meet this zone and ball in the same place.
        z->release();
        b->release();
    }
    EXPECT_EQ(log.offThread.load(), 0);
}

// The box starts 0.1 above the ground and soon rests on it, so the first event is a find and the
// last one persists. It is then moved away and later released, to tell a plain loss from a loss by
// removal.
TEST(PhysicsKitEvents, ContactsReportFoundPersistsLostWithPoints)
{
    Kit kit;
    PxScene* s = kit.scene();
    EventLog log;
    s->setSimulationEventCallback(&log);
    PxRigidStatic* ground = kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    PxShape* gs;
    ground->getShapes(&gs, 1);
    PxRigidDynamic* box = kit.dynamicShape(*s, PxVec3(0, 0.6f, 0), PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)));
    for (int i = 0; i < 40; ++i)
        kit.step(*s);
    ASSERT_GE(log.contacts.size(), 2u);
    EXPECT_EQ(log.contacts[0].events, PxU16(PxPairFlag::eNOTIFY_TOUCH_FOUND));
    EXPECT_EQ(log.contacts.back().events, PxU16(PxPairFlag::eNOTIFY_TOUCH_PERSISTS));
    const auto& rest = log.contacts.back();
    ASSERT_GE(rest.points.size(), 1u);
    // The test does not assume which shape comes first in the pair. It reads the order from the
    // event and expects the normal to follow: up if the box is shape 0, down if the ground is.
    const PxShape* first = rest.s0;
    for (const PxContactPairPoint& p : rest.points)
    {
        // The normal points from shape 1 to shape 0.
        EXPECT_NEAR(std::fabs(p.normal.y), 1.0f, 1e-3f);
        EXPECT_EQ(p.normal.y > 0, first == box->impl()->shapes[0]);
        EXPECT_NEAR(p.position.y, 0.0f, 0.02f);
        EXPECT_LE(p.separation, 0.01f);
        // Neither shape is a mesh, so the index has to be all ones instead of naming a face.
        EXPECT_EQ(p.internalFaceIndex0, 0xFFFFFFFFu);
        EXPECT_GT(std::fabs(p.impulse.y), 0.0f);
    }
    EXPECT_TRUE(rest.flags & PxContactPairFlag::eHAS_IMPULSES);
    log.contacts.clear();
    // Lifted 4.5 m, the box is apart from the ground in the next step, which reports one loss and
    // no points.
    box->setGlobalPose(PxTransform(PxVec3(0, 5, 0)));
    kit.step(*s);
    ASSERT_EQ(log.contacts.size(), 1u);
    EXPECT_EQ(log.contacts[0].events, PxU16(PxPairFlag::eNOTIFY_TOUCH_LOST));
    EXPECT_TRUE(log.contacts[0].points.empty());

    // An actor removed while touching is lost with the removed flags.
    for (int i = 0; i < 60; ++i)
        kit.step(*s);
    log.contacts.clear();
    box->release();
    kit.step(*s);
    ASSERT_EQ(log.contacts.size(), 1u);
    EXPECT_EQ(log.contacts[0].events, PxU16(PxPairFlag::eNOTIFY_TOUCH_LOST));
    // With the ground as shape 1 the box was shape 0. The flags for the removed shape and for the
    // removed actor then carry that same index.
    const bool boxIs0 = log.contacts[0].s1 == gs;
    EXPECT_EQ(log.contacts[0].flags, boxIs0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : PxContactPairFlag::eREMOVED_SHAPE_1);
    EXPECT_EQ(log.contacts[0].headerFlags,
              boxIs0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1);
}

// One body is held by a joint, broken loose, put to rest on the ground and woken again. The log is
// not cleared in between, so each size checked is a total since the start.
TEST(PhysicsKitEvents, ConstraintBreakSleepAndWake)
{
    Kit kit;
    PxScene* s = kit.scene();
    EventLog log;
    s->setSimulationEventCallback(&log);
    PxRigidDynamic* hanging = kit.dynamicShape(*s, PxVec3(0, 5, 0), PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)));
    hanging->setMass(10);
    int joint = 0;
    // The null first actor ties the body to the world. The external reference is also what the
    // break event carries, so a host can find its own joint from it.
    PxConstraint* c = kit.physics->createConstraint(nullptr, hanging, &joint, 7);
    ASSERT_NE(c, nullptr);
    PxU32 type = 0;
    EXPECT_EQ(c->getExternalReference(type), &joint);
    EXPECT_EQ(type, 7u);
    // Far above the load, so the joint holds: 10 kg at 9.81 m/s^2 weigh 98.1 N. The later limit of
    // 10 lies below that weight, and one step is enough to break the joint.
    c->setBreakForce(1e9f, 1e9f);
    for (int i = 0; i < 10; ++i)
        kit.step(*s);
    EXPECT_NEAR(hanging->getGlobalPose().p.y, 5.0f, 0.01f);
    PxVec3 linear, angular;
    c->getForce(linear, angular);
    EXPECT_NEAR(std::fabs(linear.y), 98.1f, 5.0f) << "it holds the body's weight";
    EXPECT_TRUE(log.broken.empty());
    c->setBreakForce(10, 10);
    kit.step(*s);
    ASSERT_EQ(log.broken.size(), 1u);
    EXPECT_EQ(log.broken[0], &joint);
    EXPECT_TRUE(c->isBroken());
    kit.step(*s);
    EXPECT_EQ(log.broken.size(), 1u) << "a break is reported once";

    // The ground comes only now, while the body falls from about y = 5. It has up to 400 steps, or
    // 8 s, to land and fall asleep; the loop ends at the first sleep event.
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    for (int i = 0; i < 400 && log.slept.empty(); ++i)
        kit.step(*s);
    ASSERT_EQ(log.slept.size(), 1u);
    EXPECT_EQ(log.slept[0], hanging);
    // Setting a velocity wakes a sleeping body, and the event comes with the next fetch. The
    // single entry in woken also shows that adding the body at the start counted as no wake.
    hanging->setLinearVelocity(PxVec3(0, 1, 0));
    kit.step(*s);
    ASSERT_EQ(log.woken.size(), 1u);
    EXPECT_EQ(log.woken[0], hanging);
}

// ---------------------------------------------------------------- queries

// Answers a fixed type in the pre-filter; the post-filter drops hits at
// distance 0 or less, as the scene queries' filter does.
struct FixedFilter : PxQueryFilterCallback
{
    explicit FixedFilter(PxQueryHitType::Enum t) : type(t) {}
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape*, const PxRigidActor*, PxHitFlags&) override
    {
        ++pre;
        return type;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        ++post;
        // The cast holds for raycast and sweep hits, which derive from PxLocationHit. An overlap
        // hit does not, so an overlap must use this filter without ePOSTFILTER.
        return static_cast<const PxLocationHit&>(hit).distance > 0 ? type : PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum type;
    int pre = 0, post = 0;
};

struct CollectingCallback : PxRaycastCallback
{
    CollectingCallback() : PxRaycastCallback(buffer, 128) {}
    // Receives the touches in portions of at most 128, the size of the buffer, which is reused for
    // the next portion; hence the copy. Returning true asks for more, false would end the query.
    PxAgain processTouches(const PxRaycastHit* hits, PxU32 n) override
    {
        ++calls;
        all.insert(all.end(), hits, hits + n);
        return true;
    }
    PxRaycastHit buffer[128];
    std::vector<PxRaycastHit> all;
    int calls = 0;
};

constexpr PxQueryFlags kAllQueryFlags =
    PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER | PxQueryFlag::ePOSTFILTER;

// Boxes at z = 5, 8 and 11 have their near faces at 4, 7 and 10. The filter gives the same answer
// for each box, and that answer decides between no hit, three touches and the nearest face as
// block. The pre-filter is expected to be asked for all three boxes even when it answers with a
// block.
TEST(PhysicsKitQueries, FilterAnswersDecideTheHits)
{
    Kit kit;
    PxScene* s = kit.scene();
    for (int i = 0; i < 3; ++i)
        kit.staticBox(*s, PxVec3(0, 0, 5.0f + 3 * i), PxVec3(1, 1, 1));
    const struct
    {
        PxQueryHitType::Enum answer;
        bool block;
        size_t touches;
    } cases[] = {{PxQueryHitType::eNONE, false, 0}, {PxQueryHitType::eTOUCH, false, 3}, {PxQueryHitType::eBLOCK, true, 0}};
    for (const auto& c : cases)
    {
        FixedFilter filter(c.answer);
        CollectingCallback cb;
        const bool any = s->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100, cb, PxHitFlag::eDEFAULT | PxHitFlag::eUV,
                                    PxQueryFilterData(PxFilterData(), kAllQueryFlags), &filter);
        EXPECT_EQ(any, c.block || c.touches > 0);
        EXPECT_EQ(cb.hasBlock, c.block);
        EXPECT_EQ(cb.all.size(), c.touches);
        EXPECT_EQ(filter.pre, 3);
        if (c.block)
        {
            EXPECT_NEAR(cb.block.distance, 4.0f, 1e-3f) << "the nearest box blocks";
            EXPECT_NEAR(cb.block.normal.z, -1.0f, 1e-3f);
            EXPECT_NEAR(cb.block.position.z, 4.0f, 1e-3f);
        }
    }
    // A ray that starts inside a box: the post-filter drops that box's hit at 0.
    FixedFilter block(PxQueryHitType::eBLOCK);
    PxRaycastBuffer single;
    // The ray starts at the centre of the first box, so the next face, at z = 7, is 2 away.
    ASSERT_TRUE(s->raycast(PxVec3(0, 0, 5), PxVec3(0, 0, 1), 100, single, PxHitFlag::eDEFAULT,
                           PxQueryFilterData(PxFilterData(), kAllQueryFlags), &block));
    EXPECT_NEAR(single.block.distance, 2.0f, 1e-3f) << "the next box is the hit";
    // Without the post-filter flag the inside hit stays, at distance 0.
    PxRaycastBuffer inside;
    ASSERT_TRUE(s->raycast(PxVec3(0, 0, 5), PxVec3(0, 0, 1), 100, inside));
    EXPECT_EQ(inside.block.distance, 0.0f);
    // Query flags pick static or dynamic actors.
    PxRaycastBuffer none;
    EXPECT_FALSE(s->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 100, none, PxHitFlag::eDEFAULT,
                            PxQueryFilterData(PxQueryFlag::eDYNAMIC)));
    // The nearest face is at 4, so a ray of length 3.5 ends before it.
    EXPECT_FALSE(s->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 3.5f, none)) << "out of reach";
}

TEST(PhysicsKitQueries, MoreThanABufferOfTouchesComesInSeveralCalls)
{
    Kit kit;
    PxScene* s = kit.scene();
    // The near faces lie at 1.75, 2.75 and so on up to 300.75, all within the ray's length of
    // 1000.
    for (int i = 0; i < 300; ++i)
        kit.staticBox(*s, PxVec3(0, 0, 2.0f + i), PxVec3(0.25f, 0.25f, 0.25f));
    FixedFilter touch(PxQueryHitType::eTOUCH);
    CollectingCallback cb;
    s->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 1), 1000, cb, PxHitFlag::eDEFAULT,
               PxQueryFilterData(PxFilterData(), kAllQueryFlags), &touch);
    EXPECT_EQ(cb.all.size(), 300u);
    // 300 touches through a buffer of 128 come as 128, 128 and 44.
    EXPECT_EQ(cb.calls, 3);
    // The total alone would not reveal a touch given twice in place of a lost one; the set of
    // distinct shapes does.
    std::set<const PxShape*> distinct;
    for (const auto& h : cb.all)
        distinct.insert(h.shape);
    EXPECT_EQ(distinct.size(), 300u);
}

TEST(PhysicsKitQueries, BoxOverlapAndSphereSweeps)
{
    Kit kit;
    PxScene* s = kit.scene();
    PxRigidStatic* near = kit.staticBox(*s, PxVec3(0, 0, 0), PxVec3(1, 1, 1));
    kit.staticBox(*s, PxVec3(10, 0, 0), PxVec3(1, 1, 1));
    PxOverlapHit touches[8];
    PxOverlapBuffer overlap(touches, 8);
    FixedFilter touch(PxQueryHitType::eTOUCH);
    // The query box spans x from 0.9 to 1.9 and reaches 0.1 into near, which ends at 1; the other
    // box begins at 9. Moved to x = 5 it spans 4.5 to 5.5 and meets neither.
    ASSERT_TRUE(s->overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(1.4f, 0, 0)), overlap,
                           PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &touch));
    ASSERT_EQ(overlap.getNbTouches(), 1u);
    EXPECT_EQ(overlap.getTouch(0).actor, near);
    PxOverlapBuffer miss(touches, 8);
    EXPECT_FALSE(s->overlap(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), PxTransform(PxVec3(5, 0, 0)), miss,
                            PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &touch));

    const PxBoxGeometry box(PxVec3(1, 1, 1));
    const PxSphereGeometry sphere(0.25f);
    PxSweepHit hit;
    // Outside: a hit at the face, with distance.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, sphere, PxTransform(PxVec3(-3, 0, 0)), box, PxTransform(), hit,
                                       PxHitFlags(519)));
    // From x = -3 to the face at -1 is 2, less the sphere's radius of 0.25: 1.75.
    EXPECT_NEAR(hit.distance, 1.75f, 1e-2f);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-2f);
    EXPECT_FALSE(hit.flags & PxHitFlag::eMTD);
    // Starting inside, with the minimum-translation flag: distance <= 0 and a
    // normal that pushes the sphere out through the nearest face.
    ASSERT_TRUE(PxGeometryQuery::sweep(PxVec3(1, 0, 0), 5, sphere, PxTransform(PxVec3(0, 0.8f, 0)), box, PxTransform(),
                                       hit, PxHitFlags(515)));
    EXPECT_LE(hit.distance, 0.0f);
    // The centre at y = 0.8 lies 0.2 below the top face, and the sphere needs its radius on top of
    // that to be clear: 0.2 + 0.25 = 0.45, given as a negative distance. The sweep's own
    // direction, along x, does not decide the way out.
    EXPECT_NEAR(hit.distance, -0.45f, 1e-2f);
    EXPECT_TRUE(hit.flags & PxHitFlag::eMTD);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-2f);
    EXPECT_NEAR(hit.position.y, 1.0f, 1e-2f);
    // Moving up at x = -3, the sphere passes 1.75 beside the box and hits nothing.
    EXPECT_FALSE(PxGeometryQuery::sweep(PxVec3(0, 1, 0), 5, sphere, PxTransform(PxVec3(-3, 0, 0)), box, PxTransform(), hit,
                                        PxHitFlags(519)));
}

// ---------------------------------------------------------------- cooking

std::vector<PxVec3> CubePoints()
{
    std::vector<PxVec3> p;
    // Bits 0, 1 and 2 of i pick the signs of x, y and z: i = 5 gives (1, -1, 1).
    for (int i = 0; i < 8; ++i)
        p.push_back(PxVec3(i & 1 ? 1.f : -1.f, i & 2 ? 1.f : -1.f, i & 4 ? 1.f : -1.f));
    p.push_back(PxVec3(0, 0, 0)); // inside: not a hull vertex
    return p;
}

std::vector<uint8_t> CookedConvex(PxCooking& cooking)
{
    const auto points = CubePoints();
    PxConvexMeshDesc desc;
    desc.points.count = PxU32(points.size());
    desc.points.stride = 12;
    desc.points.data = points.data();
    // The points come without faces, so this flag has the kit build the hull itself. Nine points
    // go in, and the one at the centre has to drop out.
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    desc.vertexLimit = 256;
    ByteSink sink;
    // EXPECT and not ASSERT: a fatal assertion returns without a value, so it cannot stand in a
    // function that returns one.
    EXPECT_TRUE(cooking.cookConvexMesh(desc, sink));
    return sink.bytes;
}

// A quad of two triangles and one degenerate triangle between them.
std::vector<uint8_t> CookedTriangles(PxCooking& cooking, PxU16 flags)
{
    const PxVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1}};
    // Triangle 1 names vertex 1 twice and so has no area. The other two are wound to face up,
    // along +y.
    const uint16_t tris[] = {0, 2, 1, 1, 1, 2, 0, 3, 2};
    PxTriangleMeshDesc desc;
    desc.points = {4, 12, points};
    // The values are count, stride and data: 3 triangles of three 16-bit indices, 6 bytes each.
    // The flags passed in have to include e16_BIT_INDICES to match.
    desc.triangles = {3, 6, tris};
    desc.flags = flags;
    ByteSink sink;
    EXPECT_TRUE(cooking.cookTriangleMesh(desc, sink));
    return sink.bytes;
}

// The caller owns the result and releases it before the kit shuts down, since it is built on the
// kit's foundation.
PxCooking* MakeCooking(Kit& kit)
{
    PxCookingParams params(kit.physics->getTolerancesScale());
    params.targetPlatform = 3;
    params.skinWidth = 0.025f;
    params.areaTestEpsilon = 0.06f;
    params.meshSizePerformanceTradeOff = 0.55f;
    PxCooking* c = PxCreateCooking(PX_PHYSICS_VERSION, *kit.foundation, params);
    EXPECT_EQ(c->getParams().targetPlatform, 3u);
    EXPECT_EQ(c->getParams().meshSizePerformanceTradeOff, 0.55f);
    return c;
}

TEST(PhysicsKitCooking, ConvexAndTriangleMeshesRoundTrip)
{
    Kit kit;
    PxCooking* cooking = MakeCooking(kit);
    const auto convexBytes = CookedConvex(*cooking);
    ByteSource convexIn(convexBytes);
    PxConvexMesh* convex = kit.physics->createConvexMesh(convexIn);
    ASSERT_NE(convex, nullptr);
    EXPECT_EQ(convex->getNbVertices(), 8u);
    // The hull's coplanar triangles are joined: a cube has 6 polygons and not 12 triangles.
    EXPECT_EQ(convex->getNbPolygons(), 6u);
    // Shows that the 8 vertices are 8 different corners without relying on their order.
    std::set<std::tuple<float, float, float>> corners;
    for (PxU32 i = 0; i < 8; ++i)
        corners.insert({convex->getVertices()[i].x, convex->getVertices()[i].y, convex->getVertices()[i].z});
    EXPECT_EQ(corners.size(), 8u);
    EXPECT_TRUE(corners.count({1.f, -1.f, 1.f}));

    // The second triangle left after cooking is (0, 3, 2). eFLIPNORMALS swaps its last two indices
    // to (0, 2, 3), which turns the winding round.
    const struct
    {
        PxU16 flags;
        PxU32 second[3];
    } cases[] = {{PxMeshFlag::e16_BIT_INDICES, {0, 3, 2}},
                 {PxMeshFlag::e16_BIT_INDICES | PxMeshFlag::eFLIPNORMALS, {0, 2, 3}}};
    PxTriangleMesh* kept = nullptr;
    for (const auto& c : cases)
    {
        const auto bytes = CookedTriangles(*cooking, c.flags);
        ByteSource in(bytes);
        PxTriangleMesh* mesh = kit.physics->createTriangleMesh(in);
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->getNbVertices(), 4u);
        EXPECT_EQ(mesh->getVertices()[2].z, 1.0f);
        ASSERT_EQ(mesh->getNbTriangles(), 2u);
        // Indices 3 to 5 are the second loaded triangle. Source triangles 0 and 2 survive, so the
        // remap table, which leads from a loaded triangle back to its source, is {0, 2}.
        EXPECT_EQ(std::vector<PxU32>(mesh->getTriangles() + 3, mesh->getTriangles() + 6),
                  std::vector<PxU32>(c.second, c.second + 3));
        EXPECT_EQ(mesh->getTrianglesRemap()[0], 0u);
        EXPECT_EQ(mesh->getTrianglesRemap()[1], 2u) << "the degenerate triangle 1 is gone";
        // The first, unflipped mesh is kept for the ray tests below.
        if (!kept)
            kept = mesh;
        else
            mesh->release();
    }
    // The meshes collide and answer queries: a ray hits the upward face of
    // the quad (flipped winding is irrelevant to a ray).
    PxRigidStatic* floor = kit.physics->createRigidStatic(PxTransform());
    floor->createShape(PxTriangleMeshGeometry(kept), *kit.material);
    PxRigidStatic* hull = kit.physics->createRigidStatic(PxTransform(PxVec3(5, 0, 0)));
    hull->createShape(PxConvexMeshGeometry(convex), *kit.material);
    PxScene* s = kit.scene();
    s->addActor(*floor);
    s->addActor(*hull);
    PxRaycastBuffer hit;
    // Seen from above, the quad's diagonal runs from (0, 0) to (1, 1) in x and z. The ray comes
    // down at x = 0.25, z = 0.75, on the side where z is greater, which belongs to triangle (0, 3,
    // 2) at index 1.
    ASSERT_TRUE(s->raycast(PxVec3(0.25f, 1, 0.75f), PxVec3(0, -1, 0), 10, hit, PxHitFlag::eDEFAULT | PxHitFlag::eUV));
    EXPECT_NEAR(hit.block.distance, 1.0f, 1e-3f);
    EXPECT_EQ(hit.block.faceIndex, 1u) << "the mesh's second triangle; its remap entry names source triangle 2";
    EXPECT_EQ(kept->getTrianglesRemap()[hit.block.faceIndex], 2u);
    // The hull's top is at y = 1, so a ray from y = 5 travels 4.
    ASSERT_TRUE(s->raycast(PxVec3(5, 5, 0), PxVec3(0, -1, 0), 10, hit));
    EXPECT_NEAR(hit.block.distance, 4.0f, 0.01f);
    // The shapes hold references of their own, so the test may give up its meshes while the scene
    // still uses them.
    kept->release();
    convex->release();
    cooking->release();
}

// Damages copies of one good mesh, so that the change named in a case is the reason for its
// refusal. The loader has to return null and report, whatever it is fed.
TEST(PhysicsKitCooking, BadDescriptionsAndDamagedBytesAreRefused)
{
    Kit kit;
    PxCooking* cooking = MakeCooking(kit);
    {
        const PxVec3 flat[] = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}};
        PxConvexMeshDesc desc;
        desc.points = {4, 12, flat};
        ByteSink sink;
        EXPECT_FALSE(cooking->cookConvexMesh(desc, sink)) << "no volume";
        const uint16_t bad[] = {0, 1, 9};
        PxTriangleMeshDesc tri;
        tri.points = {4, 12, flat};
        tri.triangles = {1, 6, bad};
        tri.flags = PxMeshFlag::e16_BIT_INDICES;
        EXPECT_FALSE(cooking->cookTriangleMesh(tri, sink)) << "an index beyond the points";
        // Drops the reports of the two refused cooks, which would otherwise satisfy the check in
        // the first case below.
        kit.errors.take();
    }
    const auto good = CookedTriangles(*cooking, PxMeshFlag::e16_BIT_INDICES);
    // Takes the vector by value, so good stays intact and calls can be nested to change two words.
    auto word = [](std::vector<uint8_t> b, size_t at, PxU32 v)
    {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    // The indices follow the header and four vertices of 12 bytes each.
    const size_t indexAt = sizeof(cooked::Header) + 4 * 12;
    // Two cases change the word at offset 32 together with a count. 0x40000000 items of 12 bytes
    // come to 3 * 2^32, which is 0 in 32-bit arithmetic, and 4 * 12 + 1000 * 12 + 2 * 4 is 12056,
    // far more than the bytes present.
    const struct
    {
        const char* what;
        // Among the damaged values, index 4 is the first beyond vertices 0 to 3, writing 0 over
        // the last remap entry turns {0, 2} into {0, 0}, which no longer rises, and 0x7F800000 is
        // infinity as a float.
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"empty", {}},
        {"truncated", std::vector<uint8_t>(good.begin(), good.end() - 3)},
        {"magic", word(good, 0, 0x12345678)},
        {"version", word(good, 4, 2)},
        {"convex kind", word(good, 8, cooked::kConvex)},
        {"huge counts", word(word(good, 16, 0x40000000), 32, 0)},
        {"counts beyond payload", word(word(good, 20, 1000), 32, 4 * 12 + 1000 * 12 + 2 * 4)},
        {"index beyond vertices", word(good, indexAt, 4)},
        {"remap out of order", word(good, good.size() - 4, 0)},
        {"non-finite vertex", word(good, sizeof(cooked::Header), 0x7F800000)},
    };
    for (const auto& c : cases)
    {
        ByteSource in(c.bytes);
        EXPECT_EQ(kit.physics->createTriangleMesh(in), nullptr) << c.what;
        // take empties the list, so each case has to bring a report of its own.
        EXPECT_TRUE(HasCode(kit.errors.take(), PxErrorCode::eINVALID_PARAMETER)) << c.what;
    }
    // A convex hull whose vertex pokes out through a plane is refused.
    auto convex = CookedConvex(*cooking);
    // The x of the first stored vertex becomes 50, while the cube's faces lie at -1 and 1.
    float far = 50;
    std::memcpy(convex.data() + sizeof(cooked::Header), &far, 4);
    ByteSource in(convex);
    EXPECT_EQ(kit.physics->createConvexMesh(in), nullptr);
    EXPECT_TRUE(HasCode(kit.errors.take(), PxErrorCode::eINVALID_PARAMETER));
    cooking->release();
}

// ---------------------------------------------------------------- extensions

// Records what a host asks of the debugger connection; opens no socket.
struct RecordingConnections : PxVisualDebuggerConnectionManager
{
    // release just sets a flag. The object is a member of the manager, so it has to stay readable
    // after the host has let go of it.
    struct Connection : PxVisualDebuggerConnection
    {
        bool isConnected() const override { return true; }
        void release() override { released = true; }
        bool released = false;
    };
    PxVisualDebuggerConnection* connect(const char* h, int p, PxU32 t, PxU32 f) override
    {
        host = h;
        port = p;
        timeout = t;
        flags = f;
        return &connection;
    }
    std::string host;
    int port = 0;
    PxU32 timeout = 0, flags = 0;
    Connection connection;
};

TEST(PhysicsKitExtensions, TheDebuggerHasNoConnectionManagerUnlessOneIsInstalled)
{
    Kit kit;
    EXPECT_EQ(kit.physics->getPvdConnectionManager(), nullptr);
    RecordingConnections manager;
    PxSetPvdConnectionManager(*kit.physics, &manager);
    // What the host does at scene creation.
    PxVisualDebuggerConnection* c = kit.physics->getPvdConnectionManager()->connect(
        "127.0.0.1", 5425, 10,
        PxVisualDebuggerConnectionFlag::eDEBUG | PxVisualDebuggerConnectionFlag::ePROFILE |
            PxVisualDebuggerConnectionFlag::eMEMORY);
    PxVisualDebugger* debugger = kit.physics->getVisualDebugger();
    for (auto flag : {PxVisualDebuggerFlag::eTRANSMIT_CONTACTS, PxVisualDebuggerFlag::eTRANSMIT_SCENEQUERIES,
                      PxVisualDebuggerFlag::eTRANSMIT_CONSTRAINTS})
        debugger->setVisualDebuggerFlag(flag, true);
    EXPECT_EQ(manager.host, "127.0.0.1");
    EXPECT_EQ(manager.port, 5425);
    EXPECT_EQ(manager.timeout, 10u);
    EXPECT_EQ(manager.flags, 7u);
    // The three transmit flags were set one call at a time and must add up; a call that replaced
    // the earlier flags would leave one of them.
    EXPECT_EQ(debugger->getVisualDebuggerFlags(), 7u);
    c->release();
    EXPECT_TRUE(manager.connection.released);
    // manager is declared after kit and is destroyed before it, so the pointer is taken back while
    // the manager still exists.
    PxSetPvdConnectionManager(*kit.physics, nullptr);
}

// The wheel raycasts' pre-filter: a shape whose word 2 carries the vehicle's
// tag in its high half is the vehicle's own and is skipped.
PxQueryHitType::Enum WheelPreFilter(PxFilterData query, PxFilterData shape, const void*, PxU32, PxHitFlags&)
{
    // The tags are compared only if the query has one. With 1 << 16 in both words the tags are 1
    // and 1 and the shape is skipped; a query with tag 0 skips nothing, so untagged shapes are
    // still hit by untagged queries.
    if ((query.word2 >> 16) != 0 && (query.word2 >> 16) == (shape.word2 >> 16))
        return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

// A thin plate with its top at y = 1.1 lies over the ground at 0, and the rays come straight down
// from y = 3. The query with tag 1 passes the plate, which carries tag 1, and hits the ground; the
// query with tag 2 stops on the plate.
TEST(PhysicsKitExtensions, BatchRaycastsGoThroughThePreFilterShader)
{
    Kit kit;
    PxScene* s = kit.scene();
    PxRigidStatic* own = kit.staticBox(*s, PxVec3(0, 1, 0), PxVec3(1, 0.1f, 1));
    PxShape* ownShape;
    own->getShapes(&ownShape, 1);
    ownShape->setQueryFilterData(PxFilterData(0, 0, 1u << 16, 0));
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(10, 0.5f, 10));
    // The batch writes into this array, so it has to live until execute is done and hold as many
    // entries as the descriptor is told, here 2.
    PxRaycastQueryResult results[2];
    PxBatchQueryDesc desc(2);
    desc.queryMemory.userRaycastResultBuffer = results;
    desc.preFilterShader = WheelPreFilter;
    PxBatchQuery* batch = s->createBatchQuery(desc);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->getPreFilterShader(), &WheelPreFilter);
    int tag = 0;
    batch->raycast(PxVec3(0, 3, 0), PxVec3(0, -1, 0), 10, 0, PxHitFlag::eDEFAULT,
                   PxQueryFilterData(PxFilterData(0, 0, 1u << 16, 0), PxQueryFlag::eSTATIC), &tag);
    batch->raycast(PxVec3(0, 3, 0), PxVec3(0, -1, 0), 10, 0, PxHitFlag::eDEFAULT,
                   PxQueryFilterData(PxFilterData(0, 0, 2u << 16, 0), PxQueryFlag::eSTATIC));
    // Both slots are taken. This query is refused as it is queued, and the first two still run.
    batch->raycast(PxVec3(0, 3, 0), PxVec3(0, -1, 0), 10);
    EXPECT_TRUE(HasCode(kit.errors.take(), PxErrorCode::eINVALID_OPERATION)) << "a third raycast has no result slot";
    // The queries have only been queued so far. The results are filled in here, in the order in
    // which the queries were added.
    batch->execute();
    ASSERT_TRUE(results[0].hasBlock);
    EXPECT_NEAR(results[0].block.position.y, 0.0f, 1e-3f) << "the vehicle's own shape is skipped";
    EXPECT_EQ(results[0].userData, &tag);
    EXPECT_EQ(results[0].queryStatus, PxBatchQueryStatus::eSUCCESS);
    ASSERT_TRUE(results[1].hasBlock);
    EXPECT_NEAR(results[1].block.position.y, 1.1f, 1e-3f);
    batch->release();
}

// Sets a chassis of 1000 kg on four springs and pushes it along x at 3 m/s. After 200 steps, or 4
// s, it has to hang at its rest height and stand still.
TEST(PhysicsKitExtensions, AVehicleSettlesOnItsSuspensionWithFrictionFromTheTable)
{
    Kit kit;
    PxScene* s = kit.scene();
    kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(50, 0.5f, 50));
    PxRigidDynamic* chassis = kit.dynamicShape(*s, PxVec3(0, 1.5f, 0), PxBoxGeometry(PxVec3(1, 0.25f, 2)));
    chassis->setMass(1000);
    PxVehicleWheelsSimData wheels(4);
    for (PxU32 w = 0; w < 4; ++w)
    {
        // Bit 0 of w picks the side in x and bit 1 the end in z: wheel 2 sits at (-1, -0.5, 1.5).
        wheels.setWheelCentreOffset(w, PxVec3(w & 1 ? 1.f : -1.f, -0.5f, w & 2 ? 1.5f : -1.5f));
        wheels.setSuspTravelDirection(w, PxVec3(0, -1, 0));
        wheels.setSceneQueryFilterData(w, PxFilterData(0, 0, 1u << 16, 0));
    }
    PxShape* chassisShape;
    chassis->getShapes(&chassisShape, 1);
    // The same tag as in the wheels' query data, so that WheelPreFilter lets the suspension rays
    // pass the chassis and reach the ground.
    chassisShape->setQueryFilterData(PxFilterData(0, 0, 1u << 16, 0));
    PxVehicleWheels* vehicle = PxVehicleWheels::create(*kit.physics, chassis, wheels);
    ASSERT_NE(vehicle, nullptr);
    PxVehicleDrivableSurfaceToTireFrictionPairs* table = PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(1, 1);
    // The table lists no real material, so the kit's material falls back to surface type 0, and
    // the friction of 2.5 set for that type applies to the ground.
    const PxMaterial* surfaceMaterials[1] = {nullptr};
    PxVehicleDrivableSurfaceType surfaceTypes[1];
    table->setup(1, 1, surfaceMaterials, surfaceTypes);
    table->setTypePairFriction(0, 0, 2.5f);
    EXPECT_EQ(table->getTypePairFriction(0, 0), 2.5f);
    EXPECT_EQ(table->getSurfaceType(kit.material), 0u);
    PxRaycastQueryResult results[128];
    PxBatchQueryDesc desc(128);
    desc.queryMemory.userRaycastResultBuffer = results;
    desc.preFilterShader = WheelPreFilter;
    PxBatchQuery* batch = s->createBatchQuery(desc);
    PxWheelQueryResult wheelResults[4];
    PxVehicleWheelQueryResult perVehicle{wheelResults, 4};
    chassis->setLinearVelocity(PxVec3(3, 0, 0));
    for (int i = 0; i < 200; ++i)
    {
        // The rays measure the ground under the wheels, the update turns the results into spring
        // and tire forces on the body, and the step then moves it. With the first two swapped, the
        // forces would rest on the rays of the step before.
        PxVehicleSuspensionRaycasts(batch, 1, &vehicle, 128, results);
        PxVehicleUpdates(1.0f / 50, s->getGravity(), *table, 1, &vehicle, &perVehicle);
        kit.step(*s);
    }
    // Four springs of 35000 N/m carry 1000 kg: about 0.07 m of jounce each.
    for (const PxWheelQueryResult& w : wheelResults)
    {
        EXPECT_FALSE(w.isInAir);
        EXPECT_EQ(w.tireFriction, 2.5f);
        // Each spring carries 1000 * 9.81 / 4 = 2452.5 N, and divided by 35000 N/m that is 0.0701
        // m.
        EXPECT_NEAR(w.suspJounce, 1000 * 9.81f / 4 / 35000, 0.02f);
        EXPECT_NEAR(w.suspSpringForce, 1000 * 9.81f / 4, 400.0f);
    }
    // Wheel centres at 0.5 above the ground, the body 0.5 above them, less
    // the jounce.
    EXPECT_NEAR(chassis->getGlobalPose().p.y, 1.0f - 0.07f, 0.01f) << "the body hangs on its wheels";
    EXPECT_NEAR(chassis->getLinearVelocity().x, 0.0f, 0.05f) << "tire friction stopped the slide";
    batch->release();
    table->release();
    vehicle->release();
}

// ---------------------------------------------------------------- controllers

struct HitRecorder : PxUserControllerHitReport
{
    // The hit is copied, since the reference is good just for the length of the callback.
    void onShapeHit(const PxControllerShapeHit& h) override { shapes.push_back(h); }
    void onControllerHit(const PxControllersHit& h) override { controllers.push_back(h); }
    void onObstacleHit(const PxControllerObstacleHit&) override { ++obstacles; }
    std::vector<PxControllerShapeHit> shapes;
    std::vector<PxControllersHit> controllers;
    int obstacles = 0;
};

// Gives one answer for any pair: true makes the other controller an obstacle, false lets the mover
// pass through it. calls shows that the question was asked at all.
struct FixedControllerFilter : PxControllerFilterCallback
{
    explicit FixedControllerFilter(bool b) : blocks(b) {}
    bool filter(const PxController&, const PxController&) override
    {
        ++calls;
        return blocks;
    }
    bool blocks;
    int calls = 0;
};

TEST(PhysicsKitControllers, ACapsuleSweepsAndSlidesAndReportsWhatItHits)
{
    Kit kit;
    PxScene* s = kit.scene();
    PxRigidStatic* ground = kit.staticBox(*s, PxVec3(0, -0.5f, 0), PxVec3(20, 0.5f, 20));
    PxRigidStatic* wall = kit.staticBox(*s, PxVec3(3, 1, 0), PxVec3(0.5f, 2, 20));
    PxControllerManager* manager = PxCreateControllerManager(*s);
    HitRecorder hits;
    int owner = 0;
    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(0, 3, 0);
    desc.radius = 0.5f;
    // height is the straight part between the two round ends. With radius 0.5 the capsule is 2
    // tall, and its centre rests 0.5 + 0.5 = 1 above the ground.
    desc.height = 1;
    desc.material = kit.material;
    desc.reportCallback = &hits;
    desc.userData = &owner;
    PxController* c = manager->createController(desc);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(manager->getNbControllers(), 1u);
    EXPECT_EQ(c->getUserData(), &owner);
    EXPECT_TRUE(c->getActor()->isKinematic());
    // The controller brings a kinematic body of its own into the scene, which is the one dynamic
    // actor counted here.
    EXPECT_EQ(s->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 1u);

    // Down onto the ground: it stops a radius and half its height above it.
    PxControllerFilters filters;
    EXPECT_EQ(c->move(PxVec3(0, -5, 0), 0.001f, 1.0f / 50, filters), PxControllerCollisionFlag::eCOLLISION_DOWN);
    EXPECT_NEAR(c->getPosition().y, 1.0, 0.02);
    ASSERT_EQ(hits.shapes.size(), 1u);
    EXPECT_EQ(hits.shapes[0].actor, ground);
    EXPECT_NEAR(hits.shapes[0].worldNormal.y, 1.0f, 1e-3f);
    EXPECT_NEAR(hits.shapes[0].worldPos.y, 0.0, 0.02);
    EXPECT_NEAR(hits.shapes[0].dir.y, -1.0f, 1e-5f);
    // length is the length of the move asked for, 5, and not the 2 covered before the hit.
    EXPECT_NEAR(hits.shapes[0].length, 5.0f, 1e-5f);
    hits.shapes.clear();

    // Diagonally into the wall: stopped in x, slides on in z.
    const PxControllerCollisionFlags f = c->move(PxVec3(4, 0, 4), 0.001f, 1.0f / 50, filters);
    EXPECT_TRUE(f & PxControllerCollisionFlag::eCOLLISION_SIDES);
    // The wall's face is at 3 - 0.5 = 2.5, and less the radius of 0.5 the centre stops at x = 2.
    EXPECT_NEAR(c->getPosition().x, 2.0, 0.02);
    EXPECT_GT(c->getPosition().z, 1.5);
    ASSERT_FALSE(hits.shapes.empty());
    EXPECT_EQ(hits.shapes[0].actor, wall);
    EXPECT_NEAR(hits.shapes[0].worldNormal.x, -1.0f, 1e-3f);

    // Another controller in the way: the filter decides.
    desc.position = PxExtendedVec3(0, 1, 5);
    desc.userData = nullptr;
    PxController* other = manager->createController(desc);
    c->setPosition(PxExtendedVec3(-3, 1, 5));
    const struct
    {
        bool blocks;
        size_t controllerHits;
    } cases[] = {{false, 0}, {true, 1}};
    for (const auto& k : cases)
    {
        // Both cases start 3 before the other controller. Let through, the capsule covers the full
        // 4 and ends at x = 1. Blocked, it stops where the two radii meet, 0.5 + 0.5 = 1 before
        // the other's centre, at x = -1.
        c->setPosition(PxExtendedVec3(-3, 1, 5));
        hits.controllers.clear();
        FixedControllerFilter cct(k.blocks);
        PxControllerFilters withFilter(nullptr, nullptr, &cct);
        c->move(PxVec3(4, 0, 0), 0.001f, 1.0f / 50, withFilter);
        EXPECT_GT(cct.calls, 0);
        ASSERT_EQ(hits.controllers.size(), k.controllerHits);
        if (k.blocks)
        {
            EXPECT_EQ(hits.controllers[0].other, other);
            EXPECT_NEAR(c->getPosition().x, -1.0, 0.02);
        }
        else
            EXPECT_NEAR(c->getPosition().x, 1.0, 1e-4);
    }
    EXPECT_EQ(hits.obstacles, 0);
    // Releasing the manager releases its controllers and takes their bodies out of the scene. It
    // has to happen while the scene still exists, and so before Kit shuts down.
    manager->release();
    EXPECT_EQ(s->getNbActors(PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
}

// ---------------------------------------------------------------- cloth

// A 5 x 5 sheet hanging in the x-y plane, its top row fixed.
struct Sheet
{
    // Particles are stored row by row, at index y * 5 + x and a spacing of 0.25, so particle 24
    // lies at (1, -1, 0). The caller has to release the fabric; Sheet does not.
    explicit Sheet(Kit& kit)
    {
        // An inverse weight of 0 makes a particle immovable. The top row gets 0, the others 1.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x)
                particles.push_back(PxClothParticle(PxVec3(float(x) * 0.25f, -float(y) * 0.25f, 0), y == 0 ? 0.f : 1.f));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                // Each quad is cut along the diagonal from v + 1 to v + 5: for v = 0 the triangles
                // are (0, 5, 1) and (1, 5, 6). The 16 quads give 32 triangles.
                const uint16_t v = uint16_t(y * 5 + x);
                triangles.insert(triangles.end(), {v, uint16_t(v + 5), uint16_t(v + 1), uint16_t(v + 1), uint16_t(v + 5), uint16_t(v + 6)});
            }
        PxClothMeshDesc desc;
        desc.points = {25, 16, particles.data()};
        // Positions and inverse masses are read from the same array. A particle is a position of
        // 12 bytes and a weight of 4, so both views have stride 16 and start at different members.
        desc.invMasses = {25, 16, &particles[0].invWeight};
        desc.triangles = {PxU32(triangles.size() / 3), 6, triangles.data()};
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        fabric = PxClothFabricCreate(*kit.physics, desc, PxVec3(0, -1, 0), true);
    }
    std::vector<PxClothParticle> particles;
    std::vector<uint16_t> triangles;
    PxClothFabric* fabric = nullptr;
};

TEST(PhysicsKitCloth, AFabricHasItsPhasesAndTethers)
{
    Kit kit;
    Sheet sheet(kit);
    ASSERT_NE(sheet.fabric, nullptr);
    EXPECT_EQ(sheet.fabric->getNbParticles(), 25u);
    // Five columns with 4 edges each give 20. The 5 rows with 4 edges each give another 20 below,
    // plus one diagonal for each of the 16 quads.
    EXPECT_EQ(sheet.fabric->getNbConstraints(PxClothFabricPhaseType::eVERTICAL), 20u);
    // Horizontal edges and the diagonals of the quads.
    EXPECT_EQ(sheet.fabric->getNbConstraints(PxClothFabricPhaseType::eHORIZONTAL), 20u + 16u);
    EXPECT_GT(sheet.fabric->getNbConstraints(PxClothFabricPhaseType::eBENDING), 0u);
    EXPECT_EQ(sheet.fabric->getNbTethers(), 20u) << "one for each free particle";
    // Index 99 lies beyond the 25 particles, so no fabric may come of it.
    const uint16_t bad[] = {0, 1, 99};
    PxClothMeshDesc desc;
    desc.points = {25, 16, sheet.particles.data()};
    desc.triangles = {1, 6, bad};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    EXPECT_EQ(PxClothFabricCreate(*kit.physics, desc, PxVec3(0, -1, 0)), nullptr);
    EXPECT_TRUE(HasCode(kit.errors.take(), PxErrorCode::eINVALID_PARAMETER));
    sheet.fabric->release();
}

TEST(PhysicsKitCloth, AClothHangsFromItsFixedRowAndKeepsOutOfItsColliders)
{
    Kit kit;
    PxScene* s = kit.scene();
    Sheet sheet(kit);
    // Particle positions are local to the cloth; its pose puts the fixed row at y = 5 in the
    // world.
    PxCloth* cloth = kit.physics->createCloth(PxTransform(PxVec3(0, 5, 0)), *sheet.fabric, sheet.particles.data(), 0);
    sheet.fabric->release(); // the cloth keeps it
    ASSERT_NE(cloth, nullptr);
    s->addActor(*cloth);
    EXPECT_EQ(s->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 1u);
    // A cloth is an actor of its own type and must not turn up in the rigid lists.
    EXPECT_EQ(s->getNbActors(PxActorTypeSelectionFlag::eRIGID_STATIC | PxActorTypeSelectionFlag::eRIGID_DYNAMIC), 0u);
    EXPECT_EQ(cloth->getConcreteType(), PxConcreteType::eCLOTH);
    // The settings the cloth component pushes.
    cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, PxClothStretchConfig(0.5f));
    cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig(1));
    cloth->setStretchConfig(PxClothFabricPhaseType::eHORIZONTAL, PxClothStretchConfig(1));
    cloth->setTetherConfig(PxClothTetherConfig(1, 1));
    cloth->setDampingCoefficient(PxVec3(0.1f, 0.1f, 0.1f));
    cloth->setFrictionCoefficient(0.5f);
    cloth->setCollisionMassScale(0);
    cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, true);
    cloth->setSolverFrequency(120);
    cloth->setSleepLinearVelocity(0);
    EXPECT_EQ(cloth->getStretchConfig(PxClothFabricPhaseType::eBENDING).stiffness, 0.5f);
    EXPECT_EQ(cloth->getClothFlags(), PxClothFlag::eSWEPT_CONTACT);
    EXPECT_EQ(cloth->getSolverFrequency(), 120.0f);
    // Swing it sideways first: it falls back to hang below its fixed row.
    cloth->setExternalAcceleration(PxVec3(0, 0, 5));
    // 0.4 s of sideways push, followed by 6 s without it in which the damping can bring the sheet
    // back to rest.
    for (int i = 0; i < 20; ++i)
        kit.step(*s);
    cloth->setExternalAcceleration(PxVec3());
    for (int i = 0; i < 300; ++i)
        kit.step(*s);
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(cloth->lockParticleData(), nullptr) << "one lock at a time";
    // Drops whatever the refused lock has reported. The first lock is still held and ends with the
    // unlock below.
    kit.errors.take();
    EXPECT_EQ(data->particles[2].pos.y, 0.0f) << "fixed particles stay";
    // Particle 22 is row 4, column 2, and so hangs 4 * 0.25 = 1 below the top row.
    EXPECT_NEAR(data->particles[22].pos.y, -1.0f, 0.05f) << "the bottom row hangs its length below";
    EXPECT_NEAR(data->particles[22].pos.z, 0.0f, 0.05f);
    data->unlock();

    // A motion constraint of radius 0 holds a particle; a collision sphere
    // keeps the rest out.
    std::vector<PxClothParticleMotionConstraint> motion(25);
    // The array holds one entry for each particle. The test sets the last, at the rest position of
    // the lower corner.
    motion[24].pos = PxVec3(1, -1, 0);
    motion[24].radius = 0;
    cloth->setMotionConstraints(motion.data());
    EXPECT_EQ(cloth->getNbMotionConstraints(), 25u);
    // The spheres lie on either side of the sheet's plane, 0.2 apart along z, and the capsule
    // joins them. The hanging sheet runs right through that space and has to give way.
    const PxClothCollisionSphere spheres[2] = {{PxVec3(0.5f, -0.6f, 0.1f), 0.2f}, {PxVec3(0.5f, -0.6f, -0.1f), 0.2f}};
    cloth->setCollisionSpheres(spheres, 2);
    cloth->addCollisionCapsule(0, 1);
    EXPECT_EQ(cloth->getNbCollisionCapsules(), 1u);
    // A virtual particle takes four numbers: the three corners of a triangle and the index of its
    // set of weights. The single set, a third for each corner, puts it at the centroid.
    std::vector<PxU32> virtualIndices;
    for (size_t t = 0; t < sheet.triangles.size(); t += 3)
        virtualIndices.insert(virtualIndices.end(), {sheet.triangles[t], sheet.triangles[t + 1], sheet.triangles[t + 2], 0});
    const PxVec3 thirds(1.0f / 3, 1.0f / 3, 1.0f / 3);
    cloth->setVirtualParticles(PxU32(virtualIndices.size() / 4), virtualIndices.data(), 1, &thirds);
    EXPECT_EQ(cloth->getNbVirtualParticles(), 32u);
    for (int i = 0; i < 100; ++i)
        kit.step(*s);
    data = cloth->lockParticleData();
    EXPECT_NEAR(data->particles[24].pos.x, 1.0f, 1e-5f);
    EXPECT_NEAR(data->particles[24].pos.y, -1.0f, 1e-5f);
    for (int i = 0; i < 25; ++i)
    {
        const PxVec3 p = data->particles[i].pos;
        // Clamping z to the ends of the capsule's axis gives the nearest point on that axis. A
        // particle at z = 0.05 is measured from 0.05, one at z = 0.3 from 0.1.
        const PxReal z = std::clamp(p.z, -0.1f, 0.1f);
        EXPECT_GE((p - PxVec3(0.5f, -0.6f, z)).magnitude(), 0.2f - 1e-3f) << i;
    }
    data->unlock();
    const PxBounds3 b = cloth->getWorldBounds();
    // The fixed row is the highest part of the sheet: 5 from the pose plus 0 locally.
    EXPECT_NEAR(b.maximum.y, 5.0f, 1e-4f);
    // A null array takes the motion constraints away, and the count goes back to 0.
    cloth->setMotionConstraints(nullptr);
    EXPECT_EQ(cloth->getNbMotionConstraints(), 0u);
    cloth->release();
    EXPECT_EQ(s->getNbActors(PxActorTypeSelectionFlag::eCLOTH), 0u);
}

} // namespace
