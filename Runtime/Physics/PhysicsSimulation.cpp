// The fixed step: the kit's simulation, the write-back of poses, and the
// messages made of the trigger, contact and joint events the kit reported.
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsKitServices.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsManager.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace
{
// Class ID whose transform-changed callback InterpolateBodies turns off and on around its writes.
constexpr int32_t kRigidbodyClass = 54;
// These two masks are tested against GetSupportedMessages, so that a message no component on the
// game object handles is not built or tracked.
constexpr uint32_t kReceivesVelocityChange = 32;
constexpr uint32_t kReceivesTriggerStay = 512;

// The concrete type is checked before the cast because the kit hands out base actor pointers. Null
// and actors of another type both give null, which callers take as "nothing to do".
PxRigidDynamic* AsDynamic(PxRigidActor* actor)
{
    return actor != nullptr && actor->getConcreteType() == PxConcreteType::eRIGID_DYNAMIC
               ? static_cast<PxRigidDynamic*>(actor)
               : nullptr;
}

PxVec3 DynamicVelocity(PxRigidActor* actor)
{
    const PxRigidDynamic* body = AsDynamic(actor);
    return body != nullptr ? body->getLinearVelocity() : PxVec3();
}

// A collider's rigid body stands for it; without one the collider itself.
Component& BodyOrSelf(Collider& collider)
{
    Component* body = collider.GetRigidbody();
    return body != nullptr ? *body : collider;
}

// A component without a game object counts as not receiving, since there is nothing to send to.
bool ReceivesTriggerStay(const Component& component)
{
    const GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr && (gameObject->GetSupportedMessages() & kReceivesTriggerStay) != 0;
}

// Drops the message when the component has no game object, so callers need not check.
void SendToGameObject(Component& component, const MessageIdentifier& message, MessageData& data)
{
    if (GameObject* gameObject = component.GetGameObjectPtr())
        gameObject->SendMessage(message, data);
}

// Turns immediate destruction off for a scope and on again after it.
struct DisabledImmediateDestruction
{
    // The switch is a plain flag and not a count: when an inner scope ends, destruction is allowed
    // again for the outer one too. Keep these scopes unnested.
    DisabledImmediateDestruction() { SetDisableImmediateDestruction(true); }
    ~DisabledImmediateDestruction() { SetDisableImmediateDestruction(false); }
};
} // namespace

// ---------------------------------------------------------------- trigger-pair maps

bool TriggerPairMap::MarkRemoved(const TriggerPairKey& key, TriggerPairEntry** entry)
{
    // Returns true only for the first marking of a pair. The entry stays in the map until
    // PurgeRemoved, so the caller can still read its colliders through the pointer, and a loop
    // over the map is not disturbed by an erase.
    auto found = pairs.find(key);
    if (found == pairs.end() || found->second.removed)
        return false;
    found->second.removed = 1;
    pendingRemoval.push_back(key);
    if (entry != nullptr)
        *entry = &found->second;
    return true;
}

void TriggerPairMap::PurgeRemoved()
{
    // A queued key is no proof that the pair is still gone: DispatchTriggerEvents clears the mark
    // when the shapes touch again before the purge, and such a pair must stay. A pair removed,
    // re-entered and removed again is queued twice; the second lookup finds nothing and is
    // skipped.
    for (const TriggerPairKey& key : pendingRemoval)
    {
        auto found = pairs.find(key);
        if (found != pairs.end() && found->second.removed)
            pairs.erase(found);
    }
    pendingRemoval.clear();
}

void TriggerPairMap::Clear()
{
    pairs.clear();
    pendingRemoval.clear();
}

// Forgets the pairs without sending exit messages.
void PhysicsManager::ClearTriggerPairs()
{
    m_StayMap.Clear();
    m_ExitOnlyMap.Clear();
}

void PhysicsManager::PurgeRemovedTriggerPairs()
{
    m_StayMap.PurgeRemoved();
    m_ExitOnlyMap.PurgeRemoved();
}

// ---------------------------------------------------------------- the step

