/*
 * Keeps one shared tooltip box and lets UI objects open it. A source wires pointer events to
 * itself in its Awake, for touch or for mouse, and passes its text and world position to the
 * static Show, which uses the instance that Tooltip::Awake registered; that Awake must therefore
 * have run first. The box is parked out of sight for a frame while its layout adapts to the text,
 * then measured and placed near the point. Hiding deactivates the box's object, whether the source
 * asks for it or a press anywhere.
 */
#include "Game/Core/DebugOptions.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Ui/TooltipSource.h"
#include "Game/World/PlaceSupport.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Platform/Input.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/UI/Canvas.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/EventSystem/EventTrigger.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::Vector2;
using KavelEngine::Vector3;
using KavelEngine::EventSystems::EventTrigger;
using KavelEngine::EventSystems::EventTriggerType;
namespace
{
template <class T> bool TipAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
bool TouchDown()
{
    return KavelEngine::Input::get_touchCount() > 0;
}
} // namespace

// ---- The box ------------------------------------------------------------------------------------

bool Tooltip::IsVisible()
{
    return TipAlive(instance) && instance->get_gameObject()->get_activeSelf();
}

KavelEngine::Coroutine* Tooltip::Show(srt::String* text, Vector2 position, float sideOffset)
{
    return srt::Checked(instance)->ShowAt(text, position, sideOffset);
}

void Tooltip::Hide()
{
    if (TipAlive(instance))
        instance->get_gameObject()->SetActive(false);
}

void Tooltip::Awake()
{
    // The first box to wake becomes the shared one. A later duplicate removes its own component
    // and returns before it can replace instance.
    if (TipAlive(instance) && instance != this)
    {
        KavelEngine::Object::Destroy(this);
        return;
    }
    instance = this;
    rectTransform = static_cast<KavelEngine::RectTransform*>(GetComponent<KavelEngine::RectTransform>().object());
    label = GetComponentInChildren<KavelEngine::UI::Text>().object();
    // Without a canvas on the root no camera is set here, and PlaceRoutine then leaves the box off
    // screen.
    if (Ref<KavelEngine::Transform> root = get_transform()->get_root())
        if (Ref<KavelEngine::Canvas> canvas = root->GetComponent<KavelEngine::Canvas>())
            viewCamera = canvas->get_worldCamera().object();
    get_gameObject()->SetActive(false);
}

KavelEngine::Coroutine* Tooltip::ShowAt(srt::String* text, Vector2 position, float sideOffset)
{
    if (TipAlive(label))
        label->set_text(text);
    // Far outside the view, so that the layout settles unseen for a frame.
    get_transform()->set_position(Vector3{kOffscreenX, 0.0f, 0.0f});
    // The object must be active before a coroutine starts on it. The box has been moved away by
    // then, so it does not flash up at its old place.
    get_gameObject()->SetActive(true);
    return StartCoroutine(PlaceRoutine(position, sideOffset));
}

// Returns the centre for a box of the given size. Values are in world units except sideOffset, a
// fraction of the view's width. The examples below take a 16 by 10 view centred on (0, 0) and a 4
// by 2 box.
Vector2 Tooltip::Place(Vector2 size, Vector2 position, Vector2 viewCentre, Vector2 viewSize, float sideOffset)
{
    const float viewLeft = viewCentre.x - viewSize.x / 2.0f;
    const float viewRight = viewCentre.x + viewSize.x / 2.0f;
    const float viewBottom = viewCentre.y - viewSize.y / 2.0f;
    const float viewTop = viewCentre.y + viewSize.y / 2.0f;
    float left = position.x - size.x / 2.0f;
    float bottom = position.y + 0.5f;
    // Above the point if there is room and no side offset. At (7, 0) the box would span x from 5
    // to 9, so it is pushed back to 4 to 8 and centred on (6, 1.5).
    if (bottom + size.y <= viewTop && sideOffset == 0.0f)
    {
        if (left + size.x > viewRight)
            left = viewRight - size.x;
        else if (left < viewLeft)
            left = viewLeft;
    }
    else
    {
        // Otherwise beside the point: to its left with a gap of 0.5, or to its right with a gap of
        // 1 if the left side would leave the view. At (7, 4) the centre is (4.5, 4); at (-7, 4)
        // the left edge would be -11.5, so it becomes -6 and the centre (-4, 4).
        bottom = position.y - size.y / 2.0f;
        left = position.x - 0.5f - size.x;
        if (left < viewLeft)
            left = position.x + 1.0f;
        if (bottom + size.y > viewTop)
            bottom = viewTop - size.y;
        else if (bottom < viewBottom)
            bottom = viewBottom;
    }
    // Added after the edge checks; an offset of 0.1 moves the box by 1.6 in a view 16 wide.
    left += sideOffset * viewSize.x;
    return Vector2{left + size.x / 2.0f, bottom + size.y / 2.0f};
}

srt::Enumerator Tooltip::PlaceRoutine(Vector2 position, float sideOffset)
{
    co_yield nullptr;
    if (!TipAlive(rectTransform) || !TipAlive(viewCamera))
        co_return;
    auto* corners = srt::Array<Vector3>::New(4);
    rectTransform->GetWorldCorners(corners);
    // Corners run from lower left by way of upper left and upper right to lower right, so 3 and 0
    // give the width, 1 and 0 the height.
    const Vector2 size{corners->data()[3].x - corners->data()[0].x, corners->data()[1].y - corners->data()[0].y};
    // The orthographic size is half the view's height: 5 with an aspect of 1.6 makes a view of 16
    // by 10.
    const float height = 2.0f * viewCamera->get_orthographicSize();
    const Vector2 viewSize{height * viewCamera->get_aspect(), height};
    const Vector3 eye = viewCamera->get_transform()->get_position();
    const Vector2 centre = Place(size, position, Vector2{eye.x, eye.y}, viewSize, sideOffset);
    get_transform()->set_position(Vector3{centre.x, centre.y, 0.0f});
}

