/*
 * Declares the drop-down control with its options, its rows and the small listener that joins a
 * row to its owner. Options live in an OptionDataList that the drop-down reads for the caption and
 * again when it builds the rows. An open list exists only between Show and the end of the delayed
 * destruction, and m_Dropdown, m_Blocker and m_Items hold its parts for that time. Creating and
 * destroying the blocker, the list and the rows goes through virtual operations, so a derived
 * control can replace those steps and keep the rest.
 */
#pragma once

#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/List.h"
#include "ScriptAPI/Events/ListenerEvent.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Core/Tweens.h"

#include <cstdint>

namespace KavelEngine::UI
{
struct Image;
struct Text;

// One choice of a drop-down: a text, an image, or both.
struct OptionData : srt::Object
{
    KV_CLASS(OptionData);
    // May be null. The caption then shows the empty text, and the row's object name leaves the
    // text out.
    srt::String* m_Text;
    Ref<Sprite> m_Image;

    void ctor() {}
    void ctor(srt::String* text) { m_Text = text; }
    void ctor(Sprite* image) { m_Image = image; }
    void ctor(srt::String* text, Sprite* image)
    {
        m_Text = text;
        m_Image = image;
    }
    srt::String* get_text() { return m_Text; }
    void set_text(srt::String* value) { m_Text = value; }
    Sprite* get_image() { return m_Image.object(); }
    void set_image(Sprite* value) { m_Image = value; }
};

// The stored list of a drop-down's choices.
struct OptionDataList : srt::Object
{
    KV_CLASS(OptionDataList);
    // Held by reference and swapped as a whole by set_options, so whoever supplied the list shares
    // it.
    srt::List<OptionData*>* m_Options;

    void ctor();
    srt::List<OptionData*>* get_options() { return m_Options; }
    void set_options(srt::List<OptionData*>* value) { m_Options = value; }
};

// The index of the chosen option.
struct DropdownEvent : ListenerEvent<int32_t>
{
    KV_CLASS(DropdownEvent);
    void ctor() { ListenerEvent<int32_t>::ctor(); }
};

// One row of an open list: it takes the selection when the pointer enters it
// and closes its list on cancel.
struct DropdownItem : MonoBehaviour
{
    KV_CLASS(DropdownItem);
    // These four are filled in on the template's item by SetupTemplate. The text and image are
    // optional and AddItem tests them before use, while Show requires the toggle and the rect
    // transform.
    Ref<Text> m_Text;
    Ref<Image> m_Image;
    Ref<RectTransform> m_RectTransform;
    Ref<Toggle> m_Toggle;

    void ctor() { MonoBehaviour::ctor(); }
    Text* get_text() { return m_Text.object(); }
    void set_text(Text* value) { m_Text = value; }
    Image* get_image() { return m_Image.object(); }
    void set_image(Image* value) { m_Image = value; }
    RectTransform* get_rectTransform() { return m_RectTransform.object(); }
    void set_rectTransform(RectTransform* value) { m_RectTransform = value; }
    Toggle* get_toggle() { return m_Toggle.object(); }
    void set_toggle(Toggle* value) { m_Toggle = value; }

    KV_VIRTUAL(void, OnPointerEnter, (EventSystems::PointerEventData * eventData), (eventData));
    void OnPointerEnter_impl(EventSystems::PointerEventData* eventData);
    KV_VIRTUAL(void, OnCancel, (EventSystems::BaseEventData * eventData), (eventData));
    void OnCancel_impl(EventSystems::BaseEventData* eventData);
};

struct Dropdown;

// The listener an item's toggle calls: it hands its own toggle to the
// drop-down that built it.
struct DropdownItemSelection : srt::Object
{
    KV_CLASS(DropdownItemSelection);
    // Set by Show straight after allocation, before the listener is registered.
    Ref<Dropdown> dropdown;
    Ref<Toggle> toggle;

    void OnValueChanged(bool on);
};

// Shows the chosen option's caption; a click or submit opens a list of every
// option, built from a template, drawn above everything behind a blocker that
// closes it.
struct Dropdown : Selectable
{
    KV_CLASS(Dropdown);
    // Kept inactive except while it is being checked or cloned.
    Ref<RectTransform> m_Template;
    Ref<Text> m_CaptionText;
    Ref<Image> m_CaptionImage;
    // The item text and image must lie inside the template's item, or SetupTemplate rejects the
    // template.
    Ref<Text> m_ItemText;
    Ref<Image> m_ItemImage;
    // Index into the options. It can lie beyond the end after the list shrinks, because only
    // set_value clamps what is stored; RefreshShownValue clamps its own copy.
    int32_t m_Value;
    OptionDataList* m_Options;
    DropdownEvent* m_OnValueChanged;
    // Not null from Show until the delayed destruction ends, so it also marks a list that is still
    // fading out.
    Ref<GameObject> m_Dropdown;
    Ref<GameObject> m_Blocker;
    // The rows in option order. AddItem appends to it, Show lays the rows out by it, and it is
    // emptied both before a list is built and after one is destroyed.
    srt::List<DropdownItem*>* m_Items;
    CoroutineTween::TweenRunner<CoroutineTween::FloatTween>* m_AlphaTweenRunner;
    // True once SetupTemplate has passed; Show then goes straight to cloning.
    bool validTemplate;

