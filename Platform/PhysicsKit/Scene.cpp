// Scenes over a Bullet dynamics world: actors and shapes, the step as a task,
// the pair filter and the events reported at fetch.
#include "Platform/PhysicsKit/KitInternal.h"

#include <algorithm>

namespace physx
{
// Consults the pair filter before the narrow phase and for the solver.
class KitCollisionDispatcher : public btCollisionDispatcher
{
public:
    // The dispatcher is handed the scene before the scene is fully built: createScene sets the
    // broadphase on the line after this construction. The pointer must therefore only be followed
    // once the world runs, as needsResponse and nearCallback do.
    KitCollisionDispatcher(btCollisionConfiguration* c, PxSceneData* s) : btCollisionDispatcher(c), scene(s)
    {
        // Replaces Bullet's default near callback, so that the filter decides on a pair before any
        // contact algorithm is created for it.
        setNearCallback(nearCallback);
    }

    // Decides whether a pair's contacts reach the solver. A refused pair keeps its manifolds, so
    // gatherEvents can still report touches for pairs that only want notification.
    bool needsResponse(const btCollisionObject* b0, const btCollisionObject* b1) override
    {
        // Bullet's own answer comes first: it refuses bodies flagged as having no contact response
        // and pairs in which neither body can move.
        if (!btCollisionDispatcher::needsResponse(b0, b1))
            return false;
        btBroadphasePair* pair = scene->broadphase->getOverlappingPairCache()->findPair(
            const_cast<btBroadphaseProxy*>(b0->getBroadphaseHandle()), const_cast<btBroadphaseProxy*>(b1->getBroadphaseHandle()));
        if (!pair)
            return true;
        // The filter result lives in the pair's user pointer, used as a plain integer.
        // nearCallback writes it there, and the value is never followed as an address.
        const uintptr_t bits = reinterpret_cast<uintptr_t>(pair->m_internalInfo1);
        return (bits & PxPairFlag::eSOLVE_CONTACT) != 0;
    }

    static void nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info);

    // Not owned. PxScene::release deletes the dispatcher before it frees this data.
    PxSceneData* scene;
};

namespace
{
PxFilterObjectAttributes attributesOf(const PxActorData& a, const PxShapeData& s)
{
    // Kinematic and trigger are added on top of the base kind, so a kinematic body carries both
    // eRIGID_DYNAMIC and eKINEMATIC, and a shader has to test the kinematic bit separately.
    PxFilterObjectAttributes at = a.dynamic ? PxFilterObjectFlag::eRIGID_DYNAMIC : PxFilterObjectFlag::eRIGID_STATIC;
    if (a.kinematic)
        at |= PxFilterObjectFlag::eKINEMATIC;
    if (s.flags & PxShapeFlag::eTRIGGER_SHAPE)
        at |= PxFilterObjectFlag::eTRIGGER;
    return at;
}

bool isTrigger(const PxShape* s) { return (s->impl()->flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }

// The filter over every pair of shapes of two actors; a pair of actors is kept
// when one of its shape pairs is.
uintptr_t evaluatePair(PxSceneData& scene, const PxActorData& a0, const PxActorData& a1)
{
    // Bullet stores one value per pair of bodies while the shader answers per pair of shapes, so
    // the requested flags are merged with OR. If one shape pair asks for touch-found and another
    // for contact points, the body pair carries both bits.
    uintptr_t flags = 0;
    bool kept = false, trigger = false;
    for (PxShape* s0 : a0.shapes)
        for (PxShape* s1 : a1.shapes)
        {
            const PxShapeData& d0 = *s0->impl();
            const PxShapeData& d1 = *s1->impl();
            const bool t0 = isTrigger(s0), t1 = isTrigger(s1);
            // Two triggers do not see each other and the shader is not asked. If no other shape
            // pair is kept, the body pair ends up suppressed.
            if (t0 && t1)
                continue;
            PxPairFlags pairFlags = 0;
            const PxFilterFlags f = scene.desc.filterShader(attributesOf(a0, d0), d0.simulation, attributesOf(a1, d1),
                                                            d1.simulation, pairFlags, scene.desc.filterShaderData,
                                                            scene.desc.filterShaderDataSize);
            if (f & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS))
                continue;
            kept = true;
            trigger = trigger || t0 || t1;
            flags |= pairFlags;
        }
    // A kept trigger pair takes the solve bit out of the merged flags, whatever the shader asked
    // for, so needsResponse keeps the contacts of this body pair from the solver.
    if (trigger)
        flags &= ~uintptr_t(PxPairFlag::eSOLVE_CONTACT);
    // kEvaluated is set whatever the outcome, so even a rejected pair has a nonzero value and is
    // not sent through the shader again.
    return pairbits::kEvaluated | (flags & pairbits::kFlags) | (kept ? 0 : pairbits::kSuppressed) |
           (trigger ? pairbits::kTrigger : 0);
}

// The shape of an actor that a contact's part index names.
PxShape* shapeAt(const PxActorData& a, int index)
{
    if (a.shapes.empty())
        return nullptr;
    // With a compound the index is the child number, which matches the order of a.shapes because
    // kitRebuildActorShape adds children in that order. For shapes {box, sphere}, index 1 gives
    // the sphere and index -1 falls through to the box. For a mesh the index names a triangle, so
    // meshes are left to the loop below.
    if (a.compound && index >= 0 && size_t(index) < a.shapes.size() &&
        a.shapes[size_t(index)]->getGeometryType() != PxGeometryType::eTRIANGLEMESH)
        return a.shapes[size_t(index)];
    for (PxShape* s : a.shapes)
        if (s->getGeometryType() == PxGeometryType::eTRIANGLEMESH)
            return s;
    return a.shapes[0];
}

PxU32 faceOf(const PxShape* s, int index)
{
    // Only a triangle mesh has a meaningful face number; 0xFFFFFFFF stands for no face.
    return s && s->getGeometryType() == PxGeometryType::eTRIANGLEMESH && index >= 0 ? PxU32(index) : 0xFFFFFFFF;
}

int groupOf(const PxActorData& a)
{
    // Kinematic bodies share the static group, because neither kind is moved by contacts.
    return a.dynamic && !a.kinematic ? int(btBroadphaseProxy::DefaultFilter) : int(btBroadphaseProxy::StaticFilter);
}

int maskOf(const PxActorData& a)
{
    // A body that contacts cannot move masks out the static group. AllFilter is -1 and
    // StaticFilter is 2, so the mask is -3, and -3 & 2 is 0: static and kinematic bodies form no
    // broadphase pairs among themselves, and the filter shader is never asked about them.
    return a.dynamic && !a.kinematic ? int(btBroadphaseProxy::AllFilter)
                                     : int(btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter);
}

void addBody(PxSceneData& s, PxActorData& a) { s.world->addRigidBody(a.body, groupOf(a), maskOf(a)); }
} // namespace

