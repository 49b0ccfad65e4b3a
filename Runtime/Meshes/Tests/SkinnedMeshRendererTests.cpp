/*
 * Checks how a mesh, its bones or animator, its blend-shape weights and its cloth become skinned
 * vertices. The first tests cover the inputs: the animator binding and the bone and skin matrices.
 * Then comes PrepareSkin, which returns either null or a record that goes back through
 * ReleaseSkinJobRecord. The later tests mainly run whole updates, where pass 1 fills vertex
 * buffers for renderers without cloth and pass 0 hands vertices to the cloth. Results are read
 * from the logs of the recording device and RecordingPhysics, so a log is cleared before a call
 * when earlier entries could mislead.
 */
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Meshes/SkinnedMeshSlots.h"
#include "Runtime/Meshes/Tests/RecordingPhysics.h"
#include "Runtime/Meshes/Tests/SkinnedMeshTestSupport.h"
#include "Runtime/Player/PlayerSubsystems.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{
using SkinnedMeshRendererTest = SkinnedMeshTest;

// Hashes the bytes of the path without a terminating zero, through the same begin, update and
// finish steps that a hash built piece by piece would take.
uint32_t PathHash(const std::string& path)
{
    return CrcFinish(CrcUpdate(CrcBegin(), path.data(), path.size()));
}

// Each case builds top > mid > skin, puts an animator on one of the three or on none, and binds. A
// binding needs an animator, the module, as many bone hashes as bind poses, and a skeleton that
// knows each hash asked for. When one of these is lacking, no animator is bound and the index list
// stays empty.
TEST_F(SkinnedMeshRendererTest, BindingFindsTheAnimatorAndTheRootOrStaysUnbound)
{
    enum Place
    {
        kOwn,
        kParent,
        kGrandparent,
        kNone
    };
    struct Case
    {
        const char* name;
        Place animator;
        // Used only when the animator sits on a parent: the first case has 55 here, yet nothing is
        // looked up and the root index stays 0. A value of 0 under a distant animator makes the
        // binding ask for the path hash instead.
        uint32_t rootHash;
        bool extraHash;   // one bone hash more than bind poses
        bool missingBone; // a bone hash the skeleton lacks
        bool module;
        bool bound;
        int32_t rootIndex;
        uint32_t resolvedRoot; // the root hash asked for; 0 when none
    };
    // The path runs from the animator's object down to the renderer and leaves out the animator's
    // own object, so with the animator on top it is "mid/skin" and not "top/mid/skin".
    const uint32_t pathHash = PathHash("mid/skin");
    // The path-hash case derives its outcome from the hash, because the fake skeleton rejects 1000
    // and above. A hash of 345 would have to bind with root index 345, while a larger one must
    // leave the renderer unbound but still show up as asked for.
    const Case cases[] = {
        {"own object", kOwn, 55, false, false, true, true, 0, 0},
        {"parent, root-bone hash", kParent, 77, false, false, true, true, 77, 77},
        {"grandparent, path hash", kGrandparent, 0, false, false, true, pathHash < 1000, int32_t(pathHash % 1000),
         pathHash},
        {"counts differ", kOwn, 0, true, false, true, false, 0, 0},
        {"no animator", kNone, 0, false, false, true, false, 0, 0},
        {"no module", kOwn, 0, false, false, false, false, 0, 0},
        {"root missing in skeleton", kParent, 5000, false, false, true, false, 0, 5000},
        {"bone missing in skeleton", kOwn, 0, false, true, true, false, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Constructing the fake installs it as the animation module, so a null pointer here means
        // that the case runs with no module. It is declared before the binding and goes at the end
        // of the iteration, after UnbindBones.
        std::unique_ptr<SkeletonAnimation> animation(c.module ? new SkeletonAnimation : nullptr);
        Mesh& mesh = MakeSkinnedMesh(3, 2);
        mesh.SetRootBoneNameHash(c.rootHash);
        if (c.extraHash || c.missingBone)
        {
            // The mesh has two bind poses. Passing three hashes makes the counts differ, and
            // passing {10, 2000} keeps the counts equal but names a bone that the fake skeleton
            // does not have.
            const uint32_t hashes[] = {10, c.missingBone ? 2000u : 11u, 12};
            mesh.SetBoneNameHashes(hashes, c.extraHash ? 3 : 2);
        }
        GameObject* top = MakeGameObject("top", c.animator == kGrandparent ? std::vector<int32_t>{kAnimatorClassID}
                                                                           : std::vector<int32_t>{});
        GameObject* mid = MakeChild(
            "mid", top, c.animator == kParent ? std::vector<int32_t>{kAnimatorClassID} : std::vector<int32_t>{});
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh, mid);
        if (c.animator == kOwn)
            AddAnimator(renderer);
        LogCapture log;
        renderer.BindBonesToAnimator();

        EXPECT_EQ(renderer.GetBoundAnimator() != nullptr, c.bound);
        // Only differing counts are logged. A missing animator, module or skeleton bone leaves the
        // renderer unbound without this message.
        EXPECT_EQ(log.Contains("Bones do not match bindpose."), c.extraHash);
        if (c.bound)
        {
            EXPECT_EQ(renderer.GetRootSkeletonIndex(), c.rootIndex);
            ASSERT_EQ(renderer.GetSkeletonIndices().size(), 2u);
            EXPECT_EQ(renderer.GetSkeletonIndices()[0], 10);
            EXPECT_EQ(renderer.GetSkeletonIndices()[1], 11);
        }
        else
            EXPECT_TRUE(renderer.GetSkeletonIndices().empty());
        // The root is resolved before the bones, so its hash is the first one recorded. This holds
        // for the failing root too: the fake notes 5000 before it returns false.
        if (animation != nullptr && c.resolvedRoot != 0)
        {
            ASSERT_FALSE(animation->resolved.empty());
            EXPECT_EQ(animation->resolved[0], c.resolvedRoot);
        }
        renderer.UnbindBones();
    }
}

