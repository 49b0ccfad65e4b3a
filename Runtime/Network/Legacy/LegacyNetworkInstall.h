#pragma once

// Hands the legacy networking down to the player: the network view, network
// manager and master server interface classes and the `BitStream`,
// `NetworkPlayer`, `NetworkViewID`, `NetworkView` and `NetworkMessageInfo`
// bindings.
void AddLegacyNetworkEngineParts();

// The 27 bindings of the five script classes, as binding families.
void AddLegacyNetworkScriptBindings();