// Runs the filter the first time a pair gets here and reuses the stored bits for as long as the
// broadphase keeps the pair. Taking a body out of the world and adding it again drops its pairs,
// which is how kitRebuildActorShape gets them filtered afresh.
void KitCollisionDispatcher::nearCallback(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info)
{
    // The cast holds because this callback is only installed by the KitCollisionDispatcher
    // constructor.
    auto& kd = static_cast<KitCollisionDispatcher&>(d);
    uintptr_t bits = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
    if (!(bits & pairbits::kEvaluated))
    {
        const PxActorData* a0 = actorOf(static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject));
        const PxActorData* a1 = actorOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
        // A pair in which either side has no actor is stored as suppressed, so the lookup is not
        // repeated on each step.
        bits = a0 && a1 ? evaluatePair(*kd.scene, *a0, *a1) : (pairbits::kEvaluated | pairbits::kSuppressed);
        pair.m_internalInfo1 = reinterpret_cast<void*>(bits);
    }
    // Leaving the default callback out means no algorithm is made for a suppressed pair, and so no
    // contacts.
    if (!(bits & pairbits::kSuppressed))
        defaultNearCallback(pair, d, info);
}

// ---------------------------------------------------------------- actors

btTransform shapeWorldTransform(const PxActorData& actor, const PxShapeData& shape)
{
    // The local pose is applied first and the body's pose second.
    return actor.body->getWorldTransform() * toBt(shape.localPose);
}

// Brings the Bullet body in line with the actor's shapes, mass and kinematic state. Call it after
// changing any of these: it reads the current values from the actor data. The body leaves the
// world while it changes, because its group, mask and cached pairs are tied to its stay in the
// world.
void kitRebuildActorShape(PxActorData& a)
{
    const bool inWorld = a.scene && a.body->isInWorld();
    PxSceneData* scene = a.scene ? a.scene->impl() : nullptr;
    if (inWorld)
        scene->world->removeRigidBody(a.body);
    // Deleting a compound does not delete its children; those belong to the PxShape data. The body
    // still points at the old compound here and must not be used until setCollisionShape below.
    delete a.compound;
    a.compound = nullptr;
    btCollisionShape* shape = &a.empty;
    // A single shape at the actor's origin is used directly, with no compound around it. For a
    // unit quaternion w == 1 means no rotation. One box at (0, 0, 0) is attached as it is, while
    // the same box at (0, 1, 0) becomes a compound with one child.
    if (a.shapes.size() == 1 && a.shapes[0]->impl()->localPose.p.magnitude() == 0 &&
        a.shapes[0]->impl()->localPose.q.w == 1)
        shape = a.shapes[0]->impl()->bt;
    else if (!a.shapes.empty())
    {
        // The first argument turns on the compound's own bounding tree, which is done from five
        // children up; the second reserves room for the children.
        a.compound = new btCompoundShape(a.shapes.size() > 4, int(a.shapes.size()));
        for (PxShape* s : a.shapes)
            a.compound->addChildShape(toBt(s->impl()->localPose), s->impl()->bt);
        shape = a.compound;
    }
    a.body->setCollisionShape(shape);
    if (a.dynamic)
    {
        // Mass 0 is Bullet's way of saying immovable, which is what a kinematic body needs. Its
        // a.mass is kept and comes back when the kinematic flag is cleared. With no shapes the
        // inertia stays zero, and Bullet then does not let the body turn under torque.
        btVector3 inertia(0, 0, 0);
        const btScalar mass = a.kinematic ? 0 : a.mass;
        if (mass > 0 && shape != &a.empty)
            shape->calculateLocalInertia(mass, inertia);
        a.body->setMassProps(mass, inertia);
        a.body->updateInertiaTensor();
    }
    // Only an actor whose shapes are all triggers loses contact response as a whole. With a mix of
    // shapes the bits stored on each pair decide, and an actor without shapes does not count as a
    // trigger.
    bool allTriggers = !a.shapes.empty();
    for (PxShape* s : a.shapes)
        allTriggers = allTriggers && isTrigger(s);
    // Read the flags after setMassProps, which sets or clears the static flag according to the
    // mass. A copy taken earlier would write the old static flag back.
    int cf = a.body->getCollisionFlags() & ~int(btCollisionObject::CF_NO_CONTACT_RESPONSE);
    a.body->setCollisionFlags(allTriggers ? cf | btCollisionObject::CF_NO_CONTACT_RESPONSE : cf);
    // Adding comes last because Bullet works out the body's gravity force from its mass at this
    // point, and the group and mask from the current kinematic state.
    if (inWorld)
        addBody(*scene, a);
}

namespace
{
// Makes the actor data, the public object and a Bullet body that is in no world yet. The body
// starts with mass 0 and no motion state, so its own world transform is the one true pose.
template <class T> T* createActor(PxPhysics& physics, const PxTransform& pose, bool dynamic)
{
    PxActorData* d = kitNew<PxActorData>();
    if (!d)
        return nullptr;
    T* a = kitNew<T>(dynamic ? PxConcreteType::eRIGID_DYNAMIC : PxConcreteType::eRIGID_STATIC, d);
    d->self = a;
    d->physics = &physics;
    d->dynamic = dynamic;
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, &d->empty);
    info.m_startWorldTransform = toBt(pose);
    d->body = new btRigidBody(info);
    // Leads from a Bullet collision object back to the actor's data.
    d->body->setUserPointer(d);
    // A static actor is complete with mass 0. A dynamic one needs the rebuild to receive its mass,
    // even before it has shapes.
    if (dynamic)
        kitRebuildActorShape(*d);
    physics.impl()->actors.push_back(a);
    return a;
}
} // namespace

PxRigidStatic* PxPhysics::createRigidStatic(const PxTransform& pose)
{
    return createActor<PxRigidStatic>(*this, pose, false);
}

PxRigidDynamic* PxPhysics::createRigidDynamic(const PxTransform& pose)
{
    return createActor<PxRigidDynamic>(*this, pose, true);
}

PxScene* PxActor::getScene() const { return mData->scene; }

void kitReleaseCloth(PxActorData& a);

