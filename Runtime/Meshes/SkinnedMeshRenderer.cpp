/*
 * Collects the inputs of skinned renderers into SkinJobRecords and turns them into deformed
 * vertices, on the GPU or in CPU jobs. UpdateAllSkinnedMeshes walks a global list of renderers in
 * the scene, lets PrepareSkin build a record for each one the pass covers, runs the skinning and
 * releases the records. Renderers with cloth are skinned into a CPU array that the physics module
 * then changes, and UploadSkinnedVertices later moves that array to the device. Two fences keep
 * the order: matrixFence must pass before a record's matrices are read, and skinFence before its
 * output is used. Bones come either from an explicit list of transforms or, when that is empty,
 * from an animator found among the ancestors.
 */
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

#include "Runtime/Core/Jobs/JobBatchDispatcher.h"
#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Memory/MemoryMacros.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Modules/PhysicsInterface.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedGfxBuffer.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SharedMeshRenderingData.h"
#include "Runtime/Meshes/SkinJob.h"
#include "Runtime/Meshes/SkinnedMeshSlots.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/QualitySettings.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Player/PlayerSettings.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace
{
// Bit n stands for vertex channel n; SkinnableStride looks up the same three channels, 0, 1 and 7,
// by number.
constexpr uint32_t kPositionBit = 1u << 0;
constexpr uint32_t kNormalBit = 1u << 1;
constexpr uint32_t kTangentBit = 1u << 7;
// The OpenGL ES devices never set the capability that would put their
// dynamic vertex buffer into mode 2, so their skinned buffers use mode 1.
constexpr bool kGLESDynamicBufferMode2 = false;

// Has no neighbours until the first renderer is linked, which is why GetFirstInList tests its next
// pointer.
RendererListNode g_ListHead;

void LogError(const char* message, const Object* context)
{
    LogMessage(message, 0, __FILE__, __LINE__, kLogModeError, context != nullptr ? context->GetInstanceID() : 0);
}

int32_t SkinnedBufferMode(bool gpu, int32_t deviceKind)
{
    // GPU skinning decides the mode whatever the device. PrepareVertexBuffer compares the result
    // with the mode it last used, so a renderer that changes between GPU and CPU skinning gets its
    // buffer set up again.
    if (gpu)
        return 3;
    if (deviceKind == 0)
        return 2;
    if (deviceKind == kGfxRendererOpenGLES20 || deviceKind == kGfxRendererOpenGLES3x ||
        deviceKind == kGfxRendererOpenGLCore)
        return kGLESDynamicBufferMode2 ? 2 : 1;
    return 1;
}

// The packed layout the skinning kernels read from stream 0, as its stride:
// positions (12), with normals (24), with tangents (40); 0 for any other.
uint32_t SkinnableStride(const VertexData& vertices)
{
    const VertexStreamLayout& stream = vertices.GetStream(0);
    const auto isFloat = [&](int32_t channel, uint8_t dimension, uint8_t offset)
    {
        const ChannelInfo& info = vertices.GetChannel(channel);
        return info.stream == 0 && info.format == 0 && info.dimension == dimension && info.offset == offset;
    };
    if (!isFloat(0, 3, 0))
        return 0;
    // Other channels are masked out here but still caught by the exact strides: positions, normals
    // and 8 more bytes per vertex give 32, which matches nothing and returns 0. Normals kept in
    // another stream do not count, so such a mesh passes as positions only.
    const uint32_t mask = stream.channelMask & (kPositionBit | kNormalBit | kTangentBit);
    if (mask == kPositionBit && stream.stride == 12)
        return 12;
    if (mask == (kPositionBit | kNormalBit) && stream.stride == 24 && isFloat(1, 3, 12))
        return 24;
    if (mask == (kPositionBit | kNormalBit | kTangentBit) && stream.stride == 40 && isFloat(1, 3, 12) &&
        isFloat(7, 4, 24))
        return 40;
    return 0;
}

uint32_t ChannelsOfStride(uint32_t stride)
{
    // Expects a result of SkinnableStride other than 0; whatever is neither 12 nor 24 is taken for
    // 40.
    return stride == 12   ? kPositionBit
           : stride == 24 ? kPositionBit | kNormalBit
                          : kPositionBit | kNormalBit | kTangentBit;
}

// Deforms the record's source vertices into its output: its blend shapes,
// then its bones; a record with neither copies them.
void SkinOnCpuJob(void* userData)
{
    SkinJobRecord& record = *static_cast<SkinJobRecord*>(userData);
    // There is nowhere to write, for instance because the vertex buffer could not be mapped.
    if (record.output == nullptr)
        return;
    const VertexData& vertices = record.meshData->m_VertexData;
    // Lives on the stack and borrows the record's pointers, so it does not go through FreeSkinJob.
    // Its own fence stays unused; the wait for the matrices is expressed when this job is
    // scheduled.
    SkinJobData job;
    job.destination = record.output;
    job.bonesPerVertex = record.bonesPerVertex;
    // Without bones no matrix may reach the job: a lone one would turn the positions.
    if (record.boneCount > 0 && record.boneWeights != nullptr)
    {
        job.boneInfluences = record.boneWeights;
        job.boneCount = record.boneCount;
        job.boneMatrices = record.matrices;
    }
    job.blendShapeWeightCount = record.blendShapeCount;
    job.blendShapeWeights = record.weights;
    job.blendShapes = record.blendShapes;
    job.sourceVertices = vertices.GetDataPtr() + vertices.GetStream(0).offset;
    // Equal strides together with the fixed offsets below satisfy PackedLayout, so with strides of
    // 12, 24 and 40 the fast kernels are used.
    job.sourceStride = job.destinationStride = int32_t(record.stride);
    job.normalOffset = 12;
    job.tangentOffset = 24;
    job.hasNormals = record.stride >= 24;
    job.hasTangents = record.stride >= 40;
    job.vertexCount = int32_t(record.vertexCount);
    DeformMesh(job);
}

bool RunsJobs()
{
    return GetJobQueue() != nullptr;
}

void ScheduleCpuSkin(SkinJobRecord& record, JobBatchDispatcher* group)
{
    // Running at once is fine without a queue: PrepareSkin tests the same condition and has then
    // computed the matrices on the calling thread.
    if (!RunsJobs())
    {
        SkinOnCpuJob(&record);
        return;
    }
    // Jobs added to a group are started by the caller's KickJobs; without a group the job is
    // kicked immediately.
    if (group != nullptr)
        group->ScheduleJobDepends(record.skinFence, &SkinOnCpuJob, &record, record.matrixFence);
    else
        ScheduleJobDepends(record.skinFence, &SkinOnCpuJob, &record, record.matrixFence, kJobKickImmediate);
    // The renderer keeps a copy of the fence, so that UnbindBones, CleanupBeforeDestroy and
    // UploadSkinnedVertices can wait for the job without knowing the record.
    record.renderer->GetSkinFence() = record.skinFence;
}
} // namespace

