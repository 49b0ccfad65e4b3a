/*
 * Checks MapTile: who stands on it and how they are drawn, its pickups, quest, names, events and
 * save records. The fixture builds a three-by-three world, and a test makes further tiles with
 * NewTile, each with a fake sprite part whose sorting order it can set and read. Events and
 * spawned effects are written by static handlers into globals, which SetUp clears. Save tests
 * write a tile into bytes, compare them with an expected layout, and load hand-made bytes, with
 * MapTile::s_OccupantMaker swapped for a maker that notes the kinds it is asked for.
 */
#include "Game/Characters/Character.h"
#include "Game/Core/MainGameController.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Quests/Quest.h"
#include "Game/Core/HolidayCalendar.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/GameLog.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/MapTile.h"
#include "Game/Views/SpriteGroup.h"
#include "Platform/ScriptRuntime/Exception.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

using kvgame::Character;
using kvgame::ItemPickup;
using kvgame::MapTile;
using kvgame::PlayerCharacter;

namespace
{
// These are globals because the static handlers and the captureless occupant makers that fill them
// have no fixture to write to.
int g_PickupsChangedCount = 0;
std::vector<int32_t> g_MadeKinds;
std::vector<std::string> g_Effects;

// Offers static handlers that can be bound to a tile's events without an instance. Tests pick them
// by name through the script class, so each has to be registered below.
struct TileListener : srt::Object
{
    KV_CLASS(TileListener);
    static void OnPickupsChanged() { ++g_PickupsChangedCount; }
    static void OnFinished(MapTile*) { g_Effects.push_back("finished"); }
    static void OnTurnEnded(srt::Object*) { g_Effects.push_back("turn ended"); }
    static void OnChanged(MapTile*) { g_Effects.push_back("changed"); }
};

// A tile that records the effects it is asked to spawn.
struct EffectTile : MapTile
{
    KV_CLASS(EffectTile);
    // Records path, flag and time as one string. std::to_string writes six decimals, so 1.5
    // seconds reads "1.500000" in the expected text.
    KavelEngine::GameObject* SpawnEffect_impl(srt::String* path, bool destroyAfter, float seconds)
    {
        g_Effects.push_back(srt::StringToUTF8(path) + (destroyAfter ? " destroyed after " : " kept ") +
                            std::to_string(seconds));
        return nullptr;
    }
};
} // namespace

// The strings are what ClassGetMethodByName searches for; a handler missing here could not be
// turned into a delegate.
void TileListener::RegisterClass(srt::ClassBuilder<TileListener>& c)
{
    c.method<&TileListener::OnPickupsChanged>("OnPickupsChanged");
    c.method<&TileListener::OnFinished>("OnFinished");
    c.method<&TileListener::OnTurnEnded>("OnTurnEnded");
    c.method<&TileListener::OnChanged>("OnChanged");
}
void EffectTile::RegisterClass(srt::ClassBuilder<EffectTile>& c)
{
    c.extends<MapTile>();
    // Registering under the base's name "SpawnEffect" makes this the override that the tile's own
    // code reaches.
    c.virtual_method<&EffectTile::SpawnEffect_impl>("SpawnEffect");
}

namespace
{
// Lists the two test classes for the script runtime, which needs to know them before ClassOf can
// be used on them.
const srt::ImageRegistration kMapTileTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<TileListener>("GameTest", "TileListener");
        image.add<EffectTile>("GameTest", "EffectTile");
    },
};
// The comma expression runs DeclareImage while globals are initialised, before any test starts the
// engine, and leaves true in the flag that SetUp asserts.
const bool g_MapTileTestImage = (srt::DeclareImage("MapTileTests.dll", kMapTileTestImage, 1), true);

class MapTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_MapTileTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(100);
        ASSERT_NE(m_Controller, nullptr);
        m_World.Build(3, 3);
        // The globals survive from test to test, so counts and lists start afresh here.
        g_PickupsChangedCount = 0;
        g_MadeKinds.clear();
        g_Effects.clear();
        kvgame::GameLog::Clear();
        // Each test that loads occupants installs its own maker; TearDown puts the real one back,
        // since the pointer is static.
        MapTile::s_OccupantMaker = nullptr;
    }
    void TearDown() override
    {
        MapTile::s_OccupantMaker = &kvgame::MakeSavedOccupant;
        kvgame::MainGameController::s_Instance = nullptr;
    }

    // A tile of `kind` drawing at `order`, listened to for its pickups.
    template <class T = MapTile> T* NewTile(int32_t kind, int32_t order)
    {
        T* tile = game_test::NewAlive<T>();
        tile->kind = kind;
        tile->worldMap = m_World.map;
        m_Parts.emplace_back();
        m_Parts.back().sortingOrder = order;
        tile->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.back());
        tile->AddPickupsChangedHandler(static_cast<kvgame::PickupsChangedHandler*>(
            srt::DelegateNew(srt::ClassOf<kvgame::PickupsChangedHandler>(), nullptr,
                             srt::ClassGetMethodByName(srt::ClassOf<TileListener>(), "OnPickupsChanged", 0))));
        m_World.Place(tile, KavelEngine::Vector3{});
        return tile;
    }
    // The item may be null, which gives the empty pickup that AddPickup is expected to refuse. The
    // pickup's sprite part becomes the last in m_Parts, where a test can read its sorting order.
    ItemPickup* NewPickup(kvgame::Item* item)
    {
        auto* pickup = game_test::NewAlive<ItemPickup>();
        m_Parts.emplace_back();
        pickup->spriteRenderer = game_test::NewSpriteRenderer(m_Parts.back());
        pickup->item = item;
        return pickup;
    }
    int32_t OrderOf(Character* character) { return character->GetSpriteGroup()->GetSortingOrder(); }

    kvgame::MainGameController* m_Controller = nullptr;
    game_test::TestWorld m_World;
    // A deque keeps references to its elements valid when more are appended, so renderers made
    // earlier still point at their parts. A vector could move them.
    std::deque<game_test::FakeSpritePart> m_Parts;
};

TEST_F(MapTileTest, OccupantsDrawAboveTheTileByPositionAndPlayersOnTop)
{
    m_World.map->characters = kvapi::NewObject<srt::List<Character*>>();
    MapTile* tile = NewTile(0, 7000);
    Character* first = game_test::NewCharacter<Character>(m_World, nullptr);
    Character* second = game_test::NewCharacter<Character>(m_World, nullptr);
    Character* player = game_test::NewCharacter<PlayerCharacter>(m_World, nullptr);
    Character* fourth = game_test::NewCharacter<Character>(m_World, nullptr);
    // The list's ctor is a separate call after NewObject, and it has to run before AddOccupant
    // adds to the roster.
    m_World.map->characters->ctor();
    for (Character* c : {first, second, player, fourth})
    {
        c->initialized = true; // the map's roster would start them
        tile->AddOccupant(c, false, true);
    }
    // Occupants are placed 30 apart by their index: 7000, 7030 and, for index 3, 7090. The player
    // gets 7300, the tile's order plus 300, but still uses up index 2.
    EXPECT_EQ(OrderOf(first), 7000);
    EXPECT_EQ(OrderOf(second), 7030);
    EXPECT_EQ(OrderOf(player), 7300);
    EXPECT_EQ(OrderOf(fourth), 7090);
    // A listed occupant is only sorted again.
    m_Parts[0].sortingOrder = 4000;
    tile->AddOccupant(second, false, true);
    EXPECT_EQ(tile->GetOccupants()->get_Count(), 4);
    // m_Parts[0] belongs to the tile, now at 4000. Adding the second occupant again sorts all of
    // them, so the fourth moves to 4000 + 90.
    EXPECT_EQ(OrderOf(fourth), 4090);
    EXPECT_EQ(first->GetTile(), tile);
    EXPECT_TRUE(m_World.map->characters->Contains(fourth));
}

TEST_F(MapTileTest, AHiddenTileHidesItsNewOccupantsButNeverAPlayer)
{
    MapTile* tile = NewTile(0, 1000);
    // Marks the tile as inactive in the engine fake before anyone enters, since visibility is
    // passed on when an occupant is added.
    game_test::g_Engine.active[tile] = false;
    Character* wanderer = game_test::NewCharacter<Character>(m_World, nullptr);
    Character* player = game_test::NewCharacter<PlayerCharacter>(m_World, nullptr);
    tile->AddOccupant(wanderer, false, true);
    tile->AddOccupant(player, false, true);
    EXPECT_FALSE(game_test::g_Engine.active[wanderer]);
    EXPECT_TRUE(game_test::g_Engine.active[player]);
}

