/*
 * Tests the module interface and the skinning job on Animators whose bones exist only as skeleton
 * nodes. The fixture creates the module after the base set-up and destroys it before the base
 * tear-down, and the tests reach it through GetIAnimation or call AnimatedPoseSkinningJob
 * directly. Bone hashes become node indices, and the job turns those indices and the Animator's
 * pose into matrices. The last test follows one optimised hierarchy from binding its children,
 * through binding clip curves, to a played frame.
 */
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Tests/AnimatorTestSupport.h"
#include "Runtime/Core/Math/Matrix4x4.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"

#include <gtest/gtest.h>

namespace animation_test
{
namespace
{

// An optimised Animator (no transform hierarchy) on a skeleton of the root,
// "Hips" and "Hips/Spine", placed at (1, 2, 3).
class AnimationModuleTest : public AnimatorTest
{
protected:
    // The two mesh classes are registered before the base set-up runs, and the module is created
    // once that is done.
    void SetUp() override
    {
        RegisterClassCallbacks(Mesh::kClassID, &Mesh::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SkinnedMeshRenderer::kClassID, &SkinnedMeshRenderer::RegisterClass, nullptr, nullptr,
                               nullptr);
        AnimatorTest::SetUp();
        CreateAnimationModule();
    }
    // Undoes SetUp from the end. The avatar goes back to the allocator that made it, which belongs
    // to m_Skeleton and is still alive here; it is null in tests that never asked for an optimised
    // Animator.
    void TearDown() override
    {
        DestroyAnimationModule();
        if (m_Avatar != nullptr)
            kinetra::DeleteAvatarConstant(m_Avatar, m_Skeleton.allocator);
        AnimatorTest::TearDown();
    }

    // Call it at most once per test: m_Avatar holds a single constant, and TearDown deletes just
    // that one. The hierarchy flag is cleared before the avatar is set, so the avatar arrives at
    // an Animator already in optimised mode.
    Animator* MakeOptimizedAnimator()
    {
        Animator* animator = MakeAnimator();
        animator->GetGameObject().QueryTransform()->SetPosition(Vector3f(1, 2, 3));
        m_Avatar = kinetra::NewAvatarConstant(m_Skeleton.skeleton, nullptr, nullptr, nullptr, nullptr, -1,
                                              kinetra::xform(), m_Skeleton.allocator);
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatarConstant(m_Avatar);
        return animator;
    }

    // Matrices are stored column by column, so the translation sits in elements 12 to 14; axis 2
    // reads element 14, which is z.
    static float Translation(const Matrix4x4f& m, int axis) { return m.m_Data[12 + axis]; }

