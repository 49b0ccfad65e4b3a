#pragma once

namespace kvapi
{
// Declares "KavelEngine.dll", the engine's scripting API, with the script
// runtime; call before the runtime starts.
void DeclareKavelEngineImage();
} // namespace kvapi
