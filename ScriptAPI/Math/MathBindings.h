#pragma once

#include <cstdint>

namespace KavelEngine
{
struct Vector3;
} // namespace KavelEngine

// Function types of the math area's engine bindings. Value-type operands and
// results cross by address in the script records' layout; the engine
// registers its functions with exactly these types.
namespace kvapi
{
using RandomRangeBinding = float(float, float);
using RandomRangeIntBinding = int32_t(int32_t, int32_t);
using RandomValueBinding = float();
using RandomInsideUnitSphereBinding = void(KavelEngine::Vector3*);
} // namespace kvapi
