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
#include "Runtime/UI/IMGUI/GUIElement.h"
#include "Runtime/UI/IMGUI/GUILayer.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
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
    void RenderGUIElement(const Rectf& cameraRect) override
    {
        GUILayerDraws().push_back(std::string(GetGameObject().GetName()) + "@" +
                                  std::to_string(int(cameraRect.width)) + "x" + std::to_string(int(cameraRect.height)) +
                                  (GetGfxDevice()->GetSRGBWrite() ? " srgb" : ""));
    }
    Rectf GetScreenRect(const Rectf&) override { return rect; }
    Rectf rect{0, 0, 0, 0};
};
KAVEL_IMPLEMENT_CLASS(FixedGUIElement)

class GUILayerScreen : public ScreenManager
{
public:
    int32_t GetWidth() const override { return 640; }
    int32_t GetHeight() const override { return 480; }
};

class GUILayerTest : public GameObjectTest
{
protected:
    void SetUp() override
    {
        RegisterClassCallbacks(Behaviour::kClassID, &Behaviour::RegisterClass, &Behaviour::InitializeClass, nullptr,
                               &Behaviour::CleanupClass);
        RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClass, &Camera::InitializeClass, nullptr, nullptr);
        RegisterClassCallbacks(TagManager::kClassID, &TagManager::RegisterClass, nullptr, nullptr, nullptr);
        RegisterClassCallbacks(GUILayer::kClassID, &GUILayer::RegisterClass, &GUILayer::InitializeClass, nullptr,
                               &GUILayer::CleanupClass);
        RegisterClassCallbacks(FixedGUIElement::kClassID, &FixedGUIElement::RegisterClass, nullptr, nullptr, nullptr);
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
        SetGfxDevice(nullptr);
        SetManagerInContext(ManagerContext::kTagManager, nullptr);
        GameObjectTest::TearDown();
        ReleaseScreenManager();
        SetScreenManagerFactory(nullptr);
    }
    FixedGUIElement* MakeElement(const char* name, Rectf rect, float z = 0, int32_t layerIndex = 0)
    {
        GameObject* gameObject = MakeGameObject(name, {FixedGUIElement::kClassID});
        gameObject->SetLayer(layerIndex);
        TransformOf(gameObject).SetLocalPosition(Vector3f(0.5f, 0.5f, z));
        auto* element = static_cast<FixedGUIElement*>(gameObject->QueryComponentExactClassID(FixedGUIElement::kClassID));
        element->rect = rect;
        return element;
    }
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
    layer->SetEnabled(false);
    GetRenderModuleHooks().renderGUILayer(*camera);
    EXPECT_EQ(GUILayerDraws().size(), 1u);
}

TEST_F(GUILayerTest, HitTestsTakeTheHighestZAndSkipLayerTwo)
{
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
    EXPECT_EQ(Hit(5, 5), "a");
    element->SetEnabled(false);
    EXPECT_EQ(Hit(5, 5), "a");
    GUILayerDraws().clear();
    layer->Render();
    EXPECT_EQ(Hit(5, 5), "b");
    EXPECT_EQ(GUILayerDraws(), (std::vector<std::string>{"b@640x480"}));
    // A destroyed element resolves no more, before and after the next render.
    DestroyObjectImmediate(&later->GetGameObject());
    EXPECT_EQ(Hit(5, 5), "none");
    layer->Render();
    EXPECT_TRUE(GetRegisteredGUIElements().empty());
}
