// The tiles that take the player to another map: portal pairs and the gates
// on the map edges.
#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Quests/MapQuests.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"

namespace kvgame
{
namespace
{
// The test goes through kvapi::Ref, not a plain comparison of the raw pointer, and accepts null.
template <class T> bool PassageAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// Null when there is no controller to ask, so callers have to allow for a missing player.
Character* PassagePlayer()
{
    MainGameController* game = MainGameController::GetInstance();
    return PassageAlive(game) ? game->GetPlayerCharacter() : nullptr;
}
} // namespace

// ---- Portals -----------------------------------------------------------------------------------

void PortalTile::Awake_impl()
{
    MapTile::Awake_impl();
    marker = 1;
}

// Links both ways; the former partner of this side keeps pointing here.
void PortalTile::LinkTo(PortalTile* other)
{
    // This test also ends the mutual recursion. A.LinkTo(B) stores B and calls B.LinkTo(A), which
    // stores A and calls A.LinkTo(B) again; by then A's partner is B, so that third call returns
    // here.
    if (kvapi::Ref<PortalTile>(partner) == kvapi::Ref<PortalTile>(other))
        return;
    // One delegate is made on first need and kept, so the one removed from the old partner is the
    // one that was added to it.
    if (partnerDestroyedHandler == nullptr)
        partnerDestroyedHandler = static_cast<TileHandler*>(srt::DelegateNew(
            srt::ClassOf<TileHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<PortalTile>(), "OnPartnerDestroyed", 1, srt::kLookupInstanceOnly)));
    if (partner != nullptr)
        partner->RemoveChangedHandler(partnerDestroyedHandler);
    // Set before the call on the other side, because the recursion stops only once this field
    // already names the other portal.
    partner = other;
    isEnterable = other != nullptr;
    if (other == nullptr)
        return;
    other->AddChangedHandler(partnerDestroyedHandler);
    other->LinkTo(this);
}

// Listens to the partner's changed event, which a tile raises in OnDestroy. Linking to null drops
// the subscription, clears the partner and makes this portal not enterable.
void PortalTile::OnPartnerDestroyed(MapTile*)
{
    LinkTo(nullptr);
}

srt::Array<srt::String*>* PortalTile::GetDescriptionArgs_impl()
{
    srt::Array<srt::String*>* args = kvapi::NewArray<srt::String*>(1);
    (*args)[0] = srt::StringNew("Portal");
    return args;
}

// The camera's move to the player joins with the map camera.
void PortalTile::Enter_impl()
{
    MapTile::Enter_impl();
    // Without a partner, entering does no more than the base tile does.
    if (!PassageAlive(partner))
        return;
    SoundPlayer::PlayClip(44, 1.0f, 1.0f);
    if (PassageAlive(partner->GetSpriteRenderer()))
        partner->GetSpriteRenderer()->set_enabled(true);
    // The surroundings of the exit are revealed before the player is put there.
    WorldMap* exitMap = partner->GetWorldMap();
    if (PassageAlive(exitMap))
        exitMap->RevealAround(partner->GetGridPosition());
    Character* player = PassagePlayer();
    if (PassageAlive(player))
    {
        partner->AddOccupant(player, true, true);
        if (PassageAlive(player->GetMover()))
            player->GetMover()->PlanMove(0, true);
        if (WorldMap* map = player->GetWorldMap(); PassageAlive(map))
            map->Begin();
    }
    if (PassageAlive(GetSpriteRenderer()))
        GetSpriteRenderer()->set_enabled(false);
}

// The partner is stored as a position after the base links; LoadLinks_impl has to read in the same
// order.
void PortalTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    MapTile::SaveLinks_impl(writer);
    tile_support::WritePartnerPosition(writer, partner);
}

// A position that holds no portal leaves this one unlinked.
void PortalTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    // Read before the early return below, so the reader moves past this record even when the link
    // already exists. That happens for the second portal of a pair: loading the first one linked
    // both sides.
    MapTile* found = tile_support::ReadPartnerTile(reader);
    if (PassageAlive(partner))
        return;
    if (found != nullptr && srt::ObjectIsInstanceOf(found, srt::ClassOf<PortalTile>()))
        LinkTo(static_cast<PortalTile*>(found));
}

// ---- Gates -------------------------------------------------------------------------------------

void GateTile::Interact_impl()
{
    // A gate that leads nowhere ends its turn at once. Otherwise the turn stays open until
    // OnStepFinished closes it.
    if (!HasPartner())
    {
        FinishInteraction();
        return;
    }
    MainGameController* game = MainGameController::GetInstance();
    WorldMapManager* world = PassageAlive(game) ? game->GetWorldMapManager() : nullptr;
    if (PassageAlive(world) && srt::ObjectIsInstanceOf(world, srt::ClassOf<WorldLayout>()))
    {
        Quest* quest = static_cast<WorldLayout*>(world)->GetQuest2();
        if (quest != nullptr && srt::ObjectIsInstanceOf(quest, srt::ClassOf<VisitMapsQuest>()))
        {
            // The quest is told of both ends, the map being left first and then the one being
            // entered.
            static_cast<VisitMapsQuest*>(quest)->OnMapEntered(GetWorldMap());
            static_cast<VisitMapsQuest*>(quest)->OnMapEntered(partner->GetWorldMap());
        }
    }
    Character* player = srt::Checked(PassagePlayer());
    if (PassageAlive(GetWorldMap()))
        GetWorldMap()->RemoveCharacter(player);
    partner->SetVisible(true);
    srt::Checked(player->GetMover())->SetNextTile(partner);
    if (stepHandler == nullptr)
        stepHandler = static_cast<CharacterHandler*>(srt::DelegateNew(
            srt::ClassOf<CharacterHandler>(), this,
            srt::ClassGetMethodByName(srt::ClassOf<GateTile>(), "OnStepFinished", 1, srt::kLookupInstanceOnly)));
    // Subscribed before the step starts, so a step that finishes within TakeStep is still heard.
    player->AddStepFinishedHandler(stepHandler);
    player->TakeStep();
}

// Unsubscribes first, so the player's later steps elsewhere do not end this gate's turn again.
void GateTile::OnStepFinished(Character* character)
{
    srt::Checked(character)->RemoveStepFinishedHandler(stepHandler);
    if (WorldMap* map = character->GetWorldMap(); PassageAlive(map))
        map->Begin();
    FinishInteraction();
}

// The effect plays only on the first activation. The flag is saved, so a gate loaded as activated
// does not play it again.
void GateTile::Activate()
{
    if (activated)
        return;
    (void)SpawnEffect(srt::StringNew(names::kGateEffectPath), true, 1.5f);
    activated = true;
}

void GateTile::OnRevealed_impl()
{
    MapTile::OnRevealed_impl();
    if (activated && PassageAlive(GetWorldMap()))
        GetWorldMap()->RevealTile(GetGridPosition());
}

void GateTile::Save_impl(srt::BinaryWriter* writer)
{
    MapTile::Save_impl(writer);
    writer->Write(activated);
}

// Mirrors Save_impl: the base record first, then the flag.
void GateTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    activated = reader->ReadBoolean();
}
} // namespace kvgame
