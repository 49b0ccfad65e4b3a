#pragma once

#include <cstdint>

struct ScriptingObject;

namespace KavelEngine
{
struct Vector3;
struct Quaternion;
struct Matrix4x4;
struct Bounds;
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
using QuaternionInverseBinding = void(KavelEngine::Quaternion*, KavelEngine::Quaternion*);
using QuaternionToEulerRadBinding = void(KavelEngine::Quaternion*, KavelEngine::Vector3*);
using QuaternionFromEulerRadBinding = void(KavelEngine::Vector3*, KavelEngine::Quaternion*);
using Matrix4x4InverseBinding = void(KavelEngine::Matrix4x4*, KavelEngine::Matrix4x4*);
using Matrix4x4TRSBinding = void(KavelEngine::Vector3*, KavelEngine::Quaternion*, KavelEngine::Vector3*,
                                 KavelEngine::Matrix4x4*);
using BoundsContainsBinding = bool(KavelEngine::Bounds*, KavelEngine::Vector3*);
using BoundsClosestPointBinding = void(KavelEngine::Bounds*, KavelEngine::Vector3*, KavelEngine::Vector3*);
using LayerMaskNameToLayerBinding = int32_t(ScriptingObject*);
} // namespace kvapi
