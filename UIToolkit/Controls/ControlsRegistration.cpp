/*
 * Describes the UI controls to the srt type system: base types, interfaces, fields, constructors
 * and methods, with their access and attributes. A RegisterClass function fills the ClassBuilder
 * of its own type, binding a C++ member given as a template argument to a name given as a string.
 * RegisterControlTypes adds these types, their enums and some list types to an image. The compiler
 * checks the member but not the string, so a rename in C++ leaves the registered name as it was.
 * Selectable holds what the controls share, and Button, Toggle and Dropdown register what they add
 * or override.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "UIToolkit/Controls/Dropdown.h"
#include "UIToolkit/Controls/Selectable.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;
using ControlsFormer = Serialization::FormerlySerializedAsAttribute;

// Being a member of the class it describes, this function can take the address of a private field
// or method, which code outside the class could not. The same holds for the other RegisterClass
// functions.
void AnimationTriggers::RegisterClass(srt::ClassBuilder<AnimationTriggers>& c)
{
    // Marks the type itself as serializable, apart from the marks on its fields. The plain data
    // and event classes carry this flag, while the components, such as Selectable and Toggle, are
    // registered without it.
    c.flags(srt::TypeSerializable);
    // SerializeField makes a private field part of the saved data. The former name keeps older
    // data loading: a value stored as "normalTrigger" goes into m_NormalTrigger, and without the
    // attribute that value would be lost.
    c.field<&AnimationTriggers::m_NormalTrigger>("m_NormalTrigger", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("normalTrigger"));
    // Has two earlier names, so data stored under "m_SelectedTrigger" or "highlightedTrigger" is
    // accepted. One attribute holds one name, so a further rename adds another attribute and keeps
    // these.
    c.field<&AnimationTriggers::m_HighlightedTrigger>("m_HighlightedTrigger", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("m_SelectedTrigger"))
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("highlightedTrigger"));
    c.field<&AnimationTriggers::m_PressedTrigger>("m_PressedTrigger", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("pressedTrigger"));
    c.field<&AnimationTriggers::m_DisabledTrigger>("m_DisabledTrigger", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("disabledTrigger"));
    // ctor is an ordinary member function that can be passed as a template argument; C++ has no
    // pointer to a real constructor.
    c.constructor<&AnimationTriggers::ctor>();
    // Properties are registered as separate get_ and set_ methods. A property that can only be
    // read has just the first, as get_animator in Selectable.
    c.method<&AnimationTriggers::get_normalTrigger>("get_normalTrigger");
    c.method<&AnimationTriggers::set_normalTrigger>("set_normalTrigger");
    c.method<&AnimationTriggers::get_highlightedTrigger>("get_highlightedTrigger");
    c.method<&AnimationTriggers::set_highlightedTrigger>("set_highlightedTrigger");
    c.method<&AnimationTriggers::get_pressedTrigger>("get_pressedTrigger");
    c.method<&AnimationTriggers::set_pressedTrigger>("set_pressedTrigger");
    c.method<&AnimationTriggers::get_disabledTrigger>("get_disabledTrigger");
    c.method<&AnimationTriggers::set_disabledTrigger>("set_disabledTrigger");
}

void Selectable::RegisterClass(srt::ClassBuilder<Selectable>& c)
{
    // Button, Toggle and Dropdown get these handlers through extends<Selectable>, so they list
    // only the interfaces they add. Removing one here takes it from those three as well.
    c.extends<EventSystems::UIBehaviour>()
        .implements<EventSystems::IMoveHandler>()
        .implements<EventSystems::IPointerDownHandler>()
        .implements<EventSystems::IPointerUpHandler>()
        .implements<EventSystems::IPointerEnterHandler>()
        .implements<EventSystems::IPointerExitHandler>()
        .implements<EventSystems::ISelectHandler>()
        .implements<EventSystems::IDeselectHandler>();
    // The number goes with the menu path and differs between the components here: Button has 30,
    // Toggle 31, Toggle Group 32, Dropdown 35 and Selectable 70.
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Selectable", 70));
    c.field<&Selectable::m_Navigation>("m_Navigation", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("navigation"));
    c.field<&Selectable::m_Transition>("m_Transition", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("transition"));
    c.field<&Selectable::m_Colors>("m_Colors", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("colors"));
    c.field<&Selectable::m_SpriteState>("m_SpriteState", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("spriteState"));
    c.field<&Selectable::m_AnimationTriggers>("m_AnimationTriggers", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("animationTriggers"));
    // Has a tooltip but no former name, so saved data is matched by "m_Interactable" alone.
    // Renaming the string would need a ControlsFormer attribute with the present name to keep that
    // data.
    c.field<&Selectable::m_Interactable>("m_Interactable", srt::Private)
        .attribute<SerializeField>()
        .attribute<TooltipAttribute>(AttributeFactory<TooltipAttribute>("Can the Selectable be interacted with?"));
    c.field<&Selectable::m_TargetGraphic>("m_TargetGraphic", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("m_HighlightGraphic"))
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("highlightGraphic"));
    // From here on the instance fields hold state of the running control, not settings.
    // NotSerialized keeps them out of saved data, so a control stored while the pointer is held
    // down does not come back with isPointerDown set.
    c.field<&Selectable::m_GroupsAllowInteraction>("m_GroupsAllowInteraction", srt::Private | srt::NotSerialized);
    c.field<&Selectable::m_CurrentSelectionState>("m_CurrentSelectionState", srt::Private | srt::NotSerialized);
    c.field<&Selectable::m_CanvasGroupCache>("m_CanvasGroupCache", srt::Private | srt::NotSerialized);
    c.field<&Selectable::isPointerInside>("isPointerInside", srt::Private | srt::NotSerialized);
    c.field<&Selectable::isPointerDown>("isPointerDown", srt::Private | srt::NotSerialized);
    c.field<&Selectable::hasSelection>("hasSelection", srt::Private | srt::NotSerialized);
    // The address of a static member is an ordinary pointer, not a pointer to member, so it goes
    // through static_field. The list exists once and is shared by the instances.
    c.static_field<&Selectable::s_List>("s_List", srt::Private);
    // Family is the access level for derived classes, like protected in C++. The constructor stays
    // out of reach for other code but open to Button, Toggle and Dropdown.
    c.constructor<&Selectable::ctor>(srt::Family);
    c.method<&Selectable::get_allSelectables>("get_allSelectables");
    c.method<&Selectable::get_navigation>("get_navigation");
    c.method<&Selectable::set_navigation>("set_navigation");
    c.method<&Selectable::get_transition>("get_transition");
    c.method<&Selectable::set_transition>("set_transition");
    c.method<&Selectable::get_colors>("get_colors");
    c.method<&Selectable::set_colors>("set_colors");
    c.method<&Selectable::get_spriteState>("get_spriteState");
    c.method<&Selectable::set_spriteState>("set_spriteState");
    c.method<&Selectable::get_animationTriggers>("get_animationTriggers");
    c.method<&Selectable::set_animationTriggers>("set_animationTriggers");
    c.method<&Selectable::get_targetGraphic>("get_targetGraphic");
    c.method<&Selectable::set_targetGraphic>("set_targetGraphic");
    c.method<&Selectable::get_interactable>("get_interactable");
    c.method<&Selectable::set_interactable>("set_interactable");
    c.method<&Selectable::get_image>("get_image");
    c.method<&Selectable::set_image>("set_image");
    c.method<&Selectable::get_animator>("get_animator");
    c.method<&Selectable::get_currentSelectionState>("get_currentSelectionState", srt::Family);
    // A virtual method is bound by its _impl body but registered under the plain name, which an
    // override repeats. Toggle, for example, registers its own OnEnable_impl as "OnEnable", with
    // the same Family access as in this class. A changed name or access has to be changed in both
    // places.
    c.virtual_method<&Selectable::IsInteractable_impl>("IsInteractable");
    c.virtual_method<&Selectable::InstantClearState_impl>("InstantClearState", srt::Family);
    c.virtual_method<&Selectable::DoStateTransition_impl>("DoStateTransition", srt::Family);
    c.virtual_method<&Selectable::FindSelectableOnLeft_impl>("FindSelectableOnLeft");
    c.virtual_method<&Selectable::FindSelectableOnRight_impl>("FindSelectableOnRight");
    c.virtual_method<&Selectable::FindSelectableOnUp_impl>("FindSelectableOnUp");
    c.virtual_method<&Selectable::FindSelectableOnDown_impl>("FindSelectableOnDown");
    c.virtual_method<&Selectable::OnMove_impl>("OnMove");
    c.virtual_method<&Selectable::OnPointerDown_impl>("OnPointerDown");
    c.virtual_method<&Selectable::OnPointerUp_impl>("OnPointerUp");
    c.virtual_method<&Selectable::OnPointerEnter_impl>("OnPointerEnter");
    c.virtual_method<&Selectable::OnPointerExit_impl>("OnPointerExit");
    c.virtual_method<&Selectable::OnSelect_impl>("OnSelect");
    c.virtual_method<&Selectable::OnDeselect_impl>("OnDeselect");
    c.virtual_method<&Selectable::Select_impl>("Select");
    // IsPressed has two overloads, so its bare address is ambiguous as a template argument, and
    // the cast picks one by its parameter list. Both share one registered name and differ by
    // signature: one takes nothing, the other a BaseEventData pointer.
    c.method<static_cast<bool (Selectable::*)()>(&Selectable::IsPressed)>("IsPressed", srt::Family);
    c.method<static_cast<bool (Selectable::*)(EventSystems::BaseEventData*)>(&Selectable::IsPressed)>(
        "IsPressed", srt::Family);
    c.method<&Selectable::IsHighlighted>("IsHighlighted", srt::Family);
    c.method<&Selectable::FindSelectable>("FindSelectable");
    c.method<&Selectable::GetPointOnRectEdge>("GetPointOnRectEdge", srt::Private);
    c.method<&Selectable::Navigate>("Navigate");
    c.method<&Selectable::StartColorTween>("StartColorTween", srt::Private);
    c.method<&Selectable::DoSpriteSwap>("DoSpriteSwap", srt::Private);
    c.method<&Selectable::TriggerAnimation>("TriggerAnimation", srt::Private);
    c.method<&Selectable::OnSetProperty>("OnSetProperty", srt::Private);
    c.method<&Selectable::InternalEvaluateAndTransitionToSelectionState>(
        "InternalEvaluateAndTransitionToSelectionState", srt::Private);
    c.method<&Selectable::UpdateSelectionState>("UpdateSelectionState", srt::Family);
    c.method<&Selectable::EvaluateAndTransitionToSelectionState>("EvaluateAndTransitionToSelectionState",
                                                                  srt::Family);
    // These callbacks are Family, so derived classes can override them without making them public.
    // Toggle registers its own OnEnable, OnDisable and OnDidApplyAnimationProperties, and Dropdown
    // its own Awake.
    c.virtual_method<&Selectable::Awake_impl>("Awake", srt::Family);
    c.virtual_method<&Selectable::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Selectable::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&Selectable::OnCanvasGroupChanged_impl>("OnCanvasGroupChanged", srt::Family);
    c.virtual_method<&Selectable::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
}

// Gives the argument-free ListenerEvent<> a named, non-generic type, which RegisterControlTypes
// then nests in Button.
void ButtonClickedEvent::RegisterClass(srt::ClassBuilder<ButtonClickedEvent>& c)
{
    c.extends<ListenerEvent<>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&ButtonClickedEvent::ctor>();
}

void Button::RegisterClass(srt::ClassBuilder<Button>& c)
{
    c.extends<Selectable>()
        .implements<EventSystems::IPointerClickHandler>()
        .implements<EventSystems::ISubmitHandler>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Button", 30));
    // The event is private, so other code reaches it through get_onClick and set_onClick. Data
    // stored under the former name "onClick" still fills it.
    c.field<&Button::m_OnClick>("m_OnClick", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("onClick"));
    c.constructor<&Button::ctor>(srt::Family);
    c.method<&Button::get_onClick>("get_onClick");
    c.method<&Button::set_onClick>("set_onClick");
    c.method<&Button::Press>("Press", srt::Private);
    // The click and submit handlers are registered with method, not virtual_method, and have no
    // _impl body. They are therefore not offered for overriding, whereas OnPointerDown, inherited
    // from Selectable, is.
    c.method<&Button::OnPointerClick>("OnPointerClick");
    c.method<&Button::OnSubmit>("OnSubmit");
    c.method<&Button::OnFinishSubmit>("OnFinishSubmit", srt::Private);
}

// Passes one bool to its listeners, where ButtonClickedEvent passes nothing.
void ToggleEvent::RegisterClass(srt::ClassBuilder<ToggleEvent>& c)
{
    c.extends<ListenerEvent<bool>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&ToggleEvent::ctor>();
}

void Toggle::RegisterClass(srt::ClassBuilder<Toggle>& c)
{
    // ICanvasElement goes with Rebuild, LayoutComplete, GraphicUpdateComplete, GetTransform and
    // IsDestroyed further down, so the interface and those five methods have to stay together.
    // Button and Dropdown do not implement it.
    c.extends<Selectable>()
        .implements<EventSystems::IPointerClickHandler>()
        .implements<EventSystems::ISubmitHandler>()
        .implements<ICanvasElement>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Toggle", 31));
    // Public fields carry no access flag and no SerializeField, unlike the private m_Group and
    // m_IsOn, which have the attribute so that they are saved.
    c.field<&Toggle::toggleTransition>("toggleTransition");
    c.field<&Toggle::graphic>("graphic");
    // The saved link between a toggle and its group is on this side. The list on the other side,
    // m_Toggles in ToggleGroup, is NotSerialized, so membership has to be built up again at run
    // time.
    c.field<&Toggle::m_Group>("m_Group", srt::Private).attribute<SerializeField>();
    c.field<&Toggle::onValueChanged>("onValueChanged");
    c.field<&Toggle::m_IsOn>("m_IsOn", srt::Private)
        .attribute<SerializeField>()
        .attribute<ControlsFormer>(AttributeFactory<ControlsFormer>("m_IsActive"))
        .attribute<TooltipAttribute>(AttributeFactory<TooltipAttribute>("Is the toggle currently on or off?"));
    c.constructor<&Toggle::ctor>(srt::Family);
    c.method<&Toggle::get_group>("get_group");
    c.method<&Toggle::set_group>("set_group");
    c.method<&Toggle::get_isOn>("get_isOn");
    c.method<&Toggle::set_isOn>("set_isOn");
    // Two private overloads share the name "Set"; the casts tell the one with a single bool from
    // the one with two.
    c.method<static_cast<void (Toggle::*)(bool)>(&Toggle::Set)>("Set", srt::Private);
    c.method<static_cast<void (Toggle::*)(bool, bool)>(&Toggle::Set)>("Set", srt::Private);
    c.method<&Toggle::SetToggleGroup>("SetToggleGroup", srt::Private);
    c.method<&Toggle::PlayEffect>("PlayEffect", srt::Private);
    c.method<&Toggle::InternalToggle>("InternalToggle", srt::Private);
    c.method<&Toggle::OnPointerClick>("OnPointerClick");
    c.method<&Toggle::OnSubmit>("OnSubmit");
    c.method<&Toggle::Rebuild>("Rebuild");
    c.method<&Toggle::LayoutComplete>("LayoutComplete");
    c.method<&Toggle::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&Toggle::GetTransform>("GetTransform");
    // The registered name differs from the C++ one: "IsDestroyed" leads to IsDestroyedElement.
    // Changing the string to match the function would take the method away from lookups by its
    // registered name.
    c.method<&Toggle::IsDestroyedElement>("IsDestroyed");
    c.virtual_method<&Toggle::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&Toggle::OnDisable_impl>("OnDisable", srt::Family);
    c.virtual_method<&Toggle::Start_impl>("Start", srt::Family);
    c.virtual_method<&Toggle::OnDidApplyAnimationProperties_impl>("OnDidApplyAnimationProperties", srt::Family);
}

// Extends UIBehaviour and not Selectable, so a group has none of the pointer, selection and
// transition members that its toggles have.
void ToggleGroup::RegisterClass(srt::ClassBuilder<ToggleGroup>& c)
{
    c.extends<EventSystems::UIBehaviour>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Toggle Group", 32));
    c.field<&ToggleGroup::m_AllowSwitchOff>("m_AllowSwitchOff", srt::Private).attribute<SerializeField>();
    // Membership is run-time state: RegisterToggle and UnregisterToggle are registered as public,
    // while the list itself is private and not saved.
    c.field<&ToggleGroup::m_Toggles>("m_Toggles", srt::Private | srt::NotSerialized);
    c.constructor<&ToggleGroup::ctor>(srt::Family);
    c.method<&ToggleGroup::get_allowSwitchOff>("get_allowSwitchOff");
    c.method<&ToggleGroup::set_allowSwitchOff>("set_allowSwitchOff");
    c.method<&ToggleGroup::ValidateToggleIsInGroup>("ValidateToggleIsInGroup", srt::Private);
    c.method<&ToggleGroup::NotifyToggleOn>("NotifyToggleOn");
    c.method<&ToggleGroup::UnregisterToggle>("UnregisterToggle");
    c.method<&ToggleGroup::RegisterToggle>("RegisterToggle");
    c.method<&ToggleGroup::AnyTogglesOn>("AnyTogglesOn");
    c.method<&ToggleGroup::ActiveToggles>("ActiveToggles");
    c.method<&ToggleGroup::SetAllTogglesOff>("SetAllTogglesOff");
}

void OptionData::RegisterClass(srt::ClassBuilder<OptionData>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&OptionData::m_Text>("m_Text", srt::Private).attribute<SerializeField>();
    c.field<&OptionData::m_Image>("m_Image", srt::Private).attribute<SerializeField>();
    // Four overloads of ctor take nothing, a text, a sprite, or both. Each cast has to repeat the
    // exact parameter types, so after a change of signature the line no longer compiles until the
    // cast is changed as well.
    c.constructor<static_cast<void (OptionData::*)()>(&OptionData::ctor)>();
    c.constructor<static_cast<void (OptionData::*)(srt::String*)>(&OptionData::ctor)>();
    c.constructor<static_cast<void (OptionData::*)(Sprite*)>(&OptionData::ctor)>();
    c.constructor<static_cast<void (OptionData::*)(srt::String*, Sprite*)>(&OptionData::ctor)>();
    c.method<&OptionData::get_text>("get_text");
    c.method<&OptionData::set_text>("set_text");
    c.method<&OptionData::get_image>("get_image");
    c.method<&OptionData::set_image>("set_image");
}

// Wraps the options in a serializable class of its own, with m_Options as its one saved field and
// a get and set pair for access.
void OptionDataList::RegisterClass(srt::ClassBuilder<OptionDataList>& c)
{
    c.flags(srt::TypeSerializable);
    c.field<&OptionDataList::m_Options>("m_Options", srt::Private).attribute<SerializeField>();
    c.constructor<&OptionDataList::ctor>();
    c.method<&OptionDataList::get_options>("get_options");
    c.method<&OptionDataList::set_options>("set_options");
}

// Passes one int32_t to its listeners.
void DropdownEvent::RegisterClass(srt::ClassBuilder<DropdownEvent>& c)
{
    c.extends<ListenerEvent<int32_t>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&DropdownEvent::ctor>();
}

// A component based directly on MonoBehaviour, so it has no Selectable behaviour of its own.
// Unlike Selectable, Button, Toggle, ToggleGroup and Dropdown it gets no menu path.
void DropdownItem::RegisterClass(srt::ClassBuilder<DropdownItem>& c)
{
    c.extends<MonoBehaviour>()
        .implements<EventSystems::IPointerEnterHandler>()
        .implements<EventSystems::ICancelHandler>();
    // The four references are private yet saved, so an item keeps its links when it is stored;
    // other code goes through the public accessors.
    c.field<&DropdownItem::m_Text>("m_Text", srt::Private).attribute<SerializeField>();
    c.field<&DropdownItem::m_Image>("m_Image", srt::Private).attribute<SerializeField>();
    c.field<&DropdownItem::m_RectTransform>("m_RectTransform", srt::Private).attribute<SerializeField>();
    c.field<&DropdownItem::m_Toggle>("m_Toggle", srt::Private).attribute<SerializeField>();
    c.constructor<&DropdownItem::ctor>();
    c.method<&DropdownItem::get_text>("get_text");
    c.method<&DropdownItem::set_text>("set_text");
    c.method<&DropdownItem::get_image>("get_image");
    c.method<&DropdownItem::set_image>("set_image");
    c.method<&DropdownItem::get_rectTransform>("get_rectTransform");
    c.method<&DropdownItem::set_rectTransform>("set_rectTransform");
    c.method<&DropdownItem::get_toggle>("get_toggle");
    c.method<&DropdownItem::set_toggle>("set_toggle");
    c.virtual_method<&DropdownItem::OnPointerEnter_impl>("OnPointerEnter");
    c.virtual_method<&DropdownItem::OnCancel_impl>("OnCancel");
}

// Holds a dropdown and a toggle together, so that OnValueChanged has both at hand. No base,
// serializable flag or constructor is registered, which leaves the two fields and the method as
// its whole description.
void DropdownItemSelection::RegisterClass(srt::ClassBuilder<DropdownItemSelection>& c)
{
    c.field<&DropdownItemSelection::dropdown>("dropdown");
    c.field<&DropdownItemSelection::toggle>("toggle");
    c.method<&DropdownItemSelection::OnValueChanged>("OnValueChanged");
}

void Dropdown::RegisterClass(srt::ClassBuilder<Dropdown>& c)
{
    // Adds cancel to click and submit; Button and Toggle register no cancel handler.
    c.extends<Selectable>()
        .implements<EventSystems::IPointerClickHandler>()
        .implements<EventSystems::ISubmitHandler>()
        .implements<EventSystems::ICancelHandler>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Dropdown", 35));
    // The saved settings start here and run to m_OnValueChanged. None of them has a former name,
    // so renaming one of these strings needs a ControlsFormer attribute with the old name to keep
    // saved data loading.
    c.field<&Dropdown::m_Template>("m_Template", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_CaptionText>("m_CaptionText", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_CaptionImage>("m_CaptionImage", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_ItemText>("m_ItemText", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_ItemImage>("m_ItemImage", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_Value>("m_Value", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_Options>("m_Options", srt::Private).attribute<SerializeField>();
    c.field<&Dropdown::m_OnValueChanged>("m_OnValueChanged", srt::Private).attribute<SerializeField>();
    // Working state of the running control, kept out of saved data. validTemplate is part of it,
    // so its value is not carried over from storage either.
    c.field<&Dropdown::m_Dropdown>("m_Dropdown", srt::Private | srt::NotSerialized);
    c.field<&Dropdown::m_Blocker>("m_Blocker", srt::Private | srt::NotSerialized);
    c.field<&Dropdown::m_Items>("m_Items", srt::Private | srt::NotSerialized);
    c.field<&Dropdown::m_AlphaTweenRunner>("m_AlphaTweenRunner", srt::Private | srt::NotSerialized);
    c.field<&Dropdown::validTemplate>("validTemplate", srt::Private | srt::NotSerialized);
    c.static_field<&Dropdown::s_NoOptionData>("s_NoOptionData", srt::Private);
    c.constructor<&Dropdown::ctor>(srt::Family);
    c.method<&Dropdown::get_template>("get_template");
    c.method<&Dropdown::set_template>("set_template");
    c.method<&Dropdown::get_captionText>("get_captionText");
    c.method<&Dropdown::set_captionText>("set_captionText");
    c.method<&Dropdown::get_captionImage>("get_captionImage");
    c.method<&Dropdown::set_captionImage>("set_captionImage");
    c.method<&Dropdown::get_itemText>("get_itemText");
    c.method<&Dropdown::set_itemText>("set_itemText");
    c.method<&Dropdown::get_itemImage>("get_itemImage");
    c.method<&Dropdown::set_itemImage>("set_itemImage");
    c.method<&Dropdown::get_options>("get_options");
    c.method<&Dropdown::set_options>("set_options");
    c.method<&Dropdown::get_onValueChanged>("get_onValueChanged");
    c.method<&Dropdown::set_onValueChanged>("set_onValueChanged");
    c.method<&Dropdown::get_value>("get_value");
    c.method<&Dropdown::set_value>("set_value");
    // Three overloads take a list of options, of strings or of sprites, and the cast spells out
    // the exact list type. The lists of OptionData pointers and of sprite Refs are also added to
    // the image in RegisterControlTypes.
    c.method<static_cast<void (Dropdown::*)(srt::List<OptionData*>*)>(&Dropdown::AddOptions)>("AddOptions");
    c.method<static_cast<void (Dropdown::*)(srt::List<srt::String*>*)>(&Dropdown::AddOptions)>("AddOptions");
    c.method<static_cast<void (Dropdown::*)(srt::List<Ref<Sprite>>*)>(&Dropdown::AddOptions)>("AddOptions");
    c.method<&Dropdown::ClearOptions>("ClearOptions");
    c.method<&Dropdown::RefreshShownValue>("RefreshShownValue");
    c.method<&Dropdown::SetupTemplate>("SetupTemplate", srt::Private);
    c.method<&Dropdown::OnPointerClick>("OnPointerClick");
    c.method<&Dropdown::OnSubmit>("OnSubmit");
    c.method<&Dropdown::OnCancel>("OnCancel");
    c.method<&Dropdown::Show>("Show");
    c.method<&Dropdown::Hide>("Hide");
    c.method<&Dropdown::AddItem>("AddItem", srt::Private);
    // The overloads differ only in the number of floats, two or three, so the cast is what selects
    // one.
    c.method<static_cast<void (Dropdown::*)(float, float)>(&Dropdown::AlphaFadeList)>("AlphaFadeList", srt::Private);
    c.method<static_cast<void (Dropdown::*)(float, float, float)>(&Dropdown::AlphaFadeList)>("AlphaFadeList",
                                                                                          srt::Private);
    c.method<&Dropdown::SetAlpha>("SetAlpha", srt::Private);
    c.method<&Dropdown::DelayedDestroyDropdownList>("DelayedDestroyDropdownList", srt::Private);
    c.method<&Dropdown::OnSelectItem>("OnSelectItem", srt::Private);
    // Creating and destroying come in pairs for the blocker, the list and the item, virtual and
    // with Family access. A derived class that replaces one half should check the other, so that
    // what it creates is also what gets destroyed.
    c.virtual_method<&Dropdown::CreateBlocker_impl>("CreateBlocker", srt::Family);
    c.virtual_method<&Dropdown::DestroyBlocker_impl>("DestroyBlocker", srt::Family);
    c.virtual_method<&Dropdown::CreateDropdownList_impl>("CreateDropdownList", srt::Family);
    c.virtual_method<&Dropdown::DestroyDropdownList_impl>("DestroyDropdownList", srt::Family);
    c.virtual_method<&Dropdown::CreateItem_impl>("CreateItem", srt::Family);
    c.virtual_method<&Dropdown::DestroyItem_impl>("DestroyItem", srt::Family);
    c.virtual_method<&Dropdown::Awake_impl>("Awake", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
// The order follows the dependencies: Selectable comes before Button, Toggle and Dropdown, which
// extend it, and an outer class comes before the types that add_nested puts into it. The enums are
// added ahead of the class they are named under.
void RegisterControlTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    constexpr const char* ns = "KavelEngine.UI";
    // The slash places the enum under Selectable: the part before it is the outer type, the part
    // after it the enum's own name. In C++ the enum is used as plain Transition.
    image.add_enum<Transition>(ns, "Selectable/Transition",
                               [](srt::EnumBuilder<Transition>& e)
                               {
                                   // The names are typed by hand and nothing ties them to the
                                   // enum, so a new enumerator needs its own line here or it stays
                                   // without a registered name.
                                   e.value("None", Transition::None);
                                   e.value("ColorTint", Transition::ColorTint);
                                   e.value("SpriteSwap", Transition::SpriteSwap);
                                   e.value("Animation", Transition::Animation);
                               });
    image.add_enum<SelectionState>(ns, "Selectable/SelectionState",
                                   [](srt::EnumBuilder<SelectionState>& e)
                                   {
                                       e.value("Normal", SelectionState::Normal);
                                       e.value("Highlighted", SelectionState::Highlighted);
                                       e.value("Pressed", SelectionState::Pressed);
                                       e.value("Disabled", SelectionState::Disabled);
                                   });
    image.add<AnimationTriggers>(ns, "AnimationTriggers");
    image.add<Selectable>(ns, "Selectable");
    image.add<Button>(ns, "Button");
    image.add_nested<Button, ButtonClickedEvent>("ButtonClickedEvent");
    image.add_enum<ToggleTransition>(ns, "Toggle/ToggleTransition",
                                     [](srt::EnumBuilder<ToggleTransition>& e)
                                     {
                                         e.value("None", ToggleTransition::None);
                                         e.value("Fade", ToggleTransition::Fade);
                                     });
    image.add<Toggle>(ns, "Toggle");
    image.add_nested<Toggle, ToggleEvent>("ToggleEvent");
    image.add<ToggleGroup>(ns, "ToggleGroup");
    // Each instantiation of List is a separate C++ type, so the lists are added one by one for
    // their element types.
    image.add_generic<srt::List<Toggle*>>();
    image.add<Dropdown>(ns, "Dropdown");
    image.add_nested<Dropdown, DropdownItem>("DropdownItem");
    image.add_nested<Dropdown, OptionData>("OptionData");
    image.add_nested<Dropdown, OptionDataList>("OptionDataList");
    image.add_nested<Dropdown, DropdownEvent>("DropdownEvent");
    // Registered as "ItemSelection", shorter than the C++ name; the other types nested in Dropdown
    // keep their C++ names.
    image.add_nested<Dropdown, DropdownItemSelection>("ItemSelection");
    image.add_generic<srt::List<OptionData*>>();
    image.add_generic<srt::List<DropdownItem*>>();
    // The full names are needed because the using directive opens KavelEngine::UI alone, while
    // Ref, Sprite and CanvasGroup are named from the enclosing KavelEngine.
    image.add_generic<srt::List<KavelEngine::Ref<KavelEngine::Sprite>>>();
    image.add_generic<srt::List<Selectable*>>();
    image.add_generic<srt::List<KavelEngine::Ref<KavelEngine::CanvasGroup>>>();
}
} // namespace kvui
