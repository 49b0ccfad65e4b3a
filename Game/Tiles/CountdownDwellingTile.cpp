/*
 * Runs a dwelling that counts down as it is revealed, and at zero opens and spawns a rival on its
 * map. While that rival lives, year changes run a second counter down to a strike, which shortens
 * lifespans around a matching town on the player's map. Unlocking the whole set of watched
 * locations pushes the first counter back up and locks them again. Once the rival is gone, the
 * next year change closes the dwelling and restarts the countdown. Both counters are saved, and
 * the strike itself plays as a coroutine within the dwelling's queued turn.
 */
#include "Game/Tiles/CountdownDwellingTile.h"

#include "Game/Characters/AppearanceLibrary.h"
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestFactory.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Tiles/TileSupport.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/GridCoord.h"
#include "Game/World/MapCamera.h"
#include "Game/World/MapTypes.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Metadata.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Rendering/Renderer.h"

#include <algorithm>
#include <limits>
#include <string>

namespace kvgame
{
namespace
{
using tile_support::Alive;
using tile_support::GamePlayer;
using tile_support::Handler;

MainGameController* DwellingGame()
{
    // A destroyed controller is turned into a plain nullptr, so callers need only a null test.
    MainGameController* game = MainGameController::GetInstance();
    return Alive(game) ? game : nullptr;
}

void DwellingLog(const std::string& text)
{
    KavelEngine::Debug::Log(srt::StringNew(text.c_str()));
}

void DwellingRevealCross(WorldMap* map, GridCoord cell)
{
    for (int32_t dx = -1; dx <= 1; ++dx)
        for (int32_t dy = -1; dy <= 1; ++dy)
        {
            // Of the nine cells scanned, the centre (0) and its four side neighbours (1) pass the
            // distance test; a diagonal comes to 1 + 1 = 2 and is dropped. The bounds test matters
            // for dwellings on the map's edge.
            GridCoord c{};
            c.ctor(cell.x + dx, cell.y + dy);
            if (c.SqrDistance(cell) <= 1.0f && map->IsInBounds(c))
                map->RevealTile(c);
        }
}

// What ages on a tile: its influence's lifespan, else a lifespan of its own.
Lifespan* DwellingLivingHolder(MapTile* tile)
{
    Lifespan* years = nullptr;
    if (TileInfluence* influence = tile->GetComponent<TileInfluence>().object(); Alive(influence))
        years = influence->GetLifespan();
    // The tile's own lifespan is consulted only when the influence yields no live one. An
    // influence whose lifespan has run out does not fall through to it: the result is then
    // nullptr.
    if (!Alive(years))
        years = tile->GetComponent<Lifespan>().object();
    // Callers may take a non-null result as alive with at least one year left.
    return Alive(years) && years->GetYearsLeft() > 0 ? years : nullptr;
}

bool DwellingIsTarget(TownTile* town)
{
    // Matching goes by the name of the town's type, so renaming that type's data without changing
    // kTargetNames would leave strikes with no target.
    TownType* type = Alive(town) ? town->GetTownType() : nullptr;
    if (!Alive(type))
        return false;
    const std::string name = srt::StringToUTF8(type->get_name());
    return name == CountdownDwellingTile::kTargetNames[0] || name == CountdownDwellingTile::kTargetNames[1];
}
} // namespace

void CountdownDwellingTile::ctor()
{
    // Setup_impl sets this counter again, but it leaves turnsUntilStrike as set here.
    counter = kStartCounter;
    turnsUntilStrike = kStrikeYears;
}

void CountdownDwellingTile::Awake_impl()
{
    TownTile::Awake_impl();
    locationSprites = GetComponent<LocationSprites>().object();
    flasher = GetComponent<SpriteFlasher>().object();
    candidateSlots = 1;
}

void CountdownDwellingTile::Setup_impl()
{
    TownTile::Setup_impl();
    counter = kStartCounter;
    if (Alive(locationSprites))
        locationSprites->RandomizeVariant();
    WatchLocations();
}

// Its data is fixed, so is its one resident.
void CountdownDwellingTile::EvaluateTownType_impl()
{
    SetTownType(LoadTownType(srt::StringNew(kDataName)));
    RefreshCandidates(false);
}

// Builds the single resident: mostly of the other gender than the player, close to the player's
// age, and carrying two pieces drawn from the town type's goods. The result is inactive and
// parented to the dwelling; nullptr means that no character could be made.
Character* CountdownDwellingTile::CreateCandidate_impl(bool)
{
    const float r = KavelEngine::Random::get_value();
    const int32_t g = Alive(player) ? player->GetGender() : 0;
    // For a player of gender 0 or 1 the other value comes up about nine times in ten. With g = 1,
    // r = 0.5 gives 0 and r = 0.05 gives 1. Without a live player g is 0, so 1 is the likely
    // result.
    const int32_t gender = (g == 0 && r >= 0.1f) || (g == 1 && r < 0.1f) ? 1 : 0;
    Character* made = AppearanceLibrary::CreatePoweredCharacter(8, 100);
    if (!Alive(made))
        return nullptr;
    made->EnsureInitialized();
    made->SetGender(gender);
    made->SetFacing(true);
    if (MainGameController* game = DwellingGame())
        made->SetArrivalYear(game->GetYear());
    // The handler is made once and kept, so every candidate is given the same object.
    if (candidateDiedHandler == nullptr)
        candidateDiedHandler = Handler<CharacterHandler>(this, "OnCandidateDied", 1);
    made->AddDiedHandler(candidateDiedHandler);
    made->get_gameObject()->SetActive(false);
    made->get_transform()->SetParent(get_transform().object(), false);
    Lifespan* playerYears = Alive(player) ? player->GetLifespan() : nullptr;
    // The age follows the player's within 16 to 66: a player of 12 gives 16, one of 80 gives 66,
    // and a missing player counts as 0 and so gives 16.
    const int32_t age = std::clamp(Alive(playerYears) ? playerYears->GetAge() : 0, 16, 66);
    if (Lifespan* years = made->GetLifespan(); Alive(years))
        years->Init(99, age);
    made->SetRank(6);
    made->SetPrice(ItemDatabase::CreateLoot(1, 30000));
    srt::Array<Equipment*>* goods = Alive(townType) ? townType->goods : nullptr;
    // The two draws are independent, so both may pick the same piece. With no goods, ReceiveItem
    // is still called twice, each time with nullptr.
    for (int32_t i = 0; i < 2; ++i)
    {
        Equipment* piece = nullptr;
        // Passing the length as the upper bound keeps the index in range only as long as
        // RandomRangeInt excludes that bound.
        if (goods != nullptr && goods->Length() > 0)
            piece = (*goods)[KavelEngine::Random::RandomRangeInt(0, static_cast<int32_t>(goods->Length()))];
        made->ReceiveItem(piece);
    }
    return made;
}

// Rebuilds the list of watched locations and subscribes to each one's unlocking. Both Setup_impl
// and Load_impl call it, so it has to cope with being run again on the same dwelling.
void CountdownDwellingTile::WatchLocations()
{
    // One handler object is reused for adding and removing, so that removal names the very handler
    // that was subscribed.
    if (unlockedHandler == nullptr)
        unlockedHandler = Handler<TileHandler>(this, "OnLocationUnlocked", 1);
    // The old list is unsubscribed before it is replaced; otherwise locations found again would
    // gather a second subscription.
    for (int32_t i = 0; watchedLocations != nullptr && i < watchedLocations->get_Count(); ++i)
        if (LocationTile* l = watchedLocations->get_Item(i); Alive(l) && Alive(l->sprites))
            l->sprites->RemoveUnlockedHandler(unlockedHandler);
    if (!Alive(worldMap) || worldMap->tiles == nullptr)
    {
        // Without a usable map the list becomes empty rather than keeping locations from the
        // earlier one.
        watchedLocations = kvapi::NewObject<srt::List<LocationTile*>>();
        watchedLocations->ctor();
        return;
    }
    watchedLocations = GetTilesOfType<LocationTile>(worldMap);
    for (int32_t i = 0; i < watchedLocations->get_Count(); ++i)
        if (LocationTile* l = watchedLocations->get_Item(i); Alive(l) && Alive(l->sprites))
            l->sprites->AddUnlockedHandler(unlockedHandler);
}

void CountdownDwellingTile::LockWatched()
{
    for (int32_t i = 0; watchedLocations != nullptr && i < watchedLocations->get_Count(); ++i)
        if (LocationTile* l = watchedLocations->get_Item(i); Alive(l) && Alive(l->sprites))
            l->SetUnlocked(false);
}

// Called for each unlocking, but acts only when no live watched location is still locked.
// Destroyed locations, or those without live sprites, do not hold the set back.
void CountdownDwellingTile::OnLocationUnlocked(MapTile*)
{
    if (watchedLocations == nullptr)
        return;
    for (int32_t i = 0; i < watchedLocations->get_Count(); ++i)
        if (LocationTile* l = watchedLocations->get_Item(i); Alive(l) && Alive(l->sprites) && !l->IsUnlocked())
            return;
    // The reward is three steps, capped: from 1 the counter goes to 4, or to kMaxCounter if that
    // is lower.
    counter = std::min(counter + 3, kMaxCounter);
    // Locking the set again means that the next reward needs every location unlocked afresh.
    LockWatched();
    if (Quest* q = GetQuest(); Alive(q) && !q->IsCompleted())
        q->SetCompleted(true);
}

bool CountdownDwellingTile::IsOpen()
{
    return Alive(locationSprites) && locationSprites->IsUnlocked();
}

void CountdownDwellingTile::WhiteSprite()
{
    if (KavelEngine::SpriteRenderer* renderer = GetSpriteRenderer(); Alive(renderer))
        renderer->set_color(KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f});
}