// A rebuild of the animator's bindings must drop the binding, since skeleton indices found earlier
// may no longer fit. The second event kind shows that not just any event does so.
TEST_F(SkinnedMeshRendererTest, AnimatorEventsRemoveTheBinding)
{
    SkeletonAnimation animation;
    for (int32_t kind : {int32_t(kObjectEventAnimatorBindingsRebuilt), int32_t(kObjectEventBecameVisible)})
    {
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 2));
        Component* animator = AddAnimator(renderer);
        renderer.BindBonesToAnimator();
        ASSERT_EQ(renderer.GetBoundAnimator(), animator);
        Object::InvokeEventCallbacks(*animator, kind);
        // Both sides are compared as booleans, so one line checks that the rebuild event unbinds
        // and that the visibility event leaves the binding alone.
        EXPECT_EQ(renderer.GetBoundAnimator() == nullptr, kind == kObjectEventAnimatorBindingsRebuilt) << kind;
        renderer.UnbindBones();
    }
    // Nor does a destroyed animator stay bound.
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 2));
    Component* animator = AddAnimator(renderer);
    renderer.BindBonesToAnimator();
    ASSERT_EQ(renderer.GetBoundAnimator(), animator);
    // The animator is taken off its game object before it is destroyed, so the object's component
    // list does not keep a pointer to it. The renderer is not told directly, yet must afterwards
    // report null.
    renderer.GetGameObject().RemoveComponentAtIndex(renderer.GetGameObject().GetComponentIndex(animator));
    DestroySingleObject(animator);
    EXPECT_EQ(renderer.GetBoundAnimator(), nullptr);
}

