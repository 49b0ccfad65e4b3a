#pragma once

namespace kvui
{
// Declares "KavelEngine.UI.dll", the UI toolkit's classes, with the script
// runtime; call after the engine's image is declared and before the runtime
// starts.
void DeclareUIToolkitImage();
} // namespace kvui
