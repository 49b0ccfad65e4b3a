/*
 * Builds the scenes for the skinning tests and stands in for what skinning talks to.
 * SkinnedMeshTest sets up the classes, device and settings, and its helpers make meshes,
 * renderers, bones and animators whose skinned positions can be worked out by hand. Binding asks
 * SkeletonAnimation for bone indices, and skinning then asks it for a fence and a matrix function
 * that reads the shared pose. Vertices written to the device come back as hashes, which
 * LastBufferWrite and HashOf let a test compare. Set a pose before skinning from an animator,
 * since the pose is static and keeps its values between tests.
 */
#pragma once

// Skinned renderers on game objects, an animator component, a fake
// animation module and a recording device, for the skinning tests. The
// fake's skeleton answers bone hash h with index h % 1000 (hashes of 1000
// and above are missing); its pose puts skeleton bone k at (k, 0, 0).

#include "Runtime/Core/Jobs/JobSystem.h"
#include "Runtime/Core/Math/Vector3.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/RecordingGfxDevice.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SharedMeshData.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Tests/RendererTestSupport.h"
#include "Runtime/Objects/AnimationBindingInterface.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"
#include "Runtime/Player/PlayerSettings.h"

#include <atomic>
#include <vector>

using TestAnimator = TestClass<kAnimatorClassID, Component, "Animator">;

// Installs itself as the one animation module for as long as it lives, so keep a single instance
// at a time. The pose and its scale are static because the job functions are plain functions
// without an instance.
class SkeletonAnimation : public IAnimation
{
public:
    SkeletonAnimation() { SetIAnimation(this); }
    ~SkeletonAnimation() override
    {
        // A pose job may still be running and the fence lives in this object, so it is waited for
        // before the module pointer is cleared.
        SyncFence(poseFence);
        SetIAnimation(nullptr);
    }
    void RegisterBinding(int32_t, int32_t, IAnimationBinding*) override {}
    void UnregisterBinding(int32_t, IAnimationBinding*) override {}

    // Stops at the first missing hash, which is still recorded. For {10, 2000} it writes out[0] =
    // 10, notes both hashes and returns false, so the output counts only when the result is true.
    bool ResolveBoneHashes(Object&, const uint32_t* hashes, int32_t count, uint16_t* out) override
    {
        for (int32_t i = 0; i < count; ++i)
        {
            resolved.push_back(hashes[i]);
            if (hashes[i] >= 1000)
                return false;
            out[i] = static_cast<uint16_t>(hashes[i] % 1000);
        }
        return true;
    }
    JobFence GetSkinningFence(Object&) override { return poseFence; }
    JobFunc GetSkinMatricesFunction() override { return withFunction ? &SkinMatrices : nullptr; }

    // Fills the pose (bone k at k * scale along x), at once or as a job the skinning waits on.
    static void SetPose(float scale)
    {
        s_Scale = scale;
        WritePose(nullptr);
    }
    void SchedulePose(float scale)
    {
        // The earlier job reads s_Scale and writes s_Pose, so it must be finished before either is
        // used again. The new scale is stored before the job is scheduled, because the job reads
        // it from there.
        SyncFence(poseFence);
        s_Scale = scale;
        ScheduleJob(poseFence, &WritePose, nullptr, kJobKickImmediate);
    }

    // Grows over the whole life of the object, in the order in which the hashes were asked for.
    std::vector<uint32_t> resolved;
    bool withFunction = true;
    JobFence poseFence;
    // Atomic because several workers may finish a matrix job at once. It is never reset, so
    // compare the difference before and after a call.
    static inline std::atomic<int> s_Jobs{0};

private:
    static inline float s_Scale = 1.0f;
    // Covers skeleton bones 0 to 63, although a hash may resolve to anything up to 999. Bones
    // whose matrices get computed need hashes below 64.
    static inline float s_Pose[64];
    static void WritePose(void*)
    {
        for (int k = 0; k < 64; ++k)
            s_Pose[k] = float(k) * s_Scale;
    }
    // Runs as a job or in place, and reads the pose without a lock, so it may start only after the
    // pose has been written. Bone 11 at scale 2 gives a translation of (22, 0, 0).
    static void SkinMatrices(void* userData)
    {
        const SkinMatrixJobData& job = *static_cast<const SkinMatrixJobData*>(userData);
        for (int32_t i = 0; i < job.count; ++i)
        {
            job.output[i].SetTranslate(Vector3f(s_Pose[job.skeletonIndices[i]], 0, 0));
            // The bind poses are optional: without them the output is the bare bone matrix. With
            // them the bind pose stands on the right and so acts on a vertex first.
            if (job.bindPoses != nullptr)
                job.output[i] = job.output[i] * job.bindPoses[i];
        }
        ++s_Jobs;
    }
};

