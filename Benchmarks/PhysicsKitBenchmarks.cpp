// The physics kit beside bare Bullet on identical worlds: (a) 500 boxes
// dropped on a plane, 60 steps through simulate and fetch against
// btDiscreteDynamicsWorld::stepSimulation; (b) 10,000 sphere sweeps among 100
// boxes through the kit's query path (a box overlap whose pre-filter
// collects the candidates, then a sweep against each) against btCollisionWorld::convexSweepTest with a
// closest-hit callback. The kit's foundation routes Bullet's memory to its
// host, so it lives only during the kit's rows; the host takes from the C heap.

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <vector>

namespace
{
using namespace physx;

constexpr int kBoxes = 500;
// Sixty steps of kDt make one simulated second. A box falls the 0.1 to the plane in about 0.14 s,
// some nine steps, which leaves the rest of the run for the contacts to settle before the height
// check.
constexpr int kSteps = 60;
constexpr float kDt = 1.0f / 60;
constexpr int kSweeps = 10000;

// Lays 25 boxes to a row along x with 1.5 between centres, so boxes one unit wide keep a gap of
// 0.5. For i = 499 the column is 24 and the row 19, which gives (18, 0.6, 13.5). At y = 0.6 a box
// of half height 0.5 starts 0.1 above the plane.
PxVec3 BoxPosition(int i) { return PxVec3(float(i % 25) * 1.5f - 18, 0.6f, float(i / 25) * 1.5f - 15); }

// Both worlds' boxes: kBoxes dynamic ones in the grid, or 100 static ones
// spread over it for the sweeps.
int FieldBoxCount(bool boxesDynamic) { return boxesDynamic ? kBoxes : 100; }
// The static boxes take every fifth cell of the same grid: i * 5 runs from 0 to 495, so they stand
// in columns 0, 5, 10, 15 and 20 of all 20 rows.
PxVec3 FieldBoxPosition(bool boxesDynamic, int i) { return BoxPosition(boxesDynamic ? i : i * 5); }

struct HeapAllocator : PxAllocatorCallback
{
    void* allocate(size_t size, const char*, const char*, int) override
    {
        // std::aligned_alloc expects a size that is a multiple of the alignment, so the size is
        // rounded up to the next 16: a request for 20 bytes becomes (20 + 15) & ~15 = 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* p) override { std::free(p); }
};

struct QuietErrors : PxErrorCallback
{
    void reportError(PxErrorCode::Enum, const char*, const char*, int) override {}
};

struct InlineDispatcher : PxCpuDispatcher
{
    // Runs the task on the calling thread before returning. The release must come after the run,
    // since it marks the task as finished and lets the tasks that wait for it proceed.
    void submitTask(PxBaseTask& task) override
    {
        task.run();
        task.release();
    }
    PxU32 getWorkerCount() const override { return 0; }
};

PxFilterFlags SolidPairs(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData, PxPairFlags& flags,
                         const void*, PxU32)
{
    // Both flags are needed: detection produces the contacts and solving turns them into a
    // response. With either one gone the boxes would sink through the plane and the height check
    // would fail.
    flags = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_DISCRETE_CONTACT;
    return PxFilterFlag::eDEFAULT;
}

struct KitWorld
{
    KitWorld(bool boxesDynamic)
    {
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0, -9.81f, 0);
        // A scene description is valid only with a filter shader and a CPU dispatcher, so both are
        // set before createScene.
        desc.filterShader = SolidPairs;
        desc.cpuDispatcher = &dispatcher;
        scene = physics->createScene(desc);
        PxMaterial* m = physics->createMaterial(0.6f, 0.6f, 0);
        // The slab is 0.5 in half height and centred at y = -0.5, so its top face lies at y = 0
        // and a resting box has its centre at y = 0.5.
        PxRigidStatic* ground = physics->createRigidStatic(PxTransform(PxVec3(0, -0.5f, 0)));
        ground->createShape(PxBoxGeometry(PxVec3(60, 0.5f, 60)), *m);
        scene->addActor(*ground);
        for (int i = 0; i < FieldBoxCount(boxesDynamic); ++i)
        {
            const PxTransform pose(FieldBoxPosition(boxesDynamic, i));
            PxRigidActor* a = boxesDynamic ? static_cast<PxRigidActor*>(physics->createRigidDynamic(pose))
                                           : static_cast<PxRigidActor*>(physics->createRigidStatic(pose));
            a->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), *m);
            scene->addActor(*a);
            // Remembers the first box, not the ground, for the height check after the steps.
            if (i == 0)
                first = a;
        }
    }
    ~KitWorld()
    {
        // The physics object was created on the foundation, so it goes first.
        physics->release();
        foundation->release();
    }
    // The foundation and the scene keep using these three objects. As members they exist before
    // the constructor body runs and are destroyed after the destructor body, so they outlast both
    // releases.
    HeapAllocator allocator;
    QuietErrors errors;
    InlineDispatcher dispatcher;
    PxFoundation* foundation;
    PxPhysics* physics;
    PxScene* scene;
    PxRigidActor* first = nullptr;
};

