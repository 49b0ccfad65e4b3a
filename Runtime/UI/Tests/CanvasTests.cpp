/*
 * Checks how canvases are listed, sorted, fitted to the screen or a camera, and stored. The
 * fixture installs a screen of settable size, and the tests build small hierarchies and then
 * compare the manager's list, a canvas's nested list, or the messages returned by Take() with what
 * is expected. Frame work is driven by hand through CallPlayerLoopHook, so a test decides which
 * stage runs and can look at the state between stages. Callbacks handed to the UI code record into
 * one shared step list, which SetUp empties. A second fixture at the end adds the material class
 * for the default canvas materials.
 */
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Objects/Tests/TransferTestSupport.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/Tests/UITestSupport.h"

#include <algorithm>
#include <cmath>
#include <map>

using namespace ui_test;
using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasManager;

namespace
{
// The size is static so that a test can change it without holding the instance the factory
// created. The next call that asks for the width or height sees the new value at once.
class SizedScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return s_Width; }
    int32_t GetHeight() const override { return s_Height; }
    static inline int32_t s_Width = 1024;
    static inline int32_t s_Height = 768;
};

// The callbacks given to the UI code capture nothing, so they need a place outside the test body
// to record into. The list lives as long as the process and is cleared in SetUp.
std::vector<std::string>& Steps()
{
    static std::vector<std::string> steps;
    return steps;
}

// Adds a screen manager and canvas helpers to the general UI fixture. A test that changes the
// screen size need not restore it, since SetUp does.
class CanvasTest : public UITest
{
protected:
    void SetUp() override
    {
        // Statics keep their values from test to test: the frame hook test leaves a width of 500,
        // which would break the 1024 x 768 expectations elsewhere.
        SizedScreen::s_Width = 1024;
        SizedScreen::s_Height = 768;
        // The factory is set before InitScreenManager, and both come before the base SetUp, so the
        // sized screen is there for whatever the base fixture starts.
        SetScreenManagerFactory([]() -> ScreenManager* { return new SizedScreen; });
        InitScreenManager();
        Steps().clear();
        UITest::SetUp();
    }
    void TearDown() override
    {
        // The function pointer is global and would otherwise still be called by hooks run in later
        // tests.
        UI::SetCanvasBatchUpdateFunction(nullptr);
        // The order mirrors SetUp: the base fixture is taken down while the screen manager still
        // exists, and the factory is reset last.
        UITest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
    void RegisterMoreClasses() override
    {
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    }

    static Canvas& CanvasOf(GameObject* gameObject) { return Get<Canvas>(gameObject); }
    static CanvasManager& Manager() { return *UI::GetCanvasManagerPtr(); }
    // Builds a canvas in the order that matters: parent first, then defaults and mode, then the
    // component is attached, and the awake call comes last, so it already sees the final parent
    // and mode. Passing active = false lets a test set camera, distance or sorting order before
    // Activate() brings the canvas into the manager's list.
    GameObject* MakeCanvas(const char* name, int32_t mode, GameObject* parent = nullptr, bool active = true)
    {
        GameObject* gameObject = MakeObject(name, {}, active);
        if (parent != nullptr)
            gameObject->QueryTransform()->SetParent(parent->QueryTransform(), KeepLocalPose);
        Object* canvas = Object::Produce(Canvas::kClassID);
        canvas->ResetToDefaults();
        // ResetToDefaults has to come before this, as it would overwrite the mode.
        static_cast<Canvas*>(canvas)->SetRenderModeInternal(mode);
        gameObject->AddComponentInternal(static_cast<Component*>(canvas));
        canvas->AwakeAfterLoad(kAddedComponentAwakeMode);
        return gameObject;
    }
    // Names in the manager's own order, so comparing the vectors checks both membership and order.
    // Nested canvases appear here only while they override sorting.
    static std::vector<std::string> ListNames()
    {
        std::vector<std::string> names;
        for (const Canvas* canvas : Manager().GetCanvases())
            names.push_back(canvas->GetGameObject().GetName());
        return names;
    }
    // The canvases directly below this one; a canvas nested deeper belongs to the nearer canvas's
    // list.
    static std::vector<std::string> NestedNames(GameObject* gameObject)
    {
        std::vector<std::string> names;
        for (const Canvas* canvas : CanvasOf(gameObject).GetNestedCanvases())
            names.push_back(canvas->GetGameObject().GetName());
        return names;
    }
};

TEST_F(CanvasTest, ANewCanvasIsAWorldSpaceRoot)
{
    GameObject* gameObject = MakeCanvas("Canvas", UI::kWorldSpace);
    // This second canvas gets neither ResetToDefaults nor a game object, so the getters show what
    // construction alone gives. It was never added or awoken, which is why the list below holds
    // just the first canvas.
    Canvas& canvas = *static_cast<Canvas*>(Object::Produce(Canvas::kClassID));
    EXPECT_EQ(canvas.GetOwnRenderMode(), UI::kWorldSpace);
    EXPECT_EQ(canvas.GetPlaneDistance(), 100.0f);
    EXPECT_EQ(canvas.GetScaleFactor(), 1.0f);
    EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 100.0f);
    EXPECT_TRUE(canvas.GetReceivesEvents());
    EXPECT_EQ(canvas.GetSortingOrder(), 0);
    EXPECT_TRUE(CanvasOf(gameObject).IsRootCanvas());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Canvas"}));
}

