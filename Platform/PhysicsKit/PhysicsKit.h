// The physics kit the 3D physics glue calls: foundation, physics object,
// cooking, scenes, actors and shapes, queries and task dispatch, implemented
// over Bullet. Only this folder sees Bullet; callers see these objects alone.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>

namespace physx
{
typedef uint8_t PxU8;
typedef uint16_t PxU16;
typedef uint32_t PxU32;
typedef int32_t PxI32;
typedef float PxReal;
typedef bool PxAgain;

// The one kit version this stand-in answers to.
constexpr PxU32 PX_PHYSICS_VERSION = 0x03030100;

struct PxVec3
{
    PxReal x = 0, y = 0, z = 0;
    constexpr PxVec3() = default;
    constexpr PxVec3(PxReal ax, PxReal ay, PxReal az) : x(ax), y(ay), z(az) {}
    PxVec3 operator+(const PxVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    PxVec3 operator-(const PxVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    PxVec3 operator-() const { return {-x, -y, -z}; }
    PxVec3 operator*(PxReal s) const { return {x * s, y * s, z * s}; }
    PxReal dot(const PxVec3& o) const { return x * o.x + y * o.y + z * o.z; }
    PxVec3 cross(const PxVec3& o) const { return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x}; }
    PxReal magnitude() const { return std::sqrt(dot(*this)); }
};

struct PxQuat
{
    PxReal x = 0, y = 0, z = 0, w = 1;
    constexpr PxQuat() = default;
    constexpr PxQuat(PxReal ax, PxReal ay, PxReal az, PxReal aw) : x(ax), y(ay), z(az), w(aw) {}
    PxVec3 rotate(const PxVec3& v) const
    {
        const PxVec3 q(x, y, z);
        const PxVec3 t = q.cross(v) * 2.0f;
        return v + t * w + q.cross(t);
    }
    PxQuat operator*(const PxQuat& o) const
    {
        return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y + y * o.w + z * o.x - x * o.z,
                w * o.z + z * o.w + x * o.y - y * o.x, w * o.w - x * o.x - y * o.y - z * o.z};
    }
    PxQuat getConjugate() const { return {-x, -y, -z, w}; }
};

struct PxTransform
{
    PxQuat q;
    PxVec3 p;
    constexpr PxTransform() = default;
    constexpr explicit PxTransform(const PxVec3& position, const PxQuat& rotation = PxQuat()) : q(rotation), p(position) {}
    PxVec3 transform(const PxVec3& v) const { return q.rotate(v) + p; }
    PxTransform operator*(const PxTransform& o) const { return PxTransform(transform(o.p), q * o.q); }
    PxTransform getInverse() const
    {
        const PxQuat c = q.getConjugate();
        return PxTransform(-c.rotate(p), c);
    }
};

struct PxBounds3
{
    PxVec3 minimum, maximum;
    PxVec3 getCenter() const { return (minimum + maximum) * 0.5f; }
    PxVec3 getExtents() const { return (maximum - minimum) * 0.5f; }
};

// Four words a shape carries for the pair filter and again for queries.
struct PxFilterData
{
    PxU32 word0 = 0, word1 = 0, word2 = 0, word3 = 0;
    constexpr PxFilterData() = default;
    constexpr PxFilterData(PxU32 w0, PxU32 w1, PxU32 w2, PxU32 w3) : word0(w0), word1(w1), word2(w2), word3(w3) {}
};

// ---------------------------------------------------------------- foundation

struct PxErrorCode
{
    enum Enum : PxI32
    {
        eNO_ERROR = 0,
        eDEBUG_INFO = 1,
        eDEBUG_WARNING = 2,
        eINVALID_PARAMETER = 4,
        eINVALID_OPERATION = 8,
        eOUT_OF_MEMORY = 16,
        eINTERNAL_ERROR = 32,
        eABORT = 64,
        ePERF_WARNING = 128,
        eMASK_ALL = -1
    };
};

class PxErrorCallback
{
public:
    virtual ~PxErrorCallback() = default;
    virtual void reportError(PxErrorCode::Enum code, const char* message, const char* file, int line) = 0;
};

// Every byte the kit and Bullet take comes from here; blocks must be 16-byte
// aligned.
class PxAllocatorCallback
{
public:
    virtual ~PxAllocatorCallback() = default;
    virtual void* allocate(size_t size, const char* typeName, const char* filename, int line) = 0;
    virtual void deallocate(void* ptr) = 0;
};

class PxFoundation
{
public:
    // Reports pass only for codes whose bits are set in the level.
    void setErrorLevel(PxErrorCode::Enum mask);
    PxErrorCode::Enum getErrorLevel() const;
    void release();

    PxAllocatorCallback& getAllocator() const { return *mAllocator; }
    PxErrorCallback& getErrorCallback() const { return *mErrors; }

private:
    friend PxFoundation* PxCreateFoundation(PxU32, PxAllocatorCallback&, PxErrorCallback&);
    PxFoundation(PxAllocatorCallback& a, PxErrorCallback& e) : mAllocator(&a), mErrors(&e) {}
    PxAllocatorCallback* mAllocator;
    PxErrorCallback* mErrors;
    std::atomic<PxI32> mErrorLevel{PxErrorCode::eMASK_ALL};
};

// Null (with an error report when an error callback is at hand) for a version
// other than PX_PHYSICS_VERSION or while another foundation exists.
PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors);

// ---------------------------------------------------------------- tasks

class PxTaskManager;

class PxBaseTask
{
public:
    virtual ~PxBaseTask() = default;
    virtual void run() = 0;
    virtual const char* getName() const = 0;
    virtual void addReference() = 0;
    virtual void removeReference() = 0;
    virtual PxI32 getReference() const = 0;
    // Called by the dispatcher after run.
    virtual void release() = 0;
    PxTaskManager* getTaskManager() const { return mTm; }

protected:
    PxTaskManager* mTm = nullptr;
};

// A task that runs once its reference count falls to 0; its release hands one
// reference back to its continuation.
class PxLightCpuTask : public PxBaseTask
{
public:
    // Takes a reference on the continuation, which must not have run yet.
    void setContinuation(PxTaskManager& tm, PxBaseTask* continuation);
    void setContinuation(PxBaseTask* continuation);
    PxBaseTask* getContinuation() const { return mCont; }
    void addReference() override;
    void removeReference() override;
    PxI32 getReference() const override { return mRefCount.load(std::memory_order_acquire); }
    void release() override;

protected:
    PxBaseTask* mCont = nullptr;
    std::atomic<PxI32> mRefCount{0};
    friend class PxTaskManager;
};

class PxCpuDispatcher
{
public:
    // The dispatcher runs the task (run, then release) on a thread of its own
    // choosing, or inline.
    virtual void submitTask(PxBaseTask& task) = 0;
    virtual PxU32 getWorkerCount() const = 0;
    virtual ~PxCpuDispatcher() = default;
};

