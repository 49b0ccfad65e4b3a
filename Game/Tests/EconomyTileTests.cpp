/*
 * Checks the tiles that trade, store or hand out goods: each is placed on a small map, woken by
 * NewTile and then driven through a visit, a save record or a change of year. Effects are read
 * back from shared recorders: Finishes() for turn ends, g_Feedback.routines for started routines,
 * PlayedClips() for sounds. Save tests set a tile's full record against the base record alone,
 * which leaves the tile's own bytes. Where a loop needs fresh counts it calls SetUp() again for
 * each case. GuideTest adds a camera, toasts and a goal for the guide's flight.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/HintManager.h"
#include "Game/Tests/GoalFakes.h"
#include "Game/Tests/PlayerMapFixture.h"
#include "Game/Tests/HudFakes.h"
#include "Game/World/MapCamera.h"
#include "Game/World/PlaceTiles.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/SpecialLocations.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/ScaleBounce.h"
#include "Platform/ScriptRuntime/Enumerator.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Core/YieldInstructions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using game_test::g_Characters;
using game_test::g_Engine;
using game_test::g_Feedback;
using kvgame::Character;
using kvgame::Equipment;
using kvgame::Item;
using kvgame::Loot;

namespace
{
// The market screen as far as the tiles see it: it records what it opened for.
struct MarketScreenProbe : kvgame::StagePanel
{
    KV_CLASS(MarketScreenProbe);
    void Show_impl(srt::Object* value) { subject = value; }
};
} // namespace

void MarketScreenProbe::RegisterClass(srt::ClassBuilder<MarketScreenProbe>& c)
{
    c.extends<kvgame::StagePanel>();
    c.virtual_method<&MarketScreenProbe::Show_impl>("Show");
}

namespace
{
// The guide's goal: it records the highlights played on it.
struct GoalProbe : kvgame::DeliveryTile
{
    KV_CLASS(GoalProbe);
    // Static, so one list serves every probe and outlives a test; GuideTest::SetUp clears it.
    static inline std::vector<std::string> s_Highlights;
    void Highlight_impl(srt::String* name, int32_t count, float seconds)
    {
        // An entry reads "name count seconds". to_string writes 1.5 as "1.500000" and the first
        // three characters keep "1.5", so this form suits times below ten seconds with one
        // decimal.
        s_Highlights.push_back(srt::StringToUTF8(name) + " " + std::to_string(count) + " " +
                               std::to_string(seconds).substr(0, 3));
    }
};
} // namespace

void GoalProbe::RegisterClass(srt::ClassBuilder<GoalProbe>& c)
{
    c.extends<kvgame::DeliveryTile>();
    c.virtual_method<&GoalProbe::Highlight_impl>("Highlight");
}

namespace
{
const srt::ImageRegistration kEconomyTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<MarketScreenProbe>("GameTest", "MarketScreenProbe");
        image.add<GoalProbe>("GameTest", "GoalProbe");
    },
};
// The count of 1 is for the table's entries, not for classes: the single entry adds both probes.
// SetUp asserts the flag before any tile is made.
const bool g_EconomyTestImage = (srt::DeclareImage("EconomyTileTests.dll", kEconomyTestImage, 1), true);

Loot* AsLoot(Item* item)
{
    // The type is checked before the cast, so null and items of another class both give null.
    // Callers that read the amount straight away rely on the item being Loot.
    return item != nullptr && srt::ObjectIsInstanceOf(item, srt::ClassOf<Loot>()) ? static_cast<Loot*>(item) : nullptr;
}

// A 10 x 10 map with the player at (5, 5) and a sound player; the tiles'
// turn ends are recorded.
class EconomyTileTest : public game_test::PlayerMapTest
{
protected:
    // Also called from inside test bodies, once per case, to start again with a new map, player
    // and recorders.
    void SetUp() override
    {
        ASSERT_TRUE(g_EconomyTestImage);
        PlayerMapTest::SetUp();
    }

    // A tile of class T at (x, y) woken with `components` on its object.
    template <class T> T* NewTile(int32_t x, int32_t y, int32_t kind, std::vector<srt::Object*> components = {})
    {
        T* tile = m_World.Put<T>(x, y, kind);
        srt::Object* exception = nullptr;
        srt::ObjectRunConstructor(tile, &exception);
        // The tile leads its own component list, so a lookup on its object can find the tile as
        // well as the parts given by the test.
        components.insert(components.begin(), tile);
        // The list has to be in place before Awake, since a tile may look for its partners, such
        // as a bank's countdown, while it wakes.
        g_Engine.components[tile] = components;
        // This recorder is what Finishes() counts, so a tile made without NewTile would end its
        // turns unseen.
        tile->AddTurnEndedHandler(game_test::TurnEndRecorder());
        tile->Awake();
        return tile;
    }
    // For tests that assign a tile's `sprites` by hand after NewTile. The owner links the sprites
    // back to the tile whose lock state they hold.
    kvgame::LocationSprites* NewSprites(kvgame::MapTile* owner)
    {
        auto* sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        sprites->owner = owner;
        return sprites;
    }
    // A manager holding the market screen as dialog 3.
    kvgame::DialogManager* NewDialogs()
    {
        auto* screen = game_test::NewAlive<MarketScreenProbe>();
        screen->id = kvgame::DialogId::Market;
        auto* children = srt::Array<kvapi::Ref<kvgame::StagePanel>>::New(1);
        children->data()[0] = screen;
        // The manager collects its panels from here when it wakes, so the screen must be listed,
        // with its id set, before Awake.
        g_Engine.children = children;
        auto* dialogs = game_test::NewGameObject<kvgame::DialogManager>();
        dialogs->Awake();
        dialogs->Start();
        // Tiles reach the dialogs through the controller; without this line a market would have no
        // manager to open its screen on.
        m_Controller->dialogManager = dialogs;
        return dialogs;
    }
    std::vector<uint8_t> Saved(kvgame::MapTile* tile)
    {
        // Save dispatches to the tile's own class, so these bytes hold the base record and
        // whatever the tile adds before or after it.
        return game_test::Written([&](srt::BinaryWriter* w) { tile->Save(w); });
    }
    std::vector<uint8_t> SavedBase(kvgame::MapTile* tile)
    {
        // The qualified call bypasses the override and writes the base record alone. Comparing it
        // with Saved shows where a tile puts its own bytes.
        return game_test::Written([&](srt::BinaryWriter* w) { tile->MapTile::Save_impl(w); });
    }
    // Loads `bytes` into the tile; the text of what it raised, or empty.
    std::string Load(kvgame::MapTile* tile, const std::vector<uint8_t>& bytes)
    {
        std::string raised;
        game_test::ReadFrom(bytes,
                            [&](srt::BinaryReader* r)
                            {
                                // Looked up on the object's real class by name and argument count,
                                // so the tile's own override is the one that runs.
                                const srt::Method* load =
                                    srt::ClassGetMethodByName(tile->klass, "Load", 2, srt::kLookupInstanceOnly);
                                int32_t version = kvgame::MapTile::kCurrentSaveVersion;
                                // The reader is an object and is passed as its own pointer, while
                                // the version is a plain integer and is passed by address.
                                void* args[] = {r, &version};
                                srt::Object* exception = nullptr;
                                srt::MethodInvoke(load, tile, args, &exception, false);
                                // Only the class name is kept, such as "IndexOutOfRangeException";
                                // the empty text means that the load ran through.
                                if (exception != nullptr)
                                    raised = exception->klass->name;
                            });
        return raised;
    }

};
} // namespace

// ---- Markets ------------------------------------------------------------------------------------

// The special market shows picture 2 whatever is drawn, and its third offer
// is a level above its first; each price is its offer's value in gold.
TEST_F(EconomyTileTest, TheSpecialOfferShowsPictureTwoAndOffersALevelUp)
{
    game_test::InstallItemPrototypes([](std::vector<Item*>& items)
                                     {
                                         // Value follows level, so that offers of different levels
                                         // get different prices: a level 1 prototype is worth 200
                                         // and a level 2 one 300.
                                         for (Item* item : items)
                                             item->value = 100 * (item->level + 1);
                                     });
    auto* market = NewTile<kvgame::SpecialOfferTile>(2, 2, 53);
    game_test::FakeSpritePart part;
    market->spriteRenderer = game_test::NewSpriteRenderer(part);
    // Three pictures are the fewest that make index 2 valid, the one the special market has to
    // show.
    market->offerSprites = srt::Array<KavelEngine::Sprite*>::New(3);
    for (int i = 0; i < 3; ++i)
        (*market->offerSprites)[i] = game_test::NewNamedSprite("offer" + std::to_string(i));
    // Set before Setup, which reads it when it chooses the picture, the offers and the
    // description.
    market->isSpecial = true;
    market->Setup();
    EXPECT_EQ(market->spriteNumber, 2);
    EXPECT_EQ(market->spriteRenderer->get_sprite().object(), (*market->offerSprites)[2]);
    ASSERT_EQ(market->GetOffers()->get_Count(), 3);
    ASSERT_EQ(market->GetPrices()->get_Count(), 3);
    Item* first = market->GetOffers()->get_Item(0);
    Item* third = market->GetOffers()->get_Item(2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(first->level, 1);
    EXPECT_EQ(third->level, first->level + 1);
    for (int32_t i = 0; i < 3; ++i)
    {
        Loot* price = AsLoot(market->GetPrices()->get_Item(i));
        ASSERT_NE(price, nullptr);
        // Kind 5 is gold, here and in the other tests of this fixture.
        EXPECT_EQ(price->id, 5);
        EXPECT_EQ(price->GetAmount(), market->GetOffers()->get_Item(i)->value);
    }
    EXPECT_EQ(srt::StringToUTF8(market->descriptionTerm), kvgame::SpecialOfferTile::kSpecialTerm);
}

// Three offers and three prices follow the base record as a count and the
// item records, twice; a market loads them back in order.
TEST_F(EconomyTileTest, AMarketRecordCarriesItsOffersAndPricesAfterTheBaseRecord)
{
    auto* market = NewTile<kvgame::MarketTile>(2, 2, 53);
    for (int32_t i = 0; i < 3; ++i)
    {
        // Ids 10 to 12 and amounts 100 to 102 all differ, so a record loaded in the wrong order
        // would show.
        market->GetOffers()->Add(game_test::NewEquipment(10 + i));
        market->GetPrices()->Add(game_test::NewLoot(5, 100 + i));
    }
    const std::vector<uint8_t> base = SavedBase(market);
    const std::vector<uint8_t> bytes = Saved(market);
    const auto record = [](Item* item)
    { return game_test::Written([&](srt::BinaryWriter* w) { kvgame::ItemDatabase::WriteItem(w, item); }).size(); };
    // One record is measured and multiplied by three, which holds because the three offers are
    // alike in kind; the same goes for the prices.
    const size_t offerRecords = 3 * record(market->GetOffers()->get_Item(0));
    const size_t priceRecords = 3 * record(market->GetPrices()->get_Item(0));
    // Each list costs one count byte plus its records, so the offers' count sits at base.size()
    // and the prices' count right after the last offer record.
    ASSERT_EQ(bytes.size(), base.size() + 1 + offerRecords + 1 + priceRecords);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + base.size()), base);
    EXPECT_EQ(bytes[base.size()], 3);
    EXPECT_EQ(bytes[base.size() + 1 + offerRecords], 3);

    // A second market at another place, with empty lists, so what is found in it afterwards came
    // from the bytes.
    auto* loaded = NewTile<kvgame::MarketTile>(3, 3, 53);
    EXPECT_EQ(Load(loaded, bytes), "");
    ASSERT_EQ(loaded->GetOffers()->get_Count(), 3);
    ASSERT_EQ(loaded->GetPrices()->get_Count(), 3);
    for (int32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(loaded->GetOffers()->get_Item(i)->id, 10 + i);
        EXPECT_EQ(AsLoot(loaded->GetPrices()->get_Item(i))->GetAmount(), 100 + i);
    }
}

// A picture number beyond the market's pictures fails the load with the
// index error, which the slot loader reports; one inside shows that picture.
TEST_F(EconomyTileTest, ASpecialOfferLoadOfAPictureBeyondItsPicturesFails)
{
    auto* market = NewTile<kvgame::SpecialOfferTile>(2, 2, 53);
    // With two pictures, index 1 is the last valid one and 4 lies past the end.
    market->offerSprites = srt::Array<KavelEngine::Sprite*>::New(2);
    (*market->offerSprites)[1] = game_test::NewNamedSprite("second");
    game_test::FakeSpritePart part;
    market->spriteRenderer = game_test::NewSpriteRenderer(part);
    for (int32_t number : {1, 4})
    {
        SCOPED_TRACE(number);
        market->spriteNumber = number;
        // The record is put together by hand, so that a picture number the tile would not choose
        // itself can be loaded: base record, two empty lists, then the number as one byte.
        std::vector<uint8_t> bytes = SavedBase(market);
        bytes.push_back(0); // no offers
        bytes.push_back(0); // no prices
        bytes.push_back(static_cast<uint8_t>(number));
        const std::string raised = Load(market, bytes);
        if (number == 1)
        {
            EXPECT_EQ(raised, "");
            EXPECT_EQ(market->spriteRenderer->get_sprite().object(), (*market->offerSprites)[1]);
        }
        else
            EXPECT_EQ(raised, "IndexOutOfRangeException");
    }
}

// The base action runs, then dialog 3 opens for the tile; the dialog's
// close unsubscribes the market.
TEST_F(EconomyTileTest, OpeningAMarketPlaysTheEntryAndOpensTheMarketScreenForTheTile)
{
    kvgame::DialogManager* dialogs = NewDialogs();
    auto* market = NewTile<kvgame::MarketTile>(2, 2, 53);
    market->Enter();
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{31}));
    ASSERT_NE(dialogs->GetCurrentDialog(), nullptr);
    EXPECT_EQ(dialogs->GetCurrentDialog()->GetSubject(), market);
    dialogs->SetOpen(false);
    // Null means that no handler is left at all. NewDialogs attaches no listener of its own, so
    // the market's was the one to go.
    EXPECT_EQ(dialogs->OpenChanged, nullptr);
}

// ---- The equipment buyer ------------------------------------------------------------------------

TEST_F(EconomyTileTest, TheBuyerPaysHalfTheValueAndTheSellBonusShareRoundingHalvesToEven)
{
    // The price is half the value plus the bonus share of the other half: 100 at 0.5 gives 50 + 25
    // = 75, and a bonus of 1 pays the full value. The small values land on halves: 3 gives 1.5 and
    // pays 2, 1 gives 0.5 and pays 0, 5 gives 2.5 and pays 2.
    const struct
    {
        int32_t value;
        float bonus;
        int32_t paid;
    } cases[] = {{100, 0.0f, 50}, {100, 0.5f, 75}, {100, 1.0f, 100}, {3, 0.0f, 2}, {1, 0.0f, 0}, {5, 0.0f, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(kvgame::EquipmentBuyerTile::SaleAmount(c.value, c.bonus), c.paid) << c.value << " " << c.bonus;
}

// Only the two lower slots are bought, each for gold with the piece as its
// price; the market screen then opens with those lists.
TEST_F(EconomyTileTest, TheBuyerOffersGoldForTheLowerSlotsOnly)
{
    const struct
    {
        bool slot2, slot3;
        std::vector<int32_t> bought;
    } cases[] = {{false, false, {}}, {false, true, {23}}, {true, true, {22, 23}}};
    for (const auto& c : cases)
    {
        SetUp();
        kvgame::DialogManager* dialogs = NewDialogs();
        auto* buyer = NewTile<kvgame::EquipmentBuyerTile>(2, 2, 54);
        // Slots 0 and 1 are filled in every case, so a buyer that looked at them would show ids 20
        // and 21 in the result.
        for (int32_t slot = 0; slot < 4; ++slot)
            if (slot < 2 || (slot == 2 && c.slot2) || (slot == 3 && c.slot3))
            {
                // The id carries the slot number, so 22 and 23 in `bought` say which slots were
                // taken. A value of 40 without a sell bonus pays 20.
                Equipment* piece = game_test::NewEquipment(20 + slot);
                piece->value = 40;
                m_Player->SetSlot(slot, piece);
            }
        buyer->Enter();
        std::vector<int32_t> bought;
        // The roles are turned round compared with a market: the player's piece is the price and
        // the gold is the offer. The two lists run in parallel, so index i in one belongs to index
        // i in the other.
        for (int32_t i = 0; i < buyer->GetPrices()->get_Count(); ++i)
        {
            bought.push_back(buyer->GetPrices()->get_Item(i)->id);
            EXPECT_EQ(AsLoot(buyer->GetOffers()->get_Item(i))->GetAmount(), 20);
        }
        EXPECT_EQ(bought, c.bought);
        EXPECT_EQ(buyer->GetOffers()->get_Count(), buyer->GetPrices()->get_Count());
        // Checked in every case, also the first: with nothing to buy, the screen still opens over
        // empty lists.
        ASSERT_NE(dialogs->GetCurrentDialog(), nullptr);
        EXPECT_EQ(dialogs->GetCurrentDialog()->GetSubject(), buyer);
    }
}

// ---- Gates --------------------------------------------------------------------------------------

TEST_F(EconomyTileTest, APowerGateUnlocksAtExactlyItsRequiredPower)
{
    // One below the requirement and exactly on it, which tells "at least" from "more than".
    for (int32_t power : {29, 30})
    {
        SetUp();
        auto* gate = NewTile<kvgame::PowerGateTile>(1, 1, 40);
        gate->sprites = NewSprites(gate);
        gate->requiredPower = 30;
        m_Player->power = power;
        EXPECT_TRUE(gate->IsNotable());
        gate->Interact();
        EXPECT_EQ(gate->IsUnlocked(), power >= 30) << power;
        // The turn ends once whether the gate opened or not; a refused player must not leave the
        // turn hanging.
        EXPECT_EQ(Finishes(), 1u);
    }
}

// The pass (equipment 51) lets a weak player in without the bounce.
TEST_F(EconomyTileTest, ASkinnedLocationOpensToPowerOrToThePassWithoutTheBounce)
{
    // The three ways a visit can go: too weak without the pass, too weak with it, and strong
    // enough without it. The last is the one that bounces.
    const struct
    {
        int32_t power;
        bool pass, unlocked, bounced;
    } cases[] = {{10, false, false, false}, {10, true, true, false}, {30, false, true, true}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* bounce = game_test::NewGameObject<kvgame::ScaleBounce>();
        auto* place = NewTile<kvgame::SkinnedLocationTile>(1, 1, 41, {bounce});
        place->sprites = NewSprites(place);
        place->requiredPower = 30;
        m_Player->power = c.power;
        if (c.pass)
            m_Player->SetSlot(2, game_test::NewEquipment(51));
        // The bounce shows as a newly started routine, so the count is taken just before the visit
        // and compared after it.
        const size_t before = g_Feedback.routines.size();
        place->Interact();
        EXPECT_EQ(place->IsUnlocked(), c.unlocked) << c.power << c.pass;
        EXPECT_EQ(g_Feedback.routines.size() > before, c.bounced) << c.power << c.pass;
        EXPECT_EQ(Finishes(), 1u);
    }
}

TEST_F(EconomyTileTest, AnEquipmentGateAdmitsTheKeyHolderAndHandsOverItsReward)
{
    auto* gate = NewTile<kvgame::EquipmentGateTile>(1, 1, 42);
    gate->sprites = NewSprites(gate);
    // Unlocked by hand first, so the IsLocked check below proves that the reveal locked the gate
    // again.
    gate->sprites->unlocked = true;
    gate->OnRevealed();
    EXPECT_TRUE(gate->IsLocked());
    EXPECT_NE(gate->GetRewardItem(), nullptr);
    // Refused without the key and admitted with it: the key in slot 2 is the sole change between
    // the two checks.
    EXPECT_FALSE(gate->CanBeEnteredBy(m_Player));
    m_Player->SetSlot(2, game_test::NewEquipment(kvgame::EquipmentGateTile::kKeyId));
    EXPECT_TRUE(gate->CanBeEnteredBy(m_Player));
    // The reward made by the reveal is replaced with 40 gold, so the gain checked below is a known
    // number.
    gate->SetRewardItem(game_test::NewLoot(5, 40));
    const int32_t gold = m_Player->GetGold();
    // Run plays the routine to its end and returns its waits as text: one wait of 0.3 here.
    EXPECT_EQ(Run(gate->VisitRoutine().object()), (std::vector<std::string>{"0.3"}));
    EXPECT_TRUE(gate->IsUnlocked());
    EXPECT_EQ(m_Player->GetGold(), gold + 40);
    EXPECT_EQ(game_test::PlayedClips(), (std::vector<int>{6}));
    EXPECT_EQ(Finishes(), 1u);
}

// ---- Caches and counters ------------------------------------------------------------------------

// The equipment id byte comes before the base record and comes back as the
// only piece of a type-3 pack.
TEST_F(EconomyTileTest, ACacheWritesItsPieceBeforeTheBaseRecordAndLoadsItIntoAPack)
{
    auto* holder = game_test::NewGameObject<kvgame::YearCountdown>();
    auto* cache = NewTile<kvgame::CacheTile>(1, 1, 43, {holder});
    // The piece goes to the YearCountdown among the tile's components, which is also where the
    // load below has to put it.
    cache->Hold(game_test::NewEquipment(17));
    const std::vector<uint8_t> bytes = Saved(cache);
    const std::vector<uint8_t> base = SavedBase(cache);
    // A market adds its data after the base record, a cache puts one byte in front. Load must
    // therefore take that byte before it hands the reader to the base, or every later field would
    // shift by one.
    ASSERT_EQ(bytes.size(), base.size() + 1);
    EXPECT_EQ(bytes[0], 17);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 1, bytes.end()), base);

    // A holder of its own starts without the piece, so the item found in it was made by the load.
    auto* otherHolder = game_test::NewGameObject<kvgame::YearCountdown>();
    auto* loaded = NewTile<kvgame::CacheTile>(2, 2, 43, {otherHolder});
    EXPECT_EQ(Load(loaded, bytes), "");
    Item* held = otherHolder->GetItem();
    // The class is checked before the cast below, since GetItem returns a plain Item. The piece
    // was held bare but comes back inside a pack.
    ASSERT_TRUE(held != nullptr && srt::ObjectIsInstanceOf(held, srt::ClassOf<kvgame::LootPack>()));
    auto* pack = static_cast<kvgame::LootPack*>(held);
    EXPECT_EQ(pack->id, 3);
    ASSERT_EQ(pack->GetContents()->get_Count(), 1);
    EXPECT_EQ(pack->GetContents()->get_Item(0)->id, 17);
}

TEST_F(EconomyTileTest, ACounterTileDescribesItselfWithItsCountersNumber)
{
    auto* counter = game_test::NewGameObject<kvgame::TileCounter>();
    counter->number = 7;
    auto* tile = NewTile<kvgame::CounterTile>(1, 1, 44, {counter});
    srt::Array<srt::String*>* args = tile->GetDescriptionArgs();
    // The argument fills one placeholder in the description text and is the number as plain text.
    ASSERT_EQ(args->Length(), 1);
    EXPECT_EQ(srt::StringToUTF8((*args)[0]), "7");
}

// ---- Item links ---------------------------------------------------------------------------------

// With the defaults the piece is 25 and a town (52) takes it off the link;
// dropped on another tile it comes back to its own tile.
TEST_F(EconomyTileTest, AnItemLinkDropsItsPieceInATownAndPullsItBackFromElsewhere)
{
    auto* link = NewTile<kvgame::ItemLinkTile>(1, 1, 25);
    EXPECT_EQ(link->itemId, 25);
    EXPECT_EQ(link->linkValue, 52);
    // With no piece yet, RefreshItem makes one and lays it on the tile as a pickup.
    link->RefreshItem();
    Equipment* piece = link->GetLinkedItem();
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->id, 25);
    EXPECT_EQ(kvgame::ItemLinkTile::TileOf(piece), link);

    game_test::RecordingTile* field = m_World.Tile(3, 3);
    // The piece is taken off the link first, as a player picking it up would do, and then dropped
    // elsewhere. The field is of another kind than linkValue, so the drop sends the piece home and
    // the field's own list stays empty.
    link->RemoveItem(piece);
    field->DropItem(piece);
    EXPECT_EQ(kvgame::ItemLinkTile::TileOf(piece), link);
    EXPECT_EQ(field->GetPickups()->get_Count(), 0);

    // The kind, 52, equals the link's linkValue; that match is what lets the piece stay here and
    // ends the link.
    auto* town = m_World.Put<game_test::RecordingTile>(4, 4, 52);
    link->RemoveItem(piece);
    town->DropItem(piece);
    EXPECT_EQ(link->GetLinkedItem(), nullptr);
    EXPECT_EQ(kvgame::ItemLinkTile::TileOf(piece), town);
}

// A pickup of the piece found on the tile's own list becomes its pickup.
TEST_F(EconomyTileTest, AnItemLinkAdoptsAPickupOfItsPieceOnItsOwnTile)
{
    auto* link = NewTile<kvgame::ItemLinkTile>(1, 1, 25);
    link->RefreshItem();
    Equipment* piece = link->GetLinkedItem();
    kvgame::ItemPickup* first = link->GetPickup();
    // Just the link's own reference is cleared; the pickup still lies in the tile's list.
    // RefreshItem has to find it there, as a second pickup would duplicate the piece and raise the
    // count to 2.
    link->pickup = nullptr;
    link->RefreshItem();
    EXPECT_EQ(link->GetPickup(), first);
    EXPECT_EQ(link->GetPickups()->get_Count(), 1);
    EXPECT_EQ(link->GetLinkedItem(), piece);
}

// The second pass names where the piece is: a tile's position and pickup
// index, or the player's slot; a load links the piece found there.
TEST_F(EconomyTileTest, AnItemLinksSecondPassNamesThePiecesPlace)
{
    auto* link = NewTile<kvgame::ItemLinkTile>(1, 1, 25);
    link->RefreshItem();
    Equipment* piece = link->GetLinkedItem();
    // The base part of the second pass is written alone, so that the link's own bytes can be found
    // behind it.
    const std::vector<uint8_t> base =
        game_test::Written([&](srt::BinaryWriter* w) { link->MapTile::SaveLinks_impl(w); });
    const std::vector<uint8_t> onTile = game_test::Written([&](srt::BinaryWriter* w) { link->SaveLinks(w); });
    // For a piece on a tile the link adds eleven bytes: two leading bytes, eight for the position
    // and one for the pickup index. The second leading byte is 1 for a tile and 0 for the player.
    ASSERT_EQ(onTile.size(), base.size() + 2 + 8 + 1);
    EXPECT_EQ(onTile[base.size()], 1);
    EXPECT_EQ(onTile[base.size() + 1], 1);
    EXPECT_EQ(onTile.back(), 0);

    link->RemoveItem(piece);
    m_Player->SetSlot(3, piece);
    // Measured again, because the base part may have changed now that the piece has left the tile.
    const std::vector<uint8_t> bare =
        game_test::Written([&](srt::BinaryWriter* w) { link->MapTile::SaveLinks_impl(w); });
    const std::vector<uint8_t> carried = game_test::Written([&](srt::BinaryWriter* w) { link->SaveLinks(w); });
    // For a carried piece three bytes are enough: the two leading ones and the slot, 3 here.
    ASSERT_EQ(carried.size(), bare.size() + 3);
    EXPECT_EQ(carried[bare.size() + 1], 0);
    EXPECT_EQ(carried.back(), 3);

    auto* loaded = NewTile<kvgame::ItemLinkTile>(2, 2, 25);
    game_test::ReadFrom(carried, [&](srt::BinaryReader* r) { loaded->LoadLinks(r, kvgame::MapTile::kCurrentSaveVersion); });
    // The same object, not a copy: the load follows the slot number to the player and links what
    // it finds there, so the player's slots must be filled before this pass runs.
    EXPECT_EQ(loaded->GetLinkedItem(), piece);
}

// ---- Banks --------------------------------------------------------------------------------------

TEST_F(EconomyTileTest, ABankTakesUpToAThousandAUseAndTheGoldLeavesBeforeAnyAnimation)
{
    // A use moves the smaller of the player's gold and 1000: 250 goes in whole, while 5000 gives
    // 1000, then 2000, and leaves 3000. With no gold the balance stays 0 and no sound plays.
    const struct
    {
        int32_t gold;
        std::vector<int32_t> balances; // after each use
        int32_t left;
    } cases[] = {{250, {250}, 0}, {5000, {1000, 2000}, 3000}, {0, {0}, 0}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* countdown = game_test::NewGameObject<kvgame::LootCountdown>();
        // The kind is set before the bank wakes with this countdown, so the balance counts as gold
        // from the start.
        countdown->lootKind = 5;
        auto* bank = NewTile<kvgame::BankTile>(5, 4, 45, {countdown});
        m_Player->gold = c.gold;
        for (int32_t expected : c.balances)
        {
            auto* steps = bank->DepositRoutine().object();
            // Each use takes a new routine and runs it just to its first pause. The gold has
            // already moved by then, so a visit cut short in its animation neither loses nor
            // doubles it.
            steps->MoveNext();
            EXPECT_EQ(countdown->GetAmount(), expected) << c.gold;
        }
        EXPECT_EQ(m_Player->GetGold(), c.left) << c.gold;
        // The constructor repeats clip 14 once per use, or gives an empty list for the player
        // without gold.
        EXPECT_EQ(game_test::PlayedClips(), std::vector<int>(c.gold > 0 ? c.balances.size() : 0, 14));
    }
}

TEST_F(EconomyTileTest, ASecondDepositDuringTheFirstDoesNothing)
{
    auto* countdown = game_test::NewGameObject<kvgame::LootCountdown>();
    countdown->lootKind = 5;
    auto* bank = NewTile<kvgame::BankTile>(5, 4, 45, {countdown});
    m_Player->gold = 3000;
    bank->Deposit();
    // The count after the first deposit is the mark: the refused second call must not add to it.
    const size_t started = g_Feedback.routines.size();
    bank->Deposit();
    EXPECT_EQ(g_Feedback.routines.size(), started);
    // Played to the end, the first deposit clears depositRoutine, which is what lets the third
    // call start one more. The balance of 1000 shows that the second call moved nothing.
    game_test::SettleRoutines();
    EXPECT_EQ(countdown->GetAmount(), 1000);
    EXPECT_EQ(bank->depositRoutine, nullptr);
    bank->Deposit();
    EXPECT_EQ(g_Feedback.routines.size(), started + 1);
}

// Interest rounds halves to even; a taken pickup empties the bank.
TEST_F(EconomyTileTest, ABankPaysItsInterestEachYearAndEmptiesWhenItsPickupIsTaken)
{
    // The rate is two per cent: 125 earns 2.5, rounded to 2, and 175 earns 3.5, rounded to 4. An
    // empty bank stays empty and 1000 earns an exact 20.
    const struct
    {
        int32_t balance, after;
    } cases[] = {{125, 127}, {175, 179}, {0, 0}, {1000, 1020}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* countdown = game_test::NewGameObject<kvgame::LootCountdown>();
        countdown->lootKind = 5;
        countdown->lootAmount = c.balance;
        auto* bank = NewTile<kvgame::BankTile>(5, 4, 45, {countdown});
        // The interest is paid by the handler for the year's change, so setting the year is all
        // that is needed.
        m_Controller->SetYear(31);
        EXPECT_EQ(countdown->GetAmount(), c.after) << c.balance;
        bank->OnItemTaken();
        EXPECT_EQ(countdown->GetAmount(), 0);
        // Takes the bank off the year's event before the next case begins.
        bank->OnDestroy();
    }
}

// A destroyed bank is no longer reached by the year's change.
TEST_F(EconomyTileTest, ADestroyedBankLeavesTheYearsEvent)
{
    auto* countdown = game_test::NewGameObject<kvgame::LootCountdown>();
    countdown->lootKind = 5;
    countdown->lootAmount = 500;
    auto* bank = NewTile<kvgame::BankTile>(5, 4, 45, {countdown});
    bank->OnDestroy();
    m_Controller->SetYear(31);
    // A bank that still heard the change would show 510 here.
    EXPECT_EQ(countdown->GetAmount(), 500);
}

TEST_F(EconomyTileTest, TheBanksLabelCarriesTheNextDepositAndItsDescriptionTheRateAndBalance)
{
    game_test::UseTerms({{"Tiles/Bank", "Deposit {0}"}});
    auto* countdown = game_test::NewGameObject<kvgame::LootCountdown>();
    countdown->lootKind = 5;
    countdown->lootAmount = 300;
    auto* bank = NewTile<kvgame::BankTile>(5, 4, 45, {countdown});
    bank->categoryTerm = srt::StringNew("Tiles/Bank");
    // The label shows what the next use would move, not what the player owns: 42 stays 42, while
    // 4200 is held to the limit of 1000.
    for (const auto& [gold, shown] : std::vector<std::pair<int32_t, std::string>>{{42, "42"}, {4200, "1000"}})
    {
        m_Player->gold = gold;
        EXPECT_EQ(srt::StringToUTF8(bank->GetCategoryName()), "Deposit " + shown);
    }
    srt::Array<srt::String*>* args = bank->GetDescriptionArgs();
    ASSERT_EQ(args->Length(), 2);
    // The rate comes first, as a percentage with one decimal, then the balance; the order has to
    // match the placeholders in the description text.
    EXPECT_EQ(srt::StringToUTF8((*args)[0]), "2.0");
    EXPECT_EQ(srt::StringToUTF8((*args)[1]), "300");
    bank->OnDestroy();
}

// ---- The secret location ------------------------------------------------------------------------

TEST_F(EconomyTileTest, TheSecretLocationShowsAtTheYearAfterTheScoreReachesTenThousand)
{
    // The first two cases sit on both sides of the limit. The other two have the score but stay
    // hidden: one location was unlocked earlier, and one map has not started.
    const struct
    {
        int32_t score;
        bool unlocked, started, shows;
    } cases[] = {{9999, false, true, false}, {10000, false, true, true}, {20000, true, true, false},
                 {10000, false, false, false}};
    for (const auto& c : cases)
    {
        SetUp();
        auto* secret = NewTile<kvgame::SecretLocation>(1, 1, 46);
        game_test::FakeSpritePart part;
        secret->spriteRenderer = game_test::NewSpriteRenderer(part);
        secret->sprites = NewSprites(secret);
        secret->Setup();
        EXPECT_TRUE(secret->IsHidden());
        EXPECT_FALSE(secret->IsLocked()); // hidden: not counted as locked
        // Setup has already run, so the lock state and the hidden flag are set again here to give
        // each case its own starting point.
        secret->sprites->unlocked = c.unlocked;
        secret->SetHidden(true);
        m_World.map->started = c.started;
        m_Player->score = c.score;
        // The score alone changes nothing; the location looks at it when the year changes, so
        // every condition must be in place before this line.
        m_Controller->SetYear(31);
        EXPECT_EQ(secret->IsHidden(), !c.shows) << c.score;
        if (c.shows)
            EXPECT_TRUE(secret->IsLocked());
        // The reward exists in every case, shown or not, since Setup makes it.
        Loot* reward = AsLoot(secret->GetRewardItem());
        ASSERT_NE(reward, nullptr);
        EXPECT_EQ(reward->id, 5);
        EXPECT_EQ(reward->GetAmount(), 10000);
        secret->OnDestroy();
    }
}

// Outside the round's start the turn pays only a player standing on it.
TEST_F(EconomyTileTest, TheSecretLocationPaysOnlyThePlayerStandingOnIt)
{
    for (bool standing : {false, true})
    {
        SetUp();
        auto* secret = NewTile<kvgame::SecretLocation>(1, 1, 46);
        secret->sprites = NewSprites(secret);
        // Setup is not called in this test, so the reward that the visit pays has to be made by
        // hand.
        secret->CreateReward();
        // A phase other than the 1 of the hint test below, so Interact takes the visiting branch.
        m_Controller->phase = 2;
        if (standing)
            secret->AddOccupant(m_Player, true, false);
        const int32_t gold = m_Player->GetGold();
        secret->Interact();
        if (!standing)
        {
            // With nobody on the tile the turn ends inside Interact itself, with no routine to
            // wait for.
            EXPECT_EQ(Finishes(), 1u);
            EXPECT_TRUE(g_Feedback.routines.empty());
            continue;
        }
        ASSERT_FALSE(g_Feedback.routines.empty());
        // The visit is the routine started last; it pays, unlocks and then ends the turn.
        Run(g_Feedback.routines.back());
        EXPECT_TRUE(secret->IsUnlocked());
        EXPECT_EQ(m_Player->GetGold(), gold + 10000);
        EXPECT_EQ(Finishes(), 1u);
        secret->OnDestroy();
    }
}

// Its queued turn at the round's start shows hint 10 and ends when the hint closes.
TEST_F(EconomyTileTest, TheSecretLocationsQueuedTurnShowsItsHint)
{
    auto* hints = game_test::NewGameObject<kvgame::HintManager>();
    m_Controller->hintManager = hints;
    auto* secret = NewTile<kvgame::SecretLocation>(1, 1, 46);
    secret->sprites = NewSprites(secret);
    m_Controller->phase = 1;
    secret->Interact();
    // The turn stays open while the hint is shown, so the game waits for the player to close it.
    EXPECT_EQ(Finishes(), 0u);
    hints->RaiseClosed();
    EXPECT_EQ(Finishes(), 1u);
    // A second closing must not end another turn: the location has to drop its handler at the
    // first one, or later hints would count as its own.
    hints->RaiseClosed();
    EXPECT_EQ(Finishes(), 1u);
    secret->OnDestroy();
}

TEST_F(EconomyTileTest, TheSecretLocationsHiddenStateSurvivesASave)
{
    for (bool hidden : {true, false})
    {
        auto* secret = NewTile<kvgame::SecretLocation>(1, 1, 46);
        game_test::FakeSpritePart part;
        secret->spriteRenderer = game_test::NewSpriteRenderer(part);
        secret->sprites = NewSprites(secret);
        secret->SetHidden(hidden);
        const std::vector<uint8_t> bytes = Saved(secret);
        auto* loaded = NewTile<kvgame::SecretLocation>(2, 2, 46);
        game_test::FakeSpritePart other;
        loaded->spriteRenderer = game_test::NewSpriteRenderer(other);
        loaded->sprites = NewSprites(loaded);
        // Set to the opposite of the saved state, so a load that ignored the flag would fail for
        // both values.
        loaded->SetHidden(!hidden);
        EXPECT_EQ(Load(loaded, bytes), "");
        EXPECT_EQ(loaded->IsHidden(), hidden);
        secret->OnDestroy();
        loaded->OnDestroy();
    }
}

// ---- The treasure -------------------------------------------------------------------------------

TEST_F(EconomyTileTest, ATreasureRollsAtEachRevealAndHandsItsRewardToTheVisitor)
{
    auto* treasure = NewTile<kvgame::TreasureLocation>(1, 1, 47);
    treasure->sprites = NewSprites(treasure);
    // Unlocked beforehand, so the IsLocked check after the reveals shows that revealing locks the
    // treasure again.
    treasure->sprites->unlocked = true;
    // The draws are fixed and equal, so both reveals roll alike; the rewards must still be two
    // separate objects, which the pointer comparison below checks.
    g_Engine.values = {0.9f, 0.9f, 0.9f, 0.9f};
    treasure->OnRevealed();
    Item* first = treasure->GetRewardItem();
    treasure->OnRevealed();
    EXPECT_TRUE(treasure->IsLocked());
    EXPECT_NE(treasure->GetRewardItem(), nullptr);
    EXPECT_NE(treasure->GetRewardItem(), first);

    // Replaces the rolled reward, so that the gain and the animation depend on a known item.
    treasure->SetRewardItem(game_test::NewLoot(5, 33));
    const int32_t gold = m_Player->GetGold();
    Run(treasure->VisitRoutine().object());
    EXPECT_TRUE(treasure->IsUnlocked());
    EXPECT_EQ(m_Player->GetGold(), gold + 33);
    EXPECT_EQ(g_Characters.animatorCalls, (std::vector<std::string>{"trigger act"}));
    EXPECT_EQ(Finishes(), 1u);

    // Locked again for a second visit where the reward differs: loot of kind 0 leaves the gold as
    // it was and triggers no animation, yet the visit still unlocks the treasure and ends the
    // turn.
    treasure->sprites->unlocked = false;
    g_Characters.animatorCalls.clear();
    treasure->SetRewardItem(game_test::NewLoot(0, 10));
    Run(treasure->VisitRoutine().object());
    EXPECT_TRUE(treasure->IsUnlocked());
    EXPECT_TRUE(g_Characters.animatorCalls.empty());
    EXPECT_EQ(m_Player->GetGold(), gold + 33);
    // Finishes() adds up over both visits, one each.
    EXPECT_EQ(Finishes(), 2u);
}

// The flag and the lock state come back, with the skin's treasure pictures.
TEST_F(EconomyTileTest, ATreasureKeepsItsFlagAndLockStateWithTheTreasurePictures)
{
    auto* skin = game_test::NewGameObject<kvgame::TownSkin>();
    skin->treasureLockedSprites = srt::Array<KavelEngine::Sprite*>::New(1);
    skin->treasureUnlockedSprites = srt::Array<KavelEngine::Sprite*>::New(1);
    (*skin->treasureLockedSprites)[0] = game_test::NewNamedSprite("treasure closed");
    (*skin->treasureUnlockedSprites)[0] = game_test::NewNamedSprite("treasure open");
    // The skin must be on the map before the load, which takes the treasure pictures from it.
    m_World.map->townSkin = skin;
    auto* saved = game_test::NewGameObject<kvgame::LocationSprites>();
    // The sprites are passed as a component here, not assigned afterwards, so the tile finds them
    // itself; their owner can be set only once the tile exists.
    auto* treasure = NewTile<kvgame::TreasureLocation>(1, 1, 47, {saved});
    saved->owner = treasure;
    saved->unlocked = true;
    treasure->SetFlag(true);
    const std::vector<uint8_t> bytes = Saved(treasure);
    auto* shown = game_test::NewGameObject<kvgame::LocationSprites>();
    auto* loaded = NewTile<kvgame::TreasureLocation>(2, 2, 47, {shown});
    shown->owner = loaded;
    game_test::FakeSpritePart part;
    loaded->spriteRenderer = game_test::NewSpriteRenderer(part);
    EXPECT_EQ(Load(loaded, bytes), "");
    EXPECT_TRUE(loaded->GetFlag());
    EXPECT_TRUE(loaded->IsUnlocked());
    // The very array of the skin, not a copy. It holds one picture, so index 0 is the sole choice
    // for the picture shown.
    EXPECT_EQ(loaded->sprites->unlockedSprites, skin->treasureUnlockedSprites);
    EXPECT_EQ(loaded->spriteRenderer->get_sprite().object(), (*skin->treasureUnlockedSprites)[0]);
}

// ---- The guide ----------------------------------------------------------------------------------

// Awake turns the link into the guide's; while its piece lies on a tile (or
// is carried and bound) a visit finishes at once.
TEST_F(EconomyTileTest, AGuideVisitFinishesAtOnceWhileItsPieceIsBound)
{
    // Made as kind 48, but its link values must be the guide's 28 and 36, not the plain link's
    // defaults of 25 and 52.
    auto* guide = NewTile<kvgame::GuideItemTile>(5, 5, 48);
    EXPECT_EQ(guide->itemId, 28);
    EXPECT_EQ(guide->linkValue, 36);
    guide->AddOccupant(m_Player, false, false);
    guide->Interact();
    EXPECT_EQ(Finishes(), 1u); // no piece yet
    guide->RefreshItem();
    ASSERT_NE(guide->GetLinkedItem(), nullptr);
    EXPECT_EQ(guide->GetLinkedItem()->id, 28);
    guide->Interact();
    EXPECT_EQ(Finishes(), 2u); // the piece lies on the tile
    // The flight to the goal would be a started routine, so an empty list shows that neither visit
    // began one.
    EXPECT_TRUE(g_Feedback.routines.empty());
}

namespace
{
// The guide's world: a map camera at rest and a goal on the player's map,
// which the current world holds.
class GuideTest : public EconomyTileTest
{
protected:
    void SetUp() override
    {
        // The tile and HUD engines are started before the base set-up, which already makes objects
        // that may need them.
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartHudTestEngine());
        EconomyTileTest::SetUp();
        m_Camera = game_test::NewGameObject<kvgame::MapCamera>();
        m_Camera->ctor();
        auto* camera = game_test::NewAlive<KavelEngine::Camera>();
        game_test::NewObjectWith({m_Camera, camera});
        m_Place.position = KavelEngine::Vector3{3.0f, 4.0f, -50.0f};
        // The transform is stored under the camera's game object, so moving m_Place moves the
        // camera that MapCamera sees.
        g_Engine.transforms[kvapi::ToBinding(m_Camera->get_gameObject().object())] = game_test::NewTransform(m_Place);
        // Position and size are given before Awake, so the camera wakes with a view it can take as
        // its own.
        game_test::g_Hud.orthographicSize = 4.0f;
        m_Camera->Awake();
        m_Camera->SetPanelOffset(false);
        m_Controller->mapCamera = m_Camera;
        auto* world = game_test::NewGameObject<kvgame::WorldMapManager>();
        world->maps = srt::Array<kvgame::WorldMap*>::New(1);
        (*world->maps)[0] = m_World.map;
        m_Controller->currentWorld = world;
        m_Toasts = game_test::InstallToastPanel();
        m_Controller->toastPanel = m_Toasts;
        // Kind 36 is the guide's linkValue, which makes this tile its goal.
        m_Goal = m_World.Put<GoalProbe>(8, 2, 36);
        GoalProbe::s_Highlights.clear();
    }
    // The camera reaches what it was sent to.
    void Arrive()
    {
        // Nothing moves the camera by itself in a test. Position and size both have to match what
        // was asked for, as the sequence waits for the camera before it goes on.
        m_Place.position = m_Camera->target;
        game_test::g_Hud.orthographicSize = m_Camera->GetZoom();
    }

    kvgame::MapCamera* m_Camera = nullptr;
    game_test::FakeTransform m_Place;
    kvgame::ToastPanel* m_Toasts = nullptr;
    GoalProbe* m_Goal = nullptr;
};
} // namespace

// The guide zooms out as far as the camera goes, then in to 2.3 on the goal,
// announces, highlights and reveals it, waits two seconds and goes back to
// the view it saved.
TEST_F(GuideTest, TheGuideFliesToItsGoalAndBackToTheViewItSaved)
{
    game_test::UseTerms({{kvgame::GuideItemTile::kTitleTerm, "Found"}, {kvgame::GuideItemTile::kTextTerm, "Look"}});
    auto* guide = NewTile<kvgame::GuideItemTile>(5, 5, 48);
    // Read before the first step, because that step already changes the zoom.
    const KavelEngine::Vector2 savedGoal = m_Camera->GetGoalPosition();
    const float savedZoom = m_Camera->GetZoom();
    auto* steps = guide->GuideSequence().object();
    ASSERT_TRUE(steps->MoveNext());
    // A null step means a wait for the next frame, the way the sequence watches for the camera's
    // arrival.
    EXPECT_EQ(steps->get_Current(), nullptr);
    EXPECT_FLOAT_EQ(m_Camera->GetZoom(), m_Camera->maxZoom);
    Arrive();
    ASSERT_TRUE(steps->MoveNext());
    EXPECT_FLOAT_EQ(m_Camera->GetZoom(), 2.3f);
    // Nothing may be played on the goal while the camera is still on its way there.
    EXPECT_TRUE(GoalProbe::s_Highlights.empty());
    Arrive();
    // Setting up the map may have revealed tiles already, so the count is compared with its value
    // just before the step.
    const int32_t reveals = m_World.map->tileReveals;
    ASSERT_TRUE(steps->MoveNext());
    ASSERT_TRUE(srt::ObjectIsInstanceOf(steps->get_Current(), srt::ClassOf<KavelEngine::WaitForSeconds>()));
    EXPECT_FLOAT_EQ(static_cast<KavelEngine::WaitForSeconds*>(steps->get_Current())->m_Duration, 2.0f);
    // The probe's entry says one highlight of 1.5 seconds, which fits inside the two-second wait.
    EXPECT_EQ(GoalProbe::s_Highlights, (std::vector<std::string>{std::string(kvgame::names::kGuideGoalHighlight) + " 1 1.5"}));
    EXPECT_EQ(m_World.map->tileReveals, reveals + 1);
    const std::vector<game_test::PostedToast> toasts = game_test::PostedToasts(m_Toasts);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Found");
    EXPECT_EQ(toasts[0].text, "Look");
    ASSERT_TRUE(steps->MoveNext()); // the camera's way back
    EXPECT_FLOAT_EQ(m_Camera->GetZoom(), savedZoom);
    EXPECT_FLOAT_EQ(m_Camera->GetGoalPosition().x, savedGoal.x);
    EXPECT_FLOAT_EQ(m_Camera->GetGoalPosition().y, savedGoal.y);
    // The turn is still open on the way back; it ends in the step that finishes the routine, after
    // the saved view is reached.
    EXPECT_EQ(Finishes(), 0u);
    Arrive();
    EXPECT_FALSE(steps->MoveNext());
    EXPECT_EQ(Finishes(), 1u);
}
