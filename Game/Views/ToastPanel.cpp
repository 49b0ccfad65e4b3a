/*
 * Runs a banner that shows queued toasts one after another. Show packs its arguments into a
 * record, Enqueue adds it, and ShowNext takes the front record when no routine is set. ShowRoutine
 * fills the views, slides the panel in, waits and asks for the slide out; the animator's
 * visibility event then clears `runningRoutine` and starts the next toast. Awake must run before
 * the first toast, since it makes the queue, finds the views and subscribes to the animator.
 */
#include "Game/Views/ToastPanel.h"

#include "Game/Core/SceneNames.h"
#include "Game/Util/NamedCalls.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;

namespace
{
// Ordinal equality; a null text equals only null.
bool SameText(srt::String* a, srt::String* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return srt::EqualStrings(a, b, false);
}
} // namespace

void ToastPanel::ctor()
{
    displaySeconds = 2.5f;
    highlightColor = KavelEngine::Color{0.0f, 1.0f, 1.0f, 1.0f};
}

PanelAnimator* ToastPanel::GetAnimator()
{
    return animator.object();
}

ToastInfo ToastPanel::MakeToast(srt::String* title, srt::String* text, KavelEngine::Sprite* icon, srt::String* caption,
                                bool highlight)
{
    return ToastInfo{title, text, icon, caption, highlight};
}

void ToastPanel::Show(srt::String* title, srt::String* text, KavelEngine::Sprite* icon, srt::String* caption,
                      bool highlight)
{
    Enqueue(MakeToast(title, text, icon, caption, highlight));
}

void ToastPanel::Awake()
{
    queue = kvapi::NewObject<ToastQueue>();
    animator = GetComponent<PanelAnimator>();
    // This subscription moves the queue on: without it `runningRoutine` would stay set after the
    // first toast and the rest would wait forever.
    srt::Checked(animator.object())
        ->AddVisibilityChangedHandler(static_cast<VisibilityChangedHandler*>(srt::DelegateNew(
            srt::ClassOf<VisibilityChangedHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<ToastPanel>(), "OnPanelVisibilityChanged", 1,
                                      srt::kLookupInstanceOnly))));
    titleLabel = ChildComponentByName<Text>(this, names::kToastTitle);
    textLabel = ChildComponentByName<Text>(this, names::kToastText);
    if (Ref<KavelEngine::Transform> icon = ChildByName(this, names::kToastIcon))
    {
        iconImage = icon->GetComponent<Image>();
        captionLabel = icon->GetComponentInChildren<Text>(true);
    }
    highlightImage = ChildComponentByName<Image>(this, names::kToastHighlight);
    background = GetComponent<Image>();
    // The starting colour is kept to go back to after a highlighted toast.
    normalColor = srt::Checked(background.object())->get_color();
}

// The toast on screen, in all five fields.
bool ToastPanel::IsOnScreen(const ToastInfo& info)
{
    // No copy of the shown record is kept, so the new one is compared with what ShowRoutine wrote
    // into the views.
    return SameText(info.title, titleLabel->get_text()) && SameText(info.text, textLabel->get_text()) &&
           KavelEngine::Object::op_Equality(info.icon, iconImage->get_sprite()) &&
           SameText(info.caption, captionLabel->get_text()) && info.highlight == highlightImage->get_enabled();
}

// Only the toast on screen is compared: equal records already waiting are
// queued again.
void ToastPanel::Enqueue(ToastInfo info)
{
    // The views keep their contents after the slide out, so without the visibility test a toast
    // repeated later would be dropped.
    if (srt::Checked(animator.object())->IsVisible() && IsOnScreen(info))
        return;
    queue->Enqueue(info);
    ShowNext();
}

// A record whose turn comes while a parent of the banner is inactive is lost.
void ToastPanel::ShowNext()
{
    // Three different toasts sent in a row start one routine and leave two records waiting here.
    if (queue->get_Count() == 0 || runningRoutine != nullptr)
        return;
    const ToastInfo next = queue->Dequeue();
    Ref<KavelEngine::GameObject> banner = get_gameObject();
    // A coroutine needs an object active in the hierarchy: the banner's own switch is turned on
    // first, and the check after it covers the parents.
    banner->SetActive(true);
    if (banner->get_activeInHierarchy())
        runningRoutine = StartCoroutine(ShowRoutine(next.title, next.text, next.icon, next.caption, next.highlight));
}

// The next toast starts once the previous one has slid out.
void ToastPanel::OnPanelVisibilityChanged(bool visible)
{
    if (visible)
        return;
    // Cleared before the call, as ShowNext returns at once while a routine is set.
    runningRoutine = nullptr;
    ShowNext();
}

srt::Enumerator ToastPanel::ShowRoutine(srt::String* title, srt::String* text, KavelEngine::Sprite* icon,
                                        srt::String* caption, bool highlight)
{
    titleLabel->set_text(title);
    textLabel->set_text(text);
    iconImage->set_sprite(icon);
    iconImage->set_enabled(Ref<KavelEngine::Sprite>(iconImage->get_sprite()) != nullptr);
    captionLabel->set_text(caption);
    highlightImage->set_enabled(highlight);
    if (highlightImage->get_enabled())
    {
        CallByName(ComponentByName(highlightImage.object(), names::kScaleBounceType), "Play");
        // Both branches set the colour, so a highlight does not carry over to the next plain
        // toast.
        background->set_color(highlightColor);
    }
    else
        background->set_color(normalColor);
    Ref<PanelAnimator> slider = animator;
    if (slider != nullptr)
        co_yield static_cast<srt::Object*>(slider->SetVisibleAnimated(true, true));
    // Made after the slide in has been waited for, so the default 2.5 seconds count from its end.
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(displaySeconds);
    co_yield static_cast<srt::Object*>(wait);
    // Read again because the animator may have been replaced or destroyed during the wait.
    slider = animator;
    if (slider != nullptr)
        (void)slider->SetVisibleAnimated(false, true);
}
} // namespace kvgame
