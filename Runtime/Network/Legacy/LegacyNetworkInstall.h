#pragma once

// Hands the legacy networking down to the player: the network manager's
// class and the `BitStream`, `NetworkPlayer` and `NetworkViewID` bindings.
void AddLegacyNetworkEngineParts();

// The 25 bindings of the three script classes, as binding families.
void AddLegacyNetworkScriptBindings();
