// The 3D scene queries beside the work they stand for, in one run: (a)
// SweepParticles of 10,000 particle rays among 100 boxes on a plane (one
// candidate collection for the batch, then each ray against the candidates
// its box meets) against one btCollisionWorld::convexSweepTest per ray with
// a closest-hit callback on an identical bare Bullet world; (b)
// ExtractCollisionMeshData of a 65,000-vertex mesh against a copy of its
// positions and indices and a weld of those positions through a
// std::unordered_map keyed by the position's bits with the same index
// rewrite. Every row checks that it did its work.

#include "Benchmarks/GameObjectBenchmarkSupport.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/CollisionMesh.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Physics/PhysicsQuery.h"

#include <btBulletDynamicsCommon.h>

#include <cstdlib>
#include <cstring>
#include <unordered_map>

namespace
{
using namespace physx;

constexpr int kQueryBoxes = 100;
constexpr int kParticleRays = 10000;
// The largest vertex index, 65,024, still fits in uint16_t. A side above 256 would wrap the casts
// in MakeGridMesh and join the wrong vertices.
constexpr int kMeshSide = 255; // 255 x 255 = 65,025 vertices

PxVec3 QueryBoxPosition(int i)
{
    // Picks every fifth cell of a grid 25 wide, which gives 5 columns by 20 rows. For i = 99 the
    // cell is 495, so column 20 and row 19, at (12, 0.6, 13.5).
    const int cell = i * 5;
    return PxVec3(float(cell % 25) * 1.5f - 18, 0.6f, float(cell / 25) * 1.5f - 15);
}
Vector3f ParticleStart(int i)
{
    // The factors scatter the starts over x from -20 to 19.9 and z from -15 to 14.9. For i = 11,
    // 407 % 400 = 7 gives x = -19.3 and 583 % 300 = 283 gives z = 13.3. The same i always gives
    // the same start, so both rows sweep identical paths.
    return Vector3f(float(i * 37 % 400) * 0.1f - 20, 4, float(i * 53 % 300) * 0.1f - 15);
}

// The collider the query boxes carry: particle hits need one.
class QueryBoxCollider : public Collider
{
public:
    using Super = Collider;
    static constexpr int32_t kClassID = 253;
    static inline ClassType s_ClassType;
    QueryBoxCollider(MemLabelId label, ObjectCreationMode mode) : Collider(label, mode) {}
    int32_t GetClassID() const override { return kClassID; }
    static void RegisterClass()
    {
        // The registration below points to the base class's type, so Collider is registered first,
        // unless that has already happened.
        if (Object::GetClassType(Collider::kClassID) == nullptr)
            Collider::RegisterClass();
        Object::RegisterClassType(kClassID, s_ClassType, &Collider::s_ClassType, "QueryBoxCollider",
                                  static_cast<int32_t>(sizeof(QueryBoxCollider)),
                                  &ConstructObjectOfClass<QueryBoxCollider>, false);
    }
    Component* GetRigidbody() const override { return nullptr; }
    void Recreate() override {}
    void TransformChanged(int32_t) override {}
    // Links both ways: the collider knows its shape, and the shape's userData leads from a hit
    // back to the collider. The pointer is raw, so the collider has to live as long as the scene
    // is queried.
    void Attach(PxShape* shape)
    {
        m_Shape = shape;
        shape->userData = this;
    }
};

struct QueryEngine
{
    QueryEngine()
    {
        StartObjectModel({{GameManager::kClassID, &GameManager::RegisterClass, nullptr, nullptr},
                          {GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr},
                          {TimeManager::kClassID, &TimeManager::RegisterClass, nullptr, nullptr},
                          {NamedObject::kClassID, &NamedObject::RegisterClass, nullptr, nullptr},
                          {Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr},
                          {PhysicsManager::kClassID, &PhysicsManager::RegisterClass, &PhysicsManager::InitializeClass,
                           &PhysicsManager::CleanupClass},
                          {QueryBoxCollider::kClassID, &QueryBoxCollider::RegisterClass, nullptr, nullptr}});
        time = static_cast<TimeManager*>(Object::Produce(TimeManager::kClassID));
        time->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTimeManager, time);
        manager = static_cast<PhysicsManager*>(Object::Produce(PhysicsManager::kClassID));
        SetManagerInContext(ManagerContext::kPhysicsManager, manager);
        // The kit's scene is fetched and filled only after the manager has woken.
        manager->AwakeAfterLoad(0);

