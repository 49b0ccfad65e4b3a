// Foundation (host memory and error reports), tasks, the physics object and
// its materials, and the Bullet shapes of geometries.
#include "Platform/PhysicsKit/KitInternal.h"

#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace physx
{
namespace
{
// Routes the kit's and Bullet's memory through one process-wide foundation, which must exist
// before anything else here can allocate or report. Creating the physics object hooks Bullet's
// global friction and restitution callbacks, so that contacts are answered from the kit's
// materials; releasing it puts the earlier callbacks back. Light tasks count references and are
// dispatched at 0, each release passing one reference on to the continuation. Geometries are
// checked first, then turned into Bullet shapes that are either owned by the caller or shared with
// a mesh. Teardown runs in reverse: the physics object goes first, then the foundation.
std::atomic<PxFoundation*> gFoundation{nullptr};
// Bullet's callbacks as they were before PxCreatePhysics replaced them. They serve contacts that
// lack a material on one side, and PxPhysics::release reinstalls them.
CalculateCombinedCallback gSavedFriction = nullptr;
CalculateCombinedCallback gSavedRestitution = nullptr;

// Bullet's allocations, routed to the host. Bullet asks for 16-byte alignment,
// which the host's blocks have.
void* bulletAlignedAlloc(size_t size, int alignment)
{
    if (alignment > 16)
    {
        KIT_ERROR(eINTERNAL_ERROR, "an allocation asked for alignment %d, more than 16", alignment);
        return nullptr;
    }
    return kitAllocate(size);
}
void* bulletAlloc(size_t size) { return kitAllocate(size); }
void bulletFree(void* p) { kitDeallocate(p); }

const PxMaterial* firstMaterial(const btCollisionObject* o)
{
    // The first shape's material speaks for the whole body, however many shapes it has. Null means
    // that the object has no actor behind it or that the actor has no shapes, and sends the
    // callers to their fallback.
    const PxActorData* a = actorOf(o);
    if (!a || a->shapes.empty())
        return nullptr;
    return a->shapes[0]->impl()->material;
}

PxReal combine(PxCombineMode::Enum mode, PxReal a, PxReal b)
{
    switch (mode)
    {
    case PxCombineMode::eMIN:
        return std::min(a, b);
    case PxCombineMode::eMULTIPLY:
        return a * b;
    case PxCombineMode::eMAX:
        return std::max(a, b);
    default:
        return (a + b) * 0.5f;
    }
}

// The stricter (higher) of the two combine modes decides, as the materials ask.
btScalar combinedFriction(const btCollisionObject* b0, const btCollisionObject* b1)
{
    const PxMaterial* m0 = firstMaterial(b0);
    const PxMaterial* m1 = firstMaterial(b1);
    // Without a material on both sides the contact falls back to the callback Bullet had before,
    // or to the plain product of the two bodies' values.
    if (!m0 || !m1)
        return gSavedFriction ? gSavedFriction(b0, b1) : b0->getFriction() * b1->getFriction();
    // One material with the flag is enough to make the contact frictionless, whatever the combine
    // modes say.
    if ((m0->getFlags() | m1->getFlags()) & PxMaterialFlag::eDISABLE_FRICTION)
        return 0;
    // The enum's order is the precedence: average 0, min 1, multiply 2, max 3. An average material
    // of 0.5 against a multiply material of 0.4 uses multiply and gives 0.2. Renumbering the enum
    // would change contact behaviour.
    const auto mode = std::max(m0->getFrictionCombineMode(), m1->getFrictionCombineMode());
    return combine(mode, m0->getDynamicFriction(), m1->getDynamicFriction());
}

btScalar combinedRestitution(const btCollisionObject* b0, const btCollisionObject* b1)
{
    // Follows combinedFriction's path with the restitution values and their own combine mode; no
    // material flag takes part here.
    const PxMaterial* m0 = firstMaterial(b0);
    const PxMaterial* m1 = firstMaterial(b1);
    if (!m0 || !m1)
        return gSavedRestitution ? gSavedRestitution(b0, b1) : b0->getRestitution() * b1->getRestitution();
    const auto mode = std::max(m0->getRestitutionCombineMode(), m1->getRestitutionCombineMode());
    return combine(mode, m0->getRestitution(), m1->getRestitution());
}

bool checkVersion(PxU32 version, const char* what)
{
    if (version == PX_PHYSICS_VERSION)
        return true;
    KIT_ERROR(eINVALID_PARAMETER, "%s: version 0x%08X is not the kit's 0x%08X", what, version, PX_PHYSICS_VERSION);
    return false;
}
} // namespace

// ---------------------------------------------------------------- foundation

PxFoundation* kitFoundation() { return gFoundation.load(std::memory_order_acquire); }

void* kitAllocate(size_t size)
{
    PxFoundation* f = kitFoundation();
    if (!f)
        return nullptr;
    // A request for 0 bytes becomes 1, so null keeps a single meaning for callers: no foundation
    // or no memory.
    void* p = f->getAllocator().allocate(size ? size : 1, "kit", __FILE__, __LINE__);
    if (!p)
        KIT_ERROR(eOUT_OF_MEMORY, "the host allocator refused %zu bytes", size);
    return p;
}

void kitDeallocate(void* p)
{
    // Blocks go back through whichever foundation is live now, so anything taken from kitAllocate
    // has to be freed before the foundation is released. Without one, the call does nothing.
    PxFoundation* f = kitFoundation();
    if (p && f)
        f->getAllocator().deallocate(p);
}

void kitReport(PxErrorCode::Enum code, const char* file, int line, const char* format, ...)
{
    PxFoundation* f = kitFoundation();
    // The level is a bit mask over the codes. A level of 12 (4 | 8) lets eINVALID_OPERATION (8)
    // pass and drops eOUT_OF_MEMORY (16).
    if (!f || !(f->getErrorLevel() & code))
        return;
    char message[512];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 511 characters plus the terminator. Formatting on the stack keeps
    // out-of-memory reports from needing memory themselves.
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    f->getErrorCallback().reportError(code, message, file, line);
}

PxFoundation* PxCreateFoundation(PxU32 version, PxAllocatorCallback& allocator, PxErrorCallback& errors)
{
    // Errors in this function go straight to the caller's callback, because kitReport needs a live
    // foundation and would drop them.
    if (version != PX_PHYSICS_VERSION)
    {
        char message[128];
        std::snprintf(message, sizeof message, "PxCreateFoundation: version 0x%08X is not the kit's 0x%08X", version,
                      PX_PHYSICS_VERSION);
        errors.reportError(PxErrorCode::eINVALID_PARAMETER, message, __FILE__, __LINE__);
        return nullptr;
    }
    if (kitFoundation())
    {
        errors.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already",
                           __FILE__, __LINE__);
        return nullptr;
    }
    void* p = allocator.allocate(sizeof(PxFoundation), "PxFoundation", __FILE__, __LINE__);
    if (!p)
    {
        errors.reportError(PxErrorCode::eOUT_OF_MEMORY, "PxCreateFoundation: out of memory", __FILE__, __LINE__);
        return nullptr;
    }
    PxFoundation* f = new (p) PxFoundation(allocator, errors);
    PxFoundation* none = nullptr;
    // Two threads may both get past the check above. The exchange lets one publish its object; the
    // other finds a non-null pointer, destroys its own object and returns the block to the
    // allocator it came from.
    if (!gFoundation.compare_exchange_strong(none, f))
    {
        f->~PxFoundation();
        allocator.deallocate(p);
        errors.reportError(PxErrorCode::eINVALID_OPERATION, "PxCreateFoundation: a foundation exists already",
                           __FILE__, __LINE__);
        return nullptr;
    }
    // Hooked after the foundation is published, since these functions reach the host allocator
    // through gFoundation and would return null before that.
    btAlignedAllocSetCustom(bulletAlloc, bulletFree);
    btAlignedAllocSetCustomAligned(bulletAlignedAlloc, bulletFree);
    return f;
}

