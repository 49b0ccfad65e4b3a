/*
 * Makes map tiles react to passing years, neighbours and visits. Tiles that follow an event make a
 * delegate by method name and keep it in a field, so one delegate serves for adding and removing.
 * Tiles that want attention queue themselves as a turn, and that turn has to end in
 * FinishInteraction, at once, after a closed hint or at the end of a routine, for the queue to go
 * on. Several tiles work out derived state on two paths, in Setup and again in Load or LoadLinks.
 */
#include "Game/Tiles/YearTiles.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/HintManager.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/World/GridCoord.h"
#include "Game/World/MapTypes.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <cmath>
#include <string>

namespace kvgame
{
namespace
{
using tile_support::Alive;
using tile_support::GamePlayer;
using tile_support::Handler;

// The order of the values is the order of the description's arguments, so {5, 3} becomes "5" then
// "3"; swapping two values would swap them in the text.
srt::Array<srt::String*>* YearNumbers(std::initializer_list<int32_t> values)
{
    auto* args = srt::Array<srt::String*>::New(static_cast<intptr_t>(values.size()));
    intptr_t i = 0;
    for (int32_t v : values)
        (*args)[i++] = srt::StringNew(std::to_string(v).c_str());
    return args;
}

// The countdown of class T on the tile's object, looked up while not cached.
template <class T> T* YearCached(T*& countdown, MapTile* tile)
{
    // A cached reference that fails the engine's truth test is looked up again, not just a null
    // one. The result can still be null, so callers check it.
    if (!Alive(countdown))
        countdown = tile->GetComponent<T>().object();
    return countdown;
}

// Turns a game that fails the engine's truth test into a real nullptr, so callers can use plain
// pointer tests.
MainGameController* YearGame()
{
    MainGameController* game = MainGameController::GetInstance();
    return Alive(game) ? game : nullptr;
}

HintManager* YearHints()
{
    MainGameController* game = YearGame();
    HintManager* hints = game != nullptr ? game->GetHintManager() : nullptr;
    return Alive(hints) ? hints : nullptr;
}

// Gives null when no child has that name. The component asked for is a SpriteRenderer though the
// return type is its base, which is what makes the static_cast in WaterTile::Awake_impl valid.
KavelEngine::Renderer* YearChildRenderer(MapTile* tile, const char* name)
{
    kvapi::Ref<KavelEngine::Transform> child = tile->get_transform()->Find(srt::StringNew(name));
    if (child == nullptr)
        return nullptr;
    return child->GetComponent<KavelEngine::SpriteRenderer>().object();
}

// Gives an empty array and not null when the child is absent, and unwraps the references into
// plain pointers that fit the tile's fields.
srt::Array<KavelEngine::SpriteRenderer*>* YearRenderersUnder(MapTile* tile, const char* name, bool includeInactive)
{
    kvapi::Ref<KavelEngine::Transform> child = tile->get_transform()->Find(srt::StringNew(name));
    if (child == nullptr)
        return srt::Array<KavelEngine::SpriteRenderer*>::New(0);
    srt::Array<kvapi::Ref<KavelEngine::SpriteRenderer>>* found =
        child->GetComponentsInChildren<KavelEngine::SpriteRenderer>(includeInactive);
    const intptr_t count = found != nullptr ? found->Length() : 0;
    auto* result = srt::Array<KavelEngine::SpriteRenderer*>::New(count);
    for (intptr_t i = 0; i < count; ++i)
        (*result)[i] = (*found)[i].object();
    return result;
}

void YearShow(KavelEngine::Component* part, bool shown)
{
    if (Alive(part))
        part->get_gameObject()->SetActive(shown);
}
// Reads the object's own active flag, the one YearShow sets, so a hidden parent does not change
// the answer. ApplyShore relies on this to read back the edges it has just set.
bool YearShown(KavelEngine::Component* part)
{
    return Alive(part) && part->get_gameObject()->get_activeSelf();
}
// An index outside the array gives null, which YearShow, YearShown and Alive accept, so a tile
// with fewer than four edges or corners needs no special case.
template <class T> T* YearEntry(srt::Array<T*>* array, intptr_t i)
{
    return array != nullptr && i >= 0 && i < array->Length() ? (*array)[i] : nullptr;
}
} // namespace

// ---- The recurring location --------------------------------------------------------------------

void RecurringLocationTile::Awake_impl()
{
    LocationTile::Awake_impl();
    overlay = GetComponentInChildren<KavelEngine::SpriteRenderer>(true).object();
    // The search can come back with the tile's own renderer, which must not be hidden as the
    // overlay; the named child is taken then.
    if (overlay == GetSpriteRenderer())
        overlay = YearChildRenderer(this, WaterTile::kOverlayChild);
    if (MainGameController* game = YearGame())
    {
        if (yearHandler == nullptr)
            yearHandler = Handler<YearChangedHandler>(this, "OnYearChanged", 1);
        game->AddYearChangedHandler(yearHandler);
    }
    // The tile starts closed, and this call also draws the first change year. The base's sprites
    // may not be there yet, which is why Close tests them.
    Close();
}

// Takes the delegate off the year event before the base's cleanup, so later years are not reported
// to a destroyed tile.
void RecurringLocationTile::OnDestroy()
{
    if (MainGameController* game = YearGame(); game != nullptr && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
    MapTile::OnDestroy();
}

// Puts the overlay one step above the tile's own sprite. It runs after the base's Setup or Load,
// so it reads the order they left behind.
void RecurringLocationTile::RaiseOverlay()
{
    if (Alive(overlay) && Alive(GetSpriteRenderer()))
        overlay->set_sortingOrder(GetSpriteRenderer()->get_sortingOrder() + 1);
}

void RecurringLocationTile::Setup_impl()
{
    LocationTile::Setup_impl();
    RaiseOverlay();
}

// The span is added to the old change year and not to the current one, so a late event does not
// shift the schedule. With nextChangeYear at 120, an event in year 125 and a draw of 60, the next
// change falls in 180, not 185.
void RecurringLocationTile::Close()
{
    YearShow(overlay, false);
    if (Alive(sprites))
        SetUnlocked(false);
    nextChangeYear += KavelEngine::Random::RandomRangeInt(50, 190);
}

// Open spans are shorter than closed ones. Each call adds a span, also when a visit finds the tile
// already open.
void RecurringLocationTile::Open()
{
    if (Alive(sprites))
        SetUnlocked(true);
    nextChangeYear += KavelEngine::Random::RandomRangeInt(20, 31);
    YearShow(overlay, true);
}

// One event flips the state at most once, however many years have passed. At nextChangeYear 100 an
// event for year 160 opens the tile; with a draw of 25 the next change is 125, and the following
// event closes it. A tile without living sprites counts as closed.
void RecurringLocationTile::OnYearChanged(int32_t year)
{
    if (year < nextChangeYear)
        return;
    if (Alive(sprites) && IsUnlocked())
    {
        Close();
        return;
    }
    Open();
    if (!Alive(worldMap))
        return;
    const GridCoord cell = GetGridPosition();
    for (int32_t d = 1; d <= 4; ++d)
    {
        const GridCoord n = GridCoord::Step(cell, d);
        if (!worldMap->IsInBounds(n))
            continue;
        MapTile* there = worldMap->GetTileAt(n);
        // A neighbour whose kind is not 0 stays as it is; an empty cell or a tile of kind 0 gets a
        // field.
        if (Alive(there) && there->kind != 0)
            continue;
        if (MapTile* field = TilePrefabCache::CreateTile(kFieldKind); Alive(field))
            worldMap->PlaceTile(field, n, true);
    }
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
        {
            GridCoord c{};
            c.ctor(cell.x + dx, cell.y + dy);
            // Keeps the centre and its four direct neighbours: an offset of (1, 0) has squared
            // distance 1, while (1, 1) has 2 and is skipped. This runs after the fields are
            // placed, so the new tiles are revealed.
            if (c.SqrDistance(cell) <= 1.0f && worldMap->IsInBounds(c))
                worldMap->RevealTile(c);
        }
    MainGameController* game = YearGame();
    Character* player = GamePlayer();
    // The turn that explains the opening is queued only when the player is on this tile's map.
    if (game != nullptr && player != nullptr && player->GetWorldMap() == worldMap)
        game->EnqueueTurn(this, 0);
}

// Queued at a round's start it explains itself; a visit of the player opens it.
void RecurringLocationTile::Interact_impl()
{
    MainGameController* game = YearGame();
    if (game != nullptr && game->GetPhase() == 1)
    {
        if (HintManager* hints = YearHints())
        {
            if (hintClosedHandler == nullptr)
                hintClosedHandler = Handler<TurnEndedHandler>(this, "OnHintClosed", 1);
            // Subscribed before the hint is shown, so that its closing cannot be missed. The
            // method then returns with the turn still open, and OnHintClosed ends it.
            hints->AddClosedHandler(hintClosedHandler);
            hints->ShowHint(kHint, get_gameObject().object());
            return;
        }
        FinishInteraction();
        return;
    }
    // A turn without the player on the tile ends too, so the queue goes on.
    Character* player = GamePlayer();
    if (player != nullptr && GetOccupants()->Contains(player))
        Open();
    FinishInteraction();
}

// The argument is not looked at, so the first hint closed while subscribed ends this turn. Leaving
// the event keeps later hints from ending it again.
void RecurringLocationTile::OnHintClosed(srt::Object*)
{
    if (HintManager* hints = YearHints(); hints != nullptr && hintClosedHandler != nullptr)
        hints->RemoveClosedHandler(hintClosedHandler);
    FinishInteraction();
}

void RecurringLocationTile::Save_impl(srt::BinaryWriter* writer)
{
    LocationTile::Save_impl(writer);
    // Stored in 16 bits, so the year has to stay at or below 32767 to be read back unchanged.
    // Load_impl must read the same width in the same place.
    writer->Write(static_cast<int16_t>(nextChangeYear));
}

void RecurringLocationTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    LocationTile::Load_impl(reader, version);
    nextChangeYear = reader->ReadInt16();
    RaiseOverlay();
}

// ---- Water --------------------------------------------------------------------------------------

void WaterTile::Awake_impl()
{
    MapTile::Awake_impl();
    mainRenderer = GetComponent<KavelEngine::SpriteRenderer>().object();
    overlayRenderer = static_cast<KavelEngine::SpriteRenderer*>(YearChildRenderer(this, kOverlayChild));
    if (Alive(overlayRenderer))
    {
        if (Alive(mainRenderer))
        {
            overlayRenderer->set_sortingLayerName(mainRenderer->get_sortingLayerName());
            overlayRenderer->set_sortingOrder(mainRenderer->get_sortingOrder() + 1);
        }
        // Kept for two users: Update scrolls its texture offset, and RandomizeSprite_impl puts the
        // skin's texture on it.
        overlayMaterial = overlayRenderer->get_material().object();
    }
    // There are always four slots, and absent children leave theirs null. Slot k belongs to
    // direction k + 1 in ApplyShore, so the order of the children under the parent matters.
    edges = srt::Array<KavelEngine::SpriteRenderer*>::New(4);
    if (kvapi::Ref<KavelEngine::Transform> edgeParent = get_transform()->Find(srt::StringNew(kEdgesChild)))
        for (int32_t i = 0; i < 4 && i < edgeParent->get_childCount(); ++i)
            (*edges)[i] = edgeParent->GetChild(i)->GetComponent<KavelEngine::SpriteRenderer>().object();
    // Outer corners are collected only while active, so this has to happen before ApplyShore hides
    // one. Inner corners are found even when hidden.
    outerCorners = YearRenderersUnder(this, kOuterCornersChild, false);
    innerCorners = YearRenderersUnder(this, kInnerCornersChild, true);
}

// Zero means harmless: RandomizeSprite_impl marks the tile hazardous only for another value. The
// negative results are years lost, handed over later by VisitRoutine.
int32_t WaterTile::HazardYears(WorldMap* map)
{
    if (!Alive(map))
        return 0;
    if (srt::ObjectIsInstanceOf(map, srt::ClassOf<RivalHuntMap>()))
        return -5;
    if (srt::ObjectIsInstanceOf(map, srt::ClassOf<WorldMapB>()))
        return -2;
    return 0;
}

// Shows an edge towards each neighbour that is not water, then derives the corners from the edges.
// An empty cell inside the map counts as land, while a side beyond the map's bounds keeps the edge
// state it had.
void WaterTile::ApplyShore()
{
    if (!Alive(worldMap))
        return;
    const GridCoord cell = GetGridPosition();
    const auto isLand = [&](GridCoord c)
    {
        MapTile* there = worldMap->GetTileAt(c);
        return !Alive(there) || !srt::ObjectIsInstanceOf(there, srt::ClassOf<WaterTile>());
    };
    for (int32_t k = 0; k < 4; ++k)
    {
        const GridCoord n = GridCoord::Step(cell, k + 1);
        if (worldMap->IsInBounds(n))
            YearShow(YearEntry(edges, k), isLand(n));
    }
    for (int32_t j = 0; j < 4; ++j)
    {
        // Corner j lies between side j and the one after it, and the last wraps round: j = 3 joins
        // sides 3 and 0.
        const int32_t next = (j + 1) % 4;
        // Works from the edges as shown and not from the neighbours, so the loop above has to be
        // finished first.
        const bool a = YearShown(YearEntry(edges, j));
        const bool b = YearShown(YearEntry(edges, next));
        YearShow(YearEntry(outerCorners, j), a && b);
        // Hidden first, so a corner shown by an earlier run goes away when the neighbours have
        // changed.
        YearShow(YearEntry(innerCorners, j), false);
        // With water on both sides no edge is drawn, yet the cell diagonally between them may be
        // land; only then does the inner corner appear.
        if (!a && !b)
        {
            const GridCoord diagonal = GridCoord::op_Addition(GridCoord::Step(cell, j + 1),
                                                              GridCoord::DirectionOffset(next + 1));
            if (worldMap->IsInBounds(diagonal) && isLand(diagonal))
                YearShow(YearEntry(innerCorners, j), true);
        }
    }
}

void WaterTile::RandomizeSprite_impl()
{
    MapTile::RandomizeSprite_impl();
    TownSkin* skin = Alive(worldMap) ? worldMap->townSkin : nullptr;
    if (!Alive(skin))
        skin = nullptr;
    skinObject = skin != nullptr ? skin->waterObject : nullptr;
    ApplyShore();
    // Reset on each run, since the still kind skips the hazard test below and would otherwise keep
    // old values.
    hazardous = false;
    yearsChange = 0;
    if (kind == kStillKind)
    {
        if (Alive(overlayRenderer))
            overlayRenderer->set_enabled(false);
    }
    else
    {
        if (skin != nullptr && Alive(mainRenderer))
            mainRenderer->set_sprite(skin->waterSprite);
        if (skin != nullptr && Alive(overlayMaterial))
            overlayMaterial->set_mainTexture(skin->waterTexture);
        if (const int32_t years = HazardYears(worldMap); years != 0)
        {
            hazardous = true;
            yearsChange = years;
        }
    }
    for (int32_t j = 0; j < 4 && skin != nullptr; ++j)
    {
        if (KavelEngine::SpriteRenderer* outer = YearEntry(outerCorners, j); Alive(outer))
            outer->set_sprite(YearEntry(skin->outerCornerSprites, j));
        if (KavelEngine::SpriteRenderer* inner = YearEntry(innerCorners, j); Alive(inner))
            inner->set_sprite(YearEntry(skin->innerCornerSprites, j));
    }
}

void WaterTile::Update()
{
    if (kind == kStillKind || !Alive(overlayMaterial))
        return;
    const float dt = KavelEngine::Time::get_deltaTime();
    KavelEngine::Vector2 offset = overlayMaterial->get_mainTextureOffset();
    // Scaled by the frame time, so the speed does not depend on the frame rate: after 6 seconds x
    // has dropped by 0.3 and y has grown by 0.2.
    offset.x += dt / -20.0f;
    offset.y += dt / 30.0f;
    overlayMaterial->set_mainTextureOffset(offset);
}

bool WaterTile::CanBeEnteredBy_impl(Character* character)
{
    StatBonus* bonus = Alive(character) ? character->GetStatBonus() : nullptr;
    return bonus != nullptr && bonus->canEnterWater;
}

// Water that costs years wants the player's turn, unless the player is
// protected against such losses.
bool WaterTile::IsNotable_impl()
{
    if (!hazardous)
        return false;
    Character* player = GamePlayer();
    StatBonus* bonus = player != nullptr ? player->GetStatBonus() : nullptr;
    // An absent player or bonus counts as unprotected, so the water stays notable.
    return bonus == nullptr || !bonus->attackProof;
}

srt::Enumerator WaterTile::VisitRoutine()
{
    if (Character* player = GamePlayer())
        player->SetAnimatorTriggerC();
    SoundPlayer::PlayClip(7, 1.0f, 1.0f);
    // The routine waits for the handover only if there is something to wait for. FinishInteraction
    // comes last on each path, also when no loot was made.
    if (Loot* loot = ItemDatabase::CreateLoot(2, yearsChange); Alive(loot))
        if (srt::Object* handOver = GiveLootToPlayer(this, loot))
            co_yield handOver;
    co_yield SecondsWait(0.2f);
    FinishInteraction();
}

// ---- The gamble ---------------------------------------------------------------------------------

void GambleTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (MainGameController* game = YearGame())
        player = game->GetPlayerCharacter();
}

