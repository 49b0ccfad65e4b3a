/*
 * Connects script code to the 2D physics in both directions. Calls from scripts arrive through the
 * registered functions, which turn wrappers into native objects, run a query or a body call, and
 * turn results back into script data. Going the other way, CreateCollision2D builds a script
 * Collision2D from a contact record, with DescribeCollision2D first picking the receiver's point
 * of view. Collisions and hit arrays rely on a shared cache of script classes, which
 * GetPhysics2DScriptingClasses builds on first use and the registered callbacks refresh or clear.
 */
#include "Runtime/Physics/Physics2DBindings.h"

#include "Runtime/Core/Geometry/Intersection.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Physics/Collider2D.h"
#include "Runtime/Physics/CollisionListener2D.h"
#include "Runtime/Physics/PhysicsQuery2D.h"
#include "Runtime/Physics/Rigidbody2D.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"

#include <cstring>
#include <new>

namespace
{
constexpr const char* kEngineAssembly2D = "KavelEngine.dll";

// Owned here, null until first use and again after a clear, so other code goes through
// GetPhysics2DScriptingClasses to reach it.
Physics2DScriptingClasses* g_Classes2D = nullptr;
// Stays true after a clear: a later rebuild then makes the cache anew without registering the
// callbacks a second time.
bool g_Classes2DCallbacksRegistered = false;

// Checks the class id before the static_cast, since a wrapper may have no native object or one of
// another class. The return relies on the raise not coming back, because object can be null at
// that point.
template <class T> T& NativeOrRaise2D(ScriptingObjectPtr wrapper)
{
    Object* object = ScriptingObjectGetCachedPtr(wrapper);
    if (object == nullptr || !object->IsDerivedFrom(T::kClassID))
        RaiseNullExceptionForObject(wrapper);
    return *static_cast<T*>(object);
}

int32_t Physics2D_Linecast(const Vector2f* start, const Vector2f* end, int32_t layerMask, float minDepth,
                           float maxDepth, ScriptRaycastHit2D* hit)
{
    // Room for one record is given, and a miss leaves the caller's hit untouched. The mask keeps
    // its bits through the cast: -1 from a script becomes 0xFFFFFFFF, with every layer bit set.
    RaycastHit2D found;
    const int32_t count = PhysicsQuery2D::Linecast(*start, *end, static_cast<uint32_t>(layerMask), nullptr, 0, &found,
                                                   1, minDepth, maxDepth);
    if (count == 1)
        *hit = ConvertRaycastHit2D(found);
    return count;
}

int32_t Physics2D_Raycast(const Vector2f* origin, const Vector2f* direction, float distance, int32_t layerMask,
                          float minDepth, float maxDepth, ScriptRaycastHit2D* hit)
{
    RaycastHit2D found;
    const int32_t count = PhysicsQuery2D::Raycast(*origin, *direction, static_cast<uint32_t>(layerMask), nullptr, 0,
                                                  &found, 1, distance, minDepth, maxDepth);
    if (count == 1)
        *hit = ConvertRaycastHit2D(found);
    return count;
}

ScriptingArrayPtr Physics2D_GetRayIntersectionAll(const Ray* ray, float distance, int32_t layerMask)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    PhysicsQuery2D::GetRayIntersectionAll(ray->origin, ray->direction, static_cast<uint32_t>(layerMask), nullptr,
                                          hits, distance);
    return ConvertRaycastHit2DArray(hits.data(), static_cast<int32_t>(hits.size()));
}

void Rigidbody2D_GetPosition(ScriptingObjectPtr self, Vector2f* position)
{
    *position = NativeOrRaise2D<Rigidbody2D>(self).GetPosition();
}

void Rigidbody2D_MovePosition(ScriptingObjectPtr self, const Vector2f* position)
{
    NativeOrRaise2D<Rigidbody2D>(self).MovePosition(*position);
}

ScriptingObjectPtr Collider2D_GetAttachedRigidbody(ScriptingObjectPtr self)
{
    return GetOrCreateScriptingWrapper(NativeOrRaise2D<Collider2D>(self).GetAttachedRigidbody(true));
}

void RegisterPhysics2DQueryBindings()
{
    RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Linecast", &Physics2D_Linecast);
    RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", &Physics2D_Raycast);
    RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll",
                         &Physics2D_GetRayIntersectionAll);
}

void RegisterRigidbody2DBindings()
{
    RegisterInternalCall("KavelEngine.Rigidbody2D::INTERNAL_get_position", &Rigidbody2D_GetPosition);
    RegisterInternalCall("KavelEngine.Rigidbody2D::INTERNAL_CALL_MovePosition", &Rigidbody2D_MovePosition);
}

void RegisterCollider2DBindings()
{
    RegisterInternalCall("KavelEngine.Collider2D::get_attachedRigidbody", &Collider2D_GetAttachedRigidbody);
}
} // namespace

void RebuildPhysics2DScriptingClasses()
{
    // Allocated once and then refilled in place, so references handed out earlier stay valid
    // across a refresh and see the new class pointers.
    if (g_Classes2D == nullptr)
        g_Classes2D = new (MallocWithLabel(sizeof(Physics2DScriptingClasses), alignof(Physics2DScriptingClasses),
                                           kMemScriptManager, 0, nullptr, 0)) Physics2DScriptingClasses();
    g_Classes2D->collision2D = FindScriptingClassOrReport(kEngineAssembly2D, "KavelEngine", "Collision2D");
    g_Classes2D->contactPoint2D = FindScriptingClass(kEngineAssembly2D, "KavelEngine", "ContactPoint2D");
    g_Classes2D->raycastHit2D = FindScriptingClass(kEngineAssembly2D, "KavelEngine", "RaycastHit2D");
}

