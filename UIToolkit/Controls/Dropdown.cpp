/*
 * Shows the chosen option in a caption and runs the popup list that changes it. Show checks and
 * prepares the template once, clones it, fills one row per option, sizes and places the list, then
 * puts a blocker behind it. A row's toggle reports through DropdownItemSelection to OnSelectItem,
 * which turns the row's place among its siblings into an index, passes it to set_value and calls
 * Hide. Hide removes the blocker at once but leaves the list to a coroutine, so m_Dropdown stays
 * set during the fade and Show does nothing until it is cleared.
 */
#include "UIToolkit/Controls/Dropdown.h"

#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/TextFormatter.h"
#include "ScriptAPI/Platform/Application.h"
#include "ScriptAPI/UI/RectTransform.h"
#include "UIToolkit/Controls/ControlsTexts.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Core/Pools.h"
#include "UIToolkit/EventSystem/EventSystem.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

namespace KavelEngine::UI
{
using EventSystems::BaseEventData;
using EventSystems::EventSystem;
using EventSystems::PointerEventData;

namespace
{
// Used both as the fade time and as the delay before the list is destroyed, so that the list goes
// when its fade-out is due to end.
constexpr float kDropdownFadeSeconds = 0.15f;
// The blocker takes this order minus one, 29999, so the two must stay adjacent for the list to sit
// directly above it.
constexpr int32_t kDropdownListSortingOrder = 30000;

// The text an option shows: its own, or the empty text.
srt::String* DropdownOptionText(OptionData* data)
{
    return data->get_text() != nullptr ? data->get_text() : srt::StringNew("");
}

// True when `inner` is `outer`'s object or lies below it.
bool DropdownInside(Component* inner, Transform* outer)
{
    return inner->get_transform()->IsChildOf(outer);
}

// A transform as the rect transform it must be; anything else is an invalid cast.
RectTransform* DropdownRect(Transform* transform)
{
    return kvapi::GenericCast<RectTransform>(static_cast<srt::Object*>(transform)).object();
}

// Binds a delegate to a method looked up by its name and argument count at run time. Renaming a
// method passed here, such as Hide, SetAlpha or OnValueChanged, still compiles, so the string must
// be changed along with it.
template <class T, class Target> T* DropdownDelegate(Target* target, const char* method, int32_t argCount)
{
    return static_cast<T*>(srt::DelegateNew(srt::ClassOf<T>(), target,
                                            srt::ClassGetMethodByName(srt::ClassOf<Target>(), method, argCount)));
}
} // namespace

// ---- Option data -------------------------------------------------------------------------------

void OptionDataList::ctor()
{
    m_Options = kvapi::NewObject<srt::List<OptionData*>>();
    m_Options->ctor();
}

// ---- Items -------------------------------------------------------------------------------------

void DropdownItem::OnPointerEnter_impl(PointerEventData*)
{
    Ref<EventSystem> system = EventSystem::get_current();
    // Without a current event system there is no selection to move, so the pointer is ignored.
    if (system == nullptr)
        return;
    // Moving the selection to the row under the pointer lets keyboard or gamepad navigation carry
    // on from there.
    system->SetSelectedGameObject(get_gameObject().object(), system->get_baseEventDataCache());
}

void DropdownItem::OnCancel_impl(BaseEventData*)
{
    // The owner is found by walking up the hierarchy, so this depends on the list lying below its
    // drop-down. Show parents the list next to the template, which means the template has to be
    // below the drop-down too.
    Ref<Dropdown> dropdown = GetComponentInParent<Dropdown>();
    if (dropdown != nullptr)
        dropdown->Hide();
}

// The new state is ignored: a row switched off counts as a choice just like one switched on, and
// OnSelectItem reads the toggle itself.
void DropdownItemSelection::OnValueChanged(bool)
{
    dropdown->OnSelectItem(toggle.object());
}

// ---- Dropdown ----------------------------------------------------------------------------------

void Dropdown::StaticInitializer()
{
    // One blank option shared by all drop-downs, used as the caption's source when the option list
    // is empty. Changing its text or image would show up in each empty drop-down.
    s_NoOptionData = kvapi::NewObject<OptionData>();
    s_NoOptionData->ctor();
}

void Dropdown::ctor()
{
    Selectable::ctor();
    // The option list has to exist before any property is set, because the setters call
    // RefreshShownValue, which reads it.
    m_Options = kvapi::NewObject<OptionDataList>();
    m_Options->ctor();
    m_OnValueChanged = kvapi::NewObject<DropdownEvent>();
    m_OnValueChanged->ctor();
    m_Items = kvapi::NewObject<srt::List<DropdownItem*>>();
    m_Items->ctor();
}

void Dropdown::set_template(RectTransform* value)
{
    m_Template = value;
    RefreshShownValue();
}

void Dropdown::set_captionText(Text* value)
{
    m_CaptionText = value;
    RefreshShownValue();
}

void Dropdown::set_captionImage(Image* value)
{
    m_CaptionImage = value;
    RefreshShownValue();
}

void Dropdown::set_itemText(Text* value)
{
    m_ItemText = value;
    RefreshShownValue();
}

void Dropdown::set_itemImage(Image* value)
{
    m_ItemImage = value;
    RefreshShownValue();
}

void Dropdown::set_options(srt::List<OptionData*>* value)
{
    // Stores the caller's list itself, not a copy. Entries added to that list later reach the
    // caption at the next RefreshShownValue. The list must not be null, as the refresh below
    // counts it straight away.
    m_Options->set_options(value);
    RefreshShownValue();
}

// Chooses an option by index, updates the caption and raises the event with the clamped index.
void Dropdown::set_value(int32_t value)
{
    const int32_t count = get_options()->get_Count();
    // While playing, an unchanged value or an empty list ends here with no event. Outside play
    // mode the same value goes through, so the caption is refreshed and the event is raised again.
    if (Application::get_isPlaying() && (value == m_Value || count == 0))
        return;
    // With three options, 7 becomes 2 and -4 becomes 0. Listeners receive this stored value, not
    // the one passed in.
    m_Value = Mathf::Clamp(value, 0, count - 1);
    RefreshShownValue();
    m_OnValueChanged->Invoke(m_Value);
}

void Dropdown::Awake_impl()
{
    // The runner is made here and not in ctor, so AlphaFadeList can be used only after Awake has
    // run.
    m_AlphaTweenRunner = kvapi::NewObject<CoroutineTween::TweenRunner<CoroutineTween::FloatTween>>();
    m_AlphaTweenRunner->ctor();
    m_AlphaTweenRunner->Init(this);
    // An image component without a sprite would draw a plain rectangle, so it is switched off
    // until there is one.
    if (m_CaptionImage != nullptr)
        m_CaptionImage->set_enabled(m_CaptionImage->get_sprite() != nullptr);
    // The template is only a pattern to clone and must not be visible on its own.
    if (m_Template != nullptr)
        m_Template->get_gameObject()->SetActive(false);
}

void Dropdown::RefreshShownValue()
{
    // Class initialisation is what fills s_NoOptionData, so it has to come before the read below.
    kvapi::RunClassConstructor<Dropdown>();
    OptionData* data = s_NoOptionData;
    srt::List<OptionData*>* options = get_options();
    // The index is clamped for display only and m_Value is left alone. With m_Value 5 and three
    // options, the caption shows option 2 while get_value still returns 5.
    if (options->get_Count() > 0)
        data = options->get_Item(Mathf::Clamp(m_Value, 0, options->get_Count() - 1));
    if (m_CaptionText != nullptr)
        m_CaptionText->set_text(data != nullptr ? DropdownOptionText(data) : srt::StringNew(""));
    if (m_CaptionImage != nullptr)
    {
        Sprite* sprite = data != nullptr ? data->get_image() : nullptr;
        m_CaptionImage->set_sprite(sprite);
        m_CaptionImage->set_enabled(Ref<Sprite>(sprite) != nullptr);
    }
}

void Dropdown::AddOptions(srt::List<OptionData*>* options)
{
    // The caller's OptionData objects go into the list as they are, so a later edit to one appears
    // in the caption after the next refresh.
    get_options()->AddRange(options);
    RefreshShownValue();
}

void Dropdown::AddOptions(srt::List<srt::String*>* options)
{
    for (int32_t i = 0; i < srt::Checked(options)->get_Count(); ++i)
    {
        // Wraps the string in its own option. A null string is accepted and shows as an empty
        // caption.
        auto* data = kvapi::NewObject<OptionData>();
        data->ctor(options->get_Item(i));
        get_options()->Add(data);
    }
    RefreshShownValue();
}

void Dropdown::AddOptions(srt::List<Ref<Sprite>>* options)
{
    for (int32_t i = 0; i < srt::Checked(options)->get_Count(); ++i)
    {
        auto* data = kvapi::NewObject<OptionData>();
        data->ctor(options->get_Item(i).object());
        get_options()->Add(data);
    }
    RefreshShownValue();
}

void Dropdown::ClearOptions()
{
    // Blanks the caption but neither resets m_Value nor raises the event. Options added afterwards
    // are shown by the old index, clamped to the new count.
    get_options()->Clear();
    RefreshShownValue();
}

void Dropdown::SetupTemplate()
{
    // Stays false on each early return, so the next Show checks the template again. It turns true
    // only on the last line, and Show then skips this method.
    validTemplate = false;
    if (m_Template == nullptr)
    {
        Debug::LogError(srt::StringNew(Texts::kDropdownNoTemplate), this);
        return;
    }
    Ref<GameObject> templateObject = m_Template->get_gameObject();
    // Component searches in children pass over inactive objects, so the template has to be active
    // for the toggle to be found. Both the error path and the normal end switch it off again.
    templateObject->SetActive(true);
    Ref<Toggle> itemToggle = m_Template->GetComponentInChildren<Toggle>();

    // The checks run in order and the first failure wins. The first one proves that the toggle
    // lies strictly below the template, so the second can count on it having a parent. The text
    // and image must be inside the item because the rows are clones of the item: anything outside
    // would not be copied with it.
    const char* error = nullptr;
    if (itemToggle == nullptr || itemToggle->get_transform() == Ref<Transform>(m_Template.object()))
        error = Texts::kDropdownNoItemToggle;
    else if (!srt::ClassIsSubclassOf(itemToggle->get_transform()->get_parent()->klass, srt::ClassOf<RectTransform>()))
        error = Texts::kDropdownItemParentNotRect;
    else if (m_ItemText != nullptr && !DropdownInside(m_ItemText.object(), itemToggle->get_transform().object()))
        error = Texts::kDropdownItemTextOutside;
    else if (m_ItemImage != nullptr && !DropdownInside(m_ItemImage.object(), itemToggle->get_transform().object()))
        error = Texts::kDropdownItemImageOutside;
    if (error != nullptr)
    {
        Debug::LogError(srt::StringNew(error), m_Template.object());
        templateObject->SetActive(false);
        return;
    }

    // The references are stored on the template's own item. Show depends on cloning to redirect
    // them into the copy, so that each row fills its own text and image.
    Ref<DropdownItem> item = itemToggle->get_gameObject()->AddComponent<DropdownItem>();
    item->set_text(m_ItemText.object());
    item->set_image(m_ItemImage.object());
    item->set_toggle(itemToggle.object());
    item->set_rectTransform(DropdownRect(itemToggle->get_transform().object()));

    Ref<Canvas> popupCanvas = templateObject->GetComponent<Canvas>();
    // Existing components are reused and only the absent ones added. The canvas lifts the list
    // above other content, the raycaster lets that nested canvas receive pointer events, and the
    // group carries the alpha that SetAlpha changes.
    if (popupCanvas == nullptr)
        popupCanvas = templateObject->AddComponent<Canvas>();
    popupCanvas->set_overrideSorting(true);
    popupCanvas->set_sortingOrder(kDropdownListSortingOrder);
    if (templateObject->GetComponent<GraphicRaycaster>() == nullptr)
        templateObject->AddComponent<GraphicRaycaster>();
    if (templateObject->GetComponent<CanvasGroup>() == nullptr)
        templateObject->AddComponent<CanvasGroup>();
    templateObject->SetActive(false);
    validTemplate = true;
}

void Dropdown::OnPointerClick(PointerEventData*)
{
    Show();
}

void Dropdown::OnSubmit(BaseEventData*)
{
    Show();
}

void Dropdown::OnCancel(BaseEventData*)
{
    Hide();
}

void Dropdown::Show()
{
    // A list that is open or still fading out keeps m_Dropdown set, which prevents a second one
    // from being built.
    if (!IsActive() || !IsInteractable() || m_Dropdown != nullptr)
        return;
    if (!validTemplate)
    {
        SetupTemplate();
        if (!validTemplate)
            return;
    }

    // The list is borrowed from a pool and has to be returned on both paths. The canvas is copied
    // out first, because a returned list may be reused.
    srt::List<Ref<Canvas>>* canvases = ListPool<Ref<Canvas>>::Get();
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases);
    if (canvases->get_Count() == 0)
    {
        ListPool<Ref<Canvas>>::Release(canvases);
        return;
    }
    // The search starts at this object and goes up, so entry 0 is the closest canvas. It is used
    // for the bounds check and as the blocker's parent.
    Ref<Canvas> rootCanvas = canvases->get_Item(0);
    ListPool<Ref<Canvas>>::Release(canvases);

