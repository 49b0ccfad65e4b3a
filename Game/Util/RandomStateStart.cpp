/*
 * Cross-fades into the state the animator reports as next, starting at a random offset.
 */
#include "Game/Util/RandomStateStart.h"

#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
void RandomStateStart::OnStateEnter(KavelEngine::Animator* animator, KavelEngine::AnimatorStateInfo, int32_t layer)
{
    // The target comes from the layer's next state, not from the unused state argument; the same
    // layer is passed on, so other layers are not addressed.
    const KavelEngine::AnimatorStateInfo next = srt::Checked(animator)->GetNextAnimatorStateInfo(layer);
    animator->CrossFade(next.get_fullPathHash(), kFadeSeconds, layer, KavelEngine::Random::get_value());
}

void RandomStateStart::RegisterClass(srt::ClassBuilder<RandomStateStart>& c)
{
    c.extends<KavelEngine::StateMachineBehaviour>();
    c.method<static_cast<void (RandomStateStart::*)(KavelEngine::Animator*, KavelEngine::AnimatorStateInfo, int32_t)>(
        &RandomStateStart::OnStateEnter)>("OnStateEnter");
}
} // namespace kvgame
