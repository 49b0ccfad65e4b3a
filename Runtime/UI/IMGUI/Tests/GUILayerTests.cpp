/*
 * Exercises the drawing order and hit tests of a GUI layer, the geometry of a texture element and
 * the script bindings of both. The fixture provides a fake graphics device, a 640 by 480 screen
 * and a game object carrying a camera and a layer. Elements with fixed rectangles append a line to
 * a shared log when drawn, and tests compare that log to see what was drawn and in which order.
 * Hit tests answer from a registry that a render brings up to date, so a test renders before it
 * expects a hit. The binding tests also start the script runtime, with small classes in place of
 * the script side's wrappers.
 */
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Registration.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Tests/FakeThreadableDevice.h"
#include "Runtime/Objects/Behaviour.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/TagManager.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/IMGUI/GUIElement.h"
#include "Runtime/UI/IMGUI/GUILayer.h"
#include "Runtime/UI/IMGUI/GUILayerBindings.h"
#include "Runtime/UI/IMGUI/GUIDrawing.h"
#include "Runtime/UI/IMGUI/GUITexture.h"
#include "Runtime/Textures/Texture/Texture2D.h"
#include "Runtime/UI/IMGUI/Tests/IMGUITestImage.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace gui_layer_test
{
// Stand-ins for the script side's layer and element wrappers.
struct GUILayerObject : srt::Object
{
    KV_CLASS(GUILayerObject);
    srt::IntPtr m_CachedPtr;
};
struct GUIElementObject : srt::Object
{
    KV_CLASS(GUIElementObject);
    srt::IntPtr m_CachedPtr;
};
void GUILayerObject::RegisterClass(srt::ClassBuilder<GUILayerObject>& c)
{
    // The string is the name the script runtime knows the field by. It is written apart from the
    // member, so renaming one does not rename the other.
    c.field<&GUILayerObject::m_CachedPtr>("m_CachedPtr");
}
void GUIElementObject::RegisterClass(srt::ClassBuilder<GUIElementObject>& c)
{
    c.field<&GUIElementObject::m_CachedPtr>("m_CachedPtr");
}
struct GUITextureObject : srt::Object
{
    KV_CLASS(GUITextureObject);
    srt::IntPtr m_CachedPtr;
};
struct TextureObject : srt::Object
{
    KV_CLASS(TextureObject);
    srt::IntPtr m_CachedPtr;
};
void GUITextureObject::RegisterClass(srt::ClassBuilder<GUITextureObject>& c)
{
    c.field<&GUITextureObject::m_CachedPtr>("m_CachedPtr");
}
void TextureObject::RegisterClass(srt::ClassBuilder<TextureObject>& c)
{
    c.field<&TextureObject::m_CachedPtr>("m_CachedPtr");
}
void RegisterGUILayerTestImage(srt::ImageBuilder& image)
{
    image.add<GUILayerObject>("KavelEngine", "GUILayer");
    image.add<GUIElementObject>("KavelEngine", "GUIElement");
    image.add<GUITextureObject>("KavelEngine", "GUITexture");
    image.add<TextureObject>("KavelEngine", "Texture");
}
// The suite's one engine image also holds the GUI pass's classes.
const srt::ImageRegistration kGUILayerTestImage[] = {&RegisterGUILayerTestImage, &imgui_test::RegisterIMGUIEngineClasses};
// Runs during static initialisation, so the image is declared before a test calls StartScripts.
// The comma expression turns the call into a bool that the binding tests can assert. The 2 matches
// the number of entries in the array above and has to follow it.
const bool g_GUILayerImageDeclared = (srt::DeclareImage("KavelEngine.dll", kGUILayerTestImage, 2), true);
// The script runtime with the element bindings, started once for the suite.
bool StartScripts()
{
    // The bindings are registered before the runtime starts. As a function-local static this runs
    // on the first call, and later calls return the same result, so a failed start is not tried
    // again.
    static const bool started =
        (RegisterGUILayerBindings(), RegisterGUITextureBindings(), ScriptingStart("Kavel Root Domain"));
    return started;
}
} // namespace gui_layer_test