    Ref<GameObject> templateObject = m_Template->get_gameObject();
    templateObject->SetActive(true);
    m_Dropdown = CreateDropdownList(templateObject.object());
    m_Dropdown->set_name(srt::StringNew(Texts::kDropdownListName));
    m_Dropdown->SetActive(true);
    RectTransform* dropdownRect = DropdownRect(m_Dropdown->get_transform().object());
    // Passing false keeps the local placement, so the clone appears exactly where the template
    // lies under the same parent.
    dropdownRect->SetParent(m_Template->get_parent().object(), false);

    // Finds the item inside the clone, not the one in the original template. Its parent is the
    // container that receives the rows.
    Ref<DropdownItem> itemTemplate = m_Dropdown->GetComponentInChildren<DropdownItem>();
    Ref<RectTransform> itemTemplateRect = srt::Checked(itemTemplate.object())->get_rectTransform();
    RectTransform* content = srt::Checked(DropdownRect(itemTemplateRect->get_parent().object()));
    itemTemplate->get_gameObject()->SetActive(true);

    // Each rectangle in its own local space; only y is used below.
    const Rect contentRect = content->get_rect();
    const Rect itemTemplateRectValue = itemTemplateRect->get_rect();
    const Vector3 itemLocal = itemTemplateRect->get_localPosition();
    // These two are the gaps between the item and the container's bottom and top edges. With a
    // container from -28 to 0 and an item from -10 to 10 placed at -14, offsetMinY is -10 + 28 -
    // 14 = 4 and offsetMaxY is 10 - 0 - 14 = -4.
    const float offsetMinY = itemTemplateRectValue.get_yMin() - contentRect.get_yMin() + itemLocal.y;
    const float offsetMaxY = itemTemplateRectValue.get_yMax() - contentRect.get_yMax() + itemLocal.y;
    const float itemSizeY = itemTemplateRectValue.height;

