#pragma once

// Emission of one renderer set as a colour: the kit's clusters of the
// renderer's instance emit the colour, and the system's emissive buffer is
// made again from its texture data.

#include "Runtime/Core/Math/Color.h"
#include "Runtime/Core/Utilities/Hash128.h"

struct RadiosityData;

// The kit's fixed-point maximum of emissive texels.
constexpr float kGIEmissiveFixedPointMaximum = 97.0f;

// The colour is gamma (r, g, b go to linear, alpha stays). False when a piece
// of the system's data is missing or a kit call fails.
bool UpdateRendererEmissionColour(const Hash128& instanceGuid, RadiosityData& data, const ColorRGBA& color);
