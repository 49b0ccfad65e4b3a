// The town: its type from its neighbours, its bonuses, its records.
#include "Game/World/TownTile.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/SaveCuts.h"
#include "Game/World/WorldLayout.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kvgame
{
namespace
{
// Compares through kvapi::Ref and not the bare pointer, so that the engine's own null test
// decides. Use it before touching engine objects that may be missing.
template <class T> bool TownAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}

// Checked cast: null for a missing object as well as for one of another class, so the result can
// be tested directly in an if. The life test comes first, because the instance test needs an
// object to look at.
template <class T, class S> T* TownAs(S* object)
{
    return TownAlive(object) && srt::ObjectIsInstanceOf(object, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                   : nullptr;
}

// Binds a delegate to one town. The method is searched on TownTile by name, with one parameter and
// instance methods only, so the name must be registered in TownTile::RegisterClass. Towns of a
// derived class use the same lookup.
template <class H> H* TownHandler(TownTile* town, const char* method)
{
    return static_cast<H*>(srt::DelegateNew(
        srt::ClassOf<H>(), town,
        srt::ClassGetMethodByName(srt::ClassOf<TownTile>(), method, 1, srt::kLookupInstanceOnly)));
}

MainGameController* Controller()
{
    MainGameController* controller = MainGameController::GetInstance();
    return TownAlive(controller) ? controller : nullptr;
}

// Gives 0 without a controller, which a caller cannot tell from a real year 0.
int32_t CurrentYear()
{
    MainGameController* controller = Controller();
    return controller != nullptr ? controller->GetYear() : 0;
}

bool IsPlayerCharacter(Character* character)
{
    return TownAs<PlayerCharacter>(character) != nullptr;
}

bool NameIs(KavelEngine::Object* object, const char* name)
{
    return TownAlive(object) && srt::StringToUTF8(object->get_name()) == name;
}

bool TermIs(TownType* type, const char* term)
{
    return TownAlive(type) && type->nameTerm != nullptr && srt::StringToUTF8(type->nameTerm) == term;
}

// Clamping comes before the scaling so that the cast cannot wrap: 1.2 becomes 255, not 306 cut to
// a byte. A channel of 0.5 gives 127.5 and is stored as 128.
uint8_t ColorByte(float channel)
{
    return static_cast<uint8_t>(KavelEngine::Mathf::RoundToInt(KavelEngine::Mathf::Clamp01(channel) * 255.0f));
}

// Alpha is dropped; ColorOf puts it back as 1.
void ColorBytes(KavelEngine::Color color, uint8_t (&bytes)[3])
{
    bytes[0] = ColorByte(color.r);
    bytes[1] = ColorByte(color.g);
    bytes[2] = ColorByte(color.b);
}

// The inverse of ColorBytes up to rounding: 0.5 was stored as 128 and returns as about 0.502.
// Saving that again gives 128, so repeated saves do not drift.
KavelEngine::Color ColorOf(const uint8_t (&bytes)[3])
{
    return KavelEngine::Color{static_cast<float>(bytes[0]) / 255.0f, static_cast<float>(bytes[1]) / 255.0f,
                              static_cast<float>(bytes[2]) / 255.0f, 1.0f};
}

srt::List<Character*>* NewCharacterList()
{
    auto* list = kvapi::NewObject<srt::List<Character*>>();
    list->ctor();
    return list;
}

// The bonus value of a kind-9 or kind-10 tile, 0 for another class.
int32_t BonusValue(MapTile* tile)
{
    if (auto* wedding = TownAs<WeddingBonusTile>(tile))
        return wedding->bonusValue;
    if (auto* heir = TownAs<HeirBonusTile>(tile))
        return heir->bonusValue;
    return 0;
}

// The position here is the rule's position in MatchRule, less nothing but the shift from 1-based
// to 0-based: rule 1 takes the first name. Reordering one table means reordering the other.
constexpr const char* kRuleNames[] = {"R1", "R2",  "R3",  "R4",  "R5",  "R6",  "R7",  "R8",
                                      "R9", "R10", "R11", "R12", "R13", "R14", "R15", "R16"};
// Indexed by how many neighbours were counted, from 0 to 4.
constexpr const char* kPlainNames[] = {"P0", "P1", "P2", "P3", "P4"};

// The first rule of the table whose condition the counts meet, 1-16, or 0.
int32_t MatchRule(const std::unordered_map<int32_t, int32_t>& counts)
{
    // A kind that is not in the map counts as 0; find is used because the map is const and must
    // not grow.
    auto n = [&counts](int32_t kind) {
        const auto found = counts.find(kind);
        return found != counts.end() ? found->second : 0;
    };
    // The order is the priority. Three tiles of kind 27 with two of kind 14 meet both the seventh
    // and the twelfth condition, and the seventh wins. A kind named here must also be in
    // CountedTileKinds::kKinds, or the evaluation never counts it and the condition cannot hold.
    const bool rules[] = {
        n(47) >= 2 && n(31) >= 1 && n(58) >= 1,
        n(9) >= 2 && n(37) >= 1 && n(1) >= 1,
        n(31) >= 3,
        n(44) >= 2 && n(50) >= 1 && n(32) >= 1,
        n(9) >= 1 && n(4) >= 1 && n(32) >= 1,
        n(3) >= 1 && n(47) >= 1 && n(1) >= 1 && n(10) >= 1,
        n(27) >= 3,
        n(11) >= 1 && n(15) >= 1 && n(47) >= 1,
        n(34) >= 3,
        n(48) >= 3,
        n(11) >= 1 && n(50) >= 1 && n(44) >= 1,
        n(14) >= 2 && n(27) >= 1,
        n(11) >= 2 && n(51) >= 1,
        n(3) >= 3,
        n(15) >= 3,
        n(51) >= 3,
    };
    // The bound must match the number of conditions above and of names in kRuleNames. The result
    // is 1-based, which leaves 0 free for no match.
    for (int32_t i = 0; i < 16; ++i)
        if (rules[i])
            return i + 1;
    return 0;
}
} // namespace

// ---- Town type ---------------------------------------------------------------------------------

void TownType::ctor()
{
    note = srt::StringNew("");
    listed = true;
}

srt::String* TownType::GetName()
{
    return TermLookup::Get(nameTerm);
}

srt::String* TownType::GetDescription()
{
    return TermLookup::Get(descriptionTerm);
}

void TownTypeChangedHandler::Invoke(TownType* type)
{
    KavelEngine::EventAction<TownType*>::InvokeAll(this, type);
}

void CandidateCountChangedHandler::Invoke(int32_t count)
{
    KavelEngine::EventAction<int32_t>::InvokeAll(this, count);
}

bool CountedTileKinds::Contains(int32_t kind)
{
    for (int32_t k : kKinds)
        if (k == kind)
            return true;
    return false;
}

const char* TownTypeNames::Rule(int32_t number)
{
    return number >= 1 && number <= 16 ? kRuleNames[number - 1] : nullptr;
}

// Five or more counted neighbours have no plain name; the evaluation then chooses no type and the
// town keeps the one it has.
const char* TownTypeNames::Plain(int32_t counted)
{
    return counted >= 0 && counted <= 4 ? kPlainNames[counted] : nullptr;
}

// Expects the asset's name, as compared with kPlainNames, and not its nameTerm. A null name is not
// plain.
bool TownTypeNames::IsPlain(srt::String* name)
{
    if (name == nullptr)
        return false;
    const std::string text = srt::StringToUTF8(name);
    for (const char* plain : kPlainNames)
        if (text == plain)
            return true;
    return false;
}

TownType* TownTile::LoadTownType(srt::String* name)
{
    srt::String* path = srt::StringOps::Format(srt::StringNew(TownTypeNames::kPathPattern), name);
    auto* type = static_cast<TownType*>(KavelEngine::Resources::Load<TownType>(path).object());
    // A missing asset is reported but does not stop the game: SetTownType ignores null, so the
    // town stays as it was.
    if (!TownAlive(type))
    {
        KavelEngine::Debug::LogWarning(srt::StringOps::Concat(srt::StringNew("No town type at "), path));
        return nullptr;
    }
    return type;
}

// ---- Wake-up, set-up, events -------------------------------------------------------------------

void TownTile::Awake_impl()
{
    MapTile::Awake_impl();
    candidates = NewCharacterList();
    rewardCountdown = static_cast<YearCountdown*>(GetComponent<YearCountdown>().object());
    if (MainGameController* controller = Controller())
    {
        player = controller->GetPlayerCharacter();
        dialogManager = controller->GetDialogManager();
    }
    // Any hue, with saturation from 0.5 to 0.8 and brightness from 0.4 to 0.8. A load replaces
    // both colours with the saved ones.
    skinColor = KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.5f, 0.8f, 0.4f, 0.8f);
    accentColor = KavelEngine::Random::ColorHSV(0.0f, 1.0f, 0.2f, 0.8f, 0.4f, 0.8f);
    if (MainGameController* controller = Controller())
    {
        // Created once and kept, since OnDestroy has to hand the same delegate back to the
        // controller.
        if (yearHandler == nullptr)
            yearHandler = TownHandler<YearChangedHandler>(this, "HandleYearChanged");
        controller->AddYearChangedHandler(yearHandler);
    }
    championLeftYear = INT32_MIN;
}