// Raises just the first renderer that is not the tile's own; the search returns that one too, so
// it has to be skipped.
void GambleTile::RaiseOverlay()
{
    KavelEngine::SpriteRenderer* own = GetSpriteRenderer();
    if (!Alive(own))
        return;
    srt::Array<kvapi::Ref<KavelEngine::SpriteRenderer>>* found =
        GetComponentsInChildren<KavelEngine::SpriteRenderer>(true);
    for (intptr_t i = 0; found != nullptr && i < found->Length(); ++i)
        if (KavelEngine::SpriteRenderer* r = (*found)[i].object(); Alive(r) && r != own)
        {
            r->set_sortingOrder(own->get_sortingOrder() + 1);
            return;
        }
}

void GambleTile::Setup_impl()
{
    MapTile::Setup_impl();
    RaiseOverlay();
}

void GambleTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    RaiseOverlay();
}

void GambleTile::Enter_impl()
{
    MainGameController* game = YearGame();
    if (game == nullptr)
        return;
    game->EnqueueTurn(this, 0);
    if (PanelAnimator* button = game->GetEnterButton(); Alive(button))
        button->SetVisibleAnimated(false, true);
}

// Holds the rules without any randomness, so equal arguments give equal outcomes; Draw supplies
// the dice. A big win rules out the curse and costs no years: value 10 with choice 1 gives kind 3,
// amount 15 and price 0.
GambleTile::Outcome GambleTile::Decide(int32_t value, int32_t choice, bool bigWin, bool curse)
{
    Outcome o{bigWin, !bigWin && curse, 0, 0, 0};
    if (bigWin)
    {
        if (choice <= 1)
            o.rewardKind = 3, o.rewardAmount = value + 5;
        else if (choice == 2)
            o.rewardKind = 4, o.rewardAmount = value;
        else
            o.rewardKind = -1;
        return o;
    }
    if (o.curse)
    {
        // The curse takes 5 years and leaves the reward kind at 0, which VisitRoutine reads as no
        // reward.
        o.priceYears = -5;
        return o;
    }
    if (choice <= 1)
        o.rewardKind = 3, o.rewardAmount = value;
    else if (choice == 2)
        o.rewardKind = 4, o.rewardAmount = static_cast<int32_t>(std::floor(value * 0.5));
    else
        o.rewardKind = -1;
    o.priceYears = -3;
    return o;
}

