// The visual debugger hook, batch queries and vehicles.
#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace physx
{
// ---------------------------------------------------------------- visual debugger

PxVisualDebuggerConnectionManager* PxPhysics::getPvdConnectionManager() const { return mData->debuggerConnections; }
PxVisualDebugger* PxPhysics::getVisualDebugger() const { return mData->debugger; }

// Only stores the pointer, which getPvdConnectionManager() then returns; a later call replaces it.
void PxSetPvdConnectionManager(PxPhysics& physics, PxVisualDebuggerConnectionManager* manager)
{
    physics.impl()->debuggerConnections = manager;
}

// ---------------------------------------------------------------- batch queries

PxBatchQuery* PxScene::createBatchQuery(const PxBatchQueryDesc& desc)
{
    // A size of 0 with no buffer is accepted, because the memory can be set later, as
    // PxVehicleSuspensionRaycasts does through setUserMemory().
    if (desc.queryMemory.raycastResultBufferSize > 0 && !desc.queryMemory.userRaycastResultBuffer)
    {
        KIT_ERROR(eINVALID_PARAMETER, "createBatchQuery: raycasts need a result buffer");
        return nullptr;
    }
    return kitNew<PxBatchQuery>(*this, desc);
}

// Only queues the ray; the scene is not asked until execute(). The position in the queue is also
// the result slot, so the third ray queued fills slot 2.
void PxBatchQuery::raycast(const PxVec3& origin, const PxVec3& unitDir, PxReal distance, PxU16 maxTouchHits,
                           PxHitFlags hitFlags, const PxQueryFilterData& filterData, void* userData)
{
    // A ray beyond the result slots is dropped with an error, and the rays already queued stay.
    // With a buffer size of 0 every ray is refused.
    if (mQueued >= mDesc.queryMemory.raycastResultBufferSize)
    {
        KIT_ERROR(eINVALID_OPERATION, "PxBatchQuery::raycast: more raycasts than result slots (%u)",
                  mDesc.queryMemory.raycastResultBufferSize);
        return;
    }
    // The queue grows on its own, apart from the result slots, to 16, 32, 64 and so on.
    if (mQueued == mCapacity)
    {
        const PxU32 grown = std::max<PxU32>(16, mCapacity * 2);
        auto* fresh = static_cast<Pending*>(kitAllocate(sizeof(Pending) * grown));
        // If memory runs out, this ray is dropped while the old queue and its contents stay
        // usable.
        if (!fresh)
            return;
        std::copy(mQueue, mQueue + mQueued, fresh);
        kitDeallocate(mQueue);
        mQueue = fresh;
        mCapacity = grown;
    }
    mQueue[mQueued++] = Pending{origin, unitDir, distance, maxTouchHits, hitFlags, filterData, userData};
}

namespace
{
// The batch's filter shaders over the query's and the shape's filter data.
struct ShaderFilter : PxQueryFilterCallback
{
    // Holds the description by reference, so the filter must not outlive it; execute() builds one
    // per ray on the stack.
    ShaderFilter(const PxBatchQueryDesc& d, PxQueryHitType::Enum t) : desc(d), fallback(t) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& fd, const PxShape* shape, const PxRigidActor*, PxHitFlags& hf) override
    {
        if (!desc.preFilterShader)
            return fallback;
        // The query's filter data goes first and the shape's second. The hit flags are handed on
        // so that the shader can change them for this shape.
        return desc.preFilterShader(fd, shape->getQueryFilterData(), desc.filterShaderData, desc.filterShaderDataSize, hf);
    }
    PxQueryHitType::Enum postFilter(const PxFilterData& fd, const PxQueryHit& hit) override
    {
        if (!desc.postFilterShader)
            return fallback;
        return desc.postFilterShader(fd, hit.shape->getQueryFilterData(), desc.filterShaderData, desc.filterShaderDataSize,
                                     hit);
    }
    const PxBatchQueryDesc& desc;
    PxQueryHitType::Enum fallback;
};

// Touches go straight into the batch's shared touch buffer.
struct BatchTouches : PxRaycastCallback
{
    BatchTouches(PxRaycastHit* buffer, PxU32 room) : PxRaycastCallback(buffer, room) {}
    // The callback has no way to empty the shared buffer, so being called at all is recorded as
    // overflow, and false asks the query to stop.
    PxAgain processTouches(const PxRaycastHit*, PxU32) override
    {
        overflow = true;
        return false;
    }
    bool overflow = false;
};
} // namespace

