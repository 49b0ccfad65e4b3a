#pragma once

// The font, text mesh and UI text generator bindings, handed down to the build's
// binding list at install.
void AddTextBindingFamilies();
void RegisterFontBindings();
void RegisterTextGeneratorBindings();
void RegisterTextMeshBindings();