GambleTile::Outcome GambleTile::Draw()
{
    const int32_t value = KavelEngine::Random::RandomRangeInt(1, 11);
    const int32_t choice = KavelEngine::Random::RandomRangeInt(0, 4);
    bool bigWin = false;
    bool curse = false;
    // Only a value of 8 or more can become a big win or a curse, and the curse is drawn only after
    // the big win has failed.
    if (value >= 8)
    {
        bigWin = KavelEngine::Random::RandomRangeInt(0, 8) == 1;
        if (!bigWin)
            curse = KavelEngine::Random::RandomRangeInt(0, 11) == 1;
    }
    return Decide(value, choice, bigWin, curse);
}

srt::Enumerator GambleTile::VisitRoutine()
{
    const Outcome o = Draw();
    SoundPlayer::PlayClip(o.bigWin ? 2 : 41, 1.0f, 1.0f);
    Item* reward = nullptr;
    if (o.rewardKind > 0)
        reward = ItemDatabase::CreateLoot(o.rewardKind, o.rewardAmount);
    else if (o.rewardKind < 0)
        reward = ItemDatabase::PickRegularEquipmentOfLevel(2, 1);
    // The player cached in Awake may be absent by now, so the game's current one stands in.
    Character* visitor = Alive(player) ? player : GamePlayer();
    if (Alive(reward))
    {
        if (visitor != nullptr)
            visitor->SetAnimatorTriggerA();
        if (srt::Object* handOver = GiveLootToPlayer(this, reward))
            co_yield handOver;
    }
    // Comes after the reward's handover has been waited for, so gain and loss follow each other
    // and do not overlap.
    if (o.priceYears != 0)
    {
        if (visitor != nullptr)
            visitor->SetAnimatorTriggerC();
        if (srt::Object* handOver = GiveLootToPlayer(this, ItemDatabase::CreateLoot(2, o.priceYears)))
            co_yield handOver;
    }
    FinishInteraction();
}

