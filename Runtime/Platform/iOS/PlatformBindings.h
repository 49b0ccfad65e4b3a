#pragma once

// The script bindings of the player preferences.
void RegisterPlayerPrefsBindings();
// Hands this layer's binding families, its touch table and its system
// services to the bridge; runs before the script runtime starts.
void InstallPlatformBindings();