void PxActor::release()
{
    // Order matters here. Leaving the scene comes first, while the shapes still exist, so that
    // lost touches and constraints are dealt with. Each shape's release then takes it off
    // d->shapes, which ends the loop, and rebuilds the actor, which needs the body and may create
    // a new compound. Compound and body can therefore only go afterwards.
    PxActorData* d = mData;
    if (d->scene)
        d->scene->removeActor(*this);
    if (d->cloth)
        kitReleaseCloth(*d);
    while (!d->shapes.empty())
        d->shapes.back()->release();
    delete d->compound;
    delete d->body;
    auto& list = d->physics->impl()->actors;
    list.erase(std::find(list.begin(), list.end(), this));
    kitDelete(d);
    kitDeallocate(this);
}

PxTransform PxRigidActor::getGlobalPose() const { return toPx(mData->body->getWorldTransform()); }

void PxRigidActor::setGlobalPose(const PxTransform& pose)
{
    // Both transforms are set, so this is a jump and not a motion: Bullet derives a kinematic
    // body's velocity from the difference between them. PxSceneData::step sets only the first when
    // it applies a kinematic target.
    mData->body->setWorldTransform(toBt(pose));
    mData->body->setInterpolationWorldTransform(toBt(pose));
    // Moves the bounds at once, so the broadphase does not keep the old place until the next step.
    if (mData->scene && mData->body->isInWorld())
        mData->scene->impl()->world->updateSingleAabb(mData->body);
    if (mData->dynamic)
        mData->body->activate(true);
}

PxShape* PxRigidActor::createShape(const PxGeometry& geometry, const PxMaterial& material, const PxTransform& localPose)
{
    if (mData->scene && mData->scene->impl()->busy())
    {
        KIT_ERROR(eINVALID_OPERATION, "createShape: the scene is simulating");
        return nullptr;
    }
    if (!kitValidGeometry(geometry))
    {
        KIT_ERROR(eINVALID_PARAMETER, "createShape: invalid geometry");
        return nullptr;
    }
    // Checked against the actor's present state: Bullet's triangle mesh shapes are meant for
    // bodies that forces do not move.
    if (geometry.getType() == PxGeometryType::eTRIANGLEMESH && mData->dynamic && !mData->kinematic)
    {
        KIT_ERROR(eINVALID_PARAMETER, "createShape: a triangle mesh needs a static or kinematic actor");
        return nullptr;
    }
    PxShapeData* d = kitNew<PxShapeData>();
    if (!d)
        return nullptr;
    PxShape* s = kitNew<PxShape>(d);
    d->self = s;
    d->actor = this;
    d->geometry.storeAny(geometry);
    d->localPose = localPose;
    // The shape stores the address of the material, so the material has to outlive its use by the
    // shape.
    d->material = const_cast<PxMaterial*>(&material);
    d->bt = kitCreateShape(geometry);
    // The list must hold the new shape before the rebuild, which builds the body's collision shape
    // from that list.
    mData->shapes.push_back(s);
    kitRebuildActorShape(*mData);
    return s;
}

PxU32 PxRigidActor::getNbShapes() const { return PxU32(mData->shapes.size()); }

PxU32 PxRigidActor::getShapes(PxShape** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    // Reads one page of the list. With 5 shapes, startIndex 3 and room for 8, two pointers are
    // written and 2 is returned; a start past the end returns 0.
    PxU32 n = 0;
    for (size_t i = startIndex; i < mData->shapes.size() && n < bufferSize; ++i)
        buffer[n++] = mData->shapes[i];
    return n;
}

#define DYN (static_cast<PxActorData*>(mData))
PxVec3 PxRigidDynamic::getLinearVelocity() const { return toPx(DYN->body->getLinearVelocity()); }
void PxRigidDynamic::setLinearVelocity(const PxVec3& v)
{
    DYN->body->setLinearVelocity(toBt(v));
    DYN->body->activate(true);
}
PxVec3 PxRigidDynamic::getAngularVelocity() const { return toPx(DYN->body->getAngularVelocity()); }
void PxRigidDynamic::setAngularVelocity(const PxVec3& v)
{
    DYN->body->setAngularVelocity(toBt(v));
    DYN->body->activate(true);
}
void PxRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    // Only the kinematic flag has an effect here, and setting it to its present value does no
    // work.
    if (flag != PxRigidBodyFlag::eKINEMATIC || DYN->kinematic == value)
        return;
    DYN->kinematic = value;
    int cf = DYN->body->getCollisionFlags() & ~int(btCollisionObject::CF_KINEMATIC_OBJECT);
    DYN->body->setCollisionFlags(value ? cf | btCollisionObject::CF_KINEMATIC_OBJECT : cf);
    DYN->body->setActivationState(value ? DISABLE_DEACTIVATION : ACTIVE_TAG);
    // Drops a target that was not applied yet, so it cannot move the body if it is made kinematic
    // again later.
    DYN->hasTarget = false;
    // Switches the mass between 0 and the stored value and adds the body again under its new
    // group. It relies on DYN->kinematic having been changed above.
    kitRebuildActorShape(*DYN);
}
bool PxRigidDynamic::isKinematic() const { return DYN->kinematic; }
void PxRigidDynamic::setKinematicTarget(const PxTransform& target)
{
    if (!DYN->kinematic)
    {
        KIT_ERROR(eINVALID_OPERATION, "setKinematicTarget: the body is not kinematic");
        return;
    }
    // Only stored. The next step applies it once, so of several calls between two steps the last
    // one counts.
    DYN->target = target;
    DYN->hasTarget = true;
}
bool PxRigidDynamic::isSleeping() const { return !DYN->body->isActive(); }
void PxRigidDynamic::wakeUp() { DYN->body->activate(true); }
void PxRigidDynamic::putToSleep()
{
    // The velocities are cleared first, so the body does not move on with its old speed when
    // something wakes it. If it was awake, the next step reports it through onSleep.
    DYN->body->setLinearVelocity(btVector3(0, 0, 0));
    DYN->body->setAngularVelocity(btVector3(0, 0, 0));
    DYN->body->setActivationState(ISLAND_SLEEPING);
}
void PxRigidDynamic::setMass(PxReal mass)
{
    // Written as a negated comparison so that NaN is refused together with zero and negative
    // values.
    if (!(mass > 0))
    {
        KIT_ERROR(eINVALID_PARAMETER, "setMass: the mass must be greater than 0");
        return;
    }
    DYN->mass = mass;
    // The inertia depends on the mass and has to be worked out again. On a kinematic body the new
    // mass is only kept, and Bullet goes on seeing 0.
    kitRebuildActorShape(*DYN);
}
PxReal PxRigidDynamic::getMass() const { return DYN->mass; }
#undef DYN

// ---------------------------------------------------------------- shapes

PxGeometryType::Enum PxShape::getGeometryType() const { return mData->geometry.getType(); }
PxGeometryHolder PxShape::getGeometry() const { return mData->geometry; }