void PxFoundation::setErrorLevel(PxErrorCode::Enum mask) { mErrorLevel.store(mask, std::memory_order_relaxed); }

PxErrorCode::Enum PxFoundation::getErrorLevel() const
{
    return PxErrorCode::Enum(mErrorLevel.load(std::memory_order_relaxed));
}

void PxFoundation::release()
{
    // Bullet's own defaults come back; nothing of Bullet may outlive this.
    btAlignedAllocSetCustom(nullptr, nullptr);
    btAlignedAllocSetCustomAligned(nullptr, nullptr);
    // The allocator reference is taken out before the destructor runs, because the member holding
    // it ends with the object while the block still has to be freed.
    PxAllocatorCallback& a = *mAllocator;
    gFoundation.store(nullptr, std::memory_order_release);
    this->~PxFoundation();
    a.deallocate(this);
}

// ---------------------------------------------------------------- tasks

void PxLightCpuTask::setContinuation(PxTaskManager& tm, PxBaseTask* continuation)
{
    // Prepares the task for a run. The count starts at 1 for the caller, who drops it with
    // removeReference to let the task go; until then the task cannot start. The continuation gains
    // a reference, so it waits for this task's release.
    mTm = &tm;
    mRefCount.store(1, std::memory_order_relaxed);
    mCont = continuation;
    if (mCont)
        mCont->addReference();
}