    m_Items->Clear();
    Ref<Toggle> prev = nullptr;
    srt::List<OptionData*>* options = get_options();
    for (int32_t i = 0; i < options->get_Count(); ++i)
    {
        OptionData* data = options->get_Item(i);
        DropdownItem* item = AddItem(data, itemTemplate.object(), m_Items);
        if (Ref<DropdownItem>(item) == nullptr)
            continue;
        Toggle* toggle = srt::Checked(item->get_toggle());
        // The state is set before the listener is added; otherwise opening the list would itself
        // count as choosing an option.
        toggle->set_isOn(i == m_Value);
        // The toggle's event passes only a bool, so each row gets a small object that remembers
        // which toggle and drop-down it belongs to.
        auto* selection = kvapi::NewObject<DropdownItemSelection>();
        selection->dropdown = this;
        selection->toggle = toggle;
        toggle->onValueChanged->AddListener(
            DropdownDelegate<EventAction<bool>>(selection, "OnValueChanged", 1));
        // Navigation starts from the current choice.
        if (toggle->get_isOn())
            toggle->Select();
        if (prev != nullptr)
        {
            // Links neighbouring rows both ways: down and right lead to the next row, up and left
            // to the previous. The settings are copies, so they must be written back. Reading the
            // previous row's settings afresh keeps the up link it received one pass earlier.
            Navigation prevNav = prev->get_navigation();
            Navigation toggleNav = toggle->get_navigation();
            prevNav.set_mode(NavigationMode::Explicit);
            toggleNav.set_mode(NavigationMode::Explicit);
            prevNav.set_selectOnDown(toggle);
            prevNav.set_selectOnRight(toggle);
            toggleNav.set_selectOnLeft(prev.object());
            toggleNav.set_selectOnUp(prev.object());
            prev->set_navigation(prevNav);
            toggle->set_navigation(toggleNav);
        }
        prev = toggle;
    }