// One block holds the record, rounded up to 16 bytes, then the matrices, then the weights, so a
// single free releases them together. With noMatrices the bone count is still stored but the
// matrix pointer is not set here. Matrices and weights are left uninitialised for the caller to
// fill.
SkinJobRecord* AllocateSkinJobRecord(int32_t boneCount, int32_t blendShapeCount, bool noMatrices)
{
    const size_t matrixBytes = noMatrices ? 0 : sizeof(Matrix4x4f) * size_t(std::max(boneCount, 0));
    const size_t weightBytes = sizeof(float) * size_t(std::max(blendShapeCount, 0));
    const size_t headBytes = (sizeof(SkinJobRecord) + 15) & ~size_t(15);
    void* memory = KAVEL_MALLOC(kMemRenderer, headBytes + matrixBytes + weightBytes);
    auto* record = new (memory) SkinJobRecord();
    uint8_t* tail = static_cast<uint8_t*>(memory) + headBytes;
    record->boneCount = boneCount;
    record->blendShapeCount = blendShapeCount;
    if (!noMatrices && boneCount > 0)
        record->matrices = reinterpret_cast<Matrix4x4f*>(tail);
    if (blendShapeCount > 0)
        record->weights = reinterpret_cast<float*>(tail + matrixBytes);
    return record;
}

void ReleaseSkinJobRecord(SkinJobRecord* record)
{
    if (record == nullptr)
        return;
    // Scheduled jobs hold pointers to the record, its matrices and its mesh data, so both fences
    // have to pass before anything is released.
    SyncFence(record->skinFence);
    SyncFence(record->matrixFence);
    if (record->meshData != nullptr)
        record->meshData->ReleaseWithLabel(kMemVertexData);
    record->~SkinJobRecord();
    KAVEL_FREE(kMemRenderer, record);
}

KAVEL_IMPLEMENT_CLASS(SkinnedMeshRenderer)

SkinnedMeshRenderer::SkinnedMeshRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(kRendererSkinnedMesh, label, mode), m_Bones(label), m_SkeletonIndices(label), m_BlendShapeWeights(label),
      m_CpuOutput(label)
{
    // Lets a walk over the list get from a node back to its renderer.
    m_ListNode.owner = this;
}

SkinnedMeshRenderer::~SkinnedMeshRenderer()
{
    // Returns early when the node is already out of the list; otherwise its neighbours would go on
    // pointing at freed memory.
    UnlinkFromList();
}

