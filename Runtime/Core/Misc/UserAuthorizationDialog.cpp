/*
 * Provides one shared dialog state, built on first request, and no behaviour for it.
 */
#include "Runtime/Core/Misc/UserAuthorizationDialog.h"

UserAuthorizationDialogState& GetUserAuthorizationDialogState()
{
    static UserAuthorizationDialogState state;
    return state;
}

MonoBehaviour* GetUserAuthorizationDialogBehaviour(UserAuthorizationDialogState&)
{
    return nullptr;
}