// The request may be for fewer matrices than there are bones, but not for none and not for more.
// One empty slot among usable bones yields an identity matrix, so the later bones keep their
// positions in the output.
TEST_F(SkinnedMeshRendererTest, BoneMatricesNeedBonesAndGiveIdentityForMissingOnes)
{
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 3));
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2, 3});
    bones[1] = PPtr<Transform>();
    renderer.SetBones(bones.data(), bones.size());
    struct Case
    {
        int32_t n;
        bool ok;
    };
    for (const Case& c : {Case{0, false}, Case{4, false}, Case{1, true}, Case{3, true}})
    {
        // Sized for the largest request, 4, so that even the refused case passes a buffer of the
        // length it names.
        Matrix4x4f out[4];
        EXPECT_EQ(renderer.CalculateBoneMatrices(out, c.n), c.ok) << c.n;
        if (c.n == 3)
        {
            EXPECT_EQ(out[0].GetPosition(), Vector3f(1, 0, 0));
            Matrix4x4f identity;
            identity.SetIdentity();
            // Compares raw bytes, so the matrix has to be an exact identity and not merely one
            // within rounding.
            EXPECT_EQ(std::memcmp(&out[1], &identity, sizeof identity), 0);
            EXPECT_EQ(out[2].GetPosition(), Vector3f(3, 0, 0));
        }
    }
    const PPtr<Transform> none[2] = {};
    // With every slot empty there is no bone to follow, and the call fails instead of returning
    // two identities.
    renderer.SetBones(none, 2);
    Matrix4x4f out[2];
    EXPECT_FALSE(renderer.CalculateBoneMatrices(out, 2));
}

// Vertex data is not involved here, only the product of three matrices. Bone 0 is at (1, 0, 0)
// with an identity bind pose: doubled and moved by -5 along z it gives (2, 0, -5). For bone 1 the
// bind pose adds 10 along y first, so (2, 10, 0) becomes (4, 20, -5). If the bind pose were
// applied last, its 10 would not be doubled.
TEST_F(SkinnedMeshRendererTest, SkinMatricesAreWorldToLocalTimesBoneTimesBindPose)
{
    Mesh& mesh = MakeSkinnedMesh(3, 2);
    mesh.GetWritableMeshData().m_BindPose[1].SetTranslate(Vector3f(0, 10, 0));
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh);
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2});
    renderer.SetBones(bones.data(), bones.size());
    // Scale 2, then down 5 along z: the order of the three factors shows.
    Matrix4x4f worldToLocal;
    worldToLocal.SetTRS(Vector3f(0, 0, -5), Quaternionf(0, 0, 0, 1), Vector3f(2, 2, 2));
    Matrix4x4f out[2];
    ASSERT_TRUE(renderer.CalculateSkinMatrices(worldToLocal, out, 2));
    EXPECT_EQ(out[0].GetPosition(), Vector3f(2, 0, -5));
    EXPECT_EQ(out[1].GetPosition(), Vector3f(4, 20, -5));
}

// The renderer has no bone transforms, so the matrices can come only from the animator.
// BindBonesToAnimator is not called here: CalculateBoneMatrices has to find the animator added in
// between by itself, even after it has already failed once without one.
TEST_F(SkinnedMeshRendererTest, AnimatorMatricesNeedABindingAndTheModuleFunction)
{
    SkeletonAnimation animation;
    SkeletonAnimation::SetPose(1.0f);
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 2));
    Matrix4x4f out[2];
    EXPECT_FALSE(renderer.CalculateBoneMatrices(out, 2)) << "no animator";
    AddAnimator(renderer);
    // The animator and module exist at this point, but the module hands out a null function, which
    // must count as a failure and not be called.
    animation.withFunction = false;
    EXPECT_FALSE(renderer.CalculateBoneMatrices(out, 2)) << "no skin-matrix function";
    animation.withFunction = true;
    ASSERT_TRUE(renderer.CalculateBoneMatrices(out, 2));
    EXPECT_EQ(out[1].GetPosition(), Vector3f(11, 0, 0)); // skeleton bone 11
}

