/*
 * Turns each frame's mouse, touch and wheel state into map actions: taps and long presses go to
 * the game controller and its map cursor, drags and pinches to the map camera. Update works out
 * one pointer count and one set of press, hold and release flags, lets BeginGesture record where
 * and on what a press began, then either moves the camera or hands the gesture to Release. The
 * gesture fields carry this state from frame to frame, and gestureActive gates everything after
 * the wheel. Awake measures the screen and Start fetches the camera that Update then uses.
 */
#include "Game/Core/InputController.h"

#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Views/MapCursor.h"
#include "Game/World/MapCamera.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Math/LayerMask.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "UIToolkit/EventSystem/EventSystem.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Input;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::EventSystems::EventSystem;
using KavelEngine::EventSystems::PointerEventData;
using KavelEngine::EventSystems::RaycastResult;

namespace
{
constexpr int32_t kLeftControl = 306;

Vector2 InputMouse()
{
    const Vector3 mouse = Input::get_mousePosition();
    return Vector2{mouse.x, mouse.y};
}

float InputLength(Vector2 v)
{
    return v.get_magnitude();
}
} // namespace

// A fifth of an inch, or 10 pixels on a screen that gives no density.
void InputController::Awake()
{
    // Kept squared so that Update can compare it with a squared distance and needs no root. At 160
    // dots per inch the threshold is 160 * 0.2 = 32 pixels, stored as 1024.
    dragThresholdSquared = 100.0f;
    const float dpi = KavelEngine::Screen::get_dpi();
    if (dpi != 0.0f)
    {
        const float threshold = dpi * 0.2f;
        dragThresholdSquared = threshold * threshold;
    }
    uiLayer = KavelEngine::LayerMask::NameToLayer(srt::StringNew(names::kUiLayer));
    screenCentre = Vector2{static_cast<float>(KavelEngine::Screen::get_width() / 2),
                           static_cast<float>(KavelEngine::Screen::get_height() / 2)};
    // Touches must not arrive as mouse buttons too: a held button overrides the touch count in
    // Update, so a pinch with two fingers would be taken for one pointer.
    Input::set_simulateMouseWithTouches(false);
}

void InputController::Start()
{
    // The controller fills its camera reference in its own Awake, so the camera is asked for here
    // and not in this class's Awake.
    if (MainGameController* controller = MainGameController::GetInstance())
        mapCamera = controller->GetMapCamera();
}

// The editor's second pointer is the mouse mirrored through the screen centre.
bool InputController::Simulating()
{
    return Input::GetMouseButton(0) && KavelEngine::Application::get_isEditor() && Input::GetKeyInt(kLeftControl);
}

// One point stands for all pointers: the average of the touches, or, in the simulated pinch, the
// point halfway between the mouse and the screen centre. With the centre at (400, 300) and the
// mouse at (600, 300) that is (500, 300).
Vector2 InputController::GetPointerPosition()
{
    const int32_t touches = Input::get_touchCount();
    if (touches > 0)
    {
        Vector2 sum{0.0f, 0.0f};
        for (int32_t i = 0; i < touches; ++i)
            sum = Vector2::op_Addition(sum, Input::GetTouch(i).get_position());
        return Vector2::op_Division(sum, static_cast<float>(touches));
    }
    const Vector2 mouse = InputMouse();
    if (Simulating())
        return Vector2::op_Multiply(Vector2::op_Addition(mouse, screenCentre), 0.5f);
    return mouse;
}

// Without simulation this reads touches 0 and 1, so two touches must exist. Callers ask only for a
// pointer count of two or more, which without simulation comes from the touch count itself.
float InputController::PointerDistance(bool simulated)
{
    if (simulated)
        return InputLength(Vector2::op_Subtraction(InputMouse(), screenCentre));
    return InputLength(Vector2::op_Subtraction(Input::GetTouch(0).get_position(), Input::GetTouch(1).get_position()));
}

// Positions, time and zoom stay as they are, because BeginGesture writes them anew. It does not
// clear the drag flag, so that happens here.
void InputController::ResetGesture()
{
    gestureActive = false;
    dragging = false;
    tileUnderPointer = nullptr;
}

