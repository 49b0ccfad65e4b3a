#pragma once

#include <cstdint>

class MonoBehaviour;

// The state of the user-authorization dialog. Nothing in the player shows the
// dialog, so the state keeps its start values.
struct UserAuthorizationDialogState
{
    int32_t requestedMode = 3;
    int32_t show = 0;
    int32_t reserved0 = 0;
    int32_t reserved1 = 0;
    int32_t dialogGameObject = 0; // instance id of the dialog's game object
};

UserAuthorizationDialogState& GetUserAuthorizationDialogState();
// Asked by the immediate-mode GUI for every event: null while no dialog is shown,
// which is always in the player.
MonoBehaviour* GetUserAuthorizationDialogBehaviour(UserAuthorizationDialogState& state);