// Runs the rays in queue order and shares one touch buffer among them, packing the touches of each
// ray right behind those of the ray before.
void PxBatchQuery::execute()
{
    const PxBatchQueryMemory& m = mDesc.queryMemory;
    PxU32 touchesUsed = 0;
    for (PxU32 i = 0; i < mQueued; ++i)
    {
        const Pending& q = mQueue[i];
        PxRaycastQueryResult& r = m.userRaycastResultBuffer[i];
        // Clears what an earlier batch left in the slot.
        r = PxRaycastQueryResult();
        r.userData = q.userData;
        // With a touch buffer of 10 and two rays that want up to 8, a first ray that finds 6
        // leaves the second min(8, 10 - 6) = 4.
        const PxU32 room = std::min<PxU32>(q.maxTouches, m.raycastTouchBufferSize - touchesUsed);
        BatchTouches cb(m.userRaycastTouchBuffer ? m.userRaycastTouchBuffer + touchesUsed : nullptr,
                        m.userRaycastTouchBuffer ? room : 0);
        // Without a shader a ray that asks for touches gets all its hits as touches, and one that
        // asks for none stops at the nearest blocking hit.
        ShaderFilter filter(mDesc, q.maxTouches ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK);
        // The flags are added to a copy, so the queued entry keeps what the caller passed. They
        // are set only for shaders that exist.
        PxQueryFilterData fd = q.filter;
        if (mDesc.preFilterShader)
            fd.flags |= PxQueryFlag::ePREFILTER;
        if (mDesc.postFilterShader)
            fd.flags |= PxQueryFlag::ePOSTFILTER;
        mScene->raycast(q.origin, q.dir, q.distance, cb, q.flags, fd, &filter);
        r.hasBlock = cb.hasBlock;
        r.block = cb.block;
        // Null when there are none, because the address would otherwise be where the next ray's
        // touches begin.
        r.touches = cb.nbTouches ? cb.touches : nullptr;
        r.nbTouches = cb.nbTouches;
        touchesUsed += cb.nbTouches;
        r.queryStatus = cb.overflow ? PxBatchQueryStatus::eOVERFLOW : PxBatchQueryStatus::eSUCCESS;
    }
    // Empties the queue but keeps its storage, so the batch can be filled again without
    // allocating.
    mQueued = 0;
}

// Frees the queue and the object; the result and touch buffers belong to the caller and are left
// alone.
void PxBatchQuery::release()
{
    kitDeallocate(mQueue);
    kitDelete(this);
}

// ---------------------------------------------------------------- vehicles

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 maxNbTireTypes,
                                                                                                 PxU32 maxNbSurfaceTypes)
{
    if (maxNbTireTypes == 0 || maxNbSurfaceTypes == 0 || maxNbTireTypes > 256 || maxNbSurfaceTypes > 256)
    {
        KIT_ERROR(eINVALID_PARAMETER, "the friction table needs 1 to 256 tire and surface types");
        return nullptr;
    }
    auto* friction = static_cast<PxReal*>(kitAllocate(sizeof(PxReal) * maxNbTireTypes * maxNbSurfaceTypes));
    auto* materials = static_cast<const PxMaterial**>(kitAllocate(sizeof(PxMaterial*) * maxNbSurfaceTypes));
    auto* types = static_cast<PxU32*>(kitAllocate(sizeof(PxU32) * maxNbSurfaceTypes));
    // Pairs that are not set later keep a friction of 1.
    std::fill(friction, friction + maxNbTireTypes * maxNbSurfaceTypes, 1.0f);
    return kitNew<PxVehicleDrivableSurfaceToTireFrictionPairs>(maxNbTireTypes, maxNbSurfaceTypes, friction, materials,
                                                               types);
}