void PxLightCpuTask::setContinuation(PxBaseTask* continuation)
{
    // Borrows the continuation's task manager, so the continuation must be non-null and already
    // have a manager of its own.
    setContinuation(*continuation->getTaskManager(), continuation);
}

void PxLightCpuTask::addReference()
{
    if (mTm)
        mTm->addReference(*this);
    else
        mRefCount.fetch_add(1, std::memory_order_acq_rel);
}

void PxLightCpuTask::removeReference()
{
    // Without a manager the count merely changes; reaching 0 starts nothing.
    if (mTm)
        mTm->decrReference(*this);
    else
        mRefCount.fetch_sub(1, std::memory_order_acq_rel);
}

// Reads the continuation only: the owner may prepare the task again as soon
// as the continuation has run.
void PxLightCpuTask::release()
{
    if (mCont)
        mCont->removeReference();
}

void PxTaskManager::addReference(PxLightCpuTask& task) { task.mRefCount.fetch_add(1, std::memory_order_acq_rel); }

void PxTaskManager::decrReference(PxLightCpuTask& task)
{
    // fetch_sub returns the count before the subtraction, so 1 means this call brought it to 0.
    // With two references dropped from two threads, one sees 2 and the other 1, and the task is
    // submitted once.
    if (task.mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (mDispatcher)
            mDispatcher->submitTask(task);
        else
        {
            // With no dispatcher the task runs on the calling thread. Its release may drop the
            // continuation's last reference, in which case the continuation runs nested inside
            // this call.
            task.run();
            task.release();
        }
    }
}

// ---------------------------------------------------------------- physics object

