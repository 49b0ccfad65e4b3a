#pragma once

// Hands the text module, the text mesh, GUI text and GUI layer classes and
// the text bindings down to
// the build's lists; runs at install, before the engine and the script
// runtime start.
void AddTextEngineParts();
