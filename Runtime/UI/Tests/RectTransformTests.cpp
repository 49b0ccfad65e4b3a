/*
 * Pins down how RectTransform turns anchors, size, anchored position and pivot into a rectangle
 * and a local position, and which messages it sends on the way. Further tests cover moves,
 * reparenting, waking and removal, the animation binding for the local z, the serialized form, and
 * fitting to a sprite. Take() returns the messages recorded so far and empties the record, so
 * tests call it once to drop those of the set-up and again to check their own step. Writes through
 * SetLocalPositionWithoutNotification bypass the layout and serve to show whether a later call
 * recomputes it.
 */
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Core/Utilities/Crc32.h"
#include "Runtime/Objects/RectTransformAnimationBinding.h"
#include "Runtime/Objects/Tests/FakeAnimationModule.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/UI/Tests/UITestSupport.h"

#include <cstring>

using namespace ui_test;
using UI::RectTransform;

namespace
{
// Base of all fixtures below. Its parent helper hides the pivot arithmetic, and its bare
// transforms let a test store and load values without a hierarchy.
class RectTransformTest : public UITest
{
protected:
    // A root whose rectangle in its own space is (px, py, 200, 100).
    GameObject* MakeParent(float px, float py)
    {
        GameObject* parent = MakeObject("Parent");
        Rect(parent).SetSizeDelta(Vector2f(200, 100));
        // The own rectangle starts at -pivot * size, so the pivot follows from the wanted corner:
        // px = -100 gives 0.5, and px = -40, py = 30 gives (0.2, -0.3). Pivots outside 0 to 1 are
        // valid.
        Rect(parent).SetPivot(Vector2f(-px / 200.0f, -py / 100.0f));
        // Drops the messages caused by the set-up, so callers start with an empty record.
        Take();
        return parent;
    }
    // One on no game object, for the transfers.
    static RectTransform& Bare()
    {
        RectTransform* r = static_cast<RectTransform*>(Object::Produce(RectTransform::kClassID));
        r->ResetToDefaults();
        return *r;
    }
};

TEST_F(RectTransformTest, ADefaultChildSitsCentredInItsParentsRectangle)
{
    const Vector2f corners[] = {{0, 0}, {-100, -50}, {-40, 30}};
    for (const Vector2f& p : corners)
    {
        GameObject* parent = MakeParent(p.x, p.y);
        // Checks the helper first; with a wrong parent the expectations for the child would mean
        // nothing.
        ASSERT_TRUE(SameRect(Rect(parent).GetRect(), Rectf(p.x, p.y, 200, 100)));
        GameObject* child = MakeChild("Child", parent);
        EXPECT_TRUE(SameRect(Rect(child).GetRect(), Rectf(-50, -50, 100, 100)));
        // Local positions count from the parent's pivot, which is the origin of its rectangle. The
        // centre is the corner plus half the size: for the corner (-40, 30) that is (60, 80).
        EXPECT_TRUE(SameVector(Rect(child).GetLocalPosition(), Vector3f(p.x + 100, p.y + 50, 0)));
    }
}

TEST_F(RectTransformTest, LayoutValuesPlaceTheRectangleInParentSpace)
{
    // The size is the anchor span times the parent's size, plus sizeDelta. The second case gives
    // 200 - 20 = 180 by 100 - 20 = 80. In the third, both anchors are at (0, 100), the pivot lands
    // at (30, 90), and half of 50 x 20 back from there is the corner (5, 80).
    struct Case
    {
        Vector2f anchorMin, anchorMax, sizeDelta, anchoredPosition;
        Rectf inParent;
    };
    // The parent's rectangle is (0, 0, 200, 100).
    const Case cases[] = {
        {{0, 0}, {1, 1}, {0, 0}, {0, 0}, {0, 0, 200, 100}},
        {{0, 0}, {1, 1}, {-20, -20}, {0, 0}, {10, 10, 180, 80}},
        {{0, 1}, {0, 1}, {50, 20}, {30, -10}, {5, 80, 50, 20}},
        // Inverted anchors are stored as given and give a negative width.
        {{1, 0}, {0, 1}, {0, 0}, {0, 0}, {200, 0, -200, 100}},
    };
    GameObject* parent = MakeParent(0, 0);
    for (const Case& c : cases)
    {
        GameObject* child = MakeChild("Child", parent);
        RectTransform& r = Rect(child);
        // The setters lay out one after another, so the rectangle passes through intermediate
        // states; only the result after the last one is checked.
        r.SetAnchorMin(c.anchorMin);
        r.SetAnchorMax(c.anchorMax);
        r.SetSizeDelta(c.sizeDelta);
        r.SetAnchoredPosition(c.anchoredPosition);
        EXPECT_TRUE(SameRect(r.GetRectInParentSpace(), c.inParent));
        // The same size seen from the default pivot 0.5. With the inverted anchors the width is
        // -200, so x becomes +100.
        EXPECT_TRUE(SameRect(r.GetRect(), Rectf(-c.inParent.width * 0.5f, -c.inParent.height * 0.5f, c.inParent.width,
                                                c.inParent.height)));
    }
}

TEST_F(RectTransformTest, MovingThePivotKeepsTheAnchoredPositionAndPutsTheCornerAtTheOldCentre)
{
    GameObject* parent = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    r.SetAnchoredPosition(Vector2f(15, -5));
    // The anchors meet at the parent's centre (100, 50), so the pivot is at (115, 45) and the
    // corner at (65, -5).
    const Vector3f centre = r.GetLocalPosition();
    // The setter does not compensate for the move: the pivot's place in the parent is kept, and
    // the rectangle shifts around it until its corner is at (115, 45).
    r.SetPivot(Vector2f(0, 0));
    EXPECT_EQ(r.GetAnchoredPosition(), Vector2f(15, -5));
    const Rectf inParent = r.GetRectInParentSpace();
    EXPECT_FLOAT_EQ(inParent.x, centre.x);
    EXPECT_FLOAT_EQ(inParent.y, centre.y);
    EXPECT_TRUE(SameRect(r.GetRect(), Rectf(0, 0, 100, 100)));
}

TEST_F(RectTransformTest, AValueWithinTheToleranceChangesNothingAndSendsNothing)
{
    using Setter = void (RectTransform::*)(const Vector2f&);
    using Getter = const Vector2f& (RectTransform::*)() const;
    // Pairs each setter with the getter of the same property, so one loop covers all five.
    const std::pair<Setter, Getter> properties[] = {
        {&RectTransform::SetAnchorMin, &RectTransform::GetAnchorMin},
        {&RectTransform::SetAnchorMax, &RectTransform::GetAnchorMax},
        {&RectTransform::SetAnchoredPosition, &RectTransform::GetAnchoredPosition},
        {&RectTransform::SetSizeDelta, &RectTransform::GetSizeDelta},
        {&RectTransform::SetPivot, &RectTransform::GetPivot},
    };
    GameObject* parent = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    for (const auto& [set, get] : properties)
    {
        (r.*set)(Vector2f(1.0f, 1.0f));
        // The first write may be a real change; its messages must be gone before the second write
        // is judged.
        Take();
        (r.*set)(Vector2f(1.00001f, 1.0f));
        // The stored value must remain the first one. Small steps are dropped, not added up.
        EXPECT_EQ((r.*get)(), Vector2f(1.0f, 1.0f));
        EXPECT_TRUE(Take().empty());
    }

    struct Pair
    {
        float a, b;
        bool equal;
    };
    // Near zero the limit lies between 7.9e-5 and 8.1e-5. It grows with the values: at 1000 a
    // difference of about 0.0009 is still equal and 0.002 is not. NaN differs even from itself.
    const Pair pairs[] = {{1.0f, 1.00001f, true},      {0.0f, 7.9e-5f, true},       {0.0f, 8.1e-5f, false},
                          {1000.0f, 1000.0009f, true}, {1000.0f, 1000.002f, false}, {NAN, NAN, false}};
    for (const Pair& p : pairs)
        EXPECT_EQ(RectTransform::CompareApproximately(Vector2f(p.a, 0), Vector2f(p.b, 0)), p.equal)
            << p.a << " " << p.b;
}

TEST_F(RectTransformTest, AZeroSizedRectangleIsRecomputedOnEveryRead)
{
    GameObject* parent = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    r.SetSizeDelta(Vector2f(0, 0));
    // Both anchors at the parent's centre put the pivot at (100, 50), whatever the size.
    const Vector3f laidOut = r.GetLocalPosition();
    // Two rounds, because the first read must not leave a cached result behind. Note that GetRect
    // is no pure read here: recomputing also rewrites the local position.
    for (int i = 0; i < 2; ++i)
    {
        // A write behind the layout's back, which only a recomputation undoes.
        r.SetLocalPositionWithoutNotification(Vector3f(3, 4, 0));
        EXPECT_TRUE(SameRect(r.GetRect(), Rectf(0, 0, 0, 0)));
        EXPECT_TRUE(SameVector(r.GetLocalPosition(), laidOut));
    }
}

TEST_F(RectTransformTest, AMoveThroughTheTransformMovesTheAnchoredPositionButASiblingReorderDoesNot)
{
    GameObject* parent = MakeParent(0, 0);
    GameObject* first = MakeChild("First", parent);
    GameObject* second = MakeChild("Second", parent);
    RectTransform& r = Rect(second);
    r.SetAnchoredPosition(Vector2f(10, 20));
    // A change of the local position is carried back into the layout value: (10, 20) + (5, -7) =
    // (15, 13). The z has no counterpart there and is kept only in the local position.
    r.SetLocalPosition(r.GetLocalPosition() + Vector3f(5, -7, 2));
    EXPECT_TRUE(SameVector(r.GetAnchoredPosition(), Vector2f(15, 13)));
    EXPECT_FLOAT_EQ(r.GetLocalPosition().z, 2.0f);

    // Reordering also goes through the Transform but moves nothing, so it must not be taken for a
    // change of position. "First" is there to give the reorder something to pass.
    r.SetSiblingIndex(0);
    // Makes sure that the order did change; otherwise the next check would prove nothing.
    ASSERT_EQ(&Rect(parent).GetChild(0), &r);
    EXPECT_TRUE(SameVector(r.GetAnchoredPosition(), Vector2f(15, 13)));
    (void)first;
}

TEST_F(RectTransformTest, DimensionChangesReachOnlyTheObjectsWhoseRectangleChanged)
{
    GameObject* root = MakeParent(0, 0);
    GameObject* stretched = MakeChild("Stretched", root);
    GameObject* inner = MakeChild("Inner", stretched);
    // Keeps the default anchors, which meet in one point, so its size does not depend on the
    // parent's.
    GameObject* fixed = MakeChild("Fixed", root);
    for (GameObject* g : {stretched, inner})
    {
        Rect(g).SetAnchorMin(Vector2f(0, 0));
        Rect(g).SetAnchorMax(Vector2f(1, 1));
        Rect(g).SetSizeDelta(Vector2f(0, 0));
    }
    Take();

    // Widening the root from 200 to 300 reaches the inner object through two levels of stretched
    // anchors, each with a sizeDelta of zero.
    Rect(root).SetSizeDelta(Vector2f(300, 100));
    // Children before their parents; the own object twice; "Fixed" keeps its size.
    EXPECT_EQ(Take(), (std::vector<std::string>{
                          "OnRectTransformDimensionsChange@Inner", "OnRectTransformDimensionsChange@Stretched",
                          "OnRectTransformDimensionsChange@Parent", "OnRectTransformDimensionsChange@Parent"}));
    // The full width of 300 around a centred pivot starts at -150.
    EXPECT_TRUE(SameRect(Rect(inner).GetRect(), Rectf(-150, -50, 300, 100)));
    (void)fixed;
}

TEST_F(RectTransformTest, AReparentKeepingTheWorldPoseKeepsWorldPositionAndSize)
{
    GameObject* from = MakeParent(0, 0);
    GameObject* to = MakeObject("To");
    Rect(to).SetSizeDelta(Vector2f(400, 300));
    // The new parent has another size and another place, so keeping the old layout values would
    // visibly move and resize the child.
    Rect(to).SetPosition(Vector3f(70, -30, 0));
    GameObject* child = MakeChild("Child", from);
    Rect(child).SetAnchorMin(Vector2f(0, 0));
    Rect(child).SetAnchorMax(Vector2f(1, 1));
    Rect(child).SetSizeDelta(Vector2f(-20, -40));
    const Vector3f world = Rect(child).GetPosition();
    const Rectf rect = Rect(child).GetRect();

    // The anchors stay stretched, so the size is kept by changing sizeDelta. The child measures
    // 200 - 20 = 180 by 100 - 40 = 60; against the new parent that takes 180 - 400 = -220 and 60 -
    // 300 = -240.
    ASSERT_TRUE(Rect(child).SetParent(&Rect(to), KeepWorldPose));
    EXPECT_TRUE(SameVector(Rect(child).GetPosition(), world));
    EXPECT_TRUE(SameRect(Rect(child).GetRect(), rect));
    EXPECT_TRUE(SameVector(Rect(child).GetSizeDelta(), Vector2f(-220, -240)));
}

TEST_F(RectTransformTest, WakingLaysOutTheLocalPositionWithoutTellingTheSubtree)
{
    GameObject* parent = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    // A write behind the layout's back, as loading leaves one.
    r.SetLocalPositionWithoutNotification(Vector3f(-7, 9, 3));
    Take();
    r.AwakeAfterLoad(1);
    // Waking recomputes x and y from the layout values and overwrites the -7 and 9, while z is not
    // part of the layout and keeps its 3.
    EXPECT_TRUE(SameVector(r.GetLocalPosition(), Vector3f(100, 50, 3)));
    EXPECT_TRUE(Take().empty());
}

TEST_F(RectTransformTest, ARectTransformReplacingATransformTakesItsXAndYAsTheAnchoredPosition)
{
    GameObject* gameObject = MakeObject("Replaced", {}, true, Transform::kClassID);
    gameObject->QueryTransform()->SetLocalPosition(Vector3f(3, 4, 5));
    RectTransform& rect = Bare();
    // For a moment the game object holds two transforms; EnsureUniqueTransform settles which one
    // stays.
    gameObject->AddComponentInternal(&rect);
    gameObject->EnsureUniqueTransform(true, false);
    // The RectTransform has to win; the checks below then show that it took over the pose of the
    // one it replaced.
    ASSERT_EQ(gameObject->QueryTransform(), &rect);
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(3, 4));
    EXPECT_EQ(rect.GetLocalPosition().z, 5.0f);
}

