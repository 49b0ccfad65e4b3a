#include "Game/Tiles/SpecialLocations.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Ui/HudParts.h"

namespace kvgame
{
// The trade tiles, the special locations and the views that build on the
// plot under the player and open chests.
void RegisterEconomyTypes(srt::ImageBuilder& image)
{
    RegisterEconomyTiles(image);
    RegisterSpecialLocations(image);
    RegisterBuildViews(image);
    RegisterChestViews(image);
}
} // namespace kvgame
