/*
 * Converts a float rectangle to whole pixels by rounding its edges rather than its size.
 */
#include "Runtime/Core/Math/RectInt.h"

#include <cmath>

namespace
{
int32_t RectIntRoundEdge(float value)
{
    return static_cast<int32_t>(std::floor(value + 0.5f));
}
} // namespace

RectInt RoundToRectInt(const Rectf& rect)
{
    const int32_t left = RectIntRoundEdge(rect.x);
    const int32_t bottom = RectIntRoundEdge(rect.y);
    // The size is the difference of rounded edges: x 0.4 with width 1.2 has edges 0 and 2, so
    // width 2, not 1.
    return RectInt{left, bottom, RectIntRoundEdge(rect.x + rect.width) - left,
                   RectIntRoundEdge(rect.y + rect.height) - bottom};
}
