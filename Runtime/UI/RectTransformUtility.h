#pragma once

#include "Runtime/Core/Math/Rect.h"
#include "Runtime/Core/Math/Vector2.h"

class Camera;
class Transform;

namespace UI
{
class Canvas;
class RectTransform;

// Whether a screen point falls on the rectangle: through the camera's ray
// onto its two triangles, or, without a camera, with the corners taken as
// screen pixels (a point on an edge is inside). False for no rectangle.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
// The point of the element's space snapped to the canvas's pixel grid;
// unchanged without an element or a canvas, on a world-space canvas, at scale
// factor 0 or for a canvas without a rect transform.
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
// The rectangle with its edges snapped the same way; zero without a
// rectangle, unchanged where a point would be.
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