TEST_F(CanvasTest, AnOverlayRootIsFittedToTheScreen)
{
    GameObject* gameObject = MakeCanvas("Overlay", UI::kScreenSpaceOverlay);
    UI::RectTransform& rect = Rect(gameObject);
    // A pose the fit has to overwrite: an offset in z and a quarter turn about y.
    rect.SetLocalPosition(Vector3f(0, 0, 7));
    rect.SetLocalRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    CanvasOf(gameObject).SetScaleFactor(2.0f);
    // The size is the screen divided by the scale factor, 1024 / 2 by 768 / 2, and the local scale
    // of 2 brings it back to full screen pixels. The anchored position has the same numbers for
    // another reason: it is the middle of the 1024 x 768 screen.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(512, 384));
    EXPECT_EQ(rect.GetAnchoredPosition(), Vector2f(512, 384));
    EXPECT_EQ(rect.GetLocalScale(), Vector3f(2, 2, 1));
    EXPECT_EQ(rect.GetRotation(), Quaternionf::Identity());
    EXPECT_EQ(rect.GetLocalPosition().z, 0.0f);
    EXPECT_EQ(rect.GetAnchorMin(), Vector2f(0, 0));
    EXPECT_EQ(rect.GetAnchorMax(), Vector2f(0, 0));

    // The early hook fits it again to a new screen size.
    SizedScreen::s_Width = 800;
    CallPlayerLoopHook(kLoopHookCanvasUpdate);
    // Only the width changed: 800 / 2 = 400, while the height stays at 768 / 2 = 384.
    EXPECT_EQ(rect.GetSizeDelta(), Vector2f(400, 384));
}