void TownTile::OnDestroy()
{
    MapTile::OnDestroy();
    // The marker lies on the marker layer, outside the town: it goes with the town.
    if (TownAlive(marker))
        KavelEngine::Object::Destroy(marker->get_gameObject().object());
    // Without this the controller would go on holding a delegate to a destroyed town. Either the
    // controller or the handler may be missing, if Awake found no controller.
    if (MainGameController* controller = Controller(); controller != nullptr && yearHandler != nullptr)
        controller->RemoveYearChangedHandler(yearHandler);
}

void TownTile::OnDisable()
{
    // OnDisable also runs when a parent is switched off, and activeSelf is still true then. The
    // marker is refreshed just when the town's own object was deactivated.
    if (!get_gameObject()->get_activeSelf())
        RefreshMarkerB();
}

namespace
{
HintManager* Hints()
{
    MainGameController* controller = Controller();
    HintManager* hints = controller != nullptr ? controller->GetHintManager() : nullptr;
    return TownAlive(hints) ? hints : nullptr;
}
} // namespace

// The turn waits for the hint's one Closed, which may come at once.
bool TownTile::ShowHintOfManager(int32_t hint, TownTile* town)
{
    HintManager* hints = Hints();
    // False tells the caller that no OnHintClosed will follow from this call.
    if (hints == nullptr)
        return false;
    if (town->hintClosedHandler == nullptr)
        town->hintClosedHandler = TownHandler<TurnEndedHandler>(town, "OnHintClosed");
    // Must come before ShowHint: a hint that closes within the call would otherwise find no
    // handler, and the interaction would not be finished.
    hints->AddClosedHandler(town->hintClosedHandler);
    hints->ShowHint(hint, town->get_gameObject().object());
    return true;
}

