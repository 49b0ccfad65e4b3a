/*
 * Runs a board of chest cards: it deals shuffled prizes built from two characters and a town,
 * counts the picks, and hands over what was opened. Awake finds the cards and hooks up their
 * handlers, so it has to run before Setup, which fills them. Picks and free peeks each raise a
 * shared count of unfinished reveals, and the matching callbacks lower it. When no picks and no
 * reveals are left, the opened cards fly off. Their prizes go to the player directly or, for
 * special equipment, through a queue that is worked off with game time stopped before the panel is
 * hidden.
 */
#include "Game/Marriage/PrizeBoard.h"

#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Tiles/Item.h"
#include "Game/Ui/ChestViews.h"
#include "Game/Util/HandlerRegistration.h"
#include "Game/Views/PanelAnimator.h"
#include "Game/World/PlaceSupport.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldGeneration.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/Coroutine.h"
#include "ScriptAPI/Diagnostics/Debug.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/Transform.h"
#include "ScriptAPI/Math/Random.h"
#include "ScriptAPI/Platform/Time.h"
#include "UIToolkit/Core/Graphic.h"
#include "UIToolkit/Graphics/Text.h"

namespace kvgame
{
using KavelEngine::Ref;
namespace
{
// Compares through Ref and not on the raw pointer, so Ref's own rule decides what counts as
// missing.
template <class T> bool BoardAlive(T* object)
{
    return Ref<T>(object) != nullptr;
}
// The class is checked before the static_cast, so an object of another class gives null. Only the
// raw pointer is tested here; SpecialDeliveryRoutine therefore still asks BoardAlive about the
// result.
template <class T> T* BoardAs(srt::Object* object)
{
    return object != nullptr && srt::ClassIsSubclassOf(object->klass, srt::ClassOf<T>()) ? static_cast<T*>(object)
                                                                                         : nullptr;
}
// Gives null when the parent or the named child is missing. The label setters test for that, so
// counting goes on without a label.
KavelEngine::UI::Text* LabelUnder(KavelEngine::Transform* parent, const char* name)
{
    if (!BoardAlive(parent))
        return nullptr;
    Ref<KavelEngine::Transform> child = parent->Find(srt::StringNew(name));
    return child != nullptr ? child->GetComponent<KavelEngine::UI::Text>().object() : nullptr;
}
// Finds the handler by its name and its single parameter among the methods listed in
// RegisterClass. Renaming a handler means changing the string in Awake and the registered name
// together.
ChestHandler* BoardHandler(PrizeBoard* board, const char* method)
{
    return static_cast<ChestHandler*>(srt::DelegateNew(
        srt::ClassOf<ChestHandler>(), board,
        srt::ClassGetMethodByName(srt::ClassOf<PrizeBoard>(), method, 1, srt::kLookupInstanceOnly)));
}
// Without a controller the answer is 1, which puts the year prizes in their lowest band.
int32_t Generation()
{
    MainGameController* game = MainGameController::GetInstance();
    return BoardAlive(game) ? game->GetGeneration() : 1;
}
bool PracticeGame()
{
    DebugOptions* options = DebugOptions::GetInstance();
    return BoardAlive(options) && options->tutorialActive;
}
// The band of a generation number or a power: 0, 1 or 2.
int32_t GenerationBand()
{
    // Both band functions index three-entry amount tables, so a result above 2 would read past
    // their end. Generation 9 gives 0, 10 gives 1 and 20 gives 2.
    const int32_t g = Generation();
    return g >= 20 ? 2 : g >= 10 ? 1 : 0;
}
int32_t PowerBand(int32_t power)
{
    return power >= 100 ? 2 : power >= 40 ? 1 : 0;
}
// An absent character, a missing equipment array and a slot past its end all give null, so callers
// can ask for slots 0 and 1 without checking. A negative slot is not caught.
Item* SlotItem(Character* character, int32_t slot)
{
    srt::Array<Equipment*>* slots = BoardAlive(character) ? character->GetEquipment() : nullptr;
    return slots != nullptr && slot < slots->Length() ? slots->data()[slot] : nullptr;
}
} // namespace

// ---- Set-up and labels --------------------------------------------------------------------------

void PrizeBoard::Awake()
{
    // The three counters are children of one label object; if that is missing, LabelUnder returns
    // null for each of them.
    Ref<KavelEngine::Transform> labels = get_transform()->Find(srt::StringNew(names::kPrizeLabels));
    picksLabel = LabelUnder(labels.object(), names::kPrizePicksLabel);
    valuablesLabel = LabelUnder(labels.object(), names::kPrizeValuablesLabel);
    equipmentLabel = LabelUnder(labels.object(), names::kPrizeEquipmentLabel);
    panel = GetComponent<PanelAnimator>().object();
    srt::Array<Ref<ChestButton>>* found = GetComponentsInChildren<ChestButton>();
    const int32_t count = found != nullptr ? found->Length() : 0;
    // Keeps one entry for each card found, even one that fails BoardAlive, so indexes match the
    // search result and later loops must test each entry.
    cards = srt::Array<ChestButton*>::New(count);
    for (int32_t i = 0; i < count; ++i)
    {
        ChestButton* card = found->data()[i].object();
        cards->data()[i] = card;
        if (!BoardAlive(card))
            continue;
        // Clicked and reveal-requested handlers raise pendingReveals; opened and revealed handlers
        // lower it. The fly-away handler lowers pendingDeliveries instead. Losing one of a pair
        // would leave the board waiting or end it too soon.
        card->AddClickedHandler(BoardHandler(this, "OnCardPicked"));
        card->AddOpenedHandler(BoardHandler(this, "OnCardRevealed"));
        card->AddFlewAwayHandler(BoardHandler(this, "OnPrizeDelivered"));
        card->AddRevealRequestedHandler(BoardHandler(this, "OnPeekRequested"));
        card->AddRevealedHandler(BoardHandler(this, "OnPeekShown"));
    }
    // Cleared here, so a caller that wants a board without gold has to set the flag after Awake
    // and before Setup, which reads it while dealing.
    noGoldPrizes = false;
    specialQueue = kvapi::NewObject<srt::Queue<Equipment*>>();
}

void PrizeBoard::SetPicksLeft(int32_t value)
{
    // Compared before the cut to 18, so asking for more than 18 twice
    // refreshes the label each time.
    if (value == picksLeft)
        return;
    // A request for 25 is stored as 18. There is no lower limit here.
    picksLeft = value < kMaxPicks ? value : kMaxPicks;
    if (BoardAlive(picksLabel))
        picksLabel->set_text(srt::StringOps::Concat(srt::NumberToString(picksLeft),
                                                    srt::StringNew(names::kPrizeCountSeparator),
                                                    TermLookup::Get(srt::StringNew(names::kPrizePicksTerm))));
}

// Builds the text from five pieces: found, separator, total, separator, translated term. The total
// is read at the time of the call, so it must be final before the setters run, as it is at the end
// of the deal.
void PrizeBoard::RefreshCounter(KavelEngine::UI::Text* label, int32_t found, int32_t total, const char* term)
{
    if (!BoardAlive(label))
        return;
    auto* parts = srt::Array<srt::String*>::New(5);
    parts->data()[0] = srt::NumberToString(found);
    parts->data()[1] = srt::StringNew(names::kPrizeOfSeparator);
    parts->data()[2] = srt::NumberToString(total);
    parts->data()[3] = srt::StringNew(names::kPrizeCountSeparator);
    parts->data()[4] = TermLookup::Get(srt::StringNew(term));
    label->set_text(srt::StringOps::Concat(parts));
}

void PrizeBoard::SetValuablesFound(int32_t value)
{
    valuablesFound = value;
    RefreshCounter(valuablesLabel, valuablesFound, valuablesTotal, names::kPrizeValuablesTerm);
}

void PrizeBoard::SetEquipmentFound(int32_t value)
{
    equipmentFound = value;
    RefreshCounter(equipmentLabel, equipmentFound, equipmentTotal, names::kPrizeEquipmentTerm);
}

// ---- Prizes -------------------------------------------------------------------------------------

Item* PrizeBoard::SmallYears()
{
    // Years grow with the generation alone: in generation 12 the band is 1, so this small prize is
    // 2 years, the medium one 6 and the large one 12.
    static constexpr int32_t kAmounts[] = {1, 2, 3};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Years), kAmounts[GenerationBand()]);
}
Item* PrizeBoard::MediumYears()
{
    static constexpr int32_t kAmounts[] = {5, 6, 7};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Years), kAmounts[GenerationBand()]);
}
Item* PrizeBoard::LargeYears()
{
    static constexpr int32_t kAmounts[] = {10, 12, 13};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Years), kAmounts[GenerationBand()]);
}
// Power prizes grow with the power passed in, not with the generation. A power of 45 falls in band
// 1 and gives 2 here, 4 for the medium prize and 9 for the large one.
Item* PrizeBoard::SmallPower(int32_t power)
{
    static constexpr int32_t kAmounts[] = {1, 2, 3};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Power), kAmounts[PowerBand(power)]);
}
Item* PrizeBoard::MediumPower(int32_t power)
{
    static constexpr int32_t kAmounts[] = {3, 4, 5};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Power), kAmounts[PowerBand(power)]);
}
Item* PrizeBoard::LargePower(int32_t power)
{
    static constexpr int32_t kAmounts[] = {7, 9, 11};
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Power), kAmounts[PowerBand(power)]);
}
Item* PrizeBoard::FourthStatOne()
{
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Fourth), 1);
}
Item* PrizeBoard::FourthStatTwo()
{
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Fourth), 2);
}
Item* PrizeBoard::SmallGold()
{
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Gold), 200);
}
Item* PrizeBoard::MediumGold()
{
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Gold), 600);
}
Item* PrizeBoard::LargeGold()
{
    return ItemDatabase::CreateLoot(static_cast<int32_t>(LootKind::Gold), 1200);
}

