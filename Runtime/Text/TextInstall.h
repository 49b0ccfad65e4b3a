#pragma once

// Hands the text module, the text mesh class and the font and text generator bindings down to
// the build's lists; runs at install, before the engine and the script
// runtime start.
void AddTextEngineParts();
