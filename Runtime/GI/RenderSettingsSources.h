#pragma once

// Makes the render loops, flares and halos read the current scene's render
// settings: one source object per lighting seam, installed at engine start.
// Later lighting features extend these objects.
void InstallRenderSettingsSources();
// Puts the seams' bases back.
void UninstallRenderSettingsSources();