// Turns a parent's piece into a new piece with the same id, so the card does not hold the parent's
// own object. A missing piece or a practice game gives the fallback, which the caller has already
// created.
Item* PrizeBoard::InheritOrDefault(Item* item, Item* fallback)
{
    if (!BoardAlive(item) || PracticeGame())
        return fallback;
    // These two ids are passed on only while the player's world map counts as special; elsewhere
    // the fallback takes their place.
    if (item->id == 74 || item->id == 65)
    {
        MainGameController* game = MainGameController::GetInstance();
        Character* player = BoardAlive(game) ? game->GetPlayerCharacter() : nullptr;
        if (!DesignatedMapTypes::IsSpecial(BoardAlive(player) ? player->GetWorldMap() : nullptr))
            return fallback;
    }
    return ItemDatabase::CreateEquipment(item->id);
}

// Three ids are exchanged for a large prize of years, gold or power; an empty slot or another id
// gets a random small prize. The power is that of the character passed in, so the second
// character's slots scale with their own power. The gold exclusion only reaches the random
// fill-in.
Item* PrizeBoard::PrizeForItem(Item* item, bool goldExcluded, Character* character)
{
    const int32_t power = BoardAlive(character) ? character->GetPower() : 0;
    if (BoardAlive(item))
    {
        if (item->id == 79)
            return LargeYears();
        if (item->id == 84)
            return LargeGold();
        if (item->id == 89)
            return LargePower(power);
    }
    return RandomFillIn(goldExcluded, character);
}