TEST_F(MapTileTest, PickupsAreAddedOnceAndRemovedOnlyAtValidIndices)
{
    MapTile* tile = NewTile(0, 2000);
    tile->AddPickup(nullptr);
    tile->AddPickup(NewPickup(nullptr));
    // Neither a null pickup nor one without an item is taken, and no event is raised for them.
    EXPECT_EQ(g_PickupsChangedCount, 0);
    kvgame::Loot* gold = game_test::NewLoot(5, 30);
    ItemPickup* pickup = NewPickup(gold);
    tile->AddPickup(pickup);
    tile->AddPickup(pickup);
    // Two calls with the same pickup raise one event, so the second is recognised as a duplicate.
    EXPECT_EQ(g_PickupsChangedCount, 1);
    ASSERT_EQ(tile->GetPickups()->get_Count(), 1);
    // The pickup made last owns the last part; it draws at the tile's 2000 plus 500.
    EXPECT_EQ(m_Parts.back().sortingOrder, 2500);
    // The tile becomes the item's holder with the pickup, and the link is cleared again on
    // removal.
    EXPECT_EQ(gold->GetHolder(), tile);
    // With a single pickup, -1 and 1 are the nearest indices outside the list on either side; both
    // are ignored without an event.
    tile->RemovePickupAt(-1);
    tile->RemovePickupAt(1);
    EXPECT_EQ(g_PickupsChangedCount, 1);
    // Removal by item has to find the pickup that carries it.
    tile->RemoveItem(gold);
    EXPECT_EQ(tile->GetPickups()->get_Count(), 0);
    EXPECT_EQ(g_PickupsChangedCount, 2);
    EXPECT_EQ(gold->GetHolder(), nullptr);
}

TEST_F(MapTileTest, EnteringFollowsTheKind)
{
    Character* wanderer = game_test::NewCharacter<Character>(m_World, nullptr);
    Character* player = game_test::NewCharacter<PlayerCharacter>(m_World, nullptr);
    struct Case
    {
        int32_t kind;
        bool nobody, wanderer, player;
    };
    // Kind 6 refuses everyone and kind 7 everyone but a player, including the case of no visitor.
    // Kinds 0 and 3 admit all three.
    for (const Case& c : {Case{0, true, true, true}, Case{6, false, false, false}, Case{7, false, false, true},
                          Case{3, true, true, true}})
    {
        MapTile* tile = NewTile(c.kind, 0);
        EXPECT_EQ(tile->CanBeEnteredBy(nullptr), c.nobody) << c.kind;
        EXPECT_EQ(tile->CanBeEnteredBy(wanderer), c.wanderer) << c.kind;
        EXPECT_EQ(tile->CanBeEnteredBy(player), c.player) << c.kind;
    }
}

TEST_F(MapTileTest, ARevealedQuestIsStartedWithAnEffectOnlyOnce)
{
    auto* tile = NewTile<EffectTile>(0, 0);
    tile->OnRevealed(); // no quest: nothing
    auto* quest = game_test::NewAsset<kvgame::Quest>();
    tile->SetQuest(quest);
    tile->OnRevealed();
    EXPECT_TRUE(quest->IsStarted());
    // The quest is already started by now, so this reveal must not spawn a second effect.
    tile->OnRevealed();
    ASSERT_EQ(g_Effects.size(), 1u);
    EXPECT_EQ(g_Effects[0], "Effects/QuestReveal destroyed after 1.500000");
}

// Binds a handler of TileListener that takes one parameter to the delegate type D. The target is
// null because the handlers are static, and the name must match a registered one.
template <class D> D* TileListenerOf(const char* name)
{
    return static_cast<D*>(
        srt::DelegateNew(srt::ClassOf<D>(), nullptr, srt::ClassGetMethodByName(srt::ClassOf<TileListener>(), name, 1)));
}

TEST_F(MapTileTest, AnInteractionEndsOnceForTheControllerAndTheQueue)
{
    MapTile* tile = NewTile(0, 0);
    // A plain tile does not act, yet StartTurn below still has to end the turn, or the queue would
    // wait for it.
    EXPECT_FALSE(tile->CanAct());
    tile->AddInteractionFinishedHandler(TileListenerOf<kvgame::TileHandler>("OnFinished"));
    tile->AddTurnEndedHandler(TileListenerOf<kvgame::TurnEndedHandler>("OnTurnEnded"));
    tile->StartTurn(); // the base interaction finishes at once
    // The order matters as well as the count: the interaction reports its end before the turn
    // does.
    EXPECT_EQ(g_Effects, (std::vector<std::string>{"finished", "turn ended"}));
}