void SkinnedMeshRenderer::CleanupBeforeDestroy()
{
    // Removes the callback that holds this renderer as its user data; an animator event after
    // destruction would otherwise call into a dead object.
    UnbindBones();
    SyncFence(m_SkinFence);
    UnlinkFromList();
    if (m_SkinnedVertices != nullptr)
    {
        m_SkinnedVertices->Release();
        m_SkinnedVertices = nullptr;
    }
    if (m_GpuSkin != nullptr)
    {
        // The device can be null at this point; the pointer is dropped either way.
        if (GfxDevice* device = GetUncheckedGfxDevice())
            device->DeleteGpuSkinPoseBuffer(m_GpuSkin);
        m_GpuSkin = nullptr;
    }
    Renderer::CleanupBeforeDestroy();
}

// Cloth bounds win once UploadSkinnedVertices has measured them. Otherwise the mesh's own box is
// used, and nothing here widens it for the current pose.
void SkinnedMeshRenderer::UpdateLocalBounds()
{
    if (m_HasClothBounds)
        m_RendererData.localAABB = m_ClothLocalAABB;
    else if (Mesh* mesh = GetMesh())
        m_RendererData.localAABB = mesh->GetLocalAABB();
    else
        m_RendererData.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
}

void SkinnedMeshRenderer::AddToScene()
{
    Renderer::AddToScene();
    // The base class decides whether the renderer really enters the scene, and
    // UpdateAllSkinnedMeshes should see just those that did.
    if (IsInScene())
        LinkIntoList();
}

void SkinnedMeshRenderer::RemoveFromScene()
{
    Renderer::RemoveFromScene();
    UnlinkFromList();
}

void SkinnedMeshRenderer::LinkIntoList()
{
    if (m_ListNode.IsInList())
        return;
    // The list is circular through a head without owner.
    if (g_ListHead.next == nullptr)
        g_ListHead.prev = g_ListHead.next = &g_ListHead;
    // Inserted in front of the head, which is the tail of the ring, so renderers are visited in
    // the order in which they were linked.
    m_ListNode.prev = g_ListHead.prev;
    m_ListNode.next = &g_ListHead;
    g_ListHead.prev->next = &m_ListNode;
    g_ListHead.prev = &m_ListNode;
}

void SkinnedMeshRenderer::UnlinkFromList()
{
    if (!m_ListNode.IsInList())
        return;
    m_ListNode.prev->next = m_ListNode.next;
    m_ListNode.next->prev = m_ListNode.prev;
    m_ListNode.prev = m_ListNode.next = nullptr;
}

SkinnedMeshRenderer* SkinnedMeshRenderer::GetFirstInList()
{
    // An empty ring leads back to the head, whose null owner gives the same null result as a list
    // that was not used yet.
    return g_ListHead.next != nullptr ? static_cast<SkinnedMeshRenderer*>(g_ListHead.next->owner) : nullptr;
}

// The renderer must be linked, since its next pointer is followed without a test. After the last
// renderer comes the head, and its null owner ends the walk.
SkinnedMeshRenderer* SkinnedMeshRenderer::GetNextInList() const
{
    return static_cast<SkinnedMeshRenderer*>(m_ListNode.next->owner);
}

Mesh* SkinnedMeshRenderer::GetMesh() const
{
    return m_Mesh;
}

// An empty list has a meaning: the matrices then come from the animator through m_SkeletonIndices.
void SkinnedMeshRenderer::SetBones(const PPtr<Transform>* bones, size_t count)
{
    m_Bones.assign(bones, bones + count);
}

// The stored ID is looked up and its type checked before the cast. A missing or unsuitable root
// bone falls back to the renderer's own transform, and the result is null when there is no game
// object either.
Transform* SkinnedMeshRenderer::GetRootBoneTransform() const
{
    Object* root = Object::FindInIDMap(m_RootBone);
    if (root != nullptr && root->IsDerivedFrom(Transform::kClassID))
        return static_cast<Transform*>(root);
    return GetGameObjectPtr() != nullptr ? GetGameObject().QueryTransform() : nullptr;
}

// Callers of CalculateAnimatorMatrices test this first, because that method dereferences the mesh
// when it needs the bind poses.
bool SkinnedMeshRenderer::HasBindPoses() const
{
    Mesh* mesh = GetMesh();
    return mesh != nullptr && !mesh->GetSharedMeshData().m_BindPose.empty();
}

// Drops the binding without making a new one; the next animator-driven PrepareSkin or matrix
// calculation finds m_Animator null and binds again.
void SkinnedMeshRenderer::OnAnimatorEvent(void* userData, Object*, int32_t eventKind)
{
    // A destroyed animator must not stay bound either.
    if (eventKind == kObjectEventAnimatorBindingsRebuilt || eventKind == kObjectEventWillDestroy)
        static_cast<SkinnedMeshRenderer*>(userData)->UnbindBones();
}

void SkinnedMeshRenderer::UnbindBones()
{
    if (m_Animator != nullptr)
        Object::RemoveEventCallback(*m_Animator, &OnAnimatorEvent, this);
    // A scheduled matrix job reads m_SkeletonIndices through a raw pointer, so it must finish
    // before the array is replaced.
    SyncFence(m_SkinFence);
    m_SkeletonIndices = dynamic_array<uint16_t>(m_SkeletonIndices.get_memory_label());
    m_Animator = nullptr;
}