Item* PrizeBoard::RandomFillIn(bool goldExcluded, Character* character)
{
    const int32_t power = BoardAlive(character) ? character->GetPower() : 0;
    // The upper bound is exclusive. With gold excluded the roll is 0 to 2, so the fourth-stat
    // prize cannot come up and 2 becomes years. If only noGoldPrizes is set, the roll still covers
    // 0 to 3 and 2 becomes years as well.
    switch (KavelEngine::Random::RandomRangeInt(0, goldExcluded ? 3 : 4))
    {
    case 0:
        return SmallYears();
    case 1:
        return SmallPower(power);
    case 2:
        return !goldExcluded && !noGoldPrizes ? SmallGold() : SmallYears();
    default:
        return FourthStatOne();
    }
}

// ---- Dealing ------------------------------------------------------------------------------------

void PrizeBoard::Setup(TownTile* town, Character* first, Character* second)
{
    // Before Awake has collected the cards there is nothing to deal to, and the counters stay as
    // they were.
    if (cards == nullptr)
        return;
    // Made at its full size at once: the deal never grows it.
    auto* prizes = kvapi::NewObject<srt::List<Item*>>();
    prizes->_items = srt::Array<Item*>::New(kCardCount > cards->Length() ? kCardCount : cards->Length());
    valuablesFound = 0;
    valuablesTotal = 0;
    equipmentFound = 0;
    equipmentTotal = 0;
    endStarted = false;
    // If the first character is missing, or either one has item 20, the board holds only years: 15
    // medium and 5 large. The second character is required once the first is present without item
    // 20.
    const bool standard = BoardAlive(first) && !first->HasEquipment(20) && !srt::Checked(second)->HasEquipment(20);
    if (!standard)
    {
        for (int32_t i = 0; i < 15; ++i)
            prizes->Add(MediumYears());
        for (int32_t i = 0; i < 5; ++i)
            prizes->Add(LargeYears());
    }
    else
    {
        const int32_t p = first->GetPower();
        const bool goldExcluded = first->HasEquipment(75) || second->HasEquipment(75);
        const bool practice = PracticeGame();
        bonusPeeks = 0;
        // Both branches add exactly 20 prizes. Here that is 9 up to the large power, 2 from the
        // town, 4 from the parents' slots, 2 more years prizes and 3 of gold or its substitutes.
        // Adding or dropping one changes the count compared with the cards below.
        prizes->Add(InheritOrDefault(SlotItem(first, 0), SmallPower(p)));
        prizes->Add(InheritOrDefault(SlotItem(first, 1), SmallPower(p)));
        prizes->Add(InheritOrDefault(SlotItem(second, 0), SmallYears()));
        prizes->Add(InheritOrDefault(SlotItem(second, 1), SmallYears()));
        prizes->Add(SmallYears());
        prizes->Add(SmallYears());
        prizes->Add(SmallPower(p));
        prizes->Add(MediumPower(p));
        prizes->Add(LargePower(p));

        srt::Checked(town);
        TownType* type = town->GetTownType();
        srt::Array<Item*>* items = BoardAlive(type) ? type->rewardItems : nullptr;
        // Null when the town type has no reward items; the checks after each draw then put in a
        // default prize.
        auto drawTownItem = [items]() -> Item* {
            if (items == nullptr || items->Length() == 0)
                return nullptr;
            return items->data()[KavelEngine::Random::RandomRangeInt(0, items->Length())];
        };
        Item* prize1 = nullptr;
        if (!practice && town->GetLevel() > 0)
        {
            prize1 = drawTownItem();
            // Counts from the seventh generation on, with a chance of 1 in 18. The heirloom
            // replaces the item just drawn, and earlier generations do not use up a random number.
            if (Generation() > 6 && KavelEngine::Random::RandomRangeInt(0, 18) == 1)
            {
                KavelEngine::Debug::Log(srt::StringNew(names::kPrizeHeirloomLog));
                prize1 = ItemDatabase::CreateEquipment(74);
            }
        }
        // Has to come before the second prize is made, because a town of level 1 or lower copies
        // this one. At level 0 both are thus small power; at level 1 both are the same drawn item.
        if (!BoardAlive(prize1))
            prize1 = SmallPower(p);
        Item* prize2 = nullptr;
        if (!practice)
        {
            if (town->GetLevel() > 1)
                prize2 = drawTownItem();
            else // a copy, so that two cards never share one item object
                prize2 = static_cast<Item*>(KavelEngine::Object::Instantiate(prize1).object());
        }
        // Covers the practice game, where nothing was drawn, and a town without reward items.
        if (!BoardAlive(prize2))
            prize2 = FourthStatOne();
        prizes->Add(prize1);
        prizes->Add(prize2);

        prizes->Add(PrizeForItem(SlotItem(first, 0), goldExcluded, first));
        prizes->Add(PrizeForItem(SlotItem(first, 1), goldExcluded, first));
        prizes->Add(PrizeForItem(SlotItem(second, 0), goldExcluded, second));
        prizes->Add(PrizeForItem(SlotItem(second, 1), goldExcluded, second));
        prizes->Add(LargeYears());
        prizes->Add(MediumYears());
        // Three prizes replace the three gold ones, so the total stays at 20 either way.
        if (goldExcluded || noGoldPrizes)
        {
            prizes->Add(SmallPower(p));
            prizes->Add(SmallYears());
            prizes->Add(SmallYears());
        }
        else
        {
            prizes->Add(MediumGold());
            prizes->Add(LargeGold());
            prizes->Add(SmallGold());
        }
    }

    const int32_t count = prizes->get_Count();
    for (int32_t j = 0; j < count; ++j)
    {
        // Prizes were added in a fixed order and are dealt by index, so this mixing is what hides
        // their places. Each position is swapped once with a random one, which may be itself.
        const int32_t k = KavelEngine::Random::RandomRangeInt(0, count);
        Item* held = prizes->get_Item(j);
        prizes->set_Item(j, prizes->get_Item(k));
        prizes->set_Item(k, held);
    }
    if (cards->Length() != count)
        KavelEngine::Debug::LogWarning(srt::StringNew(names::kPrizeCountWarning));
    // Cards beyond the prizes keep what they held and count for nothing.
    for (int32_t j = 0; j < cards->Length() && j < count; ++j)
    {
        ChestButton* card = cards->data()[j];
        if (!BoardAlive(card))
            continue;
        // The item goes in first, since the card is then asked what it holds. A card that is both
        // equipment and a big reward counts in both totals.
        card->SetItem(prizes->get_Item(j));
        if (card->IsEquipment())
            ++equipmentTotal;
        if (card->IsBigReward())
            ++valuablesTotal;
    }
    // Done after the totals are complete, so the labels show zero found out of the new totals.
    SetValuablesFound(0);
    SetEquipmentFound(0);

    int32_t peeks = 0;
    // Peeks add up over the equipment of both characters, also on the years-only board. Items 81
    // and 85 together give 14; two pieces of 81 give 20, which is cut to 18.
    for (Character* holder : {first, second})
    {
        for (int32_t slot = 0; BoardAlive(holder) && holder->GetEquipment() != nullptr &&
                               slot < holder->GetEquipment()->Length();
             ++slot)
        {
            Item* piece = SlotItem(holder, slot);
            if (!BoardAlive(piece))
                continue;
            switch (piece->id)
            {
            case 85:
                peeks += 4;
                break;
            case 81:
                peeks += 10;
                break;
            case 84:
            case 89:
            case 79:
                peeks += 1;
                break;
            default:
                break;
            }
        }
    }
    bonusPeeks = peeks < kMaxPicks ? peeks : kMaxPicks;
}

