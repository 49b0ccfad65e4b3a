#pragma once

// The parameter of "OnAnimatorMoveBuiltin": the root motion of one animator
// update, applied by whichever component of the game object takes it first.

#include "Runtime/Core/Math/Quaternion.h"
#include "Runtime/Core/Math/Vector3.h"

struct RootMotionRecord
{
    Vector3f positionDelta = Vector3f(0.0f, 0.0f, 0.0f);
    Quaternionf targetRotation = Quaternionf::Identity();
    float gravityWeight = 0.0f;
    bool applied = false;
};