TEST_F(CanvasTest, WakingFromDiskOrInstantiationFitsTheRootAndTellsTheSubtree)
{
    GameObject* gameObject = MakeCanvas("Overlay", UI::kScreenSpaceOverlay);
    MakeChild("Child", gameObject);
    // Each pair is an awake mode and whether that mode refits the root. The modes that do not fit
    // must leave the 1 x 1 size alone, yet all five must mark the canvas for a full rebuild.
    const std::pair<int32_t, bool> modes[] = {{0x1, true}, {0x4, true}, {0x2, false}, {0x8, false}, {0x10, false}};
    for (const auto& [mode, fits] : modes)
    {
        Rect(gameObject).SetSizeDelta(Vector2f(1, 1));
        // Flags and pending messages are dropped before each awake, so what is checked afterwards
        // comes from that call and not from the size change above or the previous round.
        CanvasOf(gameObject).ClearRenderDataFlags();
        Take();
        CanvasOf(gameObject).AwakeAfterLoad(mode);
        EXPECT_EQ(Rect(gameObject).GetSizeDelta() == Vector2f(1024, 768), fits) << mode;
        const std::vector<std::string> told = Take();
        // Asks for at least one message rather than an exact number, as a fit may change several
        // properties of the rectangle and report more than once.
        EXPECT_EQ(std::count(told.begin(), told.end(), "OnRectTransformDimensionsChange@Child") > 0, fits) << mode;
        EXPECT_EQ(CanvasOf(gameObject).GetRenderDataFlags(), Canvas::kRebuildAll) << mode;
    }
}

TEST_F(CanvasTest, ScaleFactorAndReferencePixelsAreKeptInRange)
{
    GameObject* gameObject = MakeCanvas("Overlay", UI::kScreenSpaceOverlay);
    Canvas& canvas = CanvasOf(gameObject);
    // The setter has a floor of 1e-4, which keeps the divisor used in the screen fit above zero.
    // NaN must not get through either, although it compares false with everything.
    canvas.SetScaleFactor(0.0f);
    EXPECT_EQ(canvas.GetScaleFactor(), 1e-4f);
    canvas.SetScaleFactor(NAN);
    EXPECT_EQ(canvas.GetScaleFactor(), 1e-4f);
    // The internal setter stores the zero unclamped, so CheckConsistency has something to repair.
    // Its floor is 0.001, ten times that of the public setter.
    canvas.SetScaleFactorInternal(0.0f);
    canvas.CheckConsistency();
    EXPECT_EQ(canvas.GetScaleFactor(), 0.001f);

    canvas.SetReferencePixelsPerUnit(-5.0f);
    EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 1e-4f);
    canvas.SetReferencePixelsPerUnit(64.0f);
    Take();
    // NaN is ignored here: the value stays 64 and no message is sent. The second round shows that
    // the first left nothing behind that would make a repeat count as a change.
    for (int i = 0; i < 2; ++i)
    {
        canvas.SetReferencePixelsPerUnit(NAN);
        EXPECT_EQ(canvas.GetReferencePixelsPerUnit(), 64.0f);
        EXPECT_TRUE(Take().empty());
    }
    // A real change from 64 to 32 tells the canvas's own object exactly once.
    canvas.SetReferencePixelsPerUnit(32.0f);
    EXPECT_EQ(Take(), (std::vector<std::string>{"OnRectTransformDimensionsChange@Overlay"}));
}

TEST_F(CanvasTest, SortingOrderAndLayerFollowTheSortingCanvas)
{
    GameObject* world = MakeCanvas("World", UI::kWorldSpace);
    Canvas& root = CanvasOf(world);
    // The order is kept in 16 signed bits, so 33000 wraps to 33000 - 65536 = -32536.
    root.SetSortingOrder(33000);
    EXPECT_EQ(root.GetSortingOrder(), -32536);
    root.SetSortingLayerID(77); // no such layer
    EXPECT_EQ(root.GetSortingLayerID(), 0);

    GameObject* overlay = MakeCanvas("Overlay", UI::kScreenSpaceOverlay);
    CanvasOf(overlay).SetSortingLayerID(0);
    EXPECT_EQ(CanvasOf(overlay).GetSortingLayerID(), 0);

    GameObject* nested = MakeCanvas("Nested", UI::kScreenSpaceOverlay, world);
    Canvas& inner = CanvasOf(nested);
    ASSERT_EQ(inner.GetParentCanvas(), &root);
    inner.SetSortingOrder(5);
    // Without its own sorting, a nested canvas answers with the root's order, so the 5 just set
    // does not show.
    EXPECT_EQ(inner.GetSortingOrder(), -32536);
    // The nested canvas was made as an overlay but reports the mode of its root.
    EXPECT_EQ(inner.GetRenderMode(), UI::kWorldSpace);
    // The nested canvas is not in the manager's list at this point, so the expected value is 2,
    // for World and Overlay.
    EXPECT_EQ(inner.GetRenderOrder(), static_cast<int32_t>(Manager().GetCanvases().size()));

    // Overriding sorting gives the nested canvas its own order and puts it into the manager's
    // list; turning it off again takes it out and leaves it under its parent.
    inner.SetOverrideSorting(true);
    inner.SetSortingOrder(5);
    EXPECT_EQ(inner.GetSortingOrder(), 5);
    EXPECT_EQ(root.GetSortingOrder(), -32536);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"World", "Overlay", "Nested"}));
    inner.SetOverrideSorting(false);
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"World", "Overlay"}));
    EXPECT_EQ(NestedNames(world), (std::vector<std::string>{"Nested"}));
}