// ---- Peeks, picks and the end -------------------------------------------------------------------

void PrizeBoard::ShowBonusPeeks()
{
    // Needs a finished Setup, which works out bonusPeeks. The number is not used up here, so
    // another call would ask for as many peeks again.
    if (bonusPeeks <= 0 || cards == nullptr)
        return;
    auto* pool = kvapi::NewObject<srt::List<ChestButton*>>();
    pool->ctor();
    for (int32_t i = 0; i < cards->Length(); ++i)
        pool->Add(cards->data()[i]);
    for (int32_t n = 0; n < bonusPeeks && pool->get_Count() > 0; ++n)
    {
        const int32_t k = KavelEngine::Random::RandomRangeInt(0, pool->get_Count());
        ChestButton* card = pool->get_Item(k);
        // Taking the card out of the pool keeps one card from being peeked at twice. An entry that
        // is gone still costs a peek, and the loop stops early when the pool is empty.
        pool->RemoveAt(k);
        if (BoardAlive(card))
            card->RequestReveal();
    }
}

void PrizeBoard::OnCardPicked(ChestButton*)
{
    // The pick is spent at once, but the reveal stays open until OnCardRevealed. At zero picks the
    // cards are locked right away, while the last ones may still be turning.
    SetPicksLeft(picksLeft - 1);
    ++pendingReveals;
    if (picksLeft == 0 && cards != nullptr)
        for (int32_t i = 0; i < cards->Length(); ++i)
            if (ChestButton* card = cards->data()[i]; BoardAlive(card))
                card->SetInteractable(false);
}

