/*
 * Simulates skinned meshes as PhysX cloth in a scene of their own. Initialize turns the renderer's
 * mesh into particles and a fabric, with m_Remap leading from each mesh vertex to its particle. In
 * a frame, UpdateFromRenderer hands the skinned pose to the solver and remembers the vertex
 * buffers, SimulateClothScene steps the scene, and ReadBack writes the particles over those same
 * buffers before FinishClothFrame uploads them. That order matters, because the buffers are kept
 * only as raw pointers. A null m_Cloth is the sign for "not running", and the methods that need
 * the solver then return without effect.
 */
#include "Runtime/Physics/Cloth.h"

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Math/Matrix3x3.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TimeManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics/CollisionMesh.h"
#include "Runtime/Physics/KitConversion.h"
#include "Runtime/Physics/PhysicsManager.h"
#include "Runtime/Player/PlayerLoopHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

using namespace physx;

namespace
{
// Reports under the cloth's instance id, so the message can be traced to the object. The callers
// go on with the clamped value.
void LogClothRange(const Cloth& cloth, const char* text)
{
    LogMessage(text, 0, "", 0, kLogModeError, cloth.GetInstanceID());
}

// [0, 1], the shared range of stiffness, damping and friction.
float ClampClothUnit(const Cloth& cloth, float value)
{
    if (value < 0.0f)
    {
        LogClothRange(cloth, "value must be greater than or equal to 0");
        return 0.0f;
    }
    if (value > 1.0f)
    {
        LogClothRange(cloth, "value must be smaller than or equal to 1");
        return 1.0f;
    }
    return value;
}

// The message is passed apart from the minimum, so a caller that changes one has to change the
// other.
float ClampClothAtLeast(const Cloth& cloth, float value, float minimum, const char* message)
{
    if (value < minimum)
    {
        LogClothRange(cloth, message);
        return minimum;
    }
    return value;
}

// The largest finite float stands for "no limit" in the coefficients. It is compared for exact
// equality, so it must be stored unaltered; a scaled or rounded copy would count as a real
// distance.
constexpr float kUnconstrained = 3.4028235e38f;

void LogClothError(const Cloth& cloth, const char* text)
{
    LogMessage(text, 0, "", 0, kLogModeError, cloth.GetInstanceID());
}

bool IsFiniteVector(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The renderers skinned for cloth this frame, uploaded by FinishClothFrame.
dynamic_array<SkinnedMeshRenderer*>& ClothRenderers()
{
    // The pointers are gathered while skinning in UpdateClothScene and dropped by FinishClothFrame
    // in the same hook call. No renderer in the list may be destroyed between the two.
    static dynamic_array<SkinnedMeshRenderer*> renderers(kMemPhysics);
    return renderers;
}

// Colliders are held by id and looked up at each use, so one that was destroyed, or an id that
// names another type, simply yields null. An id of 0 means none was assigned.
template <class T> T* LiveCollider(InstanceID id)
{
    return id != 0 ? dynamic_cast<T*>(Object::FindInIDMap(id)) : nullptr;
}

// Dereferences without a test: the component has to sit on a game object that has a transform.
Transform& TransformOf(const Component& component)
{
    return *component.GetGameObject().QueryTransform();
}

Vector3f Rotate(const Quaternionf& q, const Vector3f& v)
{
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    return m.MultiplyVector3(v);
}

// Copies the bytes because the address comes from a caller's stride and need not be aligned for a
// Vector3f.
Vector3f ReadVector(const uint8_t* at)
{
    Vector3f v;
    std::memcpy(&v, at, sizeof(v));
    return v;
}

void WriteVector(uint8_t* at, const Vector3f& v)
{
    std::memcpy(at, &v, sizeof(v));
}

// Cloth particles only collide with the cloth's own colliders.
PxFilterFlags ClothSceneFilterShader(PxFilterObjectAttributes, PxFilterData, PxFilterObjectAttributes, PxFilterData,
                                     PxPairFlags& pairFlags, const void*, PxU32)
{
    pairFlags = static_cast<PxPairFlags>(0);
    return PxFilterFlag::eSUPPRESS;
}
} // namespace

// Like the other setters, stores the value first and then pushes all settings. Before a cloth
// exists the push does nothing and the member waits for Initialize to apply it.
void Cloth::SetBendingStiffness(float value)
{
    m_BendingStiffness = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetStretchingStiffness(float value)
{
    if (value <= 0.0f)
    {
        LogClothRange(*this, "value must be greater than 0");
        value = 0.0f;
    }
    else if (value > 1.0f)
    {
        LogClothRange(*this, "value must be smaller than or equal to 1");
        value = 1.0f;
    }
    m_StretchingStiffness = value;
    ApplySettings();
}

void Cloth::SetUseTethers(bool value)
{
    m_UseTethers = value;
    ApplySettings();
}

void Cloth::SetUseGravity(bool value)
{
    m_UseGravity = value;
    ApplySettings();
}

void Cloth::SetDamping(float value)
{
    m_Damping = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetExternalAcceleration(const Vector3f& value)
{
    m_ExternalAcceleration = value;
    ApplySettings();
}

void Cloth::SetFriction(float value)
{
    m_Friction = ClampClothUnit(*this, value);
    ApplySettings();
}

void Cloth::SetCollisionMassScale(float value)
{
    m_CollisionMassScale = ClampClothAtLeast(*this, value, 0.0f, "value must be greater than or equal to 0");
    ApplySettings();
}

void Cloth::SetUseContinuousCollision(bool value)
{
    m_UseContinuousCollision = value;
    ApplySettings();
}

void Cloth::SetSolverFrequency(float value)
{
    m_SolverFrequency = ClampClothAtLeast(*this, value, 1.0f, "value must be greater than or equal to 1");
    ApplySettings();
}

void Cloth::SetSleepThreshold(float value)
{
    m_SleepThreshold = ClampClothAtLeast(*this, value, 0.0f, "value must be greater than or equal to 0");
    ApplySettings();
}

void Cloth::SetUseVirtualParticles(bool value)
{
    m_UseVirtualParticles = value;
    ApplySettings();
}

Cloth::~Cloth()
{
    Cleanup();
}

// Searches the game object as it is now, while LinkedRenderer returns the one Initialize attached
// to. The exact class id in the query is what makes the static_cast valid.
SkinnedMeshRenderer* Cloth::FindRenderer() const
{
    GameObject* gameObject = GetGameObjectPtr();
    return gameObject != nullptr ? static_cast<SkinnedMeshRenderer*>(
                                       gameObject->QueryComponentExactClassID(SkinnedMeshRenderer::kClassID))
                                 : nullptr;
}

// Resolves the stored id at each call, so a renderer destroyed since Initialize gives null instead
// of a stale pointer.
SkinnedMeshRenderer* Cloth::LinkedRenderer() const
{
    return m_Renderer != 0 ? dynamic_cast<SkinnedMeshRenderer*>(Object::FindInIDMap(m_Renderer)) : nullptr;
}

// Can be called repeatedly and in any state, since each pointer is cleared once released. The mesh
// id, vertex count and coefficients stay, so a following Initialize can tell whether the
// coefficients still fit.
void Cloth::Cleanup()
{
    if (m_Cloth != nullptr)
    {
        if (PxScene* scene = m_Cloth->getScene())
            scene->removeActor(*m_Cloth);
        // The cloth goes before the fabric it was built from.
        m_Cloth->release();
        m_Cloth = nullptr;
    }
    if (m_Fabric != nullptr)
    {
        m_Fabric->release();
        m_Fabric = nullptr;
    }
    // Clears the renderer's link only if it still leads here; another cloth may have attached
    // itself in the meantime, and its link must survive.
    if (SkinnedMeshRenderer* renderer = LinkedRenderer(); renderer != nullptr &&
                                                          renderer->GetCloth() == reinterpret_cast<PhysicsCloth*>(this))
        renderer->SetCloth(nullptr);
    m_Renderer = 0;
    m_ParticleCount = 0;
}

// Sums the normals of the triangles around each particle and normalises the sums. Every index must
// be below m_ParticleCount, which sizes the result.
void Cloth::ComputeNormals(const PxClothParticle* particles, dynamic_array<Vector3f>& normals) const
{
    normals.resize_initialized(size_t(m_ParticleCount), Vector3f(0.0f, 0.0f, 0.0f));
    // The array is reused from frame to frame, so the sums of the last call have to be wiped
    // before adding.
    std::fill(normals.begin(), normals.end(), Vector3f(0.0f, 0.0f, 0.0f));
    for (size_t i = 0; i + 2 < m_Indices.size(); i += 3)
    {
        const uint16_t a = m_Indices[i], b = m_Indices[i + 1], c = m_Indices[i + 2];
        const Vector3f pa = FromKitVector(particles[a].pos), pb = FromKitVector(particles[b].pos),
                       pc = FromKitVector(particles[c].pos);
        // The cross product's length is twice the area: larger triangles weigh more.
        const Vector3f n = Cross(pb - pa, pc - pa);
        normals[a] += n;
        normals[b] += n;
        normals[c] += n;
    }
    for (Vector3f& n : normals)
    {
        const float length = Magnitude(n);
        // A particle without triangles, or one whose triangles cancel out, has a sum near zero. It
        // gets a zero normal here instead of a division by almost nothing.
        n = length > 0.00001f ? n / length : Vector3f(0.0f, 0.0f, 0.0f);
    }
}

// Rebuilds everything from the renderer's current mesh. Each early return leaves m_Cloth null, so
// a failed attempt makes the cloth idle, and UpdateFromRenderer tries again once the mesh differs
// from the recorded one.
void Cloth::Initialize()
{
    Cleanup();
    SkinnedMeshRenderer* renderer = FindRenderer();
    if (renderer == nullptr)
    {
        LogClothError(*this, "Cannot initialize Cloth: Missing SkinnedMeshRenderer component");
        return;
    }
    m_Renderer = renderer->GetInstanceID();
    // Linked before the mesh is checked, so a renderer that has no mesh yet already knows its
    // cloth. The cast must match the one Cleanup compares with.
    renderer->SetCloth(reinterpret_cast<PhysicsCloth*>(this));
    Mesh* mesh = renderer->GetMesh();
    if (mesh == nullptr)
        return;
    // The coefficients are stored per particle and mean nothing for another mesh. Clearing them
    // lets the resize further down fill in defaults, whereas a rebuild with the same mesh keeps
    // them.
    if (mesh->GetInstanceID() != m_Mesh || mesh->GetVertexCount() != m_MeshVertexCount)
        m_Coefficients.clear();
    m_Mesh = mesh->GetInstanceID();
    m_MeshVertexCount = mesh->GetVertexCount();

    if (!ExtractCollisionMeshData(*mesh, m_Positions, m_Indices, m_Remap))
    {
        LogClothError(*this, "Cannot initialize Cloth: Unable to extract collision mesh");
        return;
    }
    // A triangle with two equal corners takes the last one's place; the
    // triangle moved there is tested in turn.
    for (size_t i = 0; i + 2 < m_Indices.size();)
    {
        const uint16_t a = m_Indices[i], b = m_Indices[i + 1], c = m_Indices[i + 2];
        if (a == b || b == c || a == c)
        {
            // The loop condition guarantees at least three indices, so this cannot wrap below
            // zero. If the bad triangle is itself the last, it is copied onto itself and the
            // shrink removes it.
            const size_t last = m_Indices.size() - 3;
            for (size_t k = 0; k < 3; ++k)
                m_Indices[i + k] = m_Indices[last + k];
            m_Indices.resize_uninitialized(last);
            continue;
        }
        i += 3;
    }
    m_ParticleCount = static_cast<int32_t>(m_Positions.size());

    // The scene is made when the first cloth needs it. It is null while the physics kit is not
    // loaded.
    PxScene* scene = GetOrCreateClothScene();
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (scene == nullptr || kit.physics == nullptr)
        return;

    m_Coefficients.resize_initialized(m_Positions.size(), ClothConstrainCoefficients{});
    Transform& transform = TransformOf(*renderer);
    // The scale is baked into the particles, because the pose given to the solver later holds only
    // a position and a rotation.
    const Matrix3x3f scale = transform.GetWorldScaleMatrix();
    dynamic_array<PxClothParticle> particles(kMemTempAlloc);
    particles.resize_uninitialized(m_Positions.size());
    m_HasFixedParticles = false;
    bool anyFree = false;
    for (size_t i = 0; i < m_Positions.size(); ++i)
    {
        // A distance of 0 means the particle may not leave its skinned position: it gets inverse
        // weight 0, which the solver treats as infinitely heavy. Any larger distance gives weight
        // 1.
        const bool free = m_Coefficients[i].maxDistance > 0.0f;
        particles[i] = PxClothParticle(ToKitVector(scale.MultiplyVector3(m_Positions[i])), free ? 1.0f : 0.0f);
        anyFree = anyFree || free;
        m_HasFixedParticles = m_HasFixedParticles || !free;
    }
    ComputeNormals(particles.data(), m_Normals);
    // Nothing would move, so no solver object is made. A mesh without particles ends here too,
    // which is why particles[0] below is certain to exist.
    if (!anyFree)
    {
        LogMessage("All cloth particles are fixed so the Cloth component is not initialized", 0, "", 0, kLogModeLog,
                   GetInstanceID());
        m_ParticleCount = 0;
        return;
    }

    PxClothMeshDesc desc;
    // Points and weights are two views into the same particle array, told apart by their start
    // address and stepping a whole particle at a time. The array has to stay unchanged until the
    // fabric is created.
    desc.points = {PxU32(particles.size()), sizeof(PxClothParticle), &particles[0].pos};
    desc.invMasses = {PxU32(particles.size()), sizeof(PxClothParticle), &particles[0].invWeight};
    desc.triangles = {PxU32(m_Indices.size() / 3), 3 * sizeof(uint16_t), m_Indices.data()};
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    Vector3f gravity(0.0f, -9.81f, 0.0f);
    if (const PhysicsManager* manager = GetPhysicsManagerPtr())
        gravity = manager->GetGravity();
    // The fabric uses gravity's direction to tell vertical from horizontal fibres, which
    // ApplySettings later configures separately. The particles are in the renderer's unscaled
    // local space, so the direction must be too; on a renderer lying on its side, world down is
    // one of its sideways axes.
    const Vector3f localGravity = transform.GetWorldToLocalMatrixNoScale().MultiplyVector3(gravity);
    m_Fabric = PxClothFabricCreate(*kit.physics, desc, ToKitVector(localGravity), true);
    if (m_Fabric == nullptr)
    {
        LogClothError(*this, "Cannot initialize Cloth: Could not create PhysX PxClothFabric");
        m_ParticleCount = 0;
        return;
    }
    m_Cloth = kit.physics->createCloth(PxTransform(), *m_Fabric, particles.data(), 0);
    if (m_Cloth == nullptr)
        return;
    UpdateColliders();
    // SimulateClothScene finds its way from the actor back to this object through userData, so it
    // is set before the actor enters the scene.
    m_Cloth->userData = this;
    scene->addActor(*m_Cloth);
    RefreshLocalBounds();
    // Comes last because it needs m_Cloth; values set while there was no cloth reach the solver
    // here.
    ApplySettings();
}

// Builds the collision spheres in the renderer's unscaled local space, where the particles live.
// The order is a contract with UpdateColliders, whose capsules refer to spheres by index: first
// the sphere colliders, then two spheres for each capsule collider. Two spheres and one capsule
// thus give 0, 1 and the pair 2, 3.
void Cloth::GatherColliderSpheres(dynamic_array<PxClothCollisionSphere>& spheres) const
{
    spheres.clear();
    Matrix4x4f toRenderer;
    toRenderer.SetIdentity();
    if (const SkinnedMeshRenderer* renderer = LinkedRenderer())
        toRenderer = TransformOf(*renderer).GetWorldToLocalMatrixNoScale();
    const auto add = [&](const Vector3f& world, float radius)
    {
        PxClothCollisionSphere sphere;
        sphere.pos = ToKitVector(toRenderer.MultiplyPoint3(world));
        sphere.radius = radius;
        spheres.push_back(sphere);
    };
    for (InstanceID id : m_ColliderSpheres)
    {
        const SphereCollider* collider = LiveCollider<SphereCollider>(id);
        if (collider == nullptr)
            continue;
        const Transform& transform = TransformOf(*collider);
        const Vector3f scale = transform.GetWorldScaleLossy();
        // A sphere cannot follow an uneven scale, so the largest axis decides and a mirrored one
        // counts by size: radius 0.5 under scale (1, -3, 2) becomes 1.5. The floor in the next
        // call keeps the radius above zero for a collider scaled to nothing.
        const float largest = std::max({std::fabs(scale.x), std::fabs(scale.y), std::fabs(scale.z)});
        add(transform.TransformPoint(collider->GetCenter()), std::max(collider->GetRadius() * largest, 0.00001f));
    }
    for (InstanceID id : m_CapsuleColliders)
    {
        const CapsuleCollider* capsule = LiveCollider<CapsuleCollider>(id);
        if (capsule == nullptr)
            continue;
        const CapsuleRadiusAndHeight size = GetCapsuleRadiusAndHeight(*capsule);
        const CapsuleWorldPose pose = GetCapsuleWorldPose(*capsule);
        // The kit capsule lies along its x axis.
        const Vector3f half = Rotate(pose.rotation, Vector3f(size.cylinder * 0.5f, 0.0f, 0.0f));
        add(pose.position + half, size.radius);
        add(pose.position - half, size.radius);
    }
}

// Rebuilds the list of distinct sphere colliders and the capsules that connect them, then replaces
// both in the solver. Needed whenever the set of colliders changes; mere movement is handled each
// frame in UpdateFromRenderer.
void Cloth::UpdateColliders()
{
    if (m_Cloth == nullptr)
        return;
    std::vector<std::pair<PxU32, PxU32>> capsules;
    // Gives a collider one index however many pairs use it: the pairs (A, B) and (B, C) produce
    // the spheres A, B, C and the capsules (0, 1) and (1, 2).
    const auto sphereIndex = [this](InstanceID collider)
    {
        const auto found = std::find(m_ColliderSpheres.begin(), m_ColliderSpheres.end(), collider);
        if (found != m_ColliderSpheres.end())
            return PxU32(found - m_ColliderSpheres.begin());
        m_ColliderSpheres.push_back(collider);
        return PxU32(m_ColliderSpheres.size() - 1);
    };
    m_ColliderSpheres.clear();
    for (const ClothSphereColliderPair& pair : m_SphereColliders)
    {
        const bool firstAlive = LiveCollider<SphereCollider>(pair.first) != nullptr;
        const bool secondAlive = LiveCollider<SphereCollider>(pair.second) != nullptr;
        // The 0 for a missing collider is only a filler, as the capsule below is added just when
        // both ends are alive.
        const PxU32 first = firstAlive ? sphereIndex(pair.first) : 0;
        const PxU32 second = secondAlive ? sphereIndex(pair.second) : 0;
        // A pair with a single live end, or with the same collider twice, remains a plain sphere.
        if (firstAlive && secondAlive && pair.first != pair.second)
            capsules.push_back({first, second});
    }
    // Capsule colliders take the indices after the sphere colliders: with three spheres the first
    // gets (3, 4) and the next (5, 6). Missing ones use up no index here, matching
    // GatherColliderSpheres, which skips them as well.
    PxU32 next = PxU32(m_ColliderSpheres.size());
    for (InstanceID id : m_CapsuleColliders)
    {
        if (LiveCollider<CapsuleCollider>(id) == nullptr)
            continue;
        capsules.push_back({next, next + 1});
        next += 2;
    }
    dynamic_array<PxClothCollisionSphere> spheres(kMemTempAlloc);
    GatherColliderSpheres(spheres);
    // No spheres first: that drops the capsules of the last call.
    m_Cloth->setCollisionSpheres(nullptr, 0);
    m_Cloth->setCollisionSpheres(spheres.data(), PxU32(spheres.size()));
    // Capsules name their ends by index, so they can be added only after the spheres are in place.
    for (const auto& capsule : capsules)
        m_Cloth->addCollisionCapsule(capsule.first, capsule.second);
}

// Feeds one frame's skinned vertices to the solver as pose, motion limits and separation spheres.
// The positions and normals share one stride, and normals may be null. The buffers must stay valid
// until ReadBack has written to them.
void Cloth::UpdateFromRenderer(void* positions, void* normals, int32_t stride)
{
    SkinnedMeshRenderer* renderer = LinkedRenderer();
    if (renderer == nullptr)
        return;
    Mesh* mesh = renderer->GetMesh();
    // After a change of mesh, m_Remap and the coefficients no longer describe the incoming
    // vertices, so everything is rebuilt before they are used.
    if (mesh == nullptr || mesh->GetInstanceID() != m_Mesh || mesh->GetVertexCount() != m_MeshVertexCount)
        Initialize();
    // A rebuild that failed leaves no cloth (and may have left no mesh).
    if (m_Cloth == nullptr || mesh == nullptr || positions == nullptr || stride < int32_t(sizeof(Vector3f)))
        return;
    const Transform& transform = TransformOf(*renderer);
    Vector3f position;
    Quaternionf rotation;
    transform.GetPositionAndRotation(position, rotation);
    // A target pose, not a jump: the solver sees the renderer's motion over the step, and the
    // cloth can lag behind it.
    m_Cloth->setTargetPose(PxTransform(ToKitVector(position), ToKitQuaternion(rotation)));

    const auto* skinned = static_cast<const uint8_t*>(positions);
    const auto* skinnedNormals = static_cast<const uint8_t*>(normals);
    // The smaller of both counts bounds every loop over vertices, so neither the remap table nor
    // the vertex buffer is read past its end.
    const size_t vertexCount = std::min(m_Remap.size(), size_t(m_MeshVertexCount));
    // After a teleport, and whenever the world is not playing, the particles are put straight onto
    // the skinned pose. The request lasts for one update.
    if (m_Teleport || !IsWorldPlaying())
    {
        m_Teleport = false;
        if (PxClothParticleData* data = m_Cloth->lockParticleData())
        {
            for (size_t v = 0; v < vertexCount; ++v)
            {
                const PxVec3 at = ToKitVector(ReadVector(skinned + v * size_t(stride)));
                data->particles[m_Remap[v]].pos = at;
                // The solver takes velocity from the difference between current and previous
                // position. Setting both leaves the particle at rest; moving only the current one
                // would fling it.
                data->previousParticles[m_Remap[v]].pos = at;
            }
            data->unlock();
        }
    }

    const Vector3f lossy = transform.GetWorldScaleLossy();
    // A radius is a single number, so the three axes are averaged: under scale (1, 2, 3) a
    // distance of 0.5 becomes 1.
    const float scaleAverage = (lossy.x + lossy.y + lossy.z) / 3.0f;
    dynamic_array<PxClothParticleMotionConstraint> motion(kMemTempAlloc);
    motion.resize_initialized(size_t(m_ParticleCount), PxClothParticleMotionConstraint{});
    bool anyMotion = false;
    for (size_t v = 0; v < vertexCount; ++v)
    {
        const uint16_t p = m_Remap[v];
        motion[p].pos = ToKitVector(ReadVector(skinned + v * size_t(stride)));
        const float distance = m_Coefficients[p].maxDistance;
        // An unlimited particle keeps the radius it was initialised with. Scaling the marker value
        // could overflow.
        if (distance != kUnconstrained)
        {
            motion[p].radius = distance * scaleAverage;
            anyMotion = true;
        }
    }
    // With no limited particle left, constraints from an earlier frame have to be removed, or they
    // would go on holding the cloth.
    if (anyMotion)
        m_Cloth->setMotionConstraints(motion.data());
    else if (m_Cloth->getNbMotionConstraints() > 0)
        m_Cloth->setMotionConstraints(nullptr);

    // Normals are required here because each separation sphere is placed behind the surface,
    // against the normal.
    if (skinnedNormals != nullptr)
    {
        const float extents = Magnitude(mesh->GetLocalAABB().m_Extent);
        dynamic_array<PxClothParticleSeparationConstraint> separation(kMemTempAlloc);
        separation.resize_initialized(size_t(m_ParticleCount), PxClothParticleSeparationConstraint{});
        bool anySeparation = false;
        for (size_t v = 0; v < vertexCount; ++v)
        {
            const uint16_t p = m_Remap[v];
            const ClothConstrainCoefficients& c = m_Coefficients[p];
            // The largest float means no separation sphere for the particle.
            if (c.collisionSphereDistance == kUnconstrained)
                continue;
            // With distance 0.3, a large mesh and collisionSphereDistance 0.1, g is 0.6: the
            // centre lies 0.7 behind the vertex and the radius is 0.6, so at scale 1 the sphere's
            // surface stays 0.1 behind. For an unlimited particle the doubling overflows to
            // infinity and the mesh extents take over.
            const float g = std::min(2.0f * c.maxDistance, extents);
            const Vector3f centre = ReadVector(skinned + v * size_t(stride)) -
                                    ReadVector(skinnedNormals + v * size_t(stride)) * (c.collisionSphereDistance + g);
            const float radius = g * scaleAverage;
            // A value that is not finite would spread through the solver, so such a particle goes
            // without a sphere of its own.
            if (!IsFiniteVector(centre) || !std::isfinite(radius))
                continue;
            separation[p].pos = ToKitVector(centre);
            separation[p].radius = radius;
            anySeparation = true;
        }
        if (anySeparation)
            m_Cloth->setSeparationConstraints(separation.data());
        else if (m_Cloth->getNbSeparationConstraints() > 0)
            m_Cloth->setSeparationConstraints(nullptr);
    }

    // ReadBack writes the simulated result over these same buffers.
    m_OutputVertices = static_cast<uint8_t*>(positions);
    m_OutputNormals = static_cast<uint8_t*>(normals);
    m_OutputStride = stride;
    // The colliders moved with the frame; their capsules stay.
    dynamic_array<PxClothCollisionSphere> spheres(kMemTempAlloc);
    GatherColliderSpheres(spheres);
    m_Cloth->setCollisionSpheres(spheres.data(), PxU32(spheres.size()));
}

// Replaces the skinned vertices with the simulated ones. It also runs in frames without a step, so
// the buffers then receive the particles as they stand.
void Cloth::ReadBack()
{
    if (m_Cloth == nullptr || m_OutputVertices == nullptr)
        return;
    PxClothParticleData* data = m_Cloth->lockParticleData();
    if (data == nullptr)
        return;
    const size_t vertexCount = std::min(m_Remap.size(), size_t(m_MeshVertexCount));
    m_Vertices.resize_uninitialized(vertexCount);
    for (size_t v = 0; v < vertexCount; ++v)
    {
        const uint16_t p = m_Remap[v];
        Vector3f at = FromKitVector(data->particles[p].pos);
        // Blends from the previous position to the current one: going from 2 to 4 with factor 0.25
        // gives 2.5. At 1 the current position is used unchanged.
        if (m_BlendFactor != 1.0f)
        {
            const Vector3f previous = FromKitVector(data->previousParticles[p].pos);
            at = previous + (at - previous) * m_BlendFactor;
        }
        m_Vertices[v] = at;
        // Writes three floats and steps by the stride, so other data in an interleaved vertex is
        // left alone.
        WriteVector(m_OutputVertices + v * size_t(m_OutputStride), at);
    }
    if (m_OutputNormals != nullptr)
    {
        // Has to happen before the unlock, since it reads the locked particles. Vertices that
        // share a particle receive the same normal, which keeps the shading smooth across them.
        ComputeNormals(data->particles, m_Normals);
        for (size_t v = 0; v < vertexCount; ++v)
            WriteVector(m_OutputNormals + v * size_t(m_OutputStride), m_Normals[m_Remap[v]]);
    }
    data->unlock();
    RefreshLocalBounds();
}

void Cloth::RefreshLocalBounds()
{
    if (m_Cloth == nullptr)
        return;
    const PxBounds3 world = m_Cloth->getWorldBounds();
    m_LocalBounds = AABB(FromKitVector(world.getCenter()), FromKitVector(world.getExtents()));
}

// Adds extra collision points inside the triangles, which catch small colliders that would slip
// between the corners.
void Cloth::UpdateVirtualParticles()
{
    if (m_Cloth == nullptr)
        return;
    if (!m_UseVirtualParticles)
    {
        // Empty arrays remove the points of an earlier call; returning alone would leave them
        // active.
        m_Cloth->setVirtualParticles(0, nullptr, 0, nullptr);
        return;
    }
    // One particle at each triangle's centre: its three corners and weight 0.
    const PxU32 triangles = PxU32(m_Indices.size() / 3);
    // Four numbers per triangle: three particle indices and an index into the weight table. Two
    // triangles make eight entries.
    dynamic_array<PxU32> entries(kMemTempAlloc);
    entries.reserve(size_t(triangles) * 4);
    for (PxU32 t = 0; t < triangles; ++t)
    {
        entries.push_back(m_Indices[t * 3]);
        entries.push_back(m_Indices[t * 3 + 1]);
        entries.push_back(m_Indices[t * 3 + 2]);
        entries.push_back(0);
    }
    // The only row of the weight table, to which every fourth entry refers. Equal thirds place the
    // point at the centroid.
    const PxVec3 third(1.0f / 3.0f, 1.0f / 3.0f, 1.0f / 3.0f);
    m_Cloth->setVirtualParticles(triangles, entries.data(), 1, &third);
}

// Pushes every stored setting to the solver at once, so a setter need not know which call its
// value belongs to. Does nothing while there is no cloth.
void Cloth::ApplySettings()
{
    if (m_Cloth == nullptr)
        return;
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eBENDING, PxClothStretchConfig(m_BendingStiffness));
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eVERTICAL, PxClothStretchConfig(m_StretchingStiffness));
    m_Cloth->setStretchConfig(PxClothFabricPhaseType::eHORIZONTAL, PxClothStretchConfig(m_StretchingStiffness));
    // Tethers limit how far a particle strays from the fixed ones, so without a fixed particle the
    // stiffness is set to 0, which turns them off.
    m_Cloth->setTetherConfig(PxClothTetherConfig(m_UseTethers && m_HasFixedParticles ? 1.0f : 0.0f, 1.0f));
    // The kit's flag disables gravity, hence the negation.
    m_Cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, !m_UseGravity);
    m_Cloth->setDampingCoefficient(PxVec3(m_Damping, m_Damping, m_Damping));
    m_Cloth->setExternalAcceleration(ToKitVector(m_ExternalAcceleration));
    m_Cloth->setFrictionCoefficient(m_Friction);
    m_Cloth->setCollisionMassScale(m_CollisionMassScale);
    m_Cloth->setClothFlag(PxClothFlag::eSWEPT_CONTACT, m_UseContinuousCollision);
    UpdateVirtualParticles();
    m_Cloth->setSolverFrequency(m_SolverFrequency);
    m_Cloth->setSleepLinearVelocity(m_SleepThreshold);
}