    // Node 0 is the root, node 1 "Hips" and node 2 "Hips/Spine"; the bone indices in the tests
    // follow this order.
    TestSkeleton m_Skeleton{{"Hips", "Hips/Spine"}};
    // Owned by the fixture; the Animator is only given the pointer.
    kinetra::AvatarConstant* m_Avatar = nullptr;
};

TEST_F(AnimationModuleTest, CreatingAndDestroyingTheModuleSetsAndClearsTheInterfaceAndTheJob)
{
    ASSERT_NE(GetIAnimation(), nullptr);
    EXPECT_EQ(GetIAnimation()->GetSkinMatricesFunction(), &AnimatedPoseSkinningJob);
    EXPECT_EQ(GetAnimatedPoseSkinningHook(), &AnimatedPoseSkinningJob);
    DestroyAnimationModule();
    EXPECT_EQ(GetIAnimation(), nullptr);
    EXPECT_EQ(GetAnimatedPoseSkinningHook(), nullptr);
    // TearDown destroys the module again, so the test has to leave one behind.
    CreateAnimationModule();
}

TEST_F(AnimationModuleTest, BonesMapToSkeletonNodesOrFailWithTheAvatarMessage)
{
    IAnimation& animation = *GetIAnimation();
    Animator* withHierarchy = MakeAnimator(Animator::kCullNone, Animator::kUpdateNormal, false, nullptr, "Plain");
    Animator* optimized = MakeOptimizedAnimator();
    const uint32_t hips = ZlibNameHash("Hips"), spine = ZlibNameHash("Hips/Spine"), missing = ZlibNameHash("Tail");
    struct Case
    {
        const char* name;
        Animator* animator;
        std::vector<uint32_t> hashes;
        bool result;
        std::vector<uint16_t> indices;
        bool logs;
    };
    // Hash 0 stands for the root and gives index 0. In the last case "Hips" writes 1 and the
    // unknown hash writes 0xFFFF; the search ends there, so the third entry keeps its fill value
    // although the spine exists. An Animator with a transform hierarchy fails before anything is
    // written, and without a message.
    const Case cases[] = {
        {"with transform hierarchy", withHierarchy, {hips}, false, {7}, false},
        {"all found", optimized, {spine, hips, 0}, true, {2, 1, 0}, false},
        {"no bones", optimized, {}, true, {}, false},
        {"one missing", optimized, {hips, missing, spine}, false, {1, 0xFFFF, 7}, true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        // The fill value 7 is no valid node index here, so entries that were not written can be
        // told from those that were.
        std::vector<uint16_t> indices(test.indices.size(), 7);
        LogCollector log;
        EXPECT_EQ(animation.ResolveBoneHashes(*test.animator, test.hashes.data(),
                                              static_cast<int32_t>(test.hashes.size()), indices.data()),
                  test.result);
        EXPECT_EQ(indices, test.indices);
        const std::vector<std::string> messages = log.Messages();
        if (test.logs)
            EXPECT_EQ(messages,
                      std::vector<std::string>{
                          "The input bones do not match the skeleton of the Avatar(NULL).\nPlease check if the "
                          "Avatar is generated in optimized mode, or if the Avatar is valid for the attached "
                          "SkinnedMeshRenderer."});
        else
            EXPECT_TRUE(messages.empty());
    }
}

TEST_F(AnimationModuleTest, TheSkinningJobWritesBoneMatricesFromThePose)
{
    Animator* animator = MakeOptimizedAnimator();
    // The first output matrix belongs to the hips and the second to the spine.
    const uint16_t bones[] = {1, 2};
    Matrix4x4f bind[2];
    bind[0].SetIdentity();
    bind[1].SetIdentity();
    // Element 14 is the z translation, so the spine's bind pose moves it by 7 along z. The hips'
    // bind pose stays the identity.
    bind[1].m_Data[14] = 7.0f;
    struct Case
    {
        const char* name;
        bool raw;
        bool bindPoses;
        float spineZ;
    };
    // The default pose puts every node at the Animator's place: relative to
    // the root that is the identity, raw it is the root's translation.
    const Case cases[] = {
        {"relative to the root", false, false, 0.0f},
        {"with bind poses", false, true, 7.0f},
        {"raw global matrices", true, true, 3.0f},
    };
    // The default pose has to come first: once a frame has been evaluated, the Animator has a pose
    // output and the first half could no longer be tested.
    for (bool evaluated : {false, true})
        for (const Case& test : cases)
        {
            SCOPED_TRACE(std::string(test.name) + (evaluated ? ", evaluated" : ", default pose"));
            // One frame is enough for the three evaluated cases; the ready flag keeps the later
            // ones from running another.
            if (evaluated && !animator->GetAvatarSetup().records.m_Memory->m_SkeletonPoseOutputReady)
                Frame(0.1);
            Matrix4x4f out[2];
            SkinMatrixJobData job = SkinJobOf(animator, bones, 2, out);
            // The raw case passes bind poses too and still expects z = 3, not 10, so raw output
            // leaves them out.
            job.bindPoses = test.bindPoses ? bind : nullptr;
            job.rawGlobalMatrices = test.raw;
            LogCollector log;
            AnimatedPoseSkinningJob(&job);
            EXPECT_TRUE(log.Messages().empty());
            EXPECT_NEAR(Translation(out[1], 2), test.spineZ, 1e-5f);
            // The Animator stands at x = 1, which shows up in the raw matrices alone; relative to
            // the root it cancels out.
            EXPECT_NEAR(Translation(out[0], 0), test.raw ? 1.0f : 0.0f, 1e-5f);
            // Elements 3 and 15 are in the bottom row, which must read 0 and 1 for the matrix to
            // be affine.
            EXPECT_EQ(out[1].m_Data[15], 1.0f);
            EXPECT_EQ(out[1].m_Data[3], 0.0f);
            EXPECT_NEAR(out[1].m_Data[0], 1.0f, 1e-5f);
        }
}

// The root's rotation is taken as unit length: one of length 2 scales the
// inverse, so bone matrices are no longer pure rotations.
TEST_F(AnimationModuleTest, ARootRotationThatIsNotUnitLengthIsUsedAsItIs)
{
    Animator* animator = MakeOptimizedAnimator();
    kinetra::AvatarMemory& memory = *animator->GetAvatarSetup().records.m_Memory;
    // With no evaluated output the pose is built from the root transform in memory, so the
    // rotation set below takes effect.
    ASSERT_FALSE(memory.m_SkeletonPoseOutputReady);
    // Twice the quarter turn about z.
    const float h = std::sqrt(0.5f);
    // With h * h = 0.5 the squared length is 4 * 0.5 + 4 * 0.5 = 4, hence length 2.
    const_cast<kinetra::AvatarMemory&>(memory).m_AvatarX.q = kinetra::float4{0, 0, 2 * h, 2 * h};
    AnimatorGlobalPose pose;
    ASSERT_TRUE(animator->GetGlobalSkeletonPose(0, pose));
    const float* root = pose.matrices;
    // A pose matrix takes 16 floats, so node 2, the spine, starts at 32.
    const float* spine = pose.matrices + 16 * 2;
    // The conjugate (0, 0, -2h, 2h) as is: R = [[-3, 4], [-4, -3]] in x and y.
    const float r[3][3] = {{-3, 4, 0}, {-4, -3, 0}, {0, 0, 1}};
    // In the rotation formula z = -2h and w = 2h give 1 - 2 * z * z = 1 - 4 = -3 on the diagonal
    // and 2 * z * w = -4 below it. Expected values are packed three to a column. The translation
    // column has the root's position taken off before it is rotated, as an inverse root transform
    // does.
    float expected[12];
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
        {
            float v = 0;
            for (int k = 0; k < 3; ++k)
                v += r[row][k] * (spine[c * 4 + k] - (c == 3 ? root[12 + k] : 0.0f));
            expected[c * 3 + row] = v;
        }
    // The root and spine pointers lead into this pose, so it is released only after the expected
    // values are worked out.
    Animator::ReleaseSkeletonPose(pose);

    const uint16_t bones[] = {2};
    Matrix4x4f out[1];
    SkinMatrixJobData job = SkinJobOf(animator, bones, 1, out);
    AnimatedPoseSkinningJob(&job);
    // The output has four floats to a column and the expected array three, hence the two strides.
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 3; ++row)
            EXPECT_NEAR(out[0].m_Data[c * 4 + row], expected[c * 3 + row], 1e-4f) << c << "," << row;
    const float column = std::sqrt(out[0].m_Data[0] * out[0].m_Data[0] + out[0].m_Data[1] * out[0].m_Data[1] +
                                   out[0].m_Data[2] * out[0].m_Data[2]);
    // A pure rotation has columns of length 1. The first column of R alone is (-3, -4), of length
    // 5, so a job that normalised the root's rotation would fail here.
    EXPECT_GT(std::fabs(column - 1.0f), 0.5f);
    EXPECT_EQ(out[0].m_Data[15], 1.0f);
}

TEST_F(AnimationModuleTest, WithoutAPoseTheJobLogsAndWritesIdentitiesAndWithoutBonesNothing)
{
    // No avatar is set on this Animator, so the job finds no pose to read.
    Animator* animator = MakeAnimator();
    const uint16_t bones[] = {0, 0};
    Matrix4x4f out[2];
    // The fill value 5 shows whether the job touched the output.
    for (Matrix4x4f& m : out)
        for (float& f : m.m_Data)
            f = 5.0f;
    // With a count of 0 the job neither logs nor writes, even though the pose is lacking.
    SkinMatrixJobData job = SkinJobOf(animator, bones, 0, out);
    {
        LogCollector log;
        AnimatedPoseSkinningJob(&job);
        EXPECT_TRUE(log.Messages().empty());
        EXPECT_EQ(out[0].m_Data[0], 5.0f);
    }
    job.count = 2;
    // The second run shows that the message comes with each call and is not held back after the
    // first.
    for (int run = 0; run < 2; ++run)
    {
        LogCollector log;
        AnimatedPoseSkinningJob(&job);
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"no animated pose. thread failure."});
        Matrix4x4f identity;
        identity.SetIdentity();
        for (const Matrix4x4f& m : out)
            EXPECT_TRUE(std::equal(m.m_Data, m.m_Data + 16, identity.m_Data));
    }
}