void PrizeBoard::OnPeekRequested(ChestButton* card)
{
    // Raised before the routine starts, so OnPeekShown finds its turn already counted however soon
    // it comes.
    ++pendingReveals;
    (void)StartCoroutine(srt::Checked(card)->RevealRoutine());
}

void PrizeBoard::OnPeekShown(ChestButton*)
{
    --pendingReveals;
    // A peek may be the last turn to finish; the board must end then too.
    EndIfDone();
}

void PrizeBoard::OnCardRevealed(ChestButton* card)
{
    // Lowered even when the card is gone, since otherwise the board would wait for it. The found
    // counters are updated before the end is tested.
    --pendingReveals;
    if (BoardAlive(card))
    {
        if (card->IsEquipment())
            SetEquipmentFound(equipmentFound + 1);
        if (card->IsBigReward())
            SetValuablesFound(valuablesFound + 1);
    }
    SetValuablesFound(valuablesFound);
    SetEquipmentFound(equipmentFound);
    EndIfDone();
}

// Colours two objects found by name in the scene: half grey at the end, full white on reset. A
// missing object or one without a graphic is skipped.
void PrizeBoard::TintEndObjects(float shade)
{
    const KavelEngine::Color colour{shade, shade, shade, 1.0f};
    for (const char* name : {names::kPrizeLabels, names::kPrizeBoardTitle})
    {
        Ref<KavelEngine::GameObject> found = KavelEngine::GameObject::Find(srt::StringNew(name));
        if (found == nullptr)
            continue;
        if (Ref<KavelEngine::UI::Graphic> graphic = found->GetComponent<KavelEngine::UI::Graphic>())
            graphic->set_color(colour);
    }
}