// Translates the mesh's bone name hashes into indices of the animator's skeleton. m_Animator is
// set as the last state change, after both lookups have succeeded, so on failure it stays null,
// and callers test that to see whether the binding worked.
void SkinnedMeshRenderer::BindBonesToAnimator()
{
    UnbindBones();
    Mesh* mesh = GetMesh();
    if (mesh == nullptr)
        return;
    const dynamic_array<uint32_t>& hashes = mesh->GetBoneNameHashes();
    // PrepareSkin runs the matrix job with the bind pose count and indexes m_SkeletonIndices with
    // it, so the two arrays must have the same length.
    if (hashes.size() != mesh->GetSharedMeshData().m_BindPose.size())
    {
        LogError("Bones do not match bindpose.", mesh);
        return;
    }
    GameObject* gameObject = GetGameObjectPtr();
    IAnimation* animation = GetIAnimation();
    if (gameObject == nullptr || animation == nullptr)
        return;
    Component* animator = gameObject->FindAncestorComponentOfExactClass(kAnimatorClassID);
    if (animator == nullptr)
        return;
    SyncFence(m_SkinFence);

    // Index 0 serves as the root when the animator sits on the same game object; otherwise the
    // root is looked up below.
    int32_t rootIndex = 0;
    if (animator->GetGameObjectPtr() != gameObject)
    {
        uint32_t rootHash = mesh->GetRootBoneNameHash();
        // A mesh without a stored root hash uses the place of this object instead: its path
        // relative to the animator's transform is hashed with CRC, to be resolved in the same way
        // as the bone hashes.
        if (rootHash == 0)
        {
            Transform* self = gameObject->QueryTransform();
            Transform* top = animator->GetGameObject().QueryTransform();
            if (self == nullptr || top == nullptr)
                return;
            const std::string path = self->CalculatePath(top);
            rootHash = CrcFinish(CrcUpdate(CrcBegin(), path.data(), path.size()));
        }
        uint16_t index = 0;
        if (rootHash == 0 || !animation->ResolveBoneHashes(*animator, &rootHash, 1, &index))
            return;
        rootIndex = index;
    }

    m_SkeletonIndices.resize_uninitialized(hashes.size());
    if (!animation->ResolveBoneHashes(*animator, hashes.data(), int32_t(hashes.size()), m_SkeletonIndices.data()))
    {
        // A failed lookup may have filled part of the array, so its content is thrown away.
        m_SkeletonIndices = dynamic_array<uint16_t>(m_SkeletonIndices.get_memory_label());
        return;
    }
    m_RootSkeletonIndex = rootIndex;
    m_Animator = animator;
    Object::AddEventCallback(*animator, &OnAnimatorEvent, this);
}

// Runs the matrix function on the calling thread and returns when the output is complete. Fewer
// than n matrices are written when fewer bones are bound: with n at 40 and 32 indices, the last 8
// entries keep what the caller had put there.
bool SkinnedMeshRenderer::CalculateAnimatorMatrices(Matrix4x4f* out, int32_t n, bool withBindPoses)
{
    if (m_Animator == nullptr)
        BindBonesToAnimator();
    IAnimation* animation = GetIAnimation();
    JobFunc function = animation != nullptr ? animation->GetSkinMatricesFunction() : nullptr;
    if (m_Animator == nullptr || function == nullptr)
        return false;
    SkinMatrixJobData job;
    job.animator = m_Animator;
    job.skeletonIndices = m_SkeletonIndices.data();
    job.rootIndex = m_RootSkeletonIndex;
    job.count = std::min(n, int32_t(m_SkeletonIndices.size()));
    job.bindPoses = withBindPoses ? GetMesh()->GetSharedMeshData().m_BindPose.data() : nullptr;
    job.output = out;
    // The pose must be final before it is read. The fence is the animator's and not this
    // renderer's, so it is waited for without being cleared.
    SyncFenceNoClear(animation->GetSkinningFence(*m_Animator));
    function(&job);
    return true;
}

// Gives bone-to-world matrices when there is a bone list. Bones that no longer exist get the
// identity, and the result is false when none of the first n exists, so that a renderer whose
// skeleton is gone is not skinned.
bool SkinnedMeshRenderer::CalculateBoneMatrices(Matrix4x4f* out, int32_t n)
{
    if (m_Bones.empty())
        return HasBindPoses() && CalculateAnimatorMatrices(out, n, false);
    // Asking for more matrices than there are bones fails as a whole and leaves the output
    // untouched.
    if (n <= 0 || size_t(n) > m_Bones.size())
        return false;
    bool found = false;
    for (int32_t i = 0; i < n; ++i)
    {
        Transform* bone = m_Bones[size_t(i)];
        if (bone != nullptr)
        {
            out[i] = bone->GetLocalToWorldMatrix();
            found = true;
        }
        else
            out[i].SetIdentity();
    }
    return found;
}

