#pragma once

// A renderer whose mesh is deformed by bones (transforms or an animator's
// skeleton) and blend shapes, skinned once per frame on the CPU or the GPU.
// Main thread only; the skinning itself runs in jobs whose fence the
// renderer keeps and waits for before it changes the binding or reads the result.

#include "Runtime/Core/Geometry/AABB.h"
#include "Runtime/Core/Jobs/JobTypes.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Utilities/dynamic_array.h"
#include "Runtime/Meshes/Renderer.h"
#include "Runtime/Objects/AnimationBindingInterface.h"
#include "Runtime/Objects/PPtr.h"

#include <cstdint>

struct BlendShapeData;
class GpuSkinPoseBuffer;
class JobBatchDispatcher;
class Mesh;
class PhysicsCloth;
class SharedGfxBuffer;
class SharedMeshData;
class SkinnedMeshRenderer;
class Transform;
class VertexBuffer;

// The renderer kind of skinned renderers.
constexpr uint32_t kRendererSkinnedMesh = 2;
// The class of the component that binds skinned renderers to a skeleton.
constexpr int32_t kAnimatorClassID = 95;

// One renderer's skinning for one frame. The matrices and weights live in
// the same allocation; the mesh payload is referenced until release.
struct SkinJobRecord
{
    SkinnedMeshRenderer* renderer = nullptr;
    SharedMeshData* meshData = nullptr;
    const void* boneWeights = nullptr;        // per vertex, for bonesPerVertex
    VertexBuffer* boneWeightBuffer = nullptr; // the same on the device (GPU skinning)
    Matrix4x4f* matrices = nullptr;           // boneCount skin matrices
    float* weights = nullptr;                 // blendShapeCount weights
    void* output = nullptr;                   // vertexCount * stride bytes
    // The mesh's own, not held: only the record's job reads it, and that is
    // waited for before the main thread can change the mesh.
    const BlendShapeData* blendShapes = nullptr;
    int32_t boneCount = 0;
    int32_t blendShapeCount = 0;
    int32_t bonesPerVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t stride = 0; // 12 position, 24 with normals, 40 with tangents
    bool gpu = false;
    SkinMatrixJobData animatorJob; // for animator-driven matrices
    JobFence matrixFence;          // of the animator-driven skin-matrix job
    JobFence skinFence;            // of the CPU skinning job
};

// Room for the matrices (unless noMatrices) and the weights.
SkinJobRecord* AllocateSkinJobRecord(int32_t boneCount, int32_t blendShapeCount, bool noMatrices);
// Waits for its jobs, drops its mesh reference and frees it; null is ignored.
void ReleaseSkinJobRecord(SkinJobRecord* record);

class SkinnedMeshRenderer : public Renderer
{
    KAVEL_DECLARE_OBJECT_CLASS(SkinnedMeshRenderer, Renderer, 137)

public:
    // PrepareSkin flags.
    enum : uint32_t
    {
        kSkinKeepVertexBuffer = 1, // do not touch the skinned vertex buffer
        kSkinCpuOutput = 2,        // allocate the CPU output
        kSkinAllowGpu = 8,         // GPU skinning allowed
    };

    SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode);
    ~SkinnedMeshRenderer() override;

    void CleanupBeforeDestroy() override;
    void UpdateLocalBounds() override;
    // Renderers in the scene take part in the per-frame skinning.
    void AddToScene() override;
    void RemoveFromScene() override;

    Mesh* GetMesh() const;
    void SetMesh(PPtr<Mesh> mesh) { m_Mesh = mesh; }
    void SetBones(const PPtr<Transform>* bones, size_t count);
    size_t GetBoneCount() const { return m_Bones.size(); }
    void SetRootBone(InstanceID rootBone) { m_RootBone = rootBone; }
    // The root bone when it is loaded, else the renderer's own transform.
    Transform* GetRootBoneTransform() const;
    dynamic_array<float>& GetBlendShapeWeights() { return m_BlendShapeWeights; }
    // Bones per vertex; 0 follows the current quality level.
    void SetQuality(int32_t quality) { m_Quality = quality; }
    int32_t GetQuality() const { return m_Quality; }
    void SetCloth(PhysicsCloth* cloth) { m_Cloth = cloth; }
    PhysicsCloth* GetCloth() const { return m_Cloth; }

    void BindBonesToAnimator();
    void UnbindBones();
    Object* GetBoundAnimator() const { return m_Animator; }
    const dynamic_array<uint16_t>& GetSkeletonIndices() const { return m_SkeletonIndices; }
    int32_t GetRootSkeletonIndex() const { return m_RootSkeletonIndex; }

    // Local-to-world matrices of the first n bones, or the animator's pose
    // without bone transforms.
    bool CalculateBoneMatrices(Matrix4x4f* out, int32_t n);
    // worldToLocal x bone x bind pose, per bone.
    bool CalculateSkinMatrices(const Matrix4x4f& worldToLocal, Matrix4x4f* out, int32_t n);

    // The skinning of this frame, or null when the renderer is not skinned.
    // group, when given, collects the skin-matrix job.
    SkinJobRecord* PrepareSkin(uint32_t flags, JobBatchDispatcher* group);
    // The same for cloth: CPU output with the current blend weights, no buffer.
    SkinJobRecord* PrepareSkinForCloth();

    // What the last PrepareSkin left behind.
    SharedGfxBuffer* GetSkinnedVertexBuffer() const { return m_SkinnedVertices; }
    int32_t GetSkinnedBufferMode() const { return m_BufferMode; }
    GpuSkinPoseBuffer* GetGpuSkinPoseBuffer() const { return m_GpuSkin; }
    const dynamic_array<uint8_t>& GetCpuOutput() const { return m_CpuOutput; }
    JobFence& GetSkinFence() { return m_SkinFence; }

    // Writes the CPU output of each renderer into its buffer; bounds from the cloth.
    static void UploadSkinnedVertices(SkinnedMeshRenderer* const* renderers, size_t count);

    // The process-wide list of renderers skinned each frame; null after the last.
    static SkinnedMeshRenderer* GetFirstInList();
    SkinnedMeshRenderer* GetNextInList() const;

private:
    static void OnAnimatorEvent(void* userData, Object* sender, int32_t eventKind);
    bool HasBindPoses() const;
    // The animator's skin matrices of the bones into out, with the bind poses when asked.
    bool CalculateAnimatorMatrices(Matrix4x4f* out, int32_t n, bool withBindPoses);
    void PrepareVertexBuffer(bool gpu, size_t bytes);
    void LinkIntoList();
    void UnlinkFromList();

    PPtr<Mesh> m_Mesh;
    dynamic_array<PPtr<Transform>> m_Bones;
    InstanceID m_RootBone = 0;
    Object* m_Animator = nullptr;
    dynamic_array<uint16_t> m_SkeletonIndices;
    int32_t m_RootSkeletonIndex = 0;
    dynamic_array<float> m_BlendShapeWeights;
    int32_t m_Quality = 0;
    SharedGfxBuffer* m_SkinnedVertices = nullptr;
    int32_t m_BufferMode = -1;
    size_t m_BufferSize = 0;
    dynamic_array<uint8_t> m_CpuOutput;
    PhysicsCloth* m_Cloth = nullptr;
    GpuSkinPoseBuffer* m_GpuSkin = nullptr;
    bool m_GpuSkinTried = false;
    JobFence m_SkinFence;
    AABB m_ClothLocalAABB;
    bool m_HasClothBounds = false;
    RendererListNode m_ListNode;
};

// The per-frame skinning of every listed renderer. Pass 1 skins those
// without cloth (GPU or CPU, into their buffers); pass 0 skins those with
// cloth on the CPU and hands the vertices to their cloth, reporting the
// renderers in out when given.
void UpdateAllSkinnedMeshes(int32_t pass, dynamic_array<SkinnedMeshRenderer*>* out);