void PrizeBoard::EndIfDone()
{
    // With the last pick and two peeks still turning, picksLeft is 0 and pendingReveals is 3, so
    // only the third callback gets past this line. The flag then blocks a second end until Setup
    // or ResetBoard clears it.
    if (picksLeft != 0 || pendingReveals != 0 || endStarted)
        return;
    endStarted = true;
    TintEndObjects(0.5f);
    pendingDeliveries = 0;
    if (cards == nullptr)
        return;
    for (int32_t i = 0; i < cards->Length(); ++i)
    {
        ChestButton* card = cards->data()[i];
        // Cards that were not opened stay where they are and are not counted as deliveries.
        if (!BoardAlive(card) || !card->IsOpened())
            continue;
        ++pendingDeliveries;
        // The target comes from outside through SetDeliveryTarget, so it has to be set before the
        // last reveal finishes.
        card->FlyTo(deliveryTarget);
    }
}

void PrizeBoard::OnPrizeDelivered(ChestButton* card)
{
    Item* item = BoardAlive(card) ? card->GetItem() : nullptr;
    // Special equipment is held back because the player collects it piece by piece in a routine;
    // other items are received on arrival.
    if (Equipment* piece = BoardAs<Equipment>(item); piece != nullptr && piece->IsSpecial())
        srt::Checked(specialQueue)->Enqueue(piece);
    else if (BoardAlive(item))
    {
        MainGameController* game = MainGameController::GetInstance();
        if (Character* player = BoardAlive(game) ? game->GetPlayerCharacter() : nullptr; BoardAlive(player))
            player->ReceiveItem(item);
    }
    // Counts down for a card without an item too, since otherwise the last delivery would not be
    // noticed and the panel would stay open. Waiting for the last card also means the queue is
    // complete when the routine starts.
    if (--pendingDeliveries == 0)
        (void)StartCoroutine(SpecialDeliveryRoutine());
}