        PxPhysics& physics = *GetPhysicsKitObjects().physics;
        PxScene& scene = *GetPhysicsKitObjects().scene;
        PxMaterial* material = nullptr;
        physics.getMaterials(&material, 1, 0);
        auto add = [&](const PxVec3& at, const PxVec3& halfExtents)
        {
            PxRigidStatic* actor = physics.createRigidStatic(PxTransform(at));
            auto* collider = static_cast<QueryBoxCollider*>(Object::Produce(QueryBoxCollider::kClassID));
            collider->Attach(actor->createShape(PxBoxGeometry(halfExtents), *material));
            scene.addActor(*actor);
            colliders.push_back(collider);
        };
        // The slab's top face is at y = 0. It gets a collider like the boxes, so a ray that passes
        // between them still ends in a reportable hit.
        add(PxVec3(0, -0.5f, 0), PxVec3(60, 0.5f, 60));
        for (int i = 0; i < kQueryBoxes; ++i)
            add(QueryBoxPosition(i), PxVec3(0.5f, 0.5f, 0.5f));
        // Each ray goes from y = 4 straight down to y = -1 with radius 0.2, the same path and
        // sphere as in the Bullet row.
        for (int i = 0; i < kParticleRays; ++i)
            rays.push_back({i, ParticleStart(i), ParticleStart(i) - Vector3f(0, 5, 0), 0.2f});
    }
    ~QueryEngine()
    {
        for (QueryBoxCollider* collider : colliders)
            DestroySingleObject(collider);
        if (mesh != nullptr)
            DestroySingleObject(mesh);
        DestroySingleObject(manager);
        DestroySingleObject(time);
        // Members are destroyed after this body, hence after StopObjectModel. Assigning an empty
        // array lets go of the rays while the object model still runs.
        rays = dynamic_array<ParticleRay>(kMemDefault);
        StopObjectModel();
    }
    // A grid of kMeshSide x kMeshSide vertices whose rows repeat their
    // neighbours' edge positions, so the weld has work to do.
    Mesh& MakeGridMesh()
    {
        // Both mesh rows share one mesh, which is built on the first call and destroyed with the
        // engine.
        if (mesh != nullptr)
            return *mesh;
        mesh = static_cast<Mesh*>(Object::Produce(Mesh::kClassID));
        std::vector<Vector3f> positions;
        // Halving the coordinates as integers puts up to four neighbours on one position: x = 0,
        // 1, 2, 3 become 0, 0, 1, 1. With 255 per side the values run from 0 to 127, so 65,025
        // vertices weld down to 128 x 128 = 16,384.
        for (int y = 0; y < kMeshSide; ++y)
            for (int x = 0; x < kMeshSide; ++x)
                positions.push_back(Vector3f(float(x / 2), float(y / 2), 0.0f));
        std::vector<uint16_t> indices;
        for (int y = 0; y + 1 < kMeshSide; ++y)
            for (int x = 0; x + 1 < kMeshSide; ++x)
            {
                // The corners of one cell: a and b on this row, c and d on the next. The first
                // cell has 0, 1, 255 and 256, which makes the triangles 0, 1, 255 and 1, 256, 255.
                // Both loops stop one short of the side so that b, c and d exist.
                const uint16_t a = uint16_t(y * kMeshSide + x), b = uint16_t(a + 1), c = uint16_t(a + kMeshSide),
                               d = uint16_t(c + 1);
                indices.insert(indices.end(), {a, b, c, b, d, c});
            }
        mesh->SetVertices(positions.data(), uint32_t(positions.size()));
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, 0, Mesh::kIndices16Bit);
        return *mesh;
    }

    TimeManager* time = nullptr;
    PhysicsManager* manager = nullptr;
    std::vector<QueryBoxCollider*> colliders;
    dynamic_array<ParticleRay> rays{kMemDefault};
    Mesh* mesh = nullptr;
};

LazyFixture<QueryEngine> g_QueryEngine;