// Each getter leaves out untouched and returns false when the shape holds another type of
// geometry.
#define GET_GEOMETRY(Name, Type, Enum, member)                                                                         \
    bool PxShape::Name(Type& out) const                                                                                \
    {                                                                                                                  \
        if (mData->geometry.getType() != PxGeometryType::Enum)                                                         \
            return false;                                                                                              \
        out = mData->geometry.member();                                                                                \
        return true;                                                                                                   \
    }
GET_GEOMETRY(getBoxGeometry, PxBoxGeometry, eBOX, box)
GET_GEOMETRY(getSphereGeometry, PxSphereGeometry, eSPHERE, sphere)
GET_GEOMETRY(getCapsuleGeometry, PxCapsuleGeometry, eCAPSULE, capsule)
GET_GEOMETRY(getConvexMeshGeometry, PxConvexMeshGeometry, eCONVEXMESH, convexMesh)
GET_GEOMETRY(getTriangleMeshGeometry, PxTriangleMeshGeometry, eTRIANGLEMESH, triangleMesh)
#undef GET_GEOMETRY

void PxShape::setGeometry(const PxGeometry& geometry)
{
    if (geometry.getType() != mData->geometry.getType() || !kitValidGeometry(geometry))
    {
        KIT_ERROR(eINVALID_PARAMETER, "setGeometry: the geometry must be valid and of the shape's type");
        return;
    }
    // The new shape is built and attached before the old one is destroyed, since the body, or its
    // compound, points at the old one until the rebuild. The old geometry is copied because
    // kitDestroyShape needs the geometry that belongs to the old shape, and the holder is
    // overwritten in between.
    btCollisionShape* fresh = kitCreateShape(geometry);
    const PxGeometryHolder old = mData->geometry;
    btCollisionShape* oldShape = mData->bt;
    mData->geometry.storeAny(geometry);
    mData->bt = fresh;
    kitRebuildActorShape(*mData->actor->impl());
    kitDestroyShape(oldShape, old.any());
}

PxTransform PxShape::getLocalPose() const { return mData->localPose; }
void PxShape::setLocalPose(const PxTransform& pose)
{
    mData->localPose = pose;
    // The pose decides whether the shape is attached directly or through a compound, and a
    // compound holds its own copy of it, so storing the new pose alone would not move the shape.
    kitRebuildActorShape(*mData->actor->impl());
}
PxFilterData PxShape::getSimulationFilterData() const { return mData->simulation; }
// Read when the filter next evaluates a pair. Bits already stored on an overlapping pair stay as
// they are until the pair is formed anew.
void PxShape::setSimulationFilterData(const PxFilterData& data) { mData->simulation = data; }
PxFilterData PxShape::getQueryFilterData() const { return mData->query; }
void PxShape::setQueryFilterData(const PxFilterData& data) { mData->query = data; }
void PxShape::setFlag(PxShapeFlag::Enum flag, bool value)
{
    mData->flags = value ? PxShapeFlags(mData->flags | flag) : PxShapeFlags(mData->flags & ~flag);
    // The trigger flag changes the body's contact response and the filter's result, so the actor
    // is rebuilt and, if it is in a world, its pairs are filtered again. Other flags are only
    // stored.
    if (flag == PxShapeFlag::eTRIGGER_SHAPE)
        kitRebuildActorShape(*mData->actor->impl());
}
PxShapeFlags PxShape::getFlags() const { return mData->flags; }
PxMaterial* PxShape::getMaterial() const { return mData->material; }
PxRigidActor* PxShape::getActor() const { return mData->actor; }

void PxShape::release()
{
    // The touches are forgotten while the shape is still whole. Then it leaves the list, the
    // rebuild detaches it from the body, and only after that is the Bullet shape destroyed; any
    // earlier and the body would point at freed memory.
    PxActorData& a = *mData->actor->impl();
    if (a.scene)
        a.scene->impl()->forgetShape(this, false);
    a.shapes.erase(std::find(a.shapes.begin(), a.shapes.end(), this));
    kitRebuildActorShape(a);
    kitDestroyShape(mData->bt, mData->geometry.any());
    kitDelete(mData);
    kitDeallocate(this);
}

// ---------------------------------------------------------------- constraints

PxConstraint* PxPhysics::createConstraint(PxRigidActor* actor0, PxRigidActor* actor1, void* externalReference,
                                          PxU32 typeID)
{
    // A null actor stands for the fixed world, so the scene comes from whichever actor has one.
    // The next test turns away two nulls, the same actor twice, and a pair in which only one actor
    // is in a scene.
    PxScene* scene = actor0 && actor0->getScene() ? actor0->getScene() : actor1 ? actor1->getScene() : nullptr;
    if (!scene || (actor0 && actor1 && actor0->getScene() != actor1->getScene()) || actor0 == actor1)
    {
        KIT_ERROR(eINVALID_PARAMETER, "createConstraint: two different actors of one scene are needed");
        return nullptr;
    }
    PxConstraintData* d = kitNew<PxConstraintData>();
    if (!d)
        return nullptr;
    PxConstraint* c = kitNew<PxConstraint>(d);
    d->self = c;
    d->scene = scene;
    d->actors[0] = actor0;
    d->actors[1] = actor1;
    d->reference = externalReference;
    d->typeID = typeID;
    // The anchor is a body of mass 0 that is never added to the world and stands in for a null
    // actor.
    btRigidBody& b0 = actor0 ? *actor0->impl()->body : *scene->impl()->anchor;
    btRigidBody& b1 = actor1 ? *actor1->impl()->body : *scene->impl()->anchor;
    // Both frames sit at the second body's origin, so the constraint holds
    // the bodies where they are now.
    const btTransform frame1 = btTransform::getIdentity();
    // The second body's pose seen from the first. With unrotated bodies at x = 2 and x = 5, frame0
    // lies at x = 3, and 2 + 3 equals 5 + 0, so the constraint starts without error and does not
    // pull.
    const btTransform frame0 = b0.getWorldTransform().inverse() * b1.getWorldTransform();
    d->bt = new btFixedConstraint(b0, b1, frame0, frame1);
    // The solver writes forces only where a feedback structure is attached. It lives in the
    // constraint data, which is freed after the Bullet constraint. Clearing it lets getForce
    // return zero before the first step.
    d->bt->setJointFeedback(&d->feedback);
    d->feedback.m_appliedForceBodyA.setZero();
    d->feedback.m_appliedTorqueBodyA.setZero();
    // The second argument turns off collisions between the two linked bodies.
    scene->impl()->world->addConstraint(d->bt, true);
    scene->impl()->constraints.push_back(c);
    return c;
}

void* PxConstraint::getExternalReference(PxU32& typeID) const
{
    typeID = mData->typeID;
    return mData->reference;
}