TEST_F(CanvasTest, OverlayCanvasesKeepInsertionOrderUntilSorted)
{
    // All three start inactive, so the list order comes from activation and not from creation:
    // Second goes in before First.
    GameObject* first = MakeCanvas("First", UI::kScreenSpaceOverlay, nullptr, false);
    GameObject* second = MakeCanvas("Second", UI::kScreenSpaceOverlay, nullptr, false);
    GameObject* late = MakeCanvas("Late", UI::kScreenSpaceOverlay, nullptr, false);
    second->Activate();
    first->Activate();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Second", "First"}));
    // A lower order goes before the first that orders after it.
    CanvasOf(late).SetSortingOrder(-1);
    late->Activate();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Late", "Second", "First"}));
    Manager().SortCanvases();
    // First and Second both have order 0, so the full sort falls back to the instance id. The test
    // reads the ids instead of assuming that the earlier object has the lower one.
    const bool firstIDLower = CanvasOf(first).GetInstanceID() < CanvasOf(second).GetInstanceID();
    EXPECT_EQ(ListNames(), (firstIDLower ? std::vector<std::string>{"Late", "First", "Second"}
                                         : std::vector<std::string>{"Late", "Second", "First"}));
}

// The expected list has three groups: overlays by rising order (-3, 0, 3), camera canvases from
// the farthest plane to the nearest (50, then 10), then world-space canvases.
TEST_F(CanvasTest, SortingOrdersByModeThenDistanceOrOrderThenInstanceID)
{
    GameObject* cameraObject = MakeObject("Camera", {Camera::kClassID}, true, Transform::kClassID);
    Camera* camera = &Get<Camera>(cameraObject);
    struct Entry
    {
        const char* name;
        int32_t mode;
        float planeDistance;
        int32_t order;
        bool liveCamera;
    };
    // Entries are listed out of order on purpose. The two world canvases have orders -9 and 9 to
    // show that the value is ignored for them, and Dead has order 0 so that it must land between
    // Low and High.
    const Entry entries[] = {
        {"WorldB", UI::kWorldSpace, 100, -9, true},    {"Near", UI::kScreenSpaceCamera, 10, 0, true},
        {"Far", UI::kScreenSpaceCamera, 50, 0, true},  {"High", UI::kScreenSpaceOverlay, 100, 3, true},
        {"WorldA", UI::kWorldSpace, 100, 9, true},     {"Low", UI::kScreenSpaceOverlay, 100, -3, true},
        {"Dead", UI::kScreenSpaceCamera, 1, 0, false},
    };
    std::map<std::string, GameObject*> made;
    for (const Entry& e : entries)
    {
        GameObject* g = MakeCanvas(e.name, e.mode, nullptr, false);
        made[e.name] = g;
        Canvas& c = CanvasOf(g);
        // Distance, camera and order are set while the object is inactive, so the canvas is
        // complete when Activate() puts it in the list.
        c.SetPlaneDistanceInternal(e.planeDistance);
        c.SetCameraInternal(e.liveCamera ? camera : nullptr);
        c.SetSortingOrder(e.order);
        g->Activate();
    }
    Manager().SortCanvases();
    // A camera-mode canvas without a live camera sorts as an overlay.
    // World-space canvases go by instance id alone.
    const bool aFirst = CanvasOf(made["WorldA"]).GetInstanceID() < CanvasOf(made["WorldB"]).GetInstanceID();
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Low", "Dead", "High", "Far", "Near", aFirst ? "WorldA" : "WorldB",
                                                     aFirst ? "WorldB" : "WorldA"}));
}