    Vector2 contentSize = content->get_sizeDelta();
    // Continuing the example, three rows of height 20 give 4 + 60 + 4 = 68, which keeps the
    // template's padding above and below.
    contentSize.y = offsetMinY + itemSizeY * static_cast<float>(m_Items->get_Count()) - offsetMaxY;
    content->set_sizeDelta(contentSize);

    // Shrinks a list that is taller than its rows: 150 against 68 takes 82 off. A list that is
    // shorter keeps its size.
    const float extraSpace = dropdownRect->get_rect().height - content->get_rect().height;
    if (extraSpace > 0.0f)
    {
        Vector2 size = dropdownRect->get_sizeDelta();
        size.y -= extraSpace;
        dropdownRect->set_sizeDelta(size);
    }

    // Keep the list on the reference canvas: flip it on an axis where it leaves it.
    auto* corners = static_cast<srt::Array<Vector3>*>(srt::ArrayNew(srt::ClassOf<Vector3>(), 4));
    dropdownRect->GetWorldCorners(corners);
    RectTransform* rootRect = srt::Checked(DropdownRect(rootCanvas->get_transform().object()));
    const Rect rootRectValue = rootRect->get_rect();
    for (int32_t axis = 0; axis < 2; ++axis)
    {
        bool outside = false;
        for (int32_t i = 0; i < 4; ++i)
        {
            // Corners are compared in the canvas's own space, where its rectangle is defined. One
            // corner outside is enough to flip that axis, and the axes are judged separately.
            const Vector3 corner = rootRect->InverseTransformPoint((*corners)[i]);
            const float at = axis == 0 ? corner.x : corner.y;
            const float min = axis == 0 ? rootRectValue.get_xMin() : rootRectValue.get_yMin();
            const float max = axis == 0 ? rootRectValue.get_xMax() : rootRectValue.get_yMax();
            if (at < min || at > max)
            {
                outside = true;
                break;
            }
        }
        if (outside)
            RectTransformUtility::FlipLayoutOnAxis(dropdownRect, axis, false, false);
    }