// Each reveal costs one step, taken before anything is tested: a counter of 1 becomes 0 here and
// opens the dwelling in the same call. The counter is not held at zero, so reveals during a
// rival's stay take it below.
void CountdownDwellingTile::OnRevealed_impl()
{
    counter -= 1;
    RefreshCandidates(false);
    // A living rival blocks the opening without restoring the counter, so a later reveal tries
    // again.
    if (counter <= 0 && !IsOpen() && Alive(worldMap) && !Alive(worldMap->GetRival()))
    {
        DwellingLog("The countdown dwelling has counted down.");
        Activate();
    }
    if (counter < 2)
    {
        // A flash already running is left alone instead of being restarted by each reveal.
        if (Alive(flasher) && !flasher->IsFlashing())
            flasher->Flash(1.5f, KavelEngine::Color{1.0f, 1.0f, 1.0f, 1.0f}, KavelEngine::Color{0.9f, 0.0f, 0.0f, 1.0f},
                           -1.0f);
    }
    else
    {
        if (Alive(flasher))
            flasher->StopFlash();
        WhiteSprite();
    }
    TownTile::OnRevealed_impl();
    // The test uses the lowered counter: the first reveal after a reset to kMaxCounter gives
    // kMaxCounter - 1, which already uncovers the neighbours.
    if (counter <= kMaxCounter - 1 && Alive(worldMap))
        DwellingRevealCross(worldMap, GetGridPosition());
}

