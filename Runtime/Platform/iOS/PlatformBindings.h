#pragma once

#include <cstdint>

// The options of a new on-screen keyboard as scripts pass them: the keyboard
// type and four switches, each 0 or 1.
struct KeyboardOnScreenArguments
{
    uint32_t keyboardType;
    uint32_t autocorrection;
    uint32_t multiline;
    uint32_t secure;
    uint32_t alert;
};

// The script bindings of the player preferences and the on-screen keyboard.
void RegisterPlayerPrefsBindings();
void RegisterTouchScreenKeyboardBindings();
// Hands this layer's binding families, its touch table and its system
// services to the bridge; runs before the script runtime starts.
void InstallPlatformBindings();