    const int32_t n = m_Items->get_Count();
    for (int32_t i = 0; i < n; ++i)
    {
        RectTransform* itemRect = srt::Checked(m_Items->get_Item(i)->get_rectTransform());
        // Anchoring to the container's bottom edge makes the y position below a distance from that
        // edge.
        itemRect->set_anchorMin(Vector2{itemRect->get_anchorMin().x, 0.0f});
        itemRect->set_anchorMax(Vector2{itemRect->get_anchorMax().x, 0.0f});
        // Rows are counted from the bottom, so the first option ends on top. With three rows of
        // 20, a bottom gap of 4 and a pivot of 0.5, the first sits at 4 + 40 + 10 = 54 and the
        // last at 14.
        itemRect->set_anchoredPosition(
            Vector2{itemRect->get_anchoredPosition().x, offsetMinY + itemSizeY * static_cast<float>(n - 1 - i) +
                                                            itemSizeY * itemRect->get_pivot().y});
        itemRect->set_sizeDelta(Vector2{itemRect->get_sizeDelta().x, itemSizeY});
    }

    AlphaFadeList(kDropdownFadeSeconds, 0.0f, 1.0f);
    templateObject->SetActive(false);
    // The item is hidden but stays as a child of the container. OnSelectItem relies on it there
    // when it subtracts one from the row's position.
    itemTemplate->get_gameObject()->SetActive(false);
    // Has to follow the creation of the list, whose canvas CreateBlocker reads for its sorting.
    m_Blocker = CreateBlocker(rootCanvas.object());
}