void TownTile::OnHintClosed(srt::Object*)
{
    // The handler comes off first, so that it serves one hint. Left in place, the next hint to
    // close would finish this town's interaction a second time.
    if (HintManager* hints = Hints(); hints != nullptr && hintClosedHandler != nullptr)
        hints->RemoveClosedHandler(hintClosedHandler);
    FinishInteraction();
}

void TownTile::Setup_impl()
{
    // The town's look and its marker come with its place on a map, from a
    // new game's set-up or (without one) from a load's link pass.
    RandomizeSprite();
    EvaluateTownType();
    MapTile::Setup_impl();
}

void TownTile::AddTypeChangedHandler(TownTypeChangedHandler* handler)
{
    // Combine returns the joined delegate and leaves its arguments as they are, so the result has
    // to be stored. It also accepts a null typeChanged, for the first handler.
    typeChanged = static_cast<TownTypeChangedHandler*>(srt::Delegate::Combine(typeChanged, handler));
}

void TownTile::RemoveTypeChangedHandler(TownTypeChangedHandler* handler)
{
    // Removing the last handler leaves null, which is why SetTownType tests typeChanged before
    // invoking it.
    typeChanged = static_cast<TownTypeChangedHandler*>(srt::Delegate::Remove(typeChanged, handler));
}