// Counts references of light tasks and hands a task to the dispatcher when
// its count reaches 0.
class PxTaskManager
{
public:
    explicit PxTaskManager(PxCpuDispatcher* dispatcher) : mDispatcher(dispatcher) {}
    PxCpuDispatcher* getCpuDispatcher() const { return mDispatcher; }
    void addReference(PxLightCpuTask& task);
    void decrReference(PxLightCpuTask& task);

private:
    PxCpuDispatcher* mDispatcher;
};

// ---------------------------------------------------------------- streams

class PxInputStream
{
public:
    // Returns the bytes read, fewer at the end of the stream.
    virtual PxU32 read(void* dest, PxU32 count) = 0;
    virtual ~PxInputStream() = default;
};

class PxOutputStream
{
public:
    virtual PxU32 write(const void* src, PxU32 count) = 0;
    virtual ~PxOutputStream() = default;
};

// ---------------------------------------------------------------- physics

struct PxTolerancesScale
{
    PxReal length = 1, mass = 1000, speed = 10;
    bool isValid() const { return length > 0 && mass > 0 && speed > 0; }
};

struct PxCombineMode
{
    enum Enum
    {
        eAVERAGE = 0,
        eMIN = 1,
        eMULTIPLY = 2,
        eMAX = 3
    };
};

struct PxMaterialFlag
{
    enum Enum
    {
        eDISABLE_FRICTION = 1,
        eDISABLE_STRONG_FRICTION = 2
    };
};

class PxPhysics;

class PxMaterial
{
public:
    void setStaticFriction(PxReal v) { mStaticFriction = v; }
    PxReal getStaticFriction() const { return mStaticFriction; }
    void setDynamicFriction(PxReal v) { mDynamicFriction = v; }
    PxReal getDynamicFriction() const { return mDynamicFriction; }
    void setRestitution(PxReal v) { mRestitution = v; }
    PxReal getRestitution() const { return mRestitution; }
    void setFrictionCombineMode(PxCombineMode::Enum m) { mFrictionCombine = m; }
    PxCombineMode::Enum getFrictionCombineMode() const { return mFrictionCombine; }
    void setRestitutionCombineMode(PxCombineMode::Enum m) { mRestitutionCombine = m; }
    PxCombineMode::Enum getRestitutionCombineMode() const { return mRestitutionCombine; }
    void setFlags(PxU16 flags) { mFlags = flags; }
    PxU16 getFlags() const { return mFlags; }
    void release();

    void* userData = nullptr;

    explicit PxMaterial(PxPhysics& physics) : mPhysics(&physics) {}

private:
    friend class PxPhysics;
    PxPhysics* mPhysics;
    PxReal mStaticFriction = 0, mDynamicFriction = 0, mRestitution = 0;
    PxCombineMode::Enum mFrictionCombine = PxCombineMode::eAVERAGE;
    PxCombineMode::Enum mRestitutionCombine = PxCombineMode::eAVERAGE;
    PxU16 mFlags = 0;
};

struct PxConvexMeshData;
struct PxTriangleMeshData;

class PxConvexMesh
{
public:
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    // The hull's faces as planes (normal, distance: n.p + d = 0 on the face).
    PxU32 getNbPolygons() const;
    void release();

    PxConvexMeshData* impl() const { return mData; }

    explicit PxConvexMesh(PxConvexMeshData* d) : mData(d) {}

private:
    PxConvexMeshData* mData;
};

class PxTriangleMesh
{
public:
    PxU32 getNbVertices() const;
    const PxVec3* getVertices() const;
    PxU32 getNbTriangles() const;
    // Three indices per triangle.
    const PxU32* getTriangles() const;
    // For each triangle of the mesh, the index of the triangle it came from in
    // the cooked description.
    const PxU32* getTrianglesRemap() const;
    void release();

    PxTriangleMeshData* impl() const { return mData; }

    explicit PxTriangleMesh(PxTriangleMeshData* d) : mData(d) {}

private:
    PxTriangleMeshData* mData;
};

// ---------------------------------------------------------------- geometry

struct PxGeometryType
{
    enum Enum
    {
        eSPHERE = 0,
        ePLANE = 1,
        eCAPSULE = 2,
        eBOX = 3,
        eCONVEXMESH = 4,
        eTRIANGLEMESH = 5,
        eHEIGHTFIELD = 6,
        eINVALID = -1
    };
};

class PxGeometry
{
public:
    PxGeometryType::Enum getType() const { return mType; }

protected:
    explicit PxGeometry(PxGeometryType::Enum t) : mType(t) {}
    PxGeometryType::Enum mType;
};

class PxBoxGeometry : public PxGeometry
{
public:
    PxBoxGeometry() : PxGeometry(PxGeometryType::eBOX) {}
    explicit PxBoxGeometry(const PxVec3& he) : PxGeometry(PxGeometryType::eBOX), halfExtents(he) {}
    PxVec3 halfExtents;
};

class PxSphereGeometry : public PxGeometry
{
public:
    PxSphereGeometry() : PxGeometry(PxGeometryType::eSPHERE) {}
    explicit PxSphereGeometry(PxReal r) : PxGeometry(PxGeometryType::eSPHERE), radius(r) {}
    PxReal radius = 0;
};

// A capsule lies along its x axis.
class PxCapsuleGeometry : public PxGeometry
{
public:
    PxCapsuleGeometry() : PxGeometry(PxGeometryType::eCAPSULE) {}
    PxCapsuleGeometry(PxReal r, PxReal hh) : PxGeometry(PxGeometryType::eCAPSULE), radius(r), halfHeight(hh) {}
    PxReal radius = 0, halfHeight = 0;
};

class PxConvexMeshGeometry : public PxGeometry
{
public:
    PxConvexMeshGeometry() : PxGeometry(PxGeometryType::eCONVEXMESH) {}
    explicit PxConvexMeshGeometry(PxConvexMesh* m) : PxGeometry(PxGeometryType::eCONVEXMESH), convexMesh(m) {}
    PxConvexMesh* convexMesh = nullptr;
};

class PxTriangleMeshGeometry : public PxGeometry
{
public:
    PxTriangleMeshGeometry() : PxGeometry(PxGeometryType::eTRIANGLEMESH) {}
    explicit PxTriangleMeshGeometry(PxTriangleMesh* m) : PxGeometry(PxGeometryType::eTRIANGLEMESH), triangleMesh(m) {}
    PxTriangleMesh* triangleMesh = nullptr;
};

// Any one geometry by value.
class PxGeometryHolder
{
public:
    PxGeometryHolder() = default;
    explicit PxGeometryHolder(const PxGeometry& g) { storeAny(g); }
    void storeAny(const PxGeometry& g);
    PxGeometryType::Enum getType() const { return mType; }
    const PxGeometry& any() const;
    const PxBoxGeometry& box() const { return mBox; }
    const PxSphereGeometry& sphere() const { return mSphere; }
    const PxCapsuleGeometry& capsule() const { return mCapsule; }
    const PxConvexMeshGeometry& convexMesh() const { return mConvex; }
    const PxTriangleMeshGeometry& triangleMesh() const { return mTriangles; }

private:
    PxGeometryType::Enum mType = PxGeometryType::eINVALID;
    PxBoxGeometry mBox;
    PxSphereGeometry mSphere;
    PxCapsuleGeometry mCapsule;
    PxConvexMeshGeometry mConvex;
    PxTriangleMeshGeometry mTriangles;
};