GameObject* Dropdown::CreateBlocker_impl(Canvas* rootCanvas)
{
    auto* blocker = kvapi::NewObject<GameObject>();
    blocker->ctor(srt::StringNew(Texts::kDropdownBlockerName));
    Ref<RectTransform> blockerRect = blocker->AddComponent<RectTransform>();
    blockerRect->SetParent(srt::Checked(rootCanvas)->get_transform().object(), false);
    // Anchors at opposite corners with no size difference stretch the blocker over the whole
    // canvas.
    blockerRect->set_anchorMin(Vector2{0.0f, 0.0f});
    blockerRect->set_anchorMax(Vector2{1.0f, 1.0f});
    blockerRect->set_sizeDelta(Vector2{0.0f, 0.0f});

    Ref<Canvas> blockerCanvas = blocker->AddComponent<Canvas>();
    blockerCanvas->set_overrideSorting(true);
    Ref<Canvas> listCanvas = m_Dropdown->GetComponent<Canvas>();
    blockerCanvas->set_sortingLayerID(listCanvas->get_sortingLayerID());
    // Same layer, one step below the list: rows still get their clicks, while a click elsewhere on
    // the canvas lands on the blocker.
    blockerCanvas->set_sortingOrder(listCanvas->get_sortingOrder() - 1);

    blocker->AddComponent<GraphicRaycaster>();
    Ref<Image> blockerImage = blocker->AddComponent<Image>();
    // Fully transparent, yet the image is needed as the surface that pointer events hit.
    blockerImage->set_color(Color{0.0f, 0.0f, 0.0f, 0.0f});
    Ref<Button> blockerButton = blocker->AddComponent<Button>();
    blockerButton->get_onClick()->AddListener(DropdownDelegate<EventAction<>>(this, "Hide", 0));
    return blocker;
}

GameObject* Dropdown::CreateDropdownList_impl(GameObject* templateObject)
{
    return Object::Instantiate<GameObject>(templateObject).object();
}

DropdownItem* Dropdown::CreateItem_impl(DropdownItem* itemTemplate)
{
    return Object::Instantiate<DropdownItem>(itemTemplate).object();
}

// Clones one row, fills it from the option and appends it to the list. The caller sets the final
// toggle state and adds the listener afterwards.
DropdownItem* Dropdown::AddItem(OptionData* data, DropdownItem* itemTemplate, srt::List<DropdownItem*>* items)
{
    DropdownItem* item = CreateItem(itemTemplate);
    RectTransform* itemRect = srt::Checked(item)->get_rectTransform();
    itemRect->SetParent(srt::Checked(itemTemplate->get_rectTransform())->get_parent().object(), false);
    item->get_gameObject()->SetActive(true);
    // The count is taken before the row is added, so the number in the name equals the option's
    // index.
    srt::String* name = kvapi::FormatValues(Texts::kDropdownItemName, {srt::Box(items->get_Count())});
    if (data->get_text() != nullptr)
        name = srt::StringOps::Concat(name, srt::StringNew(Texts::kDropdownItemSeparator), data->get_text());
    item->get_gameObject()->set_name(name);
    if (Ref<Toggle>(item->get_toggle()) != nullptr)
        item->get_toggle()->set_isOn(false);
    // A null text is passed on as it is, unlike in the caption, where it is replaced by the empty
    // text.
    if (Ref<Text>(item->get_text()) != nullptr)
        item->get_text()->set_text(data->get_text());
    if (Ref<Image>(item->get_image()) != nullptr)
    {
        item->get_image()->set_sprite(data->get_image());
        item->get_image()->set_enabled(Ref<Sprite>(data->get_image()) != nullptr);
    }
    items->Add(item);
    return item;
}

