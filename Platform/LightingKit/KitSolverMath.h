#pragma once

// The solver's per-point formulas (documented in LightingKit.h), shared by
// the system and probe-set solves.

#include "Platform/LightingKit/LightingKit.h"

namespace Enlighten
{
struct KitLight
{
    LightRecord record;
    float falloff[kFalloffTableSize];
};

// Colour × F × C of a light arriving at position p; l gets the unit vector
// towards the light. False when nothing arrives.
bool KitLightArrival(const KitLight& light, const float p[3], float l[3], float colour[3]);

float KitLuminance(const float c[3]);

// RGBM bytes with (5 a)^y × rgb = value.
void EncodeKitRGBM(const float value[3], float y, Geo::u8 out[4]);
} // namespace Enlighten
