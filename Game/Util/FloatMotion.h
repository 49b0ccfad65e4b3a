#pragma once

#include "ScriptAPI/Core/MonoBehaviour.h"
#include "ScriptAPI/Math/Vector3.h"

namespace kvgame
{
// An object that drifts up and down: a vertical offset walks by a fixed step
// per frame between -limit and +limit, and the object eases toward its
// position raised by that offset.
struct FloatMotion : KavelEngine::MonoBehaviour
{
    KV_CLASS(FloatMotion);

    float speed;     // fraction factor per second of the move toward the target
    float increment; // change of the offset per frame
    float limit;     // turning point of the offset (+-limit)
    float offset;
    float direction; // +1 or -1
    KavelEngine::Vector3 target;
    KavelEngine::Vector3 startPosition;

    void ctor();
    void Start();
    void Update();
    // The offset's step of Update alone.
    void StepOffset();
};
} // namespace kvgame