bool SkinnedMeshRenderer::CalculateSkinMatrices(const Matrix4x4f& worldToLocal, Matrix4x4f* out, int32_t n)
{
    // worldToLocal plays no part on this path; the animator's job is given the root bone's index
    // instead.
    if (m_Bones.empty())
        return HasBindPoses() && CalculateAnimatorMatrices(out, n, true);
    if (!CalculateBoneMatrices(out, n))
        return false;
    Mesh* mesh = GetMesh();
    const dynamic_array<Matrix4x4f>* bindPoses = mesh != nullptr ? &mesh->GetSharedMeshData().m_BindPose : nullptr;
    for (int32_t i = 0; i < n; ++i)
    {
        // Read from right to left, the product takes a vertex from mesh space to the bone through
        // the bind pose, then to the world, then into the root's space. Bones beyond the last bind
        // pose go without that first step.
        out[i] = worldToLocal * out[i];
        if (bindPoses != nullptr && size_t(i) < bindPoses->size())
            out[i] = out[i] * (*bindPoses)[size_t(i)];
    }
    return true;
}

void SkinnedMeshRenderer::PrepareVertexBuffer(bool gpu, size_t bytes)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr)
        return;
    const int32_t mode = SkinnedBufferMode(gpu, device->GetRenderer());
    // The buffer may be shared with another holder, in which case MakeUnique can return a
    // different one. The pointer comparison below detects this, and the remembered mode and size
    // are reset so that the new buffer is set up.
    SharedGfxBuffer* unique = m_SkinnedVertices != nullptr ? SharedGfxBuffer::MakeUnique(m_SkinnedVertices)
                                                           : SharedGfxBuffer::Create(device->CreateVertexBuffer());
    if (unique != m_SkinnedVertices)
    {
        // A new buffer holds nothing yet.
        m_BufferMode = -1;
        m_BufferSize = 0;
        m_SkinnedVertices = unique;
    }
    if ((mode != m_BufferMode || bytes != m_BufferSize) && unique->GetBuffer() != nullptr)
    {
        // No data is passed: the content comes later, from a buffer write or from GPU skinning.
        // Mode and size are remembered here, so a frame with unchanged values skips this call.
        device->UpdateBuffer(unique->GetBuffer(), mode, 0, bytes, nullptr, 0);
        m_BufferMode = mode;
        m_BufferSize = bytes;
    }
}

