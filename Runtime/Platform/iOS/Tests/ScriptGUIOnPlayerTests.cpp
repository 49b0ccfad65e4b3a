#include "Classes/DisplayManager.h"
#include "Classes/KavelView.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/HeadlessDriver.h"
#include "Platform/System/View.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/ComponentRules.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Platform/iOS/EngineInterface.h"
#include "Runtime/Platform/iOS/KavelEntryPoints.h"
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"
#include "Runtime/Platform/iOS/Tests/PlayerOnGLES.h"
#include "Runtime/Platform/iOS/Tests/PlayerScriptsTestSupport.h"
#include "Runtime/Platform/iOS/Tests/SandboxFixture.h"
#include "Runtime/Platform/iOS/TouchInput.h"
#include "Runtime/Player/Player.h"
#include "Runtime/Player/PlayerLoop.h"
#include "Runtime/Player/ScreenManager.h"
#include "Runtime/Scripting/ScriptingWrappers.h"
#include "Runtime/UI/IMGUI/GUILayer.h"
#include "Runtime/UI/IMGUI/GUITexture.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/IMGUI/Event.h"
#include "ScriptAPI/IMGUI/GUISkin.h"
#include "ScriptAPI/IMGUI/GUIUtility.h"
#include "ScriptAPI/IMGUI/Pass/GUILayout.h"
#include "ScriptAPI/Platform/MouseMessages.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/DataFolder/DataFolderBuilder.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

// A behaviour's GUI method runs per event through the engine's GUI module and
// the script side's pass frame, and a GUI texture under the first touch
// receives the mouse messages through its camera's GUI layer. The script
// runtime starts once per process, hence fresh copies.
namespace
{
std::vector<std::string> g_GUIProbeCalls;
std::vector<std::string> g_CursorMessages;

// Notes per event: its kind, whether the pass's skin is the built-in one and
// whether the layout's root is this behaviour's and, in the repaint, placed.
struct OnPlayerGUIProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerGUIProbe);
    void OnGUI()
    {
        using namespace KavelEngine;
        const KavelEngine::GUIEventType type = Event::get_current()->get_type();
        const bool builtin = GUI::get_skin() == GUIUtility::GetBuiltinSkin();
        GUILayoutContainer* root = GUILayoutUtility::get_activeCache()->root;
        // What a layout control adds: one cell that may take the whole width.
        if (type == KavelEngine::GUIEventType::Layout)
        {
            GUILayoutCell* cell = kvapi::NewObject<GUILayoutCell>();
            cell->ctor(10, 100000, 10, 10, nullptr);
            cell->stretchWidth = 1;
            root->children->Add(cell);
        }
        const bool ownRoot = root == GUILayoutUtility::SelectCache(GetInstanceID(), false)->root;
        std::string call = std::to_string(static_cast<int32_t>(type)) + (builtin ? " builtin" : " other") +
                           (ownRoot ? " own" : " foreign");
        if (type == KavelEngine::GUIEventType::Repaint)
            call += root->rect.width > 0 ? " placed" : " unplaced";
        g_GUIProbeCalls.push_back(call);
    }
};
void OnPlayerGUIProbe::RegisterClass(srt::ClassBuilder<OnPlayerGUIProbe>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&OnPlayerGUIProbe::OnGUI>("OnGUI", srt::Private);
}

// Handles the mouse messages by the names the dispatch sends.
struct OnPlayerCursorProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerCursorProbe);
    void Enter() { g_CursorMessages.push_back("enter"); }
    void Over() { g_CursorMessages.push_back("over"); }
    void Press() { g_CursorMessages.push_back("press"); }
    void Click() { g_CursorMessages.push_back("click"); }
    void Release() { g_CursorMessages.push_back("release"); }
    void Drag() { g_CursorMessages.push_back("drag"); }
    void Exit() { g_CursorMessages.push_back("exit"); }
};
void OnPlayerCursorProbe::RegisterClass(srt::ClassBuilder<OnPlayerCursorProbe>& c)
{
    using namespace KavelEngine::MouseMessages;
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&OnPlayerCursorProbe::Enter>(kEnter, srt::Private);
    c.method<&OnPlayerCursorProbe::Over>(kOver, srt::Private);
    c.method<&OnPlayerCursorProbe::Press>(kPress, srt::Private);
    c.method<&OnPlayerCursorProbe::Click>(kClick, srt::Private);
    c.method<&OnPlayerCursorProbe::Release>(kRelease, srt::Private);
    c.method<&OnPlayerCursorProbe::Drag>(kDrag, srt::Private);
    c.method<&OnPlayerCursorProbe::Exit>(kExit, srt::Private);
}

// A handler that fails: the engine's message send catches and logs it.
struct OnPlayerFailingCursorProbe : KavelEngine::MonoBehaviour
{
    KV_CLASS(OnPlayerFailingCursorProbe);
    void Enter() { srt::RaiseInvalidOperation("cursor handler failed"); }
};
void OnPlayerFailingCursorProbe::RegisterClass(srt::ClassBuilder<OnPlayerFailingCursorProbe>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.method<&OnPlayerFailingCursorProbe::Enter>(KavelEngine::MouseMessages::kEnter, srt::Private);
}

const srt::ImageRegistration kOnPlayerGUIImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<OnPlayerGUIProbe>("", "OnPlayerGUIProbe");
        image.add<OnPlayerCursorProbe>("", "OnPlayerCursorProbe");
        image.add<OnPlayerFailingCursorProbe>("", "OnPlayerFailingCursorProbe");
    },
};
const PlayerTestImage kOnPlayerGUITestImage{"PlayerGUIScriptTests.dll", kOnPlayerGUIImage, std::size(kOnPlayerGUIImage)};