// ---------------------------------------------------------------- queries

struct PxHitFlag
{
    enum Enum : PxU16
    {
        ePOSITION = 1,
        eNORMAL = 2,
        eDISTANCE = 4,
        eUV = 8,
        eMTD = 512,
        eDEFAULT = ePOSITION | eNORMAL | eDISTANCE
    };
};
typedef PxU16 PxHitFlags;

struct PxQueryFlag
{
    enum Enum : PxU16
    {
        eSTATIC = 1,
        eDYNAMIC = 2,
        ePREFILTER = 4,
        ePOSTFILTER = 8
    };
};
typedef PxU16 PxQueryFlags;

struct PxQueryHitType
{
    enum Enum
    {
        eNONE = 0,
        eTOUCH = 1,
        eBLOCK = 2
    };
};

struct PxQueryFilterData
{
    PxFilterData data;
    PxQueryFlags flags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC;
    PxQueryFilterData() = default;
    PxQueryFilterData(const PxFilterData& d, PxQueryFlags f) : data(d), flags(f) {}
    explicit PxQueryFilterData(PxQueryFlags f) : flags(f) {}
};

class PxRigidActor;
class PxShape;

struct PxQueryHit
{
    PxRigidActor* actor = nullptr;
    PxShape* shape = nullptr;
    // Triangle of a triangle-mesh shape, else 0xFFFFFFFF.
    PxU32 faceIndex = 0xFFFFFFFF;
};

struct PxLocationHit : PxQueryHit
{
    PxHitFlags flags = 0;
    PxVec3 position;
    PxVec3 normal;
    // At most 0 for a sweep that starts overlapping (the penetration depth,
    // negated, with the minimum-translation flag).
    PxReal distance = 0;
};

struct PxRaycastHit : PxLocationHit
{
    PxReal u = 0, v = 0;
};

struct PxSweepHit : PxLocationHit
{
};

struct PxOverlapHit : PxQueryHit
{
};

class PxQueryFilterCallback
{
public:
    virtual PxQueryHitType::Enum preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor* actor,
                                           PxHitFlags& queryFlags) = 0;
    virtual PxQueryHitType::Enum postFilter(const PxFilterData& filterData, const PxQueryHit& hit) = 0;
    virtual ~PxQueryFilterCallback() = default;
};

// Receives the hits of one query: the nearest blocking hit in block, touches
// in the touch buffer, handed to processTouches whenever the buffer is full
// and once at the end.
template <class HitType> class PxHitCallback
{
public:
    PxHitCallback(HitType* touchBuffer, PxU32 maxTouches) : touches(touchBuffer), maxNbTouches(maxTouches) {}
    virtual ~PxHitCallback() = default;
    // False stops the query.
    virtual PxAgain processTouches(const HitType* buffer, PxU32 nbHits) = 0;
    virtual void finalizeQuery() {}
    bool hasAnyHits() const { return hasBlock || nbTouches > 0; }

    HitType block;
    bool hasBlock = false;
    HitType* touches;
    PxU32 maxNbTouches;
    PxU32 nbTouches = 0;
};

// Keeps the hits in its buffers; processTouches stops the query when full.
template <class HitType> class PxHitBuffer : public PxHitCallback<HitType>
{
public:
    explicit PxHitBuffer(HitType* touchBuffer = nullptr, PxU32 maxTouches = 0) : PxHitCallback<HitType>(touchBuffer, maxTouches) {}
    PxAgain processTouches(const HitType*, PxU32) override { return false; }
    PxU32 getNbTouches() const { return this->nbTouches; }
    const HitType& getTouch(PxU32 i) const { return this->touches[i]; }
};

typedef PxHitCallback<PxRaycastHit> PxRaycastCallback;
typedef PxHitCallback<PxOverlapHit> PxOverlapCallback;
typedef PxHitBuffer<PxRaycastHit> PxRaycastBuffer;
typedef PxHitBuffer<PxOverlapHit> PxOverlapBuffer;

// Tests between one geometry and another, each at a world pose.
struct PxGeometryQuery
{
    // Sweeps geom0 from pose0 along unitDir over distance against geom1 at
    // pose1. With eMTD, a sweep that starts overlapping reports distance <= 0
    // and the normal that pushes geom0 out.
    static bool sweep(const PxVec3& unitDir, PxReal distance, const PxGeometry& geom0, const PxTransform& pose0,
                      const PxGeometry& geom1, const PxTransform& pose1, PxSweepHit& hit,
                      PxHitFlags hitFlags = PxHitFlag::eDEFAULT);
    static PxBounds3 getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation = 1.0f);
};

// ---------------------------------------------------------------- actors

struct PxConcreteType
{
    enum Enum
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        eCLOTH = 3
    };
};

struct PxActorTypeSelectionFlag
{
    enum Enum : PxU16
    {
        eRIGID_STATIC = 1,
        eRIGID_DYNAMIC = 2,
        eCLOTH = 32
    };
};
typedef PxU16 PxActorTypeSelectionFlags;

struct PxShapeFlag
{
    enum Enum : PxU8
    {
        eSIMULATION_SHAPE = 1,
        eSCENE_QUERY_SHAPE = 2,
        eTRIGGER_SHAPE = 4
    };
};
typedef PxU8 PxShapeFlags;

struct PxRigidBodyFlag
{
    enum Enum : PxU8
    {
        eKINEMATIC = 1
    };
};

class PxScene;
class PxBatchQuery;
struct PxBatchQueryDesc;
class PxVisualDebugger;
class PxVisualDebuggerConnectionManager;
class PxCloth;
class PxClothFabric;
struct PxClothParticle;
struct PxActorData;
struct PxShapeData;

class PxActor
{
public:
    PxConcreteType::Enum getConcreteType() const { return mType; }
    PxScene* getScene() const;
    void release();

    void* userData = nullptr;

    PxActorData* impl() const { return mData; }

    PxActor(PxConcreteType::Enum t, PxActorData* d) : mType(t), mData(d) {}

protected:
    PxConcreteType::Enum mType;
    PxActorData* mData;
};

class PxShape
{
public:
    PxGeometryType::Enum getGeometryType() const;
    PxGeometryHolder getGeometry() const;
    bool getBoxGeometry(PxBoxGeometry& out) const;
    bool getSphereGeometry(PxSphereGeometry& out) const;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const;
    // The same geometry type only.
    void setGeometry(const PxGeometry& geometry);
    PxTransform getLocalPose() const;
    void setLocalPose(const PxTransform& pose);
    PxFilterData getSimulationFilterData() const;
    void setSimulationFilterData(const PxFilterData& data);
    PxFilterData getQueryFilterData() const;
    void setQueryFilterData(const PxFilterData& data);
    void setFlag(PxShapeFlag::Enum flag, bool value);
    PxShapeFlags getFlags() const;
    PxMaterial* getMaterial() const;
    PxRigidActor* getActor() const;
    // Detaches the shape; pairs it touched are reported lost at the next fetch
    // with the removed-shape flag.
    void release();

    void* userData = nullptr;