void Dropdown::AlphaFadeList(float duration, float alpha)
{
    // Starts from the present alpha, so closing a list that has reached only 0.4 fades from there
    // and doesn't jump to full first.
    Ref<CanvasGroup> group = m_Dropdown->GetComponent<CanvasGroup>();
    AlphaFadeList(duration, group->get_alpha(), alpha);
}

void Dropdown::AlphaFadeList(float duration, float start, float end)
{
    if (end == start)
        return;
    CoroutineTween::FloatTween tween{};
    tween.set_duration(duration);
    tween.set_startValue(start);
    tween.set_targetValue(end);
    tween.AddOnChangedCallback(DropdownDelegate<EventAction<float>>(this, "SetAlpha", 1));
    // Runs on real time, like the wait in DelayedDestroyDropdownList, so the list also opens and
    // closes while the game's time is stopped.
    tween.set_ignoreTimeScale(true);
    m_AlphaTweenRunner->StartTween(tween);
}

void Dropdown::SetAlpha(float alpha)
{
    // A tween step may still arrive after the list is gone.
    if (m_Dropdown == nullptr)
        return;
    m_Dropdown->GetComponent<CanvasGroup>()->set_alpha(alpha);
}

void Dropdown::Hide()
{
    if (m_Dropdown != nullptr)
    {
        AlphaFadeList(kDropdownFadeSeconds, 0.0f);
        if (IsActive())
            StartCoroutine(DelayedDestroyDropdownList(kDropdownFadeSeconds));
    }
    // Goes immediately, without waiting for the fade, so the rest of the interface takes clicks
    // again at once.
    if (m_Blocker != nullptr)
        DestroyBlocker(m_Blocker.object());
    m_Blocker = nullptr;
    // Returns the selection to the drop-down, since the selected row is about to disappear.
    Select();
}

// Waits out the fade, then lets go of the rows and the list. Things can change during the wait, so
// the references are tested again afterwards.
srt::Enumerator Dropdown::DelayedDestroyDropdownList(float delay)
{
    auto* wait = kvapi::NewObject<WaitForRealSeconds>();
    wait->ctor(delay);
    co_yield wait;
    for (int32_t i = 0; i < m_Items->get_Count(); ++i)
        if (Ref<DropdownItem>(m_Items->get_Item(i)) != nullptr)
            DestroyItem(m_Items->get_Item(i));
    m_Items->Clear();
    if (m_Dropdown != nullptr)
        DestroyDropdownList(m_Dropdown.object());
    // From here on Show can open a new list.
    m_Dropdown = nullptr;
}

void Dropdown::OnSelectItem(Toggle* toggle)
{
    // A row that arrives switched off is switched on again and still treated as the choice. If it
    // is the current one, set_value changes nothing while playing and the list simply closes.
    if (!toggle->get_isOn())
        toggle->set_isOn(true);
    int32_t selectedIndex = -1;
    Ref<Transform> toggleTransform = toggle->get_transform();
    Ref<Transform> parent = toggleTransform->get_parent();
    for (int32_t i = 0; i < parent->get_childCount(); ++i)
        if (parent->GetChild(i) == toggleTransform)
        {
            // The content's first child is the inactive item template.
            selectedIndex = i - 1;
            break;
        }
    // Covers both a toggle that was not found, -1 from the start, and the template at position 0,
    // which gives 0 - 1. A row at position 3 stands for option 2.
    if (selectedIndex < 0)
        return;
    set_value(selectedIndex);
    Hide();
}
} // namespace KavelEngine::UI
