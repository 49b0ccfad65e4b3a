/*
 * Links two gates into a passage by means of keys. A gate's countdown spawns keys, which are
 * stamped with the gate they came from; using such a key at another gate joins the two through
 * SetPartner, and entering either one then brings the player to the other. SetPartner is the one
 * place where links are made and dropped, and it keeps both gates, their sprites, their countdowns
 * and their enterable state in step. Saved games store the partner's position, and loading goes
 * through SetPartner again.
 */
#include "Game/World/KeyGateTile.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/GridCoord.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"

#include <string>

namespace kvgame
{
namespace
{
using tile_support::Alive;
// Casts only after a class check, and also returns null for an object that is no longer alive, so
// callers need a single null test.
template <class T> T* GateAs(srt::Object* object)
{
    T* as = object != nullptr && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object) : nullptr;
    return Alive(as) ? as : nullptr;
}
// Takes exactly this piece out of the player's slots: paying by id could
// hand over another gate's key in an earlier slot instead.
void TakeFromPlayer(Character* player, Equipment* piece)
{
    srt::Array<Equipment*>* slots = Alive(player) ? player->GetEquipment() : nullptr;
    for (intptr_t slot = 0; slots != nullptr && slot < slots->Length(); ++slot)
        if ((*slots)[slot] == piece)
        {
            (void)player->TakeEquipmentAt(static_cast<int32_t>(slot));
            return;
        }
}
} // namespace

void KeyGateTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (kvapi::Ref<LocationSprites> found = GetComponent<LocationSprites>())
        sprites = found.object();
    if (kvapi::Ref<YearCountdown> found = GetComponent<YearCountdown>())
        countdown = found.object();
    if (Alive(countdown))
    {
        // The handler is made once and kept, so that the same object is used for later
        // subscriptions.
        if (keyHandler == nullptr)
            keyHandler = tile_support::Handler<PickupHandler>(this, "OnKeySpawned", 1);
        countdown->AddPickupSpawnedHandler(keyHandler);
    }
    keys = kvapi::NewObject<srt::List<Equipment*>>();
}

void KeyGateTile::Setup_impl()
{
    MapTile::Setup_impl();
    if (Alive(sprites))
        sprites->RandomizeVariant();
    // A gate starts closed; SetPartner opens it once there is a partner.
    isEnterable = false;
    if (WorldLayout* world = Alive(worldMap) ? worldMap->GetWorld() : nullptr)
        quest = world->GetGateQuest();
}

srt::Array<srt::String*>* KeyGateTile::GetDescriptionArgs_impl()
{
    auto* args = srt::Array<srt::String*>::New(1);
    (*args)[0] = srt::StringNew(std::to_string(Alive(countdown) ? countdown->GetYears() : 0).c_str());
    return args;
}

srt::List<Equipment*>* KeyGateTile::GetKeys()
{
    if (keys == nullptr)
        keys = kvapi::NewObject<srt::List<Equipment*>>();
    return keys;
}

void KeyGateTile::AddKey(Equipment* key)
{
    GetKeys()->Add(key);
}

bool KeyGateTile::IsUnlocked()
{
    return Alive(sprites) && sprites->IsUnlocked();
}

void KeyGateTile::OnKeySpawned(ItemPickup* pickup)
{
    Item* item = Alive(pickup) ? pickup->GetItem() : nullptr;
    if (auto* key = GateAs<Equipment>(item))
    {
        // The origin stamp is what later tells Interact which gate to link to; a key without it
        // opens nothing.
        key->SetOriginPlace(this);
        GetKeys()->Add(key);
    }
    srt::List<Equipment*>* list = GetKeys();
    // Drops keys that no longer exist. It runs from the end because RemoveAt moves later entries
    // down, and a forward loop would skip the one after each removal.
    for (int32_t i = list->get_Count() - 1; i >= 0; --i)
        if (!Alive(list->get_Item(i)))
            list->RemoveAt(i);
}

