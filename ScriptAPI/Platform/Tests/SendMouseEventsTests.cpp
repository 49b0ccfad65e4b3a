// The mouse-event dispatch on fake engine functions: cameras with their
// rectangles, masks, clear flags and ray casts, GUI layers with their hit
// tests, the mouse and its primary button, and the game-object message send,
// which records "<object>:<message>".
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/IMGUI/GUIElements.h"
#include "ScriptAPI/Platform/MouseMessages.h"
#include "ScriptAPI/Platform/SendMouseEvents.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Texture.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"
#include "ScriptAPI/Tests/ScriptAPITestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

struct Vector3f;
struct Rectf;
struct Ray;

using namespace KavelEngine;
using kvapi::FromBinding;
using kvapi::ToBinding;
using scriptapi_test::FakeNativeObject;
using scriptapi_test::NewWrapper;

namespace
{
struct MouseFakeCamera
{
    Camera* wrapper = nullptr;
    Rect pixelRect{0, 0, 100, 100};
    int32_t eventMask = -1;
    int32_t cullingMask = 0x0F;
    int32_t clearFlags = 0;
    float nearClip = 1.0f;
    float farClip = 11.0f;
    Vector3 rayDirection{0, 0, 2};
    bool rendersToTexture = false;
    GUILayer* layer = nullptr;
    GUIElement* layerHit = nullptr;
    GameObject* hit3D = nullptr;
    GameObject* hit2D = nullptr;
};

struct MouseFakeWorld
{
    std::vector<MouseFakeCamera> cameras;
    Vector3 mouse{50, 50, 0};
    bool down = false;
    bool held = false;
    std::map<const srt::Object*, std::string> names;
    std::map<const srt::Object*, GameObject*> elementObjects;
    std::vector<std::string> sent;
    std::vector<std::string> casts;
    Texture* renderTarget = nullptr;
};
MouseFakeWorld g_Mouse;

MouseFakeCamera& FakeCameraOf(ScriptingObject* self)
{
    for (MouseFakeCamera& camera : g_Mouse.cameras)
        if (ToBinding(camera.wrapper) == self || ToBinding(camera.layer) == self)
            return camera;
    srt::RaiseNullReference();
}

void MouseFakeMousePosition(Vector3f* out)
{
    *reinterpret_cast<Vector3*>(out) = g_Mouse.mouse;
}
bool MouseFakeButtonDown(int32_t button)
{
    return button == 0 && g_Mouse.down;
}
bool MouseFakeButton(int32_t button)
{
    return button == 0 && g_Mouse.held;
}
int32_t MouseFakeCameraCount()
{
    return static_cast<int32_t>(g_Mouse.cameras.size());
}
int32_t MouseFakeAllCameras(ScriptingObject* array)
{
    auto* cameras = FromBinding<srt::Array<Ref<Camera>>>(array);
    for (uintptr_t i = 0; i < cameras->length; ++i)
        cameras->data()[i] = i < g_Mouse.cameras.size() ? g_Mouse.cameras[i].wrapper : nullptr;
    return static_cast<int32_t>(g_Mouse.cameras.size());
}
ScriptingObject* MouseFakeTargetTexture(ScriptingObject* self)
{
    return FakeCameraOf(self).rendersToTexture ? ToBinding(g_Mouse.renderTarget) : nullptr;
}
void MouseFakePixelRect(ScriptingObject* self, Rectf* out)
{
    *reinterpret_cast<Rect*>(out) = FakeCameraOf(self).pixelRect;
}
int32_t MouseFakeEventMask(ScriptingObject* self)
{
    return FakeCameraOf(self).eventMask;
}
int32_t MouseFakeCullingMask(ScriptingObject* self)
{
    return FakeCameraOf(self).cullingMask;
}
int32_t MouseFakeClearFlags(ScriptingObject* self)
{
    return FakeCameraOf(self).clearFlags;
}
float MouseFakeNear(ScriptingObject* self)
{
    return FakeCameraOf(self).nearClip;
}
float MouseFakeFar(ScriptingObject* self)
{
    return FakeCameraOf(self).farClip;
}
void MouseFakeRay(ScriptingObject* self, const Vector3f* point, ::Ray* out)
{
    auto& ray = *reinterpret_cast<KavelEngine::Ray*>(out);
    ray.origin = *reinterpret_cast<const Vector3*>(point);
    ray.direction = FakeCameraOf(self).rayDirection;
}
std::string DistanceText(float distance)
{
    return std::isinf(distance) ? "inf" : std::to_string(static_cast<int>(distance));
}
ScriptingObject* MouseFakeRaycast(ScriptingObject* self, const ::Ray*, float distance, int32_t mask, int32_t trigger)
{
    g_Mouse.casts.push_back("3D " + DistanceText(distance) + " " + std::to_string(mask) + " " +
                            std::to_string(trigger));
    return ToBinding(FakeCameraOf(self).hit3D);
}
ScriptingObject* MouseFakeRaycast2D(ScriptingObject* self, const ::Ray*, float distance, int32_t mask)
{
    g_Mouse.casts.push_back("2D " + DistanceText(distance) + " " + std::to_string(mask));
    return ToBinding(FakeCameraOf(self).hit2D);
}
// The GUI layer of a camera, written just before the address handed in.
void MouseFakeComponentFastPath(ScriptingObject* self, ScriptingObject*, void* oneFurther)
{
    static_cast<ScriptingObject**>(oneFurther)[-1] = ToBinding(FakeCameraOf(self).layer);
}
ScriptingObject* MouseFakeHitTest(ScriptingObject* self, const Vector3f*)
{
    return ToBinding(FakeCameraOf(self).layerHit);
}
ScriptingObject* MouseFakeGameObjectOf(ScriptingObject* self)
{
    return ToBinding(g_Mouse.elementObjects.at(FromBinding(self)));
}
void MouseFakeSendMessage(ScriptingObject* self, ScriptingObject* name, ScriptingObject* value, int32_t options)
{
    EXPECT_EQ(value, nullptr);
    EXPECT_EQ(options, 1);
    g_Mouse.sent.push_back(g_Mouse.names.at(FromBinding(self)) + ":" +
                           srt::StringToUTF8(FromBinding<srt::String>(name)));
}

FakeNativeObject g_MouseNative{0, 1};

class SendMouseEventsTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        srt::RegisterInternalCall("KavelEngine.Input::INTERNAL_get_mousePosition", &MouseFakeMousePosition);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButtonDown", &MouseFakeButtonDown);
        srt::RegisterInternalCall("KavelEngine.Input::GetMouseButton", &MouseFakeButton);
        srt::RegisterInternalCall("KavelEngine.Camera::get_allCamerasCount", &MouseFakeCameraCount);
        srt::RegisterInternalCall("KavelEngine.Camera::GetAllCameras", &MouseFakeAllCameras);
        srt::RegisterInternalCall("KavelEngine.Camera::get_targetTexture", &MouseFakeTargetTexture);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_get_pixelRect", &MouseFakePixelRect);
        srt::RegisterInternalCall("KavelEngine.Camera::get_eventMask", &MouseFakeEventMask);
        srt::RegisterInternalCall("KavelEngine.Camera::get_cullingMask", &MouseFakeCullingMask);
        srt::RegisterInternalCall("KavelEngine.Camera::get_clearFlags", &MouseFakeClearFlags);
        srt::RegisterInternalCall("KavelEngine.Camera::get_nearClipPlane", &MouseFakeNear);
        srt::RegisterInternalCall("KavelEngine.Camera::get_farClipPlane", &MouseFakeFar);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_ScreenPointToRay", &MouseFakeRay);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry", &MouseFakeRaycast);
        srt::RegisterInternalCall("KavelEngine.Camera::INTERNAL_CALL_RaycastTry2D", &MouseFakeRaycast2D);
        srt::RegisterInternalCall("KavelEngine.Component::GetComponentFastPath", &MouseFakeComponentFastPath);
        srt::RegisterInternalCall("KavelEngine.Component::get_gameObject", &MouseFakeGameObjectOf);
        srt::RegisterInternalCall("KavelEngine.GUILayer::INTERNAL_CALL_HitTest", &MouseFakeHitTest);
        srt::RegisterInternalCall("KavelEngine.GameObject::SendMessage", &MouseFakeSendMessage);
    }
    void SetUp() override
    {
        ASSERT_TRUE(scriptapi_test::StartScriptAPIRuntime());
        g_Mouse = MouseFakeWorld{};
        g_Mouse.renderTarget = Rooted(NewWrapper<Texture>(&g_MouseNative));
        // Every slot starts without hover or press, as after the static initialiser.
        SendMouseEvents::SetMouseMoved();
        SendMouseEvents::s_MouseUsed = false;
        for (int32_t i = 0; i < SendMouseEvents::kSlotCount; ++i)
        {
            SendMouseEvents::m_LastHit->data()[i] = SendMouseEvents::HitInfo{nullptr, nullptr};
            SendMouseEvents::m_MouseDownHit->data()[i] = SendMouseEvents::HitInfo{nullptr, nullptr};
        }
        g_Mouse.sent.clear();
    }
    void TearDown() override
    {
        g_Mouse = MouseFakeWorld{};
        for (uint32_t handle : m_Roots)
            srt::GCHandleFree(handle);
    }
    template <class T> T* Rooted(T* object)
    {
        m_Roots.push_back(srt::GCHandleNew(object, false));
        return object;
    }
    GameObject* Object(const char* name)
    {
        auto* object = Rooted(NewWrapper<GameObject>(&g_MouseNative));
        g_Mouse.names[object] = name;
        return object;
    }
    GUIElement* Element(const char* name)
    {
        auto* element = Rooted(NewWrapper<GUITexture>(&g_MouseNative));
        g_Mouse.elementObjects[element] = Object(name);
        return element;
    }
    MouseFakeCamera& AddCamera(bool withLayer = false)
    {
        MouseFakeCamera camera;
        camera.wrapper = Rooted(NewWrapper<Camera>(&g_MouseNative));
        if (withLayer)
            camera.layer = Rooted(NewWrapper<GUILayer>(&g_MouseNative));
        g_Mouse.cameras.push_back(camera);
        return g_Mouse.cameras.back();
    }
    static std::vector<std::string> Frame(bool down, bool held)
    {
        g_Mouse.down = down;
        g_Mouse.held = held;
        g_Mouse.sent.clear();
        SendMouseEvents::DoSendMouseEvents(1);
        return g_Mouse.sent;
    }
    std::vector<uint32_t> m_Roots;
};