void PhysicsManager::LogPendingMessages()
{
    // The queue is swapped out under the lock and logged after the lock is released, so code that
    // adds messages never waits for the logging, and a message added meanwhile goes into the fresh
    // queue for the next call.
    std::vector<PendingPhysicsMessage> pending;
    {
        Mutex::AutoLock lock(m_PendingMessagesMutex);
        pending.swap(m_PendingMessages);
    }
    for (const PendingPhysicsMessage& entry : pending)
    {
        std::string text = entry.text;
        const std::string path = GetHierarchyPathMessage(entry.object);
        // The separating space is added only when there is text on both sides of it.
        if (!text.empty() && !path.empty())
            text += ' ';
        text += path;
        const int32_t instanceID = entry.object != nullptr ? entry.object->GetInstanceID() : 0;
        LogMessageOnce(text, entry.warning ? kLogModeWarningWithLocation : 256, instanceID);
    }
}

// Runs one fixed step in a strict order: record the old poses, step the scene, write the new poses
// back, send the queued events, then purge the trigger pairs. The kit's callbacks fill the queues
// during the step, and DispatchPhysicsEvents empties them.
void PhysicsManager::Simulate()
{
    const TimeManager* time = GetTimeManagerPtr();
    const float timeStep = time != nullptr ? time->GetFixedDeltaTime() : 0.0f;
    // The clock advances and pending messages are logged even when the kit or its scene is absent.
    // Without a time manager the step is 0 and the clock stands still.
    m_SimulatedTime += timeStep;
    LogPendingMessages();

    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (!IsPhysicsKitLoaded() || kit.scene == nullptr)
        return;
    m_InterpolatedBodies.ForEach(
        [](PhysicsBody& body)
        {
            // Cleared for all bodies on the list before the mode test, so an extrapolated body
            // resumes as well. InterpolateBodies leaves a body alone while this is set.
            body.skipInterpolation = 0;
            PxRigidActor* actor = body.GetActor();
            if (body.GetInterpolation() != kPhysicsInterpolate || actor == nullptr)
                return;
            // The pose before the step becomes the start of the blend that InterpolateBodies
            // draws; read after the step, it would equal the end and the body would not move
            // smoothly.
            const PxTransform pose = actor->getGlobalPose();
            body.previousPosition = FromKitVector(pose.p);
            body.previousRotation = FromKitQuaternion(pose.q);
        });

    // With no vehicles, no dynamic bodies and no debugger attached the scene is not stepped. This
    // return also passes over the write-back, the dispatch and the purge.
    PxSimulationStatistics statistics;
    kit.scene->getSimulationStatistics(statistics);
    const PhysicsVehicleState& vehicles = GetPhysicsVehicleState();
    if (vehicles.vehicles.empty() && !vehicles.IsAnyDirty() && statistics.nbDynamicBodies == 0 &&
        GetVisualDebuggerConnection() == nullptr)
        return;

    UpdateVehicles(timeStep);
    SimulateAndFetch(*kit.scene, GetSceneCompletionTask(), timeStep);

    // The transforms are about to take poses that came from the kit, so collider change messages
    // are off meanwhile. They are on again before the dispatch, because a handler may move objects
    // itself.
    SetColliderTransformChangeMessages(false);
    WriteBackBodies();
    SetColliderTransformChangeMessages(true);
    // The handlers run after the write-back and so see transforms of the finished step. The purge
    // comes last because the dispatch still walks the stay map and marks further pairs.
    DispatchPhysicsEvents();
    PurgeRemovedTriggerPairs();
}

void PhysicsManager::WriteBackBodies()
{
    for (PhysicsList<PhysicsBody>& list : m_BodyLists)
    {
        list.ForEach(
            [](PhysicsBody& body)
            {
                // A sleeping actor has not moved, so its transform is left as it is. This also
                // avoids change messages for resting bodies.
                PxRigidDynamic* actor = AsDynamic(body.GetActor());
                if (actor == nullptr || actor->isSleeping())
                    return;
                // Constraints are enforced before the pose is read, so the transform receives the
                // corrected pose. Kinematic bodies get this too, although their transforms are not
                // written below.
                if (body.GetConstraints() != 0)
                    body.EnforceConstraints();
                Transform* transform = body.GetTransform();
                if (actor->isKinematic() || transform == nullptr)
                    return;
                const PxTransform pose = actor->getGlobalPose();
                transform->SetPositionAndRotation(FromKitVector(pose.p), FromKitQuaternion(pose.q));
                GameObject* gameObject = transform->GetGameObjectPtr();
                if (gameObject != nullptr && (gameObject->GetSupportedMessages() & kReceivesVelocityChange) != 0)
                {
                    // The message points at this local copy: it is valid only during the send, and
                    // a change made to it by a handler does not reach the actor.
                    Vector3f velocity = FromKitVector(actor->getLinearVelocity());
                    MessageData data;
                    data.SetPointer(&velocity, kMessageParamVelocityChange);
                    gameObject->SendMessage(kOnDidVelocityChange, data);
                }
            });
    }
}

