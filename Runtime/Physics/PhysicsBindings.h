#pragma once

// 3D physics as scripts see it: the single and all-hits ray casts, a
// collider's attached rigid body, the RaycastHit arrays, and the cache of the
// five script classes these and the Collision builder use.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/IRaycast.h"
#include "Runtime/Scripting/ScriptingTypes.h"

#include <cstdint>

// The script RaycastHit: the native record with the collider's script object.
struct ScriptRaycastHit
{
    Vector3f m_Point;
    Vector3f m_Normal;
    int32_t m_FaceID;
    float m_Distance;
    Vector2f m_UV;
    ScriptingObjectPtr m_Collider;
};
static_assert(sizeof(ScriptRaycastHit) == sizeof(RaycastHit));

struct PhysicsScriptingClasses
{
    // No script class in this program: stays null.
    ScriptingClassPtr clothSphereColliderPair = nullptr;
    ScriptingClassPtr collision = nullptr;
    ScriptingClassPtr contactPoint = nullptr;
    ScriptingClassPtr controllerColliderHit = nullptr;
    ScriptingClassPtr raycastHit = nullptr;
};

// Built on first use, then rebuilt and cleared with the script classes.
PhysicsScriptingClasses& GetPhysicsScriptingClasses();
void BuildPhysicsScriptingClasses();
void ClearPhysicsScriptingClasses();

// A managed array of the hits in order, colliders as their script objects;
// null without the element class.
ScriptingArrayPtr CreateRaycastHitArray(const RaycastHit* hits, size_t count, ScriptingClassPtr raycastHitClass);

// Hands the "Collider" and "Physics" binding families down to the binding list.
void AddPhysicsBindingFamilies();