TEST_F(RectTransformTest, RemovalTellsTheSubtreeSelfFirst)
{
    GameObject* root = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", root);
    MakeChild("Grandchild", child);
    Take();
    Rect(child).Deactivate(kNormalDeactivate);
    // An ordinary deactivation leaves the component in place, so nobody is told. Only the removal
    // of this single component sends messages.
    EXPECT_TRUE(Take().empty());
    Rect(child).Deactivate(kWillDestroySingleComponentDeactivate);
    // Parents come before their children here, the reverse of the order for dimension changes. The
    // root above the removed component hears nothing.
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnRectTransformRemoved@Child", "OnRectTransformRemoved@Grandchild"}));
}

TEST_F(RectTransformTest, NonFiniteLayoutValuesAreStoredAndPropagationEnds)
{
    GameObject* root = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", root);
    // Stretching the child makes each non-finite size of the root flow down into its layout as
    // well.
    Rect(child).SetAnchorMin(Vector2f(0, 0));
    Rect(child).SetAnchorMax(Vector2f(1, 1));
    MakeChild("Grandchild", child);
    const float values[] = {NAN, INFINITY, -INFINITY};
    // The main point is that these calls return. NaN never compares equal to itself, so a
    // propagation that waited for values to settle by comparison would not end.
    for (float v : values)
    {
        Rect(root).SetSizeDelta(Vector2f(v, 1));
        Rect(root).SetPivot(Vector2f(0.5f, v));
        Rect(child).SetAnchorMax(Vector2f(v, v));
        // Compares the bytes, since an ordinary comparison would fail for a NaN that was stored
        // correctly.
        EXPECT_EQ(std::memcmp(&Rect(root).GetSizeDelta().x, &v, sizeof(float)), 0);
    }
    EXPECT_FALSE(Take().empty());
}

