#pragma once

// The GUI layer's hit-test binding, handed down to the build's binding list
// at install.
void RegisterGUILayerBindings();
