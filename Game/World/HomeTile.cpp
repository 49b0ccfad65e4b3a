#include "Game/Tiles/TileSupport.h"
#include "Game/World/TownTile.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"

namespace kvgame
{
using tile_support::Alive;

void HomeTile::Awake_impl()
{
    TownTile::Awake_impl();
    get_gameObject()->set_name(srt::StringNew(kObjectName));
}

// A set resident count fixes the home's type to its own copy of the home
// type, whose people carry nothing; a count of 0 rolls like any town.
void HomeTile::EvaluateTownType_impl()
{
    if (residentCount == 0)
    {
        TownTile::EvaluateTownType_impl();
        return;
    }
    if (TownType* fixed = LoadTownType(srt::StringNew(kTownTypeName)); Alive(fixed))
    {
        auto* copy = static_cast<TownType*>(KavelEngine::Object::Instantiate(fixed).object());
        if (Alive(copy))
        {
            copy->goods = kvapi::NewArray<Equipment*>(0);
            SetTownType(copy);
        }
    }
    candidateSlots = residentCount;
    RefreshCandidates(false);
}

// A home keeps the residents it has.
void HomeTile::RefreshCandidates_impl(bool clear)
{
    if (candidates != nullptr && candidates->get_Count() > 0)
        return;
    TownTile::RefreshCandidates_impl(clear);
}
} // namespace kvgame