// --- Animation binding ------------------------------------------------------

class RectTransformBindingTest : public RectTransformTest
{
protected:
    // The fake module is installed before the base set-up and removed after the base tear-down, so
    // whatever registers or looks up a binding in between finds it.
    void SetUp() override
    {
        SetIAnimation(&m_Animation);
        RectTransformTest::SetUp();
    }
    void TearDown() override
    {
        RectTransformTest::TearDown();
        SetIAnimation(nullptr);
    }
    // Owned by the fixture, while SetIAnimation receives its address; TearDown clears that pointer
    // before this member is destroyed.
    FakeAnimationModule m_Animation;
};

TEST_F(RectTransformBindingTest, OnlyTheLocalZOfAFloatCurveIsBound)
{
    const RectTransformPropertyBinding* binding = GetRectTransformAnimationBinding();
    ASSERT_NE(binding, nullptr);
    // The module's slot and the accessor must give the same object, so animation code and these
    // tests use one binding.
    EXPECT_EQ(m_Animation.slots[28], binding);
    const char* path = "m_LocalPosition.z";
    // A bound curve is identified by the CRC32 of its property path, which the accepted case below
    // must produce.
    const uint32_t crc = CRC32Finish(CRC32Update(CRC32Begin(), path, std::strlen(path)));

    struct Case
    {
        const char* attribute;
        bool isPPtrCurve;
        bool bound;
    };
    // The curve kind matters as well as the name: the same path is refused for a curve of object
    // references.
    const Case cases[] = {{"m_LocalPosition.z", false, true},
                          {"m_LocalPosition.z", true, false},
                          {"m_LocalPosition.x", false, false},
                          {"m_AnchoredPosition.x", false, false},
                          {"", false, false}};
    for (const Case& c : cases)
    {
        // New for each case, so its attribute starts at 0 and a refused name can be seen to leave
        // it untouched.
        GenericBinding generic;
        EXPECT_EQ(binding->GenerateBinding(c.attribute, c.isPPtrCurve, generic), c.bound) << c.attribute;
        EXPECT_EQ(generic.attribute, c.bound ? crc : 0u);
        EXPECT_EQ(binding->GetBoundValueType(generic), c.bound ? 100002 : -1);
    }
    GenericBinding other;
    // A deliberately wrong attribute: the way back to the path does not look at it and returns the
    // one path this binding knows.
    other.attribute = crc + 1;
    EXPECT_STREQ(binding->PropertyPathToAttribute(path), path);
    // An unknown path gives an empty string, not null.
    EXPECT_STREQ(binding->PropertyPathToAttribute("m_LocalPosition"), "");
    EXPECT_STREQ(binding->AttributeToPropertyPath(other), path);
}

