#pragma once

// The script Collision object made from a contact record: how it lies in
// memory after the object header, for the builder and its tests.

#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

struct ContactRecord;

struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisColliderID;
    int32_t otherColliderID;
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36);

struct ScriptCollisionFields
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    ScriptingObjectPtr rigidbody;
    ScriptingObjectPtr collider;
    ScriptingArrayPtr contacts;
};

// The builder with the script classes given; null without a Collision class.
ScriptingObjectPtr CreateCollisionFromContact(const ContactRecord& record, ScriptingClassPtr collisionClass,
                                              ScriptingClassPtr contactPointClass);