TEST_F(SkinnedMeshRendererTest, PrepareSkinRefusesWhatCannotBeSkinned)
{
    SkinnedMeshRenderer& noMesh = MakeSkinned("none", nullptr);
    // A refusal is a null return, so there is no record to release in this test.
    EXPECT_EQ(noMesh.PrepareSkin(0, nullptr), nullptr);

    Mesh& empty = MakeSkinnedMesh(3, 1);
    empty.SetSubMeshCount(0, false);
    EXPECT_EQ(MakeSkinned("empty", &empty).PrepareSkin(0, nullptr), nullptr);

    // An influence naming bone 2 of two bind poses.
    Mesh& mesh = MakeSkinnedMesh(3, 2);
    // Three transforms are set below, so index 2 does have a transform but no bind pose. That is
    // enough to refuse the whole mesh, and it is logged once rather than for each vertex.
    mesh.GetWritableMeshData().m_Skin[2].boneIndex[1] = 2;
    // The influences were changed in place after MakeSkinnedMesh had finished, so the skin caches
    // are dropped again before PrepareSkin looks at the mesh.
    mesh.FreeSkinCaches();
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh);
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2, 3});
    renderer.SetBones(bones.data(), bones.size());
    LogCapture log;
    EXPECT_EQ(renderer.PrepareSkin(SkinnedMeshRenderer::kSkinCpuOutput, nullptr), nullptr);
    EXPECT_EQ(log.Count("Bone influences do not match bones."), 1);

    // Without CPU vertices nothing can be skinned on the CPU.
    Mesh& uploaded = MakeSkinnedMesh(3, 0);
    uploaded.GetWritableMeshData().m_VertexData.Deallocate();
    EXPECT_EQ(MakeSkinned("uploaded", &uploaded).PrepareSkin(SkinnedMeshRenderer::kSkinCpuOutput, nullptr), nullptr);
}

// The count ends after the last weight that matters, so unused channels at the end cost nothing.
// 0.0001 still counts as zero and 0.0002 does not. A zero in front is kept, because a weight's
// position names its channel: {0, 0.0002} gives 2. The mesh has three channels, which caps four
// weights at 3.
TEST_F(SkinnedMeshRendererTest, PrepareSkinTrimsBlendShapeWeights)
{
    Mesh& mesh = MakeSkinnedMesh(3, 0);
    mesh.GetBlendShapeData().channels.resize(3);
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh);
    struct Case
    {
        std::vector<float> weights;
        int32_t count;
    };
    const Case cases[] = {
        {{0.5f, 0.0001f, 0.0f}, 1}, {{0.0f, 0.0002f}, 2}, {{1, 1, 1, 1}, 3}, {{0.0001f}, 0}, {{}, 0},
    };
    for (const Case& c : cases)
    {
        // The renderer is shared by all cases, so the weights are replaced as a whole. Appending
        // would leave the weights of the previous case in front.
        renderer.GetBlendShapeWeights().assign(c.weights.data(), c.weights.data() + c.weights.size());
        SkinJobRecord* record = renderer.PrepareSkin(SkinnedMeshRenderer::kSkinKeepVertexBuffer, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->blendShapeCount, c.count) << c.weights.size();
        ReleaseSkinJobRecord(record);
    }
}