// Points the player to a locked gate when a slot holds a key that did not come from this very
// gate.
bool KeyGateTile::IsNotable_impl()
{
    if (IsUnlocked())
        return false;
    Character* player = tile_support::GamePlayer();
    srt::Array<Equipment*>* slots = player != nullptr ? player->GetEquipment() : nullptr;
    for (intptr_t slot = 0; slots != nullptr && slot < slots->Length(); ++slot)
        if (Equipment* piece = (*slots)[slot]; Alive(piece) && piece->id == kKeyId && piece->GetOriginPlace() != this)
            return true;
    return false;
}

void KeyGateTile::Interact_impl()
{
    if (IsUnlocked())
        return;
    Character* player = tile_support::GamePlayer();
    Equipment* key = player != nullptr ? player->FindEquipment(kKeyId) : nullptr;
    KeyGateTile* origin = Alive(key) ? GateAs<KeyGateTile>(key->GetOriginPlace()) : nullptr;
    // A gate cannot be linked to itself, and a key whose origin is gone leads nowhere. Both cases
    // end the interaction at once, as LinkRoutine will not run to do it.
    if (origin == nullptr || origin == this)
    {
        FinishInteraction();
        return;
    }
    player->SetAnimatorTriggerB();
    StartCoroutine(LinkRoutine(key, origin));
}

// Runs as a coroutine, so Interact returns before the link exists. The key is paid before
// SetPartner, which clears away whatever keys of the two gates are left, and the interaction is
// finished only at the end.
srt::Enumerator KeyGateTile::LinkRoutine(Equipment* key, KeyGateTile* origin)
{
    co_yield SecondsWait(0.3f);
    // Looked up again after the wait, since the player found before it may no longer be there.
    if (Character* player = tile_support::GamePlayer())
        player->Pay(key);
    SoundPlayer::PlayClip(42, 1.0f, 1.0f);
    SetPartner(origin);
    PlayBounce();
    FinishInteraction();
}

// Keeps the link mutual by calling itself on the other gate. When A is given B, A stores B first
// and then calls B, which stores A and calls back; A already has B, so the first test ends the
// chain. Storing the partner after that call would make it recurse without end. Releasing works
// the same way with null. A partner that is no longer alive is treated as null.
void KeyGateTile::SetPartner(KeyGateTile* other)
{
    if (other == partner)
        return;
    KeyGateTile* former = partner;
    // Unsubscribed before the partner changes, so that later events of the former gate cannot undo
    // a new link.
    if (Alive(former) && partnerChangedHandler != nullptr)
        former->RemoveChangedHandler(partnerChangedHandler);
    partner = other;
    if (Alive(other))
    {
        if (partnerChangedHandler == nullptr)
            partnerChangedHandler = tile_support::Handler<TileHandler>(this, "OnPartnerChanged", 1);
        other->AddChangedHandler(partnerChangedHandler);
        other->SetPartner(this);
        if (Alive(sprites))
            sprites->SetUnlocked(true);
        // Both gates of a pair reach this line, so the quest is told twice. The release branch
        // below does not take the completion back.
        if (Alive(quest))
            quest->SetCompleted(true);
        isEnterable = true;
        plainName = false;
        if (Alive(countdown))
            countdown->StopCounting();
        // A linked gate needs no more keys, so the countdown is stopped first and the ones already
        // handed out are withdrawn.
        RemoveKeys();
        return;
    }
    // A released partner (or a cleared link) unlinks both sides.
    partner = nullptr;
    if (Alive(former))
        former->SetPartner(nullptr);
    if (Alive(sprites))
        sprites->SetUnlocked(false);
    isEnterable = false;
    plainName = true;
    if (Alive(countdown))
        countdown->StartCounting();
}

void KeyGateTile::RemoveKeys()
{
    srt::List<Equipment*>* list = GetKeys();
    Character* player = tile_support::GamePlayer();
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Equipment* key = list->get_Item(i);
        if (!Alive(key))
            continue;
        if (auto* tile = GateAs<MapTile>(key->GetHolder()))
        {
            const int32_t before = tile->GetPickups()->get_Count();
            tile->RemoveItem(key);
            // A changed pickup count shows that the tile really held the key. If the count is the
            // same, the key is looked for in the player's slots instead.
            if (tile->GetPickups()->get_Count() != before)
                continue;
        }
        TakeFromPlayer(player, key);
    }
    list->Clear();
}