using Sent = std::vector<std::string>;

TEST_F(SendMouseEventsTest, TheSevenMessagesCarryTheProjectsNames)
{
    EXPECT_STREQ(MouseMessages::kPress, "OnCursorPress");
    EXPECT_STREQ(MouseMessages::kRelease, "OnCursorRelease");
    EXPECT_STREQ(MouseMessages::kClick, "OnCursorClick");
    EXPECT_STREQ(MouseMessages::kDrag, "OnCursorDrag");
    EXPECT_STREQ(MouseMessages::kEnter, "OnCursorEnter");
    EXPECT_STREQ(MouseMessages::kOver, "OnCursorOver");
    EXPECT_STREQ(MouseMessages::kExit, "OnCursorExit");
}

TEST_F(SendMouseEventsTest, PressHoldAndReleaseOverOneObjectEndInAClickAndARelease)
{
    GameObject* a = Object("A");
    AddCamera().hit3D = a;
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorEnter", "A:OnCursorOver"}));
    EXPECT_EQ(Frame(true, true), (Sent{"A:OnCursorPress", "A:OnCursorOver"}));
    EXPECT_EQ(Frame(false, true), (Sent{"A:OnCursorDrag", "A:OnCursorOver"}));
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorClick", "A:OnCursorRelease", "A:OnCursorOver"}));
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorOver"})) << "the press was forgotten";
}

