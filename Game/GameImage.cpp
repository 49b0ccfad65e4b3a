#include "Game/GameImage.h"

#include "Game/Characters/SeekingMovers.h"
#include "Game/Core/CoreRegistration.h"
#include "Game/ImageEffects/ImageEffectsRegistration.h"
#include "Game/Items/ItemsRegistration.h"
#include "Game/Json/JsonNode.h"
#include "Game/Localization/LocalizationRegistration.h"
#include "Game/Marriage/MarriageRegistration.h"
#include "Game/Menus/MenuRegistration.h"
#include "Game/Menus/MessageBoxRegistration.h"
#include "Game/Quests/GoalRegistration.h"
#include "Game/Saves/SaveRegistration.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/Tutorial/Tutorial.h"
#include "Game/Ui/UiRegistration.h"
#include "Game/Util/UtilRegistration.h"
#include "Game/Views/ViewRegistration.h"
#include "Game/World/LairTile.h"
#include "Game/World/TownRegistration.h"
#include "Game/World/WorldRegistration.h"
#include "Platform/ScriptRuntime/GameImageName.h"
#include "Platform/ScriptRuntime/Runtime.h"

#include <iterator>

namespace kvgame
{
namespace
{
// One registration function per area of the game.
const srt::ImageRegistration kGameRegistrations[] = {
    &RegisterCoreTypes,  &RegisterWorldTypes, &RegisterTileTypes, &RegisterCharacterTypes,
    &RegisterQuestTypes, &RegisterUiTypes,    &RegisterUtilTypes,
    &RegisterLocalizationTypes,
    &RegisterItemTypes,
    &RegisterViewTypes,
    // The towns and the generated map types.
    &RegisterTownTypes,
    &kvfx::RegisterImageEffectTypes,
    // The slot file and the save slots.
    &RegisterSaveTypes,
    // The player's goals: quests, hints and achievements.
    &RegisterGoalTypes,
    // The message box.
    &RegisterMessageBoxTypes,
    // The game-service buttons, the pause menu and the title menu.
    &RegisterMenuTypes,
    // The marriage screens and the generation gallery.
    &RegisterMarriageTypes,
    // The world's special places.
    &RegisterPlaceTiles,
    // Markets, banks, gates and the special locations; building and chests.
    &RegisterEconomyTypes,
    // The JSON document library.
    &kvjson::RegisterJsonTypes,
    // The tiles that change with the years, the countdown dwelling and two movers.
    &RegisterYearTileTypes,
    // The tutorial and the movers that seek a goal.
    &RegisterTutorialTypes,
    &RegisterSeekingMoverTypes,
};
} // namespace

void DeclareGameImage()
{
    srt::DeclareImage(srt::kGameImageName, kGameRegistrations, std::size(kGameRegistrations));
}
} // namespace kvgame
