// Character controllers: kinematic upright capsules moved by sweep and slide.
#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace physx
{
namespace
{
// The capsule geometry lies along x; a controller stands along y.
const PxQuat kUpright(0, 0, 0.70710678f, 0.70710678f);
// Bounds the work in corners, where each slide may run into another surface. Movement still left
// after the last slide is dropped.
constexpr int kMaxSlides = 4;

PxVec3 toVec(const PxExtendedVec3& v) { return PxVec3(PxReal(v.x), PxReal(v.y), PxReal(v.z)); }

// Collects every shape a box touches.
struct Candidates : PxOverlapCallback
{
    Candidates() : PxOverlapCallback(buffer, 64) {}
    // Each batch is copied out because it lies in the fixed buffer. Returning true asks for
    // further batches, so found can hold more than 64 shapes.
    PxAgain processTouches(const PxOverlapHit* hits, PxU32 n) override
    {
        found.insert(found.end(), hits, hits + n);
        return true;
    }
    PxOverlapHit buffer[64];
    KitVector<PxOverlapHit> found;
};

// Reports each accepted shape as a touch, so that no single blocking hit hides the others. Of the
// caller's filter only an eNONE answer has an effect. The filters are held by reference and must
// outlive the query.
struct TouchAll : PxQueryFilterCallback
{
    TouchAll(const PxControllerFilters& f, const PxRigidActor* self) : filters(f), own(self) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& fd, const PxShape* shape, const PxRigidActor* actor,
                                   PxHitFlags& hf) override
    {
        // The controller's own capsule lies inside the box that move() tests and would otherwise
        // be found each time.
        if (actor == own || (shape->getFlags() & PxShapeFlag::eTRIGGER_SHAPE))
            return PxQueryHitType::eNONE;
        if (filters.mFilterCallback && (filters.mFilterFlags & PxQueryFlag::ePREFILTER) &&
            filters.mFilterCallback->preFilter(fd, shape, actor, hf) == PxQueryHitType::eNONE)
            return PxQueryHitType::eNONE;
        return PxQueryHitType::eTOUCH;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eTOUCH; }
    const PxControllerFilters& filters;
    const PxRigidActor* own;
};
} // namespace

PxControllerManager* PxCreateControllerManager(PxScene& scene) { return kitNew<PxControllerManager>(scene); }

PxController* PxControllerManager::createController(const PxCapsuleControllerDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_ERROR(eINVALID_PARAMETER, "createController: a radius, a height of at least 0, a contact offset and a material are needed");
        return nullptr;
    }
    PxRigidDynamic* actor = mScene->impl()->physics->createRigidDynamic(PxTransform(toVec(desc.position)));
    actor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The description's height is that of the straight part between the caps: radius 0.5 and
    // height 1 give a capsule 2 tall. The actor's origin is the capsule's centre.
    actor->createShape(PxCapsuleGeometry(desc.radius, desc.height * 0.5f), *desc.material, PxTransform(PxVec3(), kUpright));
    PxController* c = kitNew<PxController>(*this, desc, actor);
    actor->userData = desc.userData;
    mScene->addActor(*actor);
    if (mCount == mCapacity)
    {
        // Starts at 8 and then doubles, so adding many controllers copies the array only rarely.
        const PxU32 grown = std::max<PxU32>(8, mCapacity * 2);
        auto* fresh = static_cast<PxController**>(kitAllocate(sizeof(PxController*) * grown));
        std::copy(mControllers, mControllers + mCount, fresh);
        kitDeallocate(mControllers);
        mControllers = fresh;
        mCapacity = grown;
    }
    mControllers[mCount++] = c;
    return c;
}

// Null means the actor belongs to no controller of this manager, which is how move() tells the two
// kinds of hit apart.
PxController* PxControllerManager::controllerOf(const PxRigidActor* actor) const
{
    for (PxU32 i = 0; i < mCount; ++i)
        if (mControllers[i]->getActor() == actor)
            return mControllers[i];
    return nullptr;
}

void PxControllerManager::release()
{
    // Each release() takes the controller out of the array and lowers mCount, which ends the loop.
    // Working from the back leaves no later entries to shift.
    while (mCount)
        mControllers[mCount - 1]->release();
    kitDeallocate(mControllers);
    kitDelete(this);
}

void PxController::release()
{
    PxControllerManager& m = *mManager;
    PxController** end = m.mControllers + m.mCount;
    // Moves the later entries down by one and keeps their order; lowering the count then cuts off
    // the leftover last slot.
    std::remove(m.mControllers, end, this);
    --m.mCount;
    mActor->release();
    kitDelete(this);
}

// Jumps without a sweep, so the capsule may end up overlapping other shapes.
bool PxController::setPosition(const PxExtendedVec3& position)
{
    mPosition = position;
    mActor->setGlobalPose(PxTransform(toVec(position)));
    return true;
}

