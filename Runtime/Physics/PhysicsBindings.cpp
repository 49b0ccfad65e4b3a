/*
 * Answers the scripts' ray casts and collider queries by calling the native physics manager and
 * turning native hits into script records. A hit is copied as raw bytes, then its collider pointer
 * is replaced by the collider's script object. Array results also need the script class of the
 * element, which comes from a cache that is built on first use and afterwards follows the script
 * classes through two callbacks. The internal calls themselves are registered by the two family
 * functions handed to the binding list.
 */
#include "Runtime/Physics/PhysicsBindings.h"

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Physics/Collider.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cmath>
#include <cstring>
#include <new>

namespace
{
constexpr const char* kPhysicsScriptAssembly = "KavelEngine.dll";

PhysicsScriptingClasses* g_PhysicsClasses = nullptr;
// Kept apart from the cache pointer because clearing nulls that pointer: the next use builds the
// cache again but must not register the callbacks a second time.
bool g_PhysicsClassCallbacksRegistered = false;

// The unit direction, or false when the direction is shorter than 1e-5 (or NaN).
bool NormalizeCastDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // Every comparison with NaN is false, so the negated form refuses a NaN length too, which a
    // plain less-than test would let through.
    if (!(length > 1e-5f))
        return false;
    // For example (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8), so hit distances are in world
    // units whatever length the script passed.
    unit = direction / length;
    return true;
}

bool Physics_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float distance,
                     int32_t layerMask, int32_t triggerInteraction)
{
    // Cleared before the early returns, so a miss cannot leave an old collider in the caller's
    // record. The other fields are written on a hit only.
    hit->m_Collider = nullptr;
    Ray ray{*origin, Vector3f(0.0f, 0.0f, 0.0f)};
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (!NormalizeCastDirection(*direction, ray.direction) || manager == nullptr)
        return false;
    RaycastHit found;
    if (!manager->Raycast(ray, static_cast<uint32_t>(layerMask), triggerInteraction, found, distance))
        return false;
    // The copy relies on both records having the same layout; the static_assert checks only their
    // size. It also puts the native collider pointer into the script slot, so the next line has to
    // follow.
    std::memcpy(hit, &found, sizeof(found));
    hit->m_Collider = GetOrCreateScriptingWrapper(found.m_Collider);
    return true;
}

ScriptingArrayPtr Physics_RaycastAll(const Vector3f* origin, const Vector3f* direction, float distance,
                                     int32_t layerMask, int32_t triggerInteraction)
{
    const ScriptingClassPtr hitClass = GetPhysicsScriptingClasses().raycastHit;
    Ray ray{*origin, Vector3f(0.0f, 0.0f, 0.0f)};
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // A direction that is too short, or no manager, gives an array of length 0 rather than null,
    // so scripts can loop over it without a test.
    if (!NormalizeCastDirection(*direction, ray.direction) || manager == nullptr)
        return CreateRaycastHitArray(nullptr, 0, hitClass);
    const dynamic_array<RaycastHit>& hits =
        manager->RaycastAll(ray, static_cast<uint32_t>(layerMask), triggerInteraction, distance);
    return CreateRaycastHitArray(hits.data(), hits.size(), hitClass);
}

ScriptingObjectPtr Collider_GetAttachedRigidbody(ScriptingObjectPtr self)
{
    Object* object = ScriptingObjectGetCachedPtr(self);
    // A missing native object and one of another class are refused alike; the static_cast below is
    // valid only for an object that passed this test.
    if (object == nullptr || !object->IsDerivedFrom(Collider::kClassID))
        RaiseNullExceptionForObject(self);
    return GetOrCreateScriptingWrapper(static_cast<Collider*>(object)->GetRigidbody());
}

void RegisterPhysicsBindings()
{
    RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_Internal_Raycast", &Physics_Raycast);
    RegisterInternalCall("KavelEngine.Physics::INTERNAL_CALL_RaycastAll", &Physics_RaycastAll);
}

void RegisterColliderBindings()
{
    RegisterInternalCall("KavelEngine.Collider::get_attachedRigidbody", &Collider_GetAttachedRigidbody);
}
} // namespace

void BuildPhysicsScriptingClasses()
{
    // An existing block is refilled in place, so references handed out earlier stay valid across a
    // rebuild. After a clear they do not, as the block is freed and a new one is made.
    if (g_PhysicsClasses == nullptr)
        g_PhysicsClasses = new (MallocWithLabel(sizeof(PhysicsScriptingClasses), alignof(PhysicsScriptingClasses),
                                                kMemScriptManager, 0, nullptr, 0)) PhysicsScriptingClasses();
    PhysicsScriptingClasses& classes = *g_PhysicsClasses;
    classes.clothSphereColliderPair = FindScriptingClass(kPhysicsScriptAssembly, "KavelEngine", "ClothSphereColliderPair");
    classes.collision = FindScriptingClassOrReport(kPhysicsScriptAssembly, "KavelEngine", "Collision");
    classes.contactPoint = FindScriptingClass(kPhysicsScriptAssembly, "KavelEngine", "ContactPoint");
    classes.controllerColliderHit =
        FindScriptingClassOrReport(kPhysicsScriptAssembly, "KavelEngine", "ControllerColliderHit");
    classes.raycastHit = FindScriptingClass(kPhysicsScriptAssembly, "KavelEngine", "RaycastHit");
}

void ClearPhysicsScriptingClasses()
{
    if (g_PhysicsClasses == nullptr)
        return;
    g_PhysicsClasses->~PhysicsScriptingClasses();
    FreeWithLabel(g_PhysicsClasses, kMemScriptManager);
    g_PhysicsClasses = nullptr;
}

PhysicsScriptingClasses& GetPhysicsScriptingClasses()
{
    if (g_PhysicsClasses == nullptr)
    {
        BuildPhysicsScriptingClasses();
        if (!g_PhysicsClassCallbacksRegistered)
        {
            RegisterScriptingClassCacheCallbacks(&BuildPhysicsScriptingClasses, &ClearPhysicsScriptingClasses);
            g_PhysicsClassCallbacksRegistered = true;
        }
    }
    return *g_PhysicsClasses;
}

ScriptingArrayPtr CreateRaycastHitArray(const RaycastHit* hits, size_t count, ScriptingClassPtr raycastHitClass)
{
    ScriptingArrayPtr array = ScriptingArrayNew(raycastHitClass, static_cast<int32_t>(sizeof(ScriptRaycastHit)),
                                                static_cast<intptr_t>(count));
    // The null test sits in the loop condition: without an array no hit is converted, and null is
    // returned.
    for (size_t i = 0; array != nullptr && i < count; ++i)
    {
        // Each element is finished in a local and then copied whole, so the array never holds a
        // native pointer where a script reference belongs.
        ScriptRaycastHit converted;
        std::memcpy(&converted, &hits[i], sizeof(converted));
        converted.m_Collider = GetOrCreateScriptingWrapper(hits[i].m_Collider);
        std::memcpy(ScriptingArrayGetElementAddress(array, i, sizeof(converted)), &converted, sizeof(converted));
    }
    return array;
}

void AddPhysicsBindingFamilies()
{
    AddBindingFamily("Collider", &RegisterColliderBindings);
    AddBindingFamily("Physics", &RegisterPhysicsBindings);
}
