#pragma once

// The font, GUI text, text mesh and UI text generator bindings, handed down to the build's
// binding list at install.
void AddTextBindingFamilies();
void RegisterFontBindings();
void RegisterGUITextBindings();
void RegisterTextGeneratorBindings();
void RegisterTextMeshBindings();