// A press over the UI leaves the gesture as it was.
void InputController::BeginGesture(int32_t pointerCount, bool simulated)
{
    const Vector2 p = GetPointerPosition();
    // Only a single pointer is tested against the UI and the tiles. A second finger that joins
    // keeps the tile the first one found.
    if (pointerCount <= 1)
    {
        Ref<EventSystem> events = EventSystem::get_current();
        if (events != nullptr)
        {
            auto* pointer = kvapi::NewObject<PointerEventData>();
            pointer->ctor(events.object());
            pointer->position = p;
            auto* hits = kvapi::NewObject<srt::List<RaycastResult>>();
            hits->ctor();
            events->RaycastAll(pointer, hits);
            // The first hit with a MapTile is kept, but a hit on the UI layer anywhere in the list
            // drops it and leaves before gestureActive is set.
            for (int32_t i = 0; i < hits->get_Count(); ++i)
            {
                Ref<KavelEngine::GameObject> hit = hits->get_Item(i).get_gameObject();
                if (hit == nullptr)
                    continue;
                if (hit->get_layer() == uiLayer)
                {
                    tileUnderPointer = nullptr;
                    return;
                }
                if (tileUnderPointer == nullptr)
                    tileUnderPointer = hit->GetComponent<MapTile>();
            }
        }
    }
    gestureActive = true;
    startPosition = p;
    lastPosition = p;
    gestureStartTime = KavelEngine::Time::get_time();
    // The pinch is measured against these two starting values and not against the last frame, so
    // rounding does not build up while it lasts.
    if (pointerCount >= 2)
    {
        startZoom = mapCamera->GetZoom();
        startPinchDistance = PointerDistance(simulated);
    }
}

void InputController::Release(int32_t pointerCount, bool simulated)
{
    if (pointerCount > 1 || simulated || dragging || tileUnderPointer == nullptr)
    {
        ResetGesture();
        return;
    }
    const float held = KavelEngine::Time::get_time() - gestureStartTime;
    MainGameController* controller = MainGameController::GetInstance();
    if (controller != nullptr)
    {
        if (held <= kLongPressSeconds)
            controller->OnTileClicked(tileUnderPointer.object());
        else if (Ref<MapCursor> cursor = controller->GetMapCursor())
            cursor->SelectTile(tileUnderPointer.object());
    }
    // After a long press the pointer may still be down. With gestureActive off, Update ignores it
    // until a new press begins.
    ResetGesture();
}

