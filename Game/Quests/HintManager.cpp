/*
 * Shows the player one hint per turn and tells listeners when it is over. RunTurn leads to
 * ShowNextHint, which takes either a hint forced by the special town's countdown or the next entry
 * of a shuffled sequence. ShowHint makes the world change that belongs to the hint and starts the
 * FocusAndAnnounce coroutine, which reveals the place, queues the toast, waits and raises Closed.
 * A hint that does not apply raises Closed at once. Awake must have built the sequence before a
 * turn, a save or a load touches it.
 */
#include "Game/Quests/HintManager.h"

#include "Game/Characters/Character.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Quests/GoalToasts.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Tiles/TileText.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Util/GenericHelpers.h"
#include "Game/Views/SoundPlayer.h"
#include "Game/Items/Lifespan.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/World/LairTile.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldLayout.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Core/YieldInstructions.h"
#include "ScriptAPI/Diagnostics/Debug.h"

#include <string>
#include <vector>

namespace kvgame
{
namespace
{
// The stock of one pass, ten slots: hint 3 three times, hint 2 twice, hints 15, 18 and 14 once,
// and two zeros that stand for a turn without a hint. The order here does not matter because Awake
// shuffles it; the repeats set how often a hint comes up.
constexpr int32_t kInitialSequence[HintManager::kSequenceLength] = {3, 2, 3, 2, 3, 0, 0, 15, 18, 14};

srt::Object* HintWait(float seconds)
{
    auto* wait = kvapi::NewObject<KavelEngine::WaitForSeconds>();
    wait->ctor(seconds);
    return wait;
}

// The cell a focus target stands on, with its map's fog; none for a target
// that is neither a tile nor a character.
struct FocusCell
{
    // Stays null when the target is neither a tile nor a character, and the visit then leaves the
    // fog alone.
    WorldMap* map = nullptr;
    GridCoord cell{};
};

// The component of class T on the target, or none.
template <class T> T* FocusComponent(KavelEngine::Transform* target)
{
    // The class is checked before the static_cast, so a missing or foreign component gives null
    // and not a wrongly typed pointer. The target itself is dereferenced at once and must not be
    // null.
    srt::Object* found = target->GetComponent<T>().object();
    return found != nullptr && srt::ObjectIsInstanceOf(found, srt::ClassOf<T>()) ? static_cast<T*>(found) : nullptr;
}

// The multi-map world, when the controller's world is it.
WorldLayout* HintWorld()
{
    MainGameController* controller = MainGameController::GetInstance();
    WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
    // Covers both a missing world and a world of another class; the hints that place or move
    // things then do not apply.
    if (kvapi::Ref<WorldMapManager>(world) == nullptr || !srt::ObjectIsInstanceOf(world, srt::ClassOf<WorldLayout>()))
        return nullptr;
    return static_cast<WorldLayout*>(world);
}

srt::String* HintTerm(const char* term)
{
    return TermLookup::Get(srt::StringNew(term));
}

// The texts of hints 2 and 3 when the tile or the pair moves rather than
// appears.
constexpr const char* kMovedTitleTerms[] = {"Hints/Hint02MovedTitle", "Hints/Hint03MovedTitle"};
// These two tables start at hint 2, so they are indexed by hint - 2, while the tables in names
// start at hint 1 and use hint - 1. Hint 3 is index 1 here and index 2 there.
constexpr const char* kMovedTextTerms[] = {"Hints/Hint02MovedText", "Hints/Hint03MovedText"};

// Gives null for a missing map as well as a missing fog, so callers need a single test.
FogOfWar* FocusFog(const FocusCell& at)
{
    if (kvapi::Ref<WorldMap>(at.map) == nullptr)
        return nullptr;
    FogOfWar* fog = at.map->GetFog();
    return kvapi::Ref<FogOfWar>(fog) != nullptr ? fog : nullptr;
}
} // namespace

void HintManager::Awake()
{
    sequencePosition = 0;
    // A fresh array per manager, since the shuffle below reorders it in place and the constant has
    // to stay as it is.
    hintSequence = srt::Array<int32_t>::New(kSequenceLength);
    for (int32_t i = 0; i < kSequenceLength; ++i)
        (*hintSequence)[i] = kInitialSequence[i];
    ArrayUtil::Shuffle(hintSequence);
}

void HintManager::RunTurn()
{
    // Comes first because the hint may start a coroutine on this component, which needs an active
    // object.
    get_gameObject()->SetActive(true);
    ShowNextHint();
}

void HintManager::ShowNextHint()
{
    DebugOptions* options = DebugOptions::GetInstance();
    if (kvapi::Ref<DebugOptions>(options) != nullptr && options->tutorialActive)
        return;
    MainGameController* controller = MainGameController::GetInstance();
    CountdownDwellingTile* town = controller != nullptr ? controller->GetSpecialTown() : nullptr;
    // Without the special town no hint is shown, not even one from the sequence, and the turn
    // closes at once.
    if (kvapi::Ref<CountdownDwellingTile>(town) == nullptr)
    {
        RaiseClosed();
        return;
    }
    // The countdown goes before the sequence: 0 turns left shows hint 16, 1 shows hint 7, and 5,
    // 10 or 14 show hint 6. These cases return before the position moves, so the sequence entry is
    // only postponed.
    switch (town->turnsUntilStrike)
    {
    case 0:
        ShowHint(16, nullptr);
        return;
    case 1:
        ShowHint(7, nullptr);
        return;
    case 5:
    case 10:
    case 14:
        ShowHint(6, nullptr);
        return;
    default:
        break;
    }
    // Read before advancing, because the reshuffle below would put another number in this slot.
    // With ten entries and position 9, the last entry is taken, the position becomes 10, the array
    // is shuffled and the next pass starts at 0.
    const int32_t entry = (*hintSequence)[sequencePosition];
    if (++sequencePosition >= hintSequence->Length())
    {
        ArrayUtil::Shuffle(hintSequence);
        sequencePosition = 0;
    }
    if (entry != 0)
        ShowHint(entry, nullptr);
    else
        RaiseClosed();
}

// Hints whose world change belongs to classes the game does not hold yet
// (markets) do not apply.
void HintManager::ShowHint(int32_t hint, KavelEngine::GameObject* anchor)
{
    // A case that starts a visit returns, because the coroutine raises Closed at its end. A case
    // that does not apply breaks to the RaiseClosed at the bottom. A new case must take exactly
    // one of these ways, or Closed comes twice or not at all.
    const bool hasAnchor = kvapi::Ref<KavelEngine::GameObject>(anchor) != nullptr;
    // Drops the texts of the previous hint, so that a case which sets none leaves none behind.
    SetNotice(nullptr, nullptr);
    switch (hint)
    {
    case 2:
        if (ShowRoamingHint())
            return;
        break;
    case 3:
        if (ShowPortalHint(hasAnchor ? anchor : nullptr))
            return;
        break;
    case 9:
    case 11:
        // The anchor is tested first because ShowTownHint dereferences it.
        if (hasAnchor && ShowTownHint(hint, anchor))
            return;
        break;
    case 1:
    case 10:
    case 12:
        if (hasAnchor)
            return StartFocus(anchor, HintToast(hint), 5.0f);
        break;
    case 13:
        if (hasAnchor)
        {
            SoundPlayer::PlayClip(40, 1.0f, 1.0f);
            return StartFocus(anchor, HintToast(hint), 5.0f);
        }
        break;
    case 19:
        // Unlike in hint 13, the sound plays before the anchor is tested, so it is heard even when
        // there is no place to show.
        SoundPlayer::PlayClip(41, 1.0f, 1.0f);
        if (hasAnchor)
        {
            ToastInfo toast = HintToast(hint);
            // Changes the icon of this local toast only; its texts remain the usual ones of the
            // hint.
            toast.icon = ItemDatabase::GetLootSpriteVariant(2, 2);
            return StartFocus(anchor, toast, 3.5f);
        }
        break;
    case 14:
        if (ShowMarketHint())
            return;
        break;
    case 15:
    case 18:
        if (ShowLairHint(hint))
            return;
        break;
    case 6:
    case 7:
    case 16:
    {
        MainGameController* controller = MainGameController::GetInstance();
        CountdownDwellingTile* town = controller != nullptr ? controller->GetSpecialTown() : nullptr;
        if (kvapi::Ref<CountdownDwellingTile>(town) == nullptr)
            break;
        const int32_t counter = town->turnsUntilStrike;
        // The text goes by the hint's own number even where the title does not: hint 16 takes text
        // index 15 and title index 5.
        srt::String* text = GoalTerm(names::kHintTextTerms[hint - 1]);
        // Only hint 6 has its text formatted with the number of turns left; hints 7 and 16 show
        // theirs as it stands.
        if (hint == 6)
        {
            // A translation whose pattern does not fit shows unformatted.
            srt::String* pattern = text;
            text = FormatOrFallback([pattern, counter] { return srt::StringOps::Format(pattern, srt::Box(counter)); },
                                    pattern, [](const std::string& message) { return "Hint 6: " + message; });
        }
        // Hint 16 shares hint 6's title.
        srt::String* title = GoalTerm(names::kHintTitleTerms[(hint == 16 ? 6 : hint) - 1]);
        return StartFocus(town->get_gameObject().object(), TownToast(title, text, counter), 5.0f);
    }
    default:
        break;
    }
    // Reached by the hints that did not apply and by unknown numbers, so the turn still ends.
    RaiseClosed();
}

void HintManager::StartFocus(KavelEngine::GameObject* target, const ToastInfo& toast, float zoom)
{
    // Visits started here never cover the place again and hold it for 4 seconds. With the
    // coroutine's first second, Closed comes about 5 seconds after the start. The target must not
    // be null.
    StartCoroutine(FocusAndAnnounce(target->get_transform().object(), toast, false, 4.0f, zoom));
}

ToastInfo HintManager::HintToast(int32_t hint)
{
    // Hints count from 1 and the term tables from 0, so hint 14 reads index 13. The number must
    // lie within those tables.
    return ToastPanel::MakeToast(GoalTerm(names::kHintTitleTerms[hint - 1]), GoalTerm(names::kHintTextTerms[hint - 1]),
                                 MessageBox::GetIcon(1), srt::StringNew(""), false);
}

ToastInfo HintManager::TownToast(srt::String* title, srt::String* text, int32_t counter)
{
    // Passes the counter's digits where the other toasts pass an empty string, so a counter of 5
    // goes along as the text 5.
    return ToastPanel::MakeToast(title, text, ItemDatabase::GetLootSprite(2),
                                 srt::StringNew(std::to_string(counter).c_str()), false);
}

void HintManager::SetNotice(srt::String* title, srt::String* text)
{
    noticeTitle = title;
    noticeText = text;
}

ToastInfo HintManager::NoticeToast() const
{
    // Reads the stored pair, so SetNotice has to run first.
    return ToastPanel::MakeToast(noticeTitle, noticeText, MessageBox::GetIcon(1), srt::StringNew(""), false);
}

// Places the roaming tile, or moves the one there is; not applicable off the
// multi-map world or when no map has room.
bool HintManager::ShowRoamingHint()
{
    WorldLayout* world = HintWorld();
    if (world == nullptr)
        return false;
    // Asked before the world changes, since placing the tile can change the answer that also picks
    // the texts.
    const bool moved = world->HasRoamingTile();
    if (moved)
        KavelEngine::Debug::Log(srt::StringNew("The roaming tile moves on."));
    return ShowWorldChange(2, moved, moved ? world->RelocateRoamingTile() : world->PlaceRoamingTile(), 42);
}

// The placed or moved tile of hint 2 or 3 on screen; false without one.
bool HintManager::ShowWorldChange(int32_t hint, bool moved, KavelEngine::GameObject* target, int32_t clip)
{
    // A null target means that the world had no room. Returning false lets ShowHint close the
    // turn, and no sound or text has been used yet.
    if (kvapi::Ref<KavelEngine::GameObject>(target) == nullptr)
        return false;
    SetNotice(HintTerm(moved ? kMovedTitleTerms[hint - 2] : names::kHintTitleTerms[hint - 1]),
              HintTerm(moved ? kMovedTextTerms[hint - 2] : names::kHintTextTerms[hint - 1]));
    SoundPlayer::PlayClip(clip, 1.0f, 1.0f);
    StartFocus(target, NoticeToast(), 5.0f);
    return true;
}

namespace
{
std::vector<LairTile*> LairsOf(WorldMap* map)
{
    // Collects the lairs into a separate vector, so callers can change them without walking the
    // tile array again. A missing map or tile array gives an empty vector, and empty or destroyed
    // cells are skipped.
    std::vector<LairTile*> lairs;
    if (kvapi::Ref<WorldMap>(map) == nullptr || map->tiles == nullptr)
        return lairs;
    for (intptr_t i = 0; i < map->tiles->Length(); ++i)
        if (MapTile* tile = map->tiles->data()[i];
            kvapi::Ref<MapTile>(tile) != nullptr && srt::ObjectIsInstanceOf(tile, srt::ClassOf<LairTile>()))
            lairs.push_back(static_cast<LairTile*>(tile));
    return lairs;
}
} // namespace

// Late generations make the lairs stronger: from generation 10 the current
// map's lairs breed the strongest kind and the map's people die; from
// generation 5 every lair of the world rises. The world changes even when
// the current map has no lair to show.
bool HintManager::ShowMarketHint()
{
    // Refills the offers of the special-offer tiles on all maps of the world, then shows the first
    // such tile on the player's map. The refill stands even when that map has none and the result
    // is false.
    MainGameController* controller = MainGameController::GetInstance();
    if (controller == nullptr)
        return false;
    if (WorldMapManager* world = controller->GetWorldMapManager(); kvapi::Ref<WorldMapManager>(world) != nullptr)
    {
        srt::Array<WorldMap*>* maps = world->GetMaps();
        for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
        {
            if (kvapi::Ref<WorldMap>((*maps)[i]) == nullptr)
                continue;
            srt::Array<MapTile*>* tiles = (*maps)[i]->tiles;
            // The class test comes before the cast because the tile array mixes all kinds of
            // tiles.
            for (int32_t k = 0; tiles != nullptr && k < tiles->Length(); ++k)
                if (srt::ObjectIsInstanceOf(tiles->data()[k], srt::ClassOf<SpecialOfferTile>()) &&
                    kvapi::Ref<MapTile>(tiles->data()[k]) != nullptr)
                    static_cast<SpecialOfferTile*>(tiles->data()[k])->RefillOffers();
        }
    }
    WorldMap* current = controller->GetPlayerWorldMap();
    SpecialOfferTile* shown =
        kvapi::Ref<WorldMap>(current) != nullptr ? GetFirstTileOfType<SpecialOfferTile>(current) : nullptr;
    if (shown == nullptr)
        return false;
    SoundPlayer::PlayClip(12, 1.0f, 1.0f);
    StartFocus(shown->get_gameObject().object(), HintToast(14), 3.5f);
    return true;
}

bool HintManager::ShowLairHint(int32_t hint)
{
    MainGameController* controller = MainGameController::GetInstance();
    // Hint 15 needs generation 10 or later and hint 18 generation 5 or later: at generation 9 the
    // first is refused and the second allowed. Nothing has been changed when this returns false.
    if (controller == nullptr || controller->GetGeneration() <= (hint == 15 ? 9 : 4))
        return false;
    WorldMap* current = controller->GetPlayerWorldMap();
    if (hint == 15)
    {
        const std::vector<LairTile*> lairs = LairsOf(current);
        for (LairTile* lair : lairs)
        {
            // Raises the lair by 10 levels and sets its monster kind; Update is held back until
            // the people have been dealt with.
            lair->AddLevelOffset(10);
            lair->SetMonsterKind(7);
        }
        // The loop below runs over a copy, so it stays valid even if ending a life takes someone
        // off the map's own list.
        std::vector<Character*> people;
        if (srt::List<Character*>* characters = kvapi::Ref<WorldMap>(current) != nullptr ? current->GetCharacters() : nullptr)
            for (int32_t i = 0; i < characters->get_Count(); ++i)
                people.push_back(characters->get_Item(i));
        // Spares the player, monsters and characters without a lifespan; for the rest the total
        // years become 0.
        for (Character* person : people)
            if (kvapi::Ref<Character>(person) != nullptr &&
                !srt::ObjectIsInstanceOf(person, srt::ClassOf<PlayerCharacter>()) && !person->IsMonster() &&
                kvapi::Ref<Lifespan>(person->GetLifespan()) != nullptr)
                person->GetLifespan()->SetTotalYears(0);
        // Runs after the level and kind are set, so the update works with the new values and the
        // current year.
        for (LairTile* lair : lairs)
            lair->Update(controller->GetYear(), true);
    }
    else if (WorldMapManager* world = controller->GetWorldMapManager(); kvapi::Ref<WorldMapManager>(world) != nullptr)
    {
        // Hint 18 reaches the lairs of every map, adding 8 levels, but leaves their monster kind
        // and the people alone.
        srt::Array<WorldMap*>* maps = world->GetMaps();
        for (intptr_t i = 0; maps != nullptr && i < maps->Length(); ++i)
            for (LairTile* lair : LairsOf((*maps)[i]))
                lair->AddLevelOffset(8);
    }
    const std::vector<LairTile*> shown = LairsOf(current);
    // The changes above remain in force here; false means only that the player's map has no lair
    // to show.
    if (shown.empty())
        return false;
    SetNotice(HintTerm(names::kHintTitleTerms[hint - 1]), HintTerm(names::kHintTextTerms[hint - 1]));
    SoundPlayer::PlayClip(hint == 15 ? 46 : 12, 1.0f, 1.0f);
    StartFocus(shown.front()->get_gameObject().object(), NoticeToast(), 3.5f);
    return true;
}

// Places the portal pair, or moves the one there is. An anchor that is the
// player asks for the first portal on the player's map, and the hint shows
// its partner.
bool HintManager::ShowPortalHint(KavelEngine::GameObject* anchor)
{
    WorldLayout* world = HintWorld();
    if (world == nullptr)
        return false;
    // True when the anchor carries the player character. The null test guards the transform call.
    const bool nearPlayer =
        anchor != nullptr && FocusComponent<PlayerCharacter>(anchor->get_transform().object()) != nullptr;
    const bool moved = world->HasPortals();
    if (moved)
        KavelEngine::Debug::Log(srt::StringNew("The portals move."));
    srt::Array<KavelEngine::GameObject*>* pair =
        moved ? world->RelocatePortals(nearPlayer) : world->PlacePortalPair(nearPlayer);
    // Both ends are required: a missing or short array counts as no room, and the hint does not
    // apply.
    if (pair == nullptr || pair->Length() < 2)
        return false;
    // Index 0 is shown by default and index 1 when the first portal went to the player's map. An
    // empty slot is caught by ShowWorldChange.
    return ShowWorldChange(3, moved, (*pair)[nearPlayer ? 1 : 0], 44);
}

// The title is the town type's name, and the hint's text says it.
bool HintManager::ShowTownHint(int32_t hint, KavelEngine::GameObject* anchor)
{
    TownTile* town = FocusComponent<TownTile>(anchor->get_transform().object());
    // An anchor that is not a town tile makes the hint not apply.
    if (town == nullptr)
        return false;
    TownType* type = town->GetTownType();
    // A town without a type, or a type without a name term, gives an empty name, so the formatting
    // below still has an argument.
    srt::String* name = kvapi::Ref<TownType>(type) != nullptr && type->nameTerm != nullptr ? type->GetName()
                                                                                          : srt::StringNew("");
    srt::String* text = HintTerm(names::kHintTextTerms[hint - 1]);
    SetNotice(name, srt::StringOps::Format(text != nullptr ? text : srt::StringNew(""), name));
    SoundPlayer::PlayClip(hint == 9 ? 4 : 48, 1.0f, 1.0f);
    StartFocus(anchor, NoticeToast(), 5.0f);
    return true;
}

// The visit of the hint's place: its cell is cleared of fog for the visit
// (and covered again on request), the effect plays on its tile with the
// notification, and the pause holds the place on screen. Closed comes at
// the end.
srt::Enumerator HintManager::FocusAndAnnounce(KavelEngine::Transform* target, ToastInfo toast, bool hideAgain,
                                              float waitSeconds, float)
{
    // Starts as true so that a place without a map or fog is never covered at the end.
    bool wasRevealed = true;
    kvapi::Ref<MapTile> tile = FocusComponent<MapTile>(target);
    kvapi::Ref<Character> character = FocusComponent<Character>(target);
    FocusCell at;
    // A tile takes precedence over a character. The cell is fixed before the waits, so the fog is
    // later restored where it was lifted, even if a character has walked on.
    if (tile != nullptr)
        at = FocusCell{tile->GetWorldMap(), tile->GetGridPosition()};
    else if (character != nullptr)
        at = FocusCell{character->GetWorldMap(), character->GetGridPosition()};
    if (kvapi::Ref<WorldMap>(at.map) != nullptr)
    {
        // Has to be read before RevealTile, which would make the answer true in every case.
        if (FogOfWar* fog = FocusFog(at))
            wasRevealed = fog->IsRevealed(at.cell);
        at.map->RevealTile(at.cell);
    }
    co_yield HintWait(1.0f);
    // A character's tile is fetched after the first wait, so the effect appears where the
    // character stands by then.
    MapTile* effectTile = tile != nullptr ? tile.object() : character != nullptr ? character->GetTile() : nullptr;
    if (kvapi::Ref<MapTile>(effectTile) != nullptr)
        effectTile->SpawnEffect(srt::StringNew(names::kFocusEffectPath), true, 1.5f);
    // Without a panel the toast is dropped, but the visit runs on and still raises Closed.
    if (ToastPanel* panel = FindToastPanel())
        panel->Enqueue(toast);
    co_yield HintWait(waitSeconds);
    // Covers the cell again only if the caller asked for it and it was hidden before; a place the
    // player already knew stays open.
    if (hideAgain && !wasRevealed)
        if (FogOfWar* fog = FocusFog(at))
            fog->SetRevealed(at.cell, false);
    if (MainGameController* controller = MainGameController::GetInstance())
        controller->UpdateHud();
    // Comes last, after both waits, because listeners take it as the end of the turn.
    RaiseClosed();
}

void HintManager::Save(srt::BinaryWriter* writer)
{
    // Writes one byte for the length, one per entry and one for the position, so ten entries take
    // 12 bytes. Lengths, hint numbers and positions above 255 would be cut off. Load reads the
    // same order.
    writer->Write(static_cast<uint8_t>(hintSequence->Length()));
    for (intptr_t i = 0; i < hintSequence->Length(); ++i)
        writer->Write(static_cast<uint8_t>((*hintSequence)[i]));
    writer->Write(static_cast<uint8_t>(sequencePosition));
}

// Older saves have no record. A damaged record must not leave the next hint
// turn reading outside the sequence: an empty one keeps the current
// sequence, and a position past the end starts it over.
void HintManager::Load(srt::BinaryReader* reader, int32_t version)
{
    // Returns before reading a byte, because an older save has nothing here and reading would eat
    // into the data that follows.
    if (version <= 1)
        return;
    const int32_t count = reader->ReadByte();
    srt::Array<int32_t>* read = srt::Array<int32_t>::New(count);
    for (int32_t i = 0; i < count; ++i)
        (*read)[i] = reader->ReadByte();
    // Read even when the count is 0, so the reader ends up just past the record. A byte is never
    // negative, which leaves only the upper bound to check.
    const int32_t position = reader->ReadByte();
    if (count > 0)
        hintSequence = read;
    // Checked against the sequence now in use, not the count read. With a count of 0, the ten
    // entries kept and a position of 12, the position becomes 0. The hint numbers are not checked,
    // but ShowHint closes the turn for unknown ones.
    sequencePosition = position < hintSequence->Length() ? position : 0;
}

void HintManager::LogSequence()
{
    // Logs the entries in their present order, one line each, without marking the current
    // position.
    for (intptr_t i = 0; i < hintSequence->Length(); ++i)
        KavelEngine::Debug::Log(
            srt::StringNew(("Hint sequence " + std::to_string(i) + ": " + std::to_string((*hintSequence)[i])).c_str()));
}
} // namespace kvgame