    PxShapeData* impl() const { return mData; }

    explicit PxShape(PxShapeData* d) : mData(d) {}

private:
    PxShapeData* mData;
};

class PxRigidActor : public PxActor
{
public:
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose);
    PxShape* createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose = PxTransform());
    PxU32 getNbShapes() const;
    PxU32 getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    using PxActor::PxActor;
};

class PxRigidStatic : public PxRigidActor
{
public:
    using PxRigidActor::PxRigidActor;
};

class PxRigidDynamic : public PxRigidActor
{
public:
    PxVec3 getLinearVelocity() const;
    void setLinearVelocity(const PxVec3& v);
    PxVec3 getAngularVelocity() const;
    void setAngularVelocity(const PxVec3& v);
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value);
    bool isKinematic() const;
    // For a kinematic body: the pose it reaches by the end of the next step.
    void setKinematicTarget(const PxTransform& target);
    bool isSleeping() const;
    void wakeUp();
    void putToSleep();
    void setMass(PxReal mass);
    PxReal getMass() const;

    using PxRigidActor::PxRigidActor;
};

// ---------------------------------------------------------------- constraints

struct PxConstraintData;

class PxConstraint
{
public:
    void* getExternalReference(PxU32& typeID) const;
    // The force and torque the constraint applied on its first actor in the
    // last step.
    void getForce(PxVec3& linear, PxVec3& angular) const;
    void setBreakForce(PxReal linear, PxReal angular);
    void getBreakForce(PxReal& linear, PxReal& angular) const;
    bool isBroken() const;
    void release();

    PxConstraintData* impl() const { return mData; }

    explicit PxConstraint(PxConstraintData* d) : mData(d) {}

private:
    PxConstraintData* mData;
};

// ---------------------------------------------------------------- simulation events

typedef PxU16 PxFilterObjectAttributes;
struct PxFilterObjectFlag
{
    enum Enum : PxU16
    {
        eRIGID_STATIC = 0,
        eRIGID_DYNAMIC = 1,
        eKINEMATIC = 16,
        eTRIGGER = 32
    };
};

struct PxFilterFlag
{
    enum Enum : PxU16
    {
        eDEFAULT = 0,
        eKILL = 1,
        eSUPPRESS = 2
    };
};
typedef PxU16 PxFilterFlags;

struct PxPairFlag
{
    enum Enum : PxU16
    {
        eSOLVE_CONTACT = 1,
        eMODIFY_CONTACTS = 2,
        eNOTIFY_TOUCH_FOUND = 4,
        eNOTIFY_TOUCH_PERSISTS = 8,
        eNOTIFY_TOUCH_LOST = 16,
        eNOTIFY_CONTACT_POINTS = 512,
        eDETECT_DISCRETE_CONTACT = 1024,
        eDETECT_CCD_CONTACT = 2048
    };
};
typedef PxU16 PxPairFlags;

// Called once for each new pair, during the step; the order of the two
// objects is the kit's.
typedef PxFilterFlags (*PxSimulationFilterShader)(PxFilterObjectAttributes attributes0, PxFilterData filterData0,
                                                  PxFilterObjectAttributes attributes1, PxFilterData filterData1,
                                                  PxPairFlags& pairFlags, const void* constantBlock,
                                                  PxU32 constantBlockSize);

struct PxTriggerPairFlag
{
    enum Enum : PxU8
    {
        eREMOVED_SHAPE_TRIGGER = 1,
        eREMOVED_SHAPE_OTHER = 2
    };
};

struct PxTriggerPair
{
    PxShape* triggerShape;
    PxRigidActor* triggerActor;
    PxShape* otherShape;
    PxRigidActor* otherActor;
    // eNOTIFY_TOUCH_FOUND or eNOTIFY_TOUCH_LOST.
    PxPairFlag::Enum status;
    PxU8 flags;
};

struct PxContactPairHeaderFlag
{
    enum Enum : PxU16
    {
        eREMOVED_ACTOR_0 = 1,
        eREMOVED_ACTOR_1 = 2
    };
};

struct PxContactPairHeader
{
    PxRigidActor* actors[2];
    PxU16 flags;
};

struct PxContactPairFlag
{
    enum Enum : PxU16
    {
        eREMOVED_SHAPE_0 = 1,
        eREMOVED_SHAPE_1 = 2,
        eHAS_IMPULSES = 16,
        // The face indices of the points are in the order (shape 1, shape 0).
        eSHAPES_SWAPPED = 32
    };
};

struct PxContactPairPoint
{
    PxVec3 position;
    PxReal separation = 0;
    // From shape 1 towards shape 0.
    PxVec3 normal;
    PxU32 internalFaceIndex0 = 0xFFFFFFFF;
    PxVec3 impulse;
    PxU32 internalFaceIndex1 = 0xFFFFFFFF;
};

struct PxContactPair
{
    PxShape* shapes[2];
    PxU16 contactCount;
    PxU16 flags;
    // The eNOTIFY_TOUCH_* events the pair flags asked for.
    PxU16 events;
    // Copies up to bufferSize points; returns the number copied.
    PxU32 extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const;
    const PxContactPairPoint* internalPoints;
};

struct PxConstraintInfo
{
    PxConstraint* constraint;
    void* externalReference;
    PxU32 type;
};

// Called during fetchResults, on the fetching thread only.
class PxSimulationEventCallback
{
public:
    virtual void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) = 0;
    virtual void onWake(PxActor** actors, PxU32 count) = 0;
    virtual void onSleep(PxActor** actors, PxU32 count) = 0;
    virtual void onContact(const PxContactPairHeader& pairHeader, const PxContactPair* pairs, PxU32 nbPairs) = 0;
    virtual void onTrigger(PxTriggerPair* pairs, PxU32 count) = 0;
    virtual ~PxSimulationEventCallback() = default;
};

// ---------------------------------------------------------------- scene

struct PxSceneFlag
{
    enum Enum : PxU16
    {
        eENABLE_CCD = 4,
        eADAPTIVE_FORCE = 16
    };
};
typedef PxU16 PxSceneFlags;

struct PxSceneLimits
{
    PxU32 maxNbActors = 0, maxNbBodies = 0, maxNbStaticShapes = 0, maxNbDynamicShapes = 0, maxNbAggregates = 0,
          maxNbConstraints = 0, maxNbRegions = 0, maxNbObjectsPerRegion = 0;
};

// The fields a scene is made from; those Bullet has no use for are kept as
// given (see PxScene::getDescription).
struct PxSceneDesc
{
    explicit PxSceneDesc(const PxTolerancesScale& scale)
        : meshContactMargin(0.01f * scale.length), contactCorrelationDistance(0.025f * scale.length),
          bounceThresholdVelocity(0.2f * scale.speed), frictionOffsetThreshold(0.04f * scale.length)
    {
    }
    bool isValid() const { return filterShader != nullptr && cpuDispatcher != nullptr; }