TEST_F(MapTileTest, AReplacingTileTakesOverAndTheOldOneTellsItsListeners)
{
    MapTile* old = NewTile(0, 1000);
    Character* wanderer = game_test::NewCharacter<Character>(m_World, nullptr);
    old->AddOccupant(wanderer, false, true);
    // The mover is aimed at the tile about to be replaced; left alone, it would walk towards a
    // tile that is gone.
    wanderer->GetMover()->SetNextTile(old);
    kvgame::Loot* gold = game_test::NewLoot(5, 10);
    old->AddPickup(NewPickup(gold));
    MapTile* tile = NewTile(3, 5000);
    tile->TakeOver(old);
    ASSERT_EQ(tile->GetOccupants()->get_Count(), 1);
    EXPECT_EQ(wanderer->GetTile(), tile);
    // A mover aiming at the old tile aims at its replacement.
    EXPECT_EQ(wanderer->GetMover()->GetNextTile(), tile);
    // The order now comes from the new tile's 5000, so the occupants are sorted again when they
    // are taken over.
    EXPECT_EQ(OrderOf(wanderer), 5000);
    ASSERT_EQ(tile->GetPickups()->get_Count(), 1);
    EXPECT_EQ(gold->GetHolder(), tile);
    // Attached after the takeover, so the one "changed" recorded below comes from OnDestroy.
    old->AddChangedHandler(TileListenerOf<kvgame::TileHandler>("OnChanged"));
    old->OnDestroy();
    EXPECT_EQ(g_Effects, (std::vector<std::string>{"changed"}));
    // One aiming elsewhere keeps its aim.
    MapTile* elsewhere = NewTile(1, 2000);
    wanderer->GetMover()->SetNextTile(elsewhere);
    // This replaces the tile the wanderer stands on, not the one it is heading for.
    NewTile(2, 3000)->TakeOver(tile);
    EXPECT_EQ(wanderer->GetMover()->GetNextTile(), elsewhere);
}

// Joins byte runs in order, so an expected record can be written as its fields with separately
// saved records in between.
std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> all;
    for (const auto& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// The controller's player is saved as the player's kind (10), whatever its
// own type number, so that the load hands the same character back.
TEST_F(MapTileTest, TheCurrentPlayerIsSavedAsThePlayersKind)
{
    MapTile* tile = NewTile(0, 0);
    Character* player = game_test::NewCharacter<Character>(m_World, nullptr);
    Character* other = game_test::NewCharacter<Character>(m_World, nullptr);
    // Both characters are of the plain class, so the 10 can come only from being the controller's
    // player.
    m_Controller->player = player;
    tile->AddOccupant(player, false, true);
    tile->AddOccupant(other, false, true);
    // Each character's own record is saved separately, so the test fixes the layout around the
    // records without repeating what they contain.
    const std::vector<uint8_t> first = game_test::Written([&](srt::BinaryWriter* w) { player->SaveRecord(w); });
    const std::vector<uint8_t> second = game_test::Written([&](srt::BinaryWriter* w) { other->SaveRecord(w); });
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { tile->Save(w); });
    // Two occupants, kind 10 with its record, kind 0 with its record, then zero pickups. No name
    // follows, as the tile has no generated one.
    EXPECT_EQ(bytes, Concat({{2, 10}, first, {0}, second, {0}}));
}

TEST_F(MapTileTest, TheStateRecordIsTheOccupantsThePickupsAndTheName)
{
    MapTile* tile = NewTile(0, 0);
    Character* resident = game_test::NewCharacter<Character>(m_World, nullptr);
    resident->SetCharacterType(3);
    tile->AddOccupant(resident, false, true);
    const std::vector<uint8_t> own = game_test::Written([&](srt::BinaryWriter* w) { resident->SaveRecord(w); });
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { tile->Save(w); });
    // One occupant of kind 3, its record and zero pickups.
    EXPECT_EQ(bytes, Concat({{1, 3}, own, {0}}));

    // Read back, a version-7 tile without a generated name ends there; the
    // same bytes as version 5 carry a name.
    static game_test::TestWorld* s_World = nullptr;
    // The maker captures nothing and reaches the world through this static pointer. It is assigned
    // on every run because the initialiser runs only once.
    s_World = &m_World;
    MapTile::s_OccupantMaker = [](int32_t kind, MapTile*) -> Character*
    {
        g_MadeKinds.push_back(kind);
        return game_test::NewCharacter<Character>(*s_World, nullptr);
    };
    // The added bytes are a name as the record stores it: length 1 and the letter x.
    const std::vector<uint8_t> tail = Concat({bytes, {1, 'x'}});
    // Loaded occupants join their map's roster as placed ones do.
    m_World.map->characters = kvapi::NewObject<srt::List<Character*>>();
    m_World.map->characters->ctor();
    for (int32_t version : {7, 5})
    {
        MapTile* loaded = NewTile(0, 0);
        uint8_t next = 0;
        game_test::ReadFrom(tail,
                            [&](srt::BinaryReader* r)
                            {
                                loaded->Load(r, version);
                                // If version 7 stops before the name, the next byte read is its
                                // length, 1. Version 5 has consumed the name, so nothing more is
                                // read.
                                next = version == 7 ? r->ReadByte() : 0;
                            });
        ASSERT_EQ(loaded->GetOccupants()->get_Count(), 1) << version;
        EXPECT_TRUE(m_World.map->characters->Contains(loaded->GetOccupants()->get_Item(0))) << version;
        EXPECT_EQ(next, version == 7 ? 1 : 0);
        if (version == 5)
            EXPECT_EQ(game_test::g_Engine.names[loaded->get_gameObject().object()], "x");
    }
    // One request per loaded version, each with the kind stored in the bytes.
    EXPECT_EQ(g_MadeKinds, (std::vector<int32_t>{3, 3}));
}