// A change of the partner tile breaks the link; SetPartner then locks both gates and restarts
// their countdowns.
void KeyGateTile::OnPartnerChanged(MapTile*)
{
    SetPartner(nullptr);
}

void KeyGateTile::Enter_impl()
{
    MapTile::Enter_impl();
    Character* player = tile_support::GamePlayer();
    if (!Alive(partner) || player == nullptr)
        return;
    // The surroundings of the far gate are revealed before the player is placed there.
    if (WorldMap* map = partner->GetWorldMap(); Alive(map))
        map->RevealAround(partner->GetGridPosition());
    partner->AddOccupant(player, true, true);
    if (CharacterMover* mover = player->GetMover(); Alive(mover))
        mover->PlanMove(0, true);
    MainGameController* game = MainGameController::GetInstance();
    if (MapCamera* camera = Alive(game) ? game->GetMapCamera() : nullptr; Alive(camera))
    {
        // Read after AddOccupant, so the camera goes to where the player stands now.
        const KavelEngine::Vector3 at = player->get_transform()->get_position();
        camera->MoveTo(KavelEngine::Vector2{at.x, at.y});
    }
}

void KeyGateTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    // The base class writes first and the partner second; LoadLinks_impl must read in the same
    // order.
    MapTile::SaveLinks_impl(writer);
    tile_support::WritePartnerPosition(writer, partner);
}

// A position that holds no gate leaves this one as it is.
void KeyGateTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    // SetPartner restores both sides at once, so when the second gate of the pair loads, it finds
    // its partner already set and returns early.
    if (auto* found = GateAs<KeyGateTile>(tile_support::ReadPartnerTile(reader)))
        SetPartner(found);
}

void KeyGateTile::RegisterClass(srt::ClassBuilder<KeyGateTile>& c)
{
    c.extends<MapTile>();
    // The fields are marked NotSerialized because they are filled again at run time: the
    // components in Awake, the partner by LoadLinks or play.
    c.field<&KeyGateTile::countdown>("countdown", srt::Private | srt::NotSerialized);
    c.field<&KeyGateTile::partner>("partner", srt::Private | srt::NotSerialized);
    c.field<&KeyGateTile::sprites>("sprites", srt::Private | srt::NotSerialized);
    c.field<&KeyGateTile::keys>("keys", srt::Private | srt::NotSerialized);
    c.field<&KeyGateTile::keyHandler>("keyHandler", srt::Private | srt::NotSerialized);
    c.field<&KeyGateTile::partnerChangedHandler>("partnerChangedHandler", srt::Private | srt::NotSerialized);
    c.virtual_method<&KeyGateTile::Awake_impl>("Awake");
    c.virtual_method<&KeyGateTile::Setup_impl>("Setup");
    c.virtual_method<&KeyGateTile::GetDescriptionArgs_impl>("GetDescriptionArgs");
    c.virtual_method<&KeyGateTile::IsNotable_impl>("IsNotable");
    c.virtual_method<&KeyGateTile::Interact_impl>("Interact");
    c.virtual_method<&KeyGateTile::Enter_impl>("Enter");
    c.virtual_method<&KeyGateTile::SaveLinks_impl>("SaveLinks");
    c.virtual_method<&KeyGateTile::LoadLinks_impl>("LoadLinks");
    c.method<&KeyGateTile::LinkRoutine>("LinkRoutine", srt::Private);
    c.method<&KeyGateTile::GetPartner>("GetPartner");
    c.method<&KeyGateTile::SetPartner>("SetPartner");
    // Awake_impl and SetPartner bind OnKeySpawned and OnPartnerChanged by these strings, so a name
    // changed here must be changed there too.
    c.method<&KeyGateTile::OnKeySpawned>("OnKeySpawned");
    c.method<&KeyGateTile::OnPartnerChanged>("OnPartnerChanged");
    c.method<&KeyGateTile::AddKey>("AddKey");
    c.method<&KeyGateTile::GetKeys>("GetKeys");
}

void RegisterKeyGateTile(srt::ImageBuilder& image)
{
    image.add<KeyGateTile>("", "KeyGateTile");
}
} // namespace kvgame