srt::Enumerator PrizeBoard::SpecialDeliveryRoutine()
{
    // Game time stands still until the queue is empty. Any new way out of this routine has to
    // restore the scale first, or the game stays frozen.
    KavelEngine::Time::set_timeScale(0.0f);
    while (specialQueue != nullptr && specialQueue->get_Count() > 0)
    {
        // Taken out before the player is looked up, so the loop ends even without a player; the
        // piece is then dropped.
        Equipment* piece = specialQueue->Dequeue();
        MainGameController* game = MainGameController::GetInstance();
        auto* player = BoardAs<PlayerCharacter>(BoardAlive(game) ? game->GetPlayerCharacter() : nullptr);
        // Waits for the collection of this piece before the next one starts.
        if (BoardAlive(player))
            co_yield static_cast<srt::Object*>(player->StartCollect(piece));
    }
    KavelEngine::Time::set_timeScale(1.0f);
    if (BoardAlive(panel))
        panel->SetVisible(false);
}

void PrizeBoard::AutoPick()
{
    // While a routine is stored, another call does nothing, so two routines cannot spend the same
    // picks.
    if (autoPickRoutine != nullptr)
        return;
    autoPickRoutine = StartCoroutine(AutoPickSteps());
}

srt::Enumerator PrizeBoard::AutoPickSteps()
{
    auto* pool = kvapi::NewObject<srt::List<ChestButton*>>();
    pool->ctor();
    // Locks every card first, so the player's taps do not mix with the automatic picks.
    for (int32_t i = 0; cards != nullptr && i < cards->Length(); ++i)
        if (ChestButton* card = cards->data()[i]; BoardAlive(card))
            card->SetInteractable(false);
    for (int32_t i = 0; cards != nullptr && i < cards->Length(); ++i)
        if (ChestButton* card = cards->data()[i]; BoardAlive(card) && !card->IsOpened())
            pool->Add(card);
    for (;;)
    {
        // Picks are read afresh each round because OnCardPicked lowers them. Testing before the
        // wait means no delay follows the last pick, and the field is cleared so that AutoPick can
        // start again.
        if (picksLeft <= 0 || pool->get_Count() == 0)
        {
            autoPickRoutine = nullptr;
            co_return;
        }
        co_yield SecondsWait(kAutoPickSeconds);
        const int32_t k = KavelEngine::Random::RandomRangeInt(0, pool->get_Count());
        ChestButton* card = pool->get_Item(k);
        // A card leaves the pool before it is clicked, so it is not chosen again while it is still
        // opening.
        pool->RemoveAt(k);
        if (BoardAlive(card))
            card->Click();
    }
}

void PrizeBoard::ResetBoard()
{
    // Undoes the grey of EndIfDone; Setup clears endStarted as well but leaves the colour alone.
    // Picks, pending counts and the special queue are not touched here.
    TintEndObjects(1.0f);
    endStarted = false;
    for (int32_t i = 0; cards != nullptr && i < cards->Length(); ++i)
        if (ChestButton* card = cards->data()[i]; BoardAlive(card))
            card->ResetChest();
}

// ---- Registration -------------------------------------------------------------------------------

