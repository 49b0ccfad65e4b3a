#pragma once

#include <cstdint>

namespace sys
{
class HeadlessDriver;

// The windowed driver, built with the KAVEL_SDL2 CMake option: a window the
// size of the simulated main screen shows the presented frames; the mouse
// and touch screen give touches, the keyboard text, game controllers their
// state; focus, minimizing and closing the window give the life-cycle events.
// Frames keep to 60 per second of real time.
//
// Opens the window and hooks it into the driver. False, with a system-log
// line, when there is no display; the driver then runs headless.
bool AttachSdlWindow(HeadlessDriver& driver);
// Closes the window and the SDL subsystems.
void DetachSdlWindow();

// The engine's key code of an SDL key (SDL_Keycode) the window passes on: the
// arrows, Return and keypad Enter, Escape, back-quote, the digits, the
// letters, Shift, Control and Alt; 0 for any other key.
int32_t EngineKeyCodeOfSdlKey(int32_t sdlKey);
} // namespace sys