TEST_F(AnimationModuleTest, BindingsRegisterAndUnregisterThroughTheModule)
{
    IAnimation& animation = *GetIAnimation();
    PropertyBindingCache& cache = *PropertyBindingCache::Get();
    IAnimationBinding binding;
    // The cache finds a binding by the second number, 27.
    animation.RegisterBinding(25, 27, &binding);
    EXPECT_EQ(cache.GetCustomBinding(27), &binding);
    IAnimationBinding other;
    // The pointer has to match as well: unregistering another binding under the same number leaves
    // the registered one in place.
    animation.UnregisterBinding(27, &other);
    EXPECT_EQ(cache.GetCustomBinding(27), &binding);
    // The binding is a local, so the cache must let go of it before the test ends.
    animation.UnregisterBinding(27, &binding);
    EXPECT_EQ(cache.GetCustomBinding(27), nullptr);
}

TEST_F(AnimationModuleTest, TheAnimatorsFenceIsWhatTheModuleHandsOut)
{
    Animator* animator = MakeAnimator();
    const JobFence fence = GetIAnimation()->GetSkinningFence(*animator);
    EXPECT_EQ(fence.group, animator->GetJobFence().group);
    EXPECT_EQ(fence.version, animator->GetJobFence().version);
    // A controller is an object but no Animator, and for it the module hands out a fence without a
    // group.
    EXPECT_EQ(GetIAnimation()->GetSkinningFence(*m_Controller).group, nullptr);
}