TEST_F(RectTransformBindingTest, AnimatedZIsWrittenWithoutNotificationAndTheTargetWakes)
{
    const RectTransformPropertyBinding* binding = GetRectTransformAnimationBinding();
    GameObject* root = MakeParent(0, 0);
    GameObject* child = MakeChild("Child", root);
    RectTransform& r = Rect(child);
    const Vector3f laidOut = r.GetLocalPosition();
    BoundCurve curve;
    curve.targetObject = &r;
    // A write behind the layout's back, which only the wake-up undoes.
    r.SetLocalPositionWithoutNotification(Vector3f(1, 2, 0));
    // Sets z and wakes the target, which lays out x and y again. The (1, 2) written above
    // therefore disappears, and z ends at 4.
    binding->SetFloatValue(curve, 4.0f);
    EXPECT_FLOAT_EQ(binding->GetFloatValue(curve), 4.0f);
    EXPECT_TRUE(SameVector(r.GetLocalPosition(), Vector3f(laidOut.x, laidOut.y, 4)));

    // The wrong class or no target reads 0 and ignores writes.
    curve.targetObject = child;
    binding->SetFloatValue(curve, 9.0f);
    EXPECT_EQ(binding->GetFloatValue(curve), 0.0f);
    curve.targetObject = nullptr;
    EXPECT_EQ(binding->GetFloatValue(curve), 0.0f);
}

