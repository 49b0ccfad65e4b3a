#pragma once

// The bloom frame both effect benchmark programs measure: the effect's
// defaults (high quality, 2 blur passes, streaks) with flares on and HDR off,
// as there is no camera; its four shaders given as script wrappers in the
// order blend, flare, blur, bright.
#include "Game/ImageEffects/BloomEffects.h"
#include "Platform/ScriptRuntime/Runtime.h"

inline kvfx::BloomEffect* MakeBenchBloom(KavelEngine::Shader* const (&shaders)[4])
{
    auto* bloom = static_cast<kvfx::BloomEffect*>(srt::ObjectNew(srt::ClassOf<kvfx::BloomEffect>()));
    bloom->ctor();
    bloom->hdrMode = 2;
    bloom->flareIntensity = 1.0f;
    bloom->blendShader = shaders[0];
    bloom->flareShader = shaders[1];
    bloom->blurShader = shaders[2];
    bloom->brightShader = shaders[3];
    return bloom;
}
