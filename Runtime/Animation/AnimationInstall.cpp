/*
 * Passes the animation classes to the build's class list, each with its class ID and register
 * function, then adds the animation module and the binding families for the director and the
 * Animator.
 */
#include "Runtime/Animation/AnimationInstall.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorBindings.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/DirectorBindings.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddAnimationToBuildLists()
{
    // The third argument is a class's initialise function and the last one its cleanup; null means
    // the class supplies none. Motion, for example, hands over nothing but its ID and register
    // function.
    AddClassRegistration(Motion::kClassID, &Motion::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(AnimationClip::kClassID, &AnimationClip::RegisterClass, &AnimationClip::InitializeClass,
                         nullptr, nullptr);
    AddClassRegistration(RuntimeAnimatorController::kClassID, &RuntimeAnimatorController::RegisterClass, nullptr,
                         nullptr, nullptr);
    AddClassRegistration(AnimatorController::kClassID, &AnimatorController::RegisterClass,
                         &AnimatorController::InitializeClass, nullptr, nullptr);
    AddClassRegistration(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
    AddClassRegistration(Animator::kClassID, &Animator::RegisterClass, &Animator::InitializeClass, nullptr,
                         &Animator::CleanupClass);
    RegisterAnimationModule();
    AddDirectorBindingFamilies();
    AddBindingFamily("Animator", &RegisterAnimatorBindings);
}