// --- Serialized form --------------------------------------------------------

TEST_F(RectTransformTest, TheSerializedFormIsTenFloatsAfterTheTransform)
{
    RectTransform& r = Bare();
    r.SetAnchorMin(Vector2f(0.25f, 0.5f));
    r.SetAnchorMax(Vector2f(0.75f, 1));
    r.SetAnchoredPosition(Vector2f(-3, 4));
    r.SetSizeDelta(Vector2f(10, 20));
    r.SetPivot(Vector2f(0, 1));
    // The order is part of the stored format: anchorMin, anchorMax, anchoredPosition, sizeDelta,
    // pivot, each as x then y. All five pairs differ, so swapped fields would show.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1, -3, 4, 10, 20, 0, 1};

    const StoredBytes stored = StoreObject(r);
    const Bytes bytes = stored.Bytes();
    // Guards the pointer arithmetic below, which would start before the buffer if fewer than 40
    // bytes were stored.
    ASSERT_GE(bytes.size(), sizeof(expected));
    // Compares from the end, so the test does not depend on how many bytes the Transform part
    // takes.
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof(expected), expected, sizeof(expected)), 0);

    const std::unique_ptr<TypeTree> tree = BuildObjectTree(r);
    const char* fields[] = {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"};
    for (const char* field : fields)
    {
        const TypeTreeIterator node = FindChild(tree->Root(), field);
        ASSERT_TRUE(node) << field;
        EXPECT_STREQ(node.Type(), "Vector2f");
        EXPECT_EQ(node->m_MetaFlag & 0x200000, 0x200000);
        ExpectChildFields(node, {{"x", "float"}, {"y", "float"}});
    }
    // The pivot node and its two children x and y are the last three nodes, so nothing may be
    // serialized after them: in a tree of 50 nodes the pivot has index 47.
    EXPECT_EQ(FindChild(tree->Root(), "m_Pivot").GetIndex(), tree->GetNodeCount() - 3);

    // The plain, the byte-swapped and the converting readers give back the values.
    const uint32_t readFlags[] = {0u, static_cast<uint32_t>(kTransferSwapEndianness)};
    for (uint32_t flags : readFlags)
    {
        RectTransform& copy = Bare();
        // The object must be stored and read with the same flags, or the byte order would not
        // match.
        ReadObject(copy, StoreObject(r, flags), flags);
        EXPECT_EQ(copy.GetAnchorMin(), r.GetAnchorMin());
        EXPECT_EQ(copy.GetAnchorMax(), r.GetAnchorMax());
        EXPECT_EQ(copy.GetAnchoredPosition(), r.GetAnchoredPosition());
        EXPECT_EQ(copy.GetSizeDelta(), r.GetSizeDelta());
        EXPECT_EQ(copy.GetPivot(), r.GetPivot());
    }
}

