#pragma once

// Fills the iOS layer's engine interface and the player's subsystem slots
// from the player, the script runtime and the build's module list. Called
// once by the process entry, before the application starts.
void InstallPlayerEngineInterface();
