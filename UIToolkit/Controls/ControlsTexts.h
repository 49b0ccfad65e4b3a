#pragma once

// The texts of the controls: default animator trigger names.
namespace KavelEngine::UI::Texts
{
inline constexpr const char* kNormalTrigger = "Normal";
inline constexpr const char* kHighlightedTrigger = "Highlighted";
inline constexpr const char* kPressedTrigger = "Pressed";
inline constexpr const char* kDisabledTrigger = "Disabled";
} // namespace KavelEngine::UI::Texts