void Tooltip::Update()
{
    // The count is tested first so that GetTouch(0) is not called without a touch.
    const bool touched = KavelEngine::Input::get_touchCount() > 0 && KavelEngine::Input::GetTouch(0).get_phase() == 0;
    if (KavelEngine::Input::GetMouseButtonDown(0) || touched)
        get_gameObject()->SetActive(false);
}

// ---- The sources --------------------------------------------------------------------------------

namespace
{
// The handler is looked up by name with one parameter, so the string must match a name registered
// in TooltipSource::RegisterClass; rename both together.
void AddEntry(EventTrigger* trigger, EventTriggerType kind, TooltipSource* source, const char* method)
{
    auto* entry = kvapi::NewObject<EventTrigger::Entry>();
    entry->ctor();
    entry->eventID = kind;
    entry->callback->AddListener(static_cast<KavelEngine::EventAction<srt::Object*>*>(
        srt::DelegateNew(srt::ClassOf<KavelEngine::EventAction<srt::Object*>>(), source,
                         srt::ClassGetMethodByName(srt::ClassOf<TooltipSource>(), method, 1,
                                                   srt::kLookupInstanceOnly))));
    trigger->get_triggers()->Add(entry);
}
} // namespace

void TooltipSource::Awake()
{
    Ref<EventTrigger> found = GetComponent<EventTrigger>();
    if (found == nullptr)
        found = get_gameObject()->AddComponent<EventTrigger>();
    trigger = found.object();
    if (!TipAlive(found.object()))
        return;
    // Touch needs no exit entry, because HoldRoutine hides the box itself once the touch ends.
    if (DebugOptions::IsMobile())
        AddEntry(found.object(), EventTriggerType::PointerDown, this, "OnPointerDown");
    else
    {
        AddEntry(found.object(), EventTriggerType::PointerEnter, this, "OnPointerEnter");
        AddEntry(found.object(), EventTriggerType::PointerExit, this, "OnPointerExit");
    }
}

void TooltipSource::ShowTooltip()
{
    if (text == nullptr || text->length == 0)
        return;
    // With localize set, text holds a term to look up, not the words to display.
    srt::String* shown = localize ? TermLookup::Get(text) : text;
    const Vector3 at = get_transform()->get_position();
    (void)Tooltip::Show(shown, Vector2{at.x, at.y}, sideOffset);
}

void TooltipSource::OnPointerEnter(srt::Object*)
{
    ShowTooltip();
}

void TooltipSource::OnShowRequest(srt::Object*)
{
    ShowTooltip();
}

void TooltipSource::OnPointerExit(srt::Object*)
{
    Tooltip::Hide();
}

void TooltipSource::OnPointerDown(srt::Object*)
{
    (void)StartCoroutine(HoldRoutine());
}

// Lifting before kHoldSeconds have passed ends the routine with nothing shown. TouchDown counts
// any finger, so the box stays until no touch is left.
srt::Enumerator TooltipSource::HoldRoutine()
{
    const float start = KavelEngine::Time::get_time();
    while (KavelEngine::Time::get_time() - start < kHoldSeconds)
    {
        if (!TouchDown())
            co_return;
        co_yield nullptr;
    }
    ShowTooltip();
    while (TouchDown())
        co_yield nullptr;
    Tooltip::Hide();
}

// ---- Registration -------------------------------------------------------------------------------

void Tooltip::RegisterClass(srt::ClassBuilder<Tooltip>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.static_field<&Tooltip::instance>("instance", srt::Private);
    // The NotSerialized fields are filled in by Awake.
    c.field<&Tooltip::rectTransform>("rectTransform", srt::Private | srt::NotSerialized);
    c.field<&Tooltip::label>("label", srt::Private | srt::NotSerialized);
    c.field<&Tooltip::viewCamera>("viewCamera", srt::Private | srt::NotSerialized);
    c.method<&Tooltip::IsVisible>("IsVisible");
    c.method<&Tooltip::Show>("Show");
    c.method<&Tooltip::Hide>("Hide");
    c.method<&Tooltip::ShowAt>("ShowAt");
    c.method<&Tooltip::Awake>("Awake", srt::Private);
    c.method<&Tooltip::Update>("Update", srt::Private);
    c.method<&Tooltip::PlaceRoutine>("PlaceRoutine", srt::Private);
}

void TooltipSource::RegisterClass(srt::ClassBuilder<TooltipSource>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&TooltipSource::text>("text");
    c.field<&TooltipSource::localize>("localize");
    c.field<&TooltipSource::trigger>("trigger", srt::Private | srt::NotSerialized);
    c.field<&TooltipSource::sideOffset>("sideOffset");
    c.method<&TooltipSource::GetText>("GetText");
    c.method<&TooltipSource::SetText>("SetText");
    c.method<&TooltipSource::Awake>("Awake", srt::Private);
    c.method<&TooltipSource::ShowTooltip>("ShowTooltip");
    c.method<&TooltipSource::OnPointerEnter>("OnPointerEnter");
    c.method<&TooltipSource::OnShowRequest>("OnShowRequest");
    c.method<&TooltipSource::OnPointerExit>("OnPointerExit");
    c.method<&TooltipSource::OnPointerDown>("OnPointerDown");
    c.method<&TooltipSource::HoldRoutine>("HoldRoutine", srt::Private);
}

void RegisterTooltip(srt::ImageBuilder& image)
{
    image.add<Tooltip>("", "Tooltip");
}
} // namespace kvgame