// Also records the GPU skinning calls, with their run-now flag.
class SkinningRecordingDevice final : public RecordingGfxDevice
{
public:
    void SkinOnGpu(const GpuSkinningInfo& info) override
    {
        // Six vertices with one bone each give "SkinOnGpu 6 1", followed by " now" when the flag
        // is set. Tests compare the whole text, so a change of format changes their expectations.
        calls.push_back("SkinOnGpu " + std::to_string(info.vertexCount) + " " + std::to_string(info.bonesPerVertex) +
                        (info.runNow ? " now" : ""));
    }
};

class SkinnedMeshTest : public RendererTest
{
protected:
    // The classes are registered before the base set-up. The device and the settings are in place
    // when a test starts, so it can change m_Device and m_Settings directly.
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(TestAnimator::kClassID, &TestAnimator::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(PlayerSettings::kClassID, &PlayerSettings::RegisterClass, nullptr, nullptr, nullptr);
        RendererTest::SetUp();
        SetGfxDevice(&m_Device);
        m_Settings = Produce<PlayerSettings>();
        SetManagerInContext(ManagerContext::kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // Also reaches renderers that a test has already removed or never brought into the scene,
        // so RemoveFromScene has to accept both. The pointers are raw, so a test must not destroy
        // a renderer made by MakeSkinned.
        for (SkinnedMeshRenderer* renderer : m_Skinned)
            renderer->RemoveFromScene();
        SetManagerInContext(ManagerContext::kPlayerSettings, nullptr);
        RendererTest::TearDown();
        // The device goes last, so whatever the base class releases while tearing down still finds
        // one installed.
        SetGfxDevice(nullptr);
    }

    // A mesh of n vertices at (0, i, 0), every vertex following bone i % bones
    // fully; bind poses of identity (none when bones is 0).
    Mesh& MakeSkinnedMesh(uint32_t n, int32_t bones, bool withNormals = false)
    {
        Mesh* mesh = Produce<Mesh>();
        std::vector<Vector3f> positions, normals;
        std::vector<uint16_t> indices;
        for (uint32_t i = 0; i < n; ++i)
        {
            positions.emplace_back(0.0f, float(i), 0.0f);
            normals.emplace_back(0.0f, 0.0f, 1.0f);
            indices.push_back(uint16_t(i));
        }
        mesh->SetVertices(positions.data(), n);
        if (withNormals)
            mesh->SetNormals(normals.data(), n);
        // Keeps whole triangles only: 4 or 5 vertices give 3 indices. The vertices left over
        // belong to no triangle but are still skinned.
        mesh->SetIndices(indices.data(), n - n % 3, 0, 0, Mesh::kIndices16Bit);
        SharedMeshData& data = mesh->GetWritableMeshData();
        // With no bones the influences, bind poses and hashes all stay empty, which gives a mesh
        // that can only be changed by blend shapes.
        if (bones > 0)
        {
            data.m_Skin.resize_initialized(n, BoneInfluence());
            for (uint32_t i = 0; i < n; ++i)
            {
                data.m_Skin[i].weight[0] = 1.0f;
                data.m_Skin[i].boneIndex[0] = int32_t(i % uint32_t(bones));
            }
            Matrix4x4f identity;
            identity.SetIdentity();
            data.m_BindPose.resize_initialized(size_t(bones), identity);
            std::vector<uint32_t> hashes;
            for (int32_t b = 0; b < bones; ++b)
                hashes.push_back(uint32_t(10 + b));
            mesh->SetBoneNameHashes(hashes.data(), hashes.size());
        }
        // The influences were written straight into the mesh data, so anything cached from them
        // must go before the mesh is used.
        mesh->FreeSkinCaches();
        return *mesh;
    }

    // One channel of one frame, fully applied at fullWeight: vertex 1 moves
    // by (0, 0, 2) and its normal by (2, 0, 0), vertex 3 by (4, 0, 0).
    static void AddBlendShape(Mesh& mesh, float fullWeight)
    {
        // Meant for one call on a mesh of at least four vertices that has no shapes yet: the
        // records below give counts but do not set where their entries start.
        BlendShapeData& shapes = mesh.GetBlendShapeData();
        BlendShapeVertex moved;
        moved.vertex = Vector3f(0, 0, 2);
        moved.normal = Vector3f(2, 0, 0);
        moved.index = 1;
        shapes.vertices.push_back(moved);
        moved.vertex = Vector3f(4, 0, 0);
        // The same record is used for both vertices, so the normal offset of vertex 1 has to be
        // cleared here or vertex 3 would get it too.
        moved.normal = Vector3f(0, 0, 0);
        moved.index = 3;
        shapes.vertices.push_back(moved);
        MeshBlendShape frame;
        frame.vertexCount = 2;
        frame.hasNormals = true;
        shapes.shapes.push_back(frame);
        MeshBlendShapeChannel channel;
        channel.frameCount = 1;
        shapes.channels.push_back(channel);
        shapes.fullWeights.push_back(fullWeight);
    }

    // Accepts a null mesh. The renderer is not yet in the scene, so a test that runs
    // UpdateAllSkinnedMeshes first calls Renderer::ProcessPendingRenderers.
    SkinnedMeshRenderer& MakeSkinned(const char* name, Mesh* mesh, GameObject* parent = nullptr)
    {
        GameObject* gameObject = parent != nullptr ? MakeChild(name, parent, {SkinnedMeshRenderer::kClassID})
                                                   : MakeGameObject(name, {SkinnedMeshRenderer::kClassID});
        auto* renderer =
            static_cast<SkinnedMeshRenderer*>(gameObject->QueryComponentExactClassID(SkinnedMeshRenderer::kClassID));
        renderer->SetMesh(mesh);
        // Quality 1 goes with the single influence per vertex that MakeSkinnedMesh writes.
        renderer->SetQuality(1);
        m_Skinned.push_back(renderer);
        return *renderer;
    }

    // Only attaches the component to the renderer's own game object and does not bind it. Binding
    // is left to BindBonesToAnimator or to the skinning itself.
    static Component* AddAnimator(SkinnedMeshRenderer& renderer)
    {
        auto* animator = static_cast<Component*>(Object::Produce(kAnimatorClassID));
        animator->ResetToDefaults();
        renderer.GetGameObject().AddComponentInternal(animator);
        return animator;
    }

    // Bone transforms at (x, 0, 0) for each x.
    std::vector<PPtr<Transform>> MakeBones(std::vector<float> xs)
    {
        std::vector<PPtr<Transform>> bones;
        for (float x : xs)
        {
            GameObject* bone = MakeGameObject("bone");
            TransformOf(bone).SetPosition(Vector3f(x, 0, 0));
            bones.emplace_back(&TransformOf(bone));
        }
        return bones;
    }

    // The bytes the device last received in an EndBufferWrite.
    std::string LastBufferWrite() const
    {
        // Searches from the end and cuts out the text after the last space, which is the hash. An
        // empty result means that no write has been recorded since the calls were last cleared.
        for (auto it = m_Device.calls.rbegin(); it != m_Device.calls.rend(); ++it)
            if (it->rfind("EndBufferWrite", 0) == 0)
                return it->substr(it->rfind(' ') + 1);
        return "";
    }
    static std::string HashOf(const std::vector<Vector3f>& positions)
    {
        // Hashes raw floats, so the values must match bit for bit. For a mesh with normals, list
        // position and normal in turn, as they lie in the buffer: four vertices make eight
        // vectors, or 96 bytes.
        return RecordingGfxDevice::Hash(positions.data(), positions.size() * sizeof(Vector3f));
    }

    SkinningRecordingDevice m_Device;
    PlayerSettings* m_Settings = nullptr;
    std::vector<SkinnedMeshRenderer*> m_Skinned;
};
