// The kit's inner objects over Bullet; included by the kit's sources and its
// tests only.
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace physx
{
// ---------------------------------------------------------------- memory and errors

// The foundation that owns the kit's memory and error reports; null when none.
PxFoundation* kitFoundation();
void* kitAllocate(size_t size);
void kitDeallocate(void* p);
// Sends a report through the foundation's error callback when its level lets
// the code pass.
void kitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
#define KIT_ERROR(code, ...) ::physx::kitReport(::physx::PxErrorCode::code, __FILE__, __LINE__, __VA_ARGS__)

template <class T, class... A> T* kitNew(A&&... args)
{
    void* p = kitAllocate(sizeof(T));
    if (!p)
        return nullptr;
    return new (p) T(std::forward<A>(args)...);
}

template <class T> void kitDelete(T* p)
{
    if (p)
    {
        p->~T();
        kitDeallocate(p);
    }
}

// Standard containers of the kit take their memory from the host too.
template <class T> struct KitStdAllocator
{
    typedef T value_type;
    KitStdAllocator() = default;
    template <class U> KitStdAllocator(const KitStdAllocator<U>&) {}
    T* allocate(size_t n)
    {
        void* p = kitAllocate(n * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t) { kitDeallocate(p); }
    template <class U> bool operator==(const KitStdAllocator<U>&) const { return true; }
    template <class U> bool operator!=(const KitStdAllocator<U>&) const { return false; }
};
template <class T> using KitVector = std::vector<T, KitStdAllocator<T>>;

// ---------------------------------------------------------------- conversions

inline btVector3 toBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline PxVec3 toPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline btQuaternion toBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline PxQuat toPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
inline btTransform toBt(const PxTransform& t) { return btTransform(toBt(t.q), toBt(t.p)); }
inline PxTransform toPx(const btTransform& t) { return PxTransform(toPx(t.getOrigin()), toPx(t.getRotation())); }

// A Bullet shape for a geometry, made in place for the life of a query.
class GeometryShape
{
public:
    explicit GeometryShape(const PxGeometry& geometry);
    ~GeometryShape();
    GeometryShape(const GeometryShape&) = delete;
    GeometryShape& operator=(const GeometryShape&) = delete;
    btCollisionShape* shape() const { return mShape; }
    btConvexShape* convex() const;

private:
    alignas(16) unsigned char mStorage[256];
    btCollisionShape* mShape = nullptr;
    bool mOwned = false;
};

// The Bullet shape that a shape owns (box, sphere, capsule) or shares with its
// mesh; null for a geometry the kit cannot simulate.
btCollisionShape* kitCreateShape(const PxGeometry& geometry);
void kitDestroyShape(btCollisionShape* shape, const PxGeometry& geometry);
bool kitValidGeometry(const PxGeometry& geometry);

// ---------------------------------------------------------------- meshes

struct PxConvexMeshData
{
    PxConvexMesh* self = nullptr;
    int refs = 1;
    KitVector<PxVec3> vertices;
    KitVector<PxU32> indices;
    KitVector<float> planes;
    btConvexHullShape* shape = nullptr;
};

struct PxTriangleMeshData
{
    PxTriangleMesh* self = nullptr;
    int refs = 1;
    KitVector<PxVec3> vertices;
    KitVector<PxU32> indices;
    KitVector<PxU32> remap;
    btTriangleIndexVertexArray* array = nullptr;
    btBvhTriangleMeshShape* shape = nullptr;
};

void kitRetain(const PxGeometry& geometry);
void kitReleaseMesh(const PxGeometry& geometry);

// The cooked format, shared by the cooker and the readers.
namespace cooked
{
constexpr PxU32 kMagic = 0x4D434B50; // "PKCM"
constexpr PxU32 kVersion = 1;
constexpr PxU32 kConvex = 1;
constexpr PxU32 kTriangles = 2;
struct Header
{
    PxU32 magic, version, kind, flags, vertexCount, triangleCount, planeCount, remapCount, payloadBytes;
};
static_assert(sizeof(Header) == 36, "the cooked header is 36 bytes");
} // namespace cooked

// ---------------------------------------------------------------- physics

struct PxPhysicsData
{
    PxFoundation* foundation = nullptr;
    PxTolerancesScale scale;
    KitVector<PxMaterial*> materials;
    // Released materials, kept while shapes may still point at them.
    KitVector<PxMaterial*> retired;
    // What the physics object made and still owns; its release frees them.
    KitVector<PxActor*> actors;
    KitVector<PxScene*> scenes;
    PxVisualDebuggerConnectionManager* debuggerConnections = nullptr;
    PxVisualDebugger* debugger = nullptr;
};

// ---------------------------------------------------------------- actors and shapes

struct PxShapeData
{
    PxShape* self = nullptr;
    PxRigidActor* actor = nullptr;
    PxGeometryHolder geometry;
    PxTransform localPose;
    PxFilterData simulation, query;
    PxShapeFlags flags = PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE;
    PxMaterial* material = nullptr;
    btCollisionShape* bt = nullptr;
};

struct PxActorData
{
    PxActor* self = nullptr;
    PxPhysics* physics = nullptr;
    PxScene* scene = nullptr;
    btRigidBody* body = nullptr;
    btEmptyShape empty;
    btCompoundShape* compound = nullptr;
    KitVector<PxShape*> shapes;
    bool dynamic = false;
    bool kinematic = false;
    bool hasTarget = false;
    bool wasAwake = true;
    PxTransform target;
    PxReal mass = 1;
    // Set for a cloth, which has no body.
    PxClothData* cloth = nullptr;
    BT_DECLARE_ALIGNED_ALLOCATOR();
};

struct ClothEdge
{
    PxU32 a, b;
    PxReal rest;
};

struct PxClothFabricData
{
    PxClothFabric* self = nullptr;
    int refs = 1;
    PxU32 particles = 0;
    KitVector<ClothEdge> phases[PxClothFabricPhaseType::eCOUNT];
    KitVector<ClothEdge> tethers;
};

struct PxClothData
{
    PxCloth* self = nullptr;
    PxClothFabricData* fabric = nullptr;
    PxTransform pose, target;
    bool hasTarget = false;
    KitVector<PxClothParticle> current, previous;
    std::atomic<bool> locked{false};
    PxClothParticleData lockData{&locked};
    PxClothStretchConfig stretch[PxClothFabricPhaseType::eCOUNT];
    PxClothTetherConfig tether;
    PxU16 clothFlags = 0;
    PxU8 actorFlags = 0;
    PxVec3 damping, acceleration;
    PxReal friction = 0, collisionMassScale = 0, solverFrequency = 60, sleepVelocity = 0;
    KitVector<PxClothParticleMotionConstraint> motion;
    KitVector<PxClothParticleSeparationConstraint> separation;
    KitVector<PxClothCollisionSphere> spheres;
    KitVector<PxU32> capsules;
    KitVector<PxU32> virtualIndices;
    KitVector<PxVec3> virtualWeights;
    void step(PxReal dt, const PxVec3& gravity);
};

// The actor of a Bullet body (its user pointer), or null.
inline PxActorData* actorOf(const btCollisionObject* o)
{
    return o ? static_cast<PxActorData*>(o->getUserPointer()) : nullptr;
}
// The world pose of one of an actor's shapes.
btTransform shapeWorldTransform(const PxActorData& actor, const PxShapeData& shape);
// Rebuilds the body's collision shape after its shapes changed.
void kitRebuildActorShape(PxActorData& actor);

struct PxConstraintData
{
    PxConstraint* self = nullptr;
    PxScene* scene = nullptr;
    PxRigidActor* actors[2] = {nullptr, nullptr};
    btTypedConstraint* bt = nullptr;
    btJointFeedback feedback;
    void* reference = nullptr;
    PxU32 typeID = 0;
    PxReal breakLinear = 3.4028235e38f, breakAngular = 3.4028235e38f;
    bool reported = false;
    BT_DECLARE_ALIGNED_ALLOCATOR();
};

// ---------------------------------------------------------------- scene

// A pair's filter result, kept in the Bullet pair's first user word.
namespace pairbits
{
constexpr uintptr_t kFlags = 0xFFFF;
constexpr uintptr_t kSuppressed = uintptr_t(1) << 16;
constexpr uintptr_t kEvaluated = uintptr_t(1) << 17;
constexpr uintptr_t kTrigger = uintptr_t(1) << 18;
} // namespace pairbits

class KitCollisionDispatcher;

// Pairs of shapes that touched at the end of a step.
struct TouchKey
{
    PxShape* s0;
    PxShape* s1;
    bool operator<(const TouchKey& o) const { return s0 != o.s0 ? s0 < o.s0 : s1 < o.s1; }
};
struct TouchState
{
    PxRigidActor* a0;
    PxRigidActor* a1;
    PxPairFlags flags;
    bool trigger;
    bool triggerIs0;
};
using TouchMap = std::map<TouchKey, TouchState, std::less<TouchKey>, KitStdAllocator<std::pair<const TouchKey, TouchState>>>;

struct ContactEvent
{
    PxContactPairHeader header;
    PxContactPair pair;
    size_t firstPoint;
};

struct SimulationTask : PxLightCpuTask
{
    PxSceneData* scene = nullptr;
    void run() override;
    const char* getName() const override { return "Simulation"; }
    void release() override;
};

struct PxSceneData
{
    BT_DECLARE_ALIGNED_ALLOCATOR();
    explicit PxSceneData(const PxSceneDesc& d) : desc(d), taskManager(d.cpuDispatcher) {}
    PxScene* self = nullptr;
    PxPhysics* physics = nullptr;
    PxSceneDesc desc;
    PxTaskManager taskManager;
    btDefaultCollisionConfiguration* configuration = nullptr;
    KitCollisionDispatcher* dispatcher = nullptr;
    btDbvtBroadphase* broadphase = nullptr;
    btSequentialImpulseConstraintSolver* solver = nullptr;
    btDiscreteDynamicsWorld* world = nullptr;
    // The world end of constraints with one actor; Bullet's shared one would
    // outlive the host's allocator.
    btEmptyShape anchorShape;
    btRigidBody* anchor = nullptr;
    KitVector<PxActor*> actors;
    KitVector<PxConstraint*> constraints;
    PxReal touchDistance = 0.01f;

    // The step in flight: 0 idle, 1 submitted, 2 done.
    SimulationTask task;
    std::mutex stepMutex;
    std::condition_variable stepDone;
    int stepState = 0;
    PxReal stepTime = 0;

    // Events gathered by the step and by releases since the last fetch.
    TouchMap touching, touchingNext;
    KitVector<PxTriggerPair> triggers;
    KitVector<ContactEvent> contacts;
    KitVector<PxContactPairPoint> points;
    KitVector<PxConstraintInfo> broken;
    KitVector<PxActor*> woken, slept;
    btManifoldArray manifolds;

    void step();
    void gatherEvents();
    void forgetShape(PxShape* shape, bool actorRemoved);
    bool busy();
};

} // namespace physx