template <class W> W* OnPlayerGUIWrapper(Object* object)
{
    return reinterpret_cast<W*>(GetOrCreateScriptingWrapper(object));
}

void AddScript(GameObject* gameObject, const srt::Class* klass)
{
    auto* wrapper = OnPlayerGUIWrapper<KavelEngine::GameObject>(gameObject);
    ASSERT_TRUE(static_cast<bool>(wrapper->AddComponent(kvapi::TypeObjectOf(klass))));
}

// One display-link tick as the shell runs it: the touches, then the loop.
void ShellFrame()
{
    KavelUpdateInput();
    PlayerLoop(true);
}

sys::DriverEvent TouchEvent(sys::TouchPhase phase, double x, double y)
{
    sys::DriverEvent event;
    event.kind = sys::DriverEventKind::Touch;
    event.touch.id = 1;
    event.touch.phase = phase;
    event.touch.x = event.touch.previousX = x;
    event.touch.y = event.touch.previousY = y;
    return event;
}
} // namespace

TEST_F(SandboxFixture, GUIPassesRunThroughTheScriptFrameAndTouchesReachAGUITextureAsMouseMessages)
{
    ExpectInFreshProcess(
        [this]
        {
            // Frames are drawn on the GL device: the GUI repaints and the GUI
            // layer takes in its elements when its camera renders.
            const std::string data = m_Bundle + "/Data";
            std::string error;
            ASSERT_TRUE(tools::WriteDataFolder(data, tools::DataFolderOptions{}, error)) << error;
            srt::DeclareImage(kOnPlayerGUITestImage.name, kOnPlayerGUITestImage.registrations,
                              kOnPlayerGUITestImage.count);
            PlayerOnGLES player;
            InstallScreenManagerIPhone();
            ASSERT_NO_FATAL_FAILURE(player.Start(data, m_Bundle, true));
            const sys::Rect bounds = sys::MainScreenBounds();
            const float scale = GetScreenScale(sys::MainScreen());
            KavelOrientationChanged(static_cast<int32_t>(bounds.width * scale),
                                    static_cast<int32_t>(bounds.height * scale), 1);
            // The touch layer as the shell starts it.
            InstallTouchInput();
            GetKavelEngineInterface().startSensorsAndTouches();
            sys::Window window(sys::MainScreenBounds());
            window.MakeKeyAndVisible();
            std::unique_ptr<KavelView> view = KavelView::InitFromMainScreen();
            window.AddSubview(view.get());

            // The GUI method, per event of a frame.
            GameObject* guiObject = CreateGameObject("GUI", "Transform", nullptr);
            AddScript(guiObject, srt::ClassOf<OnPlayerGUIProbe>());
            ShellFrame();
            ShellFrame();
            ASSERT_FALSE(g_GUIProbeCalls.empty()) << "the GUI method ran";
            EXPECT_NE(std::find(g_GUIProbeCalls.begin(), g_GUIProbeCalls.end(), "8 builtin own"), g_GUIProbeCalls.end())
                << testing::PrintToString(g_GUIProbeCalls);
            EXPECT_NE(std::find(g_GUIProbeCalls.begin(), g_GUIProbeCalls.end(), "7 builtin own placed"),
                      g_GUIProbeCalls.end())
                << testing::PrintToString(g_GUIProbeCalls);

            // A camera with a GUI layer over the whole screen, and a GUI texture
            // under its middle.
            GameObject* cameraObject = CreateGameObject("Eye", "Transform", "Camera", "GUILayer", nullptr);
            ASSERT_NE(cameraObject->QueryComponentExactClassID(GUILayer::kClassID), nullptr);
            GameObject* button = CreateGameObject("Button", "Transform", "GUITexture", nullptr);
            button->QueryTransform()->SetLocalPosition(Vector3f(0.5f, 0.5f, 0));
            button->QueryTransform()->SetLocalScale(Vector3f(0, 0, 1));
            auto* texture = static_cast<GUITexture*>(button->QueryComponentExactClassID(GUITexture::kClassID));
            texture->m_PixelInset = Rectf(-40, -40, 80, 80);
            AddScript(button, srt::ClassOf<OnPlayerFailingCursorProbe>());
            AddScript(button, srt::ClassOf<OnPlayerCursorProbe>());
            ShellFrame();

            const double x = bounds.width / 2, y = bounds.height / 2;
            g_CursorMessages.clear();
            LogCapture log;
            sys::HeadlessDriver::DeliverInputEvent(TouchEvent(sys::kTouchBegan, x, y));
            ShellFrame();
            sys::HeadlessDriver::DeliverInputEvent(TouchEvent(sys::kTouchEnded, x, y));
            ShellFrame();
            ShellFrame();
            // The mouse comes to the touch as the button goes down; the release
            // over the same element is a click. It stays over the element after.
            EXPECT_EQ(g_CursorMessages, (std::vector<std::string>{"press", "enter", "over", "click", "release", "over",
                                                                  "over"}))
                << "a failing handler before it on the same object stops nothing";
            EXPECT_EQ(log.Count("cursor handler failed"), 1);
            view->RemoveFromSuperview();
            player.Stop();
            SetScreenManagerFactory(nullptr);
        },
        [this] { TearDown(); });
}
