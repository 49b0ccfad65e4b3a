#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"

namespace kvgame
{
// A HUD element that bobs up and down on a sine wave of game time: between
// local y 85 and 145 with a period of 2 s, x and z held at 0.
struct HoverBob : KavelEngine::MonoBehaviour
{
    KV_CLASS(HoverBob);

    void Update();
};
static_assert(sizeof(HoverBob) == sizeof(KavelEngine::MonoBehaviour));
} // namespace kvgame