// ---------------------------------------------------------------- the kit's reports

void PhysicsManager::onTrigger(PxTriggerPair* pairs, PxU32 count)
{
    // Only queues the events. The kit calls this while it is delivering results, when its scene
    // must not be changed, and a message handler could do just that. DispatchTriggerEvents sends
    // the messages later.
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxTriggerPair& pair = pairs[i];
        Collider* trigger = nullptr;
        Collider* other = nullptr;
        if ((pair.flags & (PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER | PxTriggerPairFlag::eREMOVED_SHAPE_OTHER)) == 0)
        {
            trigger = static_cast<Collider*>(pair.triggerShape->userData);
            other = static_cast<Collider*>(pair.otherShape->userData);
        }
        else
        {
            // A removed shape's user object may be gone: the maps still know the pair.
            const TriggerPairKey key{pair.triggerShape, pair.otherShape};
            TriggerPairEntry* entry = nullptr;
            bool known = false;
            // The pair sits in one map or the other depending on whether anyone wanted stay
            // messages when it was entered, so both are searched and marked.
            if (m_StayMap.MarkRemoved(key, &entry))
            {
                trigger = entry->trigger;
                other = entry->other;
                known = true;
            }
            if (m_ExitOnlyMap.MarkRemoved(key, &entry))
            {
                trigger = entry->trigger;
                other = entry->other;
                known = true;
            }
            // A pair in neither map has no colliders to report, or its removal was already taken
            // in, so no second exit is queued.
            if (!known)
                continue;
        }
        m_TriggerEvents.push_back({static_cast<uint32_t>(pair.status), trigger, other});
    }
}

void PhysicsManager::onContact(const PxContactPairHeader& header, const PxContactPair* pairs, PxU32 count)
{
    // With an actor removed, its user data can no longer be followed, so the whole report is
    // dropped. A removed shape below costs just its own pair.
    if ((header.flags & (PxContactPairHeaderFlag::eREMOVED_ACTOR_0 | PxContactPairHeaderFlag::eREMOVED_ACTOR_1)) != 0)
        return;
    for (PxU32 i = 0; i < count; ++i)
    {
        const PxContactPair& pair = pairs[i];
        if ((pair.flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1)) != 0)
            continue;
        ContactRecord record;
        record.events = pair.events;
        for (int side = 0; side < 2; ++side)
        {
            record.rigidbody[side] =
                header.actors[side] != nullptr ? static_cast<Component*>(header.actors[side]->userData) : nullptr;
            record.collider[side] = static_cast<Collider*>(pair.shapes[side]->userData);
        }
        // An index is kept, not a pointer, since m_ContactPoints may reallocate while later
        // contacts are added. If the first record has 3 points and the second 2, they start at 0
        // and 3. DispatchContactEvents turns the indexes into pointers.
        record.firstPoint = static_cast<uint32_t>(m_ContactPoints.size());
        if (pair.contactCount > 0)
        {
            PxContactPairPoint points[kMaxContactPoints];
            const PxU32 extracted = pair.extractContacts(points, kMaxContactPoints);
            // The points' impulses mean something only if the kit says it has them, so they are
            // added up only under this flag.
            const bool hasImpulses = (pair.flags & PxContactPairFlag::eHAS_IMPULSES) != 0;
            PxVec3 total;
            for (PxU32 p = 0; p < extracted; ++p)
            {
                ContactPointNode node;
                node.collider[0] = record.collider[0];
                node.collider[1] = record.collider[1];
                node.point = FromKitVector(points[p].position);
                node.normal = FromKitVector(points[p].normal);
                node.separation = points[p].separation;
                m_ContactPoints.push_back(node);
                if (hasImpulses)
                    total = total + points[p].impulse;
            }
            record.pointCount = extracted;
            record.impulse[0] = total.x;
            record.impulse[1] = total.y;
            record.impulse[2] = total.z;
        }
        // Velocity of side 0 as seen from side 1, taken now because handlers run later may change
        // the velocities.
        record.relativeVelocity = FromKitVector(DynamicVelocity(header.actors[0]) - DynamicVelocity(header.actors[1]));
        m_ContactRecords.push_back(record);
    }
}