PxPhysics* PxCreatePhysics(PxU32 version, PxFoundation& foundation, const PxTolerancesScale& scale, bool)
{
    if (!checkVersion(version, "PxCreatePhysics"))
        return nullptr;
    // kitNew allocates from the live foundation, so a different one passed in would not be the
    // owner of the memory used below.
    if (&foundation != kitFoundation())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: the foundation is not the live one");
        return nullptr;
    }
    if (!scale.isValid())
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxCreatePhysics: the tolerance scales must be greater than 0");
        return nullptr;
    }
    PxPhysicsData* d = kitNew<PxPhysicsData>();
    if (!d)
        return nullptr;
    d->foundation = &foundation;
    d->scale = scale;
    PxPhysics* p = kitNew<PxPhysics>(d);
    if (!p)
    {
        kitDelete(d);
        return nullptr;
    }
    // The old callbacks are saved before the kit's are installed, and this happens after the last
    // early return, so a failed creation leaves Bullet's globals untouched.
    gSavedFriction = gCalculateCombinedFrictionCallback;
    gSavedRestitution = gCalculateCombinedRestitutionCallback;
    gCalculateCombinedFrictionCallback = combinedFriction;
    gCalculateCombinedRestitutionCallback = combinedRestitution;
    d->debugger = kitNew<PxVisualDebugger>();
    // The default material, first in the list.
    p->createMaterial(0.5f, 0.5f, 0.0f);
    return p;
}

const PxTolerancesScale& PxPhysics::getTolerancesScale() const { return mData->scale; }
PxFoundation& PxPhysics::getFoundation() const { return *mData->foundation; }

void PxPhysics::release()
{
    // Each release must take its entry off the list, otherwise the loop would not end. Actors go
    // before scenes, and both before the materials that their shapes point to.
    while (!mData->actors.empty())
        mData->actors.back()->release();
    while (!mData->scenes.empty())
        mData->scenes.back()->release();
    for (PxMaterial* m : mData->materials)
        kitDelete(m);
    for (PxMaterial* m : mData->retired)
        kitDelete(m);
    kitDelete(mData->debugger);
    // Contacts must stop asking the kit's materials, which are gone by now.
    gCalculateCombinedFrictionCallback = gSavedFriction;
    gCalculateCombinedRestitutionCallback = gSavedRestitution;
    kitDelete(mData);
    // The object holds just the data pointer, so its block is freed without a destructor call.
    kitDeallocate(this);
}

PxMaterial* PxPhysics::createMaterial(PxReal staticFriction, PxReal dynamicFriction, PxReal restitution)
{
    // Written as a negated conjunction so that NaN is refused too: every comparison with NaN is
    // false. A restitution of 1.2 fails the upper bound.
    if (!(staticFriction >= 0 && dynamicFriction >= 0 && restitution >= 0 && restitution <= 1))
    {
        KIT_ERROR(eINVALID_PARAMETER, "createMaterial: friction must be at least 0 and restitution within [0, 1]");
        return nullptr;
    }
    PxMaterial* m = kitNew<PxMaterial>(*this);
    if (!m)
        return nullptr;
    m->mStaticFriction = staticFriction;
    m->mDynamicFriction = dynamicFriction;
    m->mRestitution = restitution;
    mData->materials.push_back(m);
    return m;
}

PxU32 PxPhysics::getNbMaterials() const { return PxU32(mData->materials.size()); }

PxU32 PxPhysics::getMaterials(PxMaterial** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    // A start index at or past the end copies nothing and returns 0. With 3 materials, start 1 and
    // room for 5, entries 1 and 2 are copied and 2 is returned.
    PxU32 n = 0;
    for (size_t i = startIndex; i < mData->materials.size() && n < bufferSize; ++i)
        buffer[n++] = mData->materials[i];
    return n;
}

// Shapes keep pointing at their material; a material in use stays until the
// physics object goes, so releasing it only takes it off the list.
void PxMaterial::release()
{
    auto& list = mPhysics->impl()->materials;
    auto it = std::find(list.begin(), list.end(), this);
    // PxCreatePhysics makes the default material first and this check keeps it there, so position
    // 0 identifies it.
    if (it == list.begin())
    {
        KIT_ERROR(eINVALID_OPERATION, "PxMaterial::release: the default material stays with the physics object");
        return;
    }
    // A material no longer on the list was retired earlier; returning here keeps it from entering
    // the retired list twice and being deleted twice.
    if (it == list.end())
        return;
    list.erase(it);
    // Retired materials stay valid for shapes and are deleted by PxPhysics::release.
    mPhysics->impl()->retired.push_back(this);
}

