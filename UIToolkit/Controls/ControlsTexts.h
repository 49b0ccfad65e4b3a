#pragma once

// The texts of the controls: default animator trigger names, and the names
// and template errors of the drop-down.
namespace KavelEngine::UI::Texts
{
inline constexpr const char* kNormalTrigger = "Normal";
inline constexpr const char* kHighlightedTrigger = "Highlighted";
inline constexpr const char* kPressedTrigger = "Pressed";
inline constexpr const char* kDisabledTrigger = "Disabled";

inline constexpr const char* kDropdownListName = "Dropdown List";
inline constexpr const char* kDropdownBlockerName = "Blocker";
// An item's object: its index, then the separator and the option's text.
inline constexpr const char* kDropdownItemName = "Item {0}";
inline constexpr const char* kDropdownItemSeparator = ": ";
inline constexpr const char* kDropdownNoTemplate =
    "The dropdown has no template. Give it a template with a child object holding a Toggle as its item.";
inline constexpr const char* kDropdownNoItemToggle =
    "The dropdown template is not valid: it needs a child object holding a Toggle as its item.";
inline constexpr const char* kDropdownItemParentNotRect =
    "The dropdown template is not valid: the parent of its item needs a RectTransform.";
inline constexpr const char* kDropdownItemTextOutside =
    "The dropdown template is not valid: the item text must be the item's object or lie below it.";
inline constexpr const char* kDropdownItemImageOutside =
    "The dropdown template is not valid: the item image must be the item's object or lie below it.";
} // namespace KavelEngine::UI::Texts

// The input field's fixed characters and names.
namespace KavelEngine::UI::Texts
{
// Word moves stop after any of these.
inline constexpr char16_t kWordSeparators[] = u" .,\t\r\n";
// What an e-mail address may hold beside letters, digits, '@' and '.'.
inline constexpr char16_t kEmailSpecialCharacters[] = u"!#$%&'*+-/=?^_`{|}~";
// The command name of a GUI select-all request.
inline constexpr const char* kSelectAllCommand = "SelectAll";
// Appended to the field's object name for its hidden caret object.
inline constexpr const char* kCaretSuffix = " Input Caret";
} // namespace KavelEngine::UI::Texts

// The default controls' object names, labels and options.
namespace KavelEngine::UI::Texts
{
inline constexpr const char* kPanelName = "Panel";
inline constexpr const char* kButtonName = "Button";
inline constexpr const char* kTextName = "Text";
inline constexpr const char* kImageName = "Image";
inline constexpr const char* kRawImageName = "RawImage";
inline constexpr const char* kSliderName = "Slider";
inline constexpr const char* kScrollbarName = "Scrollbar";
inline constexpr const char* kToggleName = "Toggle";
inline constexpr const char* kInputFieldName = "InputField";
inline constexpr const char* kDropdownName = "Dropdown";
inline constexpr const char* kScrollViewName = "Scroll View";
inline constexpr const char* kBackgroundName = "Background";
inline constexpr const char* kFillAreaName = "Fill Area";
inline constexpr const char* kFillName = "Fill";
inline constexpr const char* kHandleSlideAreaName = "Handle Slide Area";
inline constexpr const char* kHandleName = "Handle";
inline constexpr const char* kSlidingAreaName = "Sliding Area";
inline constexpr const char* kCheckmarkName = "Checkmark";
inline constexpr const char* kLabelName = "Label";
inline constexpr const char* kPlaceholderName = "Placeholder";
inline constexpr const char* kArrowName = "Arrow";
inline constexpr const char* kTemplateName = "Template";
inline constexpr const char* kViewportName = "Viewport";
inline constexpr const char* kContentName = "Content";
inline constexpr const char* kItemName = "Item";
inline constexpr const char* kItemBackgroundName = "Item Background";
inline constexpr const char* kItemCheckmarkName = "Item Checkmark";
inline constexpr const char* kItemLabelName = "Item Label";
inline constexpr const char* kScrollbarHorizontalName = "Scrollbar Horizontal";
inline constexpr const char* kScrollbarVerticalName = "Scrollbar Vertical";
inline constexpr const char* kButtonLabel = "Button";
inline constexpr const char* kTextLabel = "New Text";
inline constexpr const char* kPlaceholderLabel = "Enter text...";
inline constexpr const char* kDropdownOptions[3] = {"Option A", "Option B", "Option C"};
} // namespace KavelEngine::UI::Texts