struct BareWorld
{
    BareWorld(bool boxesDynamic)
        : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration), ground(btVector3(60, 0.5f, 60)),
          box(btVector3(0.5f, 0.5f, 0.5f))
    {
        world.setGravity(btVector3(0, -9.81f, 0));
        // Mass 0 makes a static body in Bullet. The ground is added first, so it is bodies[0] and
        // the boxes start at bodies[1], which the height check relies on.
        add(0, btVector3(0, -0.5f, 0), &ground);
        for (int i = 0; i < FieldBoxCount(boxesDynamic); ++i)
        {
            const PxVec3 p = FieldBoxPosition(boxesDynamic, i);
            add(boxesDynamic ? 1 : 0, btVector3(p.x, p.y, p.z), &box);
        }
    }
    void add(btScalar mass, const btVector3& at, btCollisionShape* shape)
    {
        btVector3 inertia(0, 0, 0);
        // A static body keeps zero inertia; a box of mass 1 gets its inertia from the shape.
        if (mass > 0)
            shape->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
        // With no motion state passed, Bullet takes the body's pose from this start transform.
        info.m_startWorldTransform.setOrigin(at);
        info.m_friction = 0.6f;
        bodies.push_back(new btRigidBody(info));
        world.addRigidBody(bodies.back());
    }
    ~BareWorld()
    {
        for (btRigidBody* b : bodies)
        {
            // The world does not own its bodies, so each one is taken out before it is deleted.
            // This body runs before the world member is destroyed.
            world.removeRigidBody(b);
            delete b;
        }
    }
    // Members are built in the order of declaration, whatever the initializer list says. The world
    // takes the addresses of the dispatcher, broadphase and solver, so it has to stay below them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    btBoxShape ground, box;
    std::vector<btRigidBody*> bodies;
};

void BM_Kit_BoxesOnPlane(benchmark::State& state)
{
    for (auto _ : state)
    {
        // Each iteration builds a fresh world off the clock. Reusing one would time boxes already
        // at rest from the second iteration on.
        state.PauseTiming();
        {
            KitWorld w(true);
            state.ResumeTiming();
            for (int i = 0; i < kSteps; ++i)
            {
                w.scene->simulate(kDt);
                // Waits for the step to end; a new simulate may not start before the results of
                // the last one are fetched.
                w.scene->fetchResults(true);
            }
            // The clock stops before the inner scope closes, so the check and the world's
            // destruction stay out of the measurement.
            state.PauseTiming();
            const float y = w.first->getGlobalPose().p.y;
            if (std::fabs(y - 0.5f) > 0.02f)
                state.SkipWithError("the kit's boxes did not come to rest on the plane");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Kit_BoxesOnPlane)->Unit(benchmark::kMillisecond);

void BM_Reference_BoxesOnPlane(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BareWorld w(true);
            state.ResumeTiming();
            // With a maximum of 0 substeps, Bullet advances by exactly the time passed, in one
            // step, instead of cutting it into fixed substeps. That matches one simulate call.
            for (int i = 0; i < kSteps; ++i)
                w.world.stepSimulation(kDt, 0);
            state.PauseTiming();
            if (std::fabs(w.bodies[1]->getWorldTransform().getOrigin().y() - 0.5f) > 0.02f)
                state.SkipWithError("the reference's boxes did not come to rest on the plane");
        }
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Reference_BoxesOnPlane)->Unit(benchmark::kMillisecond);
// bench-target: BM_Kit_BoxesOnPlane <= 1.3x BM_Reference_BoxesOnPlane

// Sweeps start above the field and go down at points spread over it.
PxVec3 SweepStart(int i) { return PxVec3(float(i * 37 % 400) * 0.1f - 20, 4, float(i * 53 % 300) * 0.1f - 15); }

// Collects candidates in the pre-filter and answers none, as the scene
// queries' particle path does, so the kit reports nothing itself.
struct CollectCandidates : PxQueryFilterCallback
{
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor* actor, PxHitFlags&) override
    {
        found.push_back({actor, shape});
        // Answering none also keeps a hit from ending the query early, so the overlap goes on to
        // the remaining shapes.
        return PxQueryHitType::eNONE;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eNONE; }
    std::vector<std::pair<const PxRigidActor*, const PxShape*>> found;
};