void PxConstraint::getForce(PxVec3& linear, PxVec3& angular) const
{
    // The force and torque on the first body, as left by the latest solver run.
    linear = toPx(mData->feedback.m_appliedForceBodyA);
    angular = toPx(mData->feedback.m_appliedTorqueBodyA);
}

void PxConstraint::setBreakForce(PxReal linear, PxReal angular)
{
    mData->breakLinear = linear;
    mData->breakAngular = angular;
}

void PxConstraint::getBreakForce(PxReal& linear, PxReal& angular) const
{
    linear = mData->breakLinear;
    angular = mData->breakAngular;
}

// Bullet disables a constraint whose impulse passes its breaking threshold, so disabled is read as
// broken.
bool PxConstraint::isBroken() const { return !mData->bt->isEnabled(); }

void PxConstraint::release()
{
    PxSceneData& s = *mData->scene->impl();
    // The world holds a plain pointer to the constraint, so it has to be taken out before it is
    // deleted.
    s.world->removeConstraint(mData->bt);
    s.constraints.erase(std::find(s.constraints.begin(), s.constraints.end(), this));
    delete mData->bt;
    kitDelete(mData);
    kitDeallocate(this);
}

// ---------------------------------------------------------------- scene

PxScene* PxPhysics::createScene(const PxSceneDesc& desc)
{
    if (!desc.isValid())
    {
        KIT_ERROR(eINVALID_PARAMETER, "createScene: the description needs a filter shader and a CPU dispatcher");
        return nullptr;
    }
    PxSceneData* d = kitNew<PxSceneData>(desc);
    if (!d)
        return nullptr;
    PxScene* s = kitNew<PxScene>(d);
    d->self = s;
    d->physics = this;
    d->task.scene = d;
    // One hundredth of the length scale: 0.01 for a scale of 1, or 1 for a scale of 100.
    // gatherEvents counts points up to this gap as touching.
    d->touchDistance = 0.01f * mData->scale.length;
    // Each object is built from those before it: the dispatcher takes the configuration, and the
    // world takes all four. PxScene::release deletes them in the reverse order.
    d->configuration = new btDefaultCollisionConfiguration();
    d->dispatcher = new KitCollisionDispatcher(d->configuration, d);
    d->broadphase = new btDbvtBroadphase();
    d->solver = new btSequentialImpulseConstraintSolver();
    d->world = new btDiscreteDynamicsWorld(d->dispatcher, d->broadphase, d->solver, d->configuration);
    d->anchor = new btRigidBody(0, nullptr, &d->anchorShape);
    d->world->setGravity(toBt(desc.gravity));
    d->world->getSolverInfo().m_restitutionVelocityThreshold = desc.bounceThresholdVelocity;
    mData->scenes.push_back(s);
    return s;
}

const PxSceneDesc& PxScene::getDescription() const { return mData->desc; }

void PxScene::release()
{
    PxSceneData* d = mData;
    // Waits for a running step and delivers its events. It also ends the busy state, in which
    // removeActor refuses to work and the loop over the actors below would not finish. Without a
    // pending step it returns at once.
    fetchResults(true);
    while (!d->constraints.empty())
        d->constraints.back()->release();
    // The actors are only taken out of the scene. They stay alive and can be added to another one.
    while (!d->actors.empty())
        removeActor(*d->actors.back());
    // The world goes first because its destructor still uses the broadphase and the dispatcher;
    // the configuration goes last because the dispatcher uses its memory pools.
    delete d->world;
    delete d->anchor;
    delete d->solver;
    delete d->broadphase;
    delete d->dispatcher;
    delete d->configuration;
    auto& list = d->physics->impl()->scenes;
    list.erase(std::find(list.begin(), list.end(), this));
    kitDelete(d);
    kitDeallocate(this);
}

void PxScene::setGravity(const PxVec3& g)
{
    // The copy in desc is more than a record for getGravity: the step passes it to cloth, which
    // Bullet's gravity does not reach.
    mData->desc.gravity = g;
    mData->world->setGravity(toBt(g));
}
PxVec3 PxScene::getGravity() const { return mData->desc.gravity; }
void PxScene::setBounceThresholdVelocity(PxReal v)
{
    mData->desc.bounceThresholdVelocity = v;
    mData->world->getSolverInfo().m_restitutionVelocityThreshold = v;
}
PxReal PxScene::getBounceThresholdVelocity() const { return mData->desc.bounceThresholdVelocity; }
void PxScene::setSimulationEventCallback(PxSimulationEventCallback* callback)
{
    mData->desc.simulationEventCallback = callback;
}
PxSimulationEventCallback* PxScene::getSimulationEventCallback() const { return mData->desc.simulationEventCallback; }
PxTaskManager* PxScene::getTaskManager() const { return &mData->taskManager; }

bool PxSceneData::busy()
{
    // stepState is 0 when idle, 1 while a step runs and 2 when its results wait to be fetched.
    // Only 1 counts as busy, so actors can be changed between the end of a step and the fetch.
    std::lock_guard<std::mutex> lock(stepMutex);
    return stepState == 1;
}

void PxScene::addActor(PxActor& actor)
{
    PxActorData& a = *actor.impl();
    if (a.scene || mData->busy())
    {
        KIT_ERROR(eINVALID_OPERATION, "addActor: the actor is in a scene already, or the scene is simulating");
        return;
    }
    a.scene = this;
    // Starting from awake means an active newcomer raises no wake event, while one that is already
    // asleep is reported through onSleep after its first step.
    a.wasAwake = true;
    if (a.body)
        addBody(*mData, a);
    mData->actors.push_back(&actor);
}

void PxScene::removeActor(PxActor& actor)
{
    PxActorData& a = *actor.impl();
    if (a.scene != this || mData->busy())
    {
        KIT_ERROR(eINVALID_OPERATION, "removeActor: the actor is not in this scene, or the scene is simulating");
        return;
    }
    // Done first, while the body and the touch records still exist, so that the next fetch reports
    // these touches as lost with the actor flagged removed.
    for (PxShape* s : a.shapes)
        mData->forgetShape(s, true);
    // Constraints on the actor go with it.
    for (size_t i = mData->constraints.size(); i-- > 0;)
    {
        // The walk goes from the end because release erases the entry from this same list. With
        // three constraints, releasing number 1 moves number 2 into its place, and that one has
        // been looked at already.
        PxConstraintData& c = *mData->constraints[i]->impl();
        if (c.actors[0] == &actor || c.actors[1] == &actor)
            c.self->release();
    }
    if (a.body)
        mData->world->removeRigidBody(a.body);
    mData->actors.erase(std::find(mData->actors.begin(), mData->actors.end(), &actor));
    a.scene = nullptr;
}

