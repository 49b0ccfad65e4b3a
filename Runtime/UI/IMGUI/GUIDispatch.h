#pragma once

// What the dispatch hands through a behaviour's OnGUI hook and back.

#include <cstdint>

class MonoBehaviour;

struct GUICall
{
    int32_t layout;
    int32_t skinMode;
    int32_t display;
    bool used;
};

// The behaviour of the user-authorization dialog while one is shown, else
// null; the dispatch asks it for every event.
using GUIAuthorizationDialogLookup = MonoBehaviour* (*)();
GUIAuthorizationDialogLookup& GetGUIAuthorizationDialogLookup();
