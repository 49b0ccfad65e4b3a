// A town's people: its champion, its marriage candidates and their years,
// its turn and its deliveries.
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/Quest.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FocusHighlight.h"
#include "Game/Ui/LootPresenter.h"
#include "Game/Ui/ScaleBounce.h"
#include "Game/World/MapTypes.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Events/EventAction.h"
#include "ScriptAPI/Math/Mathf.h"
#include "ScriptAPI/Math/Random.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace kvgame
{
namespace
{
template <class T> bool PeopleAlive(T* object)
{
    return kvapi::Ref<T>(object) != nullptr;
}


float Chance()
{
    return KavelEngine::Random::get_value();
}

// A controller that is no longer alive comes back as null, so callers need just one test.
MainGameController* PeopleController()
{
    MainGameController* controller = MainGameController::GetInstance();
    return PeopleAlive(controller) ? controller : nullptr;
}

int32_t Year()
{
    MainGameController* controller = PeopleController();
    return controller != nullptr ? controller->GetYear() : 0;
}

// Without a controller this is 0, which keeps CreateCandidate_impl on its draw for generations
// below 4.
int32_t Generation()
{
    MainGameController* controller = PeopleController();
    return controller != nullptr ? controller->GetGeneration() : 0;
}

bool IsPlayer(Character* character)
{
    return PeopleAlive(character) && srt::ObjectIsInstanceOf(character, srt::ClassOf<PlayerCharacter>());
}

// A random entry of the type's goods, none when it has none.
Item* RandomGoods(TownType* type)
{
    srt::Array<Equipment*>* goods = PeopleAlive(type) ? type->goods : nullptr;
    if (goods == nullptr || goods->Length() == 0)
        return nullptr;
    // The upper bound has to be exclusive for this index to stay inside the array; the other draws
    // in this code read the same way.
    return (*goods)[RandomDraw(0, goods->Length())];
}

// The handler is found by name at run time, so the strings passed in must match the names of
// TownTile's methods.
CharacterHandler* PeopleHandler(TownTile* town, const char* method)
{
    return static_cast<CharacterHandler*>(srt::DelegateNew(
        srt::ClassOf<CharacterHandler>(), town,
        srt::ClassGetMethodByName(srt::ClassOf<TownTile>(), method, 1, srt::kLookupInstanceOnly)));
}

// For a candidate of level 3 in a town of level 2, kind 1 costs 31 (3 * 3 * 3.5 = 31.5, rounded
// down), kind 2 costs 1800, kind 3 costs 2250 and an unlisted kind 15. Kind 0 asks for a piece of
// equipment instead of an amount.
Item* CandidatePrice(int32_t kind, int32_t candidateLevel, int32_t townLevel)
{
    switch (kind)
    {
    case 0:
        return ItemDatabase::CreateEquipment(1);
    case 1:
        return ItemDatabase::CreateLoot(
            3, static_cast<int32_t>(std::floor(static_cast<double>(candidateLevel) * (townLevel + 1) * 3.5)));
    case 2:
        return ItemDatabase::CreateLoot(1, candidateLevel * townLevel * 300);
    case 3:
        return ItemDatabase::CreateLoot(5, (townLevel * 250 + 250) * candidateLevel);
    default:
        return ItemDatabase::CreateLoot(3, 5 * candidateLevel);
    }
}
} // namespace

void TownTile::SetChampion(Character* character)
{
    // Setting the same champion again must not add the handler a second time.
    if (character == champion)
        return;
    if (championDiedHandler == nullptr)
        championDiedHandler = PeopleHandler(this, "OnChampionDied");
    // The old champion is unsubscribed before the field is overwritten; otherwise its later death
    // would remove its successor.
    if (PeopleAlive(champion))
        champion->RemoveDiedHandler(championDiedHandler);
    champion = character;
    if (PeopleAlive(character))
        character->AddDiedHandler(championDiedHandler);
}

// The player's death does not vacate the town. For anyone else the year is noted, from which
// OnYearChanged_impl counts the 16 years to the next champion.
void TownTile::OnChampionDied(Character* character)
{
    if (IsPlayer(character))
        return;
    championLeftYear = Year();
    SetChampion(nullptr);
}

void TownTile::CreateChampion_impl()
{
    Character* made = s_CharacterMaker != nullptr ? s_CharacterMaker(-1, 0) : nullptr;
    if (!PeopleAlive(made))
        return;
    made->SetHairColor(accentColor);
    SetChampion(made);
    if (Chance() < 0.4f)
        made->ReceiveItem(PeopleAlive(rewardCountdown) ? rewardCountdown->GetItem() : nullptr);
    int32_t items = 0;
    // On a map of level 2 or more the champion gets one or two items, below that a single one in a
    // quarter of the cases.
    if (PeopleAlive(worldMap) && worldMap->GetLevel() >= 2)
        items = RandomDraw(1, 3);
    else
        items = RandomDraw(0, 4) == 1 ? 1 : 0;
    for (int32_t i = 0; i < items; ++i)
    {
        Item* item = nullptr;
        // One item in seven is special equipment. Nine in ten of those are level 0; of the rest
        // one in fifteen is level 2 or 3 and the others level 1.
        if (RandomDraw(0, 7) == 4)
        {
            int32_t equipmentLevel = 0;
            if (RandomDraw(0, 10) == 2)
                equipmentLevel = RandomDraw(0, 15) == 1 ? RandomDraw(2, 4) : 1;
            item = ItemDatabase::PickSpecialEquipmentOfLevel(equipmentLevel);
        }
        else
            item = RandomGoods(townType);
        made->ReceiveItem(item);
    }
    // Two separate draws, so both pieces come in about 56 percent of the cases and none in about
    // 6.
    for (int32_t i = 0; i < 2; ++i)
        if (Chance() < 0.75f)
            made->ReceiveItem(ItemDatabase::PickRegularEquipmentOfLevel(2, 0));
    // Comes last, so the champion enters the town with its equipment complete.
    AddOccupant(made, true, true);
}

Character* TownTile::CreateCandidate_impl(bool visitor)
{
    const float v = Chance();
    const int32_t playerGender = PeopleAlive(player) ? player->GetGender() : 0;
    int32_t gender = 0;
    // Nine candidates in ten have the gender opposite to the player's. Without a player the gender
    // counts as 0, so most are of gender 1.
    if (playerGender == 0)
        gender = v >= 0.1f ? 1 : 0;
    else if (playerGender == 1)
        gender = v >= 0.1f ? 0 : 1;
    Character* made = s_CharacterMaker != nullptr ? s_CharacterMaker(gender, special ? 3 : 0) : nullptr;
    if (!PeopleAlive(made))
        return nullptr;
    made->Initialize();
    made->SetFacing(true);
    // OnYearChanged_impl measures the candidate's stay from this year.
    made->SetArrivalYear(Year());
    if (candidateDiedHandler == nullptr)
        candidateDiedHandler = PeopleHandler(this, "OnCandidateDied");
    made->AddDiedHandler(candidateDiedHandler);
    made->get_gameObject()->SetActive(false);
    made->get_transform()->SetParent(get_transform().object(), false);

    const float w = Chance();
    int32_t age = 0;
    // One in twenty is aged 16 to 26, one in twenty 55 to 65. The others lie within ten years of
    // the player's age, which counts as 60 at most: a player of 70 gives 50 to 70, cut to 66
    // below.
    if (w < 0.05f)
        age = 21 + RandomDraw(-5, 6);
    else if (w > 0.95f)
        age = 60 + RandomDraw(-5, 6);
    else
    {
        Lifespan* playerYears = PeopleAlive(player) ? player->GetLifespan() : nullptr;
        const int32_t playerAge = PeopleAlive(playerYears) ? playerYears->GetAge() : 0;
        age = std::min(playerAge, 60) + RandomDraw(-10, 11);
    }
    age = std::clamp(age, 16, 66);
    if (Lifespan* years = made->GetLifespan(); PeopleAlive(years))
        years->Init(86, age);
    if (!visitor)
        made->SetHairColor(accentColor);

    // From generation 4 on a third outcome, 2, stands for one level less; before that the draw
    // only keeps or raises the level. A visitor to a town of level 3 then gets 3 to 5, and the
    // result always stays within 1 to 6.
    const int32_t r = Generation() >= 4 ? RandomDraw(0, 3) : RandomDraw(0, 2);
    const int32_t delta = r == 2 ? -1 : r;
    const int32_t candidateLevel = std::clamp(level + (visitor ? 1 : 0) + delta, 1, 6);
    made->SetRank(candidateLevel);

    int32_t priceKind = 0;
    // A town of level 3 uses its dominant group in three cases out of four, with group 0 priced as
    // kind 2. Otherwise one candidate in eleven asks for kind 0 and the rest for kind 2.
    if (RandomDraw(0, level + 1) != 0)
        priceKind = dominantGroup == 0 ? 2 : dominantGroup;
    else
        priceKind = RandomDraw(0, 11) == 0 ? 0 : 2;
    made->SetPrice(CandidatePrice(priceKind, candidateLevel, level));

    // Level 1 gives 0 to 2 items, level 2 one or two, and from level 3 on it is always 2.
    const int32_t items = std::clamp(candidateLevel + RandomDraw(-1, 2), 0, 2);
    for (int32_t i = 0; i < items; ++i)
    {
        Item* item = nullptr;
        // Visitors bring special equipment, one piece in seventeen of level 1; locals carry goods
        // of the town's type.
        if (visitor)
            item = ItemDatabase::PickSpecialEquipmentOfLevel(RandomDraw(0, 17) == 2 ? 1 : 0);
        else
            item = RandomGoods(townType);
        made->ReceiveItem(item);
    }
    return made;
}

void TownTile::RefreshCandidates_impl(bool clear)
{
    if (candidates == nullptr)
    {
        candidates = kvapi::NewObject<srt::List<Character*>>();
        candidates->ctor();
    }
    // Counted before clearing, so the event fires only when the final number differs: three
    // candidates replaced by three new ones raise nothing.
    const int32_t before = candidates->get_Count();
    if (clear)
    {
        for (int32_t i = 0; i < candidates->get_Count(); ++i)
            if (Character* c = candidates->get_Item(i); PeopleAlive(c))
                KavelEngine::Object::Destroy(c->get_gameObject().object());
        candidates->Clear();
    }
    srt::List<Character*>* leaving = kvapi::NewObject<srt::List<Character*>>();
    leaving->ctor();
    for (int32_t i = 0; i < 3; ++i)
    {
        if (i < candidateSlots)
        {
            if (i >= candidates->get_Count())
                candidates->Add(nullptr);
            Character* entry = candidates->get_Item(i);
            // A slot is refilled when it is empty, its candidate is gone or its years are used up.
            // The first visitorSlots places go to visitors, the later ones only when visitorsOnly
            // is set.
            if (!PeopleAlive(entry) || entry->IsOutOfYears())
                candidates->set_Item(i, CreateCandidate(i < visitorSlots ? true : visitorsOnly));
        }
        else if (i < candidates->get_Count())
        {
            if (Character* entry = candidates->get_Item(i); PeopleAlive(entry))
            {
                KavelEngine::Object::Destroy(entry->get_gameObject().object());
                // Collected and removed after the loop, because a removal here would move the next
                // candidate to index i and the loop would pass over it.
                leaving->Add(entry);
            }
        }
    }
    for (int32_t i = 0; i < leaving->get_Count(); ++i)
        candidates->Remove(leaving->get_Item(i));
    if (candidates->get_Count() != before && candidateCountChanged != nullptr)
        candidateCountChanged->Invoke(candidates->get_Count());
    UpdateMarker();
}

void TownTile::OnYearChanged_impl(int32_t year)
{
    // The first champion comes at the first change; the sum is kept wide so
    // the initial minimum does not wrap. A town of the tutorial is its
    // chapters' dwelling and has none: a champion would fight the player on
    // the town, outside the tutorial's one rigged fight, and keep it from
    // the visit the chapter waits for.
    const bool tutorial = PeopleAlive(worldMap) && srt::ObjectIsInstanceOf(worldMap, srt::ClassOf<TutorialMap>());
    if (!tutorial && !PeopleAlive(champion) && static_cast<int64_t>(championLeftYear) + 16 <= year)
        CreateChampion();
    // The type is evaluated anew only while the player is champion, and then only with the fixed
    // type or a score of at least 12000.
    if (IsPlayer(champion) &&
        (TermIsFixed() || champion->GetScore() >= 12000))
        EvaluateTownType();
    for (int32_t i = 0; candidates != nullptr && i < candidates->get_Count(); ++i)
    {
        Character* c = candidates->get_Item(i);
        if (!PeopleAlive(c))
            continue;
        // A visitor who arrived in year 12 leaves in year 17, a local in year 32.
        const int32_t limit = i < visitorSlots ? 5 : 20;
        if (c->GetArrivalYear() + limit <= year)
        {
            KavelEngine::Object::Destroy(c->get_gameObject().object());
            // The slot is emptied, not removed, so the others keep their index, which decides who
            // counts as a visitor; RefreshCandidates fills it below.
            candidates->set_Item(i, nullptr);
        }
    }
    RefreshCandidates(false);
    // Interact_impl looks at this flag first and clears it.
    if (typeChangePending)
        if (MainGameController* controller = PeopleController())
            controller->EnqueueTurn(this, 0);
}

// Compares the text of the type's name term, not the type object; a town without a type or term is
// not fixed.
bool TownTile::TermIsFixed()
{
    return PeopleAlive(townType) && townType->nameTerm != nullptr &&
           srt::StringToUTF8(townType->nameTerm) == TownTypeNames::kFixedTermType;
}

void TownTile::RandomizeSprite_impl()
{
    MapTile::RandomizeSprite_impl();
    // One marker per town: a second set-up keeps the one it has. Without a
    // marker layer (no game running) none is made: outside the layer's
    // canvas a marker could not start.
    MainGameController* controller = PeopleController();
    LootPresenter* layer = controller != nullptr ? controller->GetWorldLootPresenter() : nullptr;
    if (!PeopleAlive(markerPrefab) || PeopleAlive(marker) || !PeopleAlive(layer))
    {
        UpdateMarker();
        return;
    }
    kvapi::Ref<KavelEngine::GameObject> made =
        kvapi::GenericCast<KavelEngine::GameObject>(KavelEngine::Object::Instantiate(markerPrefab));
    FocusHighlight* highlight = made != nullptr ? made->GetComponent<FocusHighlight>().object() : nullptr;
    if (!PeopleAlive(highlight))
        return;
    // Stored before UpdateMarker runs, which does nothing without a marker.
    marker = highlight;
    layer->AttachIcon(highlight);
    UpdateMarker();
}

void TownTile::UpdateMarker_impl()
{
    if (!PeopleAlive(marker))
        return;
    const bool shown = get_gameObject()->get_activeSelf();
    marker->get_gameObject()->SetActive(shown);
    // A marker of another class only follows the town's visibility; the count, pulse and colour
    // below need a FocusHighlight.
    if (!srt::ObjectIsInstanceOf(marker, srt::ClassOf<FocusHighlight>()))
        return;
    auto* highlight = static_cast<FocusHighlight*>(marker);
    const int32_t count = candidates != nullptr ? candidates->get_Count() : 0;
    if (PeopleAlive(highlight->label.object()))
        highlight->SetText(srt::StringNew(std::to_string(count).c_str()));
    if (shown)
        (void)highlight->FollowTarget(get_transform().object());
    bool affordable = false;
    for (int32_t i = 0; i < count && !affordable; ++i)
    {
        Character* candidate = candidates->get_Item(i);
        // With freeMarriage one entry is enough to count as affordable. An empty list never enters
        // the loop, so its marker does not pulse.
        affordable = freeMarriage ||
                     (PeopleAlive(candidate) && PeopleAlive(player) && player->CanAfford(candidate->GetPriceFor(player)));
    }
    if (ScaleBounce* pulse = highlight->GetBounce(); PeopleAlive(pulse))
    {
        if (affordable)
            (void)pulse->PlayLoop();
        else
            pulse->StopLoop();
    }
    if (PeopleAlive(highlight->iconImage.object()))
    {
        KavelEngine::Color color = highlight->GetIconColor();
        // Only the alpha changes: the icon is half transparent while there is nobody to marry.
        color.a = count == 0 ? 0.5f : 1.0f;
        highlight->SetIconColor(color);
    }
}

void TownTile::OnCandidateDied(Character*)
{
    RefreshCandidates(false);
}

void TownTile::OnMapBuilt_impl()
{
    MapTile::OnMapBuilt_impl();
    // A rebuilt map gets entirely new candidates, whatever years the old ones had left.
    RefreshCandidates(true);
}

void TownTile::Interact_impl()
{
    if (typeChangePending)
    {
        typeChangePending = false;
        // When the hint is shown the method returns without finishing the interaction; if there is
        // no hook or it declines, the interaction finishes at once.
        if (TermIsFixed() && s_ShowHint != nullptr && s_ShowHint(11, this))
            return;
        FinishInteraction();
        return;
    }
    if (PeopleAlive(player))
        while (Equipment* delivered = player->FindEquipment(25))
        {
            // A refused payment has to leave the loop, since FindEquipment would keep finding the
            // same piece.
            if (!player->Pay(delivered))
                break;
            delivered->SetHolder(this);
            if (Quest* quest = delivered->GetQuest(); PeopleAlive(quest))
            {
                // The reward is set before the quest is marked completed. A score of 200 with a
                // questBonus of 2 pays 600, and a bonus of 0 pays the plain score.
                quest->SetPendingReward(quest->rewardScore * (questBonus + 1));
                quest->SetCompleted(true);
            }
        }
    FinishInteraction();
}

// Tests for the same id, 25, that Interact_impl collects, so the two have to change together.
bool TownTile::IsNotable_impl()
{
    return PeopleAlive(player) && player->HasEquipment(25);
}

void TownTile::Enter_impl()
{
    MapTile::Enter_impl();
    if (PeopleAlive(dialogManager))
        dialogManager->Open(static_cast<DialogId>(1), this);
}
} // namespace kvgame