// Version 4 numbered occupants otherwise: each old byte asks the maker for
// its new kind (1 is the current player, who is not made); an occupant that
// cannot be made ends the load, as its record cannot be skipped.
TEST_F(MapTileTest, OldFilesUseTheOldOccupantNumbering)
{
    // Notes the kind and makes nobody, so each load ends right after the old number has been
    // translated.
    MapTile::s_OccupantMaker = [](int32_t kind, MapTile*) -> Character*
    {
        g_MadeKinds.push_back(kind);
        return nullptr;
    };
    auto* skin = game_test::NewAlive<kvgame::TownSkin>();
    // An old byte of 0 stands for the town's resident, whose kind comes from the skin; 5 makes it
    // recognisable.
    skin->residentKind = 5;
    m_World.map->townSkin = skin;
    // With no current player, the stored 1 has no character to return, so that case fails too.
    m_Controller->player = nullptr;
    // Stored 0 asks for the skin's 5, while 2, 3 and 4 ask for 0, 11 and 9. Stored 1 asks for
    // nobody. The unknown 7 falls back to 0 and logs one warning.
    const struct
    {
        uint8_t stored;
        std::vector<int32_t> made;
        int warnings;
    } cases[] = {{0, {5}, 0}, {1, {}, 0}, {2, {0}, 0}, {3, {11}, 0}, {4, {9}, 0}, {7, {0}, 1}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.stored));
        g_MadeKinds.clear();
        MapTile* tile = NewTile(0, 0);
        const int warnings = game_test::g_Engine.LogsOfType(2);
        bool failed = false;
        // One occupant with the old number, then filler that the load does not get to use.
        game_test::ReadFrom({1, c.stored, 0, 0},
                            [&](srt::BinaryReader* r)
                            {
                                // Caught inside the callback, so the exception does not pass
                                // through ReadFrom.
                                try
                                {
                                    tile->Load(r, 4);
                                }
                                catch (const srt::ScriptException&)
                                {
                                    failed = true;
                                }
                            });
        EXPECT_EQ(g_MadeKinds, c.made);
        EXPECT_TRUE(failed);
        EXPECT_EQ(game_test::g_Engine.LogsOfType(2), warnings + c.warnings);
    }
}

TEST_F(MapTileTest, AnUnknownOccupantKindEndsTheLoad)
{
    MapTile* tile = NewTile(0, 0);
    bool failed = false;
    // The bytes announce one occupant of kind 12. The fixture leaves the maker null, and the load
    // must throw rather than go on reading at a wrong position.
    game_test::ReadFrom({1, 12, 0},
                        [&](srt::BinaryReader* r)
                        {
                            try
                            {
                                tile->Load(r, 7);
                            }
                            catch (const srt::ScriptException&)
                            {
                                failed = true;
                            }
                        });
    EXPECT_TRUE(failed);
}