TEST_F(SendMouseEventsTest, AReleaseOverAnotherObjectIsNoClickAndTheDragFollowsThePressedObject)
{
    GameObject* a = Object("A");
    GameObject* b = Object("B");
    MouseFakeCamera& camera = AddCamera();
    camera.hit3D = a;
    Frame(true, true);
    g_Mouse.cameras[0].hit3D = b;
    EXPECT_EQ(Frame(false, true), (Sent{"A:OnCursorDrag", "A:OnCursorExit", "B:OnCursorEnter", "B:OnCursorOver"}));
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorRelease", "B:OnCursorOver"}));
}

TEST_F(SendMouseEventsTest, WithoutCamerasOnlyExitsAndReleasesGoOut)
{
    GameObject* a = Object("A");
    AddCamera().hit2D = a;
    Frame(true, true);
    g_Mouse.cameras.clear();
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorRelease", "A:OnCursorExit"}));
    EXPECT_EQ(Frame(true, true), Sent{});
}

TEST_F(SendMouseEventsTest, TheCameraRectangleHoldsItsLeftAndBottomEdgesOnly)
{
    GameObject* a = Object("A");
    MouseFakeCamera& camera = AddCamera();
    camera.pixelRect = Rect{10, 20, 30, 40};
    camera.hit3D = a;
    struct Case
    {
        float x, y;
        bool inside;
    } cases[] = {{10, 20, true}, {39.99f, 59.99f, true}, {40, 30, false}, {20, 60, false}, {9.99f, 30, false},
                 {20, 19.99f, false}};
    for (const Case& c : cases)
    {
        g_Mouse.mouse = Vector3{c.x, c.y, 0};
        Frame(false, false);
        EXPECT_EQ(SendMouseEvents::HitInfo::op_Implicit(SendMouseEvents::m_CurrentHit->data()[1]), c.inside)
            << c.x << "," << c.y;
    }
}