void PhysicsManager::onConstraintBreak(PxConstraintInfo* constraints, PxU32 count)
{
    for (PxU32 i = 0; i < count; ++i)
    {
        const Object* joint = static_cast<const Object*>(constraints[i].externalReference);
        if (joint == nullptr)
            continue;
        // The ID is queued in place of the pointer, since trigger and contact handlers run before
        // the joint breaks and may destroy the joint. The break force is filled in by
        // DispatchJointBreaks.
        const InstanceID id = joint->GetInstanceID();
        if (Object::IDToPointer(id) != nullptr)
            m_BrokenJoints.push_back({id, constraints[i].constraint, 0.0f});
    }
}

// ---------------------------------------------------------------- dispatch

void PhysicsManager::DispatchPhysicsEvents()
{
    // Handlers may not destroy objects immediately while the queues still hold raw pointers to
    // colliders and bodies. Trigger events go before stays, so a pair entered in this step gets
    // its enter and its first stay in the same dispatch, and one that left gets no stay.
    DisabledImmediateDestruction refused;
    DispatchTriggerEvents();
    DispatchTriggerStay();
    DispatchContactEvents();
    DispatchJointBreaks();
}

// Tells both sides, each with the other's collider. With a and b on children and their bodies on
// the parents, four sends result: a's object, b's body, b's object, a's body. Where a body shares
// its collider's game object, or there is no body, the extra send is left out, so nobody hears the
// same event twice.
void PhysicsManager::SendTriggerMessage(Collider& a, Collider& b, const MessageIdentifier& message)
{
    MessageData withB;
    withB.SetPointer(&b, Collider::kClassID);
    MessageData withA;
    withA.SetPointer(&a, Collider::kClassID);
    SendToGameObject(a, message, withB);
    Component* bodyB = b.GetRigidbody();
    SendToGameObject(bodyB != nullptr ? *bodyB : b, message, withA);
    if (bodyB != nullptr && bodyB->GetGameObjectPtr() != b.GetGameObjectPtr() && b.GetEnabled())
        SendToGameObject(b, message, withA);
    Component* bodyA = a.GetRigidbody();
    if (bodyA != nullptr && bodyA->GetGameObjectPtr() != a.GetGameObjectPtr())
        SendToGameObject(*bodyA, message, withB);
}

void PhysicsManager::DispatchTriggerEvents()
{
    for (size_t i = 0; i < m_TriggerEvents.size(); ++i)
    {
        // The event is copied and the loop goes by index, so an event queued by a handler could
        // move the vector's storage without breaking this iteration.
        const TriggerEvent event = m_TriggerEvents[i];
        // A collider can lose its shape between the report and this point, for instance through an
        // earlier handler. Without both shapes there is no key to look up.
        if (event.trigger == nullptr || event.other == nullptr || event.trigger->GetShape() == nullptr ||
            event.other->GetShape() == nullptr)
            continue;
        const TriggerPairKey key{event.trigger->GetShape(), event.other->GetShape()};
        const MessageIdentifier* message = nullptr;
        if (event.status == PxPairFlag::eNOTIFY_TOUCH_LOST)
        {
            message = &kOnTriggerExit;
            // Does nothing for a pair that onTrigger has already marked; the exit message is sent
            // either way.
            m_StayMap.MarkRemoved(key);
            m_ExitOnlyMap.MarkRemoved(key);
        }
        else if (event.status == PxPairFlag::eNOTIFY_TOUCH_FOUND)
        {
            message = &kOnTriggerEnter;
            // Asks the same objects that SendTriggerMessage may send to. The choice is made once,
            // on entry, and keeps pairs nobody listens to out of the map that DispatchTriggerStay
            // walks in each step.
            const bool stay = ReceivesTriggerStay(*event.trigger) || ReceivesTriggerStay(*event.other) ||
                              ReceivesTriggerStay(BodyOrSelf(*event.other)) ||
                              ReceivesTriggerStay(BodyOrSelf(*event.trigger));
            TriggerPairEntry& entry = (stay ? m_StayMap : m_ExitOnlyMap).pairs[key];
            // The pair may have been marked earlier in this step. Clearing the mark stops
            // PurgeRemoved from erasing a pair that touches again.
            entry.removed = 0;
            entry.trigger = event.trigger;
            entry.other = event.other;
        }
        if (message != nullptr)
            SendTriggerMessage(*event.trigger, *event.other, *message);
    }
    m_TriggerEvents.clear();
}