// Decides how the renderer will be skinned and captures the inputs in a record. Null means there
// is nothing to skin or that the data does not fit together. The caller owns the record and must
// hand it to ReleaseSkinJobRecord.
SkinJobRecord* SkinnedMeshRenderer::PrepareSkin(uint32_t flags, JobBatchDispatcher* group)
{
    Mesh* mesh = GetMesh();
    if (mesh == nullptr || mesh->GetSubMeshCount() == 0)
        return nullptr;
    const SharedMeshData& data = mesh->GetSharedMeshData();
    const uint32_t stride = SkinnableStride(data.m_VertexData);
    if (stride == 0)
        return nullptr;

    // Trailing channels without weight are cut off: weights 30, 0, 0 leave one channel, while 0,
    // 0, 40 keep three. Reaching zero matters beyond speed, because GPU skinning is chosen only
    // when no blend shape is left.
    int32_t blendShapes =
        int32_t(std::min(mesh->GetBlendShapeData().channels.size(), size_t(m_BlendShapeWeights.size())));
    while (blendShapes > 0 && m_BlendShapeWeights[size_t(blendShapes - 1)] <= 0.0001f)
        --blendShapes;

    const int32_t bindPoseCount = int32_t(data.m_BindPose.size());
    if (bindPoseCount > 0 && !mesh->BoneIndicesBelow(bindPoseCount))
    {
        LogError("Bone influences do not match bones.", this);
        return nullptr;
    }
    bool useBones = !data.m_Skin.empty() && (!m_Bones.empty() || bindPoseCount > 0);
    const bool animatorDriven = useBones && m_Bones.empty();
    if (animatorDriven && m_Animator == nullptr)
        BindBonesToAnimator();
    // Without an animator to bind to, the mesh is still drawn, undeformed by bones but with its
    // blend shapes.
    if (animatorDriven && m_Animator == nullptr)
        useBones = false;
    // Every influence must name a matrix the record holds.
    const int32_t matrixCount = animatorDriven ? bindPoseCount : std::max(int32_t(m_Bones.size()), bindPoseCount);
    // With bind poses the earlier test already covers this. It matters for a mesh that has none,
    // whose indices must stay below the length of the bone list.
    if (useBones && !mesh->BoneIndicesBelow(matrixCount))
    {
        LogError("Bone influences do not match bones.", this);
        return nullptr;
    }

    bool gpu = false;
    GfxDevice* device = GetGfxDevice();
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Cloth rules out the GPU because the physics module works on the vertices in CPU memory.
    if (useBones && (flags & kSkinAllowGpu) != 0 && blendShapes == 0 && m_Cloth == nullptr && device != nullptr &&
        settings != nullptr && settings->gpuSkinning)
    {
        // Creation is attempted once per renderer; the flag keeps a device that refuses from being
        // asked again each frame.
        if (m_GpuSkin == nullptr && !m_GpuSkinTried)
        {
            m_GpuSkin = device->CreateGpuSkinPoseBuffer();
            m_GpuSkinTried = true;
        }
        gpu = m_GpuSkin != nullptr;
    }

    // Zero means that the renderer follows the quality settings, or uses one bone while these are
    // not loaded.
    int32_t bonesPerVertex = m_Quality;
    if (bonesPerVertex == 0)
    {
        const QualitySettings* quality = GetQualitySettingsIfLoaded();
        bonesPerVertex = quality != nullptr ? quality->GetCurrent().blendWeights : 1;
    }
    const void* boneWeights = useBones ? mesh->GetBoneWeights(bonesPerVertex) : nullptr;
    if (useBones && boneWeights == nullptr)
        return nullptr;
    VertexBuffer* boneWeightBuffer = useBones ? mesh->GetBoneWeightBuffer(bonesPerVertex) : nullptr;
    // Without the device copy of the weights the GPU cannot skin; the CPU still can.
    gpu = gpu && boneWeightBuffer != nullptr;
    // A mesh that kept no CPU vertices after its upload can only be skinned on the GPU.
    if (!gpu && data.m_VertexData.GetDataPtr() == nullptr)
        return nullptr;

    SkinJobRecord* record = AllocateSkinJobRecord(useBones ? matrixCount : 0, blendShapes, false);
    record->renderer = this;
    // The record holds its own reference, which keeps the vertices and bind poses alive until the
    // jobs are done and the record is released.
    record->meshData = mesh->AcquireSharedMeshData();
    record->boneWeights = boneWeights;
    record->boneWeightBuffer = boneWeightBuffer;
    record->bonesPerVertex = bonesPerVertex;
    record->vertexCount = data.GetVertexCount();
    record->stride = stride;
    record->gpu = gpu;
    if (blendShapes > 0)
    {
        // Copied, so weights set on the renderer after this point do not reach a running job.
        std::copy(m_BlendShapeWeights.begin(), m_BlendShapeWeights.begin() + blendShapes, record->weights);
        record->blendShapes = &mesh->GetBlendShapeData();
    }

    if (useBones)
    {
        Transform* root = GetRootBoneTransform();
        Matrix4x4f worldToLocal;
        worldToLocal.SetIdentity();
        if (root != nullptr)
            worldToLocal = root->GetWorldToLocalMatrixNoScale();
        // The bone list may be shorter than the matrix array: 20 bones and 24 bind poses give 24
        // matrices, and the last 4 keep this identity.
        for (int32_t i = 0; i < matrixCount; ++i)
            record->matrices[i].SetIdentity();
        IAnimation* animation = GetIAnimation();
        JobFunc function = animation != nullptr ? animation->GetSkinMatricesFunction() : nullptr;
        bool ok;
        // Transforms are read right here on the calling thread; only the animator path below can
        // be put into a job.
        if (!animatorDriven)
            ok = CalculateSkinMatrices(worldToLocal, record->matrices, int32_t(m_Bones.size()));
        else if (function == nullptr)
            ok = false;
        else
        {
            // The job data sits in the record because a scheduled job outlives this call.
            SkinMatrixJobData& job = record->animatorJob;
            job.animator = m_Animator;
            job.skeletonIndices = m_SkeletonIndices.data();
            job.rootIndex = m_RootSkeletonIndex;
            job.count = matrixCount;
            job.bindPoses = record->meshData->m_BindPose.data();
            job.output = record->matrices;
            const JobFence pose = animation->GetSkinningFence(*m_Animator);
            // m_SkinFence is overwritten below, so earlier work has to finish first or nobody
            // could wait for it any more.
            SyncFence(m_SkinFence);
            if (!RunsJobs())
            {
                SyncFenceNoClear(pose);
                function(&job);
            }
            else
            {
                if (group != nullptr)
                    group->ScheduleJobDepends(record->matrixFence, function, &job, pose);
                else
                    ScheduleJobDepends(record->matrixFence, function, &job, pose, kJobKickImmediate);
                // The job reads m_SkeletonIndices, and this copy of the fence is what UnbindBones
                // waits for before it replaces them.
                m_SkinFence = record->matrixFence;
            }
            ok = true;
        }
        if (!ok)
        {
            // Without usable matrices the renderer is left out of this update; releasing the
            // record also gives back its mesh data reference.
            ReleaseSkinJobRecord(record);
            return nullptr;
        }
    }

    const size_t bytes = size_t(record->vertexCount) * stride;
    if ((flags & kSkinKeepVertexBuffer) == 0)
        PrepareVertexBuffer(gpu, bytes);
    if ((flags & kSkinCpuOutput) != 0)
    {
        // The record points straight into this array, so it must not be resized until the skin job
        // has finished.
        m_CpuOutput.resize_uninitialized(bytes);
        record->output = m_CpuOutput.data();
    }
    return record;
}

