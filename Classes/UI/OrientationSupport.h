#pragma once

#include "Platform/System/View.h"

#include <cstdint>

// Interface orientations, UIKit numbering: 1 portrait, 2 upside down, 3 and 4 landscape.
// Values above 4 count as portrait.
int32_t ClampOrientation(int32_t orientation);
// The controller's interface orientation, portrait for values of 5 and above.
int32_t InterfaceOrientationOf(const sys::ViewController* controller);
// The view transform that shows content in the orientation (identity for unknown values).
sys::AffineTransform TransformForOrientation(int32_t orientation);
sys::AffineTransform TransformBetweenOrientations(int32_t from, int32_t to);
// The orientation reached from `orientation` through a rotation of 0, ±90 or ±180 degrees;
// another angle is reported through the assertion handler.
int32_t OrientationAfterTransform(int32_t orientation, const sys::AffineTransform& transform);
