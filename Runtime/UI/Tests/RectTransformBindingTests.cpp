#include "Platform/ScriptRuntime/Runtime.h"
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

template <class F> F* Binding(const std::string& member)
{
    F* function = reinterpret_cast<F*>(
        srt::ResolveInternalCallRaw(("KavelEngine.RectTransform::" + member).c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << member;
    return function;
}

// The pairs, as the scripting API resolves them.
struct PairBinding
{
    const char* name;
    GetPair* get;
    SetPair* set;
    const Vector2f& (RectTransform::*stored)() const;
};

std::vector<PairBinding> PairBindings()
{
    const std::pair<const char*, const Vector2f& (RectTransform::*)() const> pairs[] = {
        {"anchorMin", &RectTransform::GetAnchorMin},         {"anchorMax", &RectTransform::GetAnchorMax},
        {"anchoredPosition", &RectTransform::GetAnchoredPosition}, {"sizeDelta", &RectTransform::GetSizeDelta},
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
    std::map<std::string, const std::type_info*> registered;
    for (const BindingRegistration& r : GetBindingRegistrations())
    {
        EXPECT_TRUE(registered.emplace(r.name, r.signature).second) << r.name;
    }
    std::map<std::string, const std::type_info*> expected = {
        {"KavelEngine.RectTransform::INTERNAL_get_rect", &typeid(GetRect)}};
    for (const char* name : {"anchorMin", "anchorMax", "anchoredPosition", "sizeDelta", "pivot"})
    {
        expected[std::string("KavelEngine.RectTransform::INTERNAL_get_") + name] = &typeid(GetPair);
        expected[std::string("KavelEngine.RectTransform::INTERNAL_set_") + name] = &typeid(SetPair);
    }
    ASSERT_EQ(registered.size(), expected.size());
    for (const auto& [name, type] : expected)
    {
        ASSERT_EQ(registered.count(name), 1u) << name;
        EXPECT_TRUE(*registered[name] == *type) << name;
    }
}

TEST_F(RectTransformBindings, AccessorsReadTheStoredPairsAndSetThroughTheSetters)
{
    GameObject* parent = MakeObject("Parent");
    Rect(parent).SetSizeDelta(Vector2f(200, 100));
    GameObject* child = MakeChild("Child", parent);
    RectTransform& r = Rect(child);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&r);
    ASSERT_NE(wrapper, nullptr);
    const std::vector<PairBinding> bindings = PairBindings();
    float next = 3;
    for (const PairBinding& b : bindings)
    {
        const Vector2f value(next * 0.1f, next * 0.2f);
        next += 1;
        b.set(wrapper, &value);
        EXPECT_EQ((r.*b.stored)(), value) << b.name;
        Vector2f read(-1, -1);
        b.get(wrapper, &read);
        EXPECT_EQ(read, value) << b.name;
        // The change was laid out: the local position sits at the new pivot.
        const Rectf inParent = r.GetRectInParentSpace();
        EXPECT_TRUE(SameVector(r.GetLocalPosition(), Vector3f(inParent.x + inParent.width * r.GetPivot().x,
                                                              inParent.y + inParent.height * r.GetPivot().y, 0)))
            << b.name;
    }

    // The rectangle is computed on the first read.
    RectTransform& fresh = *static_cast<RectTransform*>(Object::Produce(RectTransform::kClassID));
    fresh.ResetToDefaults();
    Rectf rect(1, 1, 1, 1);
    Binding<GetRect>("INTERNAL_get_rect(KavelEngine.Rect&)")(GetOrCreateScriptingWrapper(&fresh), &rect);
    EXPECT_TRUE(SameRect(rect, Rectf(-50, -50, 100, 100)));
}

TEST_F(RectTransformBindings, AMissingReceiverRaisesTheEmptyNullException)
{
    GameObject* doomed = MakeObject("Doomed");
    ScriptingObjectPtr destroyed = GetOrCreateScriptingWrapper(&Rect(doomed));
    DestroyObjectByInstanceID(Rect(doomed).GetInstanceID());
    GetRect* getRect = Binding<GetRect>("INTERNAL_get_rect(KavelEngine.Rect&)");
    for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), destroyed})
    {
        Rectf rect;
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
    ScriptCalls().clear();
    Rect(gameObject).AwakeAfterLoad(0);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendReapplyDrivenProperties Driven"}));
    ScriptCalls().clear();
    Rect(gameObject).Deactivate(kWillDestroySingleComponentDeactivate);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendReapplyDrivenProperties Driven"}));
}

class HookTestScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

class CanvasScriptHooks : public UIScriptTest
{
protected:
    void RegisterMoreClasses() override
    {
        UIScriptTest::RegisterMoreClasses();
        RegisterClassCallbacks(UI::Canvas::kClassID, &UI::Canvas::RegisterClass, &UI::Canvas::InitializeClass,
                               nullptr, &UI::Canvas::CleanupClass);
    }
};

TEST_F(CanvasScriptHooks, TheWillRenderStepRunsTheScriptsThenEveryBatchUpdate)
{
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
    UI::SetCanvasBatchUpdateFunction([](UI::Canvas& canvas)
                                     { ScriptCalls().push_back("batch " + std::string(canvas.GetName())); });
    ScriptCalls().clear();
    // The fitting and the camera steps call no scripts.
    CallPlayerLoopHook(kLoopHookCanvasUpdate);
    CallPlayerLoopHook(kLoopHookCanvasUpdateAfterLateUpdate);
    CallPlayerLoopHook(kLoopHookCanvasCameraPlacement);
    EXPECT_TRUE(ScriptCalls().empty());
    CallPlayerLoopHook(kLoopHookCanvasWillRender);
    EXPECT_EQ(ScriptCalls(), (std::vector<std::string>{"SendWillRenderCanvases", "batch First", "batch Second"}));
    UI::SetCanvasBatchUpdateFunction(nullptr);
    ReleaseScreenManager();
    SetScreenManagerFactory(nullptr);
}
} // namespace