void TownTile::AddCandidateCountChangedHandler(CandidateCountChangedHandler* handler)
{
    candidateCountChanged =
        static_cast<CandidateCountChangedHandler*>(srt::Delegate::Combine(candidateCountChanged, handler));
}

void TownTile::RemoveCandidateCountChangedHandler(CandidateCountChangedHandler* handler)
{
    candidateCountChanged =
        static_cast<CandidateCountChangedHandler*>(srt::Delegate::Remove(candidateCountChanged, handler));
}

void TownTile::SetSpecial(bool value)
{
    special = value;
    // The evaluation can undo a true value at once, if a counted tile of kind 9 lies beside the
    // town.
    EvaluateTownType();
}

srt::String* TownTile::GetTownName()
{
    // Needs a town type, so it is for use after an evaluation has set one.
    return TermLookup::Get(srt::Checked(townType)->nameTerm);
}

// ---- Type evaluation ---------------------------------------------------------------------------

void TownTile::EvaluateTownType_impl()
{
    // The evaluation counts the neighbours by kind and by group, then picks a type in a fixed
    // order: special, renowned, the rule table, and last a plain type by number of neighbours. It
    // stores the values derived from the counts, applies the type, and finally deals with the
    // candidates.
    std::unordered_map<int32_t, int32_t> kindCount;
    // Seeding the counted kinds with 0 makes the map double as the filter: in the loop below, a
    // kind that is not found does not count.
    for (int32_t kind : CountedTileKinds::kKinds)
        kindCount.emplace(kind, 0);
    // Groups keep their insertion order for the tie rule: a plain vector.
    std::vector<std::pair<int32_t, int32_t>> groupCount;
    for (int32_t g = 0; g < TileInfluence::kGroupCount; ++g)
        groupCount.emplace_back(g, 0);
    // The loop adds to these, so without the reset each evaluation would pile the same tiles on
    // top of the last result.
    weddingBonus = 0;
    heirBonus = 0;
    int32_t counted = 0;
    // Without a map the counts stay at 0, and unless the special or renowned case applies the town
    // gets the plain type for 0.
    if (TownAlive(worldMap))
    {
        srt::List<MapTile*>* around = worldMap->GetNeighbourTiles(this);
        for (int32_t i = 0; i < around->get_Count(); ++i)
        {
            MapTile* tile = around->get_Item(i);
            auto* influence = static_cast<TileInfluence*>(tile->GetComponent<TileInfluence>().object());
            const auto found = kindCount.find(tile->kind);
            // A tile needs both a TileInfluence and a listed kind. One that lacks either adds to
            // no count, bonus or group.
            if (!TownAlive(influence) || found == kindCount.end())
                continue;
            ++found->second;
            // An odd group is left out of the group counts, but the tile has already counted for
            // its kind and still adds to counted.
            if (influence->group >= 0 && influence->group < TileInfluence::kGroupCount)
                ++groupCount[static_cast<size_t>(influence->group)].second;
            ++counted;
            if (tile->kind == 9)
                weddingBonus += BonusValue(tile);
            else if (tile->kind == 10)
                heirBonus += BonusValue(tile);
        }
    }
    int32_t maxCount = 0;
    int32_t dominant = 0;
    // The strict comparison lets the earlier group win a tie: counts of 2, 2 and 1 give group 0
    // and level 2. With no counted tile, both results stay 0.
    for (const auto& [group, count] : groupCount)
        if (count > maxCount)
        {
            maxCount = count;
            dominant = group;
        }
    level = maxCount;

    // Remembered for the comparison below; SetTownType overwrites townType later on.
    const TownType* const before = townType;
    TownType* chosen = nullptr;
    // Comes before the choice, so a special town beside such a tile is judged like an ordinary one
    // in this same pass, and stays so afterwards.
    if (kindCount[9] >= 1)
        special = false;
    bool chosenByRule = false;
    if (special)
    {
        chosen = LoadTownType(srt::StringNew(TownTypeNames::kSpecial));
        // A special town has level 4 whatever its neighbours gave.
        level = 4;
        chosenByRule = true;
    }
    else if (TownAlive(champion) && champion == player && champion->GetScore() >= 12000)
    {
        // Reached when the champion is the player and has a score of 12000 or more; 11999 falls
        // through to the rule table.
        chosen = LoadTownType(srt::StringNew(TownTypeNames::kRenowned));
        // Raises the level to at least 5: a count of 3 becomes 5, while 6 stays 6.
        if (level <= 4)
            level = 5;
        dominant = 4;
        chosenByRule = true;
    }
    else if (const int32_t rule = MatchRule(kindCount); rule != 0)
    {
        chosen = LoadTownType(srt::StringNew(TownTypeNames::Rule(rule)));
        chosenByRule = true;
    }
    // A town that had no type before is getting its first one, which does not count as a change.
    if (TownAlive(before) && chosenByRule && chosen != before)
        typeChangePending = true;

    bool clear = false;
    if (chosenByRule)
    {
        // A rule-chosen type clears the candidates even when it is the type the town already has.
        // Going from R5 to R5 clears, from R5 to P3 clears, from P2 to P3 does not.
        clear = true;
        // Tests the asset that was loaded, not the branch taken, so the quest is not completed if
        // the renowned type could not be loaded.
        if (NameIs(chosen, TownTypeNames::kRenowned))
            if (WorldLayout* world = TownAlive(worldMap) ? worldMap->GetWorld() : nullptr)
                if (Quest* renown = world->GetRenownQuest(); TownAlive(renown))
                    renown->SetCompleted(true);
    }
    else
    {
        typeChangePending = false;
        const char* plain = TownTypeNames::Plain(counted);
        chosen = plain != nullptr ? LoadTownType(srt::StringNew(plain)) : nullptr;
        // Looks at the type the town is leaving, so it must run before SetTownType.
        clear = TownAlive(townType) && !TownTypeNames::IsPlain(townType->get_name());
    }
    // These come before SetTownType because its listeners may read the town. candidateSlots is
    // worked out after it, so a listener still sees the slots of the previous evaluation.
    visitorSlots = kindCount[50];
    questBonus = kindCount[32];
    freeMarriage = kindCount[31] >= 1;
    visitorsOnly = kindCount[58] >= 1;
    dominantGroup = dominant;

    SetTownType(chosen);
    // Example: one neighbour of kind 11 and two of kind 50 give 1 + 1 + 2 = 4 slots. Without
    // counted neighbours there are none.
    candidateSlots = (counted > 0 ? 1 : 0) + kindCount[11] + kindCount[50];
    // A load keeps the candidates its record holds, even where the slots now
    // differ (a ruin tells no town): the next refresh of the game's own
    // brings them in line.
    if (restoringLinks)
        UpdateMarker();
    else
        RefreshCandidates(clear);
}