namespace
{
bool selected(const PxActor* a, PxActorTypeSelectionFlags types)
{
    switch (a->getConcreteType())
    {
    case PxConcreteType::eRIGID_STATIC:
        return types & PxActorTypeSelectionFlag::eRIGID_STATIC;
    case PxConcreteType::eRIGID_DYNAMIC:
        return types & PxActorTypeSelectionFlag::eRIGID_DYNAMIC;
    // Any type that is not a rigid body is counted as cloth.
    default:
        return types & PxActorTypeSelectionFlag::eCLOTH;
    }
}
} // namespace

PxU32 PxScene::getNbActors(PxActorTypeSelectionFlags types) const
{
    return PxU32(std::count_if(mData->actors.begin(), mData->actors.end(),
                               [&](const PxActor* a) { return selected(a, types); }));
}

PxU32 PxScene::getActors(PxActorTypeSelectionFlags types, PxActor** buffer, PxU32 bufferSize, PxU32 startIndex) const
{
    PxU32 seen = 0, n = 0;
    // seen grows only for actors of the wanted types, so startIndex counts matches and not list
    // positions. With matches at positions 0, 2 and 3 and startIndex 1, the actors at 2 and 3 are
    // written.
    for (PxActor* a : mData->actors)
        if (selected(a, types) && seen++ >= startIndex && n < bufferSize)
            buffer[n++] = a;
    return n;
}

void PxScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats = PxSimulationStatistics();
    for (PxActor* a : mData->actors)
    {
        const PxActorData& d = *a->impl();
        if (d.cloth)
            continue;
        if (!d.dynamic)
            ++stats.nbStaticBodies;
        else if (d.kinematic)
            ++stats.nbKinematicBodies;
        else
            ++stats.nbDynamicBodies;
    }
}

// ---------------------------------------------------------------- the step

void PxScene::simulate(PxReal elapsedTime, PxBaseTask* completionTask, void*, PxU32, bool)
{
    PxSceneData& d = *mData;
    {
        std::lock_guard<std::mutex> lock(d.stepMutex);
        // Each step needs its own fetch before the next one: the event lists are emptied there,
        // and state 2 also blocks a new step.
        if (d.stepState != 0)
        {
            KIT_ERROR(eINVALID_OPERATION, "simulate: the last step's results have not been fetched");
            return;
        }
        if (!(elapsedTime > 0))
        {
            KIT_ERROR(eINVALID_PARAMETER, "simulate: the step must be greater than 0");
            return;
        }
        // Set before the task can start, so that busy and fetchResults see a running step from the
        // moment it is submitted.
        d.stepState = 1;
        d.stepTime = elapsedTime;
    }
    // The continuation is set before the task's own reference is dropped, because dropping it may
    // start the task. The lock has been given up by now: if the dispatcher runs the task on this
    // thread, SimulationTask::release takes the same mutex.
    d.task.setContinuation(d.taskManager, completionTask);
    d.task.removeReference();
}

void SimulationTask::run() { scene->step(); }

void SimulationTask::release()
{
    // State 2 is set last. A thread waiting in fetchResults may go on to release the scene, and
    // this task with it, so the base class must be finished with the object by then. Notifying
    // under the lock keeps the waiter from leaving before the condition variable is done with.
    PxSceneData* s = scene;
    PxLightCpuTask::release();
    std::lock_guard<std::mutex> lock(s->stepMutex);
    s->stepState = 2;
    s->stepDone.notify_all();
}

void PxSceneData::step()
{
    for (PxConstraint* c : constraints)
    {
        PxConstraintData& cd = *c->impl();
        // Bullet compares impulses, and a force over one step is force times time: a limit of 500
        // with a step of 0.02 becomes 10. It is set again each step because both the limit and the
        // step length may have changed.
        cd.bt->setBreakingImpulseThreshold(cd.breakLinear * stepTime);
    }
    for (PxActor* a : actors)
    {
        PxActorData& d = *a->impl();
        if (d.kinematic && d.hasTarget)
        {
            // Only the world transform is set, so Bullet sees a motion from the old pose and
            // derives a velocity that pushes what it touches. A target 0.1 away with a step of
            // 0.02 gives a speed of 5. With hasTarget cleared, the body rests in the next step
            // unless a new target comes.
            d.body->setWorldTransform(toBt(d.target));
            d.hasTarget = false;
        }
    }
    // Zero substeps selects Bullet's variable mode: one step of exactly stepTime, with no time
    // carried over and no interpolation.
    world->stepSimulation(stepTime, 0, stepTime);
    for (PxActor* a : actors)
        if (a->impl()->cloth)
            a->impl()->cloth->step(stepTime, desc.gravity);
    // Gathered on the task's thread while the state is still 1. The lists are handed to the
    // callback only after the state has reached 2.
    gatherEvents();
}

bool PxScene::fetchResults(bool block)
{
    PxSceneData& d = *mData;
    {
        std::unique_lock<std::mutex> lock(d.stepMutex);
        // With no step started there is nothing to wait for, so even a blocking call returns
        // false.
        if (d.stepState == 0 || (!block && d.stepState != 2))
            return false;
        d.stepDone.wait(lock, [&] { return d.stepState == 2; });
        // The state is reset and the lock given up before the callbacks run. A callback that calls
        // addActor, for example, reaches busy, which takes the same mutex and would block on
        // itself.
        d.stepState = 0;
    }
    PxSimulationEventCallback* cb = d.desc.simulationEventCallback;
    if (cb)
    {
        if (!d.broken.empty())
            cb->onConstraintBreak(d.broken.data(), PxU32(d.broken.size()));
        if (!d.woken.empty())
            cb->onWake(d.woken.data(), PxU32(d.woken.size()));
        if (!d.slept.empty())
            cb->onSleep(d.slept.data(), PxU32(d.slept.size()));
        for (ContactEvent& e : d.contacts)
        {
            // The pointer is set only now because points may move in memory while it grows.
            // Offsets stay valid: if the first event has 4 points and the second 2, they start at
            // 0 and 4.
            e.pair.internalPoints = d.points.data() + e.firstPoint;
            cb->onContact(e.header, &e.pair, 1);
        }
        if (!d.triggers.empty())
            cb->onTrigger(d.triggers.data(), PxU32(d.triggers.size()));
    }
    // Emptied even without a callback, or old events would pile up. The contact points go too, so
    // extractContacts has to be called inside onContact.
    d.broken.clear();
    d.woken.clear();
    d.slept.clear();
    d.contacts.clear();
    d.points.clear();
    d.triggers.clear();
    return true;
}