// The first row meets all the conditions and each later row breaks exactly one of them, so a
// failing row points to the condition that was not looked at. Falling back to the CPU is not an
// error: a record is returned in every case.
TEST_F(SkinnedMeshRendererTest, PrepareSkinChoosesGpuOnlyWhenEverythingAllowsIt)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
        bool setting, device, blendShape, cloth, bones;
        bool gpu;
    };
    const uint32_t allow = SkinnedMeshRenderer::kSkinAllowGpu;
    const Case cases[] = {
        {"all", allow, true, true, false, false, true, true},
        {"flag clear", 0, true, true, false, false, true, false},
        {"setting off", allow, false, true, false, false, true, false},
        {"device cannot", allow, true, false, false, false, true, false},
        {"blend shape", allow, true, true, true, false, true, false},
        {"cloth", allow, true, true, false, true, true, false},
        {"no bones", allow, true, true, false, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Settings->gpuSkinning = c.setting;
        m_Device.gpuSkinning = c.device;
        Mesh& mesh = MakeSkinnedMesh(3, 2);
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh);
        if (c.bones)
        {
            std::vector<PPtr<Transform>> bones = MakeBones({1, 2});
            renderer.SetBones(bones.data(), bones.size());
        }
        if (c.blendShape)
        {
            // A channel alone is not enough for this case. The weight of 1 makes the trimmed count
            // nonzero, and that is what rules out the GPU.
            mesh.GetBlendShapeData().channels.resize(1);
            renderer.GetBlendShapeWeights().push_back(1.0f);
        }
        // The cloth is only a handle here. The address 8 is not null but points to no object, so
        // nothing may read through it.
        if (c.cloth)
            renderer.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(8)));
        SkinJobRecord* record = renderer.PrepareSkin(c.flags, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->gpu, c.gpu);
        // The mesh has two bind poses in every case, yet the record counts no bones when the
        // renderer was given none and has no animator.
        EXPECT_EQ(record->boneCount, c.bones ? 2 : 0);
        EXPECT_EQ(renderer.GetSkinnedBufferMode(), c.gpu ? 3 : 1);
        ReleaseSkinJobRecord(record);
        renderer.SetCloth(nullptr);
    }
}

// Each case installs a device of another kind and reads back the buffer mode that CPU skinning
// chose for it. The mesh has no bones and no flags are passed, so the GPU path is out of the
// question.
TEST_F(SkinnedMeshRendererTest, SkinnedBufferModeFollowsTheDeviceKind)
{
    struct Case
    {
        int32_t kind;
        int32_t mode;
    };
    for (const Case& c : {Case{0, 2}, Case{kGfxRendererOpenGLES20, 1}, Case{kGfxRendererOpenGLES3x, 1},
                          Case{kGfxRendererMetal, 1}, Case{kGfxRendererOpenGLCore, 1}})
    {
        RecordingGfxDevice device{GfxDeviceRenderer(c.kind)};
        SetGfxDevice(&device);
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(4, 0));
        ReleaseSkinJobRecord(renderer.PrepareSkin(0, nullptr));
        EXPECT_EQ(renderer.GetSkinnedBufferMode(), c.mode) << c.kind;
        // The second call repeats the first with an unchanged mesh and device. It must reuse the
        // buffer, so exactly one UpdateBuffer call is expected over both.
        ReleaseSkinJobRecord(renderer.PrepareSkin(0, nullptr));
        int updates = 0;
        for (const std::string& call : device.calls)
            updates += call.rfind("UpdateBuffer", 0) == 0;
        EXPECT_EQ(updates, 1) << "the same size and mode are not specified again";
        // The renderer outlives this iteration but the device does not. Its buffer is therefore
        // given up while the device that made it is still installed, and m_Device is put back
        // before the local device goes out of scope.
        renderer.CleanupBeforeDestroy();
        SetGfxDevice(&m_Device);
    }
}

// The two low bits act independently: the first keeps PrepareSkin from making a vertex buffer and
// the second asks for output in memory. The mesh has normals, so a vertex takes 12 bytes of
// position and 12 of normal, and five vertices need 120 bytes.
TEST_F(SkinnedMeshRendererTest, PrepareSkinFlagsSelectBufferAndCpuOutput)
{
    struct Case
    {
        uint32_t flags;
        bool buffer;
        size_t output;
    };
    for (const Case& c : {Case{0, true, 0}, Case{1, false, 0}, Case{2, true, 5 * 24}, Case{3, false, 5 * 24}})
    {
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(5, 0, true));
        SkinJobRecord* record = renderer.PrepareSkin(c.flags, nullptr);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->stride, 24u);
        EXPECT_EQ(renderer.GetSkinnedVertexBuffer() != nullptr, c.buffer) << c.flags;
        EXPECT_EQ(renderer.GetCpuOutput().size(), c.output) << c.flags;
        EXPECT_EQ(record->output != nullptr, c.output != 0) << c.flags;
        ReleaseSkinJobRecord(record);
    }
}

