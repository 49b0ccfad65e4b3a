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

// A home keeps the residents it has. An entry a resident has left (its
// years in the home are over) holds nobody, and is filled as any dwelling
// fills it; otherwise the home would stay empty for good.
void HomeTile::RefreshCandidates_impl(bool clear)
{
    bool allThere = candidates != nullptr && candidates->get_Count() > 0;
    for (int32_t i = 0; allThere && i < candidates->get_Count(); ++i)
        allThere = Alive(candidates->get_Item(i));
    if (allThere)
        return;
    TownTile::RefreshCandidates_impl(clear);
}
} // namespace kvgame
