#pragma once

// The 2D physics as scripts see it: the script Collision2D built from a
// contact record, the RaycastHit2D arrays, the small cache of 2D script
// classes, and the six engine-backed members of Physics2D, Rigidbody2D and
// Collider2D.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

struct Contact2DRecord;

// The script RaycastHit2D: the native record with the collider's script object.
struct ScriptRaycastHit2D
{
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptingObjectPtr collider;
};
static_assert(sizeof(ScriptRaycastHit2D) == 40);

// ContactPoint2D as it lies in a script array.
struct ScriptContactPoint2D
{
    Vector2f point;
    Vector2f normal;
    ScriptingObjectPtr collider;
    ScriptingObjectPtr otherCollider;
};
static_assert(sizeof(ScriptContactPoint2D) == 32);

// Collision2D's fields after the object header.
struct ScriptCollision2DFields
{
    ScriptingObjectPtr rigidbody;
    ScriptingObjectPtr collider;
    ScriptingArrayPtr contacts;
    Vector2f relativeVelocity;
    bool enabled;
};

struct Physics2DScriptingClasses
{
    ScriptingClassPtr collision2D = nullptr;
    ScriptingClassPtr contactPoint2D = nullptr;
    ScriptingClassPtr raycastHit2D = nullptr;
};

// Built on first use, then refreshed and cleared with the script classes.
Physics2DScriptingClasses& GetPhysics2DScriptingClasses();
void RebuildPhysics2DScriptingClasses();
void ClearPhysics2DScriptingClasses();

class Collider2D;
class Rigidbody2D;

// What the receiving side's Collision2D holds, before its conversion into
// script objects: the other side's rigid body and collider, the contact
// points with normals towards the receiver, and the receiver's velocity at
// the first point minus the other side's.
struct Collision2DContents
{
    Rigidbody2D* rigidbody;
    Collider2D* collider;
    Collider2D* receiverCollider;
    int32_t pointCount;
    Vector2f points[2];
    Vector2f normal;
    Vector2f relativeVelocity;
    bool enabled;
};
// The receiver is side A when the record is reversed, else side B.
Collision2DContents DescribeCollision2D(const Contact2DRecord& record);

// The receiving side's Collision2D; null without the class.
ScriptingObjectPtr CreateCollision2D(const Contact2DRecord& record);
ScriptRaycastHit2D ConvertRaycastHit2D(const RaycastHit2D& hit);
// A new array of RaycastHit2D holding the records (empty, never null, for none).
ScriptingArrayPtr ConvertRaycastHit2DArray(const RaycastHit2D* hits, int32_t count);

// Hands the three binding families down to the binding list.
void AddPhysics2DBindingFamilies();