// Replaces the surface list and the counts in use but leaves the friction values as they are. The
// pair functions check against these counts, so pairs outside them are out of reach.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes,
                                                        const PxMaterial** drivableSurfaceMaterials,
                                                        const PxVehicleDrivableSurfaceType* drivableSurfaceTypes)
{
    if (nbTireTypes > mMaxTires || nbSurfaceTypes > mMaxSurfaces)
    {
        KIT_ERROR(eINVALID_PARAMETER, "the friction table holds %u tire and %u surface types", mMaxTires, mMaxSurfaces);
        return;
    }
    mTires = nbTireTypes;
    mSurfaces = nbSurfaceTypes;
    for (PxU32 i = 0; i < nbSurfaceTypes; ++i)
    {
        // Materials are kept as plain pointers with no reference taken, and getSurfaceType
        // compares them by address.
        mMaterials[i] = drivableSurfaceMaterials[i];
        mTypes[i] = drivableSurfaceTypes[i].mType;
    }
}

// Rows are as wide as the allocated maximum, not the count in use, so a later setup() with other
// counts does not shift entries. With room for 4 tires, surface 2 and tire 1 land at 2 * 4 + 1 =
// 9. A pair out of range is ignored.
void PxVehicleDrivableSurfaceToTireFrictionPairs::setTypePairFriction(PxU32 surfaceType, PxU32 tireType, PxReal value)
{
    if (surfaceType < mSurfaces && tireType < mTires)
        mFriction[surfaceType * mMaxTires + tireType] = value;
}

PxReal PxVehicleDrivableSurfaceToTireFrictionPairs::getTypePairFriction(PxU32 surfaceType, PxU32 tireType) const
{
    // A pair out of range has no grip at all, unlike a pair merely left unset, which has 1.
    if (surfaceType >= mSurfaces || tireType >= mTires)
        return 0;
    return mFriction[surfaceType * mMaxTires + tireType];
}

// Returns the type number given to setup(), not the position in the list, and the first match
// wins. An unlisted or null material gives 0, which is also a usable type, so such ground behaves
// like type 0.
PxU32 PxVehicleDrivableSurfaceToTireFrictionPairs::getSurfaceType(const PxMaterial* material) const
{
    for (PxU32 i = 0; i < mSurfaces; ++i)
        if (mMaterials[i] && mMaterials[i] == material)
            return mTypes[i];
    return 0;
}

void PxVehicleDrivableSurfaceToTireFrictionPairs::release()
{
    kitDeallocate(mFriction);
    kitDeallocate(mMaterials);
    kitDeallocate(mTypes);
    kitDelete(this);
}

PxVehicleWheels* PxVehicleWheels::create(PxPhysics&, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheels)
{
    if (!actor || wheels.getNbWheels() == 0)
    {
        KIT_ERROR(eINVALID_PARAMETER, "a vehicle needs a dynamic actor and at least one wheel");
        return nullptr;
    }
    return kitNew<PxVehicleWheels>(actor, wheels);
}

void PxVehicleWheels::release() { kitDelete(this); }

