#include "Runtime/Animation/AnimationInstall.h"

#include "Runtime/Animation/DirectorBindings.h"
#include "Runtime/Animation/DirectorPlayer.h"
#include "Runtime/Scripting/RegisterBindings.h"

void AddAnimationToBuildLists()
{
    AddClassRegistration(DirectorPlayer::kClassID, &DirectorPlayer::RegisterClass, nullptr, nullptr, nullptr);
    AddDirectorBindingFamilies();
}