// ---- Tiles that describe their countdowns ------------------------------------------------------

srt::Object* PickupSourceTile::GetLinkedObject_impl()
{
    (void)YearCached(countdown, this);
    return MapTile::GetLinkedObject_impl();
}

// The prefab carries the countdown; without one the tile fails as any
// missing object does.
srt::Array<srt::String*>* PickupSourceTile::GetDescriptionArgs_impl()
{
    return YearNumbers({srt::Checked(YearCached(countdown, this))->GetYears()});
}

srt::Array<srt::String*>* PickupSourceTileAlt::GetDescriptionArgs_impl()
{
    return YearNumbers({srt::Checked(YearCached(countdown, this))->GetYears()});
}

srt::Array<srt::String*>* YearsInfoTile::GetDescriptionArgs_impl()
{
    return YearNumbers({srt::Checked(YearCached(countdown, this))->GetYears()});
}

srt::Array<srt::String*>* CountdownInfoTile::GetDescriptionArgs_impl()
{
    LootCountdown* held = srt::Checked(YearCached(countdown, this));
    // Amount first, then years; the description's arguments depend on this order.
    return YearNumbers({held->GetAmount(), held->GetYears()});
}

srt::Array<srt::String*>* AmountInfoTile::GetDescriptionArgs_impl()
{
    return YearNumbers({amount});
}