// Returns the existing scene, or null if the kit is not loaded or creation fails, so callers must
// test the result.
PxScene* GetOrCreateClothScene()
{
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (kit.clothScene != nullptr || !IsPhysicsKitLoaded())
        return kit.clothScene;
    PxSceneDesc desc = MakePhysicsSceneDescription(false);
    // The shared description is narrowed for cloth: its own filter suppresses every actor pair,
    // and the description's flags are all cleared.
    desc.filterShader = &ClothSceneFilterShader;
    desc.flags = 0;
    kit.clothScene = kit.physics->createScene(desc);
    if (kit.clothScene != nullptr)
        if (const PhysicsManager* manager = GetPhysicsManagerPtr())
            kit.clothScene->setGravity(ToKitVector(manager->GetGravity()));
    return kit.clothScene;
}

// The frame time is smoothed even when no cloth scene exists, which is why that comes before the
// early return.
void UpdateClothScene(float frameTime, bool playing)
{
    if (PhysicsManager* manager = GetPhysicsManagerPtr())
        manager->SmoothFrameTime(frameTime);
    PhysicsKitObjects& kit = GetPhysicsKitObjects();
    if (kit.clothScene == nullptr)
        return;
    // Skinning comes before the step, because the solver needs this frame's pose. The renderers
    // skinned here are collected for FinishClothFrame.
    UpdateAllSkinnedMeshes(0, &ClothRenderers());
    if (kit.clothScene->getNbActors(PxActorTypeSelectionFlag::eCLOTH) == 0)
    {
        // The last cloth is gone, so the scene goes too. The pointer must be cleared, as
        // GetOrCreateClothScene takes a non-null one for a usable scene.
        kit.clothScene->release();
        kit.clothScene = nullptr;
        return;
    }
    SimulateClothScene(frameTime, playing);
}