// Leaves the vertex buffer alone and, lacking the GPU flag, gives a record for CPU skinning into
// m_CpuOutput. With no group, a matrix job is kicked at once. The record still has to be run and
// released by the caller.
SkinJobRecord* SkinnedMeshRenderer::PrepareSkinForCloth()
{
    return PrepareSkin(kSkinKeepVertexBuffer | kSkinCpuOutput, nullptr);
}

// Second half of the cloth path, meant for renderers such as those UpdateAllSkinnedMeshes returns
// in its out list. It copies the CPU vertices to the device and refreshes the bounds from the
// cloth.
void SkinnedMeshRenderer::UploadSkinnedVertices(SkinnedMeshRenderer* const* renderers, size_t count)
{
    GfxDevice* device = GetGfxDevice();
    IPhysics* physics = GetIPhysics();
    for (size_t i = 0; i < count; ++i)
    {
        SkinnedMeshRenderer& renderer = *renderers[i];
        if (renderer.m_CpuOutput.empty() || device == nullptr)
            continue;
        // The skin job writes into m_CpuOutput, so it must be done before the copy.
        SyncFence(renderer.m_SkinFence);
        const size_t bytes = renderer.m_CpuOutput.size();
        renderer.PrepareVertexBuffer(false, bytes);
        GfxBuffer* buffer = renderer.m_SkinnedVertices != nullptr ? renderer.m_SkinnedVertices->GetBuffer() : nullptr;
        if (buffer == nullptr)
            continue;
        if (void* target = device->BeginBufferWrite(buffer, 0, 0))
        {
            std::memcpy(target, renderer.m_CpuOutput.data(), bytes);
            device->EndBufferWrite(buffer, bytes);
        }
        if (renderer.m_Cloth != nullptr && physics != nullptr)
        {
            const AABB world = physics->GetClothBounds(renderer.m_Cloth);
            Transform* root = renderer.GetRootBoneTransform();
            // The physics module reports a world-space box, while the renderer's local bounds are
            // kept relative to the root bone.
            if (root != nullptr)
                TransformAABB(world, root->GetWorldToLocalMatrix(), renderer.m_ClothLocalAABB);
            else
                renderer.m_ClothLocalAABB = world;
            renderer.m_HasClothBounds = true;
        }
        // Comes after the new cloth box is stored, so that bounds recomputed from here on can use
        // it.
        renderer.BoundsChanged();
    }
}

namespace
{
// What the device needs to skin the record on the GPU; false when the mesh
// has no device vertices to read.
bool DescribeGpuSkinning(const SkinJobRecord& record, GpuSkinningInfo& info)
{
    SkinnedMeshRenderer& renderer = *record.renderer;
    Mesh* mesh = renderer.GetMesh();
    SharedGfxBuffer* destination = renderer.GetSkinnedVertexBuffer();
    MeshBuffers buffers;
    // The device vertices are requested with exactly the channels the packed layout holds, so that
    // the source matches the record's stride.
    const uint32_t channels = ChannelsOfStride(record.stride);
    if (mesh == nullptr || destination == nullptr || !mesh->GetMeshBuffers(buffers, channels) ||
        buffers.streamCount == 0)
        return false;
    info.source = buffers.streams[0];
    info.destination = destination->GetBuffer();
    info.poseBuffer = renderer.GetGpuSkinPoseBuffer();
    info.skinStream = record.boneWeightBuffer;
    info.vertexCount = int32_t(record.vertexCount);
    info.bonesPerVertex = record.bonesPerVertex;
    info.channelMask = channels;
    return true;
}

void SkinOnGpu(GfxDevice& device, const dynamic_array<SkinJobRecord*>& records)
{
    // Two passes are needed because the final entry has to carry runNow, and which one that is
    // becomes known only after records that cannot be described have dropped out. With three
    // records and the middle one dropped, the flag falls on the second entry. The two arrays share
    // their indices.
    dynamic_array<GpuSkinningInfo> infos(kMemTempAlloc);
    dynamic_array<SkinJobRecord*> described(kMemTempAlloc);
    for (SkinJobRecord* record : records)
    {
        GpuSkinningInfo info;
        if (record->gpu && DescribeGpuSkinning(*record, info))
        {
            infos.push_back(info);
            described.push_back(record);
        }
    }
    for (size_t i = 0; i < infos.size(); ++i)
    {
        // The last one runs every queued skinning.
        infos[i].runNow = i + 1 == infos.size();
        // The matrix job may still be writing the palette that is uploaded next.
        SyncFence(described[i]->matrixFence);
        device.UpdateSkinPoseBuffer(infos[i].poseBuffer, described[i]->matrices, described[i]->boneCount);
        device.SkinOnGpu(infos[i]);
    }
}
} // namespace

