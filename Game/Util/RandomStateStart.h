#pragma once

// Restarts the animator state a character is moving into at a random point
// of its cycle, so that characters entering a state together move apart.
#include "Platform/ScriptRuntime/Object.h"
#include "ScriptAPI/Core/ScriptableObject.h"

#include <cstdint>

namespace KavelEngine
{
struct Component;
}

namespace kvgame
{
// The animator's state record as the engine fills it (nine words).
struct AnimatorStateRecord
{
    KV_CLASS(AnimatorStateRecord);
    int32_t shortNameHash;
    int32_t pathHash;
    int32_t fullPathHash;
    float normalizedTime;
    float length;
    float speed;
    float speedMultiplier;
    int32_t tagHash;
    int32_t loop;
};
static_assert(sizeof(AnimatorStateRecord) == 36);

// The animator's members this behaviour uses, reached by their scripting
// names until the script-side animator class lands.
struct StateAnimator
{
    static AnimatorStateRecord GetNextAnimatorStateInfo(KavelEngine::Component* animator, int32_t layer);
    static void CrossFade(KavelEngine::Component* animator, int32_t stateHash, float duration, int32_t layer,
                          float normalizedTime);
};

// A behaviour of animator states: a data object without fields. Until the
// engine's state-machine behaviour class lands it is a plain script asset.
struct RandomStateStart : KavelEngine::ScriptableObject
{
    KV_CLASS(RandomStateStart);
    static constexpr float kFadeSeconds = 0.05f;
    void OnStateEnter(KavelEngine::Component* animator, AnimatorStateRecord stateInfo, int32_t layer);
};
} // namespace kvgame