void BM_Engine_SweepParticles(benchmark::State& state)
{
    QueryEngine& engine = g_QueryEngine.Get();
    // One slot per ray, since each ray is expected to hit.
    std::vector<ParticleRayHit> hits(kParticleRays);
    PhysXRaycast raycast;
    int32_t written = 0;
    for (auto _ : state)
    {
        written = raycast.SweepParticles(engine.rays, hits.data(), ~0u, true, 256, 1, false);
        benchmark::DoNotOptimize(hits.data());
    }
    // A smaller count means that a ray was lost, and the time would then stand for less work than
    // the Bullet row does.
    if (written != kParticleRays)
        state.SkipWithError("every ray meets the plane or a box");
    state.SetItemsProcessed(state.iterations() * kParticleRays);
}
BENCHMARK(BM_Engine_SweepParticles)->Unit(benchmark::kMillisecond);

void BM_Reference_ConvexSweepPerRay(benchmark::State& state)
{
    // A plain collision world suffices, since the row queries and never steps. The world refers to
    // the objects declared above it, and locals are destroyed in reverse order, so it goes before
    // them.
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher(&configuration);
    btDbvtBroadphase broadphase;
    btCollisionWorld world(&dispatcher, &broadphase, &configuration);
    btBoxShape ground(btVector3(60, 0.5f, 60)), box(btVector3(0.5f, 0.5f, 0.5f));
    std::vector<btCollisionObject*> objects;
    auto add = [&](const btVector3& at, btCollisionShape* shape)
    {
        objects.push_back(new btCollisionObject());
        objects.back()->setCollisionShape(shape);
        objects.back()->setWorldTransform(btTransform(btQuaternion::getIdentity(), at));
        world.addCollisionObject(objects.back());
    };
    add(btVector3(0, -0.5f, 0), &ground);
    for (int i = 0; i < kQueryBoxes; ++i)
    {
        const PxVec3 p = QueryBoxPosition(i);
        add(btVector3(p.x, p.y, p.z), &box);
    }
    // Brings the bounds up to date before the first sweep, off the clock.
    world.updateAabbs();
    btSphereShape sphere(0.2f);
    int hits = 0;
    for (auto _ : state)
    {
        hits = 0;
        for (int i = 0; i < kParticleRays; ++i)
        {
            const Vector3f p = ParticleStart(i);
            const btVector3 from(p.x, p.y, p.z), to = from - btVector3(0, 5, 0);
            // Made anew for each ray, because it remembers the closest fraction it has seen.
            btCollisionWorld::ClosestConvexResultCallback cb(from, to);
            world.convexSweepTest(&sphere, btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), cb);
            hits += cb.hasHit();
        }
        benchmark::DoNotOptimize(hits);
    }
    // The world does not own its objects. They are removed and then deleted, ahead of the check,
    // so a failed row cleans up as well.
    for (btCollisionObject* object : objects)
    {
        world.removeCollisionObject(object);
        delete object;
    }
    if (hits != kParticleRays)
        state.SkipWithError("every ray meets the plane or a box");
    state.SetItemsProcessed(state.iterations() * kParticleRays);
}
BENCHMARK(BM_Reference_ConvexSweepPerRay)->Unit(benchmark::kMillisecond);
// bench-target: BM_Engine_SweepParticles <= 1.5x BM_Reference_ConvexSweepPerRay

void BM_Engine_ExtractCollisionMesh(benchmark::State& state)
{
    Mesh& mesh = g_QueryEngine.Get().MakeGridMesh();
    // Declared outside the loop so that later iterations can reuse the storage from the first.
    dynamic_array<Vector3f> positions(kMemTempAlloc);
    dynamic_array<uint16_t> indices(kMemTempAlloc), remap(kMemTempAlloc);
    bool ok = true;
    for (auto _ : state)
        ok &= ExtractCollisionMeshData(mesh, positions, indices, remap);
    // The remap has one entry per source vertex, while the welded positions hold just the distinct
    // ones. Equal sizes would mean that nothing was joined.
    if (!ok || remap.size() != size_t(kMeshSide) * kMeshSide || positions.size() >= remap.size())
        state.SkipWithError("the mesh was not extracted and welded");
    state.SetItemsProcessed(state.iterations() * kMeshSide * kMeshSide);
}
BENCHMARK(BM_Engine_ExtractCollisionMesh)->Unit(benchmark::kMillisecond);

