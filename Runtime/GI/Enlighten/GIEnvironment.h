#pragma once

// The sky as the realtime GI solver sees it: six faces of linear colours
// filled from the scene's ambient settings, and the hash that tells when
// they changed.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/Hash128.h"

#include <cstdint>

class Material;
class RenderSettings;

// Gamma to linear and back as the GI inputs convert (c > 1 uses 2.2).
float GIGammaToLinear(float value);
float GILinearToGamma(float value);

// The ambient colours times m_AmbientIntensity; the linear forms convert
// r, g, b (alpha only scaled).
ColorRGBA GetGIAmbientSkyColor(const RenderSettings& settings, bool linear);
ColorRGBA GetGIAmbientEquatorColor(const RenderSettings& settings, bool linear);
ColorRGBA GetGIAmbientGroundColor(const RenderSettings& settings, bool linear);

// The zero hash means no environment light. Null settings: zero.
Hash128 ComputeGIEnvironmentHash(const RenderSettings* settings);
// Zero for null; the saved floats, colours and texture placements (not the
// textures), the lightmap flags and the keywords.
Hash128 ComputeGIMaterialHash(const Material* material);

// Fills 6 x resolution² texels of 4 floats (linear r, g, b, 1): from the
// ambient colours, or in the skybox mode with a skybox material by drawing
// the skybox into each face on the current device. False when nothing was
// written: a null buffer, no settings, or a skybox that cannot be rendered.
bool RenderGIEnvironment(const RenderSettings* settings, int32_t resolution, float* buffer);