TEST_F(SendMouseEventsTest, TheRayLengthIsTheClipRangeOverTheDirectionsZOrInfinite)
{
    struct Case
    {
        float dirZ;
        const char* distance;
    } cases[] = {{2, "5"}, {-0.5f, "20"}, {0, "inf"}, {-0.0f, "inf"}};
    for (const Case& c : cases)
    {
        g_Mouse.cameras.clear();
        MouseFakeCamera& camera = AddCamera();
        camera.rayDirection = Vector3{1, 0, c.dirZ};
        camera.eventMask = 0x06;
        g_Mouse.casts.clear();
        Frame(false, false);
        const std::string d = c.distance;
        EXPECT_EQ(g_Mouse.casts, (Sent{"3D " + d + " 6 0", "2D " + d + " 6"})) << c.dirZ;
    }
}

TEST_F(SendMouseEventsTest, AnEventMaskOfZeroKeepsGUILayerHitsAndSkipsTheCasts)
{
    MouseFakeCamera& camera = AddCamera(true);
    camera.eventMask = 0;
    camera.layerHit = Element("Button");
    camera.hit3D = Object("Wall");
    EXPECT_EQ(Frame(true, true), (Sent{"Button:OnCursorPress", "Button:OnCursorEnter", "Button:OnCursorOver"}));
    EXPECT_TRUE(g_Mouse.casts.empty());
}

TEST_F(SendMouseEventsTest, TheLastHittingCameraWinsAndClearingCamerasHideEarlierHits)
{
    struct Case
    {
        int32_t laterClearFlags;
        bool laterHits;
        const char* slot1;
    } cases[] = {{0, false, "Near"}, {3, false, "Near"}, {4, false, "Near"}, {1, false, ""},
                 {2, false, ""},     {1, true, "Far"},   {0, true, "Far"}};
    GameObject* nearObject = Object("Near");
    GameObject* farObject = Object("Far");
    for (const Case& c : cases)
    {
        g_Mouse.cameras.clear();
        AddCamera().hit3D = nearObject;
        MouseFakeCamera& later = AddCamera();
        later.clearFlags = c.laterClearFlags;
        later.hit3D = c.laterHits ? farObject : nullptr;
        Frame(false, false);
        const SendMouseEvents::HitInfo hit = SendMouseEvents::m_CurrentHit->data()[1];
        const std::string found = hit.target ? g_Mouse.names[hit.target.object()] : "";
        EXPECT_EQ(found, c.slot1) << c.laterClearFlags << " " << c.laterHits;
    }
}