void TownTile::SetTownType(TownType* type)
{
    // Setting the present type again does nothing, which keeps the reward countdown running
    // through evaluations that change nothing. A null type leaves the town as it was.
    if (!TownAlive(type) || type == townType)
        return;
    townType = type;
    if (KavelEngine::SpriteRenderer* renderer = GetSpriteRenderer(); TownAlive(renderer))
    {
        KavelEngine::Sprite* shown = type->sprite;
        if (HolidayCalendar::GetCurrentHoliday() == 6 && TownAlive(type->holidaySprite))
            shown = type->holidaySprite;
        renderer->set_sprite(shown);
    }
    if (TownAlive(rewardCountdown))
    {
        // Stops the countdown of the old type first; it stays at 0 unless a reward is found below.
        rewardCountdown->SetYears(0);
        srt::Array<Item*>* rewards = type->rewardItems;
        if (rewards != nullptr && rewards->Length() > 0)
        {
            // The upper bound is exclusive, so three rewards give an index from 0 to 2.
            Item* entry = (*rewards)[KavelEngine::Random::RandomRangeInt(0, rewards->Length())];
            if (TownAlive(entry))
            {
                // The town works on its own copy, because setting the amount on the entry would
                // change the asset that other towns of this type share.
                Item* copy = ItemDatabase::CopyItem(entry);
                if (Loot* loot = TownAs<Loot>(copy))
                    loot->SetAmount(type->rewardAmount);
                rewardCountdown->SetItem(copy);
                rewardCountdown->SetYears(type->countdownYears);
            }
        }
        else
            rewardCountdown->SetItem(nullptr);
    }
    PlayBounce();
    // Comes last, so that listeners find the new type, sprite and countdown in place.
    if (typeChanged != nullptr)
        typeChanged->Invoke(type);
}