// Hashes the bit pattern rather than the float values and so agrees with PositionBitsEqual: equal
// bits give equal hashes, as the map requires. Zero and negative zero count as different
// positions, and a NaN matches itself when the bits agree.
struct PositionBitsHash
{
    size_t operator()(const Vector3f& p) const
    {
        uint32_t bits[3];
        std::memcpy(bits, &p, sizeof(bits));
        return (size_t(bits[0]) * 73856093u) ^ (size_t(bits[1]) * 19349663u) ^ (size_t(bits[2]) * 83492791u);
    }
};
struct PositionBitsEqual
{
    bool operator()(const Vector3f& a, const Vector3f& b) const { return std::memcmp(&a, &b, sizeof(a)) == 0; }
};

void BM_Reference_CopyAndMapWeld(benchmark::State& state)
{
    Mesh& mesh = g_QueryEngine.Get().MakeGridMesh();
    const size_t vertexCount = mesh.GetVertexCount();
    const SharedMeshData& data = mesh.GetSharedMeshData();
    const size_t indexCount = data.GetIndexCount();
    // The byte counts are rounded up to a multiple of the 64-byte alignment: 65,025 x 12 = 780,300
    // bytes become 780,352.
    auto* source = static_cast<Vector3f*>(std::aligned_alloc(64, (vertexCount * sizeof(Vector3f) + 63) & ~size_t(63)));
    // The positions are read out of the mesh once, off the clock, so the timed part starts from a
    // plain copy.
    mesh.GetVertices(source);
    auto* positions = static_cast<Vector3f*>(std::aligned_alloc(64, (vertexCount * sizeof(Vector3f) + 63) & ~size_t(63)));
    auto* indices = static_cast<uint16_t*>(std::aligned_alloc(64, (indexCount * 2 + 63) & ~size_t(63)));
    auto* remap = static_cast<uint16_t*>(std::aligned_alloc(64, (vertexCount * 2 + 63) & ~size_t(63)));
    size_t unique = 0;
    for (auto _ : state)
    {
        // Both arrays are copied again in each iteration, because the weld compacts the positions
        // and rewrites the indices in place.
        std::memcpy(positions, source, vertexCount * sizeof(Vector3f));
        std::memcpy(indices, data.GetIndices(), indexCount * 2);
        // Built inside the loop, so its allocations and its destruction count towards the time.
        // The reserve avoids rehashing while it fills.
        std::unordered_map<Vector3f, uint16_t, PositionBitsHash, PositionBitsEqual> seen;
        seen.reserve(vertexCount);
        unique = 0;
        for (size_t i = 0; i < vertexCount; ++i)
        {
            // If the position is already there, emplace inserts nothing and returns the first
            // entry, so a duplicate gets the index of its first occurrence. In the first row,
            // vertices 0 and 1 map to 0, and vertices 2 and 3 map to 1.
            auto [at, added] = seen.emplace(positions[i], uint16_t(unique));
            if (added)
                positions[unique++] = positions[i];
            remap[i] = at->second;
        }
        // Needs the complete remap, so it runs after the weld. The first cell's 0, 1, 255 and 256
        // all become 0, because its four corners share one position.
        for (size_t i = 0; i < indexCount; ++i)
            indices[i] = remap[indices[i]];
        benchmark::DoNotOptimize(indices);
    }
    // Rejects a run in which no vertex was joined, which would mean that the map did less work
    // than the engine's weld.
    if (unique == 0 || unique >= vertexCount)
        state.SkipWithError("nothing was welded");
    std::free(source);
    std::free(positions);
    std::free(indices);
    std::free(remap);
    state.SetItemsProcessed(state.iterations() * int64_t(vertexCount));
}
BENCHMARK(BM_Reference_CopyAndMapWeld)->Unit(benchmark::kMillisecond);
// bench-target: BM_Engine_ExtractCollisionMesh <= 1.5x BM_Reference_CopyAndMapWeld
} // namespace

int main(int argc, char** argv)
{
    const bool ok = RunBenchmarks(argc, argv);
    // Takes the engine down inside main, before static destruction begins.
    g_QueryEngine.Reset();
    return ok ? 0 : 1;
}