    PxVec3 gravity;
    PxSimulationEventCallback* simulationEventCallback = nullptr;
    void* contactModifyCallback = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
    PxSimulationFilterShader filterShader = nullptr;
    void* filterCallback = nullptr;
    void* broadPhaseCallback = nullptr;
    PxU32 broadPhaseType = 0;
    PxSceneLimits limits;
    PxReal meshContactMargin;
    PxU32 frictionType = 0;
    PxReal contactCorrelationDistance;
    PxReal bounceThresholdVelocity;
    PxReal frictionOffsetThreshold;
    PxSceneFlags flags = 0;
    PxCpuDispatcher* cpuDispatcher = nullptr;
    void* gpuDispatcher = nullptr;
    PxU32 staticStructure = 1;
    PxU32 dynamicStructure = 1;
    PxU32 dynamicTreeRebuildRateHint = 100;
    PxU32 solverBatchSize = 128;
    PxU32 nbContactDataBlocks = 0;
    PxU32 maxNbContactDataBlocks = 65536;
    PxU32 contactReportStreamBufferSize = 8192;
    PxU32 ccdMaxPasses = 1;
    PxReal wakeCounterResetValue = 0.4f;
    void* userData = nullptr;
};

struct PxSimulationStatistics
{
    PxU32 nbStaticBodies = 0;
    PxU32 nbDynamicBodies = 0;
    PxU32 nbKinematicBodies = 0;
};

struct PxSceneData;

class PxScene
{
public:
    void release();
    const PxSceneDesc& getDescription() const;
    void setGravity(const PxVec3& g);
    PxVec3 getGravity() const;
    void setBounceThresholdVelocity(PxReal v);
    PxReal getBounceThresholdVelocity() const;
    void setSimulationEventCallback(PxSimulationEventCallback* callback);
    PxSimulationEventCallback* getSimulationEventCallback() const;
    PxTaskManager* getTaskManager() const;

    void addActor(PxActor& actor);
    void removeActor(PxActor& actor);
    PxU32 getNbActors(PxActorTypeSelectionFlags types) const;
    PxU32 getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;
    void getSimulationStatistics(PxSimulationStatistics& stats) const;

    // Submits the step as one task to the scene's CPU dispatcher; the
    // completion task (when given) is its continuation. Scratch memory is not
    // used.
    void simulate(PxReal elapsedTime, PxBaseTask* completionTask = nullptr, void* scratchMemBlock = nullptr,
                  PxU32 scratchMemBlockSize = 0, bool controlSimulation = true);
    // Waits for the step (when block) and then reports its events on this
    // thread. False when no step has been simulated or it is not done.
    bool fetchResults(bool block = false);

    // Queries read the scene only; they may run from several threads while
    // the scene does not simulate.
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxRaycastCallback& hitCall,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall,
                 const PxQueryFilterData& filterData = PxQueryFilterData(),
                 PxQueryFilterCallback* filterCall = nullptr) const;

    // Raycasts queued and run together, filtered by shaders over the filter
    // data (the wheel raycasts of vehicles).
    PxBatchQuery* createBatchQuery(const PxBatchQueryDesc& desc);

    PxSceneData* impl() const { return mData; }

    explicit PxScene(PxSceneData* d) : mData(d) {}

private:
    PxSceneData* mData;
};

// ---------------------------------------------------------------- physics object

struct PxPhysicsData;

class PxPhysics
{
public:
    const PxTolerancesScale& getTolerancesScale() const;
    PxFoundation& getFoundation() const;

    PxMaterial* createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution);
    PxU32 getNbMaterials() const;
    // The first material is the default one, made with the physics object.
    PxU32 getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex = 0) const;

    // Read the cooked bytes; null (with an error report) on damaged data.
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream);
    PxConvexMesh* createConvexMesh(PxInputStream& stream);

    // Null (with an error report) for an invalid description.
    PxScene* createScene(const PxSceneDesc& desc);
    PxRigidStatic* createRigidStatic(const PxTransform& pose);
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose);
    // Holds actor1 to actor0 (either may be null: the world) at their current
    // relative pose until the force it needs exceeds its break force.
    PxConstraint* createConstraint(PxRigidActor* actor0, PxRigidActor* actor1, void* externalReference, PxU32 typeID);
    // A cloth of the fabric's particles, in the pose's frame.
    PxCloth* createCloth(const PxTransform& globalPose, PxClothFabric& fabric, const PxClothParticle* particles,
                         PxU16 clothFlags);

    // Null unless a host installed one (PxSetPvdConnectionManager): the kit
    // opens no connection of its own.
    PxVisualDebuggerConnectionManager* getPvdConnectionManager() const;
    PxVisualDebugger* getVisualDebugger() const;

    void release();

    PxPhysicsData* impl() const { return mData; }

    explicit PxPhysics(PxPhysicsData* d) : mData(d) {}

private:
    PxPhysicsData* mData;
};

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale,
                           bool trackOutstandingAllocations = false);
bool PxInitExtensions(PxPhysics& physics);
void PxCloseExtensions();
bool PxInitVehicleSDK(PxPhysics& physics);
void PxCloseVehicleSDK();

// ---------------------------------------------------------------- cooking

struct PxBoundedData
{
    PxU32 count = 0;
    PxU32 stride = 0;
    const void* data = nullptr;
};

struct PxConvexFlag
{
    enum Enum : PxU16
    {
        eCOMPUTE_CONVEX = 4
    };
};

struct PxConvexMeshDesc
{
    PxBoundedData points;
    PxU16 flags = 0;
    PxU16 vertexLimit = 256;
};

struct PxMeshFlag
{
    enum Enum : PxU16
    {
        eFLIPNORMALS = 1,
        e16_BIT_INDICES = 2
    };
};

struct PxTriangleMeshDesc
{
    PxBoundedData points;
    PxBoundedData triangles;
    PxU16 flags = 0;
    const void* materialIndices = nullptr;
    PxReal convexEdgeThreshold = 0.001f;
};

struct PxCookingParams
{
    explicit PxCookingParams(const PxTolerancesScale& s) : scale(s) {}
    PxU32 targetPlatform = 0;
    PxReal skinWidth = 0;
    PxReal areaTestEpsilon = 0;
    PxTolerancesScale scale;
    PxReal meshSizePerformanceTradeOff = 0;
    PxReal meshCookingHint = 0;
    bool suppressTriangleMeshRemapTable = false;
};

class PxCooking
{
public:
    const PxCookingParams& getParams() const { return mParams; }
    void setParams(const PxCookingParams& params) { mParams = params; }
    // Write the kit's own cooked format; false (with an error report) when
    // the description is invalid.
    bool cookConvexMesh(const PxConvexMeshDesc& desc, PxOutputStream& stream);
    bool cookTriangleMesh(const PxTriangleMeshDesc& desc, PxOutputStream& stream);
    void release();

    PxCooking(PxFoundation& f, const PxCookingParams& p) : mFoundation(&f), mParams(p) {}

private:
    PxFoundation* mFoundation;
    PxCookingParams mParams;
};

PxCooking* PxCreateCooking(PxU32 version, PxFoundation& foundation, const PxCookingParams& params);

// ---------------------------------------------------------------- visual debugger

struct PxVisualDebuggerConnectionFlag
{
    enum Enum : PxU32
    {
        eDEBUG = 1,
        ePROFILE = 2,
        eMEMORY = 4
    };
};