srt::Array<srt::String*>* NumberedInfoTile::GetDescriptionArgs_impl()
{
    return YearNumbers({shownNumber});
}

// ---- Upkeep -------------------------------------------------------------------------------------

void UpkeepTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (MainGameController* game = YearGame())
    {
        if (yearHandler == nullptr)
            yearHandler = Handler<YearChangedHandler>(this, "OnYearChanged", 1);
        game->AddYearChangedHandler(yearHandler);
    }
}

void UpkeepTile::OnDestroy()
{
    if (MainGameController* game = YearGame(); game != nullptr && yearHandler != nullptr)
        game->RemoveYearChangedHandler(yearHandler);
    MapTile::OnDestroy();
}

void UpkeepTile::Setup_impl()
{
    MapTile::Setup_impl();
    // Starts the count at the year of placing, as Load_impl does at the year of loading, so the
    // first event pays only for the years since then.
    if (MainGameController* game = YearGame())
        lastYear = game->GetYear();
}

void UpkeepTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    if (MainGameController* game = YearGame())
        lastYear = game->GetYear();
}

srt::Array<srt::String*>* UpkeepTile::GetDescriptionArgs_impl()
{
    return YearNumbers({yearlyBonus});
}

// Passes the bonus to building sites that lie behind a neighbouring connector; a site that only
// touches this tile gets nothing. With a bonus of 2 and a step from year 200 to 203, a site's
// total grows by 6.
void UpkeepTile::OnYearChanged(int32_t year)
{
    srt::List<MapTile*>* around = Alive(worldMap) ? worldMap->GetNeighbourTiles(this) : nullptr;
    const int32_t elapsed = year - lastYear;
    // Updated even when no site is found, so years without a connection are not paid for later.
    lastYear = year;
    for (int32_t i = 0; around != nullptr && i < around->get_Count(); ++i)
    {
        MapTile* connector = around->get_Item(i);
        if (!Alive(connector) || !srt::ObjectIsInstanceOf(connector, srt::ClassOf<ConnectorTile>()))
            continue;
        srt::List<MapTile*>* reached = worldMap->GetNeighbourTiles(connector);
        for (int32_t j = 0; j < reached->get_Count(); ++j)
        {
            MapTile* site = reached->get_Item(j);
            if (!Alive(site) || !Alive(site->GetComponent<BuildSite>().object()))
                continue;
            if (Lifespan* years = site->GetComponent<Lifespan>().object(); Alive(years))
                years->SetTotalYears(yearlyBonus * elapsed + years->GetTotalYears());
        }
    }
}

