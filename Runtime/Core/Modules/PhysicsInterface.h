#pragma once

// The physics module operations reached through GetIPhysics: rigid-body
// state, gravity, collision meshes cooked from a mesh or read from baked
// bytes and their release, the skinned vertices handed to a cloth and the
// cloth's bounds, the script Collision of a contact.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector2.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ParticlePhysicsRecords.h"
#include "Runtime/Core/Utilities/dynamic_array.h"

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

// A rigid body's pose and velocities, as the network views carry them.
struct RigidbodyState
{
    Vector3f position;
    Quaternionf rotation;
    Vector3f velocity;
    Vector3f angularVelocity;
};

class IPhysics
{
public:
    IPhysics() = default;
    IPhysics(const IPhysics&) = delete;
    IPhysics& operator=(const IPhysics&) = delete;
    virtual ~IPhysics() = default;

    // Position, rotation (refused with an error unless unit length), then the
    // velocities with the frozen axes zeroed.
    virtual void SetRigidbodyState(Component* rigidbody, const RigidbodyState& state) = 0;
    virtual void GetRigidbodyState(Component* rigidbody, RigidbodyState& state) = 0;
    virtual Vector3f GetRigidbodyVelocity(Component* rigidbody) = 0;
    // The scene's gravity acceleration in world space.
    virtual Vector3f GetGravity() = 0;
    virtual void SetCapsuleHeight(Component* capsule, float height) = 0;
    // The script Collision of a collision message's native parameter.
    virtual ScriptingObject* ConvertCollisionToScripting(const void* record) = 0;
    // The first 32-bit field after the collider's component part.
    virtual int32_t GetColliderWord(Component* collider) = 0;
    virtual int32_t GetMeshColliderMeshID(Component* meshCollider) = 0;
    // Cooks the mesh's collision data (options: 1 transform, 4 flip normals).
    virtual PhysicsCollisionMesh* CreateCollisionMesh(Mesh& mesh, PhysicsMeshKind kind, const Matrix4x4f& transform,
                                                      int32_t options) = 0;
    virtual void BakeCollisionMesh(Mesh& mesh, bool convex, uint32_t targetPlatform,
                                   dynamic_array<uint8_t>& bytes) = 0;
    // A skinning's output for the cloth: positions and normals (null when
    // absent) inside vertexData at the byte stride; readBack writes the
    // simulated particles back into it.
    virtual void UpdateCloth(PhysicsCloth* cloth, void* vertexData, const void* positions, const void* normals,
                             int32_t vertexCount, int32_t stride, bool readBack) = 0;
    virtual void ReleaseKitObject(void* object) = 0;
    virtual void* CreateKitObject(void* argument) = 0;
    virtual void ReleaseTriangleMesh(PhysicsCollisionMesh* mesh) = 0;
    virtual void ReleaseConvexMesh(PhysicsCollisionMesh* mesh) = 0;
    // The collision mesh read from cooked bytes, or null for damaged bytes.
    virtual PhysicsCollisionMesh* CreateCollisionMeshFromBytes(PhysicsMeshKind kind, const void* bytes,
                                                               size_t length) = 0;
    virtual void FreeMemory(void* block) = 0;
    // The simulated cloth's bounds in world space.
    virtual AABB GetClothBounds(PhysicsCloth* cloth) = 0;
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