// Two renderers share the same bones and differ only in the cloth. Each pass must take just its
// own one: pass 1 leaves the clothed renderer without output and makes no physics call, and pass 0
// then lists only the clothed renderer.
TEST_F(SkinnedMeshRendererTest, PassOneSkinsRenderersWithoutClothIntoTheirBuffers)
{
    RecordingPhysics physics;
    m_Settings->gpuSkinning = false;
    SkinnedMeshRenderer& plain = MakeSkinned("plain", &MakeSkinnedMesh(4, 2));
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2});
    plain.SetBones(bones.data(), bones.size());
    SkinnedMeshRenderer& clothed = MakeSkinned("cloth", &MakeSkinnedMesh(4, 2));
    clothed.SetBones(bones.data(), bones.size());
    clothed.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(8)));
    // Brings the new renderers into the scene. The updates go through renderers in the scene, so
    // the test stops here if this has not worked.
    Renderer::ProcessPendingRenderers(true);
    ASSERT_TRUE(plain.IsInScene());

    // The slot is emptied first so that a leftover function cannot pass for the installed one. It
    // is emptied again after the call, because it is global and would outlast this test.
    GetPlayerSubsystems().updateSkinnedMeshes = nullptr;
    InstallSkinnedMeshSlots();
    ASSERT_NE(GetPlayerSubsystems().updateSkinnedMeshes, nullptr);
    GetPlayerSubsystems().updateSkinnedMeshes();
    GetPlayerSubsystems().updateSkinnedMeshes = nullptr;

    // Vertex i at (0, i, 0) follows bone i % 2 at x = 1 or 2.
    EXPECT_EQ(LastBufferWrite(), HashOf({{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {2, 3, 0}}));
    EXPECT_TRUE(physics.calls.empty());
    EXPECT_TRUE(clothed.GetCpuOutput().empty());

    // Pass 0 takes the renderer with cloth and hands its vertices over.
    dynamic_array<SkinnedMeshRenderer*> out(kMemTempAlloc);
    UpdateAllSkinnedMeshes(0, &out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], &clothed);
    // The text starts with the cloth's address 8, the four vertices and a stride of 12 bytes,
    // which is a position alone as this mesh has no normals.
    EXPECT_EQ(physics.calls, std::vector<std::string>{"ClothVertices 8 4 12 0"});
    EXPECT_EQ(physics.clothVertices, (std::vector<Vector3f>{{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {2, 3, 0}}));

    // Removed from the scene, a renderer is no longer skinned.
    clothed.RemoveFromScene();
    // The list is emptied by hand, so that the clothed renderer found by the earlier pass cannot
    // be mistaken for a new entry.
    out.clear();
    UpdateAllSkinnedMeshes(0, &out);
    EXPECT_TRUE(out.empty());
}

