/*
 * Holds the player's device pointer, which it does not own, and the single slot table that
 * subsystems fill.
 */
#include "Runtime/Player/PlayerSubsystems.h"

namespace
{
PlayerGfxDevice* g_PlayerGfxDevice = nullptr;
}

PlayerGfxDevice* GetPlayerGfxDevice()
{
    return g_PlayerGfxDevice;
}

void SetPlayerGfxDevice(PlayerGfxDevice* device)
{
    g_PlayerGfxDevice = device;
}

PlayerSubsystems& GetPlayerSubsystems()
{
    static PlayerSubsystems subsystems;
    return subsystems;
}
