#pragma once

// The cloth glue: a kit cloth made from the mesh of the skinned renderer on
// the same game object, its settings with their ranges, the colliders it
// collides with, the skinned pose driving it, the read-back of its particles
// into the renderer's vertices, and the cloth scene's frame. The Cloth
// component is not registered; a cloth record is what tests make.

#include "Platform/PhysicsKit/PhysicsKit.h"
#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics/Collider.h"

#include <cstdint>

class Mesh;
class SkinnedMeshRenderer;

// A sphere collider's parameters: its centre in its transform's space and
// its radius.
class SphereCollider : public Collider
{
public:
    using Collider::Collider;

    float GetRadius() const { return m_Radius; }
    const Vector3f& GetCenter() const { return m_Center; }
    void SetRadius(float radius) { m_Radius = radius; }
    void SetCenter(const Vector3f& center) { m_Center = center; }

protected:
    float m_Radius = 0.5f;
    Vector3f m_Center = Vector3f(0.0f, 0.0f, 0.0f);
};

// Two sphere colliders (by instance id) a cloth collides with, joined by a
// capsule when both live and differ.
struct ClothSphereColliderPair
{
    InstanceID first = 0;
    InstanceID second = 0;
};

// A particle's constraints: how far it may leave its skinned position, and
// how far behind its normal its separation sphere lies. The largest float
// means unconstrained.
struct ClothConstrainCoefficients
{
    float maxDistance = 3.4028235e38f;
    float collisionSphereDistance = 3.4028235e38f;
};

class Cloth : public Component
{
public:
    using Component::Component;
    ~Cloth() override;

    // Builds the kit cloth from the renderer's mesh (errors name what is
    // missing); Cleanup removes it again.
    void Initialize();
    void Cleanup();
    // The skinning's output of this frame: drives the particles and is where
    // ReadBack writes them. normals may be null.
    void UpdateFromRenderer(void* positions, void* normals, int32_t stride);
    // After the cloth step: the particles into the renderer's vertices.
    void ReadBack();
    // The kit cloth's collision spheres and capsules from the colliders.
    void UpdateColliders();
    // Spheres in the renderer's frame: the sphere colliders', then two per
    // capsule collider.
    void GatherColliderSpheres(dynamic_array<physx::PxClothCollisionSphere>& spheres) const;

    dynamic_array<ClothSphereColliderPair>& GetSphereColliders() { return m_SphereColliders; }
    dynamic_array<InstanceID>& GetCapsuleColliders() { return m_CapsuleColliders; }
    // One entry per particle once the cloth is built.
    dynamic_array<ClothConstrainCoefficients>& GetCoefficients() { return m_Coefficients; }
    const dynamic_array<Vector3f>& GetParticleNormals() const { return m_Normals; }
    const AABB& GetLocalBounds() const { return m_LocalBounds; }
    void SetTeleport() { m_Teleport = true; }
    void SetBlendFactor(float factor) { m_BlendFactor = factor; }
    int32_t GetParticleCount() const { return m_ParticleCount; }

    physx::PxCloth* GetKitCloth() const { return m_Cloth; }
    void SetKitCloth(physx::PxCloth* cloth) { m_Cloth = cloth; }

    // Out-of-range values are logged as errors and clamped.
    void SetBendingStiffness(float value);
    void SetStretchingStiffness(float value);
    void SetUseTethers(bool value);
    void SetUseGravity(bool value);
    void SetDamping(float value);
    void SetExternalAcceleration(const Vector3f& value);
    void SetFriction(float value);
    void SetCollisionMassScale(float value);
    void SetUseContinuousCollision(bool value);
    void SetSolverFrequency(float value);
    void SetSleepThreshold(float value);
    void SetUseVirtualParticles(bool value);
    void SetHasFixedParticles(bool fixed) { m_HasFixedParticles = fixed; }

    float GetBendingStiffness() const { return m_BendingStiffness; }
    float GetStretchingStiffness() const { return m_StretchingStiffness; }
    float GetDamping() const { return m_Damping; }
    float GetFriction() const { return m_Friction; }
    float GetCollisionMassScale() const { return m_CollisionMassScale; }
    float GetSolverFrequency() const { return m_SolverFrequency; }
    float GetSleepThreshold() const { return m_SleepThreshold; }

    // Every setting to the kit cloth, in the settings' order; nothing
    // without one.
    void ApplySettings();

private:
    SkinnedMeshRenderer* FindRenderer() const;
    // The renderer the cloth is linked to while it lives.
    SkinnedMeshRenderer* LinkedRenderer() const;
    // Area-weighted normals of the particles at these positions.
    void ComputeNormals(const physx::PxClothParticle* particles, dynamic_array<Vector3f>& normals) const;
    void UpdateVirtualParticles();
    void RefreshLocalBounds();

    physx::PxCloth* m_Cloth = nullptr;
    physx::PxClothFabric* m_Fabric = nullptr;
    InstanceID m_Renderer = 0;
    InstanceID m_Mesh = 0;
    uint32_t m_MeshVertexCount = 0;
    int32_t m_ParticleCount = 0;
    dynamic_array<Vector3f> m_Positions;
    dynamic_array<uint16_t> m_Indices;
    dynamic_array<uint16_t> m_Remap;
    dynamic_array<ClothConstrainCoefficients> m_Coefficients;
    dynamic_array<Vector3f> m_Normals;
    dynamic_array<Vector3f> m_Vertices;
    dynamic_array<ClothSphereColliderPair> m_SphereColliders;
    dynamic_array<InstanceID> m_CapsuleColliders;
    dynamic_array<InstanceID> m_ColliderSpheres;
    uint8_t* m_OutputVertices = nullptr;
    uint8_t* m_OutputNormals = nullptr;
    int32_t m_OutputStride = 0;
    AABB m_LocalBounds = AABB(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    bool m_Teleport = false;
    float m_BlendFactor = 1.0f;
    bool m_UseVirtualParticles = false;
    bool m_HasFixedParticles = false;
    float m_BendingStiffness = 0.0f;
    float m_StretchingStiffness = 1.0f;
    bool m_UseTethers = true;
    bool m_UseGravity = true;
    float m_Damping = 0.0f;
    Vector3f m_ExternalAcceleration = Vector3f(0.0f, 0.0f, 0.0f);
    float m_Friction = 0.5f;
    float m_CollisionMassScale = 0.0f;
    bool m_UseContinuousCollision = false;
    float m_SolverFrequency = 120.0f;
    float m_SleepThreshold = 0.1f;
};

// The cloth scene: made for the first cloth with the manager's scene
// description (its own filter, no scene flags) and the settings' gravity.
physx::PxScene* GetOrCreateClothScene();
// The per-frame step after rendering: smooths the frame time; while a cloth
// scene exists, skins the renderers that carry a cloth and collects them,
// then steps the scene while it holds a cloth and releases it once it holds
// none.
void UpdateClothScene(float frameTime, bool playing);
// Steps the cloth scene by the frame time (only while playing and above 0)
// and reads every cloth back.
void SimulateClothScene(float frameTime, bool playing);
// Uploads the collected renderers' skinned vertices and forgets them.
void FinishClothFrame();
// The cloth step in the hook after rendering.
void InstallClothFrameHook();