// The type a load evaluates gives the reward countdown its item and length,
// but the countdown keeps the due year it was saved with.
void TownTile::EvaluateKeepingReward()
{
    // The due year has to be read before the evaluation, as a changed type sets new years on the
    // countdown, and put back after it. Without this, loading would start the wait afresh.
    YearCountdown* countdown = TownAlive(rewardCountdown) ? rewardCountdown : nullptr;
    const int32_t due = countdown != nullptr ? countdown->GetDueYear() : 0;
    EvaluateTownType();
    if (countdown != nullptr)
        countdown->RestoreDueYear(due);
}

// ---- Save records ------------------------------------------------------------------------------

void TownTile::Save_impl(srt::BinaryWriter* writer)
{
    // The base record comes first here and in Load_impl; the two must keep the same order.
    MapTile::Save_impl(writer);
    TownRecords::State state{};
    state.special = special;
    ColorBytes(accentColor, state.accent);
    ColorBytes(skinColor, state.skin);
    TownRecords::WriteState(writer, state);
}

void TownTile::Load_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::Load_impl(reader, version);
    const TownRecords::State state = TownRecords::ReadState(reader);
    // Set before the evaluation, which depends on it to choose the type.
    special = state.special;
    EvaluateKeepingReward();
    accentColor = ColorOf(state.accent);
    skinColor = ColorOf(state.skin);
}

void TownTile::SaveLinks_impl(srt::BinaryWriter* writer)
{
    MapTile::SaveLinks_impl(writer);
    TownRecords::LinkHead head{};
    head.hasChampion = TownAlive(champion);
    if (head.hasChampion)
    {
        const KavelEngine::Vector3 position = champion->get_transform()->get_position();
        head.x = position.x;
        head.y = position.y;
        // The champion is saved as a place: the position plus its index among the occupants of its
        // tile. LoadLinks finds the tile by the position and takes the occupant at that index.
        MapTile* standing = champion->GetTile();
        head.occupant = CutToByte(TownAlive(standing) ? standing->GetOccupants()->IndexOf(champion) : -1);
    }
    else
        head.leftYear = championLeftYear == INT32_MIN ? int16_t{0} : CutToInt16(championLeftYear);
    // An empty candidate place (one that could not be filled, or whose
    // candidate left) has nothing to save.
    std::vector<Character*> present;
    // Three places of which one is empty are saved as two candidates, so the count in the head
    // always matches the records written after it.
    for (int32_t i = 0; candidates != nullptr && i < candidates->get_Count(); ++i)
        if (Character* c = candidates->get_Item(i); TownAlive(c))
            present.push_back(c);
    head.candidates = CutToByte(static_cast<int32_t>(present.size()));
    TownRecords::WriteLinkHead(writer, head);
    // A candidate's whole record: its price, arrival, level, years and looks
    // are what make it; its link record would need a tile it never stands on.
    for (Character* c : present)
        c->SaveRecord(writer);
}

