#pragma once

// The texts of the event system's sub-folder: default input names (they match
// the engine's default input configuration) and the labels of module texts.
namespace KavelEngine::EventSystems::Texts
{
inline constexpr const char* kHorizontalAxis = "Horizontal";
inline constexpr const char* kVerticalAxis = "Vertical";
inline constexpr const char* kSubmitButton = "Submit";
inline constexpr const char* kCancelButton = "Cancel";

inline constexpr const char* kModeObsolete =
    "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously.";
inline constexpr const char* kTouchModuleObsolete =
    "TouchInputModule is no longer required as Touch input is now handled in StandaloneInputModule.";

inline constexpr const char* kPointerLine = "<b>Pointer:</b> {0}\n{1}";
inline constexpr const char* kFakeTouches = "Input: Faked";
inline constexpr const char* kRealTouches = "Input: Touch";
} // namespace KavelEngine::EventSystems::Texts