// Opens the dwelling, houses the new rival in it and starts a quest to kill that rival. The IsOpen
// test makes a repeated call do nothing.
void CountdownDwellingTile::Activate()
{
    if (IsOpen() || !Alive(locationSprites))
        return;
    // The dwelling is open from here on even if no rival appears below; OnYearChanged_impl then
    // finds it open without a rival and resets it.
    locationSprites->SetUnlocked(true);
    // The first strike falls due on the third year change: 3 to 2, 2 to 1, then 1 to 0, which
    // queues the turn.
    turnsUntilStrike = 3;
    if (!Alive(worldMap))
        return;
    worldMap->SpawnRival();
    Character* rival = worldMap->GetRival();
    if (!Alive(rival))
        return;
    AddOccupant(rival, true, false);
    if (Quest* quest = QuestFactory::CreateKillQuest(rival, worldMap->GetLevel(), 500); Alive(quest))
    {
        quest->SetStarted(true);
        if (MainGameController* game = DwellingGame(); game != nullptr && Alive(game->GetQuestManager()))
            game->GetQuestManager()->AddQuest(quest, worldMap);
    }
    SoundPlayer::PlayKindSound(rival->voice);
}

// With a living rival on the map, a year change brings the strike closer. Without one, an open
// dwelling is reset and a closed one is left as it is.
void CountdownDwellingTile::OnYearChanged_impl(int32_t year)
{
    DwellingLog("The countdown dwelling sees year " + std::to_string(year) + ".");
    if (!Alive(worldMap) || !Alive(worldMap->GetRival()))
    {
        if (!IsOpen())
            return;
        DwellingLog("The countdown dwelling starts anew.");
        counter = kMaxCounter;
        LockWatched();
        // IsOpen returned true above, which implies that locationSprites is alive.
        locationSprites->SetUnlocked(false);
        RefreshCandidates(false);
        UpdateMarker();
        if (Alive(flasher))
            flasher->StopFlash();
        WhiteSprite();
        if (MainGameController* game = DwellingGame(); game != nullptr && Alive(game->GetToastPanel()))
        {
            ToastInfo info{};
            info.title = TermLookup::Get(srt::StringNew(kResetTitleTerm));
            info.text = TermLookup::Get(srt::StringNew(kResetTextTerm));
            info.icon = GetSprite();
            info.caption = srt::StringNew("");
            info.highlight = true;
            game->GetToastPanel()->Enqueue(info);
        }
        return;
    }
    const int32_t before = turnsUntilStrike;
    turnsUntilStrike -= 1;
    // The value before the decrement is tested, so 1 queues the turn with the counter at 0, the
    // state Interact_impl takes as due. A counter already at 0 or below queues another turn.
    if (before <= 1)
        if (MainGameController* game = DwellingGame())
            game->EnqueueTurn(this, 0);
}

