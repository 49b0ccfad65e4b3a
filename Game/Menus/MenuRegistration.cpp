/*
 * Passes one image builder to each menu's own register function; a new menu needs its call here.
 */
#include "Game/Menus/MenuRegistration.h"

#include "Game/Menus/GameServiceButtons.h"
#include "Game/Menus/PauseMenu.h"
#include "Game/Menus/TitleMenu.h"

namespace kvgame
{
void RegisterMenuTypes(srt::ImageBuilder& image)
{
    RegisterGameServiceButtons(image);
    RegisterPauseMenu(image);
    RegisterTitleMenu(image);
}
} // namespace kvgame