void PrizeBoard::RegisterClass(srt::ClassBuilder<PrizeBoard>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
    c.field<&PrizeBoard::cards>("cards", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::picksLabel>("picksLabel", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::valuablesLabel>("valuablesLabel", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::equipmentLabel>("equipmentLabel", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::picksLeft>("picksLeft", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::valuablesFound>("valuablesFound", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::valuablesTotal>("valuablesTotal", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::equipmentFound>("equipmentFound", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::equipmentTotal>("equipmentTotal", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::specialQueue>("specialQueue", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::deliveryTarget>("deliveryTarget", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::pendingReveals>("pendingReveals", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::pendingDeliveries>("pendingDeliveries", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::autoPickRoutine>("autoPickRoutine", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::bonusPeeks>("bonusPeeks", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::panel>("panel", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::noGoldPrizes>("noGoldPrizes", srt::Private | srt::NotSerialized);
    c.field<&PrizeBoard::endStarted>("endStarted", srt::Private | srt::NotSerialized);
    c.method<&PrizeBoard::Awake>("Awake", srt::Private);
    c.method<&PrizeBoard::Setup>("Setup");
    c.method<&PrizeBoard::SetPicksLeft>("SetPicksLeft");
    c.method<&PrizeBoard::GetPicksLeft>("GetPicksLeft");
    c.method<&PrizeBoard::SetValuablesFound>("SetValuablesFound");
    c.method<&PrizeBoard::GetValuablesFound>("GetValuablesFound");
    c.method<&PrizeBoard::SetEquipmentFound>("SetEquipmentFound");
    c.method<&PrizeBoard::GetEquipmentFound>("GetEquipmentFound");
    c.method<&PrizeBoard::GetPanel>("GetPanel");
    c.method<&PrizeBoard::SetPanel>("SetPanel");
    c.method<&PrizeBoard::GetDeliveryTarget>("GetDeliveryTarget");
    c.method<&PrizeBoard::SetDeliveryTarget>("SetDeliveryTarget");
    c.method<&PrizeBoard::GetNoGoldPrizes>("GetNoGoldPrizes");
    c.method<&PrizeBoard::SetNoGoldPrizes>("SetNoGoldPrizes");
    c.method<&PrizeBoard::ClearNoGoldPrizes>("ClearNoGoldPrizes");
    c.method<&PrizeBoard::ShowBonusPeeks>("ShowBonusPeeks");
    c.method<&PrizeBoard::AutoPick>("AutoPick");
    c.method<&PrizeBoard::ResetBoard>("ResetBoard");
    // These five names are the strings Awake passes to BoardHandler, and each method must keep its
    // single parameter for the lookup to find it.
    c.method<&PrizeBoard::OnCardPicked>("OnCardPicked");
    c.method<&PrizeBoard::OnCardRevealed>("OnCardRevealed");
    c.method<&PrizeBoard::OnPeekRequested>("OnPeekRequested");
    c.method<&PrizeBoard::OnPeekShown>("OnPeekShown");
    c.method<&PrizeBoard::OnPrizeDelivered>("OnPrizeDelivered");
    c.method<&PrizeBoard::SmallYears>("SmallYears");
    c.method<&PrizeBoard::MediumYears>("MediumYears");
    c.method<&PrizeBoard::LargeYears>("LargeYears");
    c.method<&PrizeBoard::SmallPower>("SmallPower");
    c.method<&PrizeBoard::MediumPower>("MediumPower");
    c.method<&PrizeBoard::LargePower>("LargePower");
    c.method<&PrizeBoard::FourthStatOne>("FourthStatOne");
    c.method<&PrizeBoard::FourthStatTwo>("FourthStatTwo");
    c.method<&PrizeBoard::SmallGold>("SmallGold");
    c.method<&PrizeBoard::MediumGold>("MediumGold");
    c.method<&PrizeBoard::LargeGold>("LargeGold");
    c.method<&PrizeBoard::InheritOrDefault>("InheritOrDefault");
    c.method<&PrizeBoard::PrizeForItem>("PrizeForItem");
    c.method<&PrizeBoard::RandomFillIn>("RandomFillIn");
    c.method<&PrizeBoard::SpecialDeliveryRoutine>("SpecialDeliveryRoutine", srt::Private);
    c.method<&PrizeBoard::AutoPickSteps>("AutoPickSteps", srt::Private);
}

void RegisterPrizeBoard(srt::ImageBuilder& image)
{
    image.add<PrizeBoard>("", "PrizeBoard");
    // The queue is created in Awake, the card list in ShowBonusPeeks and AutoPickSteps.
    image.add_generic<srt::Queue<Equipment*>>();
    image.add_generic<srt::List<ChestButton*>>();
}
} // namespace kvgame