bool PxInitExtensions(PxPhysics&) { return kitFoundation() != nullptr; }
void PxCloseExtensions() {}
bool PxInitVehicleSDK(PxPhysics&) { return kitFoundation() != nullptr; }
void PxCloseVehicleSDK() {}

// ---------------------------------------------------------------- geometry

void PxGeometryHolder::storeAny(const PxGeometry& g)
{
    // The type selects which member is current; the other members keep whatever they held, so read
    // through any() or check the type first.
    mType = g.getType();
    switch (mType)
    {
    case PxGeometryType::eBOX:
        mBox = static_cast<const PxBoxGeometry&>(g);
        break;
    case PxGeometryType::eSPHERE:
        mSphere = static_cast<const PxSphereGeometry&>(g);
        break;
    case PxGeometryType::eCAPSULE:
        mCapsule = static_cast<const PxCapsuleGeometry&>(g);
        break;
    case PxGeometryType::eCONVEXMESH:
        mConvex = static_cast<const PxConvexMeshGeometry&>(g);
        break;
    case PxGeometryType::eTRIANGLEMESH:
        mTriangles = static_cast<const PxTriangleMeshGeometry&>(g);
        break;
    default:
        // Planes, height fields and unknown types cannot be held and leave the holder marked
        // invalid.
        mType = PxGeometryType::eINVALID;
        break;
    }
}

const PxGeometry& PxGeometryHolder::any() const
{
    switch (mType)
    {
    case PxGeometryType::eSPHERE:
        return mSphere;
    case PxGeometryType::eCAPSULE:
        return mCapsule;
    case PxGeometryType::eCONVEXMESH:
        return mConvex;
    case PxGeometryType::eTRIANGLEMESH:
        return mTriangles;
    default:
        // Also reached when the holder is invalid. In a holder that never stored anything the box
        // has half extents of 0, which kitValidGeometry refuses.
        return mBox;
    }
}

bool kitValidGeometry(const PxGeometry& g)
{
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const PxVec3& h = static_cast<const PxBoxGeometry&>(g).halfExtents;
        // The comparisons refuse zero, negative and NaN extents. The sum catches infinity in one
        // test, as positive terms cannot cancel out.
        return h.x > 0 && h.y > 0 && h.z > 0 && std::isfinite(h.x + h.y + h.z);
    }
    case PxGeometryType::eSPHERE:
    {
        const PxReal r = static_cast<const PxSphereGeometry&>(g).radius;
        return r > 0 && std::isfinite(r);
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        // A half height of 0 is allowed and leaves a capsule that is just a sphere.
        return c.radius > 0 && c.halfHeight >= 0 && std::isfinite(c.radius + c.halfHeight);
    }
    case PxGeometryType::eCONVEXMESH:
        return static_cast<const PxConvexMeshGeometry&>(g).convexMesh != nullptr;
    case PxGeometryType::eTRIANGLEMESH:
        return static_cast<const PxTriangleMeshGeometry&>(g).triangleMesh != nullptr;
    default:
        return false;
    }
}

