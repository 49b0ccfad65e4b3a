#pragma once

// Restarts the animator state a character is moving into at a random point
// of its cycle, so that characters entering a state together move apart.
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptAPI/Animation/Animation.h"

#include <cstdint>

namespace kvgame
{
// A behaviour of animator states: a data object without fields.
struct RandomStateStart : KavelEngine::StateMachineBehaviour
{
    KV_CLASS(RandomStateStart);
    static constexpr float kFadeSeconds = 0.05f;
    void OnStateEnter(KavelEngine::Animator* animator, KavelEngine::AnimatorStateInfo stateInfo, int32_t layer);
};
} // namespace kvgame
