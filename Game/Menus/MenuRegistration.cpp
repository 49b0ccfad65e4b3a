#include "Game/Menus/MenuRegistration.h"

#include "Game/Menus/GameServiceButtons.h"

namespace kvgame
{
void RegisterMenuTypes(srt::ImageBuilder& image)
{
    RegisterGameServiceButtons(image);
}
} // namespace kvgame
