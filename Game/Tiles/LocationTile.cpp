// The base of the places the player can enter: the power they ask, their
// locked look and the reward they keep.
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Ui/DialogManager.h"

namespace kvgame
{
bool LocationTile::IsUnlocked()
{
    return srt::Checked(sprites)->IsUnlocked();
}

void LocationTile::SetUnlocked(bool value)
{
    srt::Checked(sprites)->SetUnlocked(value);
}

void LocationTile::Awake_impl()
{
    MapTile::Awake_impl();
    sprites = GetComponent<LocationSprites>().object();
    if (MainGameController* game = MainGameController::GetInstance(); kvapi::Ref<MainGameController>(game) != nullptr)
    {
        player = game->GetPlayerCharacter();
        dialogs = game->GetDialogManager();
    }
}

void LocationTile::Setup_impl()
{
    srt::Checked(sprites)->RandomizeVariant();
    MapTile::Setup_impl();
}

// Only the player opens a locked location that asks for power.
bool LocationTile::CanBeEnteredBy_impl(Character* visitor)
{
    if (IsUnlocked() || requiredPower == 0)
        return true;
    if (kvapi::Ref<Character>(visitor) == nullptr || !srt::ObjectIsInstanceOf(visitor, srt::ClassOf<PlayerCharacter>()))
        return false;
    if (visitor->GetPower() >= requiredPower)
        return true;
    StatBonus* bonus = visitor->GetStatBonus();
    return bonus != nullptr && bonus->enterAnyLocation;
}

// A free location shows its locked look until its kind unlocks it.
void LocationTile::OnRevealed_impl()
{
    MapTile::OnRevealed_impl();
    if (requiredPower == 0)
        SetUnlocked(false);
}

void LocationTile::Save_impl(srt::BinaryWriter* writer)
{
    MapTile::Save_impl(writer);
    ItemDatabase::WriteItem(writer, rewardItem);
}

void LocationTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    rewardItem = ItemDatabase::ReadItem(reader, version);
}
} // namespace kvgame