namespace
{
// Where a wheel's suspension raycast starts (the wheel centre at full
// compression) and how far it reaches (full droop plus the wheel radius).
void suspensionLine(const PxVehicleWheels& v, PxU32 w, PxVec3& start, PxVec3& dir, PxReal& length)
{
    const PxVehicleWheelsSimData& d = v.mWheelsSimData;
    const PxTransform pose = v.getRigidDynamicActor()->getGlobalPose();
    dir = pose.q.rotate(d.getSuspTravelDirection(w));
    const PxReal m = dir.magnitude();
    // The direction must have unit length, as the ray length and the hit distance are measured
    // along it. A zero direction falls back to straight down in the world.
    dir = m > 0 ? dir * (1 / m) : PxVec3(0, -1, 0);
    const PxVehicleSuspensionData& s = d.getSuspensionData(w);
    // With compression 0.1, droop 0.2 and radius 0.3 the ray starts 0.1 before the resting wheel
    // centre and is 0.6 long. Ground that just touches the wheel at rest is hit at a distance of
    // 0.4.
    start = pose.transform(d.getWheelCentreOffset(w)) - dir * s.mMaxCompression;
    length = s.mMaxCompression + s.mMaxDroop + d.getWheelData(w).mRadius;
}
} // namespace

// Casts one ray per wheel and leaves each vehicle a pointer to its results. PxVehicleUpdates reads
// them through that pointer, so the array must live until then. The batch must have no rays queued
// on entry, or slots and wheels would not line up.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles,
                                 PxU32 nbSceneQueryResults, PxRaycastQueryResult* sceneQueryResults)
{
    PxU32 needed = 0;
    for (PxU32 i = 0; i < nbVehicles; ++i)
        needed += vehicles[i]->getNbWheels();
    // Checked before any vehicle is changed, so on failure they keep their earlier results.
    if (!batchQuery || needed > nbSceneQueryResults)
    {
        KIT_ERROR(eINVALID_PARAMETER, "PxVehicleSuspensionRaycasts: %u wheels need as many results, %u given", needed,
                  nbSceneQueryResults);
        return;
    }
    PxBatchQueryMemory memory = batchQuery->getUserMemory();
    memory.userRaycastResultBuffer = sceneQueryResults;
    memory.raycastResultBufferSize = nbSceneQueryResults;
    // This comes before queueing, because raycast() checks against the new buffer size. The batch
    // keeps pointing at these results afterwards.
    batchQuery->setUserMemory(memory);
    PxU32 slot = 0;
    for (PxU32 i = 0; i < nbVehicles; ++i)
    {
        // Vehicles with 4 and 6 wheels start at slots 0 and 4.
        vehicles[i]->mSuspensionResults = sceneQueryResults + slot;
        for (PxU32 w = 0; w < vehicles[i]->getNbWheels(); ++w, ++slot)
        {
            PxVec3 start, dir;
            PxReal length;
            suspensionLine(*vehicles[i], w, start, dir, length);
            // Zero touches makes these blocking queries, so a wheel gets at most the one hit it
            // stands on.
            batchQuery->raycast(start, dir, length, 0, PxHitFlag::eDEFAULT,
                                PxQueryFilterData(vehicles[i]->mWheelsSimData.getSceneQueryFilterData(w),
                                                  PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC));
        }
    }
    batchQuery->execute();
}