namespace
{
// Builds in the given storage, or on the heap when storage is null. Mesh geometries ignore storage
// and return the shape their mesh already holds, so the result must be disposed of according to
// ownsShape. Callers validate the geometry first, since mesh pointers are followed unchecked.
btCollisionShape* makeShape(const PxGeometry& g, void* storage)
{
    switch (g.getType())
    {
    case PxGeometryType::eBOX:
    {
        const btVector3 h = toBt(static_cast<const PxBoxGeometry&>(g).halfExtents);
        return storage ? new (storage) btBoxShape(h) : new btBoxShape(h);
    }
    case PxGeometryType::eSPHERE:
    {
        const PxReal r = static_cast<const PxSphereGeometry&>(g).radius;
        return storage ? new (storage) btSphereShape(r) : new btSphereShape(r);
    }
    case PxGeometryType::eCAPSULE:
    {
        const auto& c = static_cast<const PxCapsuleGeometry&>(g);
        // Bullet takes the full length of the cylinder between the caps. Radius 0.5 and half
        // height 1 pass 2, giving a capsule 3 long overall. The X variant matches the kit's
        // capsule axis.
        return storage ? new (storage) btCapsuleShapeX(c.radius, 2 * c.halfHeight)
                       : new btCapsuleShapeX(c.radius, 2 * c.halfHeight);
    }
    case PxGeometryType::eCONVEXMESH:
        return static_cast<const PxConvexMeshGeometry&>(g).convexMesh->impl()->shape;
    case PxGeometryType::eTRIANGLEMESH:
        return static_cast<const PxTriangleMeshGeometry&>(g).triangleMesh->impl()->shape;
    default:
        return nullptr;
    }
}

bool ownsShape(const PxGeometry& g)
{
    // Must list exactly the types for which makeShape constructs a new shape. A type missing here
    // would leak, and a mesh type added here would destroy a shape that others share.
    return g.getType() == PxGeometryType::eBOX || g.getType() == PxGeometryType::eSPHERE ||
           g.getType() == PxGeometryType::eCAPSULE;
}
// 256 is the size of GeometryShape::mStorage; change the two together.
static_assert(sizeof(btBoxShape) <= 256 && sizeof(btSphereShape) <= 256 && sizeof(btCapsuleShapeX) <= 256,
              "query shapes fit their storage");
} // namespace

GeometryShape::GeometryShape(const PxGeometry& geometry)
{
    // An invalid geometry leaves the shape null, which users of this class have to check. No
    // reference is taken on a mesh, so the mesh must outlive this object.
    if (kitValidGeometry(geometry))
    {
        mOwned = ownsShape(geometry);
        mShape = makeShape(geometry, mStorage);
    }
}

GeometryShape::~GeometryShape()
{
    // The shape lives in mStorage, so its destructor is called directly and nothing is freed. A
    // mesh's shape is left alone.
    if (mOwned && mShape)
        mShape->~btCollisionShape();
}

btConvexShape* GeometryShape::convex() const
{
    // Null for triangle meshes, which are not convex, and for invalid geometries.
    return mShape && mShape->isConvex() ? static_cast<btConvexShape*>(mShape) : nullptr;
}

btCollisionShape* kitCreateShape(const PxGeometry& geometry)
{
    if (!kitValidGeometry(geometry))
        return nullptr;
    // For a mesh geometry the reference keeps the shared shape alive; kitDestroyShape gives it
    // back.
    kitRetain(geometry);
    return makeShape(geometry, nullptr);
}

void kitDestroyShape(btCollisionShape* shape, const PxGeometry& geometry)
{
    // The geometry must be of the type the shape was created from, because it decides between
    // deleting the shape and dropping a mesh reference.
    if (ownsShape(geometry))
        delete shape;
    else
        kitReleaseMesh(geometry);
}

PxBounds3 PxGeometryQuery::getWorldBounds(const PxGeometry& geometry, const PxTransform& pose, PxReal inflation)
{
    GeometryShape s(geometry);
    PxBounds3 b;
    if (!s.shape())
    {
        KIT_ERROR(eINVALID_PARAMETER, "getWorldBounds: invalid geometry");
        // The bounds returned on failure are all zeros, a point at the origin.
        return b;
    }
    btVector3 lo, hi;
    s.shape()->getAabb(toBt(pose), lo, hi);
    // Inflation scales the box about its centre, so 1 leaves it as it is. An axis from 1 to 3 with
    // inflation 1.1 has centre 2 and half size 1.1, giving 0.9 to 3.1.
    const btVector3 c = (lo + hi) * 0.5f, e = (hi - lo) * (0.5f * inflation);
    b.minimum = toPx(c - e);
    b.maximum = toPx(c + e);
    return b;
}

} // namespace physx