TEST_F(CanvasTest, ACameraCanvasFollowsItsCameraUnlessTheCameraIsBelowIt)
{
    GameObject* cameraObject = MakeObject("Camera", {Camera::kClassID}, true, Transform::kClassID);
    Camera& camera = Get<Camera>(cameraObject);
    cameraObject->QueryTransform()->SetPosition(Vector3f(1, 2, 3));
    // A quarter turn about y, which takes the camera's forward axis from +z to +x. With a plane
    // distance of 10 the canvas belongs at (1, 2, 3) + 10 * (1, 0, 0) = (11, 2, 3).
    cameraObject->QueryTransform()->SetRotation(Quaternionf(0, 0.70710678f, 0, 0.70710678f));
    GameObject* gameObject = MakeCanvas("Camera canvas", UI::kScreenSpaceCamera, nullptr, false);
    CanvasOf(gameObject).SetCameraInternal(&camera);
    CanvasOf(gameObject).SetPlaneDistanceInternal(10);
    gameObject->Activate();
    ASSERT_EQ(CanvasOf(gameObject).GetRenderMode(), UI::kScreenSpaceCamera);

    CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    UI::RectTransform& rect = Rect(gameObject);
    // Ten ahead along the camera's forward, which is world +x.
    EXPECT_TRUE(SameVector(rect.GetPosition(), Vector3f(11, 2, 3)));
    // A quaternion and its negative are the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_TRUE(std::fabs(std::fabs(Dot(rect.GetRotation(), camera.GetGameObject().QueryTransform()->GetRotation())) -
                          1) < 1e-5f);
    const Rectf pixels = camera.GetPixelRect();
    EXPECT_TRUE(SameVector(rect.GetSizeDelta(), Vector2f(pixels.width, pixels.height)));
    // The view's height at the plane distance over the pixel height.
    const float unitsPerPixel = 2.0f * 10.0f * std::tan(camera.GetFov() * 0.5f * 3.14159265f / 180.0f) / pixels.height;
    EXPECT_TRUE(SameVector(rect.GetLocalScale(), Vector3f(unitsPerPixel, unitsPerPixel, unitsPerPixel), 1e-6f));

    // A camera below the canvas moves along with it, so placing the canvas ahead of that camera
    // would push both further on every frame. The hook therefore has to leave the canvas where it
    // is.
    cameraObject->QueryTransform()->SetParent(&rect, KeepWorldPose);
    rect.SetPosition(Vector3f(0, 0, 0));
    const Vector3f before = rect.GetPosition();
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    EXPECT_TRUE(SameVector(rect.GetPosition(), before));
}