namespace
{
// Draw log shared by the elements and the tests. SetUp clears it, so entries do not carry over
// from one test to the next.
std::vector<std::string>& GUILayerDraws()
{
    static std::vector<std::string> draws;
    return draws;
}

// An element with a fixed screen rectangle that logs its draws.
class FixedGUIElement : public GUIElement
{
    KAVEL_DECLARE_OBJECT_CLASS(FixedGUIElement, GUIElement, 311)

public:
    FixedGUIElement(MemLabelId label, ObjectCreationMode mode) : GUIElement(label, mode) {}
    // Logs the object's name and the camera rectangle's size in whole pixels, for example
    // "text@640x480", with " srgb" added if the device has sRGB writing on. Reading the device
    // here, in the middle of a draw, shows which state the layer set for its elements.
    void RenderGUIElement(const Rectf& cameraRect) override
    {
        GUILayerDraws().push_back(std::string(GetGameObject().GetName()) + "@" +
                                  std::to_string(int(cameraRect.width)) + "x" + std::to_string(int(cameraRect.height)) +
                                  (GetGfxDevice()->GetSRGBWrite() ? " srgb" : ""));
    }
    // Ignores the camera rectangle and the transform, so hit tests depend on nothing but the
    // rectangle a test assigned.
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    Rectf rect{0, 0, 0, 0};
};
KAVEL_IMPLEMENT_CLASS(FixedGUIElement)

class GUILayerScreen : public ScreenManager
{
public:
    // These sizes appear in the logged draws and as the viewport edges in the hit-test cases, so a
    // change here means changing those expectations.
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

// Fixture with one game object that holds both the camera and the GUI layer under test. The camera
// and layer pointers are borrowed from that object and are not deleted here.
class GUILayerTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        // Classes are registered before the base SetUp, and objects of these classes are made
        // after it. A new component class used by a test needs its registration in this block.
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                               &GUILayer::CleanupClass);
        RegisterClassCallbacks(FixedGUIElement::kClassID, &FixedGUIElement::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUITexture::kClassID, &GUITexture::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(Texture::kClassID, &Texture::RegisterClass, &Texture::InitializeClass, nullptr,
                               &Texture::CleanupClass);
        RegisterClassCallbacks(Texture2D::kClassID, &Texture2D::RegisterClass, nullptr, nullptr, nullptr);
        // Set before InitScreenManager, so that the manager it makes is the 640 by 480 one.
        SetScreenManagerFactory([]() -> ScreenManager* { return new GUILayerScreen; });
        InitScreenManager();
        GameObjectTest::SetUp();
        SetManagerInContext(ManagerContext::kTagManager, Produce<TagManager>());
        SetGfxDevice(&device);
        GUILayerDraws().clear();
        GameObject* eye = MakeGameObject("camera", {Camera::kClassID, GUILayer::kClassID});
        camera = static_cast<Camera*>(eye->QueryComponentExactClassID(Camera::kClassID));
        layer = static_cast<GUILayer*>(eye->QueryComponentExactClassID(GUILayer::kClassID));
    }
    void TearDown() override
    {
        // The device is a member of the fixture, so the global pointer to it is cleared before the
        // fixture goes away. The screen manager outlives the base TearDown and is released after
        // it, and its factory is cleared last.
        SetGfxDevice(nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
    // The z in the local position orders both drawing and hit tests. The x and y of 0.5 do not
    // move the element, since its rectangle is set directly. The layer index is what the culling
    // mask and the hit test filter on.
    FixedGUIElement* MakeElement(const char* name, Rectf rect, float z = 0, int32_t layerIndex = 0)
    {
        GameObject* gameObject = MakeGameObject(name, {FixedGUIElement::kClassID});
        gameObject->SetLayer(layerIndex);
        TransformOf(gameObject).SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        auto* element = static_cast<FixedGUIElement*>(gameObject->QueryComponentExactClassID(FixedGUIElement::kClassID));
        element->rect = rect;
        return element;
    }
    // Turns the hit into the object's name so that a failed check prints readable text. No hit
    // gives "none", so a test must not use that as an element's name.
    std::string Hit(float x, float y)
    {
        GUIElement* element = layer->HitTest(Vector2f(x, y));
        return element != nullptr ? element->GetGameObject().GetName() : "none";
    }

    FakeThreadableDevice device;
    Camera* camera = nullptr;
    GUILayer* layer = nullptr;
};
} // namespace

TEST_F(GUILayerTest, ElementsDrawInLocalZOrderWithinTheCullingMask)
{
    MakeElement("top", Rectf{0, 0, 10, 10}, 1);
    MakeElement("bottom", Rectf{0, 0, 10, 10}, 0);
    MakeElement("layer2", Rectf{0, 0, 10, 10}, 0.5f, 2);
    MakeElement("layer5", Rectf{0, 0, 10, 10}, 0.5f, 5);
    // Clears bit 5 alone: layer5 is left out, while layer2 at z 0.5 draws between bottom at 0 and
    // top at 1. The elements were created in another order, so creation order cannot give the
    // expected log.
    camera->SetCullingMask(~(1u << 5));
    device.SetSRGBWrite(true);
    layer->Render();
    EXPECT_EQ(GUILayerDraws(), (std::vector<std::string>{"bottom@640x480", "layer2@640x480", "top@640x480"}));
    EXPECT_TRUE(device.GetSRGBWrite()); // off while drawing (no " srgb"), then restored
}

TEST_F(GUILayerTest, TheCameraStepDrawsThroughItsEnabledLayer)
{
    MakeElement("text", Rectf{0, 0, 10, 10});
    ASSERT_NE(GetRenderModuleHooks().renderGUILayer, nullptr);
    GetRenderModuleHooks().renderGUILayer(*camera);
    EXPECT_EQ(GUILayerDraws().size(), 1u);
    // The hook is called again with the layer disabled and must add nothing, so the count stays at
    // 1.
    layer->SetEnabled(false);
    GetRenderModuleHooks().renderGUILayer(*camera);
    EXPECT_EQ(GUILayerDraws().size(), 1u);
}

TEST_F(GUILayerTest, HitTestsTakeTheHighestZAndSkipLayerTwo)
{
    // On both axes low covers 100 to 150 and high covers 120 to 170, so they overlap from 120 to
    // 150. The element named ignored covers the whole screen at the highest z and would win
    // everywhere if layer 2 were not skipped.
    MakeElement("low", Rectf{100, 100, 50, 50}, 0);
    MakeElement("high", Rectf{120, 120, 50, 50}, 1);
    MakeElement("ignored", Rectf{0, 0, 640, 480}, 5, 2);
    // Before any render the registry is empty.
    EXPECT_EQ(Hit(130, 130), "none");
    layer->Render();

    struct Case
    {
        float x, y;
        const char* hit;
    };
    // The rectangles are half-open: 100 lies in low and 150 does not, while 169.9 is still in
    // high, which ends at 170. The two edge probes at 150 keep their other coordinate at 110,
    // short of where high starts, so that low alone is in question.
    const Case cases[] = {
        {130, 130, "high"},  // both cover it: the higher z
        {110, 110, "low"},   // only the lower one
        {100, 100, "low"},   // left and bottom edges are inside
        {150, 110, "none"},  // the right edge is outside
        {110, 150, "none"},  // the top edge is outside
        {169.9f, 169.9f, "high"},
        {5, 5, "none"},      // only the layer-2 element covers it
        {-1, 130, "none"},   // outside the viewport
        {640, 130, "none"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Hit(c.x, c.y), c.hit) << c.x << "," << c.y;
}

TEST_F(GUILayerTest, RegistryChangesWaitForTheNextRender)
{
    FixedGUIElement* element = MakeElement("a", Rectf{0, 0, 10, 10});
    layer->Render();
    EXPECT_EQ(Hit(5, 5), "a");
    // Enabled in this frame: not hit before a layer renders.
    FixedGUIElement* later = MakeElement("b", Rectf{0, 0, 10, 10}, 1);
    // b has the higher z on the same rectangle, so it would be the hit here if it had been
    // registered at once.
    EXPECT_EQ(Hit(5, 5), "a");
    element->SetEnabled(false);
    // Disabling is deferred in the same way: the element can still be hit until the next render
    // applies the change.
    EXPECT_EQ(Hit(5, 5), "a");
    GUILayerDraws().clear();
    layer->Render();
    EXPECT_EQ(Hit(5, 5), "b");
    EXPECT_EQ(GUILayerDraws(), (std::vector<std::string>{"b@640x480"}));
    // A destroyed element resolves no more, before and after the next render.
    DestroyObjectImmediate(&later->GetGameObject());
    EXPECT_EQ(Hit(5, 5), "none");
    layer->Render();
    // a left the registry after being disabled and b after being destroyed, so no dead entry may
    // remain.
    EXPECT_TRUE(GetRegisteredGUIElements().empty());
}

TEST_F(GUILayerTest, TheHitTestBindingReadsXAndYAndGivesTheElementsWrapper)
{
    ASSERT_TRUE(gui_layer_test::g_GUILayerImageDeclared && gui_layer_test::StartScripts());
    using Obj = ScriptingObjectPtr;
    // The resolver returns an untyped pointer, so the cast and the typeid have to name the same
    // signature; calling through a different function type is undefined behaviour.
    auto* hitTest = reinterpret_cast<Obj (*)(Obj, const Vector3f*)>(srt::ResolveInternalCallRaw(
        "KavelEngine.GUILayer::INTERNAL_CALL_HitTest", &typeid(Obj(Obj, const Vector3f*))));
    ASSERT_NE(hitTest, nullptr);
    ScriptingImagePtr image = ScriptingImageOpen("KavelEngine.dll");
    Obj layerWrapper = BindScriptingWrapper(ScriptingObjectNew(ScriptingClassFromName(image, "KavelEngine", "GUILayer")),
                                            layer);
    FixedGUIElement* element = MakeElement("a", Rectf{10, 10, 20, 20});
    // The wrapper is bound before the hit test, so the test can require that this very object
    // comes back and not merely some wrapper for the element.
    Obj elementWrapper =
        BindScriptingWrapper(ScriptingObjectNew(ScriptingClassFromName(image, "KavelEngine", "GUIElement")), element);
    layer->Render();
    // The point lies inside the element's square from 10 to 30. Widely different z values must
    // give the same hit, because the binding drops z.
    for (float z : {0.0f, -100.0f, 1e6f})
    {
        const Vector3f point(15, 15, z);
        EXPECT_EQ(hitTest(layerWrapper, &point), elementWrapper) << z;
    }
    const Vector3f miss(5, 5, 0);
    EXPECT_EQ(hitTest(layerWrapper, &miss), nullptr);
    bool raised = false;
    try
    {
        // A null receiver must raise. The flag stays false if the call returns normally, and the
        // check after the catch then fails.
        hitTest(nullptr, &miss);
    }
    catch (const srt::ScriptException&)
    {
        raised = true;
    }
    EXPECT_TRUE(raised);
}

// ---- GUITexture ----------------------------------------------------------------

namespace
{
// Adds makers for texture elements and textures to the layer fixture, whose SetUp already
// registers both classes.
class GUITextureTest : public GUILayerTest
{
protected:
    GUITexture* MakeTextureElement(Vector3f position, Vector3f scale)
    {
        GameObject* gameObject = MakeGameObject("texture", {GUITexture::kClassID});
        TransformOf(gameObject).SetLocalPosition(position);
        TransformOf(gameObject).SetLocalScale(scale);
        return static_cast<GUITexture*>(gameObject->QueryComponentExactClassID(GUITexture::kClassID));
    }
    Texture2D* MakeTexture(int32_t width, int32_t height, bool mips)
    {
        auto* texture = Produce<Texture2D>();
        // The choice of mips is passed twice, as a flag and as -1 or 1 in a later argument, and
        // both follow the same bool.
        texture->InitTexture(width, height, kTexFormatRGBA32, mips ? kTexture2DMipMaps : 0, 1, mips ? -1 : 1, 0);
        return texture;
    }
};

TEST_F(GUITextureTest, ANewElementIsGreyWithoutInsetOrBorders)
{
    GUITexture* element = MakeTextureElement(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    EXPECT_EQ(element->m_Color, ColorRGBA(0.5f, 0.5f, 0.5f, 0.5f));
    EXPECT_EQ(element->m_PixelInset.width, 0);
    EXPECT_EQ(element->m_LeftBorder + element->m_RightBorder + element->m_TopBorder + element->m_BottomBorder, 0);
    EXPECT_EQ(element->GetTexture(), nullptr);
    // The property sheet appears once a texture has been set, so callers must expect null on a new
    // element.
    EXPECT_EQ(element->GetPropertySheet(), nullptr);
}

TEST_F(GUITextureTest, TheScreenRectComesFromPositionScaleAndInset)
{
    struct Case
    {
        const char* name;
        Vector3f position, scale;
        Rectf inset, expected;
    };
    // Position times viewport gives the centre and scale times viewport the size; the inset then
    // adds to both corner and size. In the last row the centre x is 0.25 * 800 = 200 and the width
    // 400, so the left edge is 0. The inset moves it to 1 and widens it to 403.
    const Case cases[] = {
        {"whole viewport", {0.5f, 0.5f, 0}, {1, 1, 1}, {0, 0, 0, 0}, {0, 0, 800, 600}},
        {"inset only", {0, 0, 0}, {0, 0, 0}, {10, 20, 64, 32}, {10, 20, 64, 32}},
        {"quarter with inset", {0.25f, 0.5f, 0}, {0.5f, 1, 1}, {1, 2, 3, 4}, {1, 2, 403, 604}},
    };
    for (const Case& c : cases)
    {
        GUITexture* element = MakeTextureElement(c.position, c.scale);
        element->m_PixelInset = c.inset;
        // The camera rectangle starts at (30, 40), yet the expected values leave that out: the
        // result is relative to the viewport's corner.
        const Rectf r = element->GetScreenRect(Rectf(30, 40, 800, 600));
        EXPECT_FLOAT_EQ(r.x, c.expected.x) << c.name;
        EXPECT_FLOAT_EQ(r.y, c.expected.y) << c.name;
        EXPECT_FLOAT_EQ(r.width, c.expected.width) << c.name;
        EXPECT_FLOAT_EQ(r.height, c.expected.height) << c.name;
    }
}

TEST_F(GUITextureTest, TheGeometryIsAlwaysANineSliceGridAndMayCross)
{
    GUITexture* element = MakeTextureElement(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
    element->m_PixelInset = Rectf(10, 20, 40, 30);
    // The alpha of 2 is beyond the normal range and must be clamped, giving 255 as a byte instead
    // of wrapping round.
    element->m_Color = ColorRGBA(1, 0, 0, 2);
    GUIVertex v[kGUIMaxVertices];
    element->BuildGeometry(Rectf(0, 0, 100, 100), 16, 16, v);
    // Without borders the inner columns fall onto the outer ones, at 10 and 10 + 40 = 50, but the
    // sixteen vertices are still written. BuildGUITextureGeometry would give a quad here. Row 0
    // has the smaller y in this method, 20 against 50 for row 3.
    const float flatXs[4] = {10, 10, 50, 50};
    for (int column = 0; column < 4; ++column)
        EXPECT_EQ(v[column].x, flatXs[column]);
    EXPECT_EQ(v[0].y, 20);
    EXPECT_EQ(v[15].y, 50);
    EXPECT_EQ(v[15].u, 1);
    EXPECT_EQ(v[0].colour.r, 255);
    EXPECT_EQ(v[0].colour.a, 255);
    EXPECT_EQ(v[0].colour.g, 0);
    // Borders wider than half the rectangle cross over; drawn as computed.
    element->m_LeftBorder = element->m_RightBorder = 30;
    element->BuildGeometry(Rectf(0, 0, 100, 100), 16, 16, v);
    // The left inner column is at 10 + 30 = 40 and the right one at 50 - 30 = 20, so the columns
    // run 10, 40, 20, 50. The u of 30 / 16 = 1.875 goes past 1 and is not clamped either.
    EXPECT_EQ(v[1].x, 40);
    EXPECT_EQ(v[2].x, 20);
    EXPECT_FLOAT_EQ(v[1].u, 30.0f / 16);
}

TEST_F(GUITextureTest, ATextureSizeOrMipSkipChangeRebuildsTheSheetAtTheNextRender)
{
    GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    Texture2D* texture = MakeTexture(64, 64, true);
    element->SetTexture(texture);
    EXPECT_EQ(element->GetTexture(), texture);
    ASSERT_NE(element->GetPropertySheet(), nullptr);
    // The sheet exists as soon as the texture is set, so later counts are compared with this value
    // and not with zero.
    const int32_t builds = element->GetSheetBuilds();
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_EQ(element->GetSheetBuilds(), builds);
    // Skipping a mip level changes the size that the 64 by 64 texture has on the device, which
    // makes the sheet out of date. The render that follows notices and rebuilds it once.
    Texture::SetMasterTextureLimit(1, false);
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_EQ(element->GetSheetBuilds(), builds + 1);
    // The limit is a static of Texture and would otherwise carry over into later tests.
    Texture::SetMasterTextureLimit(0, false);
    // Without a texture nothing is drawn and the sheet stays.
    element->SetTexture(nullptr);
    element->RenderGUIElement(Rectf(0, 0, 640, 480));
    EXPECT_NE(element->GetPropertySheet(), nullptr);
}

// The texture bindings: null removes the texture; a missing or destroyed
// element raises the null-reference exception with an empty message.
TEST_F(GUITextureTest, TheTextureBindingsSetGetAndRemoveTheTextureOfALiveElement)
{
    ASSERT_TRUE(gui_layer_test::g_GUILayerImageDeclared && gui_layer_test::StartScripts());
    using Obj = ScriptingObjectPtr;
    auto* setTexture = reinterpret_cast<void (*)(Obj, Obj)>(
        srt::ResolveInternalCallRaw("KavelEngine.GUITexture::set_texture", &typeid(void(Obj, Obj))));
    auto* getTexture = reinterpret_cast<Obj (*)(Obj)>(
        srt::ResolveInternalCallRaw("KavelEngine.GUITexture::get_texture", &typeid(Obj(Obj))));
    ASSERT_NE(setTexture, nullptr);
    ASSERT_NE(getTexture, nullptr);
    ScriptingImagePtr image = ScriptingImageOpen("KavelEngine.dll");
    GUITexture* element = MakeTextureElement(Vector3f(0.5f, 0.5f, 0), Vector3f(1, 1, 1));
    Obj elementWrapper =
        BindScriptingWrapper(ScriptingObjectNew(ScriptingClassFromName(image, "KavelEngine", "GUITexture")), element);
    Texture2D* texture = MakeTexture(8, 8, false);
    Obj textureWrapper =
        BindScriptingWrapper(ScriptingObjectNew(ScriptingClassFromName(image, "KavelEngine", "Texture")), texture);

    setTexture(elementWrapper, textureWrapper);
    EXPECT_EQ(element->GetTexture(), texture);
    EXPECT_EQ(getTexture(elementWrapper), textureWrapper);
    setTexture(elementWrapper, nullptr);
    EXPECT_EQ(element->GetTexture(), nullptr);
    EXPECT_EQ(getTexture(elementWrapper), nullptr);

    // This wrapper is never bound to a native object, which puts it in the same position as one
    // whose element is gone.
    Obj gone = ScriptingObjectNew(ScriptingClassFromName(image, "KavelEngine", "GUITexture"));
    for (Obj receiver : {Obj(nullptr), gone})
    {
        for (int call = 0; call < 2; ++call)
        {
            // This text remains if no exception arrives, so the failure message tells that case
            // from a wrong exception. The expected string ends at the colon because the message is
            // empty.
            std::string raised = "nothing";
            try
            {
                if (call == 0)
                    setTexture(receiver, textureWrapper);
                else
                    getTexture(receiver);
            }
            catch (const srt::ScriptException& e)
            {
                raised = srt::ClassGetFullName(e.Get()->klass) + ":" + srt::ExceptionGetMessage(e.Get());
            }
            EXPECT_EQ(raised, "System.NullReferenceException:") << call;
        }
    }
}
} // namespace
