#pragma once

// The names of the seven messages the mouse-event dispatch sends to the
// objects under the mouse. Behaviours that handle them take the names from
// here, so that sender and receivers cannot drift apart.
namespace KavelEngine::MouseMessages
{
// The primary button went down over the object.
inline constexpr const char kPress[] = "OnCursorPress";
// The button came up after a press on the object, wherever the mouse is.
inline constexpr const char kRelease[] = "OnCursorRelease";
// The button came up over the object it went down on (sent before the release).
inline constexpr const char kClick[] = "OnCursorClick";
// Each frame the button stays held after a press on the object.
inline constexpr const char kDrag[] = "OnCursorDrag";
// The mouse came over the object.
inline constexpr const char kEnter[] = "OnCursorEnter";
// Each frame the mouse is over the object.
inline constexpr const char kOver[] = "OnCursorOver";
// The mouse left the object.
inline constexpr const char kExit[] = "OnCursorExit";
} // namespace KavelEngine::MouseMessages