PxControllerCollisionFlags PxController::move(const PxVec3& disp, PxReal minDist, PxReal, const PxControllerFilters& filters,
                                              const void*)
{
    PxControllerCollisionFlags flags = 0;
    const PxReal length = disp.magnitude();
    // Written as a negated comparison so that a NaN length is refused too. An infinite one fails
    // the second test, and the position stays as it was.
    if (!(length > minDist) || !std::isfinite(length))
        return flags;
    const PxVec3 moveDir = disp * (1 / length);
    const PxCapsuleGeometry capsule(mDesc.radius, mDesc.height * 0.5f);
    const PxFilterData queryData = filters.mFilterData ? *filters.mFilterData : PxFilterData();
    PxVec3 at = toVec(mPosition), remaining = disp;
    for (int slide = 0; slide < kMaxSlides; ++slide)
    {
        const PxReal left = remaining.magnitude();
        if (!(left > minDist))
            break;
        const PxVec3 dir = remaining * (1 / left);
        // The shapes the whole sweep may meet.
        const PxReal reach = mDesc.radius + mDesc.height * 0.5f + mDesc.contactOffset;
        // The box is centred halfway along the path and reaches past both ends. A move of 2 along
        // x with radius 0.5, height 1 and offset 0.1 has a reach of 1.1 and half extents of (2.1,
        // 1.1, 1.1).
        const PxVec3 mid = at + remaining * 0.5f;
        const PxVec3 half(std::fabs(remaining.x) * 0.5f + reach, std::fabs(remaining.y) * 0.5f + reach,
                          std::fabs(remaining.z) * 0.5f + reach);
        Candidates candidates;
        TouchAll filter(filters, mActor);
        // ePREFILTER is added so that TouchAll is asked even when the caller did not set it;
        // TouchAll still looks at the caller's own flags before using the caller's filter.
        mManager->getScene().overlap(PxBoxGeometry(half), PxTransform(mid), candidates,
                                     PxQueryFilterData(queryData, PxQueryFlags(filters.mFilterFlags | PxQueryFlag::ePREFILTER)),
                                     &filter);
        PxSweepHit nearest;
        const PxOverlapHit* nearestOf = nullptr;
        PxController* nearestController = nullptr;
        for (const PxOverlapHit& c : candidates.found)
        {
            PxController* other = mManager->controllerOf(c.actor);
            if (other && filters.mCCTFilterCallback && !filters.mCCTFilterCallback->filter(*this, *other))
                continue;
            PxSweepHit hit;
            const PxTransform pose = c.actor->getGlobalPose() * c.shape->getLocalPose();
            // Sweeps further than the move by the contact offset, so that a surface just past the
            // end is found and the gap to it kept.
            if (!PxGeometryQuery::sweep(dir, left + mDesc.contactOffset, capsule, PxTransform(at, kUpright),
                                        c.shape->getGeometry().any(), pose, hit, PxHitFlags(PxHitFlag::eDEFAULT)))
                continue;
            // Moving away from what the capsule already touches is free.
            if (hit.normal.dot(dir) >= 0)
                continue;
            if (!nearestOf || hit.distance < nearest.distance)
            {
                nearest = hit;
                nearestOf = &c;
                nearestController = other;
            }
        }
        if (!nearestOf)
        {
            at = at + remaining;
            break;
        }
        // Stops short by the contact offset: with 1 left, a hit at 0.6 and an offset of 0.1, the
        // capsule travels 0.5 and keeps 0.5 for sliding. If it is already closer than the offset
        // it does not advance, nor is it pushed back.
        const PxReal travel = std::max<PxReal>(0, nearest.distance - mDesc.contactOffset);
        at = at + dir * std::min(travel, left);
        // The slope limit is compared with the normal's y part, so it is a cosine: 0.707 treats
        // surfaces up to about 45 degrees as ground. The flags add up over all slides of the move.
        flags |= nearest.normal.y > mDesc.slopeLimit    ? PxControllerCollisionFlag::eCOLLISION_DOWN
                 : nearest.normal.y < -mDesc.slopeLimit ? PxControllerCollisionFlag::eCOLLISION_UP
                                                        : PxControllerCollisionFlag::eCOLLISION_SIDES;
        // The callback runs in mid-move. A setPosition on this controller from inside it is
        // overwritten when the move ends, and the controller must not be released there.
        if (mDesc.reportCallback)
        {
            if (nearestController)
            {
                PxControllersHit h;
                h.controller = this;
                h.other = nearestController;
                h.worldPos = PxExtendedVec3(nearest.position.x, nearest.position.y, nearest.position.z);
                h.worldNormal = nearest.normal;
                // Direction and length are those of the whole requested move, not of the current
                // slide.
                h.dir = moveDir;
                h.length = length;
                mDesc.reportCallback->onControllerHit(h);
            }
            else
            {
                PxControllerShapeHit h;
                h.controller = this;
                h.shape = nearestOf->shape;
                h.actor = nearestOf->actor;
                h.triangleIndex = nearest.faceIndex;
                h.worldPos = PxExtendedVec3(nearest.position.x, nearest.position.y, nearest.position.z);
                h.worldNormal = nearest.normal;
                h.dir = moveDir;
                h.length = length;
                mDesc.reportCallback->onShapeHit(h);
            }
        }
        // Slide: what is left of the move, less its part into the surface.
        const PxVec3 rest = dir * (left - std::min(travel, left));
        // Takes out the part that points into the surface: a rest of (0.3, -0.4, 0) on a floor
        // with normal (0, 1, 0) becomes (0.3, 0, 0). Without this the next pass would run into the
        // same surface again.
        remaining = rest - nearest.normal * rest.dot(nearest.normal);
    }
    mPosition = PxExtendedVec3(at.x, at.y, at.z);
    // The kinematic target is given only to an actor that is in a scene. The pose is set in both
    // cases, so that other controllers moved afterwards meet the capsule where it now stands.
    if (mActor->getScene())
        mActor->setKinematicTarget(PxTransform(at));
    mActor->setGlobalPose(PxTransform(at));
    return flags;
}

} // namespace physx