void TownTile::LoadLinks_impl(srt::BinaryReader* reader, int32_t version)
{
    MapTile::LoadLinks_impl(reader, version);
    const TownRecords::LinkHead head = TownRecords::ReadLinkHead(reader);
    // The head must be read whole before the candidates, because it holds their count.
    if (head.hasChampion)
    {
        const int32_t index = head.occupant;
        MainGameController* controller = Controller();
        WorldMapManager* world = controller != nullptr ? controller->GetWorldMapManager() : nullptr;
        MapTile* standing = TownAlive(world) ? world->GetTileAtPosition(head.x, head.y) : nullptr;
        // A champion that cannot be found ends the load with an error instead of leaving the town
        // quietly without one.
        if (!TownAlive(standing))
            srt::Raise("System", "FormatException", "A town's champion stands on no tile");
        srt::List<Character*>* there = standing->GetOccupants();
        // The lower bound needs no test, since the index was read from an unsigned byte.
        if (index >= there->get_Count())
            srt::Raise("System", "FormatException", "A town's champion names no occupant");
        SetChampion(there->get_Item(index));
    }
    else
        championLeftYear = head.leftYear;
    if (candidates == nullptr)
        candidates = NewCharacterList();
    // Candidates the first pass's type evaluation made give way to the saved ones.
    for (int32_t i = 0; i < candidates->get_Count(); ++i)
        if (Character* made = candidates->get_Item(i); TownAlive(made))
            KavelEngine::Object::Destroy(made->get_gameObject().object());
    // The old candidates' objects are destroyed above; clearing the list as well keeps it from
    // pointing at them.
    candidates->Clear();
    const int32_t count = head.candidates;
    for (int32_t i = 0; i < count; ++i)
    {
        Character* candidate = s_CharacterMaker != nullptr ? s_CharacterMaker(-1, 0) : nullptr;
        // Skipping the candidate is no option: its record would stay unread, and everything read
        // after it would be shifted.
        if (!TownAlive(candidate))
            srt::Raise("System", "FormatException", "A town's candidate could not be made");
        candidate->LoadRecord(reader, version);
        // One delegate serves the town's candidates, and is created when the first one needs it.
        if (candidateDiedHandler == nullptr)
            candidateDiedHandler = TownHandler<CharacterHandler>(this, "OnCandidateDied");
        candidate->AddDiedHandler(candidateDiedHandler);
        // A candidate waits unseen under its town. Passing false keeps its local position, so it
        // is placed relative to the town and not where it was made.
        candidate->get_gameObject()->SetActive(false);
        candidate->get_transform()->SetParent(get_transform().object(), false);
        candidates->Add(candidate);
    }
    // The type is evaluated again as after set-up, but the candidates just
    // read are kept: a type chosen by rule would otherwise replace them.
    RandomizeSprite();
    // Makes the evaluation end in UpdateMarker instead of RefreshCandidates. It must be false
    // again afterwards, or later evaluations in play would no longer refresh the candidates.
    restoringLinks = true;
    EvaluateKeepingReward();
    restoringLinks = false;
    // The evaluation may have seen a change of type that is just an effect of loading.
    typeChangePending = false;
}

void TownRecords::WriteState(srt::BinaryWriter* writer, const State& state)
{
    // Seven bytes in a fixed order: the flag, three for the accent colour, three for the skin.
    // ReadState must follow any change, or whatever comes next in the save is read wrongly.
    writer->Write(state.special);
    for (uint8_t b : state.accent)
        writer->Write(b);
    for (uint8_t b : state.skin)
        writer->Write(b);
}

TownRecords::State TownRecords::ReadState(srt::BinaryReader* reader)
{
    State state{};
    state.special = reader->ReadBoolean();
    for (uint8_t& b : state.accent)
        b = reader->ReadByte();
    for (uint8_t& b : state.skin)
        b = reader->ReadByte();
    return state;
}