// One chain, Top > Middle > Inner, is changed step by step, and each step starts from the state
// the previous one left.
TEST_F(CanvasTest, ParentCanvasesSkipInactiveAndDisabledOnes)
{
    GameObject* top = MakeCanvas("Top", UI::kWorldSpace);
    GameObject* middle = MakeCanvas("Middle", UI::kWorldSpace, top);
    GameObject* inner = MakeCanvas("Inner", UI::kWorldSpace, middle);
    EXPECT_EQ(CanvasOf(inner).GetParentCanvas(), &CanvasOf(middle));
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Top"}));
    EXPECT_EQ(NestedNames(middle), (std::vector<std::string>{"Inner"}));

    // Disabled: the inner canvas passes it by.
    CanvasOf(middle).SetEnabled(false);
    EXPECT_EQ(CanvasOf(inner).GetParentCanvas(), &CanvasOf(top));
    EXPECT_EQ(NestedNames(top), (std::vector<std::string>{"Inner"}));
    CanvasOf(middle).SetEnabled(true);
    EXPECT_EQ(CanvasOf(inner).GetParentCanvas(), &CanvasOf(middle));
    // Inner is gone from Top's list again, since enabling Middle takes it back.
    EXPECT_EQ(NestedNames(top), (std::vector<std::string>{"Middle"}));

    // Moved out: a root in the manager's list.
    inner->QueryTransform()->SetParent(nullptr, KeepWorldPose);
    EXPECT_EQ(CanvasOf(inner).GetParentCanvas(), nullptr);
    EXPECT_TRUE(NestedNames(middle).empty());
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Top", "Inner"}));

    // An inactive canvas's subtree is not searched through it.
    top->SetActive(false);
    // Middle is still enabled but sits below the inactive Top, so it does not turn into a root of
    // its own.
    EXPECT_EQ(ListNames(), (std::vector<std::string>{"Inner"}));
}

TEST_F(CanvasTest, InheritedAlphaMultipliesGroupsAndParentCanvases)
{
    GameObject* root = MakeCanvas("Root", UI::kWorldSpace);
    GameObject* group = MakeChild("Group", root, {CanvasGroup::kClassID});
    GameObject* nested = MakeCanvas("Nested", UI::kWorldSpace, group);
    Get<CanvasGroup>(group).SetAlpha(0.5f);
    struct Case
    {
        float rootGroupAlpha;
        bool ignoreParents;
        float nestedAlpha;
    };
    // The root's group is added by hand after the hierarchy exists, giving Root (group) > Group
    // (0.5) > Nested.
    CanvasGroup* rootGroup = static_cast<CanvasGroup*>(Object::Produce(CanvasGroup::kClassID));
    rootGroup->ResetToDefaults();
    root->AddComponentInternal(rootGroup);
    // Nested multiplies the groups above it: 0.5 * 0.5 = 0.25. When Group ignores its parents the
    // product stops there, leaving its own 0.5, and a root alpha of zero makes everything below it
    // zero.
    const Case cases[] = {{1.0f, false, 0.5f}, {0.5f, false, 0.25f}, {0.5f, true, 0.5f}, {0.0f, false, 0.0f}};
    for (const Case& c : cases)
    {
        rootGroup->SetAlphaInternal(c.rootGroupAlpha);
        Get<CanvasGroup>(group).SetFlagsInternal(true, true, c.ignoreParents);
        EXPECT_FLOAT_EQ(CanvasOf(nested).GetInheritedAlpha(), c.nestedAlpha);
        // The root sees its own group only; the 0.5 further down never works upwards.
        EXPECT_FLOAT_EQ(CanvasOf(root).GetInheritedAlpha(), c.rootGroupAlpha);
    }
}

TEST_F(CanvasTest, TheSortingBucketFollowsTheSizeDelta)
{
    GameObject* gameObject = MakeCanvas("World", UI::kWorldSpace);
    Canvas& canvas = CanvasOf(gameObject);
    Rect(gameObject).SetSizeDelta(Vector2f(300, 1234));
    // The share is taken of 1234, not of 300: half of it is 617. At 0 the result is not zero but a
    // tenth, 123.4 cut to 123.
    const std::pair<float, int32_t> cases[] = {{0.0f, 123}, {0.5f, 617}, {1.0f, 1234}};
    for (const auto& [normalized, size] : cases)
    {
        canvas.SetSortingBucketNormalizedSizeInternal(normalized);
        EXPECT_EQ(canvas.GetSortingBucketSize(), size);
    }
    // This object has a plain Transform and so no size delta to measure, which gives the fixed
    // size 120.
    GameObject* plain = MakeObject("Plain", {}, true, Transform::kClassID);
    Canvas* bare = static_cast<Canvas*>(Object::Produce(Canvas::kClassID));
    plain->AddComponentInternal(bare);
    EXPECT_EQ(bare->GetSortingBucketSize(), 120);
}