// Pass 0 handles renderers with cloth and other values those without. The out list is filled in
// the cloth pass alone, and may be null.
void UpdateAllSkinnedMeshes(int32_t pass, dynamic_array<SkinnedMeshRenderer*>* out)
{
    GfxDevice* device = GetGfxDevice();
    if (device == nullptr || SkinnedMeshRenderer::GetFirstInList() == nullptr)
        return;
    const bool withCloth = pass == 0;
    size_t listed = 0;
    for (SkinnedMeshRenderer* r = SkinnedMeshRenderer::GetFirstInList(); r != nullptr; r = r->GetNextInList())
        ++listed;
    dynamic_array<SkinJobRecord*> records(kMemTempAlloc);
    records.reserve(listed);
    {
        JobBatchDispatcher group(0, JobBatchDispatcher::kThresholdNever);
        // Without a job queue PrepareSkin receives no group and computes the matrices itself.
        JobBatchDispatcher* matrixGroup = RunsJobs() ? &group : nullptr;
        for (SkinnedMeshRenderer* r = SkinnedMeshRenderer::GetFirstInList(); r != nullptr; r = r->GetNextInList())
        {
            if ((r->GetCloth() != nullptr) != withCloth)
                continue;
            const uint32_t flags = withCloth ? SkinnedMeshRenderer::kSkinCpuOutput : SkinnedMeshRenderer::kSkinAllowGpu;
            if (SkinJobRecord* record = r->PrepareSkin(flags, matrixGroup))
                records.push_back(record);
        }
        // Starts the matrix jobs gathered in the group; the skinning below waits on their fences,
        // so the kick has to come first.
        group.KickJobs();
    }

    if (!withCloth)
    {
        SkinOnGpu(*device, records);
        // CPU records skin straight into their mapped buffers, in parallel.
        dynamic_array<GfxBuffer*> mapped(kMemTempAlloc);
        // Entries stay null for GPU records and for buffers that could not be mapped, which the
        // finishing loop skips.
        mapped.resize_initialized(records.size(), nullptr);
        for (size_t i = 0; i < records.size(); ++i)
        {
            SkinJobRecord& record = *records[i];
            if (record.gpu)
                continue;
            SharedGfxBuffer* destination = record.renderer->GetSkinnedVertexBuffer();
            GfxBuffer* buffer = destination != nullptr ? destination->GetBuffer() : nullptr;
            // Mapping and unmapping stay on this thread; the job just writes through the pointer.
            record.output = buffer != nullptr ? device->BeginBufferWrite(buffer, 0, 0) : nullptr;
            if (record.output == nullptr)
                continue;
            mapped[i] = buffer;
            ScheduleCpuSkin(record, nullptr);
        }
        for (size_t i = 0; i < records.size(); ++i)
        {
            if (mapped[i] == nullptr)
                continue;
            // The buffer must not be handed back to the device while the job is still writing to
            // it.
            SyncFence(records[i]->skinFence);
            device->EndBufferWrite(mapped[i], size_t(records[i]->vertexCount) * records[i]->stride);
        }
    }
    else
    {
        {
            JobBatchDispatcher group(0, JobBatchDispatcher::kThresholdNever);
            // Scheduled as a batch and kicked before the loop that waits, so the renderers are
            // skinned in parallel.
            for (SkinJobRecord* record : records)
                ScheduleCpuSkin(*record, RunsJobs() ? &group : nullptr);
            group.KickJobs();
        }
        IPhysics* physics = GetIPhysics();
        for (SkinJobRecord* record : records)
        {
            SyncFence(record->skinFence);
            uint8_t* vertices = static_cast<uint8_t*>(record->output);
            // Skinned positions serve as input and output at once, so the cloth result replaces
            // them in m_CpuOutput. Normals are passed from offset 12 when the stride has room for
            // them.
            if (physics != nullptr && vertices != nullptr)
                physics->UpdateCloth(record->renderer->GetCloth(), vertices, vertices,
                                     record->stride >= 24 ? vertices + 12 : nullptr, int32_t(record->vertexCount),
                                     int32_t(record->stride), false);
            // The vertices belong to the renderer and not to the record, so they remain available
            // for UploadSkinnedVertices after the records are released.
            if (out != nullptr)
                out->push_back(record->renderer);
        }
    }
    // Also waits for matrix jobs whose record was not skinned, for instance because its buffer
    // could not be mapped.
    for (SkinJobRecord* record : records)
        ReleaseSkinJobRecord(record);
}

void InstallSkinnedMeshSlots()
{
    // Installs the pass for renderers without cloth; that pass adds nothing to an out list, so
    // null is passed.
    GetPlayerSubsystems().updateSkinnedMeshes = [] { UpdateAllSkinnedMeshes(1, nullptr); };
}
