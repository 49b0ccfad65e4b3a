#include "Game/Util/RandomStateStart.h"

#include "Game/Characters/Character.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Core/Component.h"
#include "ScriptAPI/Math/Random.h"

namespace kvgame
{
using kvapi::ToBinding;

AnimatorStateRecord StateAnimator::GetNextAnimatorStateInfo(KavelEngine::Component* animator, int32_t layer)
{
    return CharacterAnimator::Resolve<AnimatorStateRecord(ScriptingObject*, int32_t)>(
        "KavelEngine.Animator::GetNextAnimatorStateInfo(System.Int32)")(ToBinding(animator), layer);
}

void StateAnimator::CrossFade(KavelEngine::Component* animator, int32_t stateHash, float duration, int32_t layer,
                              float normalizedTime)
{
    CharacterAnimator::Resolve<void(ScriptingObject*, int32_t, float, int32_t, float)>(
        "KavelEngine.Animator::CrossFade(System.Int32,System.Single,System.Int32,System.Single)")(
        ToBinding(animator), stateHash, duration, layer, normalizedTime);
}

void RandomStateStart::OnStateEnter(KavelEngine::Component* animator, AnimatorStateRecord, int32_t layer)
{
    const AnimatorStateRecord next = StateAnimator::GetNextAnimatorStateInfo(animator, layer);
    StateAnimator::CrossFade(animator, next.fullPathHash, kFadeSeconds, layer, KavelEngine::Random::get_value());
}

void AnimatorStateRecord::RegisterClass(srt::ClassBuilder<AnimatorStateRecord>& c)
{
    c.field<&AnimatorStateRecord::shortNameHash>("shortNameHash");
    c.field<&AnimatorStateRecord::pathHash>("pathHash");
    c.field<&AnimatorStateRecord::fullPathHash>("fullPathHash");
    c.field<&AnimatorStateRecord::normalizedTime>("normalizedTime");
    c.field<&AnimatorStateRecord::length>("length");
    c.field<&AnimatorStateRecord::speed>("speed");
    c.field<&AnimatorStateRecord::speedMultiplier>("speedMultiplier");
    c.field<&AnimatorStateRecord::tagHash>("tagHash");
    c.field<&AnimatorStateRecord::loop>("loop");
}

void RandomStateStart::RegisterClass(srt::ClassBuilder<RandomStateStart>& c)
{
    c.extends<KavelEngine::ScriptableObject>();
    c.method<&RandomStateStart::OnStateEnter>("OnStateEnter");
}
} // namespace kvgame