TEST_F(MapTileTest, TheLinkRecordEndsWithTheQuestIndexAndIsLogged)
{
    MapTile* tile = NewTile(0, 0);
    // Without a quest the record is a single 0; with one it is a 1 followed by the quest's index.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { tile->SaveLinks(w); }), (std::vector<uint8_t>{0}));
    tile->SetQuest(game_test::NewAsset<kvgame::Quest>());
    // A quest the manager does not hold is index 255.
    EXPECT_EQ(game_test::Written([&](srt::BinaryWriter* w) { tile->SaveLinks(w); }), (std::vector<uint8_t>{1, 255}));
    // The kind is set just so that the log line can be recognised by its number.
    tile->kind = 17;
    game_test::ReadFrom({1, 255}, [&](srt::BinaryReader* r) { tile->LoadLinks(r, 7); });
    // The tile still had its quest before the load, so index 255 clears it rather than leaving it
    // in place.
    EXPECT_EQ(tile->GetQuest(), nullptr);
    ASSERT_EQ(kvgame::GameLog::Count(), 1u);
    EXPECT_NE(kvgame::GameLog::Line(0).find("17"), std::string::npos);
}

TEST_F(MapTileTest, NamesAreTheTermsOfTheHolidayAndTheGeneratedNamePattern)
{
    game_test::UseTerms({{"Tiles/Well", "Well"},
                         {"Tiles/SpookyWell", "Spooky well"},
                         {"Tiles/WellText", "Water for {0}"},
                         {"Tiles/NamedPattern", "{0} the {1}"}});
    MapTile* tile = NewTile(1, 0);
    tile->nameTerm = srt::StringNew("Tiles/Well");
    tile->halloweenNameTerm = srt::StringNew("");
    const struct
    {
        const char* halloweenTerm;
        int32_t holiday;
        const char* name;
    } cases[] = {{"", 4, "Well"}, {"Tiles/SpookyWell", 0, "Well"}, {"Tiles/SpookyWell", 4, "Spooky well"},
                 {"Tiles/SpookyWell", 6, "Well"}};
    // The spooky name needs both its term and holiday 4; with the same term, holidays 0 and 6 keep
    // the plain name.
    for (const auto& c : cases)
    {
        tile->halloweenNameTerm = srt::StringNew(c.halloweenTerm);
        kvgame::HolidayCalendar::s_Holiday = c.holiday;
        EXPECT_EQ(srt::StringToUTF8(tile->GetDisplayName()), c.name) << c.halloweenTerm << " " << c.holiday;
    }
    // The holiday is static, so it is put back before the remaining checks and later tests.
    kvgame::HolidayCalendar::s_Holiday = 0;
    // The generated name is the engine object's name. The pattern takes it as {0} and the tile's
    // term as {1}, giving "Ava the Well".
    game_test::g_Engine.names[tile] = "Ava";
    tile->hasGeneratedName = true;
    EXPECT_EQ(srt::StringToUTF8(tile->GetDisplayName()), "Ava the Well");
    // plainName wins over a generated name, which stays set meanwhile.
    tile->plainName = true;
    EXPECT_EQ(srt::StringToUTF8(tile->GetDisplayName()), "Well");
    tile->plainName = false;
    // The first brace is never closed, so the pattern cannot be filled. The tile then falls back
    // to its plain name and logs one entry.
    game_test::UseTerms({{"Tiles/Well", "Well"}, {"Tiles/NamedPattern", "{0 the {1}"}});
    const int before = game_test::g_Engine.LogsOfType(2);
    EXPECT_EQ(srt::StringToUTF8(tile->GetDisplayName()), "Well");
    EXPECT_EQ(game_test::g_Engine.LogsOfType(2) - before, 1);
    // The description is filled with the tile's arguments.
    auto* numbered = game_test::NewGameObject<kvgame::NumberedDescriptionTile>();
    numbered->descriptionTerm = srt::StringNew("Tiles/WellText");
    numbered->halloweenDescriptionTerm = srt::StringNew("");
    game_test::UseTerms({{"Tiles/WellText", "Water for {0}"}});
    // The tile's single argument, "2", takes the place of {0}.
    EXPECT_EQ(srt::StringToUTF8(numbered->GetDescription()), "Water for 2");
    // Leaves no terms behind for the next test.
    game_test::UseTerms({});
}

TEST_F(MapTileTest, TheNumberedTileDescribesItselfWithItsNumber)
{
    auto* tile = game_test::NewGameObject<kvgame::NumberedDescriptionTile>();
    srt::Array<srt::String*>* args = tile->GetDescriptionArgs();
    ASSERT_NE(args, nullptr);
    ASSERT_EQ(args->Length(), 1);
    EXPECT_EQ(srt::StringToUTF8(args->data()[0]), "2");
    // A plain tile has no arguments and returns null rather than an empty array, so callers must
    // allow for that.
    EXPECT_EQ(NewTile(0, 0)->GetDescriptionArgs(), nullptr);
}
} // namespace