struct PxVisualDebuggerFlag
{
    enum Enum : PxU32
    {
        eTRANSMIT_CONTACTS = 1,
        eTRANSMIT_SCENEQUERIES = 2,
        eTRANSMIT_CONSTRAINTS = 4
    };
};

class PxVisualDebuggerConnection
{
public:
    virtual bool isConnected() const = 0;
    virtual void release() = 0;

protected:
    virtual ~PxVisualDebuggerConnection() = default;
};

class PxVisualDebuggerConnectionManager
{
public:
    // Null when no connection could be made.
    virtual PxVisualDebuggerConnection* connect(const char* host, int port, PxU32 timeoutMilliseconds,
                                                PxU32 connectionFlags) = 0;
    virtual ~PxVisualDebuggerConnectionManager() = default;
};

class PxVisualDebugger
{
public:
    void setVisualDebuggerFlag(PxVisualDebuggerFlag::Enum flag, bool value)
    {
        mFlags = value ? (mFlags | flag) : (mFlags & ~PxU32(flag));
    }
    PxU32 getVisualDebuggerFlags() const { return mFlags; }

private:
    PxU32 mFlags = 0;
};

// Installs the connection manager the physics object offers (null: none).
void PxSetPvdConnectionManager(PxPhysics& physics, PxVisualDebuggerConnectionManager* manager);

// ---------------------------------------------------------------- batch queries

typedef PxQueryHitType::Enum (*PxBatchQueryPreFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                            const void* constantBlock, PxU32 constantBlockSize,
                                                            PxHitFlags& hitFlags);
typedef PxQueryHitType::Enum (*PxBatchQueryPostFilterShader)(PxFilterData queryFilterData, PxFilterData objectFilterData,
                                                             const void* constantBlock, PxU32 constantBlockSize,
                                                             const PxQueryHit& hit);

struct PxBatchQueryStatus
{
    enum Enum : PxU8
    {
        ePENDING = 0,
        eSUCCESS = 1,
        eOVERFLOW = 2
    };
};

struct PxRaycastQueryResult
{
    PxRaycastHit block;
    PxRaycastHit* touches = nullptr;
    PxU32 nbTouches = 0;
    void* userData = nullptr;
    PxU8 queryStatus = PxBatchQueryStatus::ePENDING;
    bool hasBlock = false;
};

// Caller-owned buffers: one result per queued raycast, touches shared.
struct PxBatchQueryMemory
{
    PxRaycastQueryResult* userRaycastResultBuffer = nullptr;
    PxRaycastHit* userRaycastTouchBuffer = nullptr;
    PxU32 raycastTouchBufferSize = 0;
    PxU32 raycastResultBufferSize = 0;
};

struct PxBatchQueryDesc
{
    explicit PxBatchQueryDesc(PxU32 maxRaycasts) { queryMemory.raycastResultBufferSize = maxRaycasts; }
    PxBatchQueryMemory queryMemory;
    PxBatchQueryPreFilterShader preFilterShader = nullptr;
    PxBatchQueryPostFilterShader postFilterShader = nullptr;
    const void* filterShaderData = nullptr;
    PxU32 filterShaderDataSize = 0;
};

class PxBatchQuery
{
public:
    PxBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc) : mScene(&scene), mDesc(desc) {}
    // Queues a raycast; its result slot is the next of the result buffer.
    void raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxU16 maxTouchHits = 0,
                 PxHitFlags hitFlags = PxHitFlag::eDEFAULT, const PxQueryFilterData& filterData = PxQueryFilterData(),
                 void* userData = nullptr);
    // Runs the queued raycasts into the result buffer and empties the queue.
    void execute();
    PxBatchQueryPreFilterShader getPreFilterShader() const { return mDesc.preFilterShader; }
    void setUserMemory(const PxBatchQueryMemory& memory) { mDesc.queryMemory = memory; }
    const PxBatchQueryMemory& getUserMemory() const { return mDesc.queryMemory; }
    void release();

private:
    struct Pending
    {
        PxVec3 origin, dir;
        PxReal distance;
        PxU16 maxTouches;
        PxHitFlags flags;
        PxQueryFilterData filter;
        void* userData;
    };
    PxScene* mScene;
    PxBatchQueryDesc mDesc;
    Pending* mQueue = nullptr;
    PxU32 mQueued = 0, mCapacity = 0;
};

// ---------------------------------------------------------------- vehicles

struct PxVehicleDrivableSurfaceType
{
    PxU32 mType = 0;
};

// Tire friction by (surface type, tire type); a material maps to the surface
// type it was set up with, any other to type 0.
class PxVehicleDrivableSurfaceToTireFrictionPairs
{
public:
    static PxVehicleDrivableSurfaceToTireFrictionPairs* allocate(PxU32 maxNbTireTypes, PxU32 maxNbSurfaceTypes);
    void setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial** drivableSurfaceMaterials,
               const PxVehicleDrivableSurfaceType* drivableSurfaceTypes);
    void setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value);
    PxReal getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const;
    PxU32 getSurfaceType(const PxMaterial* material) const;
    PxU32 getNbTireTypes() const { return mTires; }
    PxU32 getNbSurfaceTypes() const { return mSurfaces; }
    void release();

    PxVehicleDrivableSurfaceToTireFrictionPairs(PxU32 maxTires, PxU32 maxSurfaces, PxReal* friction,
                                                const PxMaterial** materials, PxU32* types)
        : mMaxTires(maxTires), mMaxSurfaces(maxSurfaces), mFriction(friction), mMaterials(materials), mTypes(types)
    {
    }

private:
    PxU32 mMaxTires, mMaxSurfaces, mTires = 0, mSurfaces = 0;
    PxReal* mFriction;
    const PxMaterial** mMaterials;
    PxU32* mTypes;
};

struct PxVehicleWheelData
{
    PxReal mRadius = 0.5f;
};

struct PxVehicleSuspensionData
{
    PxReal mSpringStrength = 35000, mSpringDamperRate = 4500, mMaxCompression = 0.3f, mMaxDroop = 0.1f;
};

struct PxVehicleTireData
{
    PxU32 mType = 0;
};

