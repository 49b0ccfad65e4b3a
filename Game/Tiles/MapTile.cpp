#include "Game/Tiles/MapTile.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
GridCoord MapTile::GetGridPosition()
{
    return srt::Checked(worldMap)->WorldToGrid(get_transform()->get_position());
}

srt::List<Character*>* MapTile::GetOccupants()
{
    if (occupants == nullptr)
        occupants = kvapi::NewObject<srt::List<Character*>>();
    return occupants;
}

void MapTile::AddOccupant(Character* character, bool moveNow, bool)
{
    srt::List<Character*>* here = GetOccupants();
    if (!here->Contains(srt::Checked(character)))
        here->Add(character);
    character->SetTile(this);
    if (moveNow)
    {
        character->get_transform()->set_position(get_transform()->get_position());
        if (kvapi::Ref<CharacterMover>(character->GetMover()) != nullptr)
            character->GetMover()->SetNextTile(this);
    }
}

void MapTile::RemoveOccupant(Character* character)
{
    if (occupants != nullptr)
        (void)occupants->Remove(character);
}

bool MapTile::CanEnter_impl(Character* character)
{
    if (kind == 6)
        return false;
    if (kind == 7)
        return character != nullptr && srt::ObjectIsInstanceOf(character, srt::ClassOf<PlayerCharacter>());
    return true;
}
} // namespace kvgame
