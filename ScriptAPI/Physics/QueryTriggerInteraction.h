#pragma once

#include <cstdint>

namespace KavelEngine
{
// Whether a 3D cast hits trigger colliders; UseGlobal leaves it to the
// physics settings.
enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    Ignore = 1,
    Collide = 2,
};
} // namespace KavelEngine
