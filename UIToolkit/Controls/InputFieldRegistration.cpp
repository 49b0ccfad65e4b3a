/*
 * Describes the text input control, its two event classes, its validation delegate and its enums
 * to the runtime, and holds no input behaviour itself. RegisterInputFieldTypes is the entry: it
 * adds the enums, then the generic types over strings, then InputField and the types nested in it.
 * The RegisterClass functions fill in one class description apiece through a builder, pairing a
 * native member with the name under which the runtime knows it. Those strings are a contract with
 * callers and saved data, so a native member can be renamed freely while its string has to stay.
 */
#include "ScriptAPI/Diagnostics/Annotations.h"
#include "ScriptAPI/Physics/MemberAnnotations.h"
#include "UIToolkit/Controls/InputField.h"
#include "UIToolkit/UIToolkitRegistration.h"

namespace KavelEngine::UI
{
using kvapi::AttributeFactory;
using FieldFormer = Serialization::FormerlySerializedAsAttribute;
// Shared by the getter and the setter of the old property, so both halves give the same advice.
constexpr const char* kRenamedValueChange = "onValueChange has been renamed to onValueChanged";
// Attached to ScreenToLocal, which stays registered so that existing callers still find it and are
// pointed to the replacement.
constexpr const char* kScreenToLocalRetired =
    "This function is no longer used. Please use RectTransformUtility.ScreenPointToLocalPointInRectangle() instead.";

// The base is the string form of ListenerEvent, which RegisterInputFieldTypes adds to the image
// before this class. The serializable flag belongs with the event fields of InputField, which are
// marked SerializeField.
void InputFieldSubmitEvent::RegisterClass(srt::ClassBuilder<InputFieldSubmitEvent>& c)
{
    c.extends<ListenerEvent<srt::String*>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&InputFieldSubmitEvent::ctor>();
}

// Has the same base, flag and constructor as the submit event, yet remains a type of its own: the
// two are nested in InputField under different names, and a field of one type does not accept the
// other.
void InputFieldChangeEvent::RegisterClass(srt::ClassBuilder<InputFieldChangeEvent>& c)
{
    c.extends<ListenerEvent<srt::String*>>();
    c.flags(srt::TypeSerializable);
    c.constructor<&InputFieldChangeEvent::ctor>();
}

// A delegate rather than an event: it derives from MulticastDelegate, is sealed against further
// derivation, and is called through the registered Invoke.
void InputFieldValidateInput::RegisterClass(srt::ClassBuilder<InputFieldValidateInput>& c)
{
    c.extends<srt::MulticastDelegate>();
    c.flags(srt::TypeSealed);
    c.method<&InputFieldValidateInput::Invoke>("Invoke");
}

// Runs from the base type and interfaces through saved fields, run-time fields and the constructor
// to the methods. In these calls the template argument names the native member and the string
// names it for the runtime. The two may differ, as with IsDestroyedElement and "IsDestroyed", so
// check both before renaming either one.
void InputField::RegisterClass(srt::ClassBuilder<InputField>& c)
{
    // The interfaces listed here are answered by methods registered further down, such as OnDrag
    // for dragging and Rebuild for the canvas. OnSelect, OnDeselect and OnPointerDown have no
    // interface in this list; they are registered at the end as virtual methods.
    c.extends<Selectable>()
        .implements<EventSystems::IUpdateSelectedHandler>()
        .implements<EventSystems::IBeginDragHandler>()
        .implements<EventSystems::IDragHandler>()
        .implements<EventSystems::IEndDragHandler>()
        .implements<EventSystems::IPointerClickHandler>()
        .implements<EventSystems::ISubmitHandler>()
        .implements<ICanvasElement>();
    c.attribute<ComponentMenuPathAttribute>(AttributeFactory<ComponentMenuPathAttribute>("UI/Input Field", 31));
    // The second attribute lets data saved under the older name "text" load into this field. Mind
    // the trap: "text" once meant the text component here, not the typed string, which is held in
    // m_Text and has another former name.
    c.field<&InputField::m_TextComponent>("m_TextComponent", srt::Family)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("text"));
    // Family access leaves the field open to derived classes, while SerializeField has it saved
    // although it is not public.
    c.field<&InputField::m_Placeholder>("m_Placeholder", srt::Family).attribute<SerializeField>();
    // Has no former name, so data is matched by the present name alone. Renaming the field would
    // need a FormerlySerializedAs entry with "m_ContentType" to keep existing data loading.
    c.field<&InputField::m_ContentType>("m_ContentType", srt::Private).attribute<SerializeField>();
    // The former name is the present one without its prefix. Data saved with the key "inputType"
    // therefore still reaches m_InputType.
    c.field<&InputField::m_InputType>("m_InputType", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("inputType"));
    c.field<&InputField::m_AsteriskChar>("m_AsteriskChar", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("asteriskChar"));
    c.field<&InputField::m_KeyboardType>("m_KeyboardType", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("keyboardType"));
    c.field<&InputField::m_LineType>("m_LineType", srt::Private).attribute<SerializeField>();
    c.field<&InputField::m_HideMobileInput>("m_HideMobileInput", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("hideMobileInput"));
    // The older key is "validation", not the present name with its prefix removed, so it cannot be
    // worked out from the field and must be kept as written.
    c.field<&InputField::m_CharacterValidation>("m_CharacterValidation", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("validation"));
    c.field<&InputField::m_CharacterLimit>("m_CharacterLimit", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("characterLimit"));
    // Former names add up: data saved as "m_EndEdit", "m_OnSubmit" or "onSubmit" ends in this one
    // field. Dropping one of the attributes would lose the listeners stored under that key. The
    // last two also explain why a field about the end of editing answers to submit names.
    c.field<&InputField::m_OnEndEdit>("m_OnEndEdit", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("m_EndEdit"))
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("m_OnSubmit"))
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("onSubmit"));
    // Both former names lack the final "d" of the present one. The same change of spelling shows
    // up in the methods below, where the old accessor names are kept as obsolete entries.
    c.field<&InputField::m_OnValueChanged>("m_OnValueChanged", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("onValueChange"))
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("m_OnValueChange"));
    // The old key "onValidateInput" differs from the nested delegate type "OnValidateInput" in the
    // case of its first letter, so the two strings must not be swapped.
    c.field<&InputField::m_OnValidateInput>("m_OnValidateInput", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("onValidateInput"));
    // The colour and the custom colour flag are stored as separate fields and have separate
    // accessors, so changing one entry here does not alter the other.
    c.field<&InputField::m_CaretColor>("m_CaretColor", srt::Private).attribute<SerializeField>();
    c.field<&InputField::m_CustomCaretColor>("m_CustomCaretColor", srt::Private).attribute<SerializeField>();
    c.field<&InputField::m_SelectionColor>("m_SelectionColor", srt::Private)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("selectionColor"));
    // The typed string was once saved as "mValue". Adding "text" as a further former name would
    // make this field and m_TextComponent claim the same key.
    c.field<&InputField::m_Text>("m_Text", srt::Family)
        .attribute<SerializeField>()
        .attribute<FieldFormer>(AttributeFactory<FieldFormer>("mValue"));
    // These last saved settings carry no former names. Their present strings are the keys, so a
    // rename has to bring the old string along as an attribute.
    c.field<&InputField::m_CaretBlinkRate>("m_CaretBlinkRate", srt::Private).attribute<SerializeField>();
    c.field<&InputField::m_CaretWidth>("m_CaretWidth", srt::Private).attribute<SerializeField>();
    c.field<&InputField::m_ReadOnly>("m_ReadOnly", srt::Private).attribute<SerializeField>();
    // From here to m_UpdateLabelAction the fields are run-time state, marked NotSerialized and
    // without SerializeField. They are left out of saved data, so a loaded control cannot count on
    // finding earlier values in them. A new field for caches or editing progress belongs in this
    // group.
    c.field<&InputField::m_Keyboard>("m_Keyboard", srt::Family | srt::NotSerialized);
    // The raw caret and selection fields are open to derived classes. Other callers go through the
    // caret, anchor and focus position accessors registered below.
    c.field<&InputField::m_CaretPosition>("m_CaretPosition", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_CaretSelectPosition>("m_CaretSelectPosition", srt::Family | srt::NotSerialized);
    // The one field of this class registered without the "m_" prefix. A lookup by name must use
    // this exact spelling.
    c.field<&InputField::caretRectTrans>("caretRectTrans", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_CursorVerts>("m_CursorVerts", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_InputTextCache>("m_InputTextCache", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_CachedInputRenderer>("m_CachedInputRenderer", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_PreventFontCallback>("m_PreventFontCallback", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_Mesh>("m_Mesh", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_AllowInput>("m_AllowInput", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_ShouldActivateNextUpdate>("m_ShouldActivateNextUpdate", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_UpdateDrag>("m_UpdateDrag", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_DragPositionOutOfBounds>("m_DragPositionOutOfBounds", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_CaretVisible>("m_CaretVisible", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_BlinkCoroutine>("m_BlinkCoroutine", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_BlinkStartTime>("m_BlinkStartTime", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_DrawStart>("m_DrawStart", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_DrawEnd>("m_DrawEnd", srt::Family | srt::NotSerialized);
    c.field<&InputField::m_DragCoroutine>("m_DragCoroutine", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_OriginalText>("m_OriginalText", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_WasCanceled>("m_WasCanceled", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_HasDoneFocusTransition>("m_HasDoneFocusTransition", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_ProcessingEvent>("m_ProcessingEvent", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_MarkDirtyAction>("m_MarkDirtyAction", srt::Private | srt::NotSerialized);
    c.field<&InputField::m_UpdateLabelAction>("m_UpdateLabelAction", srt::Private | srt::NotSerialized);
    // Family access keeps construction to the class and its descendants, unlike the event classes,
    // whose constructors are registered without an access argument.
    c.constructor<&InputField::ctor>(srt::Family);
    // Properties appear as plain pairs of "get_" and "set_" methods. The prefix is part of the
    // registered name, so both halves of a pair must keep the same ending. Where no access flag is
    // passed, the builder's default applies.
    c.method<&InputField::get_text>("get_text");
    c.method<&InputField::set_text>("set_text");
    c.method<&InputField::get_textComponent>("get_textComponent");
    c.method<&InputField::set_textComponent>("set_textComponent");
    c.method<&InputField::get_placeholder>("get_placeholder");
    c.method<&InputField::set_placeholder>("set_placeholder");
    c.method<&InputField::get_contentType>("get_contentType");
    c.method<&InputField::set_contentType>("set_contentType");
    c.method<&InputField::get_lineType>("get_lineType");
    c.method<&InputField::set_lineType>("set_lineType");
    c.method<&InputField::get_inputType>("get_inputType");
    c.method<&InputField::set_inputType>("set_inputType");
    c.method<&InputField::get_keyboardType>("get_keyboardType");
    c.method<&InputField::set_keyboardType>("set_keyboardType");
    c.method<&InputField::get_characterValidation>("get_characterValidation");
    c.method<&InputField::set_characterValidation>("set_characterValidation");
    c.method<&InputField::get_characterLimit>("get_characterLimit");
    c.method<&InputField::set_characterLimit>("set_characterLimit");
    c.method<&InputField::get_asteriskChar>("get_asteriskChar");
    c.method<&InputField::set_asteriskChar>("set_asteriskChar");
    c.method<&InputField::get_readOnly>("get_readOnly");
    c.method<&InputField::set_readOnly>("set_readOnly");
    // Registered without a setter, so callers can read this value but have no matching method to
    // change it.
    c.method<&InputField::get_multiLine>("get_multiLine");
    c.method<&InputField::get_caretBlinkRate>("get_caretBlinkRate");
    c.method<&InputField::set_caretBlinkRate>("set_caretBlinkRate");
    c.method<&InputField::get_caretWidth>("get_caretWidth");
    c.method<&InputField::set_caretWidth>("set_caretWidth");
    c.method<&InputField::get_caretColor>("get_caretColor");
    c.method<&InputField::set_caretColor>("set_caretColor");
    c.method<&InputField::get_customCaretColor>("get_customCaretColor");
    c.method<&InputField::set_customCaretColor>("set_customCaretColor");
    c.method<&InputField::get_selectionColor>("get_selectionColor");
    c.method<&InputField::set_selectionColor>("set_selectionColor");
    c.method<&InputField::get_onEndEdit>("get_onEndEdit");
    c.method<&InputField::set_onEndEdit>("set_onEndEdit");
    c.method<&InputField::get_onValueChanged>("get_onValueChanged");
    c.method<&InputField::set_onValueChanged>("set_onValueChanged");
    // The old property name is bound to the same native getter as "get_onValueChanged". Old and
    // new callers therefore reach the same event, and a listener added through one name is seen
    // through the other. The obsolete attribute sits on this entry alone and leaves the new name
    // unmarked.
    c.method<&InputField::get_onValueChanged>("get_onValueChange")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(kRenamedValueChange));
    // The setter needs its own attribute, because marking the getter does not cover it.
    c.method<&InputField::set_onValueChanged>("set_onValueChange")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(kRenamedValueChange));
    c.method<&InputField::get_onValidateInput>("get_onValidateInput");
    c.method<&InputField::set_onValidateInput>("set_onValidateInput");
    // The accessor name differs from its field: callers use "shouldHideMobileInput", while saved
    // data uses "m_HideMobileInput" or the older "hideMobileInput".
    c.method<&InputField::get_shouldHideMobileInput>("get_shouldHideMobileInput");
    c.method<&InputField::set_shouldHideMobileInput>("set_shouldHideMobileInput");
    // Focus and cancel state are exposed for reading, with no setters beside them.
    c.method<&InputField::get_isFocused>("get_isFocused");
    c.method<&InputField::get_wasCanceled>("get_wasCanceled");
    c.method<&InputField::get_caretPosition>("get_caretPosition");
    c.method<&InputField::set_caretPosition>("set_caretPosition");
    c.method<&InputField::get_selectionAnchorPosition>("get_selectionAnchorPosition");
    c.method<&InputField::set_selectionAnchorPosition>("set_selectionAnchorPosition");
    c.method<&InputField::get_selectionFocusPosition>("get_selectionFocusPosition");
    c.method<&InputField::set_selectionFocusPosition>("set_selectionFocusPosition");
    c.method<&InputField::ActivateInputField>("ActivateInputField");
    c.method<&InputField::DeactivateInputField>("DeactivateInputField");
    c.method<&InputField::ForceLabelUpdate>("ForceLabelUpdate");
    c.method<&InputField::MoveTextStart>("MoveTextStart");
    c.method<&InputField::MoveTextEnd>("MoveTextEnd");
    c.method<&InputField::ProcessEvent>("ProcessEvent");
    // Append is overloaded, so a bare member pointer would be ambiguous as a template argument;
    // the cast picks the string version. Both versions share the name "Append" and take one
    // argument, so a lookup by name and argument count does not tell them apart. The parameter
    // type does.
    c.method<static_cast<void (InputField::*)(srt::String*)>(&InputField::Append)>("Append", srt::Family);
    // The version for a single UTF-16 code unit. It needs its own cast for the same reason.
    c.method<static_cast<void (InputField::*)(char16_t)>(&InputField::Append)>("Append", srt::Family);
    c.method<&InputField::Validate>("Validate", srt::Family);
    c.method<&InputField::SelectAll>("SelectAll", srt::Family);
    // Private, whereas SendOnSubmit next to it is open to derived classes. Changing the flag
    // changes what a subclass may call.
    c.method<&InputField::SendOnValueChanged>("SendOnValueChanged", srt::Private);
    c.method<&InputField::SendOnSubmit>("SendOnSubmit", srt::Family);
    c.method<&InputField::SendOnValueChangedAndUpdateLabel>("SendOnValueChangedAndUpdateLabel", srt::Private);
    c.method<&InputField::KeyPressed>("KeyPressed", srt::Family);
    c.method<&InputField::OnUpdateSelected>("OnUpdateSelected");
    c.method<&InputField::OnFocus>("OnFocus", srt::Family);
    c.method<&InputField::UpdateLabel>("UpdateLabel", srt::Family);
    c.method<&InputField::MarkGeometryAsDirty>("MarkGeometryAsDirty", srt::Private);
    c.method<&InputField::CaretBlink>("CaretBlink", srt::Private);
    c.method<&InputField::MouseDragOutsideRect>("MouseDragOutsideRect", srt::Private);
    // Still registered under its old name, so existing callers resolve; the attribute carries the
    // message that names the replacement.
    c.method<&InputField::ScreenToLocal>("ScreenToLocal")
        .attribute<kvapi::ObsoleteAttribute>(kvapi::ObsoleteFactory(kScreenToLocalRetired));
    c.method<&InputField::LateUpdate>("LateUpdate", srt::Family);
    // This method and the submit and drag methods after it answer the handler interfaces declared
    // at the top. Taking one out while its interface stays listed would leave that interface
    // without its method.
    c.method<&InputField::OnPointerClick>("OnPointerClick");
    c.method<&InputField::OnSubmit>("OnSubmit");
    c.method<&InputField::OnBeginDrag>("OnBeginDrag");
    c.method<&InputField::OnDrag>("OnDrag");
    c.method<&InputField::OnEndDrag>("OnEndDrag");
    // Rebuild and the methods up to "IsDestroyed" form the canvas element side of the control.
    // ScrollRect registers the same set of names for the same interface.
    c.method<&InputField::Rebuild>("Rebuild");
    c.method<&InputField::LayoutComplete>("LayoutComplete");
    c.method<&InputField::GraphicUpdateComplete>("GraphicUpdateComplete");
    c.method<&InputField::GetTransform>("GetTransform");
    // The native name carries a suffix that the registered name drops. Callers look for
    // "IsDestroyed".
    c.method<&InputField::IsDestroyedElement>("IsDestroyed");
    // Virtual methods bind the native body, with its "_impl" ending, to the plain name. The ending
    // is not part of the runtime name, so an override is matched as "OnSelect".
    c.virtual_method<&InputField::OnSelect_impl>("OnSelect");
    c.virtual_method<&InputField::OnDeselect_impl>("OnDeselect");
    c.virtual_method<&InputField::OnPointerDown_impl>("OnPointerDown");
    c.virtual_method<&InputField::DoStateTransition_impl>("DoStateTransition", srt::Family);
    c.virtual_method<&InputField::OnEnable_impl>("OnEnable", srt::Family);
    c.virtual_method<&InputField::OnDisable_impl>("OnDisable", srt::Family);
}
} // namespace KavelEngine::UI

namespace kvui
{
// Builds up the image from the enums to the classes. InputField is added before the types nested
// in it, since those calls name it as their outer type.
void RegisterInputFieldTypes(srt::ImageBuilder& image)
{
    using namespace KavelEngine::UI;
    // The runtime namespace uses a dot where the C++ one uses a double colon. The enums and the
    // class share this constant, so they cannot drift apart.
    constexpr const char* ns = "KavelEngine.UI";
    // The slash marks the enum as nested in InputField for the runtime, although the C++ enum
    // stands at namespace level under a joined name.
    image.add_enum<InputFieldContentType>(ns, "InputField/ContentType",
                                          [](srt::EnumBuilder<InputFieldContentType>& e)
                                          {
                                              // Pairs the runtime's name with the native constant.
                                              // The number comes from the C++ enum, so a new
                                              // member has to be added there and here.
                                              e.value("Standard", InputFieldContentType::Standard);
                                              e.value("Autocorrected", InputFieldContentType::Autocorrected);
                                              e.value("IntegerNumber", InputFieldContentType::IntegerNumber);
                                              e.value("DecimalNumber", InputFieldContentType::DecimalNumber);
                                              e.value("Alphanumeric", InputFieldContentType::Alphanumeric);
                                              e.value("Name", InputFieldContentType::Name);
                                              e.value("EmailAddress", InputFieldContentType::EmailAddress);
                                              e.value("Password", InputFieldContentType::Password);
                                              e.value("Pin", InputFieldContentType::Pin);
                                              e.value("Custom", InputFieldContentType::Custom);
                                          });
    image.add_enum<InputFieldInputType>(ns, "InputField/InputType",
                                        [](srt::EnumBuilder<InputFieldInputType>& e)
                                        {
                                            e.value("Standard", InputFieldInputType::Standard);
                                            // Spelled with a capital C, unlike "Autocorrected" in
                                            // the content types. The two enums are separate, and
                                            // the strings are not interchangeable.
                                            e.value("AutoCorrect", InputFieldInputType::AutoCorrect);
                                            e.value("Password", InputFieldInputType::Password);
                                        });
    // A separate set from the content types: "Name" and "EmailAddress" occur in both, while
    // "Password" and "Pin" have no entry here.
    image.add_enum<InputFieldCharacterValidation>(
        ns, "InputField/CharacterValidation",
        [](srt::EnumBuilder<InputFieldCharacterValidation>& e)
        {
            e.value("None", InputFieldCharacterValidation::None);
            e.value("Integer", InputFieldCharacterValidation::Integer);
            e.value("Decimal", InputFieldCharacterValidation::Decimal);
            e.value("Alphanumeric", InputFieldCharacterValidation::Alphanumeric);
            e.value("Name", InputFieldCharacterValidation::Name);
            e.value("EmailAddress", InputFieldCharacterValidation::EmailAddress);
        });
    image.add_enum<InputFieldLineType>(ns, "InputField/LineType",
                                       [](srt::EnumBuilder<InputFieldLineType>& e)
                                       {
                                           e.value("SingleLine", InputFieldLineType::SingleLine);
                                           e.value("MultiLineSubmit", InputFieldLineType::MultiLineSubmit);
                                           e.value("MultiLineNewline", InputFieldLineType::MultiLineNewline);
                                       });
    // Unlike the four enums above, this one is also nested in InputField in C++. Its runtime name
    // follows the same slash form.
    image.add_enum<InputField::EditState>(ns, "InputField/EditState",
                                          [](srt::EnumBuilder<InputField::EditState>& e)
                                          {
                                              e.value("Continue", InputField::EditState::Continue);
                                              e.value("Finish", InputField::EditState::Finish);
                                          });
    // These instantiations over strings are added ahead of the event classes, whose base is the
    // ListenerEvent form. An event with another argument type would need its own instantiations.
    image.add_generic<KavelEngine::EventAction<srt::String*>>();
    image.add_generic<KavelEngine::ListenerCall<srt::String*>>();
    image.add_generic<KavelEngine::ListenerEvent<srt::String*>>();
    image.add<InputField>(ns, "InputField");
    // The nested name is shorter than the C++ one: InputFieldSubmitEvent is known as "SubmitEvent"
    // inside InputField. No namespace is passed, as the outer type supplies the context.
    image.add_nested<InputField, InputFieldSubmitEvent>("SubmitEvent");
    image.add_nested<InputField, InputFieldChangeEvent>("OnChangeEvent");
    image.add_nested<InputField, InputFieldValidateInput>("OnValidateInput");
}
} // namespace kvui