PxU32 PxContactPair::extractContacts(PxContactPairPoint* userBuffer, PxU32 bufferSize) const
{
    // Copies no more than the buffer holds. A lost touch has a count of 0, so its null or empty
    // point range is not read.
    const PxU32 n = std::min<PxU32>(contactCount, bufferSize);
    for (PxU32 i = 0; i < n; ++i)
        userBuffer[i] = internalPoints[i];
    return n;
}

namespace
{
void addLost(PxSceneData& s, const TouchKey& k, const TouchState& t, PxU16 shapeFlags, PxU16 actorFlags)
{
    // Trigger touches are reported whether or not the pair asked for lost events, just as
    // gatherEvents does for new ones.
    if (t.trigger)
    {
        PxTriggerPair p;
        p.triggerShape = t.triggerIs0 ? k.s0 : k.s1;
        p.triggerActor = t.triggerIs0 ? t.a0 : t.a1;
        p.otherShape = t.triggerIs0 ? k.s1 : k.s0;
        p.otherActor = t.triggerIs0 ? t.a1 : t.a0;
        p.status = PxPairFlag::eNOTIFY_TOUCH_LOST;
        // Shape flags name shape 0 and 1; trigger flags name trigger and other.
        const bool removed0 = shapeFlags & PxContactPairFlag::eREMOVED_SHAPE_0;
        const bool removed1 = shapeFlags & PxContactPairFlag::eREMOVED_SHAPE_1;
        // Translates from shape numbers to roles. If shape 1 is the trigger and is the one
        // removed, triggerIs0 is false, the first test picks removed1 and sets
        // eREMOVED_SHAPE_TRIGGER, and the second picks removed0 and sets nothing.
        p.flags = PxU8(((t.triggerIs0 ? removed0 : removed1) ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0) |
                       ((t.triggerIs0 ? removed1 : removed0) ? PxTriggerPairFlag::eREMOVED_SHAPE_OTHER : 0));
        s.triggers.push_back(p);
        return;
    }
    if (!(t.flags & PxPairFlag::eNOTIFY_TOUCH_LOST))
        return;
    ContactEvent e;
    e.header.actors[0] = t.a0;
    e.header.actors[1] = t.a1;
    e.header.flags = actorFlags;
    e.pair.shapes[0] = k.s0;
    e.pair.shapes[1] = k.s1;
    e.pair.contactCount = 0;
    e.pair.flags = shapeFlags;
    e.pair.events = PxPairFlag::eNOTIFY_TOUCH_LOST;
    e.pair.internalPoints = nullptr;
    e.firstPoint = s.points.size();
    s.contacts.push_back(e);
}
} // namespace

// Pairs that touched a shape being removed are reported lost at the next
// fetch, flagged removed.
void PxSceneData::forgetShape(PxShape* shape, bool actorRemoved)
{
    for (auto it = touching.begin(); it != touching.end();)
    {
        // The shape may be on either side of the key, since the order follows the broadphase pair.
        const bool is0 = it->first.s0 == shape, is1 = it->first.s1 == shape;
        if (!is0 && !is1)
        {
            ++it;
            continue;
        }
        const PxU16 shapeFlags = PxU16((is0 ? PxContactPairFlag::eREMOVED_SHAPE_0 : 0) |
                                       (is1 ? PxContactPairFlag::eREMOVED_SHAPE_1 : 0));
        const PxU16 actorFlags =
            actorRemoved ? PxU16(is0 ? PxContactPairHeaderFlag::eREMOVED_ACTOR_0 : PxContactPairHeaderFlag::eREMOVED_ACTOR_1)
                         : PxU16(0);
        addLost(*this, it->first, it->second, shapeFlags, actorFlags);
        // Erasing the record keeps the next gatherEvents from reporting the same touch as lost a
        // second time.
        it = touching.erase(it);
    }
}

