/*
 * Checks the path hashing, the root search and the name-match count used to place an avatar's
 * skeleton on a tree of game objects. The tests build a small TestSkeleton and an object tree that
 * does or does not carry its names, then compare the transform the search returns. With hierarchy
 * on, paths below a candidate must match; with it off, the names of its direct children are
 * counted.
 */
#include "Runtime/Animation/AvatarRootSearch.h"

#include "Runtime/Animation/Tests/BindingTestSupport.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace animation_test
{
namespace
{

using AvatarRootSearchTest = GameObjectTest;

TEST_F(AvatarRootSearchTest, PathHashesJoinNamesBelowTheRoot)
{
    uint32_t state = AppendPathHash(CrcBegin(), "Hips");
    // CrcFinish leaves the running state usable, so the next name can be appended to it. The slash
    // goes in between names, not before the first.
    EXPECT_EQ(CrcFinish(state), ZlibNameHash("Hips"));
    state = AppendPathHash(state, "Spine");
    EXPECT_EQ(CrcFinish(state), 0x8C21C2CEu);
    EXPECT_EQ(CrcFinish(state), ZlibNameHash("Hips/Spine"));
    // An empty path hashes to 0, the ID that TestSkeleton gives its root node.
    EXPECT_EQ(CrcFinish(CrcBegin()), 0u);
}

TEST_F(AvatarRootSearchTest, TheSkeletonsCarrierIsFound)
{
    TestSkeleton skeleton({"Hips", "Hips/Spine", "Hips/LegL"});
    struct Case
    {
        const char* label;
        bool intermediate;
        bool matching;
        bool hierarchy;
    };
    // By names alone the hips win: their two children both carry node names.
    const Case cases[] = {
        {"own transform", false, true, true},
        {"intermediate child", true, true, true},
        {"no match", false, false, true},
        {"own transform by names", false, true, false},
        {"intermediate child by names", true, true, false},
        {"no match by names", false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GameObject* animator = MakeGameObject("Animator");
        GameObject* carrier = c.intermediate ? MakeChild("Model", animator) : animator;
        GameObject* hips = MakeChild(c.matching ? "Hips" : "Pelvis", carrier);
        MakeChild(c.matching ? "LegL" : "Leg", hips);
        MakeChild(c.matching ? "Spine" : "Back", hips);
        Transform* found =
            FindAvatarRoot(*skeleton.skeleton, skeleton.nameIDs.data(), TransformOf(animator), c.hierarchy);
        // With hierarchy the carrier matches Hips, Hips/LegL and Hips/Spine, while from the hips
        // the paths are just LegL and Spine, which name no node.
        Transform* expected = !c.matching ? nullptr : c.hierarchy ? &TransformOf(carrier) : &TransformOf(hips);
        EXPECT_EQ(found, expected);
    }
}

TEST_F(AvatarRootSearchTest, TheFirstCandidateWinsATieAndTheStopRuleEndsTheSearch)
{
    TestSkeleton skeleton({"A"});
    GameObject* animator = MakeGameObject("Animator");
    MakeChild("A", animator);
    GameObject* other = MakeChild("Other", animator);
    // Animator and Other both have a child A, so both score 1 and the earlier one must be kept.
    MakeChild("A", other);
    size_t scored = 0;
    EXPECT_EQ(FindAvatarRoot(*skeleton.skeleton, skeleton.nameIDs.data(), TransformOf(animator), true, &scored),
              &TransformOf(animator));
    // Four candidates; after the second the best (1) reaches 4 - 1 - 1.
    EXPECT_EQ(scored, 3u);

    // A lone object is still scored, but a best score of 0 gives null. The count is set anew, not
    // added to the 3 from before.
    GameObject* lone = MakeGameObject("Lone");
    EXPECT_EQ(FindAvatarRoot(*skeleton.skeleton, skeleton.nameIDs.data(), TransformOf(lone), true, &scored), nullptr);
    EXPECT_EQ(scored, 1u);
}

TEST_F(AvatarRootSearchTest, WithoutHierarchyEachChildCountsOncePerEqualNameID)
{
    // The name list holds A twice, for A and for B/A, so the child A counts 2 and C counts 0.
    TestSkeleton skeleton({"A", "B", "B/A"});
    GameObject* root = MakeGameObject("Root");
    MakeChild("A", root);
    MakeChild("C", root);
    EXPECT_EQ(
        CountSkeletonNameMatchesInChildren(TransformOf(root), skeleton.skeleton->m_NodeCount, skeleton.nameIDs.data()),
        2);
}

} // namespace
} // namespace animation_test