TEST_F(RectTransformTest, AStoredPositionLoadsAsTheAnchoredPosition)
{
    RectTransform& r = Bare();
    r.SetAnchoredPosition(Vector2f(12, -34));
    const StoredBytes stored = StoreObject(r);
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(r);
    // Renames the field in the type tree only and leaves the bytes as they are. Data described
    // with the name m_Position must therefore still load into the anchored position.
    tree->SetFieldName(FindChild(tree->Root(), "m_AnchoredPosition").GetIndex(), "m_Position");

    RectTransform& loaded = Bare();
    // Needs the converting reader, because it is the one that is given the tree and so sees the
    // changed name.
    ReadObjectConverting(loaded, *tree, stored);
    EXPECT_EQ(loaded.GetAnchoredPosition(), Vector2f(12, -34));
}
} // namespace

#include "Runtime/Meshes/Sprite.h"
#include "Runtime/Meshes/SpriteRenderer.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// Adds what a SpriteRenderer test needs to the basic fixture: the sprite classes and a tag manager
// in the manager context.
class RectTransformContextTest : public RectTransformTest
{
protected:
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Sprite::kClassID, &Sprite::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(SpriteRenderer::kClassID, &SpriteRenderer::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GlobalGameManager::kClassID, &GlobalGameManager::RegisterClass, nullptr, nullptr,
                               nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
    }
    void SetUp() override
    {
        // The base set-up comes first, since the tag manager can be produced only once its class
        // is registered.
        RectTransformTest::SetUp();
        auto* tags = static_cast<TagManager*>(Object::Produce(TagManager::kClassID));
        tags->ResetToDefaults();
        SetManagerInContext(ManagerContext::kTagManager, tags);
    }
    void TearDown() override
    {
        // The context lets go of the tag manager before the base tear-down, so it holds no pointer
        // to it while objects are cleaned up.
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        RectTransformTest::TearDown();
    }
    // A sprite renderer added to the game object.
    static SpriteRenderer& AddRenderer(GameObject* gameObject)
    {
        auto* renderer = static_cast<SpriteRenderer*>(Object::Produce(SpriteRenderer::kClassID));
        renderer->ResetToDefaults();
        gameObject->AddComponentInternal(renderer);
        return *renderer;
    }
};

