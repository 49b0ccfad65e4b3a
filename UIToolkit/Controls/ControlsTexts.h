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