TEST_F(SendMouseEventsTest, AfterSetMouseMovedOnlyExitsAndPendingReleasesGoOut)
{
    GameObject* a = Object("A");
    AddCamera().hit3D = a;
    Frame(true, true);
    SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(false, false), (Sent{"A:OnCursorRelease", "A:OnCursorExit"}));
    EXPECT_FALSE(SendMouseEvents::s_MouseUsed);
    SendMouseEvents::SetMouseMoved();
    EXPECT_EQ(Frame(true, true), Sent{}) << "no press, enter or over";
    EXPECT_EQ(Frame(false, true), (Sent{"A:OnCursorEnter", "A:OnCursorOver"})) << "the next frame tests again";
}

TEST_F(SendMouseEventsTest, ADestroyedPressedObjectGetsNothingAndItsRecordStays)
{
    GameObject* a = Object("A");
    AddCamera().hit3D = a;
    Frame(true, true);
    a->m_NativePtr.value = 0;
    g_Mouse.cameras[0].hit3D = nullptr;
    EXPECT_EQ(Frame(false, false), Sent{});
    EXPECT_EQ(SendMouseEvents::m_MouseDownHit->data()[1].target.object(), a);
}

TEST_F(SendMouseEventsTest, SlotsGoOutInTheOrderGUIThen3DThen2D)
{
    MouseFakeCamera& camera = AddCamera(true);
    camera.layerHit = Element("Button");
    camera.hit3D = Object("Body");
    camera.hit2D = Object("Sprite");
    EXPECT_EQ(Frame(false, false),
              (Sent{"Button:OnCursorEnter", "Button:OnCursorOver", "Body:OnCursorEnter", "Body:OnCursorOver",
                    "Sprite:OnCursorEnter", "Sprite:OnCursorOver"}));
    // A later layer camera that hits nothing empties slot 0; one without a layer leaves it.
    AddCamera();
    EXPECT_EQ(Frame(false, false).front(), "Button:OnCursorOver");
    AddCamera(true);
    EXPECT_EQ(Frame(false, false).front(), "Button:OnCursorExit");
}

TEST_F(SendMouseEventsTest, CamerasRenderingIntoTexturesAreSkippedWhenAsked)
{
    MouseFakeCamera& camera = AddCamera();
    camera.rendersToTexture = true;
    camera.hit3D = Object("A");
    EXPECT_EQ(Frame(false, false), Sent{});
    g_Mouse.sent.clear();
    SendMouseEvents::DoSendMouseEvents(0);
    EXPECT_EQ(g_Mouse.sent, (Sent{"A:OnCursorEnter", "A:OnCursorOver"}));
}

TEST_F(SendMouseEventsTest, ASteadyDispatchAllocatesNothing)
{
    MouseFakeCamera& first = AddCamera(true);
    first.layerHit = Element("Button");
    AddCamera().hit3D = Object("Body");
    AddCamera().hit2D = Object("Sprite");
    Frame(false, false);
    const uint64_t before = srt::GCAllocationCount();
    for (int i = 0; i < 10; ++i)
        Frame(i % 3 == 0, i % 3 != 2);
    EXPECT_EQ(srt::GCAllocationCount(), before);
    AddCamera();
    const uint64_t withNewCamera = srt::GCAllocationCount();
    Frame(false, false);
    EXPECT_EQ(srt::GCAllocationCount(), withNewCamera + 1) << "a new camera count makes one new camera array";
}
} // namespace
