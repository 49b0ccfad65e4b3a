#pragma once

// The script bindings of the player preferences.
void RegisterPlayerPrefsBindings();
// Hands this layer's binding families to the bridge's list; runs before the
// script runtime starts.
void AddPlatformBindingFamilies();