// Per wheel: data, suspension, tire, where it sits on the actor, which way its
// suspension travels, and the filter data of its suspension raycast.
class PxVehicleWheelsSimData
{
public:
    static constexpr PxU32 kMaxWheels = 20;
    explicit PxVehicleWheelsSimData(PxU32 nbWheels) : mNbWheels(nbWheels < kMaxWheels ? nbWheels : kMaxWheels) {}
    PxU32 getNbWheels() const { return mNbWheels; }
    void setWheelData(PxU32 i, const PxVehicleWheelData& d) { mWheels[i] = d; }
    const PxVehicleWheelData& getWheelData(PxU32 i) const { return mWheels[i]; }
    void setSuspensionData(PxU32 i, const PxVehicleSuspensionData& d) { mSuspensions[i] = d; }
    const PxVehicleSuspensionData& getSuspensionData(PxU32 i) const { return mSuspensions[i]; }
    void setTireData(PxU32 i, const PxVehicleTireData& d) { mTires[i] = d; }
    const PxVehicleTireData& getTireData(PxU32 i) const { return mTires[i]; }
    void setWheelCentreOffset(PxU32 i, const PxVec3& v) { mCentres[i] = v; }
    const PxVec3& getWheelCentreOffset(PxU32 i) const { return mCentres[i]; }
    void setSuspTravelDirection(PxU32 i, const PxVec3& v) { mTravel[i] = v; }
    const PxVec3& getSuspTravelDirection(PxU32 i) const { return mTravel[i]; }
    void setSceneQueryFilterData(PxU32 i, const PxFilterData& d) { mFilters[i] = d; }
    const PxFilterData& getSceneQueryFilterData(PxU32 i) const { return mFilters[i]; }

private:
    PxU32 mNbWheels;
    PxVehicleWheelData mWheels[kMaxWheels];
    PxVehicleSuspensionData mSuspensions[kMaxWheels];
    PxVehicleTireData mTires[kMaxWheels];
    PxVec3 mCentres[kMaxWheels];
    PxVec3 mTravel[kMaxWheels];
    PxFilterData mFilters[kMaxWheels];
};

struct PxWheelQueryResult
{
    PxVec3 suspLineStart, suspLineDir;
    PxReal suspLineLength = 0;
    bool isInAir = true;
    PxRigidActor* tireContactActor = nullptr;
    PxShape* tireContactShape = nullptr;
    const PxMaterial* tireSurfaceMaterial = nullptr;
    PxU32 tireSurfaceType = 0;
    PxVec3 tireContactPoint, tireContactNormal;
    PxReal tireFriction = 0;
    PxReal suspJounce = 0;
    PxReal suspSpringForce = 0;
};

struct PxVehicleWheelQueryResult
{
    PxWheelQueryResult* wheelQueryResults = nullptr;
    PxU32 nbWheelQueryResults = 0;
};

// A dynamic actor carried by suspended wheels.
class PxVehicleWheels
{
public:
    static PxVehicleWheels* create(PxPhysics& physics, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheels);
    PxRigidDynamic* getRigidDynamicActor() const { return mActor; }
    PxU32 getNbWheels() const { return mWheelsSimData.getNbWheels(); }
    void release();

    PxVehicleWheels(PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheels) : mWheelsSimData(wheels), mActor(actor) {}

    PxVehicleWheelsSimData mWheelsSimData;
    // Filled by PxVehicleSuspensionRaycasts, read by PxVehicleUpdates.
    PxRaycastQueryResult* mSuspensionResults = nullptr;
    PxReal mJounces[PxVehicleWheelsSimData::kMaxWheels] = {};

private:
    PxRigidDynamic* mActor;
};

// Queues and runs one suspension raycast per wheel of each vehicle through the
// batch query (its pre-filter decides what a wheel may hit); the results fill
// sceneQueryResults in vehicle and wheel order.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults);
// Applies each wheel's spring-damper force and its tire friction from the
// table to the vehicle's actor; wheel results are written when given.
void PxVehicleUpdates(PxReal timestep, const PxVec3& gravity,
                      const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* vehicleWheelQueryResults);

// ---------------------------------------------------------------- character controllers

struct PxExtendedVec3
{
    double x = 0, y = 0, z = 0;
    PxExtendedVec3() = default;
    PxExtendedVec3(double ax, double ay, double az) : x(ax), y(ay), z(az) {}
};

class PxController;

struct PxControllerHit
{
    PxController* controller = nullptr;
    PxExtendedVec3 worldPos;
    PxVec3 worldNormal;
    // The direction and length of the move that hit.
    PxVec3 dir;
    PxReal length = 0;
};

struct PxControllerShapeHit : PxControllerHit
{
    PxShape* shape = nullptr;
    PxRigidActor* actor = nullptr;
    PxU32 triangleIndex = 0xFFFFFFFF;
};

struct PxControllersHit : PxControllerHit
{
    PxController* other = nullptr;
};

struct PxControllerObstacleHit : PxControllerHit
{
    const void* userData = nullptr;
};

class PxUserControllerHitReport
{
public:
    virtual void onShapeHit(const PxControllerShapeHit& hit) = 0;
    virtual void onControllerHit(const PxControllersHit& hit) = 0;
    virtual void onObstacleHit(const PxControllerObstacleHit& hit) = 0;

protected:
    virtual ~PxUserControllerHitReport() = default;
};

// Whether two controllers block each other.
class PxControllerFilterCallback
{
public:
    virtual ~PxControllerFilterCallback() = default;
    virtual bool filter(const PxController& a, const PxController& b) = 0;
};

struct PxControllerFilters
{
    explicit PxControllerFilters(const PxFilterData* filterData = nullptr, PxQueryFilterCallback* callback = nullptr,
                                 PxControllerFilterCallback* cctFilter = nullptr)
        : mFilterData(filterData), mFilterCallback(callback), mCCTFilterCallback(cctFilter)
    {
    }
    const PxFilterData* mFilterData;
    PxQueryFilterCallback* mFilterCallback;
    PxQueryFlags mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    PxControllerFilterCallback* mCCTFilterCallback;
};

struct PxControllerCollisionFlag
{
    enum Enum : PxU8
    {
        eCOLLISION_SIDES = 1,
        eCOLLISION_UP = 2,
        eCOLLISION_DOWN = 4
    };
};
typedef PxU8 PxControllerCollisionFlags;

// An upright capsule: height is the length of its cylinder.
struct PxCapsuleControllerDesc
{
    PxExtendedVec3 position;
    PxReal radius = 0.5f;
    PxReal height = 1.0f;
    PxReal contactOffset = 0.01f;
    PxReal slopeLimit = 0.707f;
    PxReal stepOffset = 0.3f;
    PxMaterial* material = nullptr;
    PxUserControllerHitReport* reportCallback = nullptr;
    void* userData = nullptr;
    bool isValid() const { return radius > 0 && height >= 0 && contactOffset > 0 && material; }
};

class PxControllerManager;

class PxController
{
public:
    // Sweeps the capsule along disp and slides along what it meets (up to a
    // few times), reporting each hit to the report callback.
    PxControllerCollisionFlags move(const PxVec3& disp, PxReal minDist, PxReal elapsedTime,
                                    const PxControllerFilters& filters, const void* obstacles = nullptr);
    PxExtendedVec3 getPosition() const { return mPosition; }
    bool setPosition(const PxExtendedVec3& position);
    // A kinematic actor of the scene, its one shape the capsule.
    PxRigidDynamic* getActor() const { return mActor; }
    PxReal getRadius() const { return mDesc.radius; }
    PxReal getHeight() const { return mDesc.height; }
    void* getUserData() const { return mDesc.userData; }
    void setUserData(void* userData) { mDesc.userData = userData; }
    PxControllerManager* getControllerManager() const { return mManager; }
    void release();

    PxController(PxControllerManager& m, const PxCapsuleControllerDesc& d, PxRigidDynamic* a)
        : mManager(&m), mDesc(d), mActor(a), mPosition(d.position)
    {
    }

private:
    PxControllerManager* mManager;
    PxCapsuleControllerDesc mDesc;
    PxRigidDynamic* mActor;
    PxExtendedVec3 mPosition;
};