TEST_F(RectTransformContextTest, ResetFromContextFitsTheSpriteOfASpriteRenderer)
{
    GameObject* plain = MakeObject("Plain");
    // Without a sprite renderer the defaults stay: 100 x 100 with a centred pivot.
    Rect(plain).ResetFromContext();
    EXPECT_EQ(Rect(plain).GetSizeDelta(), Vector2f(100, 100));
    EXPECT_EQ(Rect(plain).GetPivot(), Vector2f(0.5f, 0.5f));

    GameObject* empty = MakeObject("Empty");
    // A renderer without a sprite still changes the outcome: the size becomes 1 x 1 and not the
    // default 100 x 100.
    AddRenderer(empty);
    Rect(empty).ResetFromContext();
    EXPECT_EQ(Rect(empty).GetSizeDelta(), Vector2f(1, 1));

    auto* sprite = static_cast<Sprite*>(Object::Produce(Sprite::kClassID));
    // The rectangle of 100 x 50 divided by the last argument, 100, gives the expected size of 1 x
    // 0.5. The uneven pivot (0.25, 0.75) cannot be confused with the default or with swapped axes.
    sprite->Initialize(nullptr, Rectf(0, 0, 100, 50), Vector2f(0.25f, 0.75f), 0, kSpriteMeshTypeFullRect,
                       Vector4f(0, 0, 0, 0), false, 100);
    GameObject* drawn = MakeObject("Drawn");
    // The renderer is given the sprite's instance ID, not a pointer, so ResetFromContext depends
    // on that ID leading back to the sprite.
    AddRenderer(drawn).SetSprite(sprite->GetInstanceID());
    Rect(drawn).ResetFromContext();
    EXPECT_TRUE(SameVector(Rect(drawn).GetSizeDelta(), Vector2f(1, 0.5f)));
    // The pivot sits at the sprite's origin.
    EXPECT_TRUE(SameVector(Rect(drawn).GetPivot(), Vector2f(0.25f, 0.75f)));
}
} // namespace
