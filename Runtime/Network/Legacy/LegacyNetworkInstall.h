#pragma once

// Hands the legacy networking down to the player: the network manager and
// network view classes and the `BitStream`, `NetworkPlayer`, `NetworkViewID`,
// `NetworkView` and `NetworkMessageInfo` bindings.
void AddLegacyNetworkEngineParts();

// The 27 bindings of the five script classes, as binding families.
void AddLegacyNetworkScriptBindings();