// A turn that finds no strike due, or that ends one, hands over to the
// dwelling's own pending interaction or ends.
void CountdownDwellingTile::Interact_impl()
{
    if (turnsUntilStrike > 0)
    {
        if (TownTile::IsNotable_impl())
            TownTile::Interact_impl();
        else
            FinishInteraction();
        return;
    }
    get_gameObject()->SetActive(true);
    (void)StartCoroutine(StrikeRoutine());
}

// On these two kinds of map the strike is not played; StrikeRoutine then sets a wait of 3 instead
// of kStrikeYears.
bool CountdownDwellingTile::SkipsStrike(WorldMap* map)
{
    return Alive(map) && (srt::ObjectIsInstanceOf(map, srt::ClassOf<TutorialMap>()) ||
                          srt::ObjectIsInstanceOf(map, srt::ClassOf<RivalHuntMap>()));
}

// Plays the strike across many frames: the camera shows the rival, then the target town, and only
// after the effects are the years taken. Whether or not a strike took place, it resets the strike
// counter and passes the turn on.
srt::Enumerator CountdownDwellingTile::StrikeRoutine()
{
    bool done = false;
    MainGameController* game = DwellingGame();
    Character* gamePlayer = GamePlayer();
    WorldMap* playerMap = gamePlayer != nullptr ? gamePlayer->GetWorldMap() : nullptr;
    MapCamera* camera = game != nullptr ? game->GetMapCamera() : nullptr;
    TownTile* target = nullptr;
    // The target is sought on the map the player is on, which need not be the dwelling's own
    // worldMap. The first matching town wins.
    if (Alive(playerMap) && !SkipsStrike(playerMap) && playerMap->tiles != nullptr)
    {
        srt::List<TownTile*>* towns = GetTilesOfType<TownTile>(playerMap);
        for (int32_t i = 0; i < towns->get_Count() && target == nullptr; ++i)
            if (DwellingIsTarget(towns->get_Item(i)))
                target = towns->get_Item(i);
    }
    // A target implies a live playerMap, and a live camera implies a game, so neither is tested
    // again in this block.
    if (target != nullptr && Alive(camera))
    {
        DwellingLog("The countdown dwelling strikes.");
        game->HideMapCursorWidgets();
        // The view saved here is brought back by PopView at the end, so an early exit added
        // between the two would leave the camera away from the player's view.
        camera->PushView();
        camera->SetPanelOffset(false);
        camera->SetZoom(std::numeric_limits<float>::max());
        // Yields once per step until the camera has come to rest, so that the next movement does
        // not cut this one short.
        while (camera->IsMoving())
            co_yield nullptr;
        // The rival may have gone since the turn was queued; its scenes are then skipped, but the
        // strike goes on.
        Character* rival = Alive(worldMap) ? worldMap->GetRival() : nullptr;
        if (Alive(rival))
        {
            const KavelEngine::Vector3 at = rival->get_transform()->get_position();
            camera->MoveTo(KavelEngine::Vector2{at.x, at.y});
        }
        camera->SetZoom(kZoom);
        while (camera->IsMoving())
            co_yield nullptr;
        if (Alive(rival))
        {
            if (WorldMap* rivalMap = rival->GetWorldMap(); Alive(rivalMap))
                rivalMap->RevealTile(rival->GetGridPosition());
            SoundPlayer::PlayClip(28, 0.2f, 1.0f);
            rival->SetAnimatorTriggerB();
        }
        co_yield SecondsWait(1.5f);
        camera->SetZoom(std::numeric_limits<float>::max());
        while (camera->IsMoving())
            co_yield nullptr;
        const KavelEngine::Vector3 targetAt = target->get_transform()->get_position();
        camera->MoveTo(KavelEngine::Vector2{targetAt.x, targetAt.y});
        camera->SetZoom(kZoom);
        while (camera->IsMoving())
            co_yield nullptr;
        playerMap->RevealTile(target->GetGridPosition());
        srt::List<MapTile*>* around = playerMap->GetNeighbourTiles(target);
        for (int32_t i = 0; i < around->get_Count(); ++i)
            playerMap->RevealTile(around->get_Item(i)->GetGridPosition());
        co_yield SecondsWait(0.5f);
        // Those hit are settled once, before the effects. The icons below and the loss of years
        // both use this list.
        srt::List<Lifespan*>* hit = StruckHolders(around);
        LootPresenter* presenter = game->GetWorldLootPresenter();
        for (int32_t i = 0; i < around->get_Count(); ++i)
        {
            MapTile* tile = around->get_Item(i);
            // Tiles of kind 6 get neither effect nor loss. The exempt kinds do get the effect, but
            // as StruckHolders leaves them out, they show no icon and lose nothing.
            if (!Alive(tile) || tile->kind == 6)
                continue;
            playerMap->RevealTile(tile->GetGridPosition());
            (void)tile->SpawnEffect(srt::StringNew(kStrikeEffect), true, 2.0f);
            Lifespan* years = DwellingLivingHolder(tile);
            if (years == nullptr || !hit->Contains(years))
                continue;
            if (Alive(presenter))
                if (KavelEngine::Behaviour* icon = presenter->CreateItemIcon(ItemDatabase::CreateLoot(2, -kYearsLost));
                    Alive(icon))
                {
                    if (srt::ObjectIsInstanceOf(icon, srt::ClassOf<FocusHighlight>()))
                        static_cast<FocusHighlight*>(icon)->GrowIn(tile->get_transform().object());
                    KavelEngine::Object::Destroy(icon->get_gameObject().object(), 2.0f);
                }
        }
        (void)target->SpawnEffect(srt::StringNew(kStrikeEffect), true, 2.0f);
        if (ToastPanel* toasts = game->GetToastPanel(); Alive(toasts))
            toasts->Show(TermLookup::Get(srt::StringNew(kStrikeTitleTerm)),
                         TermLookup::Get(srt::StringNew(kStrikeTextTerm)), TilePrefabCache::GetSprite(13),
                         srt::StringNew(""), false);
        co_yield SecondsWait(1.0f);
        SoundPlayer::PlayClip(5, 1.0f, 1.0f);
        // The years go only after the effects and the toast. The list was filled before a wait, so
        // each entry is tested again for being alive.
        for (int32_t i = 0; i < hit->get_Count(); ++i)
            if (Lifespan* years = hit->get_Item(i); Alive(years))
                years->SetTotalYears(years->GetTotalYears() - kYearsLost);
        co_yield SecondsWait(1.0f);
        done = true;
        if (srt::Object* back = camera->PopView())
            co_yield back;
    }
    // A strike that took place starts the full interval; one that found no target or camera is due
    // again after three year changes.
    turnsUntilStrike = done ? kStrikeYears : 3;
    co_yield nullptr;
    // The turn must be handed on in either case: the base interaction takes it over if something
    // is pending, otherwise it is finished here.
    if (TownTile::IsNotable_impl())
        TownTile::Interact_impl();
    else
        FinishInteraction();
}