void InputController::Update()
{
    const bool mouseHeld = Input::GetMouseButton(0);
    const int32_t touches = Input::get_touchCount();
    const bool simulated = Simulating();
    int32_t pointerCount = touches;
    // A held left button decides the count alone, whatever the touches say.
    if (mouseHeld)
        pointerCount = simulated ? 2 : 1;

    const Vector2 wheel = Input::get_mouseScrollDelta();
    // The wheel works without any gesture. One step up multiplies the zoom by 0.95, so 10 becomes
    // 9.5; a mouse on or outside the window's edge is ignored.
    if (wheel.y != 0.0f)
    {
        const Vector3 mouse = Input::get_mousePosition();
        if (mouse.x > 0.0f && mouse.x < static_cast<float>(KavelEngine::Screen::get_width()) && mouse.y > 0.0f &&
            mouse.y < static_cast<float>(KavelEngine::Screen::get_height()))
            mapCamera->SetZoom(mapCamera->GetZoom() * (1.0f - 0.05f * wheel.y));
    }

    // The simulated second pointer has no button of its own, so its press and release are read
    // from the change since the last frame. The stored flag may therefore be updated only after
    // all three values are taken.
    const bool pressed = Input::GetMouseButtonDown(0) || Input::GetMouseButtonDown(1) ||
                         (simulated && !simulatedSecondPointer);
    const bool released = Input::GetMouseButtonUp(0) || Input::GetMouseButtonUp(1) ||
                          (!simulated && simulatedSecondPointer);
    const bool held = Input::GetMouseButton(0) || Input::GetMouseButton(1) || (simulated && simulatedSecondPointer);
    simulatedSecondPointer = simulated;

    bool began = false;
    bool ended = false;
    bool down = false;
    for (int32_t i = 0; i < touches; ++i)
    {
        const int32_t phase = Input::GetTouch(i).get_phase();
        if (phase == 0)
            began = true;
        else if (phase == 3)
            ended = true;
        else
            down = true;
    }

    // A press starts the gesture, and so does a release while another pointer is still down, since
    // start and last position must then be taken again.
    if (pressed || began || ((released || ended) && (held || down)))
        BeginGesture(pointerCount, simulated);
    if (!gestureActive)
        return;

    // The right button acts on the press itself and does not wait for its release.
    if (Input::GetMouseButtonDown(1))
    {
        if (tileUnderPointer == nullptr)
            return;
        if (MainGameController* controller = MainGameController::GetInstance())
            if (Ref<MapCursor> cursor = controller->GetMapCursor())
                cursor->SelectTile(tileUnderPointer.object());
        ResetGesture();
        return;
    }

    if (pointerCount > 0 || mouseHeld)
    {
        const bool longPress =
            !dragging && KavelEngine::Time::get_time() - gestureStartTime >= kLongPressSeconds;
        if (!longPress)
        {
            const Vector2 p = GetPointerPosition();
            if (!dragging)
            {
                const float moved = Vector2::SqrMagnitude(Vector2::op_Subtraction(p, startPosition));
                // Two pointers drag at once, a single one only past the threshold. Until then
                // lastPosition still equals the start, so the first pan covers the whole way moved
                // so far.
                if (pointerCount >= 2 || moved >= dragThresholdSquared)
                    dragging = true;
                else
                    return;
            }
            Ref<KavelEngine::Camera> view = mapCamera->GetCamera();
            // Both points go through the camera before it moves. The difference is taken
            // backwards, so the map follows the pointer: a pointer moving right moves the camera
            // left.
            const Vector3 from = view->ScreenToWorldPoint(Vector3{lastPosition.x, lastPosition.y, 0.0f});
            const Vector3 to = view->ScreenToWorldPoint(Vector3{p.x, p.y, 0.0f});
            mapCamera->Pan(Vector2{from.x - to.x, from.y - to.y});
            if (pointerCount >= 2)
            {
                // Two pointers on one pixel, now or at the start, give no
                // ratio: the zoom stays and the pan goes on.
                const float d = PointerDistance(simulated);
                // The zoom shrinks as the pointers part: a start zoom of 6 with a distance growing
                // from 200 to 300 pixels gives 6 * 200 / 300 = 4.
                if (d != 0.0f && startPinchDistance != 0.0f)
                    mapCamera->SetZoomImmediate(startZoom * startPinchDistance / d);
            }
            lastPosition = p;
            return;
        }
    }
    Release(pointerCount, simulated);
}

void InputController::RegisterClass(srt::ClassBuilder<InputController>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&InputController::mapCamera>("mapCamera", srt::Private);
    c.field<&InputController::startPosition>("startPosition", srt::Private);
    c.field<&InputController::lastPosition>("lastPosition", srt::Private);
    c.field<&InputController::gestureActive>("gestureActive", srt::Private);
    c.field<&InputController::simulatedSecondPointer>("simulatedSecondPointer", srt::Private);
    c.field<&InputController::dragging>("dragging", srt::Private);
    c.field<&InputController::gestureStartTime>("gestureStartTime", srt::Private);
    c.field<&InputController::tileUnderPointer>("tileUnderPointer", srt::Private);
    c.field<&InputController::startZoom>("startZoom", srt::Private);
    c.field<&InputController::startPinchDistance>("startPinchDistance", srt::Private);
    c.field<&InputController::dragThresholdSquared>("dragThresholdSquared", srt::Private);
    c.field<&InputController::uiLayer>("uiLayer", srt::Private);
    c.field<&InputController::screenCentre>("screenCentre", srt::Private);
    c.method<&InputController::Awake>("Awake", srt::Private);
    c.method<&InputController::Start>("Start", srt::Private);
    c.method<&InputController::Update>("Update", srt::Private);
    c.method<&InputController::GetPointerPosition>("GetPointerPosition");
    c.method<&InputController::CancelGesture>("CancelGesture");
}

void RegisterInputController(srt::ImageBuilder& image)
{
    image.add<InputController>("", "InputController");
}
} // namespace kvgame
