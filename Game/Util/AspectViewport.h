#pragma once

// Keeps a camera's picture at 16:9: once, at start, the largest centred
// 16:9 area of the screen becomes its viewport.
#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
struct AspectViewport : KavelEngine::MonoBehaviour
{
    KV_CLASS(AspectViewport);
    void Start() { Apply(); }
    void Apply();
};
} // namespace kvgame
