#pragma once

// Fills the slots of the player, the engine interface and the iOS platform
// services with the iOS layer's screen, device, event, input and sensor
// services. Once, before the engine starts.
void InstallIOSPlatformLayer();
