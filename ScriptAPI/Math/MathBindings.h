#pragma once

#include "ScriptAPI/Core/Binding.h"

#include <cstdint>

// Function types of the math area's engine bindings. Value-type operands cross
// by address as the engine's records (read-only), results through the address
// of a record the engine writes; the engine registers its functions with
// exactly these types.
namespace kvapi
{
using RandomRangeBinding = float(float, float);
using RandomRangeIntBinding = int32_t(int32_t, int32_t);
using RandomValueBinding = float();
using RandomInsideUnitSphereBinding = void(Vector3f*);
using QuaternionInverseBinding = void(const Quaternionf*, Quaternionf*);
using QuaternionToEulerRadBinding = void(const Quaternionf*, Vector3f*);
using QuaternionFromEulerRadBinding = void(const Vector3f*, Quaternionf*);
using Matrix4x4InverseBinding = void(const Matrix4x4f*, Matrix4x4f*);
using Matrix4x4TRSBinding = void(const Vector3f*, const Quaternionf*, const Vector3f*, Matrix4x4f*);
using BoundsContainsBinding = bool(const AABB*, const Vector3f*);
using BoundsClosestPointBinding = void(const AABB*, const Vector3f*, Vector3f*);
using LayerMaskNameToLayerBinding = int32_t(ScriptingObject*);
} // namespace kvapi