// The weight is divided by the frame's full weight, so 0.5 of 1 and 50 of 100 must give the same
// vertices. At one half, vertex 1 moves by (0, 0, 1) and its normal becomes (1, 0, 1), which is
// not brought back to length 1. Vertex 3 moves by (2, 0, 0) to (2, 3, 0), and its bone then takes
// it to (4, 3, 0).
TEST_F(SkinnedMeshRendererTest, CpuSkinningAppliesBlendShapesBeforeTheBones)
{
    m_Settings->gpuSkinning = false;
    RecordingPhysics physics;
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2});
    struct Case
    {
        const char* name;
        bool bones;
        float fullWeight, weight;       // the frame applies at weight / fullWeight = 0.5
        std::vector<Vector3f> expected; // position and normal of each vertex
    };
    // Vertex i at (0, i, 0) with normal (0, 0, 1) follows bone i % 2 at x = 1 or 2.
    const std::vector<Vector3f> shaped = {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {1, 0, 1},
                                          {0, 2, 0}, {0, 0, 1}, {2, 3, 0}, {0, 0, 1}};
    // The bones only translate, so the normals are the same as in the unskinned list, while the
    // positions gain 1 or 2 along x.
    const std::vector<Vector3f> shapedAndSkinned = {{1, 0, 0}, {0, 0, 1}, {2, 1, 1}, {1, 0, 1},
                                                    {1, 2, 0}, {0, 0, 1}, {4, 3, 0}, {0, 0, 1}};
    const Case cases[] = {
        {"blend shapes only", false, 1.0f, 0.5f, shaped},
        {"blend shapes only, full weight 100", false, 100.0f, 50.0f, shaped},
        {"bones and blend shapes", true, 1.0f, 0.5f, shapedAndSkinned},
        {"bones and blend shapes, full weight 100", true, 100.0f, 50.0f, shapedAndSkinned},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Mesh& mesh = MakeSkinnedMesh(4, c.bones ? 2 : 0, true);
        AddBlendShape(mesh, c.fullWeight);
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &mesh);
        if (c.bones)
            renderer.SetBones(bones.data(), bones.size());
        renderer.GetBlendShapeWeights().push_back(c.weight);
        Renderer::ProcessPendingRenderers(true);

        // Into the renderer's buffer (pass 1) ...
        m_Device.calls.clear();
        UpdateAllSkinnedMeshes(1, nullptr);
        EXPECT_EQ(LastBufferWrite(), HashOf(c.expected));
        // ... and handed to its cloth (pass 0).
        renderer.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(8)));
        UpdateAllSkinnedMeshes(0, nullptr);
        std::vector<Vector3f> positions;
        // The expected list alternates position and normal, and the cloth receives positions only,
        // so every second entry is taken.
        for (size_t i = 0; i < c.expected.size(); i += 2)
            positions.push_back(c.expected[i]);
        EXPECT_EQ(physics.clothVertices, positions);
        renderer.SetCloth(nullptr);
        // Without this the renderer would still be in the scene for the next case and would be
        // skinned again by its passes.
        renderer.RemoveFromScene();
    }
}

// This fixture creates no job system, so the matrix function and the skinning must finish within
// the update call itself. The vertices are read straight afterwards, with no fence to wait for.
TEST_F(SkinnedMeshRendererTest, WithoutJobsTheAnimatorDrivenSkinningRunsInPlace)
{
    SkeletonAnimation animation;
    SkeletonAnimation::SetPose(2.0f);
    RecordingPhysics physics;
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(4, 2));
    AddAnimator(renderer);
    renderer.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(8)));
    Renderer::ProcessPendingRenderers(true);
    UpdateAllSkinnedMeshes(0, nullptr);
    // Skeleton bones 10 and 11 of the pose at 20 and 22.
    EXPECT_EQ(physics.clothVertices, (std::vector<Vector3f>{{20, 0, 0}, {22, 1, 0}, {20, 2, 0}, {22, 3, 0}}));
}