// ---- Facing -------------------------------------------------------------------------------------

void FacingTile::SetDirection(int32_t value)
{
    if (value == direction)
        return;
    direction = value;
    // The order follows the directions 1 to 4, so value 3 picks sprites[2], the right one. A value
    // outside that range is stored but leaves the sprite alone.
    KavelEngine::Sprite* sprites[] = {leftSprite, upSprite, rightSprite, downSprite};
    if (value >= 1 && value <= 4)
        if (KavelEngine::SpriteRenderer* renderer = GetSpriteRenderer(); Alive(renderer))
            renderer->set_sprite(sprites[value - 1]);
}

void FacingTile::Setup_impl()
{
    MapTile::Setup_impl();
    Orient();
}

void FacingTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    Orient();
}

// Takes the first neighbouring town that yields a direction. The offset is this tile minus the
// town, so the tile faces away from it: at (5, 3) beside a town at (4, 3) the offset is (1, 0).
// Without a town the old direction stays.
void FacingTile::Orient()
{
    srt::List<MapTile*>* around = Alive(worldMap) ? worldMap->GetNeighbourTiles(this) : nullptr;
    for (int32_t i = 0; around != nullptr && i < around->get_Count(); ++i)
    {
        MapTile* town = around->get_Item(i);
        if (!Alive(town) || town->kind != kTownKind)
            continue;
        int32_t d = 0;
        if (GridCoord::TryGetDirection(GridCoord::op_Subtraction(GetGridPosition(), town->GetGridPosition()), d))
        {
            SetDirection(d);
            return;
        }
    }
}