TEST_F(CanvasTest, TheFrameHooksRunInOrder)
{
    MakeCanvas("A", UI::kScreenSpaceOverlay);
    MakeCanvas("B", UI::kWorldSpace);
    UI::SetCanvasBatchUpdateFunction([](Canvas& canvas)
                                     { Steps().push_back("batch " + std::string(canvas.GetGameObject().GetName())); });
    // Drops the messages sent while the two canvases were made, so only those of the hook remain.
    Take();
    SizedScreen::s_Width = 500;
    CallPlayerLoopHook(kLoopHookCanvasUpdate);
    // Only the overlay is refitted to the new width and hears of it, twice; the world-space canvas
    // does not depend on the screen.
    EXPECT_EQ(Take(),
              (std::vector<std::string>{"OnRectTransformDimensionsChange@A", "OnRectTransformDimensionsChange@A"}));
    CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    // The first three stages must not batch anything. Batching belongs to the will-render stage,
    // which goes through the canvases in the manager's order.
    EXPECT_TRUE(Steps().empty());
    CallPlayerLoopHook(kLoopHookCanvasWillRender);
    EXPECT_EQ(Steps(), (std::vector<std::string>{"batch A", "batch B"}));
}

TEST_F(CanvasTest, ACameraRenderedOnItsOwnIsHandedTheCanvasesThroughThePerCameraList)
{
    GameObject* cameraObject = MakeObject("Camera", {Camera::kClassID}, true, Transform::kClassID);
    UI::SetCanvasCameraEmitFunction([](Camera& camera) { Steps().push_back("emit " + std::string(camera.GetName())); });
    // The list is invoked directly, so no real rendering is needed to reach the manager's
    // callback.
    GlobalCallbacks::Get().beforeStandaloneCameraRender.Invoke(Get<Camera>(cameraObject));
    EXPECT_EQ(Steps(), (std::vector<std::string>{"emit Camera"}));
    // TearDown resets the batch function but not this one, so the test has to do it.
    UI::SetCanvasCameraEmitFunction(nullptr);

    // A manager installs its callback and hooks and takes them off again.
    const CallbackArray<Camera&>& list = GlobalCallbacks::Get().beforeStandaloneCameraRender;
    const uint32_t registered = list.GetNumRegistered();
    {
        // The inner scope ends the second manager's life, which is what removes its callback
        // again.
        CanvasManager second;
        EXPECT_EQ(list.GetNumRegistered(), registered + 1);
    }
    EXPECT_EQ(list.GetNumRegistered(), registered);
    // Each loop stage has a single slot, so the end of the second manager leaves it empty although
    // the fixture's manager still exists. Hooks called after this point would not reach that
    // manager, so this check comes last.
    EXPECT_EQ(GetPlayerLoopHooks().slots[kLoopHookCanvasWillRender], nullptr);
}