// Turns the ray results into spring and friction forces on the Bullet bodies. Bullet gathers the
// forces until its next step, so this runs after the suspension raycasts and before the
// simulation. The unnamed vector is not used.
void PxVehicleUpdates(PxReal timestep, const PxVec3&, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs,
                      PxU32 nbVehicles, PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* wheelResults)
{
    // Written this way round to turn away NaN along with zero and negative steps; the step is a
    // divisor below.
    if (!(timestep > 0))
        return;
    for (PxU32 i = 0; i < nbVehicles; ++i)
    {
        PxVehicleWheels& v = *vehicles[i];
        btRigidBody& body = *v.getRigidDynamicActor()->impl()->body;
        const PxU32 n = v.getNbWheels();
        for (PxU32 w = 0; w < n; ++w)
        {
            PxWheelQueryResult result;
            // The line is worked out anew from the current pose, while the hit distance was
            // measured along the earlier one. The two agree only if the actor has not moved since
            // the raycasts.
            suspensionLine(v, w, result.suspLineStart, result.suspLineDir, result.suspLineLength);
            const PxVehicleSuspensionData& s = v.mWheelsSimData.getSuspensionData(w);
            const PxRaycastQueryResult* q = v.mSuspensionResults ? v.mSuspensionResults + w : nullptr;
            // A wheel that hits nothing hangs at full droop. Jounce is 0 at rest, positive when
            // compressed and negative when extended.
            PxReal jounce = -s.mMaxDroop;
            if (q && q->hasBlock)
            {
                const PxRaycastHit& hit = q->block;
                result.isInAir = false;
                result.tireContactActor = hit.actor;
                result.tireContactShape = hit.shape;
                result.tireSurfaceMaterial = hit.shape->getMaterial();
                result.tireSurfaceType = frictionPairs.getSurfaceType(result.tireSurfaceMaterial);
                result.tireContactPoint = hit.position;
                result.tireContactNormal = hit.normal;
                result.tireFriction =
                    frictionPairs.getTypePairFriction(result.tireSurfaceType, v.mWheelsSimData.getTireData(w).mType);
                // The wheel centre sits a radius above the hit.
                jounce = std::min(s.mMaxCompression,
                                  s.mMaxCompression - (hit.distance - v.mWheelsSimData.getWheelData(w).mRadius));
                // Positive while the spring is being compressed. The previous jounce is kept even
                // in the air, so a landing is measured from full droop.
                const PxReal speed = (jounce - v.mJounces[w]) / timestep;
                // The spring may push but not pull the body down. With strength 30000, jounce
                // 0.05, damping 4000 and speed -0.5, 1500 - 2000 = -500 becomes 0.
                const PxReal force = std::max<PxReal>(0, s.mSpringStrength * jounce + s.mSpringDamperRate * speed);
                result.suspSpringForce = force;
                const btVector3 up = -toBt(result.suspLineDir);
                // The spring pushes where the wheel hangs on the body.
                const btVector3 at = toBt(result.suspLineStart) - body.getCenterOfMassPosition();
                // Bullet takes the point relative to the centre of mass, in world axes. Off-centre
                // pushes make the body roll and pitch.
                body.applyForce(up * force, at);
                // Friction against sliding in the ground plane, at most what
                // the tire's friction and load allow; it acts through the
                // centre so braking does not pitch the body.
                const btVector3 velocity = body.getLinearVelocity();
                // Taking away the part along the suspension leaves the motion across it.
                const btVector3 slide = velocity - up * velocity.dot(up);
                const btScalar slideSpeed = slide.length();
                // Below this speed there is no direction worth dividing out, and at zero the
                // division would fail.
                if (slideSpeed > 1e-4f)
                {
                    // The force that would end the slide in one step, shared among all wheels so
                    // that together they do not reverse it. A mass of 1000 at speed 2 with a step
                    // of 0.02 and 4 wheels gives 1000 * 2 / 0.02 / 4 = 25000. With friction 1 and
                    // a load of 3000, only 3000 is applied.
                    const btScalar stop = slideSpeed / (body.getInvMass() * timestep * btScalar(n));
                    body.applyCentralForce(-slide / slideSpeed * std::min<btScalar>(stop, result.tireFriction * force));
                }
                // Bullet does not move a sleeping body by its forces, so a vehicle on its wheels
                // is kept awake.
                body.activate(true);
            }
            // Stored for wheels in the air as well, since the next update takes its spring speed
            // from it.
            v.mJounces[w] = jounce;
            result.suspJounce = jounce;
            // Results are optional, and an array shorter than the wheel count is filled as far as
            // it goes; the forces are applied either way.
            if (wheelResults && w < wheelResults[i].nbWheelQueryResults && wheelResults[i].wheelQueryResults)
                wheelResults[i].wheelQueryResults[w] = result;
        }
    }
}

} // namespace physx
