#include "Runtime/Scripting/RegisterBindings.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Runtime/UI/Tests/UIScriptTestSupport.h"

#include <map>
#include <string>
#include <typeinfo>

using namespace ui_test;
using UI::CanvasRenderer;

namespace
{
using Getter = int32_t(ScriptingObjectPtr);
using Setter = void(ScriptingObjectPtr, int32_t);
using BoolGetter = bool(ScriptingObjectPtr);
using BoolSetter = void(ScriptingObjectPtr, bool);
using FloatGetter = float(ScriptingObjectPtr);
using FloatSetter = void(ScriptingObjectPtr, float);
using ObjectGetter = ScriptingObjectPtr(ScriptingObjectPtr);
using StaticObjectGetter = ScriptingObjectPtr();
using Action = void(ScriptingObjectPtr);
using ObjectArgument = void(ScriptingObjectPtr, ScriptingObjectPtr);
using MaterialAt = void(ScriptingObjectPtr, ScriptingObjectPtr, int32_t);
using SetColor = void(ScriptingObjectPtr, const ColorRGBA*);
using GetColor = void(ScriptingObjectPtr, ColorRGBA*);
using SetRect = void(ScriptingObjectPtr, const Rectf*);

template <class F> F* Resolve(const std::string& name)
{
    F* function = reinterpret_cast<F*>(srt::ResolveInternalCallRaw(name.c_str(), &typeid(F)));
    EXPECT_NE(function, nullptr) << name;
    return function;
}

const std::map<std::string, const std::type_info*>& ExpectedBindings()
{
    static const std::map<std::string, const std::type_info*> expected = {
        {"KavelEngine.Canvas::get_renderMode", &typeid(Getter)},
        {"KavelEngine.Canvas::get_isRootCanvas", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::get_worldCamera", &typeid(ObjectGetter)},
        {"KavelEngine.Canvas::get_scaleFactor", &typeid(FloatGetter)},
        {"KavelEngine.Canvas::set_scaleFactor", &typeid(FloatSetter)},
        {"KavelEngine.Canvas::get_referencePixelsPerUnit", &typeid(FloatGetter)},
        {"KavelEngine.Canvas::set_referencePixelsPerUnit", &typeid(FloatSetter)},
        {"KavelEngine.Canvas::get_pixelPerfect", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::get_renderOrder", &typeid(Getter)},
        {"KavelEngine.Canvas::get_overrideSorting", &typeid(BoolGetter)},
        {"KavelEngine.Canvas::set_overrideSorting", &typeid(BoolSetter)},
        {"KavelEngine.Canvas::get_sortingOrder", &typeid(Getter)},
        {"KavelEngine.Canvas::set_sortingOrder", &typeid(Setter)},
        {"KavelEngine.Canvas::get_sortingLayerID", &typeid(Getter)},
        {"KavelEngine.Canvas::set_sortingLayerID", &typeid(Setter)},
        {"KavelEngine.Canvas::get_rootCanvas", &typeid(ObjectGetter)},
        {"KavelEngine.Canvas::GetDefaultCanvasMaterial", &typeid(StaticObjectGetter)},
        {"KavelEngine.Canvas::GetETC1SupportedCanvasMaterial", &typeid(StaticObjectGetter)},
        {"KavelEngine.CanvasGroup::get_alpha", &typeid(FloatGetter)},
        {"KavelEngine.CanvasGroup::set_alpha", &typeid(FloatSetter)},
        {"KavelEngine.CanvasGroup::get_interactable", &typeid(BoolGetter)},
        {"KavelEngine.CanvasGroup::get_blocksRaycasts", &typeid(BoolGetter)},
        {"KavelEngine.CanvasGroup::get_ignoreParentGroups", &typeid(BoolGetter)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor", &typeid(SetColor)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor", &typeid(GetColor)},
        {"KavelEngine.CanvasRenderer::INTERNAL_CALL_EnableRectClipping", &typeid(SetRect)},
        {"KavelEngine.CanvasRenderer::DisableRectClipping", &typeid(Action)},
        {"KavelEngine.CanvasRenderer::set_hasPopInstruction", &typeid(BoolSetter)},
        {"KavelEngine.CanvasRenderer::get_materialCount", &typeid(Getter)},
        {"KavelEngine.CanvasRenderer::set_materialCount", &typeid(Setter)},
        {"KavelEngine.CanvasRenderer::SetMaterial", &typeid(MaterialAt)},
        {"KavelEngine.CanvasRenderer::set_popMaterialCount", &typeid(Setter)},
        {"KavelEngine.CanvasRenderer::SetPopMaterial", &typeid(MaterialAt)},
        {"KavelEngine.CanvasRenderer::SetTexture", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::SetAlphaTexture", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::SetMesh", &typeid(ObjectArgument)},
        {"KavelEngine.CanvasRenderer::Clear", &typeid(Action)},
        {"KavelEngine.CanvasRenderer::get_cull", &typeid(BoolGetter)},
        {"KavelEngine.CanvasRenderer::set_cull", &typeid(BoolSetter)},
        {"KavelEngine.CanvasRenderer::get_absoluteDepth", &typeid(Getter)},
        {"KavelEngine.CanvasRenderer::get_hasMoved", &typeid(BoolGetter)},
    };
    return expected;
}

class CanvasBindings : public UIScriptTest
{
};

TEST_F(CanvasBindings, EveryNameIsRegisteredOnceWithItsType)
{
    std::map<std::string, const std::type_info*> registered;
    for (const BindingRegistration& r : GetBindingRegistrations())
    {
        const std::string name = r.name;
        for (const char* prefix : {"KavelEngine.Canvas::", "KavelEngine.CanvasGroup::", "KavelEngine.CanvasRenderer::"})
            if (name.rfind(prefix, 0) == 0)
                EXPECT_TRUE(registered.emplace(name, r.signature).second) << name;
    }
    const auto& expected = ExpectedBindings();
    EXPECT_EQ(registered.size(), expected.size());
    for (const auto& [name, type] : expected)
    {
        ASSERT_EQ(registered.count(name), 1u) << name;
        EXPECT_TRUE(*registered[name] == *type) << name;
    }
}

TEST_F(CanvasBindings, RendererCallsReachTheRendererAndAMissingOneRaises)
{
    GameObject* root = MakeObject("root", {UI::Canvas::kClassID});
    GameObject* child = MakeChild("graphic", root, {CanvasRenderer::kClassID});
    CanvasRenderer& renderer = Get<CanvasRenderer>(child);
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&renderer);
    ASSERT_NE(wrapper, nullptr);

    const ColorRGBA red(1, 0, 0, 0.5f);
    Resolve<SetColor>("KavelEngine.CanvasRenderer::INTERNAL_CALL_SetColor")(wrapper, &red);
    ColorRGBA read(0, 0, 0, 0);
    Resolve<GetColor>("KavelEngine.CanvasRenderer::INTERNAL_CALL_GetColor")(wrapper, &read);
    EXPECT_EQ(read, red);
    Resolve<Setter>("KavelEngine.CanvasRenderer::set_materialCount")(wrapper, 3);
    EXPECT_EQ(Resolve<Getter>("KavelEngine.CanvasRenderer::get_materialCount")(wrapper), 3);
    Resolve<Setter>("KavelEngine.CanvasRenderer::set_materialCount")(wrapper, -1);
    EXPECT_EQ(renderer.GetMaterialCount(), 0);
    EXPECT_EQ(Resolve<Getter>("KavelEngine.CanvasRenderer::get_absoluteDepth")(wrapper), -1);
    // A null mesh is passed on: the renderer clears its mesh and has moved.
    Resolve<ObjectArgument>("KavelEngine.CanvasRenderer::SetMesh")(wrapper, nullptr);
    EXPECT_TRUE(Resolve<BoolGetter>("KavelEngine.CanvasRenderer::get_hasMoved")(wrapper));

    DestroyObjectByInstanceID(renderer.GetInstanceID());
    for (ScriptingObjectPtr receiver : {ScriptingObjectPtr(nullptr), wrapper})
    {
        EXPECT_EQ(RaiseText([&] { Resolve<Action>("KavelEngine.CanvasRenderer::Clear")(receiver); }),
                  "NullReferenceException:");
        EXPECT_EQ(RaiseText([&] { Resolve<Getter>("KavelEngine.CanvasRenderer::get_materialCount")(receiver); }),
                  "NullReferenceException:");
        EXPECT_EQ(RaiseText([&] { Resolve<FloatGetter>("KavelEngine.CanvasGroup::get_alpha")(receiver); }),
                  "NullReferenceException:");
        EXPECT_EQ(RaiseText([&] { Resolve<Getter>("KavelEngine.Canvas::get_sortingOrder")(receiver); }),
                  "NullReferenceException:");
    }
}

TEST_F(CanvasBindings, CanvasSortingOrderKeepsSixteenBits)
{
    GameObject* root = MakeObject("root", {UI::Canvas::kClassID});
    ScriptingObjectPtr wrapper = GetOrCreateScriptingWrapper(&Get<UI::Canvas>(root));
    ASSERT_NE(wrapper, nullptr);
    Resolve<Setter>("KavelEngine.Canvas::set_sortingOrder")(wrapper, 65543);
    EXPECT_EQ(Resolve<Getter>("KavelEngine.Canvas::get_sortingOrder")(wrapper), 7);
    EXPECT_TRUE(Resolve<BoolGetter>("KavelEngine.Canvas::get_isRootCanvas")(wrapper));
    EXPECT_EQ(Resolve<ObjectGetter>("KavelEngine.Canvas::get_rootCanvas")(wrapper), wrapper);
}
} // namespace
