/*
 * Builds the script collision object for one side of a contact record. The values are gathered in
 * a ScriptCollisionFields and copied in one block behind the object header, so that struct must
 * match the script class in field order and size. The shorter overload supplies the registered
 * script classes and calls the other.
 */
#include "Runtime/Physics/CollisionConversion.h"

#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsBindings.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>

namespace
{
// 0 stands for no object.
int32_t InstanceIDOf(const Object* object)
{
    return object != nullptr ? object->GetInstanceID() : 0;
}
} // namespace

ScriptingObjectPtr CreateCollisionFromContact(const ContactRecord& record, ScriptingClassPtr collisionClass,
                                              ScriptingClassPtr contactPointClass)
{
    if (collisionClass == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(collisionClass);
    if (collision == nullptr)
        return nullptr;
    // The object describes the other side, seen from the receiving side.
    const int receiver = record.side == 1 ? 1 : 0;
    // Side 1 receives as 1 and sees 0 as the other; any other side value receives as 0 and sees 1.
    const int other = 1 - receiver;
    ScriptCollisionFields fields;
    fields.impulse = Vector3f(record.impulse[0], record.impulse[1], record.impulse[2]);
    // The record stores the velocity as side 1 sees it, so side 0 gets it negated. The normals
    // below turn the opposite way.
    fields.relativeVelocity = receiver == 1 ? record.relativeVelocity : record.relativeVelocity * -1.0f;
    fields.rigidbody = GetOrCreateScriptingWrapper(record.rigidbody[other]);
    fields.collider = GetOrCreateScriptingWrapper(record.collider[other]);
    fields.contacts = ScriptingArrayNew(contactPointClass, static_cast<int32_t>(sizeof(ScriptContactPoint)),
                                        static_cast<intptr_t>(record.pointCount));
    // If the array could not be made, the loop is skipped and the collision is returned without
    // contacts.
    for (uint32_t i = 0; fields.contacts != nullptr && i < record.pointCount; ++i)
    {
        const ContactPointNode& node = record.points[i];
        ScriptContactPoint point;
        point.point = node.point;
        point.normal = receiver == 1 ? node.normal * -1.0f : node.normal;
        point.thisColliderID = InstanceIDOf(node.collider[receiver]);
        point.otherColliderID = InstanceIDOf(node.collider[other]);
        point.separation = node.separation;
        std::memcpy(ScriptingArrayGetElementAddress(fields.contacts, i, sizeof(ScriptContactPoint)), &point,
                    sizeof(point));
    }
    // The fields start right after the header, so the copy must skip it.
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
    return collision;
}

ScriptingObjectPtr CreateCollisionFromContact(const ContactRecord& record)
{
    const PhysicsScriptingClasses& classes = GetPhysicsScriptingClasses();
    return CreateCollisionFromContact(record, classes.collision, classes.contactPoint);
}