void TownRecords::WriteLinkHead(srt::BinaryWriter* writer, const LinkHead& head)
{
    writer->Write(head.hasChampion);
    // The flag decides the layout that follows. With a champion the head takes 1 + 4 + 4 + 1 + 1 =
    // 11 bytes, without one 1 + 2 + 1 = 4.
    if (head.hasChampion)
    {
        writer->Write(head.x);
        writer->Write(head.y);
        writer->Write(head.occupant);
    }
    else
        writer->Write(head.leftYear);
    writer->Write(head.candidates);
}

TownRecords::LinkHead TownRecords::ReadLinkHead(srt::BinaryReader* reader)
{
    // Zeroed first, so the fields of the branch that is not read have a defined value.
    LinkHead head{};
    head.hasChampion = reader->ReadBoolean();
    if (head.hasChampion)
    {
        head.x = reader->ReadSingle();
        head.y = reader->ReadSingle();
        head.occupant = reader->ReadByte();
    }
    else
        head.leftYear = reader->ReadInt16();
    head.candidates = reader->ReadByte();
    return head;
}

// ---- Weddings' bonus tiles and influence -------------------------------------------------------

void TileInfluence::ctor()
{
    // Defaults for a component that is given no other values.
    weight = 1000;
    rank = 1;
}

void TileInfluence::Awake()
{
    // GetComponent also finds classes derived from MapTile, so this works on any kind of tile.
    tile = static_cast<MapTile*>(GetComponent<MapTile>().object());
    if (TownAlive(tile))
    {
        if (setUpHandler == nullptr)
            setUpHandler = static_cast<TileHandler*>(srt::DelegateNew(
                srt::ClassOf<TileHandler>(), this,
                srt::ClassGetMethodByName(srt::ClassOf<TileInfluence>(), "NotifyTowns", 1, srt::kLookupInstanceOnly)));
        // Once the tile is set up, the towns around it are evaluated again and take it into
        // account.
        tile->AddSetUpHandler(setUpHandler);
    }
    lifespan = static_cast<Lifespan*>(GetComponent<Lifespan>().object());
    // Optional: a tile without a Lifespan keeps its influence and never reaches OnDepleted through
    // this handler.
    if (TownAlive(lifespan))
    {
        if (depletedHandler == nullptr)
            depletedHandler = static_cast<LifespanHandler*>(srt::DelegateNew(
                srt::ClassOf<LifespanHandler>(), this,
                srt::ClassGetMethodByName(srt::ClassOf<TileInfluence>(), "OnDepleted", 1, srt::kLookupInstanceOnly)));
        lifespan->AddDepletedHandler(depletedHandler);
    }
}

void TileInfluence::OnDepleted(Lifespan*)
{
    // A tile that is on no map has no cell to fill.
    if (!TownAlive(tile) || !TownAlive(tile->GetWorldMap()))
        return;
    // The cell is read before the new tile is placed there, while this tile still holds its
    // position.
    const GridCoord cell = tile->GetGridPosition();
    tile->GetWorldMap()->PlaceTileOfKind(8, cell.x, cell.y, true);
}

void TileInfluence::NotifyTowns(MapTile*)
{
    if (!TownAlive(tile) || !TownAlive(tile->GetWorldMap()))
        return;
    // Reaches the towns directly beside the tile. A town set up later counts this tile in its own
    // Setup, so the order in which tiles arrive does not matter.
    srt::List<MapTile*>* around = tile->GetWorldMap()->GetNeighbourTiles(tile);
    for (int32_t i = 0; i < around->get_Count(); ++i)
        if (TownTile* town = TownAs<TownTile>(around->get_Item(i)))
            town->EvaluateTownType();
}

int32_t TileInfluence::GetTileKind()
{
    // Needs the tile that Awake looked up, so it cannot be used before then.
    return srt::Checked(tile)->kind;
}
} // namespace kvgame
