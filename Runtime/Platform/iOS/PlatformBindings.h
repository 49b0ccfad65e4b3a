#pragma once

// The script bindings of the player preferences.
void RegisterPlayerPrefsBindings();
// Hands this layer's binding families and its touch table to the bridge;
// runs before the script runtime starts.
void InstallPlatformBindings();