void PhysicsManager::DispatchTriggerStay()
{
    for (auto& [key, entry] : m_StayMap.pairs)
    {
        if (entry.removed)
            continue;
        // If a collider has got a new shape, its old pair no longer describes a contact. It is
        // retired without an exit message, and queued instead of erased because the loop is still
        // walking the map.
        if (entry.trigger != nullptr && entry.other != nullptr && key.first != nullptr && key.second != nullptr &&
            entry.trigger->GetShape() == key.first && entry.other->GetShape() == key.second)
        {
            SendTriggerMessage(*entry.trigger, *entry.other, kOnTriggerStay);
        }
        else
        {
            entry.removed = 1;
            m_StayMap.pendingRemoval.push_back(key);
        }
    }
}

void PhysicsManager::SendContactMessage(ContactRecord& record, const MessageIdentifier& message)
{
    // The same record goes to both sides, with side telling the receiver which one it is. The body
    // is preferred to the collider as target. The pointer is valid only during the send.
    for (uint8_t side = 0; side < 2; ++side)
    {
        Component* target = record.rigidbody[side] != nullptr ? record.rigidbody[side] : record.collider[side];
        if (target == nullptr)
            continue;
        record.side = side;
        MessageData data;
        data.SetPointer(&record, kMessageParamCollision);
        SendToGameObject(*target, message, data);
    }
}

void PhysicsManager::DispatchContactEvents()
{
    // The point array is complete now, so indexes can become pointers. Nothing may be added to it
    // until the records are cleared below.
    for (ContactRecord& record : m_ContactRecords)
        record.points = m_ContactPoints.data() + record.firstPoint;
    for (ContactRecord& record : m_ContactRecords)
    {
        // One record can carry several flags; a pair reported as both found and persisting gets
        // its enter before its stay.
        if (record.events & PxPairFlag::eNOTIFY_TOUCH_FOUND)
            SendContactMessage(record, kOnCollisionEnter);
        if (record.events & PxPairFlag::eNOTIFY_TOUCH_LOST)
            SendContactMessage(record, kOnCollisionExit);
        if (record.events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS)
            SendContactMessage(record, kOnCollisionStay);
    }
    m_ContactRecords.clear();
    m_ContactPoints.clear();
}

void PhysicsManager::DispatchJointBreaks()
{
    // Looks the joint up by ID again at each use, since any handler may have destroyed it or
    // deactivated its object.
    const auto activeJoint = [](InstanceID id) -> Component*
    {
        Component* joint = static_cast<Component*>(Object::IDToPointer(id));
        GameObject* gameObject = joint != nullptr ? joint->GetGameObjectPtr() : nullptr;
        return gameObject != nullptr && gameObject->IsActiveInHierarchy() ? joint : nullptr;
    };
    // All forces are read before the first message goes out, because a handler, or the destruction
    // below, may end a joint and its constraint. Only the linear part counts: a force of (3, 4, 0)
    // is reported as 5.
    for (BrokenJoint& broken : m_BrokenJoints)
    {
        if (activeJoint(broken.joint) == nullptr || broken.constraint == nullptr)
            continue;
        PxVec3 linear, angular;
        broken.constraint->getForce(linear, angular);
        broken.breakForce = linear.magnitude();
    }
    for (const BrokenJoint& broken : m_BrokenJoints)
    {
        if (Component* joint = activeJoint(broken.joint))
        {
            MessageData data;
            data.SetFloat(broken.breakForce);
            SendToGameObject(*joint, kOnJointBreak, data);
        }
        // Looked up once more after the message. A joint on an inactive object got no message but
        // is destroyed all the same.
        Component* joint = static_cast<Component*>(Object::IDToPointer(broken.joint));
        if (joint != nullptr && joint->GetGameObjectPtr() != nullptr)
        {
            // DispatchPhysicsEvents holds immediate destruction off; it is let through for this
            // one joint and refused again before the next handler runs.
            SetDisableImmediateDestruction(false);
            DestroyObjectImmediate(joint);
            SetDisableImmediateDestruction(true);
        }
    }
    m_BrokenJoints.clear();
}

