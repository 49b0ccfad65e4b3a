#include "Game/Menus/MenuRegistration.h"

#include "Game/Menus/GameServiceButtons.h"
#include "Game/Menus/PauseMenu.h"

namespace kvgame
{
void RegisterMenuTypes(srt::ImageBuilder& image)
{
    RegisterGameServiceButtons(image);
    RegisterPauseMenu(image);
}
} // namespace kvgame
