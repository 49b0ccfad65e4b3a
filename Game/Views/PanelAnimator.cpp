/*
 * Slides a panel between its place in the scene and a spot just past one screen edge. Start
 * measures both positions, after which SetVisibleAnimated is the one way in for every change of
 * visibility: it stops a running slide, then either starts the Slide coroutine or places the panel
 * at once. The visible flag holds the state asked for and changes before the movement does, while
 * slide holds the coroutine under way. Slide reads the flag at its end to decide whether the
 * object stays active.
 */
#include "Game/Views/PanelAnimator.h"

#include "Game/Core/SceneNames.h"
#include "Game/Ui/OverlayCanvas.h"
#include "Game/Util/HandlerRegistration.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Vector2;
using KavelEngine::Vector3;

namespace
{
// The named panel camera when the scene has one, else the main camera.
Ref<KavelEngine::Camera> PanelScreenCamera()
{
    Ref<KavelEngine::GameObject> named = KavelEngine::GameObject::Find(srt::StringNew(names::kPanelCamera));
    // A named object without a camera component also falls through to the main camera.
    if (named != nullptr)
        if (Ref<KavelEngine::Camera> camera = named->GetComponent<KavelEngine::Camera>())
            return camera;
    return KavelEngine::Camera::get_main();
}

// The screen's bottom-left and top-right corners in the panel's world. An
// overlay canvas lays its elements out in screen pixels, which no camera
// maps to, so there the screen is the pixel rectangle; elsewhere the
// panel camera's view is the screen.
bool PanelScreenCorners(KavelEngine::Component& panel, Vector3& screenMin, Vector3& screenMax)
{
    if (OnOverlayCanvas(panel))
    {
        screenMin = Vector3{0.0f, 0.0f, 0.0f};
        screenMax = Vector3{static_cast<float>(KavelEngine::Screen::get_width()),
                            static_cast<float>(KavelEngine::Screen::get_height()), 0.0f};
        return true;
    }
    Ref<KavelEngine::Camera> camera = PanelScreenCamera();
    if (camera == nullptr)
        return false;
    screenMin = camera->ViewportToWorldPoint(Vector3{0.0f, 0.0f, 0.0f});
    screenMax = camera->ViewportToWorldPoint(Vector3{1.0f, 1.0f, 0.0f});
    return true;
}
} // namespace

void VisibilityChangedHandler::Invoke(bool value)
{
    KavelEngine::EventAction<bool>::InvokeAll(this, value);
}

void PanelAnimator::ctor()
{
    side = 2;
    // Matches a panel standing in its place in the scene. Start's first call therefore changes
    // nothing for startVisible true and really hides the panel for false.
    visible = true;
}

void PanelAnimator::Start()
{
    rectTransform = GetComponent<KavelEngine::RectTransform>();
    const Vector3 here = get_transform()->get_position();
    // Must be read before anything moves the panel, since the position it has now becomes the
    // shown one.
    shownPosition = Vector2{here.x, here.y};
    auto* corners = srt::Array<Vector3>::New(4);
    srt::Checked(rectTransform.object())->GetWorldCorners(corners);
    const Vector3 bottomLeft = corners->data()[0];
    const Vector3 topRight = corners->data()[2];
    float dx = 0.0f;
    float dy = 0.0f;
    Vector3 screenMin;
    Vector3 screenMax;
    if (PanelScreenCorners(*this, screenMin, screenMax))
    {
        // The distance is measured from the panel's inner edge to the screen edge it leaves by.
        // For side 2 with the panel's left edge at 1500 and the screen's right edge at 1920, dx is
        // -420, so the hidden position lies 420 further right. Without a camera both distances
        // stay 0 and hiding only deactivates the object.
        switch (side)
        {
        case 0:
            dx = topRight.x - screenMin.x;
            break;
        case 1:
            dy = bottomLeft.y - screenMax.y;
            break;
        case 2:
            dx = bottomLeft.x - screenMax.x;
            break;
        case 3:
            dy = topRight.y - screenMin.y;
            break;
        default:
            break;
        }
    }
    hiddenPosition = Vector2{shownPosition.x - dx, shownPosition.y - dy};
    (void)SetVisibleAnimated(startVisible, false);
    if (slideInOnStart)
        (void)SetVisibleAnimated(true, true);
}

KavelEngine::Coroutine* PanelAnimator::SetVisibleAnimated(bool value, bool animate)
{
    // A repeated request leaves a running slide alone and returns it, or null when none runs.
    if (value == visible)
        return slide;
    visible = value;
    if (slide != nullptr)
    {
        // Two slides left running would pull the panel toward opposite targets.
        StopCoroutine(slide);
        slide = nullptr;
    }
    Ref<KavelEngine::GameObject> panel = get_gameObject();
    // The object must be active before the slide starts, as an inactive one cannot run a
    // coroutine. Under an inactive parent it still cannot, so the test below then places the panel
    // directly.
    if (value)
        panel->SetActive(true);
    if (animate && panel->get_activeInHierarchy())
    {
        slide = StartCoroutine(Slide(value ? shownPosition : hiddenPosition));
        if (value && VisibilityChanged != nullptr)
            VisibilityChanged->Invoke(true);
        return slide;
    }
    PlaceAt(value ? shownPosition : hiddenPosition);
    panel->SetActive(value);
    return nullptr;
}

void PanelAnimator::PlaceAt(Vector2 position)
{
    Ref<KavelEngine::Transform> transform = get_transform();
    const Vector3 here = transform->get_position();
    transform->set_position(Vector3{position.x, position.y, here.z});
}

// Smooth start and end over the slide's 0.3 s; the first move comes one
// frame after the start. A transform under a scaled canvas may not hold the
// target exactly, so the slide also ends once its time is up.
srt::Enumerator PanelAnimator::Slide(Vector2 target)
{
    const float startTime = KavelEngine::Time::get_time();
    // Starts from wherever the panel is, so a slide reversed halfway goes on from there without a
    // jump.
    const Vector3 start = get_transform()->get_position();
    bool timeUp = false;
    for (;;)
    {
        const Vector3 here = get_transform()->get_position();
        if ((here.x == target.x && here.y == target.y) || timeUp)
            break;
        const float t = (KavelEngine::Time::get_time() - startTime) / kSlideSeconds;
        PlaceAt(Vector2{KavelEngine::Mathf::SmoothStep(start.x, target.x, t),
                        KavelEngine::Mathf::SmoothStep(start.y, target.y, t)});
        // Tested on the next pass, after the yield, so the end position stands for a frame before
        // the object may be deactivated.
        timeUp = t >= 1.0f;
        co_yield nullptr;
    }
    // Cleared before the handlers run, so one that asks for a new slide does not find this
    // finished one to stop.
    slide = nullptr;
    get_gameObject()->SetActive(visible);
    if (!visible && VisibilityChanged != nullptr)
        VisibilityChanged->Invoke(false);
}

void PanelAnimator::AddVisibilityChangedHandler(VisibilityChangedHandler* handler)
{
    CombineHandler(VisibilityChanged, handler);
}
void PanelAnimator::RemoveVisibilityChangedHandler(VisibilityChangedHandler* handler)
{
    RemoveHandler(VisibilityChanged, handler);
}
} // namespace kvgame