void SimulateClothScene(float frameTime, bool playing)
{
    PxScene* scene = GetPhysicsKitObjects().clothScene;
    if (scene == nullptr)
        return;
    // The kit accepts only a positive time step, so a pause or a zero frame time skips the
    // simulation but not the read back below.
    if (playing && frameTime > 0.0f)
    {
        scene->simulate(frameTime);
        // Waits for the step to finish; the particles may not be read while it is running.
        scene->fetchResults(true);
    }
    const PxU32 count = scene->getNbActors(PxActorTypeSelectionFlag::eCLOTH);
    dynamic_array<PxActor*> actors(kMemTempAlloc);
    actors.resize_uninitialized(count);
    if (count > 0)
        scene->getActors(PxActorTypeSelectionFlag::eCLOTH, actors.data(), count);
    for (PxActor* actor : actors)
        if (auto* cloth = static_cast<Cloth*>(actor->userData))
            cloth->ReadBack();
}

// Ends the cloth frame. It must follow ReadBack, or the upload would carry the plain skinned
// vertices.
void FinishClothFrame()
{
    dynamic_array<SkinnedMeshRenderer*>& renderers = ClothRenderers();
    // Every skinning job has to be done before the upload reads the vertices they write.
    for (SkinnedMeshRenderer* renderer : renderers)
        SyncFence(renderer->GetSkinFence());
    if (!renderers.empty())
        SkinnedMeshRenderer::UploadSkinnedVertices(renderers.data(), renderers.size());
    renderers.clear();
}

namespace
{
// Without a time manager the frame time is 0, so the cloth is not stepped but its vertices are
// still written and uploaded.
void ClothFrameHook(int32_t)
{
    const auto* time = static_cast<const TimeManager*>(GetManagerPtrFromContext(ManagerContext::kTimeManager));
    UpdateClothScene(time != nullptr ? time->GetDeltaTime() : 0.0f, IsWorldPlaying());
    FinishClothFrame();
}
} // namespace

void InstallClothFrameHook()
{
    // Takes over the slot and replaces whatever hook it held; installing twice changes nothing.
    GetPlayerLoopHooks().slots[kLoopHookPhysicsFrameUpdate] = &ClothFrameHook;
}
