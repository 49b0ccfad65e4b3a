/*
 * Checks the native functions behind the scripting API of RectTransform, the player loop steps
 * that drive canvases, and the screen point and pixel snapping helpers. Bindings are looked up by
 * name and function type, called with a script wrapper, and their effect is read back from the
 * native object. Calls into scripts land in one list, ScriptCalls(), which the tests clear before
 * the step they measure. The screen manager, its factory and the batch update function are global,
 * so the code that installs them also takes them out again.
 */
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Player/PlayerLoopHooks.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/Tests/UIScriptTestSupport.h"

#include <map>
#include <typeinfo>

using namespace ui_test;
using UI::RectTransform;

namespace
{
using GetPair = void(ScriptingObjectPtr, Vector2f*);
using SetPair = void(ScriptingObjectPtr, const Vector2f*);
using GetRect = void(ScriptingObjectPtr, Rectf*);

// F must be the exact function type of the binding: its type_info goes into the lookup, and the
// cast back from the raw pointer relies on it. A failed lookup is only a non-fatal expectation, so
// the caller still receives null.
template <class F> F* Binding(const std::string& member)
{
    // The joined name is a temporary that lives until the end of this statement, long enough for
    // the lookup.
    F* function =
        reinterpret_cast<F*>(srt::ResolveInternalCallRaw(("KavelEngine.RectTransform::" + member).c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << member;
    return function;
}

// The pairs, as the scripting API resolves them.
struct PairBinding
{
    const char* name;
    GetPair* get;
    SetPair* set;
    // Reads the native value directly, so a setter can be checked without trusting the matching
    // script getter.
    const Vector2f& (RectTransform::*stored)() const;
};

// Resolves a getter and a setter for each pair. The names carry a parameter list, as in
// "INTERNAL_get_pivot(KavelEngine.Vector2&)", while the registered names end before the
// parenthesis, so these lookups also show that the longer form resolves.
std::vector<PairBinding> PairBindings()
{
    const std::pair<const char*, const Vector2f& (RectTransform::*)() const> pairs[] = {
        {"anchorMin", &RectTransform::GetAnchorMin},
        {"anchorMax", &RectTransform::GetAnchorMax},
        {"anchoredPosition", &RectTransform::GetAnchoredPosition},
        {"sizeDelta", &RectTransform::GetSizeDelta},
        {"pivot", &RectTransform::GetPivot}};
    std::vector<PairBinding> result;
    for (const auto& [name, stored] : pairs)
        result.push_back({name, Binding<GetPair>(std::string("INTERNAL_get_") + name + "(KavelEngine.Vector2&)"),
                          Binding<SetPair>(std::string("INTERNAL_set_") + name + "(KavelEngine.Vector2&)"), stored});
    return result;
}

class RectTransformBindings : public UIScriptTest
{
};

TEST_F(RectTransformBindings, TheElevenNamesAreRegisteredOnceWithTheirTypes)
{
    // Keyed by name, so a second registration of the same name makes emplace report false and
    // fails the test.
    std::map<std::string, const std::type_info*> registered;
    for (const BindingRegistration& r : GetBindingRegistrations())
        if (std::string(r.name).rfind("KavelEngine.RectTransform::", 0) == 0)
            EXPECT_TRUE(registered.emplace(r.name, r.signature).second) << r.name;
    // One entry here plus a getter and a setter for five names makes the eleven.
    std::map<std::string, const std::type_info*> expected = {
        {"KavelEngine.RectTransform::INTERNAL_get_rect", &typeid(GetRect)}};
    for (const char* name : {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"})
    {
        expected[std::string("KavelEngine.RectTransform::INTERNAL_get_") + name] = &typeid(GetPair);
        expected[std::string("KavelEngine.RectTransform::INTERNAL_set_") + name] = &typeid(SetPair);
    }
    // Comparing the sizes catches a registered name that is not expected; the loop below only
    // finds missing ones.
    ASSERT_EQ(registered.size(), expected.size());
    for (const auto& [name, type] : expected)
    {
        // Has to stop the test on failure: registered[name] below would insert a null pointer for
        // a missing name and then dereference it.
        ASSERT_EQ(registered.count(name), 1u) << name;
        // Compares the type_info objects and not their addresses, since C++ does not promise a
        // single address per type.
        EXPECT_TRUE(*registered[name] == *type) << name;
    }
}

TEST_F(RectTransformBindings, AccessorsReadTheStoredPairsAndSetThroughTheSetters)
{
    // The parent's size differs from the child's, and the child is not reset between pairs, so
    // each round lays out on top of the values set before it.
    GameObject* parent = MakeObject("Parent");
    Rect(parent).SetSizeDelta(Vector2f(200, 100));
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&r);
    ASSERT_NE(wrapper, nullptr);
    const std::vector<PairBinding> bindings = PairBindings();
    // Grows by one per pair, so each property gets its own value: (0.3, 0.6) for anchorMin, (0.4,
    // 0.8) for anchorMax, up to (0.7, 1.4) for pivot. A binding wired to the wrong property would
    // show.
    float next = 3;
    for (const PairBinding& b : bindings)
    {
        const Vector2f value(next * 0.1f, next * 0.2f);
        next += 1;
        b.set(wrapper, &value);
        EXPECT_EQ((r.*b.stored)(), value) << b.name;
        // No value written in this loop is negative, so a getter that leaves its output alone
        // cannot pass.
        Vector2f read(-1, -1);
        b.get(wrapper, &read);
        EXPECT_EQ(read, value) << b.name;
        // The change was laid out: the local position sits at the new pivot.
        const Rectf inParent = r.GetRectInParentSpace();
        // The pivot is a fraction of the size counted from the rectangle's corner, and it may lie
        // outside 0 to 1, as the last round's 1.4 does.
        EXPECT_TRUE(SameVector(r.GetLocalPosition(), Vector3f(inParent.x + inParent.width * r.GetPivot().x,
                                                              inParent.y + inParent.height * r.GetPivot().y, 0)))
            << b.name;
    }

    // The rectangle is computed on the first read.
    RectTransform& fresh = *static_cast<RectTransform*>(Object::Produce(RectTransform::kClassID));
    // This one sits on no game object. The defaults of size 100 x 100 and pivot 0.5 put the corner
    // at -0.5 * 100 = -50 on both axes.
    fresh.ResetToDefaults();
    Rectf rect(1, 1, 1, 1);
    Binding<GetRect>("INTERNAL_get_rect(KavelEngine.Rect&)")(GetOrCreateScriptingWrapper(&fresh), &rect);
    EXPECT_TRUE(SameRect(rect, Rectf(-50, -50, 100, 100)));
}

TEST_F(RectTransformBindings, AMissingReceiverRaisesTheEmptyNullException)
{
    GameObject* doomed = MakeObject("Doomed");
    // The wrapper must be taken while the component still exists; it then outlives the native
    // object and stands for a destroyed receiver.
    ScriptingObjectPtr destroyed = GetOrCreateScriptingWrapper(&Rect(doomed));
    DestroyObjectByInstanceID(Rect(doomed).GetInstanceID());
    GetRect* getRect = Binding<GetRect>("INTERNAL_get_rect(KavelEngine.Rect&)");
    // A null reference and a wrapper whose native object is gone have to fail in the same way in
    // all eleven functions.
    for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), destroyed})
    {
        Rectf rect;
        // Nothing follows the colon, which means the exception carries no message.
        EXPECT_EQ(RaiseText([&] { getRect(receiver, &rect); }), "NullReferenceException:");
        for (const PairBinding& b : PairBindings())
        {
            Vector2f value(0, 0);
            EXPECT_EQ(RaiseText([&] { b.get(receiver, &value); }), "NullReferenceException:") << b.name;
            EXPECT_EQ(RaiseText([&] { b.set(receiver, &value); }), "NullReferenceException:") << b.name;
        }
    }
}

TEST_F(RectTransformBindings, WakingAndRemovalReapplyDrivenPropertiesThroughTheScripts)
{
    GameObject* gameObject = MakeObject("Driven");
    // Creating the object may already have recorded calls; only those of the wake-up should count.
    ScriptCalls().clear();
    Rect(gameObject).AwakeAfterLoad(0);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendReapplyDrivenProperties Driven"}));
    ScriptCalls().clear();
    // Removing just this component, while its game object stays, has to notify the scripts as
    // waking does.
    Rect(gameObject).Deactivate(kWillDestroySingleComponentDeactivate);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendReapplyDrivenProperties Driven"}));
}

// Gives the tests a fixed 640 x 480 screen, so they do not depend on a real display.
class HookTestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

class CanvasScriptHooks : public UIScriptTest
{
};

TEST_F(CanvasScriptHooks, TheWillRenderStepRunsTheScriptsThenEveryBatchUpdate)
{
    // The factory has to be in place before InitScreenManager, which the canvases created below
    // rely on for a screen size.
    SetScreenManagerFactory([]() -> ScreenManager* { return new HookTestScreen; });
    InitScreenManager();
    for (const char* name : {"First", "Second"})
    {
        GameObject* gameObject = MakeObject(name);
        UI::Canvas* canvas = static_cast<UI::Canvas*>(Object::Produce(UI::Canvas::kClassID));
        canvas->ResetToDefaults();
        canvas->SetRenderModeInternal(UI::kScreenSpaceOverlay);
        gameObject->AddComponentInternal(canvas);
        canvas->AwakeAfterLoad(kAddedComponentAwakeMode);
    }
    // Records into the same list as the script calls, so one comparison proves both the calls and
    // their order across the two.
    UI::SetCanvasBatchUpdateFunction([](UI::Canvas& canvas)
                                     { ScriptCalls().push_back("batch " + std::string(canvas.GetName())); });
    ScriptCalls().clear();
    // The fitting and the camera steps call no scripts.
    CallPlayerLoopHook(kLoopHookCanvasUpdate);
    CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    EXPECT_TRUE(ScriptCalls().empty());
    CallPlayerLoopHook(kLoopHookCanvasWillRender);
    // The scripts run before any batch is built, so changes a handler makes can still enter this
    // frame's batches. The canvases follow in the order in which they were created.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendWillRenderCanvases", "batch First", "batch Second"}));

    // A handler that throws: the engine reports the exception and still
    // builds every canvas.
    ScriptCalls().clear();
    WillRenderRaises() = true;
    // Starts after the first, successful run, so the line count below covers only the run that
    // throws.
    LogCapture log;
    CallPlayerLoopHook(kLoopHookCanvasWillRender);
    WillRenderRaises() = false;
    // Reported once (with an empty text: this image has no stack trace
    // utility to extract it with).
    EXPECT_EQ(log.lines().size(), 1u);
    // The list equals that of the run without an exception: a throwing handler may not cost any
    // canvas its batch update.
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendWillRenderCanvases", "batch First", "batch Second"}));
    // Clears the global state in reverse: the screen manager is released while its factory is
    // still set, and only then is the factory dropped.
    UI::SetCanvasBatchUpdateFunction(nullptr);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
} // namespace

#include "Runtime/Camera/Camera.h"
#include "Runtime/UI/RectTransformUtility.h"

namespace
{
// Brackets the base fixture with the fake screen: it is installed before the base set-up and
// removed after the base tear-down, so objects of the test can ask for the screen during their
// whole life.
class RectTransformUtilityTest : public UITest
{
protected:
    void SetUp() override
    {
        SetScreenManagerFactory([]() -> ScreenManager* { return new HookTestScreen; });
        InitScreenManager();
        UITest::SetUp();
    }
    void TearDown() override
    {
        UITest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
    void RegisterMoreClasses() override
    {
        // The camera test needs this class to be registered before it can create a game object
        // with a Camera on it.
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
    }
    // A root canvas of the mode with the scale factor.
    UI::Canvas& MakeCanvas(int32_t mode, float scale)
    {
        GameObject* gameObject = MakeObject("Canvas");
        auto* canvas = static_cast<UI::Canvas*>(Object::Produce(UI::Canvas::kClassID));
        canvas->ResetToDefaults();
        canvas->SetRenderModeInternal(mode);
        gameObject->AddComponentInternal(canvas);
        canvas->AwakeAfterLoad(kAddedComponentAwakeMode);
        canvas->SetScaleFactor(scale);
        return *canvas;
    }
};

TEST_F(RectTransformUtilityTest, ScreenPointsInsideARectangleWithoutACamera)
{
    // Corners (0, 0) to (100, 100) on the screen.
    GameObject* gameObject = MakeObject("Rect");
    Rect(gameObject).SetAnchoredPosition(Vector2f(50, 50));
    // Points on an edge count as inside: (0, 0) and (100, 50) hit, while (50, -1) and (-0.5, 99)
    // miss although they are at most one unit away.
    const std::pair<Vector2f, bool> cases[] = {{{50, 50}, true},   {{100, 50}, true}, {{0, 0}, true},
                                               {{150, 50}, false}, {{50, -1}, false}, {{-0.5f, 99}, false}};
    for (const auto& [point, inside] : cases)
        EXPECT_EQ(UI::RectangleContainsScreenPoint(&Rect(gameObject), point, nullptr), inside)
            << point.x << ", " << point.y;
    // A null rectangle is a plain miss, not an error.
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(nullptr, Vector2f(50, 50), nullptr));
}

TEST_F(RectTransformUtilityTest, ScreenPointsThroughACameraHitTheRectanglesTriangles)
{
    // The camera gets an ordinary Transform, not a RectTransform, and stays at its default pose.
    GameObject* cameraObject = MakeObject("Camera", {Camera::kClassID}, true, Transform::kClassID);
    Camera& camera = Get<Camera>(cameraObject);
    GameObject* ahead = MakeObject("Ahead");
    Rect(ahead).SetPosition(Vector3f(0, 0, 10));
    // With the default centred pivot the rectangle spans -1 to 1 on both axes around the view
    // axis, ten units ahead.
    Rect(ahead).SetSizeDelta(Vector2f(2, 2));
    // The points are derived from the camera's own pixel rectangle, so they hold for whatever
    // viewport it reports.
    const Rectf pixels = camera.GetPixelRect();
    const Vector2f centre(pixels.x + pixels.width * 0.5f, pixels.y + pixels.height * 0.5f);
    EXPECT_TRUE(UI::RectangleContainsScreenPoint(&Rect(ahead), centre, &camera));
    // The ray near the viewport's corner diverges from the view axis and passes beside the small
    // rectangle.
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&Rect(ahead), Vector2f(pixels.x + 1, pixels.y + 1), &camera));
    // Behind the camera: no hit at a negative distance.
    Rect(ahead).SetPosition(Vector3f(0, 0, -10));
    EXPECT_FALSE(UI::RectangleContainsScreenPoint(&Rect(ahead), centre, &camera));
}

