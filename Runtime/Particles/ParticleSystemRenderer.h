#pragma once

#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/UserList.h"
#include "Runtime/Particles/ParticleGeometry.h"

#include <cstdint>
#include <memory>

class Mesh;
class ParticleSystem;
struct BatchDrawRequest;

// This frame's geometry of one renderer: where it lies in the dynamic
// vertex buffer and the camera it was made for.
struct ParticleDrawData
{
    DynamicVBOChunkHandle chunk;
    uint32_t vertexByteOffset = 0;
    uint32_t indexByteOffset = 0;
    int32_t particleCount = 0;
    Matrix4x4f simulationToWorld;
    ParticleMeshPlan meshPlan;
    Matrix4x4f worldToCamera;
    Matrix4x4f worldToClip;
    uint32_t cullingMask = 0;
};

// The render node's record: a copy of the draw data for the frame.
struct ParticleNodeData
{
    Matrix4x4f cameraToWorld;
    ParticleDrawData draw;
    uint16_t renderMode;
};

// Draws the particles of the ParticleSystem on its game object: camera-facing
// quads or copies of up to four meshes, which the geometry jobs write each
// frame. Main thread, except what the jobs read through their copies.
class ParticleSystemRenderer : public Renderer
{
    KAVEL_DECLARE_OBJECT_CLASS(ParticleSystemRenderer, Renderer, 199)
    KAVEL_DECLARE_SERIALIZE(ParticleSystemRenderer)

public:
    static constexpr uint32_t kMeshDrawConstant = static_cast<uint32_t>(-1135456673);

    ParticleSystemRenderer(MemLabelId label, ObjectCreationMode mode);
    ~ParticleSystemRenderer() override;

    static void InitializeClass();
    static void CleanupClass();

    void ResetToDefaults() override;
    void CheckConsistency() override;
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    void OnBecameVisible() override;
    void OnBecameInvisible() override;
    void UpdateWorldBounds() override;
    void UpdateLocalBounds() override;
    void RefreshSceneRegistration() override;
    int32_t FillRenderNode(RenderNodeQueue& queue, const RenderNodeFillItem& item) override;

    void SetWorldBounds(const AABB& bounds);
    const AABB& GetWorldBounds() const { return m_WorldBounds; }
    AABB GetLocalBounds() const;
    float GetSortingFudge() const { return m_Settings.m_SortingFudge; }

    // Resolves m_Mesh .. m_Mesh3 into the used meshes.
    void UpdateMeshes();
    void OnMeshDeleted(Mesh* mesh);
    Mesh* GetUsedMesh(int32_t slot) const { return m_Settings.usedMeshes[slot]; }
    const dynamic_array<uint16_t>& GetMeshTriangleIndices(int32_t slot) const { return m_MeshTriangleIndices[slot]; }
    float GetMaxMeshExtent() const { return m_Settings.maxMeshExtent; }

    // --- Geometry preparation -------------------------------------------
    ParticleRendererSettings GetSettingsCopy() const;
    // Main thread: the settings the job completes, for this camera.
    void PrepareFrame(ParticleSystem& system, const Camera& camera, const Matrix4x4f& view, ParticleStorage& storage,
                      ParticleGeometrySettings& settings, float farWidth) const;
    // In the job: completes the settings, sorts unless sorted and evaluates
    // the render-time modules.
    static void PrepareGeometryConstants(ParticleGeometryJobData& job);
    // Main thread: the mesh batches of the storage's particles; takes the
    // mesh data references the job gives back.
    void PlanMeshBatches(const ParticleStorage& storage, ParticleMeshPlan& plan);
    static void SortParticles(ParticleStorage& storage, uint16_t sortMode, const Matrix4x4f& viewFromSimulation,
                              const Matrix4x4f& simulationFromView);

    static void DrawNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const void* passChannels, int32_t subMesh);
    static void DrawNodes(const RenderNodeQueue& queue, const BatchDrawRequest& request, const void* passChannels);

    ParticleDrawData& GetDrawData() { return m_DrawData; }
    const ParticleDrawData& GetDrawData() const { return m_DrawData; }

    // --- Settings -----------------------------------------------------------
    uint16_t GetRenderMode() const { return m_Settings.m_RenderMode; }
    void SetRenderMode(uint16_t mode) { m_Settings.m_RenderMode = mode; }
    uint16_t GetSortMode() const { return m_Settings.m_SortMode; }
    void SetSortMode(uint16_t mode) { m_Settings.m_SortMode = mode; }
    float GetMinParticleSize() const { return m_Settings.m_MinParticleSize; }
    void SetMinParticleSize(float value) { m_Settings.m_MinParticleSize = value; }
    float GetMaxParticleSize() const { return m_Settings.m_MaxParticleSize; }
    void SetMaxParticleSize(float value) { m_Settings.m_MaxParticleSize = value; }
    float GetCameraVelocityScale() const { return m_Settings.m_CameraVelocityScale; }
    void SetCameraVelocityScale(float value) { m_Settings.m_CameraVelocityScale = value; }
    float GetVelocityScale() const { return m_Settings.m_VelocityScale; }
    void SetVelocityScale(float value) { m_Settings.m_VelocityScale = value; }
    float GetLengthScale() const { return m_Settings.m_LengthScale; }
    void SetLengthScale(float value) { m_Settings.m_LengthScale = value; }
    void SetSortingFudge(float value) { m_Settings.m_SortingFudge = value; }
    float GetNormalDirection() const { return m_Settings.m_NormalDirection; }
    void SetNormalDirection(float value) { m_Settings.m_NormalDirection = value; }
    int32_t GetRenderAlignment() const { return m_Settings.m_RenderAlignment; }
    void SetRenderAlignment(int32_t value) { m_Settings.m_RenderAlignment = value; }
    const Vector3f& GetPivot() const { return m_Settings.m_Pivot; }
    void SetPivot(const Vector3f& value) { m_Settings.m_Pivot = value; }
    PPtr<Mesh> GetMesh(int32_t slot) const { return m_Meshes[slot]; }
    void SetMesh(int32_t slot, PPtr<Mesh> mesh) { m_Meshes[slot] = mesh; }

private:
    static void OnMeshDeletedMessage(Object* receiver, int32_t messageID, MessageData& data);
    // A job may still read the triangle copies: the device's fence of the
    // last particle geometry is waited for first.
    static void WaitForGeometryReaders();
    ParticleSystem* FindSystem() const;

    // m_RenderMode .. m_Pivot, maxMeshExtent and usedMeshes: what a geometry
    // job copies.
    ParticleRendererSettings m_Settings;
    std::unique_ptr<UserListNode> m_MeshUserNodes[kMaxParticleMeshes];
    dynamic_array<uint16_t> m_MeshTriangleIndices[kMaxParticleMeshes];
    PPtr<Mesh> m_Meshes[kMaxParticleMeshes];
    AABB m_WorldBounds;
    ParticleDrawData m_DrawData;
};