// Collects the lifespans that will lose years, skipping dead tiles, kind 6, the exempt kinds and
// tiles where nothing has years left. The list may be empty but is never nullptr.
srt::List<Lifespan*>* CountdownDwellingTile::StruckHolders(srt::List<MapTile*>* around)
{
    srt::List<Lifespan*>* hit = kvapi::NewObject<srt::List<Lifespan*>>();
    hit->ctor();
    for (int32_t i = 0; around != nullptr && i < around->get_Count(); ++i)
    {
        MapTile* tile = around->get_Item(i);
        if (!Alive(tile) || tile->kind == 6 || tile->kind == kExemptKinds[0] || tile->kind == kExemptKinds[1])
            continue;
        if (Lifespan* years = DwellingLivingHolder(tile))
            hit->Add(years);
    }
    return hit;
}

// Shows the counter above the dwelling. At 1 the label is forced visible and bounces, even if the
// dwelling is inactive; at other values it needs an active dwelling and a counter above 0.
void CountdownDwellingTile::UpdateMarker_impl()
{
    if (!Alive(marker) || !srt::ObjectIsInstanceOf(marker, srt::ClassOf<FocusHighlight>()))
        return;
    auto* label = static_cast<FocusHighlight*>(marker);
    const bool shown = get_gameObject()->get_activeSelf();
    label->get_gameObject()->SetActive(shown);
    label->SetText(srt::StringNew(std::to_string(counter).c_str()));
    ScaleBounce* bounce = label->GetComponent<ScaleBounce>().object();
    if (counter == 1)
    {
        label->get_gameObject()->SetActive(true);
        if (Alive(bounce))
            (void)bounce->PlayLoop();
    }
    else
    {
        label->get_gameObject()->SetActive(shown && counter > 0);
        if (Alive(bounce))
            bounce->StopLoop();
    }
    // The label follows the dwelling only while that is active, so a label forced on at 1 is not
    // attached by this call.
    if (shown)
        (void)label->FollowTarget(get_transform().object());
}

srt::String* CountdownDwellingTile::GetCategoryName_impl()
{
    return TermLookup::Get(srt::StringNew(kLabelTerm));
}

void CountdownDwellingTile::Save_impl(srt::BinaryWriter* writer)
{
    TownTile::Save_impl(writer);
    // The counter can be negative while a rival lives, and a bare cast would turn -2 into 254.
    // Clamping stores 0 instead.
    writer->Write(static_cast<uint8_t>(std::clamp(counter, 0, 255)));
    writer->Write(static_cast<uint8_t>(std::clamp(turnsUntilStrike, 0, 255)));
}

// Reads the two bytes in the order Save_impl wrote them, after the base data; changing one method
// without the other would misread everything that follows.
void CountdownDwellingTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    TownTile::Load_impl(reader, version);
    // A byte cannot be negative, so only the upper end is limited: a stored value above
    // kMaxCounter is brought down to it.
    counter = std::min<int32_t>(reader->ReadByte(), kMaxCounter);
    turnsUntilStrike = std::min<int32_t>(reader->ReadByte(), kStrikeYears);
    WatchLocations();
}
} // namespace kvgame