void ClearPhysics2DScriptingClasses()
{
    if (g_Classes2D == nullptr)
        return;
    // The object was made with placement new, so it is destroyed by hand before its memory goes
    // back under the label it was allocated with.
    g_Classes2D->~Physics2DScriptingClasses();
    FreeWithLabel(g_Classes2D, kMemScriptManager);
    g_Classes2D = nullptr;
}

Physics2DScriptingClasses& GetPhysics2DScriptingClasses()
{
    if (g_Classes2D == nullptr)
    {
        RebuildPhysics2DScriptingClasses();
        if (!g_Classes2DCallbacksRegistered)
        {
            RegisterScriptingClassCacheCallbacks(&RebuildPhysics2DScriptingClasses, &ClearPhysics2DScriptingClasses);
            g_Classes2DCallbacksRegistered = true;
        }
    }
    return *g_Classes2D;
}

Collision2DContents DescribeCollision2D(const Contact2DRecord& record)
{
    const bool receiverIsA = record.reversed;
    // The record holds normal and relative velocity as side B sees them, so receiver A gets them
    // negated: a normal of (0, 1) becomes (0, -1).
    const float sign = receiverIsA ? -1.0f : 1.0f;
    Collision2DContents contents;
    contents.rigidbody = receiverIsA ? record.rigidbodyB : record.rigidbodyA;
    contents.collider = receiverIsA ? record.colliderB : record.colliderA;
    contents.receiverCollider = receiverIsA ? record.colliderA : record.colliderB;
    // Held to 0..2 because there are two point slots: -1 gives 0 and 3 gives 2. Both slots are
    // copied regardless, so readers must stop at pointCount.
    contents.pointCount = record.pointCount < 0 ? 0 : (record.pointCount > 2 ? 2 : record.pointCount);
    contents.points[0] = record.points[0];
    contents.points[1] = record.points[1];
    contents.normal = record.normal * sign;
    contents.relativeVelocity = record.relativeVelocity * sign;
    contents.enabled = record.enabled;
    return contents;
}

ScriptingObjectPtr CreateCollision2D(const Contact2DRecord& record)
{
    const Physics2DScriptingClasses& classes = GetPhysics2DScriptingClasses();
    if (classes.collision2D == nullptr)
        return nullptr;
    ScriptingObjectPtr collision = ScriptingObjectNew(classes.collision2D);
    if (collision == nullptr)
        return nullptr;
    const Collision2DContents contents = DescribeCollision2D(record);
    ScriptCollision2DFields fields;
    fields.rigidbody = GetOrCreateScriptingWrapper(contents.rigidbody);
    fields.collider = GetOrCreateScriptingWrapper(contents.collider);
    fields.contacts = ScriptingArrayNew(classes.contactPoint2D, static_cast<int32_t>(sizeof(ScriptContactPoint2D)),
                                        contents.pointCount);
    const ScriptingObjectPtr receiverWrapper = GetOrCreateScriptingWrapper(contents.receiverCollider);
    // If the array could not be made, the loop is skipped and the collision is still returned,
    // with null contacts. The points share one normal and the same two collider wrappers, fetched
    // once before the loop.
    for (int32_t i = 0; fields.contacts != nullptr && i < contents.pointCount; ++i)
    {
        const ScriptContactPoint2D point{contents.points[i], contents.normal, fields.collider, receiverWrapper};
        std::memcpy(ScriptingArrayGetElementAddress(fields.contacts, static_cast<uintptr_t>(i), sizeof(point)),
                    &point, sizeof(point));
    }
    fields.relativeVelocity = contents.relativeVelocity;
    fields.enabled = contents.enabled;
    // The fields are written straight behind the object header, so ScriptCollision2DFields has to
    // match the field order and sizes of the script class.
    std::memcpy(reinterpret_cast<char*>(collision) + kScriptingObjectHeaderSize, &fields, sizeof(fields));
    return collision;
}

ScriptRaycastHit2D ConvertRaycastHit2D(const RaycastHit2D& hit)
{
    return ScriptRaycastHit2D{hit.centroid, hit.point,    hit.normal,
                              hit.distance, hit.fraction, GetOrCreateScriptingWrapper(hit.collider)};
}

ScriptingArrayPtr ConvertRaycastHit2DArray(const RaycastHit2D* hits, int32_t count)
{
    ScriptingArrayPtr array = ScriptingArrayNew(GetPhysics2DScriptingClasses().raycastHit2D,
                                                static_cast<int32_t>(sizeof(ScriptRaycastHit2D)), count);
    // With a count of 0, hits is not read and may be null. The element size given at creation and
    // the one used for addressing must both be that of ScriptRaycastHit2D.
    for (int32_t i = 0; array != nullptr && i < count; ++i)
    {
        const ScriptRaycastHit2D converted = ConvertRaycastHit2D(hits[i]);
        std::memcpy(ScriptingArrayGetElementAddress(array, static_cast<uintptr_t>(i), sizeof(converted)), &converted,
                    sizeof(converted));
    }
    return array;
}

// The register functions have internal linkage, so handing out their addresses here is how they
// become reachable from outside.
void AddPhysics2DBindingFamilies()
{
    AddBindingFamily("Collider2D", &RegisterCollider2DBindings);
    AddBindingFamily("Physics2D", &RegisterPhysics2DQueryBindings);
    AddBindingFamily("Rigidbody2D", &RegisterRigidbody2DBindings);
}