// Both renderers use the same bones, so the two pose uploads carry the same hash and only the
// vertex counts 6 and 3 tell them apart. The run-now flag may appear on the last skinning alone.
TEST_F(SkinnedMeshRendererTest, PassOneSkinsOnTheGpuWhenChosen)
{
    m_Settings->gpuSkinning = true;
    std::vector<PPtr<Transform>> bones = MakeBones({1, 2});
    for (uint32_t vertices : {3u, 6u})
    {
        SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(vertices, 2));
        renderer.SetBones(bones.data(), bones.size());
    }
    Renderer::ProcessPendingRenderers(true);
    // Drops what was recorded before the update, so the empty result of LastBufferWrite at the end
    // shows that this pass wrote no vertices from the CPU.
    m_Device.calls.clear();
    UpdateAllSkinnedMeshes(1, nullptr);
    // The bind poses are identity and the renderers stand at the origin, so the expected pose is
    // just the two bone translations. Both matrices are hashed together as one block of bytes.
    Matrix4x4f pose[2];
    pose[0].SetTranslate(Vector3f(1, 0, 0));
    pose[1].SetTranslate(Vector3f(2, 0, 0));
    const std::string poseHash = RecordingGfxDevice::Hash(pose, sizeof pose);
    std::vector<std::string> skinning;
    for (const std::string& call : m_Device.calls)
        if (call.rfind("UpdateSkinPose", 0) == 0 || call.rfind("SkinOnGpu", 0) == 0)
            skinning.push_back(call);
    // In the order the renderers entered the scene (the last made first); the
    // last skinning runs all that are queued.
    EXPECT_EQ(skinning, (std::vector<std::string>{"UpdateSkinPoseBuffer 1 " + poseHash, "SkinOnGpu 6 1",
                                                  "UpdateSkinPoseBuffer 2 " + poseHash, "SkinOnGpu 3 1 now"}));
    EXPECT_EQ(LastBufferWrite(), "");
}

// Follows the cloth path by hand: prepare into memory, upload to the buffer, then take the bounds.
// The cloth reports a box around (5, 0, 0) in world space. Relative to the root bone at (2, 0, 0)
// its centre is (3, 0, 0), and the extent stays as it is because the root neither turns nor
// scales.
TEST_F(SkinnedMeshRendererTest, UploadWritesCpuOutputAndTakesBoundsFromTheCloth)
{
    RecordingPhysics physics;
    physics.clothBounds = AABB(Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 0));
    GameObject* root = MakeGameObject("root");
    TransformOf(root).SetPosition(Vector3f(2, 0, 0));
    renderer.SetRootBone(TransformOf(root).GetInstanceID());
    renderer.SetCloth(reinterpret_cast<PhysicsCloth*>(uintptr_t(8)));
    // The record can be released before the upload: the output belongs to the renderer and
    // outlives it. Three positions of 12 bytes make the 36 bytes checked next.
    ReleaseSkinJobRecord(renderer.PrepareSkinForCloth());
    ASSERT_EQ(renderer.GetCpuOutput().size(), 36u);

    SkinnedMeshRenderer* list[] = {&renderer};
    SkinnedMeshRenderer::UploadSkinnedVertices(list, 1);
    EXPECT_EQ(LastBufferWrite(), HashOf({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}));
    renderer.UpdateLocalBounds();
    EXPECT_EQ(renderer.GetRendererData().localAABB.m_Center, Vector3f(3, 0, 0));
    EXPECT_EQ(renderer.GetRendererData().localAABB.m_Extent, Vector3f(1, 1, 1));
}

TEST_F(SkinnedMeshRendererTest, MissingRootBoneFallsBackToTheRenderersTransform)
{
    SkinnedMeshRenderer& renderer = MakeSkinned("skin", &MakeSkinnedMesh(3, 0));
    EXPECT_EQ(renderer.GetRootBoneTransform(), renderer.GetGameObject().QueryTransform());
    // No object has this ID, so it is a root bone that is set but cannot be found. The result must
    // be the same as for no root bone at all, never null.
    renderer.SetRootBone(123456);
    EXPECT_EQ(renderer.GetRootBoneTransform(), renderer.GetGameObject().QueryTransform());
    GameObject* bone = MakeGameObject("bone");
    renderer.SetRootBone(TransformOf(bone).GetInstanceID());
    EXPECT_EQ(renderer.GetRootBoneTransform(), &TransformOf(bone));
}
} // namespace