// ---- The resident tax ---------------------------------------------------------------------------

void ResidentTaxTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (!Alive(countdown))
        countdown = GetComponent<LootCountdown>().object();
    // Has to be read before UpdateReward writes the countdown's amount, or gold for residents
    // would become part of the base. A tile without a countdown fails here.
    baseGold = srt::Checked(countdown)->GetAmount();
    dwellings = kvapi::NewObject<srt::List<TownTile*>>();
    dwellings->ctor();
}

void ResidentTaxTile::Setup_impl()
{
    // Runs before the base's setup, so that step already finds the amount with the residents in
    // it.
    UpdateReward();
    MapTile::Setup_impl();
}

void ResidentTaxTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    UpdateReward();
}

// The dwellings are searched while none is watched; once found they are
// kept, and a dwelling built beside the tile later does not count.
void ResidentTaxTile::UpdateReward()
{
    if (dwellings == nullptr)
    {
        dwellings = kvapi::NewObject<srt::List<TownTile*>>();
        dwellings->ctor();
    }
    if (dwellings->get_Count() == 0 && Alive(worldMap))
    {
        srt::List<MapTile*>* around = worldMap->GetNeighbourTiles(this);
        for (int32_t i = 0; i < around->get_Count(); ++i)
        {
            MapTile* tile = around->get_Item(i);
            if (!Alive(tile) || !srt::ObjectIsInstanceOf(tile, srt::ClassOf<TownTile>()))
                continue;
            auto* dwelling = static_cast<TownTile*>(tile);
            dwellings->Add(dwelling);
            // One delegate serves all watched dwellings, and OnDestroy removes this same one from
            // each.
            if (residentsHandler == nullptr)
                residentsHandler = Handler<CandidateCountChangedHandler>(this, "OnResidentsChanged", 1);
            dwelling->AddCandidateCountChangedHandler(residentsHandler);
        }
    }
    int32_t residents = 0;
    // A dwelling that is gone, or has no candidate list, stays in the list but adds nothing.
    for (int32_t i = 0; i < dwellings->get_Count(); ++i)
        if (TownTile* dwelling = dwellings->get_Item(i); Alive(dwelling) && dwelling->GetCandidates() != nullptr)
            residents += dwelling->GetCandidates()->get_Count();
    // The held amount follows the loot, so the countdown's own start and
    // its amount read back the same gold.
    if (Alive(countdown))
    {
        // Worked out from the base each time: with base 10, 2 gold per resident and 3 residents it
        // is 16, and a second update gives 16 again.
        countdown->lootAmount = baseGold + goldPerResident * residents;
        countdown->SetItem(ItemDatabase::CreateLoot(kGoldKind, countdown->lootAmount));
    }
}

