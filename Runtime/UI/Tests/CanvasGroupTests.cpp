/*
 * Checks how canvas groups combine their alphas, when a change sends OnCanvasGroupChanged to the
 * objects below a group, and how a group is stored and read back. The tests build small object
 * trees and read the messages as "name@object" strings through Take(), which also empties the
 * record. Tests that expect messages therefore call Take() just before the step they measure, so
 * that creating and preparing the objects does not count.
 */
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cstring>

using namespace ui_test;
using UI::CanvasGroup;

namespace
{
class CanvasGroupTest : public UITest
{
protected:
    static CanvasGroup& Group(GameObject* gameObject) { return Get<CanvasGroup>(gameObject); }
};

TEST_F(CanvasGroupTest, SettingTheAlphaClampsAndNotifiesTheActiveSubtree)
{
    // The child has no group of its own, so its message shows that the notice travels down the
    // tree and not just to objects with groups.
    GameObject* root = MakeObject("Root", {CanvasGroup::kClassID});
    MakeChild("Child", root);
    struct Case
    {
        // The alpha in place, the value passed to SetAlpha, and the value GetAlpha must return
        // afterwards.
        float before, set, stored;
        bool notified;
    };
    // The comparison is made before clamping.
    const Case cases[] = {{1, 1.5f, 1, true}, {1, 1, 1, false}, {0.5f, -2, 0, true}, {0.25f, 0.75f, 0.75f, true}};
    // With 1 in place, setting 1.5 differs from 1 and so notifies, although the clamped result is
    // 1 again. Setting 1 is equal and stays silent.
    for (const Case& c : cases)
    {
        // The cases share one root, so the starting alpha is put back here and whatever that
        // recorded is thrown away.
        Group(root).SetAlphaInternal(c.before);
        Take();
        Group(root).SetAlpha(c.set);
        EXPECT_EQ(Group(root).GetAlpha(), c.stored);
        const std::vector<std::string> expected =
            c.notified ? std::vector<std::string>{"OnCanvasGroupChanged@Root", "OnCanvasGroupChanged@Child"}
                       : std::vector<std::string>{};
        EXPECT_EQ(Take(), expected) << c.set;
    }

    // On an inactive root the new alpha is still stored, but no message goes out.
    root->Deactivate(kNormalDeactivate);
    Take();
    Group(root).SetAlpha(0.5f);
    EXPECT_EQ(Group(root).GetAlpha(), 0.5f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(CanvasGroupTest, NestedGroupsMultiplyUntilOneIgnoresItsParents)
{
    GameObject* outer = MakeObject("Outer", {CanvasGroup::kClassID});
    GameObject* inner = MakeChild("Inner", outer, {CanvasGroup::kClassID});
    GameObject* leaf = MakeChild("Leaf", inner);
    Group(outer).SetAlpha(0.5f);
    Group(inner).SetAlpha(0.5f);

    struct Case
    {
        bool innerIgnoresParents, innerEnabled, outerActive;
        float alpha;
        bool cut;
    };
    // Only the enabled flag counts, not whether the group's object is active.
    const Case cases[] = {{false, true, true, 0.25f, false},
                          {true, true, true, 0.5f, true},
                          {false, false, true, 0.5f, false},
                          {false, true, false, 0.25f, false}};
    // Both groups hold 0.5, so together they give 0.25. When the inner one ignores its parents the
    // walk ends there with 0.5 and reports the cut. When the inner one is disabled it adds no
    // factor, and the outer 0.5 remains.
    for (const Case& c : cases)
    {
        Group(inner).SetFlagsInternal(true, true, c.innerIgnoresParents);
        Group(inner).SetEnabled(c.innerEnabled);
        outer->SetActive(c.outerActive);
        // Starts false in each round, so a true can come only from the call below.
        bool cut = false;
        EXPECT_FLOAT_EQ(UI::GetGroupAlpha(leaf->QueryTransform(), nullptr, cut), c.alpha);
        EXPECT_EQ(cut, c.cut);
    }
    // The walk stops before the stopping transform.
    outer->SetActive(true);
    Group(inner).SetEnabled(true);
    Group(inner).SetFlagsInternal(true, true, false);
    bool cut = false;
    // With the outer transform as the stop its 0.5 is left out, which leaves the inner 0.5.
    // Counting it would give 0.25.
    EXPECT_FLOAT_EQ(UI::GetGroupAlpha(leaf->QueryTransform(), outer->QueryTransform(), cut), 0.5f);
}

TEST_F(CanvasGroupTest, HierarchyChangesAndRegistrationNotify)
{
    GameObject* group = MakeObject("Group", {CanvasGroup::kClassID});
    GameObject* moved = MakeObject("Moved");
    Take();
    // The new parent hears of its new child.
    moved->QueryTransform()->SetParent(group->QueryTransform());
    // The test asks just for the moved object's message; others may be recorded beside it.
    const std::vector<std::string> told = Take();
    EXPECT_NE(std::find(told.begin(), told.end(), "OnCanvasGroupChanged@Moved"), told.end());

    // A group that is moved hears of its new parent.
    GameObject* other = MakeObject("Other");
    Take();
    group->QueryTransform()->SetParent(other->QueryTransform());
    // The moved group's own message must come first, ahead of those for objects below it.
    EXPECT_EQ(Take().front(), "OnCanvasGroupChanged@Group");

    Group(group).SetEnabled(false);
    // Disabling the group changes the alpha of what lies below, so the child attached above is
    // told too, after its parent.
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnCanvasGroupChanged@Group", "OnCanvasGroupChanged@Moved"}));
}

TEST_F(CanvasGroupTest, AwakeningNotifiesUnlessLoadedAndInstantiatedAtOnce)
{
    GameObject* group = MakeObject("Group", {CanvasGroup::kClassID});
    // Bits 0x1 and 0x4 silence the notice when both are set, as in 0x5 and 0xd. Either one alone
    // still notifies, and so does 0x8.
    const std::pair<int32_t, bool> modes[] = {{0x1, true}, {0x4, true}, {0x5, false}, {0xd, false}, {0x8, true}};
    for (const auto& [mode, notifies] : modes)
    {
        Take();
        Group(group).AwakeAfterLoad(mode);
        EXPECT_EQ(!Take().empty(), notifies) << mode;
    }
}

TEST_F(CanvasGroupTest, TheSerializedFormIsAFloatAndThreeFlagsAlignedAndLoadsClamped)
{
    CanvasGroup& group = *static_cast<CanvasGroup*>(Object::Produce(CanvasGroup::kClassID));
    group.ResetToDefaults();
    // The internal setter keeps 2.0 as it is, which gets an out of range alpha into the stored
    // bytes.
    group.SetAlphaInternal(2.0f);
    group.SetFlagsInternal(false, true, true);
    const StoredBytes stored = StoreObject(group);
    const Bytes bytes = stored.Bytes();
    const float two = 2.0f;
    ASSERT_GE(bytes.size(), 8u);
    // The group's own data is the last eight bytes: four for the float, three for the flags and
    // one of padding up to a multiple of four.
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - 8, &two, 4), 0);
    EXPECT_EQ(Bytes(bytes.end() - 4, bytes.end()), (Bytes{0, 1, 1, 0}));

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(group);
    ExpectChildFields(tree->Root(), {{"m_GameObject", "PPtr<GameObject>"},
                                     {"m_Enabled", "UInt8"},
                                     {"m_Alpha", "float"},
                                     {"m_Interactable", "bool"},
                                     {"m_BlocksRaycasts", "bool"},
                                     {"m_IgnoreParentGroups", "bool"}});

    CanvasGroup& loaded = *static_cast<CanvasGroup*>(Object::Produce(CanvasGroup::kClassID));
    // The byte count must match exactly, so reading has to step over the padding byte as well.
    EXPECT_EQ(ReadObject(loaded, stored), bytes.size());
    // The alpha is looked at after this call, by which time the stored 2.0 must have come down to
    // 1.
    loaded.CheckConsistency();
    EXPECT_EQ(loaded.GetAlpha(), 1.0f);
    EXPECT_FALSE(loaded.GetInteractable());
    EXPECT_TRUE(loaded.GetBlocksRaycasts());
    EXPECT_TRUE(loaded.GetIgnoreParentGroups());
}
} // namespace