TEST_F(RectTransformUtilityTest, PixelAdjustmentSnapsToTheCanvasGrid)
{
    UI::Canvas& overlay = MakeCanvas(UI::kScreenSpaceOverlay, 2.0f);
    UI::RectTransform& space = Rect(overlay.GetGameObjectPtr());
    // The canvas rectangle's corner is on whole units: 10.3 goes to the nearest half unit.
    const Vector2f snapped = UI::PixelAdjustPoint(Vector2f(10.3f, -4.2f), &space, &overlay);
    EXPECT_NEAR(snapped.x, 10.5f, 1e-4f);
    EXPECT_NEAR(snapped.y, -4.0f, 1e-4f);

    // A world space canvas has no pixel grid to snap to, so the point comes back unchanged even at
    // the same scale. A null transform has the same effect.
    UI::Canvas& world = MakeCanvas(UI::kWorldSpace, 2.0f);
    EXPECT_EQ(UI::PixelAdjustPoint(Vector2f(10.3f, 1), &space, &world), Vector2f(10.3f, 1));
    EXPECT_EQ(UI::PixelAdjustPoint(Vector2f(10.3f, 1), nullptr, &overlay), Vector2f(10.3f, 1));

    GameObject* child = MakeChild("Child", overlay.GetGameObjectPtr());
    Rect(child).SetSizeDelta(Vector2f(10.3f, 20.2f));
    const Rectf plain = Rect(child).GetRect();
    const Rectf none = UI::PixelAdjustRect(&Rect(child), nullptr);
    // Without a canvas the rectangle is returned as it is; without a rectangle the result is all
    // zero.
    EXPECT_TRUE(SameRect(none, plain));
    EXPECT_TRUE(SameRect(UI::PixelAdjustRect(nullptr, &overlay), Rectf(0, 0, 0, 0)));
    // The plain left edge is at -10.3 / 2 = -5.15, and doubled that is -10.3, which is no whole
    // number. So the check below fails unless an adjustment really took place.
    const Rectf adjusted = UI::PixelAdjustRect(&Rect(child), &overlay);
    // Edges on half units.
    for (float edge : {adjusted.x, adjusted.y, adjusted.x + adjusted.width, adjusted.y + adjusted.height})
        EXPECT_NEAR(edge * 2, std::round(edge * 2), 1e-3f) << edge;
}
} // namespace