class PxControllerManager
{
public:
    PxController* createController(const PxCapsuleControllerDesc& desc);
    PxU32 getNbControllers() const { return mCount; }
    PxController* getController(PxU32 index) const { return index < mCount ? mControllers[index] : nullptr; }
    // The controller that owns an actor, or null.
    PxController* controllerOf(const PxRigidActor* actor) const;
    PxScene& getScene() const { return *mScene; }
    // Releases every controller too.
    void release();

    explicit PxControllerManager(PxScene& scene) : mScene(&scene) {}

private:
    friend class PxController;
    PxScene* mScene;
    PxController** mControllers = nullptr;
    PxU32 mCount = 0, mCapacity = 0;
};

PxControllerManager* PxCreateControllerManager(PxScene& scene);

// ---------------------------------------------------------------- cloth

struct PxClothParticle
{
    PxVec3 pos;
    // 0: fixed.
    PxReal invWeight = 1;
    PxClothParticle() = default;
    PxClothParticle(const PxVec3& p, PxReal w) : pos(p), invWeight(w) {}
};

struct PxClothFabricPhaseType
{
    enum Enum
    {
        eINVALID = 0,
        eVERTICAL = 1,
        eHORIZONTAL = 2,
        eBENDING = 3,
        eSHEARING = 4,
        eCOUNT = 5
    };
};

// Particles (stride 16: position and inverse weight) and triangles.
struct PxClothMeshDesc
{
    PxBoundedData points;
    PxBoundedData invMasses;
    PxBoundedData triangles;
    PxU16 flags = 0; // PxMeshFlag::e16_BIT_INDICES
};

struct PxClothFabricData;

// The distance constraints of a cloth by phase (edges split into vertical and
// horizontal by the gravity direction, bending across triangle pairs) and a
// tether from each free particle to its nearest fixed one.
class PxClothFabric
{
public:
    PxU32 getNbParticles() const;
    PxU32 getNbConstraints(PxClothFabricPhaseType::Enum type) const;
    PxU32 getNbTethers() const;
    void release();

    PxClothFabricData* impl() const { return mData; }
    explicit PxClothFabric(PxClothFabricData* d) : mData(d) {}

private:
    PxClothFabricData* mData;
};

// Null (with an error report) for an invalid description. Tethers run to the
// nearest fixed particle in a straight line, geodesic or not.
PxClothFabric* PxClothFabricCreate(PxPhysics& physics, const PxClothMeshDesc& desc, const PxVec3& gravityDir,
                                   bool useGeodesicTether = true);

struct PxClothStretchConfig
{
    PxReal stiffness = 1;
    PxClothStretchConfig() = default;
    explicit PxClothStretchConfig(PxReal s) : stiffness(s) {}
};

struct PxClothTetherConfig
{
    PxReal stiffness = 1, stretchLimit = 1;
    PxClothTetherConfig() = default;
    PxClothTetherConfig(PxReal s, PxReal limit) : stiffness(s), stretchLimit(limit) {}
};

struct PxClothFlag
{
    enum Enum : PxU16
    {
        eGPU = 1,
        eSWEPT_CONTACT = 2
    };
};

struct PxActorFlag
{
    enum Enum : PxU8
    {
        eVISUALIZATION = 1,
        eDISABLE_GRAVITY = 2
    };
};

// A sphere a particle must stay inside.
struct PxClothParticleMotionConstraint
{
    PxVec3 pos;
    PxReal radius = 3.4028235e38f;
};

// A sphere a particle must stay outside.
struct PxClothParticleSeparationConstraint
{
    PxVec3 pos;
    PxReal radius = 0;
};

struct PxClothCollisionSphere
{
    PxVec3 pos;
    PxReal radius = 0;
};

// Between lockParticleData and unlock the particles may be read and written.
class PxClothParticleData
{
public:
    PxClothParticle* particles = nullptr;
    PxClothParticle* previousParticles = nullptr;
    void unlock();

    explicit PxClothParticleData(std::atomic<bool>* lock) : mLock(lock) {}

private:
    std::atomic<bool>* mLock;
};

struct PxClothData;

// A cloth in a scene: particles in the cloth's frame (its global pose), moved
// each step by a position-based solver of the fabric's constraints, tethers,
// motion and separation spheres and collision spheres and capsules.
class PxCloth : public PxActor
{
public:
    PxU32 getNbParticles() const;
    PxClothParticleData* lockParticleData();
    void setParticles(const PxClothParticle* currentParticles, const PxClothParticle* previousParticles);
    PxTransform getGlobalPose() const;
    void setGlobalPose(const PxTransform& pose);
    // The pose the cloth moves to over the next step.
    void setTargetPose(const PxTransform& pose);
    PxBounds3 getWorldBounds() const;

    void setStretchConfig(PxClothFabricPhaseType::Enum type, const PxClothStretchConfig& config);
    PxClothStretchConfig getStretchConfig(PxClothFabricPhaseType::Enum type) const;
    void setTetherConfig(const PxClothTetherConfig& config);
    PxClothTetherConfig getTetherConfig() const;
    void setClothFlag(PxClothFlag::Enum flag, bool value);
    PxU16 getClothFlags() const;
    void setActorFlag(PxActorFlag::Enum flag, bool value);
    PxU8 getActorFlags() const;
    void setDampingCoefficient(const PxVec3& d);
    PxVec3 getDampingCoefficient() const;
    void setExternalAcceleration(const PxVec3& a);
    PxVec3 getExternalAcceleration() const;
    void setFrictionCoefficient(PxReal f);
    PxReal getFrictionCoefficient() const;
    void setCollisionMassScale(PxReal s);
    PxReal getCollisionMassScale() const;
    void setSolverFrequency(PxReal hz);
    PxReal getSolverFrequency() const;
    void setSleepLinearVelocity(PxReal v);
    PxReal getSleepLinearVelocity() const;

    // Null removes them.
    void setMotionConstraints(const PxClothParticleMotionConstraint* constraints);
    PxU32 getNbMotionConstraints() const;
    void setSeparationConstraints(const PxClothParticleSeparationConstraint* constraints);
    PxU32 getNbSeparationConstraints() const;
    // Spheres in the cloth's frame; capsules join two of them.
    void setCollisionSpheres(const PxClothCollisionSphere* spheres, PxU32 count);
    PxU32 getNbCollisionSpheres() const;
    void addCollisionCapsule(PxU32 first, PxU32 second);
    PxU32 getNbCollisionCapsules() const;
    // Each virtual particle: three particle indices and a weight index.
    void setVirtualParticles(PxU32 numParticles, const PxU32* triangleVertexAndWeightIndices, PxU32 numWeights,
                             const PxVec3* weights);
    PxU32 getNbVirtualParticles() const;

    PxClothData* cloth() const { return mCloth; }
    PxCloth(PxActorData* d, PxClothData* c) : PxActor(PxConcreteType::eCLOTH, d), mCloth(c) {}

private:
    PxClothData* mCloth;
};

} // namespace physx