TEST_F(CanvasTest, TheSerializedFormIsVersionTwo)
{
    Canvas& canvas = *static_cast<Canvas*>(Object::Produce(Canvas::kClassID));
    canvas.ResetToDefaults();
    const std::unique_ptr<TypeTree> tree = BuildObjectTree(canvas);
    EXPECT_EQ(tree->Root()->m_Version, 2);
    // The list fixes the names and types of the stored fields. Changing the transfer code of the
    // canvas means keeping this layout or raising the version.
    ExpectChildFields(tree->Root(), {{"m_GameObject", "PPtr<GameObject>"},
                                     {"m_Enabled", "UInt8"},
                                     {"m_RenderMode", "int"},
                                     {"m_Camera", "PPtr<Camera>"},
                                     {"m_PlaneDistance", "float"},
                                     {"m_PixelPerfect", "bool"},
                                     {"m_ReceivesEvents", "bool"},
                                     {"m_OverrideSorting", "bool"},
                                     {"m_OverridePixelPerfect", "bool"},
                                     {"m_SortingBucketNormalizedSize", "float"},
                                     {"m_SortingLayerID", "int"},
                                     {"m_SortingOrder", "SInt16"},
                                     {"m_TargetDisplay", "SInt8"}});
    // Masked, so other flag bits may be set without failing the test.
    EXPECT_EQ(FindChild(tree->Root(), "m_Camera")->m_MetaFlag & 0x800, 0x800);
    for (const char* name : {"m_SortingLayerID", "m_SortingOrder", "m_TargetDisplay"})
        EXPECT_EQ(FindChild(tree->Root(), name)->m_MetaFlag & 1, 1) << name;

    canvas.SetRenderModeInternal(UI::kScreenSpaceOverlay);
    canvas.SetPlaneDistanceInternal(25);
    // A negative order shows that the sign survives the 16-bit field.
    canvas.SetSortingOrder(-7);
    Canvas& copy = *static_cast<Canvas*>(Object::Produce(Canvas::kClassID));
    // Writing and reading must use the same swap flag, or the numbers would come back with their
    // bytes reversed.
    const StoredBytes stored = StoreObject(canvas, kTransferSwapEndianness);
    ReadObject(copy, stored, kTransferSwapEndianness);
    EXPECT_EQ(copy.GetOwnRenderMode(), UI::kScreenSpaceOverlay);
    EXPECT_EQ(copy.GetPlaneDistance(), 25.0f);
    EXPECT_EQ(copy.GetSortingOrder(), -7);
}
} // namespace

#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"

namespace
{
// Registers the material class on top of the camera, so only the tests that create materials pay
// for it.
class CanvasMaterialTest : public CanvasTest
{
protected:
    void RegisterMoreClasses() override
    {
        // The override replaces the parent's version, so Camera would stay unregistered without
        // this call.
        CanvasTest::RegisterMoreClasses();
        RegisterClassCallbacks(Material::kClassID, &Material::RegisterClass, nullptr, nullptr, nullptr);
    }
};

TEST_F(CanvasMaterialTest, TheDefaultMaterialsAreMadeOnceOnTheErrorShaderWithoutAShaderMap)
{
    struct Case
    {
        // The getters are static members, so a plain function pointer can hold them.
        Material* (*get)();
        const char* name;
    };
    const Case cases[] = {{&Canvas::GetDefaultCanvasMaterial, "Default UI Material"},
                          {&Canvas::GetETC1SupportedCanvasMaterial, "ETC1 Supported UI Material"}};
    for (const Case& c : cases)
    {
        Material* material = c.get();
        ASSERT_NE(material, nullptr) << c.name;
        EXPECT_STREQ(material->GetName(), c.name);
        EXPECT_EQ(material->GetHideFlags(), 61);
        EXPECT_EQ(material->GetShader(), Shader::GetErrorShader());
        // A second call must return the same object, not a new one with equal settings.
        EXPECT_EQ(c.get(), material);
    }
    EXPECT_NE(Canvas::GetDefaultCanvasMaterial(), Canvas::GetETC1SupportedCanvasMaterial());
    // One destroyed meanwhile is made again.
    DestroySingleObject(Canvas::GetDefaultCanvasMaterial());
    ASSERT_NE(Canvas::GetDefaultCanvasMaterial(), nullptr);
    // The new material is checked by name and not against the old pointer, since an allocator may
    // hand out the same address again.
    EXPECT_STREQ(Canvas::GetDefaultCanvasMaterial()->GetName(), "Default UI Material");
}
} // namespace
