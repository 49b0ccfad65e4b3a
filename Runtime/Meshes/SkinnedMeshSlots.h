#pragma once

// Puts the per-frame skinning of skinned renderers into the player loop.
void InstallSkinnedMeshSlots();
