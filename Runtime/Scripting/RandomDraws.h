#pragma once

#include "Runtime/Core/Math/GlobalRandom.h"
#include "Runtime/Core/Math/Vector3.h"

#include <cstdint>

// The draws scripts make from a xorshift state; each takes its steps in the
// order written below, so a known state gives known results.

// One step: (w & 0x7FFFFF) times 2^-23 rounded up a bit, so 0 and 1 are both reachable.
float RandomDrawFloat(GlobalRandomState& state);
// One float draw t: t·min + (1 - t)·max.
float RandomDrawRange(GlobalRandomState& state, float min, float max);
// min for min == max (no step); otherwise min ± the step modulo the distance.
int32_t RandomDrawRangeInt(GlobalRandomState& state, int32_t min, int32_t max);
// Three float draws: height, angle, radius.
Vector3f RandomDrawInsideUnitSphere(GlobalRandomState& state);