// Direct children of the avatar root stay when a node places them: by their
// own path, or by the root bone of the skinned mesh they carry. A scale curve
// marks its node's child and the children of nodes below it.
TEST_F(AnimationModuleTest, OptimizedChildrenAreThoseANodePlacesAndScaleWhereACurveScalesTheirNode)
{
    TestSkeleton skeleton{{"Hips", "Hips/Spine", "Wing"}};
    // "Wing" hangs below "Hips" in the skeleton, though not in the scene.
    skeleton.skeleton->m_Node.Get()[3].m_ParentId = 1;
    // Added up along the parents, these offsets put the hips at (0, 0, 2), the spine at (0, 1, 2)
    // and the wing at (3, 0, 2), all relative to the root. The played frame at the end is checked
    // against these sums.
    kinetra::xform hips, spine, wing;
    hips.t = kinetra::float3{0, 0, 2, 0};
    spine.t = kinetra::float3{0, 1, 0, 0};
    wing.t = kinetra::float3{3, 0, 0, 0};
    // The poses are listed in node order: root, hips, spine, wing.
    kinetra::SkeletonPose* pose =
        kinetra_test::BuildSkeletonPose({kinetra::xform(), hips, spine, wing}, skeleton.allocator);
    kinetra::AvatarConstant* avatar = kinetra::NewAvatarConstant(skeleton.skeleton, pose, pose, nullptr, nullptr, -1,
                                                                 kinetra::xform(), skeleton.allocator);
    // The actor starts inactive so that the Animator can be set up and added before anything runs
    // on it.
    GameObject* actor = MakeGameObject("Actor", {}, false);
    TransformOf(actor).SetPosition(Vector3f(1, 2, 3));
    GameObject* hipsObject = MakeChild("Hips", actor);
    MakeChild("Spine", hipsObject);
    MakeChild("Wing", actor);
    MakeChild("Loose", actor);
    // Makes a direct child of the actor whose mesh names the given root bone. No skeleton node has
    // the child's own path, so only the root bone can place it.
    const auto skinned = [&](const char* name, uint32_t rootBone)
    {
        GameObject* body = MakeChild(name, actor, {SkinnedMeshRenderer::kClassID});
        Mesh* mesh = Produce<Mesh>();
        mesh->SetRootBoneNameHash(rootBone);
        static_cast<SkinnedMeshRenderer*>(body->QueryComponentDerivedFrom(SkinnedMeshRenderer::kClassID))
            ->SetMesh(PPtr<Mesh>(mesh));
    };
    skinned("Body", ZlibNameHash("Hips/Spine"));
    skinned("Cape", ZlibNameHash("Tail"));

    // A counting allocator of its own takes the binding records, so the live count at the end
    // covers nothing else.
    kinetra_test::CountingAllocator allocator;
    SkeletonTransformBindings* children = BindOptimizedChildren(TransformOf(actor), *avatar, allocator);
    // Of the five direct children, "Loose" matches no node and "Cape" names a root bone that the
    // skeleton lacks, so both are left out. "Spine" is a grandchild and is not considered.
    ASSERT_EQ(children->childCount, 3u);
    // "Body" has no node of its own, hence -1, and takes its pose from node 2, the root bone of
    // its mesh.
    const struct
    {
        const char* name;
        int32_t skeletonIndex;
        int32_t poseIndex;
    } expected[] = {{"Hips", 1, 1}, {"Wing", 3, 3}, {"Body", -1, 2}};
    for (uint32_t c = 0; c < 3; ++c)
    {
        SCOPED_TRACE(expected[c].name);
        EXPECT_EQ(children->children[c].transform->GetGameObject().GetName(), std::string(expected[c].name));
        EXPECT_EQ(children->children[c].skeletonIndex, expected[c].skeletonIndex);
        EXPECT_EQ(children->children[c].poseIndex, expected[c].poseIndex);
    }
    EXPECT_EQ(children->nodeCount, 0u);
    EXPECT_EQ(children->pose, nullptr);

    const uint32_t isActive = ZlibNameHash("m_IsActive");
    struct Case
    {
        const char* name;
        std::vector<GenericBinding> curves;
        std::vector<uint8_t> scaled;
    };
    // The flags follow the order Hips, Wing, Body. Scaling the hips also marks "Wing", whose node
    // lies below them, but not "Body", which has no skeleton index, although its root bone lies
    // below them too.
    const Case cases[] = {
        {"a scale curve on the hips", {TransformCurve(ZlibNameHash("Hips"), 3)}, {1, 1, 0}},
        {"a scale curve on the wing", {TransformCurve(ZlibNameHash("Wing"), 3)}, {0, 1, 0}},
        {"positions only", {TransformCurve(ZlibNameHash("Hips"), 1)}, {0, 0, 0}},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<GenericBinding> curves = test.curves;
        // The spine's node finds its object; "Loose" has no node.
        curves.push_back(FieldCurve(GameObject::kClassID, ZlibNameHash("Hips/Spine"), isActive));
        curves.push_back(FieldCurve(GameObject::kClassID, ZlibNameHash("Loose"), isActive));
        AnimationClip* clip = NewClip("Optimized");
        kinetra_test::ClipSpec spec;
        spec.denseFrameCount = 1;
        // The transform curve takes three floats, x, y and z, and the two field curves one each: 3
        // + 1 + 1 = 5.
        spec.denseCurveCount = 5;
        spec.denseSampleRate = 30;
        spec.denseSamples.assign(5, 0.0f);
        clip->m_MuscleClip = kinetra_test::BuildClipConstant(spec, clip->GetClipAllocator());
        clip->m_MuscleClipSize = 1;
        for (const GenericBinding& curve : curves)
            clip->m_ClipBindingConstant.genericBindings.push_back(curve);
        ClipSetBindings* set = BuildPlayableClipSetBindings(&clip, 1, allocator);
        AnimatorPropertyBindings* bound = BindAnimatorPropertiesOptimized(
            *set, TransformOf(actor), avatar, nullptr, children->children, children->childCount, false, allocator);
        // No Transform is bound: in optimised mode the transform curve feeds a value slot of its
        // node instead.
        EXPECT_EQ(bound->transformCount, 0u);
        EXPECT_EQ(bound->boundKinds, 0);
        ASSERT_EQ(bound->floatCount, 2u);
        // Bindings stay in the set's order, so index i means the same curve in both. Kind 0 marks
        // the curve that found no object.
        for (uint32_t i = 0; i < bound->floatCount; ++i)
            EXPECT_EQ(bound->floatBindings[i].kind, set->floatBindings[i].path == ZlibNameHash("Loose") ? 0 : 7);
        EXPECT_EQ(std::vector<uint8_t>(bound->childScaleAnimated, bound->childScaleAnimated + 3), test.scaled);
        // The transform curve's node takes its slot and the default pose as default.
        const int32_t* slots = bound->valueSet->nodeValueSlots + 3 * 1;
        const bool scale = test.curves[0].attribute == 3;
        // The wing's scale curve leaves the hips without a slot, hence -1; the other two cases
        // give the hips slot 0.
        EXPECT_EQ(slots[scale ? 2 : 0], scale && test.curves[0].path == ZlibNameHash("Wing") ? -1 : 0);
        if (!scale)
            EXPECT_EQ(bound->valueSet->defaultValues->m_PositionValues[0].z, 2.0f);
        DestroyAnimatorPropertyBindings(bound, allocator);
        DestroyClipSetBindings(set, allocator);
    }
    // With the children returned too, the live count must be back at 0.
    DestroySkeletonTransformBindings(children, allocator);
    EXPECT_EQ(allocator.live, 0);

    // Played, the children sit where their nodes' global pose puts them.
    m_FirstClip = HandClip();
    // The Animator is built by hand because it has to sit on the existing actor.
    Animator* animator =
        static_cast<Animator*>(Object::Produce(Animator::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    animator->ResetToDefaults();
    animator->SetHasTransformHierarchy(false);
    m_Controller = MakeController(m_LayerCount, WalkJumpMachine(), m_FirstClip);
    animator->SetRuntimeAnimatorController(m_Controller);
    actor->AddComponentInternal(animator);
    actor->Activate();
    animator->SetAvatarConstant(avatar);
    ASSERT_TRUE(animator->IsInitialized());
    Frame(0.1);
    // Looks through the direct children only. An unknown name gives (-1, -1, -1), which fails the
    // checks below.
    const auto local = [&](const char* name)
    {
        for (int32_t i = 0; i < TransformOf(actor).GetChildrenCount(); ++i)
            if (TransformOf(actor).GetChild(i).GetGameObject().GetName() == std::string(name))
                return TransformOf(actor).GetChild(i).GetLocalPosition();
        return Vector3f(-1, -1, -1);
    };
    // Local positions leave out the actor's own place at (1, 2, 3). "Wing" is a child of the actor
    // in the scene, so its z of 2 comes entirely from its node's parent, the hips.
    EXPECT_NEAR(local("Hips").z, 2.0f, 1e-5f);
    EXPECT_NEAR(local("Body").y, 1.0f, 1e-5f);
    EXPECT_NEAR(local("Body").z, 2.0f, 1e-5f);
    EXPECT_NEAR(local("Wing").x, 3.0f, 1e-5f);
    EXPECT_NEAR(local("Wing").z, 2.0f, 1e-5f);
    // The actor goes first, since its Animator still points to the avatar.
    DestroyObjectImmediate(actor);
    kinetra::DeleteAvatarConstant(avatar, skeleton.allocator);
}

} // namespace
} // namespace animation_test