void BM_Kit_SphereSweeps(benchmark::State& state)
{
    KitWorld w(false);
    const PxSphereGeometry sphere(0.2f);
    CollectCandidates c;
    // Clearing a vector keeps its capacity, so the timed loop does not allocate while a sweep
    // finds at most 64 candidates.
    c.found.reserve(64);
    PxOverlapBuffer none;
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kSweeps; ++i)
        {
            const PxVec3 from = SweepStart(i);
            c.found.clear();
            // The box encloses the whole path of the sphere. Its centre is at y = 4 - 2.5 = 1.5
            // and its half height is 2.7, so it spans -1.2 to 4.2, the sphere's lowest and highest
            // points over a sweep of 5. A shorter box could miss shapes that the sweep reaches.
            w.scene->overlap(PxBoxGeometry(PxVec3(0.2f, 2.7f, 0.2f)), PxTransform(from - PxVec3(0, 2.5f, 0)), none,
                             PxQueryFilterData(PxFilterData(), PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &c);
            // Stands for no hit. A sweep onto the plane stops at 4 - 0.2 = 3.8, and one onto a box
            // top at y = 1.1 stops at 2.7, so the smaller distance wins where both are candidates.
            PxReal nearest = 1e30f;
            for (const auto& [actor, shape] : c.found)
            {
                PxSweepHit hit;
                if (PxGeometryQuery::sweep(PxVec3(0, -1, 0), 5, sphere, PxTransform(from), shape->getGeometry().any(),
                                           actor->getGlobalPose(), hit, PxHitFlags(PxHitFlag::eDEFAULT)) &&
                    hit.distance < nearest)
                    nearest = hit.distance;
            }
            hits += nearest < 1e30f;
        }
        benchmark::DoNotOptimize(hits);
    }
    // The count restarts in each iteration, so this checks the last one. The plane reaches 60 to
    // each side and the starts stay within 20, so even a sweep that passes between boxes has to
    // hit.
    if (hits != kSweeps)
        state.SkipWithError("every sweep meets the plane or a box");
    state.SetItemsProcessed(state.iterations() * kSweeps);
}
BENCHMARK(BM_Kit_SphereSweeps)->Unit(benchmark::kMillisecond);

void BM_Reference_SphereSweeps(benchmark::State& state)
{
    BareWorld w(false);
    // Nothing steps this world, so the bounds that the sweeps test against are brought up to date
    // here, off the clock.
    w.world.updateAabbs();
    btSphereShape sphere(0.2f);
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kSweeps; ++i)
        {
            const PxVec3 p = SweepStart(i);
            const btVector3 from(p.x, p.y, p.z), to = from - btVector3(0, 5, 0);
            // The callback stores the closest fraction found so far, so each sweep needs a new
            // one; a reused one would reject hits farther than the previous sweep's.
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            w.world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to), cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    if (hits != kSweeps)
        state.SkipWithError("every sweep meets the plane or a box");
    state.SetItemsProcessed(state.iterations() * kSweeps);
}
BENCHMARK(BM_Reference_SphereSweeps)->Unit(benchmark::kMillisecond);
// bench-target: BM_Kit_SphereSweeps <= 1.2x BM_Reference_SphereSweeps

} // namespace

BENCHMARK_MAIN();