    static inline OptionData* s_NoOptionData = nullptr;

    void ctor();
    static void StaticInitializer();

    RectTransform* get_template() { return m_Template.object(); }
    void set_template(RectTransform* value);
    Text* get_captionText() { return m_CaptionText.object(); }
    void set_captionText(Text* value);
    Image* get_captionImage() { return m_CaptionImage.object(); }
    void set_captionImage(Image* value);
    Text* get_itemText() { return m_ItemText.object(); }
    void set_itemText(Text* value);
    Image* get_itemImage() { return m_ItemImage.object(); }
    void set_itemImage(Image* value);
    // Returns the live list. Changes made through it don't update the caption until
    // RefreshShownValue is called.
    srt::List<OptionData*>* get_options() { return m_Options->get_options(); }
    void set_options(srt::List<OptionData*>* value);
    DropdownEvent* get_onValueChanged() { return m_OnValueChanged; }
    // Replaces the whole event object, so listeners added to the earlier one are no longer called
    // by this drop-down. It must not be null, because set_value invokes it without a test.
    void set_onValueChanged(DropdownEvent* value) { m_OnValueChanged = value; }
    int32_t get_value() { return m_Value; }
    void set_value(int32_t value);

    void AddOptions(srt::List<OptionData*>* options);
    void AddOptions(srt::List<srt::String*>* options);
    void AddOptions(srt::List<Ref<Sprite>>* options);
    void ClearOptions();
    void RefreshShownValue();
    void SetupTemplate();
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);
    void OnCancel(EventSystems::BaseEventData* eventData);
    void Show();
    void Hide();
    DropdownItem* AddItem(OptionData* data, DropdownItem* itemTemplate, srt::List<DropdownItem*>* items);
    void AlphaFadeList(float duration, float alpha);
    // Does nothing when start and end are equal; otherwise it starts a tween that calls SetAlpha.
    void AlphaFadeList(float duration, float start, float end);
    void SetAlpha(float alpha);
    srt::Enumerator DelayedDestroyDropdownList(float delay);
    void OnSelectItem(Toggle* toggle);

    // The factory operations, in slot order.
    KV_VIRTUAL(GameObject*, CreateBlocker, (Canvas * rootCanvas), (rootCanvas));
    // The default reads the canvas of m_Dropdown, so the list must exist before this is called.
    // The result is kept in m_Blocker and handed to DestroyBlocker by Hide.
    GameObject* CreateBlocker_impl(Canvas* rootCanvas);
    KV_VIRTUAL(void, DestroyBlocker, (GameObject * blocker), (blocker));
    void DestroyBlocker_impl(GameObject* blocker) { Object::Destroy(blocker); }
    KV_VIRTUAL(GameObject*, CreateDropdownList, (GameObject * templateObject), (templateObject));
    // The result must contain a DropdownItem and carry a Canvas and a CanvasGroup, since Show,
    // CreateBlocker and the fade use them. A plain clone of the prepared template has all three.
    GameObject* CreateDropdownList_impl(GameObject* templateObject);
    KV_VIRTUAL(void, DestroyDropdownList, (GameObject * dropdownList), (dropdownList));
    void DestroyDropdownList_impl(GameObject* dropdownList) { Object::Destroy(dropdownList); }
    KV_VIRTUAL(DropdownItem*, CreateItem, (DropdownItem * itemTemplate), (itemTemplate));
    // Show reads the new row's rect transform and toggle without an alternative, so a replacement
    // has to supply both.
    DropdownItem* CreateItem_impl(DropdownItem* itemTemplate);
    // Items go with their list object.
    KV_VIRTUAL(void, DestroyItem, (DropdownItem * item), (item));
    // Empty because destroying the list object takes its child rows with it. It is still called
    // for each remaining row, which gives a derived control that reuses rows a place to take them
    // back.
    void DestroyItem_impl(DropdownItem*) {}

    void Awake_impl();
};
} // namespace KavelEngine::UI
