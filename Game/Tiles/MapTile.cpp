/*
 * Keeps what stands and lies on one map cell, along with the tile's look, texts, quest and events,
 * and saves and restores it. Adding a character or pickup changes the tile's list and also points
 * the character or item back at the tile, so both sides have to change together. Drawing orders of
 * things on the tile are offsets from the tile's own order. Saving has two passes: Save_impl
 * writes what must exist, SaveLinks_impl writes state and links by walking the same lists, so
 * LoadLinks_impl relies on the lists that Load_impl filled.
 */
#include "Game/Tiles/MapTile.h"

#include "Game/Ui/ScaleBounce.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/CharacterMover.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Core/SceneNames.h"
#include "Game/Tiles/GameLog.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/Tiles/TileText.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Views/PanelAnimator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Ref.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Random.h"

#include <cstdio>
#include <string>

namespace kvgame
{
namespace
{
// Shown over a tile whose quest the fog of war uncovers.
const char* const kRevealEffectPath = names::kQuestRevealEffectPath;
const char* const kDisplayNamePattern = names::kTileNamePatternTerm;
const char* const kDefaultCategoryTerm = names::kTileCategoryTerm;
constexpr int32_t kHalloween = 4;
// Marks the same boundary as the version test in Load_impl: up to 4 the old kind numbers apply,
// from 5 on the stored byte is the kind itself.
constexpr int32_t kLegacyRepairLastVersion = 4;
// In a save this kind means the controller's own player, which MakeOccupant hands back instead of
// making a character.
constexpr int32_t kPlayerOccupantKind = 10;
// The highest kind MakeOccupant accepts.
constexpr int32_t kMapOccupantKind = 11;
// The body sprite of the character type that version 4 and older stored
// under another type.
const char* const kLegacyBodySprite = "LegacyWanderer";

// Asks Ref instead of comparing the raw pointer, so whatever Ref counts as null counts as absent
// here too.
template <class T> bool MapTileAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// Turns a component that Ref counts as null into a plain nullptr, so the save and load code can
// test the result directly in an if.
template <class T> T* MapTileComponent(MapTile* tile)
{
    T* found = static_cast<T*>(tile->GetComponent<T>().object());
    return MapTileAlive(found) ? found : nullptr;
}

bool MapTileIsPlayer(Character* character)
{
    return character != nullptr && srt::ObjectIsInstanceOf(character, srt::ClassOf<PlayerCharacter>());
}

std::string MapTileKindText(int32_t kind)
{
    return std::to_string(kind);
}
} // namespace

// An event without handlers is a null pointer, so the tile tests it before calling this.
void TileHandler::Invoke(MapTile* tile)
{
    KavelEngine::EventAction<MapTile*>::InvokeAll(this, tile);
}

void PickupsChangedHandler::Invoke()
{
    KavelEngine::EventAction<>::InvokeAll(this);
}

// ---- Slots -------------------------------------------------------------------------------------

// A tile the prefab cache made plain has no renderer: it sorts at 0, so what
// is dropped or played on it still shows (a dying character's drop raised
// here before).
int32_t MapTile::GetSortingOrder_impl()
{
    return MapTileAlive(spriteRenderer) ? spriteRenderer->get_sortingOrder() : 0;
}

void MapTile::SetSortingOrder_impl(int32_t order)
{
    if (MapTileAlive(spriteRenderer))
        spriteRenderer->set_sortingOrder(order);
}

KavelEngine::Sprite* MapTile::GetSprite_impl()
{
    // Unlike the sorting order, the sprite has no fallback: the caller needs a tile with a
    // renderer.
    return srt::Checked(spriteRenderer)->get_sprite().object();
}

void MapTile::Awake_impl()
{
    spriteRenderer = static_cast<KavelEngine::SpriteRenderer*>(GetComponent<KavelEngine::SpriteRenderer>().object());
    // Both lists are replaced here, so anything added to the tile before Awake is no longer listed
    // on it.
    occupants = kvapi::NewObject<srt::List<Character*>>();
    pickups = kvapi::NewObject<srt::List<ItemPickup*>>();
    // The generated name lives in the game object's own name, where GetDisplayName reads it and
    // Save_impl stores it.
    if (hasGeneratedName)
        get_gameObject()->set_name(NameGenerator::Generate(1));
}

void MapTile::PlayBounce()
{
    // Looked up on the first bounce and kept; as long as none is found, the search is repeated.
    if (kvapi::Ref<KavelEngine::Behaviour>(scaleBounce) == nullptr)
        scaleBounce = GetComponent<ScaleBounce>().object();
    ScaleBounce::PlayOn(scaleBounce);
}

void MapTile::Setup_impl()
{
    // LocationTile rolls its variant before calling this, so its set-up handlers run after the
    // roll.
    if (setUp != nullptr)
        setUp->Invoke(this);
}

void MapTile::RandomizeSprite_impl()
{
    // A tile without a renderer has no look to change.
    if (kind != 0 || !MapTileAlive(worldMap) || !MapTileAlive(spriteRenderer))
        return;
    TownSkin* skin = worldMap->townSkin;
    if (!MapTileAlive(skin) || skin->terrainSprites == nullptr || skin->terrainSprites->Length() == 0)
        return;
    // The pick indexes the array directly, so it relies on the range leaving out its upper end: 4
    // sprites give 0 to 3.
    const int32_t pick = KavelEngine::Random::RandomRangeInt(0, skin->terrainSprites->Length());
    spriteRenderer->set_sprite(skin->terrainSprites->data()[pick]);
}

void MapTile::RaiseChanged_impl()
{
    if (changed != nullptr)
        changed->Invoke(this);
}

srt::String* MapTile::ChooseTerm(srt::String* normal, srt::String* halloween)
{
    // A null or empty Halloween term leaves the normal one in use even on the holiday, and the
    // calendar is asked only when there is a term to switch to.
    if (halloween != nullptr && halloween->length > 0 && HolidayCalendar::GetCurrentHoliday() == kHalloween)
        return halloween;
    return normal;
}

srt::String* MapTile::GetName_impl()
{
    return TermLookup::Get(ChooseTerm(nameTerm, halloweenNameTerm));
}

srt::String* MapTile::GetDisplayName_impl()
{
    srt::String* name = GetName();
    // Without a generated name the object's name is no text for the player, so the localized name
    // stands alone; plainName asks for the same.
    if (!hasGeneratedName || plainName)
        return name;
    srt::String* pattern = TermLookup::Get(srt::StringNew(kDisplayNamePattern));
    // The generated name fills the pattern's first place and the localized name its second. The
    // bare name goes along as the fallback.
    return FormatOrFallback([&] { return srt::StringOps::Format(pattern, get_gameObject()->get_name(), name); },
                            name,
                            [&](const std::string& message)
                            {
                                return message + " (tile kind " + MapTileKindText(kind) + ", name term " +
                                       TileTextUtf8(nameTerm) + ") shows " + TileTextUtf8(name);
                            });
}

srt::String* MapTile::GetDescription()
{
    srt::String* text = TermLookup::Get(ChooseTerm(descriptionTerm, halloweenDescriptionTerm));
    srt::Array<srt::String*>* args = GetDescriptionArgs();
    // Text without arguments skips Format, so braces in it are shown as they stand.
    if (args == nullptr || args->Length() == 0)
        return text;
    // Format takes an array of objects, so the strings are copied one by one into an array of that
    // element type. A NumberedDescriptionTile passes one entry here, "2" by default.
    auto* boxed = kvapi::NewArray<srt::Object*>(args->Length());
    for (int32_t i = 0; i < args->Length(); ++i)
        boxed->data()[i] = args->data()[i];
    return FormatOrFallback([&] { return srt::StringOps::Format(text, boxed); }, text,
                            [&](const std::string& message)
                            {
                                return message + " (tile kind " + MapTileKindText(kind) + ", description term " +
                                       TileTextUtf8(descriptionTerm) + ") shows " + TileTextUtf8(text);
                            });
}

srt::String* MapTile::GetCategoryName_impl()
{
    if (categoryTerm == nullptr || categoryTerm->length == 0)
        return TermLookup::Get(srt::StringNew(kDefaultCategoryTerm));
    return TermLookup::Get(categoryTerm);
}

void MapTile::OnRevealed_impl()
{
    if (!MapTileAlive(quest))
        return;
    // The test has to come before SetStarted, or the effect would find the quest already started.
    // A quest begun earlier gets no effect.
    if (!quest->IsStarted())
        (void)SpawnEffect(srt::StringNew(kRevealEffectPath), true, 1.5f);
    quest->SetStarted(true);
}

KavelEngine::GameObject* MapTile::SpawnEffect_impl(srt::String* path, bool destroyAfter, float seconds)
{
    auto* prefab = static_cast<KavelEngine::GameObject*>(
        KavelEngine::Resources::Load<KavelEngine::GameObject>(path).object());
    // A missing effect shows nothing: the routine that asked for it (a hint's
    // focus, a gate's passage) goes on and ends its turn.
    if (!MapTileAlive(prefab))
    {
        KavelEngine::Debug::LogWarning(srt::StringOps::Concat(srt::StringNew("No effect prefab at "), path));
        return nullptr;
    }
    auto* effect = static_cast<KavelEngine::GameObject*>(KavelEngine::Object::Instantiate(prefab).object());
    KavelEngine::Transform* place = effect->get_transform().object();
    place->set_position(get_transform()->get_position());
    place->SetParent(get_transform().object());
    auto* renderer = static_cast<KavelEngine::SpriteRenderer*>(
        effect->GetComponent<KavelEngine::SpriteRenderer>().object());
    // On a tile of order 10 the effect gets 110: above the occupants in slots 0 to 3, which reach
    // 100, but below the player at 310 and pickups at 510.
    if (MapTileAlive(renderer))
        renderer->set_sortingOrder(GetSortingOrder() + 100);
    if (destroyAfter)
        KavelEngine::Object::Destroy(effect, seconds);
    return effect;
}

bool MapTile::CanBeEnteredBy_impl(Character* character)
{
    // Kind 6 lets nobody in and kind 7 only the player; other kinds admit anyone, even a null
    // character. LocationTile replaces this rule without calling it.
    if (kind == 6)
        return false;
    if (kind == 7)
        return MapTileIsPlayer(character);
    return true;
}

// The entry's sound, and the controller's enter button leaves the HUD.
void MapTile::Enter_impl()
{
    SoundPlayer::PlayClip(31, 1.0f, 1.0f);
    if (MainGameController* game = MainGameController::GetInstance(); MapTileAlive(game))
        if (PanelAnimator* button = game->GetEnterButton(); MapTileAlive(button))
            button->SetVisible(false);
}

srt::String* MapTile::ToString_impl()
{
    srt::String* base = KavelEngine::Object::ToString_impl();
    std::string text = TileTextUtf8(base) + " tile " + TileTextUtf8(get_gameObject()->get_name());
    // GetGridPosition needs a map, so a tile without one is described by name alone.
    if (MapTileAlive(worldMap))
    {
        const GridCoord cell = GetGridPosition();
        text += " at (" + std::to_string(cell.x) + ", " + std::to_string(cell.y) + ")";
    }
    return srt::StringNew(text.c_str());
}

// ---- Accessors and events ----------------------------------------------------------------------

GridCoord MapTile::GetGridPosition()
{
    return srt::Checked(worldMap)->WorldToGrid(get_transform()->get_position());
}

srt::List<Character*>* MapTile::GetOccupants()
{
    // Made on demand, so callers can loop over the result without a null test, also before Awake.
    if (occupants == nullptr)
        occupants = kvapi::NewObject<srt::List<Character*>>();
    return occupants;
}

srt::List<ItemPickup*>* MapTile::GetPickups()
{
    if (pickups == nullptr)
        pickups = kvapi::NewObject<srt::List<ItemPickup*>>();
    return pickups;
}

void MapTile::AddChangedHandler(TileHandler* handler)
{
    CombineHandler(changed, handler);
}
void MapTile::RemoveChangedHandler(TileHandler* handler)
{
    RemoveHandler(changed, handler);
}
void MapTile::AddSetUpHandler(TileHandler* handler)
{
    CombineHandler(setUp, handler);
}
void MapTile::RemoveSetUpHandler(TileHandler* handler)
{
    RemoveHandler(setUp, handler);
}
void MapTile::AddPickupsChangedHandler(PickupsChangedHandler* handler)
{
    CombineHandler(pickupsChanged, handler);
}
void MapTile::RemovePickupsChangedHandler(PickupsChangedHandler* handler)
{
    RemoveHandler(pickupsChanged, handler);
}
void MapTile::AddInteractionFinishedHandler(TileHandler* handler)
{
    CombineHandler(interactionFinished, handler);
}
void MapTile::RemoveInteractionFinishedHandler(TileHandler* handler)
{
    RemoveHandler(interactionFinished, handler);
}

// Hides or shows the tile together with its occupants, but leaves the player's active state alone.
// AddOccupant follows the same rule for newcomers.
void MapTile::SetVisible(bool visible)
{
    get_gameObject()->SetActive(visible);
    srt::List<Character*>* here = GetOccupants();
    for (int32_t i = 0; i < here->get_Count(); ++i)
    {
        Character* character = here->get_Item(i);
        if (MapTileAlive(character) && !MapTileIsPlayer(character))
            character->get_gameObject()->SetActive(visible);
    }
}

void MapTile::FinishInteraction()
{
    // The tile's own handlers run before the turn is reported as ended.
    if (interactionFinished != nullptr)
        interactionFinished->Invoke(this);
    RaiseTurnEnded(turnEnded, this);
}

// ---- Occupants ---------------------------------------------------------------------------------

void MapTile::AddOccupant(Character* character, bool moveTo, bool placeFlag)
{
    srt::List<Character*>* here = GetOccupants();
    // A character already listed is only sorted again: moveTo and placeFlag have no effect, and
    // the map's roster is not touched a second time.
    if (here->Contains(srt::Checked(character)))
    {
        SortOccupants();
        return;
    }
    here->Add(character);
    character->SetTile(this);
    // The player is active even on a hidden tile; others take over the tile's state.
    character->get_gameObject()->SetActive(MapTileIsPlayer(character) || get_gameObject()->get_activeSelf());
    // The map's roster, also for a loaded occupant, which is not initialized
    // again: without it the character would stand outside its map and take
    // no world turns.
    if (MapTileAlive(worldMap) && worldMap->characters != nullptr)
        worldMap->AddCharacter(character, placeFlag);
    // Without moveTo the character belongs to this tile but keeps its position and its mover's
    // target. With it, the target is set along with the position, so the mover does not go on
    // towards another tile.
    if (moveTo)
    {
        character->get_transform()->set_position(get_transform()->get_position());
        if (MapTileAlive(character->GetMover()))
            character->GetMover()->SetNextTile(this);
    }
    SortOccupants();
}

// Goes from the character to its tile and back into that tile's list. The result is -1 when there
// is no character or no tile.
int32_t OccupantIndexOf(Character* character)
{
    MapTile* tile = MapTileAlive(character) ? character->GetTile() : nullptr;
    return MapTileAlive(tile) ? tile->GetOccupants()->IndexOf(character) : -1;
}

void MapTile::RemoveOccupant(Character* character)
{
    // Only the list changes: the character still points at this tile until the caller gives it
    // another. The sort that follows closes the gap in the drawing orders.
    if (occupants != nullptr)
        (void)occupants->Remove(character);
    SortOccupants();
}

void MapTile::SortOccupants()
{
    // Without a renderer there is no base to count from, so the occupants keep the orders they
    // have.
    if (occupants == nullptr || !MapTileAlive(spriteRenderer))
        return;
    const int32_t base = GetSortingOrder();
    for (int32_t i = 0; i < occupants->get_Count(); ++i)
    {
        Character* character = occupants->get_Item(i);
        // With a base of 10, slots 0, 1 and 2 get 10, 40 and 70, while the player gets 310 in
        // whatever slot it stands. The player still uses up a slot: if it holds slot 1, the next
        // character gets 70.
        if (MapTileAlive(character))
            character->SetSortingOrder(MapTileIsPlayer(character) ? base + 300 : base + 30 * i);
    }
}

// Takes over the contents of the tile this one replaces. Occupants go straight into the list
// instead of through AddOccupant, so their positions, visibility and place in the map's roster
// stay as they were. The old tile's lists are not emptied, so afterwards both tiles list the same
// objects, though the characters point here.
void MapTile::TakeOver(MapTile* old)
{
    srt::List<Character*>* theirs = srt::Checked(old)->GetOccupants();
    srt::List<Character*>* here = GetOccupants();
    for (int32_t i = 0; i < theirs->get_Count(); ++i)
    {
        Character* character = theirs->get_Item(i);
        here->Add(character);
        character->SetTile(this);
        // A mover still aiming at the old tile would keep a destroyed tile
        // (its save could not name it); it aims at the tile now in the cell.
        if (CharacterMover* mover = character->GetMover(); MapTileAlive(mover) && mover->GetNextTile() == old)
            mover->SetNextTile(this);
    }
    SortOccupants();
    // Pickups do go through AddPickup, which hangs them under this tile and makes it the holder of
    // their items.
    srt::List<ItemPickup*>* items = old->GetPickups();
    for (int32_t i = 0; i < items->get_Count(); ++i)
        AddPickup(items->get_Item(i));
}

// ---- Pickups -----------------------------------------------------------------------------------

ItemPickup* MapTile::DropItem(Item* item)
{
    ItemPickup* pickup = ItemDatabase::SpawnPickup(item);
    // AddPickup ignores a null pickup or one without an item, so the caller gets SpawnPickup's
    // result as it came.
    AddPickup(pickup);
    return pickup;
}

void MapTile::AddPickup(ItemPickup* pickup)
{
    // A pickup without an item must stay out of the list: SaveLinks_impl and LoadLinks_impl use
    // the item of a listed pickup without testing it.
    if (!MapTileAlive(pickup) || !MapTileAlive(pickup->GetItem()))
        return;
    srt::List<ItemPickup*>* here = GetPickups();
    // A second add changes nothing and raises no event.
    if (here->Contains(pickup))
        return;
    here->Add(pickup);
    pickup->get_transform()->SetParent(get_transform().object(), false);
    // Pickups lie 500 above the tile and so are drawn over the player, who is at 300.
    if (MapTileAlive(pickup->GetSpriteRenderer()))
        pickup->GetSpriteRenderer()->set_sortingOrder(GetSortingOrder() + 500);
    pickup->GetItem()->SetHolder(this);
    if (pickupsChanged != nullptr)
        pickupsChanged->Invoke();
}

void MapTile::RemoveItem(Item* item)
{
    srt::List<ItemPickup*>* here = GetPickups();
    for (int32_t i = 0; i < here->get_Count(); ++i)
    {
        if (kvapi::Ref<Item>(here->get_Item(i)->GetItem()) == kvapi::Ref<Item>(item))
        {
            // The removal shifts the later entries, so the loop ends here instead of going on with
            // the old index.
            RemovePickupAt(i);
            return;
        }
    }
}

void MapTile::RemovePickup(ItemPickup* pickup)
{
    // A pickup that is not listed gives -1, which RemovePickupAt turns away.
    RemovePickupAt(GetPickups()->IndexOf(pickup));
}

void MapTile::RemovePickupAt(int32_t index)
{
    srt::List<ItemPickup*>* here = GetPickups();
    if (index < 0 || index >= here->get_Count())
        return;
    ItemPickup* pickup = here->get_Item(index);
    // This clears whatever holder the item has, so a caller that hands the item on must set the
    // new holder after the removal, not before.
    if (MapTileAlive(pickup->GetItem()))
        pickup->GetItem()->SetHolder(nullptr);
    // The pickup object goes for good, while the item is only let go. To carry a pickup over to
    // another tile, use AddPickup there, as TakeOver does.
    KavelEngine::Object::Destroy(pickup->get_gameObject().object());
    here->RemoveAt(index);
    // Raised once the list is already shorter, so handlers see the tile without the pickup.
    if (pickupsChanged != nullptr)
        pickupsChanged->Invoke();
}

// ---- Saving ------------------------------------------------------------------------------------

void MapTile::Save_impl(srt::BinaryWriter* writer)
{
    // These three parts are written only if the tile has the component, and no mark says which
    // were. The loading tile therefore needs the same components, read in the same order.
    if (Lifespan* lifespan = MapTileComponent<Lifespan>(this))
        lifespan->Save(writer);
    if (LocationSprites* sprites = MapTileComponent<LocationSprites>(this))
        sprites->Save(writer);
    if (YearCountdown* countdown = MapTileComponent<YearCountdown>(this))
        countdown->Save(writer);
    srt::List<Character*>* here = GetOccupants();
    writer->Write(ByteCount(here->get_Count(), "a tile's occupants"));
    // The controller's player is saved as the player's kind, whatever its
    // type number: the load hands the same character back rather than
    // making a new one of its type.
    MainGameController* controller = MainGameController::GetInstance();
    Character* currentPlayer = MapTileAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
    for (int32_t i = 0; i < here->get_Count(); ++i)
    {
        Character* character = here->get_Item(i);
        // The kind goes ahead of the record, because Load_impl must make the character before that
        // character can read its own data.
        writer->Write(CutToByte(character == currentPlayer && currentPlayer != nullptr ? kPlayerOccupantKind
                                                                                       : character->GetCharacterType()));
        character->SaveRecord(writer);
    }
    srt::List<ItemPickup*>* items = GetPickups();
    writer->Write(ByteCount(items->get_Count(), "a tile's items"));
    for (int32_t i = 0; i < items->get_Count(); ++i)
        ItemDatabase::WriteItem(writer, items->get_Item(i)->GetItem());
    // The name comes last and has no flag of its own; the reader decides by version and
    // hasGeneratedName whether to expect it.
    if (hasGeneratedName)
        writer->Write(get_gameObject()->get_name());
}

// Gives the existing player for kind 10 and asks the registered maker for the rest of 0 to 11. It
// returns null without a controller or a maker, which Load_impl turns into an exception.
Character* MapTile::MakeOccupant(int32_t occupantKind)
{
    if (occupantKind == kPlayerOccupantKind)
    {
        MainGameController* controller = MainGameController::GetInstance();
        return MapTileAlive(controller) ? controller->GetPlayerCharacter() : nullptr;
    }
    // Kind 11 still reaches the maker; 12 is logged and raises.
    if (occupantKind > kMapOccupantKind || occupantKind < 0)
    {
        // The record carries no length: reading on would take every later
        // value from the wrong place, so the load ends here.
        const std::string text = "Unknown occupant kind " + MapTileKindText(occupantKind);
        KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
        srt::Raise("System", "FormatException", text.c_str());
    }
    return s_OccupantMaker != nullptr ? s_OccupantMaker(occupantKind, this) : nullptr;
}

namespace
{
// Translates the kind byte of saves before version 5 into today's numbers. Old 1 becomes 10, the
// player, and old 3 becomes 11, while old 0 depends on the map's town skin, so the tile needs its
// map before it loads.
int32_t MapTileOldOccupantKind(uint8_t stored, MapTile* tile)
{
    switch (stored)
    {
    case 0:
    {
        WorldMap* map = tile->GetWorldMap();
        return MapTileAlive(map) && MapTileAlive(map->townSkin) ? map->townSkin->residentKind : 0;
    }
    case 1:
        return 10;
    case 2:
        return 0;
    case 3:
        return 11;
    case 4:
        return 9;
    // An unknown old byte falls back to kind 0 and the load goes on, whereas an unknown kind in
    // MakeOccupant ends it.
    default:
    {
        const std::string text = "Unknown old occupant kind " + std::to_string(stored);
        KavelEngine::Debug::LogWarning(srt::StringNew(text.c_str()));
        return 0;
    }
    }
}

// The character type that old saves stored under another type.
void MapTileRepairLegacy(Character* character)
{
    CharacterAppearance* looks = character->GetAppearance();
    // The body is part 10, so at least 11 parts are needed before it can be asked for.
    if (!MapTileAlive(looks) || looks->GetPartCount() <= 10)
        return;
    KavelEngine::Sprite* body = looks->GetPart(10)->get_sprite().object();
    // The sprite's name is the only sign that tells these characters from others of the stored
    // type, so renaming that sprite would stop the repair.
    if (!MapTileAlive(body) || TileTextUtf8(body->get_name()) != kLegacyBodySprite)
        return;
    character->RefreshMover();
    character->SetCharacterType(7);
    if (character->GetStatBonus() != nullptr)
        character->GetStatBonus()->yearsDrained = 10;
}
} // namespace

void MapTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    // Mirrors Save_impl step by step; a value added to one has to be added to the other at the
    // same place, behind a version test if older saves are to load.
    if (Lifespan* lifespan = MapTileComponent<Lifespan>(this))
        lifespan->Load(reader, version);
    if (LocationSprites* sprites = MapTileComponent<LocationSprites>(this))
        sprites->Load(reader);
    if (YearCountdown* countdown = MapTileComponent<YearCountdown>(this))
        countdown->Load(reader, version);
    const int32_t count = reader->ReadByte();
    for (int32_t i = 0; i < count; ++i)
    {
        const uint8_t stored = reader->ReadByte();
        const int32_t occupantKind = version >= 5 ? stored : MapTileOldOccupantKind(stored, this);
        Character* character = MakeOccupant(occupantKind);
        // The record carries no length: skipping it would read every later
        // value from the wrong place, so the load ends here.
        if (!MapTileAlive(character))
            srt::Raise("System", "FormatException",
                       ("No occupant of kind " + MapTileKindText(occupantKind) + " could be made").c_str());
        // The character gets its tile, roster entry and position first, so it already stands on
        // the map when it reads its record.
        AddOccupant(character, true, false);
        character->LoadRecord(reader, version);
        // Has to follow LoadRecord, since the repair judges the character by the looks it has
        // after loading.
        if (version <= kLegacyRepairLastVersion)
            MapTileRepairLegacy(character);
    }
    const int32_t pickupCount = reader->ReadByte();
    // An item that reads back as null is passed over, as there is nothing to drop.
    for (int32_t i = 0; i < pickupCount; ++i)
        if (Item* item = ItemDatabase::ReadItem(reader, version))
            (void)DropItem(item);
    // Version 2 holds no name, versions 3 to 6 hold one for every tile, and from 7 on only tiles
    // with a generated name have one. A version 5 name must be read even on a tile that makes no
    // use of it.
    const bool hasName = version >= 3 && (version < 7 || hasGeneratedName);
    if (hasName)
        get_gameObject()->set_name(reader->ReadString());
}

void MapTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    if (YearCountdown* countdown = MapTileComponent<YearCountdown>(this))
        countdown->SavePickupLink(writer);
    // No count or kind is written here: the entries are matched by their position in the list, so
    // the order must be the one Save_impl used.
    srt::List<Character*>* here = GetOccupants();
    for (int32_t i = 0; i < here->get_Count(); ++i)
        here->get_Item(i)->SaveState(writer);
    srt::List<ItemPickup*>* items = GetPickups();
    for (int32_t i = 0; i < items->get_Count(); ++i)
        items->get_Item(i)->GetItem()->Save(writer);
    const bool hasQuest = MapTileAlive(quest);
    writer->Write(hasQuest);
    if (hasQuest)
    {
        MainGameController* controller = MainGameController::GetInstance();
        QuestManager* manager = MapTileAlive(controller) ? controller->GetQuestManager() : nullptr;
        // With no quest manager 255 takes the place of the index, so a value still follows the
        // true flag.
        writer->Write(MapTileAlive(manager) ? manager->GetQuestIndex(quest) : uint8_t{255});
    }
}

void MapTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    char line[40];
    // The text takes at most 31 characters with its end mark, 19 for the words and up to 11 for
    // the number, so it fits the 40.
    std::snprintf(line, sizeof line, "Tile links of kind %d", kind);
    GameLog::Append(line);
    if (YearCountdown* countdown = MapTileComponent<YearCountdown>(this))
        countdown->LoadPickupLink(reader, version);
    // A tile without lists holds no occupants or pickups; none is made here.
    for (int32_t i = 0; occupants != nullptr && i < occupants->get_Count(); ++i)
        occupants->get_Item(i)->LoadState(reader, version);
    // Load_impl filled this list, and it must not change between the two passes, or an item would
    // read another one's data.
    for (int32_t i = 0; pickups != nullptr && i < pickups->get_Count(); ++i)
        pickups->get_Item(i)->GetItem()->Load(reader, version);
    // A false flag is the end of the tile's links: no index follows, and the quest field stays as
    // it is.
    if (!reader->ReadBoolean())
        return;
    // Read before the manager is looked up, so the reader moves past the index even when there is
    // no manager and the quest becomes null.
    const int32_t index = reader->ReadByte();
    MainGameController* controller = MainGameController::GetInstance();
    QuestManager* manager = MapTileAlive(controller) ? controller->GetQuestManager() : nullptr;
    quest = MapTileAlive(manager) ? manager->GetQuest(index) : nullptr;
}

// ---- The numbered description ------------------------------------------------------------------

void NumberedDescriptionTile::ctor()
{
    // The number shown until something else sets it.
    number = 2;
}

// Supplies the one argument GetDescription formats into the description term, so the term's only
// valid placeholder is {0}.
srt::Array<srt::String*>* NumberedDescriptionTile::GetDescriptionArgs_impl()
{
    auto* args = kvapi::NewArray<srt::String*>(1);
    args->data()[0] = srt::StringNew(std::to_string(number).c_str());
    return args;
}
} // namespace kvgame