void PxSceneData::gatherEvents()
{
    // Builds this step's touches in touchingNext, compares them with touching from the step
    // before, and swaps the two at the end. The order matters: point events are opened first, then
    // given their event bits, then touches without points and lost touches are added.
    touchingNext.clear();
    btBroadphasePairArray& pairs = broadphase->getOverlappingPairCache()->getOverlappingPairArray();
    const uintptr_t reported = PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS |
                               PxPairFlag::eNOTIFY_TOUCH_LOST | pairbits::kTrigger;
    for (int i = 0; i < pairs.size(); ++i)
    {
        btBroadphasePair& pair = pairs[i];
        const uintptr_t bits = reinterpret_cast<uintptr_t>(pair.m_internalInfo1);
        // Skips pairs that were not filtered, were rejected, asked for no touch event, or have no
        // algorithm and so no contacts. Asking for contact points alone is not enough to pass; a
        // touch bit or the trigger bit must be there too.
        if (!(bits & pairbits::kEvaluated) || (bits & pairbits::kSuppressed) || !(bits & reported) || !pair.m_algorithm)
            continue;
        const btCollisionObject* o0 = static_cast<btCollisionObject*>(pair.m_pProxy0->m_clientObject);
        PxActorData* a0 = actorOf(o0);
        PxActorData* a1 = actorOf(static_cast<btCollisionObject*>(pair.m_pProxy1->m_clientObject));
        if (!a0 || !a1)
            continue;
        const PxPairFlags flags = PxPairFlags(bits & pairbits::kFlags);
        const bool wantPoints = (flags & PxPairFlag::eNOTIFY_CONTACT_POINTS) && !(bits & pairbits::kTrigger);
        // Without the solve bit the solver never sees the contact, so there is no impulse to
        // report.
        const bool impulses = flags & PxPairFlag::eSOLVE_CONTACT;
        manifolds.resize(0);
        pair.m_algorithm->getAllContactManifolds(manifolds);
        for (int m = 0; m < manifolds.size(); ++m)
        {
            const btPersistentManifold& man = *manifolds[m];
            // A manifold may list the two bodies in the opposite order to the broadphase pair.
            // Everything below is turned into the pair's order, so that a touch has the same key
            // in each step.
            const bool swapped = man.getBody0() != o0;
            for (int p = 0; p < man.getNumContacts(); ++p)
            {
                const btManifoldPoint& pt = man.getContactPoint(p);
                // Bullet keeps points that are close but apart. With a touchDistance of 0.01, a
                // gap of 0.02 is no touch, while a penetration, given as -0.005, is one.
                if (pt.getDistance() > touchDistance)
                    continue;
                const int index0 = swapped ? pt.m_index1 : pt.m_index0;
                const int index1 = swapped ? pt.m_index0 : pt.m_index1;
                PxShape* s0 = shapeAt(*a0, index0);
                PxShape* s1 = shapeAt(*a1, index1);
                if (!s0 || !s1 || (isTrigger(s0) && isTrigger(s1)))
                    continue;
                // Many points of the same two shapes share one entry; each later point just writes
                // the same values again.
                TouchState& t = touchingNext[TouchKey{s0, s1}];
                t.a0 = static_cast<PxRigidActor*>(a0->self);
                t.a1 = static_cast<PxRigidActor*>(a1->self);
                t.flags = flags;
                t.trigger = isTrigger(s0) || isTrigger(s1);
                t.triggerIs0 = isTrigger(s0);
                if (!wantPoints || t.trigger)
                    continue;
                // Points of one shape pair lie together: a new pair's first
                // point opens its event.
                PxContactPairPoint cp;
                // Bullet's normal points from its body B towards A. Turned round for a swapped
                // manifold, it points from shape 1 towards shape 0 in both cases, and the position
                // is the one on shape 0.
                cp.position = toPx(swapped ? pt.getPositionWorldOnB() : pt.getPositionWorldOnA());
                cp.separation = pt.getDistance();
                cp.normal = toPx(swapped ? -pt.m_normalWorldOnB : pt.m_normalWorldOnB);
                // Face indices in the manifold's own order; the pair says
                // when that is swapped.
                cp.internalFaceIndex0 = faceOf(swapped ? s1 : s0, pt.m_index0);
                cp.internalFaceIndex1 = faceOf(swapped ? s0 : s1, pt.m_index1);
                cp.impulse = impulses ? cp.normal * pt.getAppliedImpulse() : PxVec3();
                bool opened = false;
                if (!contacts.empty())
                {
                    ContactEvent& last = contacts.back();
                    // Only the last event is compared, because an event's points must be one
                    // unbroken run in points. If the same two shapes come up again after another
                    // pair, a further event is opened. The 0xFFFF mark keeps points out of
                    // finished events, such as those left by forgetShape.
                    opened = last.pair.shapes[0] == s0 && last.pair.shapes[1] == s1 && last.pair.events == 0xFFFF;
                }
                if (!opened)
                {
                    ContactEvent e;
                    e.header.actors[0] = t.a0;
                    e.header.actors[1] = t.a1;
                    e.header.flags = 0;
                    e.pair.shapes[0] = s0;
                    e.pair.shapes[1] = s1;
                    e.pair.contactCount = 0;
                    e.pair.flags = PxU16((impulses ? PxContactPairFlag::eHAS_IMPULSES : 0) |
                                         (swapped ? PxContactPairFlag::eSHAPES_SWAPPED : 0));
                    e.pair.events = 0xFFFF; // marks an event still being filled
                    e.pair.internalPoints = nullptr;
                    e.firstPoint = points.size();
                    contacts.push_back(e);
                }
                points.push_back(cp);
                ++contacts.back().pair.contactCount;
            }
        }
    }

    // Events: found, persists and lost, against the last step's touches.
    for (ContactEvent& e : contacts)
        if (e.pair.events == 0xFFFF)
        {
            const TouchKey k{e.pair.shapes[0], e.pair.shapes[1]};
            const TouchState& t = touchingNext[k];
            const bool before = touching.count(k) != 0;
            // Keeps only what the pair asked for. A pair that wants touch-found alone and touched
            // in the last step as well gets 0 and is dropped below; its points stay in the array,
            // so the offsets of other events still hold.
            e.pair.events = PxU16(t.flags & (before ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND));
        }
    for (const auto& entry : touchingNext)
    {
        const TouchKey& k = entry.first;
        const TouchState& t = entry.second;
        const bool before = touching.count(k) != 0;
        if (t.trigger)
        {
            // A trigger reports the start of a touch and, through addLost, its end; the steps
            // between give no event.
            if (!before)
            {
                PxTriggerPair p;
                p.triggerShape = t.triggerIs0 ? k.s0 : k.s1;
                p.triggerActor = t.triggerIs0 ? t.a0 : t.a1;
                p.otherShape = t.triggerIs0 ? k.s1 : k.s0;
                p.otherActor = t.triggerIs0 ? t.a1 : t.a0;
                p.status = PxPairFlag::eNOTIFY_TOUCH_FOUND;
                p.flags = 0;
                triggers.push_back(p);
            }
            continue;
        }
        // Shapes that already have an event with points need no second one. What remains are
        // touches whose pair did not ask for points.
        const bool hasPoints = std::any_of(contacts.begin(), contacts.end(), [&](const ContactEvent& e)
                                           { return e.pair.shapes[0] == k.s0 && e.pair.shapes[1] == k.s1 && e.pair.contactCount; });
        if (hasPoints)
            continue;
        const PxU16 events = PxU16(t.flags & (before ? PxPairFlag::eNOTIFY_TOUCH_PERSISTS : PxPairFlag::eNOTIFY_TOUCH_FOUND));
        if (!events)
            continue;
        ContactEvent e;
        e.header.actors[0] = t.a0;
        e.header.actors[1] = t.a1;
        e.header.flags = 0;
        e.pair.shapes[0] = k.s0;
        e.pair.shapes[1] = k.s1;
        e.pair.contactCount = 0;
        e.pair.flags = 0;
        e.pair.events = events;
        e.pair.internalPoints = nullptr;
        e.firstPoint = points.size();
        contacts.push_back(e);
    }
    // What touched in the last step and does not now is lost. Nothing was removed here, so the
    // flags are 0; removals have gone through forgetShape and are no longer in touching.
    for (const auto& [k, t] : touching)
        if (!touchingNext.count(k))
            addLost(*this, k, t, 0, 0);
    // Contact events with no event asked for carry nothing to report.
    contacts.erase(std::remove_if(contacts.begin(), contacts.end(), [](const ContactEvent& e) { return e.pair.events == 0; }),
                   contacts.end());
    // Has to follow the comparisons above. The old set ends up in touchingNext, where the next
    // call clears it.
    touching.swap(touchingNext);

    for (PxConstraint* c : constraints)
    {
        PxConstraintData& cd = *c->impl();
        // A broken constraint stays in the list until it is released, so the reported mark limits
        // it to one event.
        if (!cd.bt->isEnabled() && !cd.reported)
        {
            cd.reported = true;
            broken.push_back(PxConstraintInfo{c, cd.reference, cd.typeID});
        }
    }
    for (PxActor* a : actors)
    {
        PxActorData& d = *a->impl();
        if (!d.dynamic)
            continue;
        const bool awake = d.body->isActive();
        // Only a change of state is reported. A body that was awake and is now asleep appears once
        // in slept and not again until it has woken.
        if (awake != d.wasAwake)
            (awake ? woken : slept).push_back(a);
        d.wasAwake = awake;
    }
}

} // namespace physx
