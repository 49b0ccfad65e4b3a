#pragma once

// The physics module operations that meshes call through GetIPhysics: collision
// meshes made from baked bytes or cooked from a mesh, and their release; the
// skinned vertices handed to a cloth and the cloth's bounds; the ray cast
// cameras use to find what lies under the pointer.

#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ParticlePhysicsRecords.h"

#include <cstddef>
#include <cstdint>

struct AABB;
class Collider2D;
class Component;
class GameObject;
class Mesh;
struct Matrix4x4f;
struct Ray;
struct ScriptingObject;
// A cloth of the physics module; opaque to its callers.
class PhysicsCloth;
// A collision mesh of the physics module; opaque to its callers.
class PhysicsCollisionMesh;

enum PhysicsMeshKind : int32_t
{
    kPhysicsMeshTriangles = 0,
    kPhysicsMeshConvex = 1,
};

class IPhysics
{
public:
    virtual ~IPhysics() = default;
    virtual PhysicsCollisionMesh* CreateMeshFromBakedData(PhysicsMeshKind kind, const void* bytes, size_t length) = 0;
    virtual PhysicsCollisionMesh* CookMesh(Mesh& mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                           int32_t flags) = 0;
    virtual void ReleaseTriangleMesh(PhysicsCollisionMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsCollisionMesh* mesh) = 0;
    // The scene's gravity acceleration in world space.
    virtual Vector3f GetGravity() = 0;
    // Skinned vertices for the cloth: positions, normals and tangents (each
    // may be null but the positions) at the given byte stride.
    virtual void SetClothVertices(PhysicsCloth* cloth, const void* vertices, const void* normals, const void* tangents,
                                  int32_t vertexCount, int32_t stride, int32_t flags) = 0;
    // The simulated cloth's bounds in world space.
    virtual AABB GetClothBounds(PhysicsCloth* cloth) = 0;
    // The game object of the first collider the ray (unit direction) hits
    // within distance on the layers of mask, or null. A module without scene
    // queries hits nothing.
    virtual GameObject* RaycastForGameObject(const Ray& ray, float distance, uint32_t mask,
                                             int32_t triggerInteraction)
    {
        (void)ray, (void)distance, (void)mask, (void)triggerInteraction;
        return nullptr;
    }
};

// A hit of a 2D ray or cast query, field by field the script's RaycastHit2D
// (which holds the collider's script object in its place).
struct RaycastHit2D
{
    // Where the cast shape's centre is at the hit (the hit point for rays).
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    Collider2D* collider;
};

// The 2D physics module's operations reached through GetIPhysics2D.
class IPhysics2D
{
public:
    virtual ~IPhysics2D() = default;
    // One fixed step of the 2D world with the write-back to the transforms.
    virtual void FixedUpdate() = 0;
    // The per-frame interpolation or extrapolation of the bodies that ask.
    virtual void InterpolatePoses() = 0;
    // The script Collision2D of a 2D collision message's native parameter.
    virtual ScriptingObject* ConvertCollisionToScripting(const void* record) = 0;
    // The first 2D hit of a 3D ray within distance on the layers of mask.
    virtual bool GetRayIntersection(const Ray& ray, uint32_t layerMask, RaycastHit2D& hit, float distance) = 0;
    // The game object of the hit collider's rigid body when its fixtures sit
    // on a moving body, else the collider's own; null without a collider.
    virtual GameObject* GetHitGameObject(const RaycastHit2D& hit) = 0;
    // Circle casts of particle moves; hits must hold rayCount records. At
    // most limit + 1 hits are written. Safe from several jobs at once while
    // the world is neither stepped nor changed.
    virtual int32_t CastParticleRays(const ParticleRay* rays, int32_t rayCount, ParticleRayHit* hits,
                                     uint32_t layerMask, int32_t limit) = 0;
    // The first 2D collider on the game object of each loaded object; main
    // thread only.
    virtual int32_t GetCollidersFromInstanceIDs(const int32_t* instanceIDs, Component** colliders, int32_t count) = 0;
    // Sets the inside flag of every test whose move starts in or crosses one
    // of the colliders. Safe from several jobs as CastParticleRays.
    virtual void TestParticleOverlaps(ParticleTriggerTest* tests, int32_t testCount, Component* const* colliders,
                                      int32_t colliderCount) = 0;
};