// ---------------------------------------------------------------- interpolation

void PhysicsManager::RestoreBodyPoses()
{
    // Puts the simulated pose back over the blended or extrapolated one that InterpolateBodies
    // wrote for display.
    m_InterpolatedBodies.ForEach(
        [](PhysicsBody& body)
        {
            PxRigidDynamic* actor = AsDynamic(body.GetActor());
            Transform* transform = body.GetTransform();
            if (actor == nullptr || actor->isSleeping() || transform == nullptr)
                return;
            const PxTransform pose = actor->getGlobalPose();
            transform->SetPositionAndRotation(FromKitVector(pose.p), FromKitQuaternion(pose.q));
        });
}

void PhysicsManager::InterpolateBodies()
{
    if (!m_RigidbodyRegistered)
        return;
    MessageHandler& handlers = GameObject::GetMessageHandlers();
    SetColliderTransformChangeMessages(false);
    // Rigid bodies must not hear of these writes either, or a pose made up for display would be
    // taken for a real move. Both switches go back on at the end.
    handlers.SetMessageCallbackBit(kRigidbodyClass, kOnTransformChanged.messageID, false);

    const TimeManager& time = GetTimeManager();
    const float elapsed = static_cast<float>(time.GetCurTime() - time.GetFixedTime());
    // The share of the fixed step that has passed: 0.005 s into a step of 0.02 s gives 0.25. A
    // step length of 0 gives 1, the current pose.
    float t = time.GetFixedDeltaTime() > 0.0f ? elapsed / time.GetFixedDeltaTime() : 1.0f;
    t = std::min(std::max(t, 0.0f), 1.0f);

    m_InterpolatedBodies.ForEach(
        [elapsed, t](PhysicsBody& body)
        {
            PxRigidDynamic* actor = AsDynamic(body.GetActor());
            Transform* transform = body.GetTransform();
            if (body.skipInterpolation != 0 || actor == nullptr || actor->isSleeping() || transform == nullptr)
                return;
            const PxTransform pose = actor->getGlobalPose();
            const Vector3f position = FromKitVector(pose.p);
            const Quaternionf rotation = FromKitQuaternion(pose.q);
            if (body.GetInterpolation() == kPhysicsExtrapolate)
            {
                const Vector3f angular = FromKitVector(actor->getAngularVelocity());
                const float speed = Magnitude(angular);
                Quaternionf q = Quaternionf::Identity();
                if (speed > 0.00001f)
                {
                    // Turns the angular velocity into a rotation over the elapsed time. Dividing
                    // the sine by the speed normalises the axis. At 2 rad/s about z for 0.01 s,
                    // half is 0.01, z about 0.01 and w about 1: a turn of 0.02 rad. Near zero
                    // speed the division is avoided and identity kept.
                    const float half = 0.5f * speed * elapsed;
                    const float s = std::sin(half) / speed;
                    q = Quaternionf(angular.x * s, angular.y * s, angular.z * s, std::cos(half));
                    if (Magnitude(q) <= 0.00001f)
                        q = Quaternionf::Identity();
                }
                // Uses the unclamped elapsed time, not t. The turn is multiplied on the left
                // because the kit's angular velocity is in world space.
                transform->SetPositionAndRotation(position + FromKitVector(actor->getLinearVelocity()) * elapsed,
                                                  q * rotation);
            }
            else if (body.GetInterpolation() == kPhysicsInterpolate)
            {
                // Blends from the pose before the last step to the one after it, so the display
                // trails the simulation by up to one step.
                transform->SetPositionAndRotation(position * t + body.previousPosition * (1.0f - t),
                                                  Slerp(body.previousRotation, rotation, t));
            }
        });

    SetColliderTransformChangeMessages(true);
    handlers.SetMessageCallbackBit(kRigidbodyClass, kOnTransformChanged.messageID, true);
}