void ResidentTaxTile::OnDestroy()
{
    for (int32_t i = 0; dwellings != nullptr && residentsHandler != nullptr && i < dwellings->get_Count(); ++i)
        if (TownTile* dwelling = dwellings->get_Item(i); Alive(dwelling))
            dwelling->RemoveCandidateCountChangedHandler(residentsHandler);
    MapTile::OnDestroy();
}

// ---- Pickup tiles -------------------------------------------------------------------------------

void HolidayPickupTile::Setup_impl()
{
    MapTile::Setup_impl();
    ApplyHoliday();
}

void HolidayPickupTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    ApplyHoliday();
}

srt::Array<srt::String*>* HolidayPickupTile::GetDescriptionArgs_impl()
{
    return YearNumbers({srt::Checked(YearCached(countdown, this))->GetYears()});
}

void HolidayPickupTile::ApplyHoliday()
{
    YearCountdown* held = YearCached(countdown, this);
    // On any other day the countdown keeps the item it has.
    if (Alive(held) && HolidayCalendar::GetCurrentHoliday() == kChristmas)
        held->SetItem(ItemDatabase::CreateEquipment(kHolidayPiece));
}

void HintedPickupTile::Awake_impl()
{
    MapTile::Awake_impl();
    if (YearCountdown* held = YearCached(countdown, this); Alive(held))
    {
        if (spawnedHandler == nullptr)
            spawnedHandler = Handler<PickupHandler>(this, "OnPickupSpawned", 1);
        held->AddPickupSpawnedHandler(spawnedHandler);
    }
}

void HintedPickupTile::OnPickupSpawned(ItemPickup*)
{
    FogOfWar* fog = Alive(worldMap) ? worldMap->GetFog() : nullptr;
    // A pickup that appears under fog leaves no pending hint and queues no turn, so the player is
    // not told of a place not yet revealed.
    if (!Alive(fog) || !fog->IsRevealed(GetGridPosition()))
        return;
    // Raised before the turn is queued, so the flag is in place when the turn comes.
    hintPending = true;
    if (MainGameController* game = YearGame())
        game->EnqueueTurn(this, 0);
}

srt::Object* HintedPickupTile::GetLinkedObject_impl()
{
    (void)YearCached(countdown, this);
    return MapTile::GetLinkedObject_impl();
}

srt::Array<srt::String*>* HintedPickupTile::GetDescriptionArgs_impl()
{
    YearCountdown* held = srt::Checked(YearCached(countdown, this));
    Item* item = srt::Checked(held->GetItem());
    // The cast below needs a Loot, so any other item raises an error here, as an absent countdown
    // or item does above. The arguments are amount, years and years left.
    if (!srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()))
        srt::RaiseInvalidCast("Specified cast is not valid.");
    return YearNumbers({static_cast<Loot*>(item)->GetAmount(), held->GetYears(), held->GetYearsLeft()});
}

// A turn without a hint of its own ends at once, so the queue goes on.
void HintedPickupTile::Interact_impl()
{
    HintManager* hints = YearHints();
    if (!IsPending() || hints == nullptr)
    {
        hintPending = false;
        FinishInteraction();
        return;
    }
    if (hintClosedHandler == nullptr)
        hintClosedHandler = Handler<TurnEndedHandler>(this, "OnHintClosed", 1);
    // Subscribed before the hint is shown, and the turn stays open until OnHintClosed runs.
    hints->AddClosedHandler(hintClosedHandler);
    hints->ShowHint(kHint, get_gameObject().object());
}

// Leaves the event first, so a later hint of another does not end a turn of this tile.
void HintedPickupTile::OnHintClosed(srt::Object*)
{
    if (HintManager* hints = YearHints(); hints != nullptr && hintClosedHandler != nullptr)
        hints->RemoveClosedHandler(hintClosedHandler);
    // Cleared before the turn ends, so a later turn does not find this hint still pending.
    hintPending = false;
    FinishInteraction();
}
} // namespace kvgame
