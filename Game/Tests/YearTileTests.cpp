/*
 * Runs map tiles, a companion and a rigid-body mover on a fake map and checks what they change:
 * years, sprites, queued turns, saved bytes and subscriptions. The fixtures derive from
 * YearTileTest, which registers the engine fakes once and clears shared records before a test.
 * Helpers put objects on the map and enter them in g_Engine's component tables, from which
 * component lookups are answered. Random results are scripted through g_Engine's draws and values,
 * so their order has to match the order in which the code under test draws. A test then raises an
 * event, calls a turn or steps a routine by hand.
 */
#include "Game/Characters/Character.h"
#include "Game/Characters/CompanionMovers.h"
#include "Game/Characters/Equipment.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Views/NameGenerator.h"
#include "Game/Items/ItemPickup.h"
#include "Game/Items/Lifespan.h"
#include "Game/Items/YearCountdown.h"
#include "Game/Quests/HintManager.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestKinds.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Tests/HudFakes.h"
#include "Game/Tests/PlayerMapFixture.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/CountdownDwellingTile.h"
#include "Game/Tiles/EconomyTiles.h"
#include "Game/Tiles/Item.h"
#include "Game/Tiles/LocationSprites.h"
#include "Game/Tiles/TilePrefabCache.h"
#include "Game/Tiles/YearTiles.h"
#include "Game/Ui/SpriteFlasher.h"
#include "Game/Views/ToastPanel.h"
#include "Game/World/MapCamera.h"
#include "Game/World/TownTile.h"
#include "Game/World/WorldMap.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Core/NewObject.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Material.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

// The engine's record of a 2D hit, as the line cast binding fills it.
struct ScriptRaycastHit2D;

using game_test::g_Engine;
using kvgame::GridCoord;
using kvgame::MapTile;

namespace game_test
{
// A map that records the cells it is asked to reveal.
struct RevealMap : RecordingMap
{
    KV_CLASS(RevealMap);
    void RevealTile_impl(kvgame::GridCoord cell);
};
// Cells in the order they were revealed, repeats included. It is a global because the map that
// fills it is created by the runtime; YearTileTest::SetUp empties it.
std::vector<std::pair<int32_t, int32_t>> g_Revealed;
void RevealMap::RevealTile_impl(kvgame::GridCoord cell)
{
    g_Revealed.emplace_back(cell.x, cell.y);
}
// Registering the method as virtual under the name RevealTile puts it in place of the map's own,
// so tiles that hold a plain WorldMap pointer reach the recorder too.
void RevealMap::RegisterClass(srt::ClassBuilder<RevealMap>& c)
{
    c.extends<RecordingMap>();
    c.virtual_method<&RevealMap::RevealTile_impl>("RevealTile");
}

// A blocker with a part the rigid-body mover's hook asks for, and a mover
// whose hook records what it was handed.
struct GridBlocker : KavelEngine::MonoBehaviour
{
    KV_CLASS(GridBlocker);
};
// Holds the part handed to the hook, not the collider that was hit. GridMoverTest::SetUp empties
// it.
std::vector<srt::Object*> g_CantMove;
struct TestGridMover : kvgame::RigidbodyGridMover
{
    KV_CLASS(TestGridMover);
    void OnCantMove_impl(KavelEngine::Component* blocker) { g_CantMove.push_back(blocker); }
};
void GridBlocker::RegisterClass(srt::ClassBuilder<GridBlocker>& c)
{
    c.extends<KavelEngine::MonoBehaviour>();
}
void TestGridMover::RegisterClass(srt::ClassBuilder<TestGridMover>& c)
{
    c.extends<kvgame::RigidbodyGridMover>();
    c.virtual_method<&TestGridMover::OnCantMove_impl>("OnCantMove");
}
} // namespace game_test

namespace
{
const srt::ImageRegistration kYearTileTestImage[] = {
    [](srt::ImageBuilder& image)
    {
        image.add<game_test::RevealMap>("GameTest", "RevealMap");
        image.add<game_test::GridBlocker>("GameTest", "GridBlocker");
        image.add<game_test::TestGridMover>("GameTest", "TestGridMover");
    },
};
// Declared during static initialization, so the three script classes exist before a fixture
// creates objects of them.
const bool g_YearTileTestImage = (srt::DeclareImage("YearTileTests.dll", kYearTileTestImage, 1), true);

// The engine side of materials' texture offsets and of the 2D physics the
// tests reach: a line cast answers the collider set for it.
std::map<const void*, KavelEngine::Vector2> g_Offsets;
// Null means the line is free. It stays set until a test changes it, so GridMoverTest::SetUp puts
// it back to null.
KavelEngine::Collider2D* g_CastAnswer = nullptr;
std::vector<std::pair<KavelEngine::Vector2, KavelEngine::Vector2>> g_Casts;
// Serves as the rigid body's position and, through NewTransform in GridMoverTest, as the mover's
// transform. A move through the body is therefore visible to code that reads the transform.
game_test::FakeTransform g_BodyPlace;

void FakeOffsetRead(ScriptingObject* material, ScriptingObject*, Vector4f* record)
{
    auto* scaleAndOffset = reinterpret_cast<float*>(record);
    // Offsets are kept per material. A material that was not written yet gets a new entry here,
    // which the still-water case reads back as (0, 0).
    const KavelEngine::Vector2 o = g_Offsets[material];
    scaleAndOffset[0] = 1.0f, scaleAndOffset[1] = 1.0f, scaleAndOffset[2] = o.x, scaleAndOffset[3] = o.y;
}
void FakeOffsetWrite(ScriptingObject* material, ScriptingObject*, const Vector2f* record)
{
    const auto* offset = reinterpret_cast<const float*>(record);
    g_Offsets[material] = KavelEngine::Vector2{offset[0], offset[1]};
}
// Materials are looked up in the same table as single components. The count comes first because
// operator[] alone would add an entry for an unknown renderer.
ScriptingObject* FakeMaterialOf(ScriptingObject* renderer)
{
    return kvapi::ToBinding(g_Engine.componentOf.count(renderer) != 0 ? g_Engine.componentOf[renderer] : nullptr);
}
// The unnamed arguments are ignored: the answer depends on g_CastAnswer alone, wherever the line
// runs. Both ends are recorded, so a test can check the cell the mover aimed at.
int32_t FakeLinecast(const Vector2f* from, const Vector2f* to, int32_t, float, float, ScriptRaycastHit2D* hit)
{
    const auto* start = reinterpret_cast<const float*>(from);
    const auto* end = reinterpret_cast<const float*>(to);
    g_Casts.emplace_back(KavelEngine::Vector2{start[0], start[1]}, KavelEngine::Vector2{end[0], end[1]});
    auto* record = reinterpret_cast<uint8_t*>(hit);
    // The hit is written as raw bytes: 40 in all, with the collider pointer in the last 8, from
    // byte 32. The rest is zeroed, so no field holds leftovers. The numbers have to match the
    // runtime's layout of RaycastHit2D, or the collider would be read from the wrong place.
    std::fill(record, record + 40, uint8_t{0});
    *reinterpret_cast<ScriptingObject**>(record + 32) = kvapi::ToBinding(g_CastAnswer);
    return g_CastAnswer != nullptr ? 1 : 0;
}
// With no body attached, the hit's transform has to come from the collider itself, and that is the
// transform the blocked step is compared with.
ScriptingObject* FakeAttachedBody(ScriptingObject*)
{
    return nullptr;
}
void FakeBodyPosition(ScriptingObject*, Vector2f* record)
{
    auto* value = reinterpret_cast<float*>(record);
    value[0] = g_BodyPlace.position.x, value[1] = g_BodyPlace.position.y;
}
void FakeMovePosition(ScriptingObject*, const Vector2f* record)
{
    const auto* value = reinterpret_cast<const float*>(record);
    g_BodyPlace.position.x = value[0], g_BodyPlace.position.y = value[1];
    // The body has no parent, so the local position equals the world position. Both are kept in
    // step for code that reads either one.
    g_BodyPlace.localPosition = g_BodyPlace.position;
}
// Each text names a binding with its full signature and has to match the engine's spelling to the
// letter. An argument marked & arrives in the fake as a pointer, which is why positions and
// offsets are passed as records.
void RegisterYearTileFakes()
{
    srt::RegisterInternalCall("KavelEngine.Material::Internal_GetTextureScaleAndOffset(KavelEngine.Material,"
                              "System.String,KavelEngine.Vector4&)",
                              &FakeOffsetRead);
    srt::RegisterInternalCall("KavelEngine.Material::INTERNAL_CALL_SetTextureOffset(KavelEngine.Material,"
                              "System.String,KavelEngine.Vector2&)",
                              &FakeOffsetWrite);
    srt::RegisterInternalCall("KavelEngine.Renderer::get_material()", &FakeMaterialOf);
    srt::RegisterInternalCall("KavelEngine.Physics2D::INTERNAL_CALL_Internal_Linecast(KavelEngine.Vector2&,"
                              "KavelEngine.Vector2&,System.Int32,System.Single,System.Single,"
                              "KavelEngine.RaycastHit2D&)",
                              &FakeLinecast);
    srt::RegisterInternalCall("KavelEngine.Collider2D::get_attachedRigidbody()", &FakeAttachedBody);
    srt::RegisterInternalCall("KavelEngine.Rigidbody2D::INTERNAL_get_position(KavelEngine.Vector2&)",
                              &FakeBodyPosition);
    srt::RegisterInternalCall(
        "KavelEngine.Rigidbody2D::INTERNAL_CALL_MovePosition(KavelEngine.Rigidbody2D,KavelEngine.Vector2&)",
        &FakeMovePosition);
}

// Turns a script array into plain strings for comparison. A null array gives an empty list, so a
// tile without arguments can be compared without a special case.
std::vector<std::string> Texts(srt::Array<srt::String*>* args)
{
    std::vector<std::string> out;
    for (intptr_t i = 0; args != nullptr && i < args->Length(); ++i)
        out.push_back(srt::StringToUTF8((*args)[i]));
    return out;
}

class YearTileTest : public game_test::PlayerMapTest
{
protected:
    void SetUp() override
    {
        (void)g_YearTileTestImage;
        // A function-local static runs its initializer once per process, so the bindings are
        // registered by the first test only, however many fixtures derive from this one.
        static const bool registered = (RegisterYearTileFakes(), true);
        (void)registered;
        game_test::g_Revealed.clear();
        g_Offsets.clear();
        // Emptied before and after a test: a prefab cached from one test's resources would
        // otherwise be handed to the next, which installs its own.
        kvgame::TilePrefabCache::Clear();
        PlayerMapTest::SetUp();
    }
    void TearDown() override
    {
        kvgame::TilePrefabCache::Clear();
        // The holiday is static and one test overwrites it, so it would stay in force for the
        // tests that follow.
        kvgame::HolidayCalendar::s_Holiday = 0;
        PlayerMapTest::TearDown();
    }
    // The map rebuilt as one that records its reveals, the player on (5, 5).
    void UseRevealMap()
    {
        // Build makes new tiles, so the player's old tile is no longer on the map. The player's
        // tile pointer and the new tile's occupants are two sides of one relation and both have to
        // be set.
        m_World.Build(10, 10, 0, game_test::NewGameObject<game_test::RevealMap>());
        m_Player->tile = m_World.Tile(5, 5);
        m_World.Tile(5, 5)->GetOccupants()->Add(m_Player);
    }
    template <class T> T* PutTile(int32_t x, int32_t y, int32_t kind, std::vector<srt::Object*> parts = {})
    {
        T* tile = m_World.Put<T>(x, y, kind);
        // The tile goes first in its own component list, as the engine would list it, so a lookup
        // of the tile's type on its object finds it. The parts come by value because the list is
        // changed here.
        parts.insert(parts.begin(), tile);
        g_Engine.components[tile] = parts;
        // Finishes() can count only turns of tiles that carry this recorder. Tiles put on the map
        // without this helper have to add it themselves, as the countdown dwelling's helper does.
        tile->AddTurnEndedHandler(game_test::TurnEndRecorder());
        return tile;
    }
    int32_t QueuedAtLevel0()
    {
        // The list of queues may still be empty when nothing has asked for a turn, so its count is
        // checked before the first queue is read.
        return m_Controller->turnQueues->get_Count() > 0 ? m_Controller->turnQueues->get_Item(0)->get_Count() : 0;
    }
    static bool Active(const void* object)
    {
        // An object that was not switched yet counts as active, as a new object is in the engine.
        // A false answer therefore proves that something switched it off.
        const auto found = g_Engine.active.find(kvapi::ToBinding(static_cast<srt::Object*>(const_cast<void*>(object))));
        return found == g_Engine.active.end() || found->second;
    }
};

// ---- The recurring location ----------------------------------------------------------------------

class RecurringLocationTest : public YearTileTest
{
protected:
    // The sprites are a component of the tile and the overlay sits in its children, as the two
    // lookups go to different tables. m_Overlay belongs to the tile made last: a second call
    // leaves the first tile's overlay without a name.
    kvgame::RecurringLocationTile* NewRecurring(int32_t x, int32_t y)
    {
        auto* sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        m_Overlay = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        auto* tile = PutTile<kvgame::RecurringLocationTile>(x, y, 30, {sprites});
        sprites->owner = tile;
        g_Engine.inChildren[tile] = {m_Overlay};
        return tile;
    }
    KavelEngine::SpriteRenderer* m_Overlay = nullptr;
};

TEST_F(RecurringLocationTest, ANewLocationStartsClosedAndEveryChangeCountsFromTheLastOne)
{
    // The first draw is the change year itself, from 50 to 190. The next two are distances to the
    // following change. They are added to the planned year, not to the year in which the change
    // was noticed: the location due in 70 opens in 72, and its next change is 70 + 25 = 95, not
    // 97. After that 95 + 100 = 195.
    g_Engine.draws = {70, 25, 100};
    kvgame::RecurringLocationTile* tile = NewRecurring(1, 1);
    tile->Awake();
    EXPECT_EQ(tile->GetNextChangeYear(), 70);
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{50, 190}));
    EXPECT_FALSE(tile->IsUnlocked());
    // Inactive although the fake starts objects as active, so Awake has switched the overlay off.
    EXPECT_FALSE(Active(m_Overlay));

    m_Controller->SetYear(69);
    EXPECT_FALSE(tile->IsUnlocked());
    m_Controller->SetYear(72); // a later year than the change year opens it as well
    EXPECT_TRUE(tile->IsUnlocked());
    EXPECT_TRUE(Active(m_Overlay));
    EXPECT_EQ(g_Engine.ranges.back(), (std::pair<int32_t, int32_t>{20, 31}));
    EXPECT_EQ(tile->GetNextChangeYear(), 95);
    m_Controller->SetYear(95);
    EXPECT_FALSE(tile->IsUnlocked());
    EXPECT_FALSE(Active(m_Overlay));
    EXPECT_EQ(tile->GetNextChangeYear(), 195);
}

TEST_F(RecurringLocationTest, TheChangeYearIsSavedInSixteenBits)
{
    // 5000 fits and comes back unchanged. 40000 is above 32767, the largest signed 16-bit value,
    // and comes back as 40000 - 65536 = -25536.
    for (const auto& [stored, loaded] : {std::pair<int32_t, int32_t>{5000, 5000}, {40000, 40000 - 65536}})
    {
        SCOPED_TRACE(stored);
        kvgame::RecurringLocationTile* tile = NewRecurring(1, 1);
        tile->Awake();
        // Written after Awake, which draws a change year of its own and would overwrite it.
        tile->nextChangeYear = stored;
        const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { tile->Save(w); });
        kvgame::RecurringLocationTile* back = NewRecurring(2, 2);
        back->Awake();
        game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { back->Load(r, MapTile::kCurrentSaveVersion); });
        EXPECT_EQ(back->GetNextChangeYear(), loaded);
    }
}

TEST_F(RecurringLocationTest, AnOpeningSpreadsTheFieldOntoPlainOrEmptyCellsAndRevealsTheCross)
{
    UseRevealMap();
    auto* field = game_test::NewGameObject<game_test::RecordingTile>();
    // The prefab has to carry the field's kind, since the kinds read from the map below are those
    // of its copies. It is stored under the path for kind 56 before the opening asks for it.
    field->kind = kvgame::RecurringLocationTile::kFieldKind;
    g_Engine.resources[srt::StringToUTF8(kvgame::TilePrefabCache::PathOf(56))] = game_test::NewObjectWith({field});
    // The cross is the location's own cell and its four sides. Cells are stored column by column,
    // so index 6 * 10 + 4 is (6, 4). Each side tests another case: (4, 4) plain, (5, 3) a tile of
    // another kind, (6, 4) empty, (5, 5) plain with the player on it.
    kvgame::RecurringLocationTile* tile = NewRecurring(5, 4); // below the player
    (void)m_World.Put<game_test::RecordingTile>(5, 3, 12);    // a tile of its own kind stays
    (*m_World.map->tiles)[6 * 10 + 4] = nullptr;               // an empty cell gets the field
    tile->Awake();
    tile->nextChangeYear = 31;
    m_Controller->SetYear(31);
    EXPECT_EQ(m_World.map->GetTile(4, 4)->kind, 56);
    EXPECT_EQ(m_World.map->GetTile(6, 4)->kind, 56);
    EXPECT_EQ(m_World.map->GetTile(5, 3)->kind, 12);
    EXPECT_EQ(m_World.map->GetTile(5, 5)->kind, 56); // the player's plain tile, the player taken over
    EXPECT_TRUE(m_World.map->GetTile(5, 5)->GetOccupants()->Contains(m_Player));
    // Sorted before the comparison, so the test fixes which cells are revealed and how often, but
    // not in which order.
    std::vector<std::pair<int32_t, int32_t>> revealed = game_test::g_Revealed;
    std::sort(revealed.begin(), revealed.end());
    EXPECT_EQ(revealed, (std::vector<std::pair<int32_t, int32_t>>{{4, 4}, {5, 3}, {5, 4}, {5, 5}, {6, 4}}));
    EXPECT_EQ(QueuedAtLevel0(), 1);
}

TEST_F(RecurringLocationTest, APlayerVisitOpensAClosedLocationAndADestroyedOneLeavesTheYear)
{
    kvgame::RecurringLocationTile* tile = NewRecurring(5, 5);
    // Awake takes 100 as the change year and the visit takes 22 as the distance. 100 + 22 = 122:
    // an early opening by the player also counts from the planned year.
    g_Engine.draws = {100, 22};
    tile->Awake();
    tile->GetOccupants()->Add(m_Player);
    m_Controller->phase = 2;
    tile->Interact();
    EXPECT_TRUE(tile->IsUnlocked());
    EXPECT_EQ(tile->GetNextChangeYear(), 122);
    EXPECT_EQ(Finishes(), 1u);

    // A turn outside the round's start without the player ends as well.
    tile->GetOccupants()->Remove(m_Player);
    tile->Interact();
    EXPECT_EQ(Finishes(), 2u);
    EXPECT_EQ(tile->GetNextChangeYear(), 122);

    // Year 500 lies far beyond 122. If OnDestroy left the handler on the year event, SetYear would
    // close the location and move its change year.
    tile->OnDestroy();
    m_Controller->SetYear(500);
    EXPECT_TRUE(tile->IsUnlocked());
    EXPECT_EQ(tile->GetNextChangeYear(), 122);
}

// ---- Water ---------------------------------------------------------------------------------------

class WaterTileTest : public YearTileTest
{
protected:
    // The parts start in opposite states, edges shown and corners hidden, so a part that
    // ApplyShore leaves alone can be told from one it sets. The edges run left, up, right, down;
    // the corners run left-up, right-up, right-down, left-down.
    kvgame::WaterTile* NewWater(int32_t x, int32_t y)
    {
        auto* water = PutTile<kvgame::WaterTile>(x, y, 32);
        water->edges = Parts(true);
        water->outerCorners = Parts(false);
        water->innerCorners = Parts(false);
        return water;
    }
    static srt::Array<KavelEngine::SpriteRenderer*>* Parts(bool shown)
    {
        auto* parts = srt::Array<KavelEngine::SpriteRenderer*>::New(4);
        for (int32_t i = 0; i < 4; ++i)
        {
            (*parts)[i] = game_test::NewAlive<KavelEngine::SpriteRenderer>();
            // Each state is stored explicitly, because a renderer missing from the table would
            // count as shown.
            g_Engine.active[kvapi::ToBinding((*parts)[i])] = shown;
        }
        return parts;
    }
    // One digit per part in array order, so a failed comparison shows at once which part is wrong.
    static std::string Shown(srt::Array<KavelEngine::SpriteRenderer*>* parts)
    {
        std::string out;
        for (int32_t i = 0; i < 4; ++i)
            out += Active((*parts)[i]) ? '1' : '0';
        return out;
    }
};

TEST_F(WaterTileTest, TheShoreFollowsTheLandAround)
{
    // An edge shows where that side is land. An outer corner needs land on both sides next to it,
    // an inner corner water on both sides and land on the diagonal. With water only to the left,
    // the edges are 0111; the two corners touching the left side are hidden, which gives 0110; no
    // inner corner has water on both its sides.
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> water; // besides the centre (5, 5)
        const char *edges, *outer, *inner;
    } cases[] = {
        {"water all round", {{4, 5}, {5, 6}, {6, 5}, {5, 4}, {4, 6}, {6, 6}, {6, 4}, {4, 4}}, "0000", "0000", "0000"},
        {"land on the left-up diagonal", {{4, 5}, {5, 6}, {6, 5}, {5, 4}, {6, 6}, {6, 4}, {4, 4}}, "0000", "0000", "1000"},
        {"land all round", {}, "1111", "1111", "0000"},
        {"water only to the left", {{4, 5}}, "0111", "0110", "0000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The map is rebuilt for each case, or water from the case before would still count as a
        // neighbour. The centre comes last and reads its surroundings when ApplyShore is called.
        m_World.Build(10, 10);
        for (const auto& [x, y] : c.water)
            (void)NewWater(x, y);
        kvgame::WaterTile* centre = NewWater(5, 5);
        centre->ApplyShore();
        EXPECT_EQ(Shown(centre->edges), c.edges);
        EXPECT_EQ(Shown(centre->outerCorners), c.outer);
        EXPECT_EQ(Shown(centre->innerCorners), c.inner);
    }
}

TEST_F(WaterTileTest, AnEdgeTowardTheOutsideKeepsThePrefabsState)
{
    // Left and down of (0, 0) lie outside the map. One of the two is hidden beforehand, so that
    // both a shown and a hidden edge are seen to stay as they were.
    kvgame::WaterTile* corner = NewWater(0, 0);
    g_Engine.active[kvapi::ToBinding((*corner->edges)[3])] = false; // down, outside
    (void)NewWater(1, 0);
    corner->ApplyShore();
    EXPECT_EQ(Shown(corner->edges), "1100"); // left outside kept shown, up land, right water, down kept hidden
}

TEST_F(WaterTileTest, TheOverlayScrollsWithGameTimeExceptOnStillWater)
{
    for (const int32_t kind : {32, kvgame::WaterTile::kStillKind})
    {
        SCOPED_TRACE(kind);
        kvgame::WaterTile* water = NewWater(2, 2);
        water->kind = kind;
        water->overlayMaterial = game_test::NewAlive<KavelEngine::Material>();
        // Two updates of 1.5 seconds make 3 seconds. The x offset falls by 0.05 a second and
        // reaches -0.15. A single update would give -0.075, so the second one has to add to the
        // offset that the first one wrote.
        g_Engine.deltaTime = 1.5f;
        water->Update();
        water->Update();
        const KavelEngine::Vector2 o = g_Offsets[kvapi::ToBinding(water->overlayMaterial)];
        EXPECT_NEAR(o.x, kind == 32 ? -0.15f : 0.0f, 1e-5f);
        EXPECT_NEAR(o.y, kind == 32 ? 0.1f : 0.0f, 1e-5f);
    }
}

TEST_F(WaterTileTest, TheSkinGivesWaterItsLooksAndTheMapClassItsCost)
{
    auto* skin = game_test::NewGameObject<kvgame::TownSkin>();
    skin->waterSprite = game_test::NewNamedSprite("water");
    // The skin stands in for its own water object, so GetSkinObject can be checked by identity
    // without another object.
    skin->waterObject = skin;
    skin->outerCornerSprites = srt::Array<KavelEngine::Sprite*>::New(4);
    skin->innerCornerSprites = srt::Array<KavelEngine::Sprite*>::New(4);
    for (int32_t j = 0; j < 4; ++j)
    {
        (*skin->outerCornerSprites)[j] = game_test::NewNamedSprite("outer" + std::to_string(j));
        (*skin->innerCornerSprites)[j] = game_test::NewNamedSprite("inner" + std::to_string(j));
    }
    // Years are lost only where both conditions hold: the hunt map and a kind that is not still
    // water. The second and third case each drop one of them and expect 0 years.
    const struct
    {
        bool hunt;
        int32_t kind;
        bool hazardous;
        int32_t years;
    } cases[] = {{true, 32, true, -5}, {false, 32, false, 0}, {true, kvgame::WaterTile::kStillKind, false, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hunt << "/" << c.kind);
        m_World.Build(3, 3);
        kvgame::WorldMap* map = m_World.map;
        if (c.hunt)
        {
            // The map class that makes water cost five years, over the same cells.
            auto* hunt = game_test::NewGameObject<kvgame::RivalHuntMap>();
            hunt->width = 3;
            hunt->height = 3;
            // Both maps share one array, not two copies. Water put on the map later through
            // m_World therefore stands on the hunt map as well.
            hunt->tiles = m_World.map->tiles;
            m_World.Place(hunt, KavelEngine::Vector3{0.0f, 0.0f, 0.0f});
            map = hunt;
        }
        map->townSkin = skin;
        kvgame::WaterTile* water = NewWater(1, 1);
        // Put ties the tile to m_World's map, so it is pointed at the map of this case before
        // RandomizeSprite takes the skin and the cost from there.
        water->worldMap = map;
        water->kind = c.kind;
        water->mainRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        water->overlayRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        // The hazard, the years and the sprites checked below are all set by this one call.
        water->RandomizeSprite();
        EXPECT_EQ(water->IsHazardous(), c.hazardous);
        EXPECT_EQ(water->GetYearsChange(), c.years);
        EXPECT_EQ(water->GetSkinObject(), skin);
        const bool still = c.kind == kvgame::WaterTile::kStillKind;
        // Still water gets no main sprite: reading the table for a renderer that was given none
        // yields null.
        EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding(water->mainRenderer)], still ? nullptr : skin->waterSprite);
        // The overlay counts as switched off only if its flag was written and is false. Without
        // the count, operator[] would add a false entry and ordinary water would look switched off
        // too.
        EXPECT_EQ(g_Engine.rendererEnabled.count(kvapi::ToBinding(water->overlayRenderer)) != 0 &&
                      !g_Engine.rendererEnabled[kvapi::ToBinding(water->overlayRenderer)],
                  still);
        // Corner i gets sprite i of the skin. One corner of each array is checked, with different
        // indices, so swapped arrays or a fixed index would show.
        EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding((*water->outerCorners)[2])], (*skin->outerCornerSprites)[2]);
        EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding((*water->innerCorners)[3])], (*skin->innerCornerSprites)[3]);
    }
}

TEST_F(WaterTileTest, HazardousWaterCostsItsYearsUnlessThePlayerIsProtected)
{
    kvgame::WaterTile* water = NewWater(4, 5);
    EXPECT_FALSE(water->IsNotable());
    water->hazardous = true;
    water->yearsChange = -5;
    EXPECT_TRUE(water->IsNotable());
    // Protection and access are separate flags: attackProof takes away the warning, but the player
    // can enter only once canEnterWater is set.
    m_Player->GetStatBonus()->attackProof = true;
    EXPECT_FALSE(water->IsNotable());
    EXPECT_FALSE(water->CanBeEnteredBy(m_Player));
    m_Player->GetStatBonus()->canEnterWater = true;
    EXPECT_TRUE(water->CanBeEnteredBy(m_Player));
    // The cost depends on the class of the map alone: -5 on the hunt map, -2 on WorldMapB and 0 on
    // a plain map.
    EXPECT_EQ(kvgame::WaterTile::HazardYears(game_test::NewGameObject<kvgame::RivalHuntMap>()), -5);
    EXPECT_EQ(kvgame::WaterTile::HazardYears(game_test::NewGameObject<kvgame::WorldMapB>()), -2);
    EXPECT_EQ(kvgame::WaterTile::HazardYears(m_World.map), 0);
}

// ---- The gamble ----------------------------------------------------------------------------------

TEST_F(YearTileTest, TheGamblePaysByChoiceAndValue)
{
    using Outcome = kvgame::GambleTile::Outcome;
    // The price is -3 years on an ordinary result, 0 on a big win and -5 under a curse, which also
    // leaves the reward at 0. Choices 0 and 1 pay reward kind 3 and choice 2 pays kind 4. Choice 3
    // pays nothing, shown as kind -1 with amount 0, and costs the usual 3 years unless it is a big
    // win.
    const struct
    {
        int32_t value, choice;
        bool bigWin, curse;
        int32_t kind, amount, price;
    } cases[] = {
        {7, 2, false, false, 4, 3, -3}, {7, 0, false, false, 3, 7, -3}, {9, 1, true, false, 3, 14, 0},
        {9, 2, true, false, 4, 9, 0},   {10, 3, true, false, -1, 0, 0},  {8, 2, false, true, 0, 0, -5},
        {1, 3, false, false, -1, 0, -3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.choice << c.bigWin << c.curse);
        const Outcome o = kvgame::GambleTile::Decide(c.value, c.choice, c.bigWin, c.curse);
        EXPECT_EQ(o.rewardKind, c.kind);
        EXPECT_EQ(o.rewardAmount, c.amount);
        EXPECT_EQ(o.priceYears, c.price);
    }
}

TEST_F(YearTileTest, AGambleVisitPaysItsRewardAndTakesItsPriceInYears)
{
    game_test::InstallItemPrototypes();
    auto* gamble = PutTile<kvgame::GambleTile>(5, 5, 19);
    gamble->player = m_Player;
    const int32_t attack = m_Player->GetAttack();
    const int32_t years = m_Player->GetLifespan()->GetTotalYears();
    // Value 7 and choice 2 are the first row of the table above: kind 4 with amount 3, at a price
    // of 3 years. The visit turns that into three points of attack and three years less. A value
    // of 7 asks for no further draws, so two are enough.
    g_Engine.draws = {7, 2};
    (void)Run(gamble->VisitRoutine());
    EXPECT_EQ(m_Player->GetAttack(), attack + 3);
    EXPECT_EQ(m_Player->GetLifespan()->GetTotalYears(), years - 3);
    EXPECT_EQ(game_test::PlayedClips(), std::vector<int>{41});
    EXPECT_EQ(Finishes(), 1u);
}

TEST_F(YearTileTest, TheGambleDrawsInOrderAndEverySeedReachesItsBranch)
{
    // The number of draws depends on what came before. The value comes from 1 to 10 and the choice
    // from 0 to 3. A 7 stops there, while 8, 9 and 10 draw for the big win. Only when that is
    // missed does a fourth draw decide the curse: 10, 0, 0, 1 ends cursed, and 8, 0, 1 stops at
    // the win. An additional or reordered draw would shift the results after it.
    const struct
    {
        std::vector<int32_t> draws;
        std::vector<std::pair<int32_t, int32_t>> ranges;
        bool bigWin, curse;
    } cases[] = {
        {{7, 2}, {{1, 11}, {0, 4}}, false, false},
        {{8, 0, 1}, {{1, 11}, {0, 4}, {0, 8}}, true, false},
        {{10, 0, 0, 1}, {{1, 11}, {0, 4}, {0, 8}, {0, 11}}, false, true},
        {{9, 0, 0, 0}, {{1, 11}, {0, 4}, {0, 8}, {0, 11}}, false, false},
    };
    for (const auto& c : cases)
    {
        g_Engine.draws = c.draws;
        // The ranges pile up over calls, so they are emptied before each case to compare just the
        // draws of this one.
        g_Engine.ranges.clear();
        const kvgame::GambleTile::Outcome o = kvgame::GambleTile::Draw();
        EXPECT_EQ(g_Engine.ranges, c.ranges);
        EXPECT_EQ(o.bigWin, c.bigWin);
        EXPECT_EQ(o.curse, c.curse);
    }
}

// ---- Upkeep and facing ---------------------------------------------------------------------------

class UpkeepTest : public YearTileTest
{
protected:
    // Puts a holder of years on the map. With site set to false it has the years but no BuildSite,
    // which is the only difference between a tile that gets the bonus and one that does not.
    kvgame::Lifespan* NewSite(int32_t x, int32_t y, int32_t total, bool site = true)
    {
        auto* years = game_test::NewGameObject<kvgame::Lifespan>();
        years->totalYears = total;
        std::vector<srt::Object*> parts{years};
        if (site)
            parts.push_back(game_test::NewGameObject<kvgame::BuildSite>());
        (void)PutTile<game_test::RecordingTile>(x, y, 40, parts);
        return years;
    }
};

TEST_F(UpkeepTest, ReachedBuildSitesGetTheBonusPerElapsedYearOncePerConnector)
{
    auto* upkeep = PutTile<kvgame::UpkeepTile>(4, 4, 41);
    // The bonus is the yearly amount times the years since lastYear, paid once for each connector
    // that touches the site. From 10 to 11 that is 2, so the site beside one connector has 52 and
    // the one beside both has 54. From 11 to 14 it is 3 * 2 = 6, which brings the first to 58.
    upkeep->yearlyBonus = 2;
    upkeep->lastYear = 10;
    (void)PutTile<kvgame::ConnectorTile>(3, 4, 42); // left of the upkeep tile
    (void)PutTile<kvgame::ConnectorTile>(4, 5, 42); // above it
    kvgame::Lifespan* once = NewSite(2, 4, 50);      // beside the left connector only
    kvgame::Lifespan* twice = NewSite(3, 5, 50);     // beside both connectors
    // It lies below the left connector and is reached as well, but without a BuildSite its years
    // stay at 50.
    kvgame::Lifespan* plain = NewSite(3, 3, 50, false);
    upkeep->OnYearChanged(11);
    EXPECT_EQ(once->GetTotalYears(), 52);
    EXPECT_EQ(twice->GetTotalYears(), 54);
    EXPECT_EQ(plain->GetTotalYears(), 50);
    upkeep->OnYearChanged(14);
    EXPECT_EQ(once->GetTotalYears(), 58);
    EXPECT_EQ(upkeep->GetLastYear(), 14);
}

TEST_F(UpkeepTest, WithoutAConnectorOnlyTheYearMovesAndALoadedTileCountsFromTheLoadedYear)
{
    auto* upkeep = PutTile<kvgame::UpkeepTile>(4, 4, 41);
    upkeep->yearlyBonus = 2;
    // The site touches the upkeep tile directly, which is not enough: the bonus travels through
    // connectors only. The year still moves to 12, so a connector built later is not paid for the
    // years before it.
    kvgame::Lifespan* site = NewSite(3, 4, 50);
    upkeep->OnYearChanged(12);
    EXPECT_EQ(site->GetTotalYears(), 50);
    EXPECT_EQ(upkeep->GetLastYear(), 12);

    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { upkeep->Save(w); });
    auto* loaded = PutTile<kvgame::UpkeepTile>(1, 1, 41);
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, MapTile::kCurrentSaveVersion); });
    // The tile saved 12 as its last year, but the loaded one starts from the controller's current
    // year and does not pay for the years in between.
    EXPECT_EQ(loaded->GetLastYear(), m_Controller->GetYear());
    EXPECT_EQ(std::vector<std::string>{"2"}, Texts(upkeep->GetDescriptionArgs()));
}

TEST_F(YearTileTest, AFacingTileTurnsAwayFromTheFirstTownAround)
{
    // Towns lie above and to the right. The upper one is found first, so the tile faces the
    // opposite way: direction 4, the down sprite.
    auto* facing = PutTile<kvgame::FacingTile>(4, 4, 43);
    auto* renderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
    facing->spriteRenderer = renderer;
    facing->leftSprite = game_test::NewNamedSprite("left");
    facing->upSprite = game_test::NewNamedSprite("up");
    facing->rightSprite = game_test::NewNamedSprite("right");
    facing->downSprite = game_test::NewNamedSprite("down");
    (void)m_World.Put<game_test::RecordingTile>(4, 5, 52); // above
    (void)m_World.Put<game_test::RecordingTile>(5, 4, 52); // right
    facing->Orient();
    EXPECT_EQ(facing->GetDirection(), 4);
    EXPECT_EQ(g_Engine.rendererSprites[kvapi::ToBinding(renderer)], facing->downSprite);

    // The record is emptied so that only later writes show. Setting the direction it already has
    // writes no sprite, and neither does direction 0, though 0 is stored.
    g_Engine.rendererSprites.clear();
    facing->SetDirection(4);
    EXPECT_TRUE(g_Engine.rendererSprites.empty());
    facing->SetDirection(0);
    EXPECT_EQ(facing->GetDirection(), 0);
    EXPECT_TRUE(g_Engine.rendererSprites.empty());
}

// ---- Tiles that show numbers ---------------------------------------------------------------------

TEST_F(YearTileTest, TheInfoTilesDescribeThemselvesWithTheirNumbers)
{
    // 2500 is the amount a new tile starts with; changing the field is enough to change the text,
    // as the arguments are built at each call.
    auto* amount = game_test::NewGameObject<kvgame::AmountInfoTile>();
    EXPECT_EQ(Texts(amount->GetDescriptionArgs()), std::vector<std::string>{"2500"});
    amount->amount = 300;
    EXPECT_EQ(Texts(amount->GetDescriptionArgs()), std::vector<std::string>{"300"});
    EXPECT_EQ(Texts(game_test::NewGameObject<kvgame::NumberedInfoTile>()->GetDescriptionArgs()),
              std::vector<std::string>{"4"});

    // One countdown serves three tiles, so the same 250 and 4 show which of its numbers each kind
    // of tile passes on.
    auto* gold = game_test::NewGameObject<kvgame::LootCountdown>();
    gold->lootKind = 5;
    gold->lootAmount = 250;
    gold->years = 4;
    auto* info = PutTile<kvgame::CountdownInfoTileAlt>(1, 1, 44, {gold});
    EXPECT_EQ(Texts(info->GetDescriptionArgs()), (std::vector<std::string>{"250", "4"}));
    auto* years = PutTile<kvgame::YearsInfoTile>(2, 1, 45, {gold});
    EXPECT_EQ(Texts(years->GetDescriptionArgs()), std::vector<std::string>{"4"});
    // GetLinkedObject is called for its side effect: it finds the countdown among the tile's
    // components and keeps it in the field that is checked next.
    auto* source = PutTile<kvgame::PickupSourceTile>(3, 1, 46, {gold});
    (void)source->GetLinkedObject();
    EXPECT_EQ(source->countdown, gold);
    EXPECT_EQ(Texts(source->GetDescriptionArgs()), std::vector<std::string>{"4"});
    // This tile has no countdown among its components, and asking for its numbers raises a script
    // exception instead of giving an empty list.
    auto* without = PutTile<kvgame::PickupSourceTileAlt>(4, 1, 46);
    EXPECT_THROW((void)without->GetDescriptionArgs(), srt::ScriptException);
}

// ---- The resident tax ----------------------------------------------------------------------------

class ResidentTaxTest : public YearTileTest
{
protected:
    // Only the number of residents matters here, so they are created without a tile. The list has
    // to be constructed before the first Add.
    kvgame::TownTile* NewDwelling(int32_t x, int32_t y, int32_t residents)
    {
        auto* dwelling = m_World.Put<kvgame::TownTile>(x, y, 52);
        dwelling->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
        dwelling->candidates->ctor();
        for (int32_t i = 0; i < residents; ++i)
            dwelling->candidates->Add(game_test::NewCharacter<kvgame::Character>(m_World, nullptr));
        return dwelling;
    }
    // The cast is unchecked, so it holds only once the countdown carries loot. The test calls
    // UpdateReward before it reads a reward.
    int32_t Reward() { return static_cast<kvgame::Loot*>(m_Gold->GetItem())->GetAmount(); }
    // Puts the tile together by hand and enters it in the cell (4, 4) and in the component table
    // before Awake, so whatever Awake looks up is already there.
    kvgame::ResidentTaxTile* NewTax()
    {
        m_Gold = game_test::NewGameObject<kvgame::LootCountdown>();
        m_Gold->lootKind = 5;
        m_Gold->lootAmount = 40;
        auto* tax = game_test::NewGameObject<kvgame::ResidentTaxTile>();
        tax->kind = 47;
        tax->worldMap = m_World.map;
        m_World.Place(tax, m_World.map->GridToWorld(4, 4));
        (*m_World.map->tiles)[4 * 10 + 4] = tax;
        g_Engine.components[tax] = {tax, m_Gold};
        tax->Awake();
        return tax;
    }
    kvgame::LootCountdown* m_Gold = nullptr;
};

TEST_F(ResidentTaxTest, TheRewardFollowsTheResidentsOfTheWatchedDwellings)
{
    game_test::InstallItemPrototypes();
    kvgame::ResidentTaxTile* tax = NewTax();
    // The reward is 40 plus 100 for each resident. Without dwellings it is 40; with 2 + 3
    // residents it is 540; after one moves out it is 440. Had the dwelling built last been watched
    // too, its four residents would have made it 840.
    tax->UpdateReward();
    EXPECT_EQ(Reward(), 40);
    // While none is watched the search runs again.
    kvgame::TownTile* two = NewDwelling(3, 4, 2);
    kvgame::TownTile* three = NewDwelling(4, 5, 3);
    tax->UpdateReward();
    EXPECT_EQ(Reward(), 540);
    EXPECT_EQ(m_Gold->GetAmount(), 540);
    // A resident moving out tells the tile at once.
    two->candidates->RemoveAt(0);
    // Removing from the list raises no event by itself, so the test raises it, after the removal,
    // as the tile counts the residents that are left.
    two->candidateCountChanged->Invoke(1);
    EXPECT_EQ(Reward(), 440);
    // Once filled the list is kept: a dwelling built later is not watched.
    (void)NewDwelling(5, 4, 4);
    tax->UpdateReward();
    EXPECT_EQ(Reward(), 440);
    EXPECT_EQ(tax->dwellings->get_Count(), 2);

    // The tile was the only listener, so a null delegate on both dwellings shows that it left each
    // of them.
    tax->OnDestroy();
    EXPECT_EQ(two->candidateCountChanged, nullptr);
    EXPECT_EQ(three->candidateCountChanged, nullptr);
}

// ---- Pickup tiles --------------------------------------------------------------------------------

TEST_F(YearTileTest, AHolidayTileHandsOutThePieceOfChristmasOnly)
{
    game_test::InstallItemPrototypes();
    auto* countdown = game_test::NewGameObject<kvgame::YearCountdown>();
    kvgame::Loot* configured = game_test::NewLoot(1, 10);
    countdown->SetItem(configured);
    auto* tile = PutTile<kvgame::HolidayPickupTile>(2, 2, 48, {countdown});
    (void)kvgame::HolidayCalendar::GetCurrentHoliday(); // today's is found first
    // Holiday 4 leaves the configured loot in place; only the tile's own holiday replaces it with
    // piece 12.
    kvgame::HolidayCalendar::s_Holiday = 4;
    tile->Setup();
    EXPECT_EQ(countdown->GetItem(), configured);
    kvgame::HolidayCalendar::s_Holiday = kvgame::HolidayPickupTile::kChristmas;
    tile->Setup();
    ASSERT_TRUE(srt::ObjectIsInstanceOf(countdown->GetItem(), srt::ClassOf<kvgame::Equipment>()));
    EXPECT_EQ(countdown->GetItem()->id, 12);
    // The configured loot is put back before the links are written, so the piece found after
    // reading them has to come from LoadLinks.
    countdown->SetItem(configured);
    const std::vector<uint8_t> links = game_test::Written([&](srt::BinaryWriter* w) { tile->SaveLinks(w); });
    game_test::ReadFrom(links, [&](srt::BinaryReader* r) { tile->LoadLinks(r, MapTile::kCurrentSaveVersion); });
    EXPECT_EQ(countdown->GetItem()->id, 12);
}

class HintedPickupTest : public YearTileTest
{
protected:
    // The fog is closed and the countdown is among the tile's components before Awake runs,
    // because that is where the tile subscribes to the countdown's PickupSpawned event.
    void SetUp() override
    {
        YearTileTest::SetUp();
        m_Hints = game_test::NewGameObject<kvgame::HintManager>();
        m_Controller->hintManager = m_Hints;
        game_test::GiveClosedFog(m_World.map);
        m_Countdown = game_test::NewGameObject<kvgame::YearCountdown>();
        m_Countdown->years = 3;
        m_Tile = PutTile<kvgame::HintedPickupTile>(2, 2, 49, {m_Countdown});
        m_Tile->Awake();
    }
    kvgame::HintManager* m_Hints = nullptr;
    kvgame::YearCountdown* m_Countdown = nullptr;
    kvgame::HintedPickupTile* m_Tile = nullptr;
};

TEST_F(HintedPickupTest, OnlyAPickupOnAnUncoveredTileQueuesItsHint)
{
    ASSERT_NE(m_Countdown->PickupSpawned, nullptr);
    // The same event is raised twice and only the fog over (2, 2) differs. While the cell is
    // covered, neither the pending flag nor the turn queue changes.
    m_Countdown->PickupSpawned->Invoke(nullptr);
    EXPECT_FALSE(m_Tile->IsPending());
    EXPECT_EQ(QueuedAtLevel0(), 0);
    m_World.map->GetFog()->SetRevealed(GridCoord{2, 2}, true);
    m_Countdown->PickupSpawned->Invoke(nullptr);
    EXPECT_TRUE(m_Tile->IsPending());
    EXPECT_EQ(QueuedAtLevel0(), 1);
}

TEST_F(HintedPickupTest, ATurnEndsWithoutAHintAndTheClosedHandlerLeavesTheHintManager)
{
    m_Tile->Interact();
    EXPECT_EQ(Finishes(), 1u);
    // A closed hint ends the turn once: the handler leaves the event first.
    m_Tile->hintPending = true;
    // Sets up by hand the state of an open hint: the flag is on and the handler sits in both the
    // tile's field and the hint manager's event. The method is looked up on the tile's own class
    // as an instance method, and the tile is the delegate's target.
    m_Tile->hintClosedHandler = static_cast<kvgame::TurnEndedHandler*>(srt::DelegateNew(
        srt::ClassOf<kvgame::TurnEndedHandler>(), m_Tile,
        srt::ClassGetMethodByName(m_Tile->klass, "OnHintClosed", 1, srt::kLookupInstanceOnly)));
    m_Hints->AddClosedHandler(m_Tile->hintClosedHandler);
    m_Hints->Closed->Invoke(m_Hints);
    // One end came from the turn without a hint and one from the closed hint. The null event below
    // shows that the tile no longer listens, so another hint's closing cannot end its turn again.
    EXPECT_EQ(Finishes(), 2u);
    EXPECT_FALSE(m_Tile->IsPending());
    EXPECT_EQ(m_Hints->Closed, nullptr);
}

TEST_F(HintedPickupTest, TheInfoShowsTheLootAmountTheYearsAndTheYearsLeft)
{
    game_test::InstallItemPrototypes();
    m_Countdown->SetItem(game_test::NewLoot(5, 50));
    // The last number is the due year minus the current year, here 1. It is separate from the
    // configured 3 years, which come second.
    m_Countdown->dueYear = m_Controller->GetYear() + 1;
    EXPECT_EQ(Texts(m_Tile->GetDescriptionArgs()), (std::vector<std::string>{"50", "3", "1"}));
    // Equipment has no loot amount to show, so the same call raises a script exception.
    m_Countdown->SetItem(game_test::NewEquipment(8));
    EXPECT_THROW((void)m_Tile->GetDescriptionArgs(), srt::ScriptException);
}

// ---- The countdown dwelling ----------------------------------------------------------------------

class CountdownDwellingTest : public YearTileTest
{
protected:
    // The script constructor is run explicitly and the parts are then attached by hand. Each call
    // puts its dwelling on (3, 3), so a second one takes the first one's place on the map, while
    // the first can still be used through its pointer.
    kvgame::CountdownDwellingTile* NewDwelling()
    {
        auto* dwelling = m_World.Put<kvgame::CountdownDwellingTile>(3, 3, 53);
        srt::Object* exception = nullptr;
        srt::ObjectRunConstructor(dwelling, &exception);
        dwelling->locationSprites = game_test::NewGameObject<kvgame::LocationSprites>();
        dwelling->locationSprites->owner = dwelling;
        dwelling->flasher = game_test::NewGameObject<kvgame::SpriteFlasher>();
        dwelling->spriteRenderer = game_test::NewAlive<KavelEngine::SpriteRenderer>();
        dwelling->candidates = kvapi::NewObject<srt::List<kvgame::Character*>>();
        dwelling->candidates->ctor();
        dwelling->AddTurnEndedHandler(game_test::TurnEndRecorder());
        return dwelling;
    }
    kvgame::LocationTile* NewLocation(int32_t x, int32_t y, bool unlocked)
    {
        auto* location = m_World.Put<kvgame::LocationTile>(x, y, 30);
        location->sprites = game_test::NewGameObject<kvgame::LocationSprites>();
        location->sprites->owner = location;
        // Written straight to the field, which tells no listener. Only a later SetUnlocked reaches
        // a dwelling that watches the locations.
        location->sprites->unlocked = unlocked;
        return location;
    }
};

TEST_F(CountdownDwellingTest, ALoadCapsTheCounterAndTheYearsToTheStrike)
{
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    EXPECT_EQ(dwelling->GetCounter(), 16);
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 30);
    std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { dwelling->Save(w); });
    ASSERT_GE(bytes.size(), 2u);
    // The last two saved bytes hold the counter and the turns to the strike. Both are raised above
    // their limits, and the load brings them down to 15 and 30. The loaded dwelling starts with 3
    // and 2, so the results cannot be values it already had.
    bytes[bytes.size() - 2] = 200;
    bytes[bytes.size() - 1] = 40;
    kvgame::CountdownDwellingTile* loaded = NewDwelling();
    loaded->counter = 3;
    loaded->turnsUntilStrike = 2;
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, MapTile::kCurrentSaveVersion); });
    EXPECT_EQ(loaded->GetCounter(), 15);
    EXPECT_EQ(loaded->GetTurnsUntilStrike(), 30);

    // A counter run below zero is stored as 0, not wrapped to a full one.
    dwelling->counter = -3;
    const std::vector<uint8_t> spent = game_test::Written([&](srt::BinaryWriter* w) { dwelling->Save(w); });
    game_test::ReadFrom(spent, [&](srt::BinaryReader* r) { loaded->Load(r, MapTile::kCurrentSaveVersion); });
    EXPECT_EQ(loaded->GetCounter(), 0);
}

TEST_F(CountdownDwellingTest, ATurnWithoutAStrikeDueEndsAtOnce)
{
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    // The turn only looks at the number and leaves it at 5; it is the change of year that counts
    // it down.
    dwelling->turnsUntilStrike = 5;
    dwelling->Interact();
    EXPECT_EQ(Finishes(), 1u);
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 5);
}

TEST_F(CountdownDwellingTest, UnlockingTheLastLocationPushesTheCounterBackAndCompletesTheQuestOnce)
{
    kvgame::LocationTile* first = NewLocation(1, 1, true);
    kvgame::LocationTile* last = NewLocation(6, 6, false);
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    auto* quest = game_test::NewAsset<kvgame::Quest>();
    dwelling->SetQuest(quest);
    // The dwelling can watch only locations that are on the map by now, so both are placed before
    // this call.
    dwelling->WatchLocations();
    dwelling->counter = 14;
    // This opens the last locked location, so all are open: the counter goes from 14 to 15, both
    // locations are locked again and the quest is completed. Opening the first one afterwards does
    // nothing, because the last one is locked by then.
    last->SetUnlocked(true);
    EXPECT_EQ(dwelling->GetCounter(), 15);
    EXPECT_FALSE(first->IsUnlocked());
    EXPECT_FALSE(last->IsUnlocked());
    EXPECT_TRUE(quest->IsCompleted());
    first->SetUnlocked(true);
    EXPECT_EQ(dwelling->GetCounter(), 14 + 1); // one still locked: nothing
}

TEST_F(CountdownDwellingTest, RevealsCountDownFlashNearTheEndAndUncoverTheCrossBelowFifteen)
{
    UseRevealMap();
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    // The counter is lowered first and then compared. 16 becomes 15 and reveals nothing; 15
    // becomes 14 and uncovers the dwelling's cell and its four sides.
    dwelling->counter = 16;
    dwelling->OnRevealed();
    EXPECT_EQ(dwelling->GetCounter(), 15);
    EXPECT_TRUE(game_test::g_Revealed.empty());
    dwelling->OnRevealed();
    EXPECT_EQ(game_test::g_Revealed.size(), 5u);

    // 2 becomes 1 and the sprite flashes; 3 becomes 2 and the flashing stops again. The second
    // step shows that the flasher is also switched off, not just on.
    dwelling->counter = 2;
    dwelling->OnRevealed();
    EXPECT_TRUE(dwelling->flasher->IsFlashing());
    dwelling->counter = 3;
    dwelling->OnRevealed();
    EXPECT_FALSE(dwelling->flasher->IsFlashing());
}

TEST_F(CountdownDwellingTest, TheResidentIsOfTheOtherGenderNineTimesInTenAndLivesToNinetyNine)
{
    game_test::InstallItemPrototypes();
    (void)game_test::InstallTestLooks();
    // The powered people of the looks come with a mover, as the prefab has one.
    srt::Object* powered = g_Engine.resources[kvgame::names::kPoweredCharacterPrefabPath];
    // The cast relies on the character being the first entry in the prefab's component list.
    static_cast<kvgame::Character*>(g_Engine.components[powered][0])->mover =
        game_test::NewGameObject<kvgame::CharacterMover>();
    kvgame::NameGenerator::Reset();
    static const std::string lists =
        "<names><list1><n>Ann</n></list1><list2><n>Bo</n></list2><list3/><list4/><list5/></names>";
    g_Engine.resources[kvgame::names::kNameListsPath] = game_test::NewTextAsset(lists);
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    dwelling->player = m_Player;
    m_Player->gender = 0;
    // The birth year makes the player 40, and the resident is expected to be 40 as well, whatever
    // the gender turns out to be.
    m_Player->GetLifespan()->birthYear = m_Controller->GetYear() - 40;
    // A draw of 0.5 gives the other gender and 0.05 the player's own. Both are tried for each
    // gender, so a fixed result would fail in two of the four cases.
    const struct
    {
        int32_t playerGender;
        float draw;
        int32_t gender;
    } cases[] = {{0, 0.5f, 1}, {0, 0.05f, 0}, {1, 0.5f, 0}, {1, 0.05f, 1}};
    for (const auto& c : cases)
    {
        m_Player->gender = c.playerGender;
        g_Engine.values = {c.draw};
        kvgame::Character* resident = dwelling->CreateCandidate(false);
        ASSERT_NE(resident, nullptr);
        EXPECT_EQ(resident->GetGender(), c.gender);
        EXPECT_EQ(resident->GetLifespan()->GetTotalYears(), 99);
        EXPECT_EQ(resident->GetLifespan()->GetAge(), 40);
        EXPECT_EQ(resident->rank, 6);
    }
}

TEST_F(CountdownDwellingTest, AYearWithoutAMapPlayerResetsAnOpenDwellingAndWithOneCountsToTheStrike)
{
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    kvgame::LocationTile* location = NewLocation(1, 1, true);
    dwelling->WatchLocations();
    dwelling->locationSprites->unlocked = true;
    // The counter is already below zero and the map has no player. The change of year then starts
    // over: the counter returns to 15, and the dwelling and the watched location are closed.
    dwelling->counter = -2;
    dwelling->OnYearChanged(31);
    EXPECT_EQ(dwelling->GetCounter(), 15);
    EXPECT_FALSE(dwelling->locationSprites->IsUnlocked());
    EXPECT_FALSE(location->IsUnlocked());

    m_World.map->player = game_test::NewCharacter<kvgame::Character>(m_World, nullptr);
    // With a player on the map the years count toward the strike: 2 becomes 1 and nothing is
    // queued, then 1 becomes 0 and one turn is queued for the strike.
    dwelling->turnsUntilStrike = 2;
    dwelling->OnYearChanged(32);
    EXPECT_EQ(QueuedAtLevel0(), 0);
    dwelling->OnYearChanged(33);
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 0);
    EXPECT_EQ(QueuedAtLevel0(), 1);
}

TEST_F(CountdownDwellingTest, AtTheEndTheDwellingHandsItsMapAPlayerWithAKillQuest)
{
    const std::vector<kvgame::Quest*> assets = game_test::InstallQuestAssets(50);
    auto* quests = game_test::NewGameObject<kvgame::QuestManager>();
    m_Controller->questManager = quests;
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    // The map's level enters the reward: the quest asset's own score plus 500 plus 1000 for each
    // level, so level 2 adds 2500.
    m_World.map->level = 2;
    kvgame::Character* rival = game_test::NewCharacter<kvgame::Character>(m_World, m_World.Tile(7, 7));
    m_World.map->player = rival; // the map's player, alive: the spawn keeps it
    dwelling->Activate();
    EXPECT_TRUE(dwelling->locationSprites->IsUnlocked());
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 3);
    // The rival stood on (7, 7) and is now among the dwelling's occupants, so Activate moves the
    // existing player instead of creating another.
    EXPECT_TRUE(dwelling->GetOccupants()->Contains(rival));
    ASSERT_EQ(quests->quests->get_Count(), 1);
    auto* quest = static_cast<kvgame::KillQuest*>(quests->quests->get_Item(0));
    EXPECT_EQ(quest->GetTarget(), rival);
    EXPECT_TRUE(quest->IsStarted());
    EXPECT_EQ(quest->rewardScore, assets[15]->rewardScore + 500 + 1000 * 2);
    // An open dwelling is not opened twice.
    dwelling->Activate();
    EXPECT_EQ(quests->quests->get_Count(), 1);
}

TEST_F(CountdownDwellingTest, AStrikeTakesFromTheLivingAroundItsTargetButSparesTheExemptKinds)
{
    // Makes a tile of the given kind whose years can be struck. The years are entered as the
    // tile's component, as they are found through the tile.
    auto holder = [&](int32_t x, int32_t y, int32_t kind, int32_t total)
    {
        auto* years = game_test::NewGameObject<kvgame::Lifespan>();
        years->absolute = true;
        years->totalYears = total;
        MapTile* tile = m_World.Put<game_test::RecordingTile>(x, y, kind);
        g_Engine.components[tile] = {tile, years};
        return years;
    };
    kvgame::Lifespan* field = holder(2, 3, 15, 4000);
    (void)holder(3, 4, 13, 4000); // the home
    (void)holder(4, 3, 6, 4000);  // closed to everyone
    (void)holder(3, 2, 40, 0);    // out of years already
    auto* target = m_World.Put<kvgame::TownTile>(3, 3, 52);
    srt::List<kvgame::Lifespan*>* struck = kvgame::CountdownDwellingTile::StruckHolders(m_World.map->GetNeighbourTiles(target));
    // Four holders surround the target and one is left. Kinds 13 and 6 are exempt, and the one
    // with 0 years has nothing to lose.
    ASSERT_EQ(struck->get_Count(), 1);
    EXPECT_EQ(struck->get_Item(0), field);

    // Without a target on the player's map the strike is skipped and comes back in 3 years.
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    dwelling->turnsUntilStrike = 0;
    (void)Run(dwelling->StrikeRoutine());
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 3);
    EXPECT_EQ(Finishes(), 1u);
}

class StrikeTest : public CountdownDwellingTest
{
protected:
    void SetUp() override
    {
        // The HUD's engine fakes are started before the base fixture builds its world, and without
        // them the camera and toast panel below could not be set up.
        ASSERT_TRUE(game_test::StartHudTestEngine());
        CountdownDwellingTest::SetUp();
        m_Camera = game_test::NewGameObject<kvgame::MapCamera>();
        m_Camera->ctor();
        game_test::NewObjectWith({m_Camera, game_test::NewAlive<KavelEngine::Camera>()});
        // The place and the orthographic size are set before the camera's Awake, so it starts from
        // known values. The transform refers to m_Place, which lets RunStrike move the camera by
        // writing to it.
        m_Place.position = KavelEngine::Vector3{3.0f, 4.0f, -50.0f};
        g_Engine.transforms[kvapi::ToBinding(m_Camera->get_gameObject().object())] = game_test::NewTransform(m_Place);
        game_test::g_Hud.orthographicSize = 4.0f;
        m_Camera->Awake();
        m_Camera->SetPanelOffset(false);
        m_Controller->mapCamera = m_Camera;
        m_Toasts = game_test::InstallToastPanel();
        m_Controller->toastPanel = m_Toasts;
    }
    // Runs the strike to its end, the camera arriving wherever it is sent.
    void RunStrike(kvgame::CountdownDwellingTile* dwelling)
    {
        auto* steps = static_cast<srt::ScriptIterator*>(dwelling->StrikeRoutine().object());
        for (int i = 0; i < 100 && steps->MoveNext(); ++i)
        {
            // After each step the camera is put where it was sent, at the zoom it was given.
            // Otherwise a routine that waits for its arrival would use up the 100 steps.
            m_Place.position = m_Camera->target;
            game_test::g_Hud.orthographicSize = m_Camera->GetZoom();
        }
    }
    kvgame::MapCamera* m_Camera = nullptr;
    game_test::FakeTransform m_Place;
    kvgame::ToastPanel* m_Toasts = nullptr;
};

TEST_F(StrikeTest, AStrikeTakesThreeThousandYearsAroundTheFirstTargetAndComesBackInThirty)
{
    game_test::UseTerms({{kvgame::CountdownDwellingTile::kStrikeTitleTerm, "Struck"},
                         {kvgame::CountdownDwellingTile::kStrikeTextTerm, "Years lost"}});
    auto* type = game_test::NewAsset<kvgame::TownType>();
    // The strike finds its target by the name of the town's type, so the type asset gets the first
    // of the target names.
    g_Engine.names[type] = kvgame::CountdownDwellingTile::kTargetNames[0];
    auto* target = m_World.Put<kvgame::TownTile>(2, 7, 52);
    target->townType = type;
    auto* years = game_test::NewGameObject<kvgame::Lifespan>();
    years->absolute = true;
    years->totalYears = 4000;
    MapTile* field = m_World.Put<game_test::RecordingTile>(2, 8, 15);
    g_Engine.components[field] = {field, years};
    auto* homeYears = game_test::NewGameObject<kvgame::Lifespan>();
    homeYears->absolute = true;
    homeYears->totalYears = 4000;
    MapTile* home = m_World.Put<game_test::RecordingTile>(1, 7, 13);
    g_Engine.components[home] = {home, homeYears};
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    m_World.map->player = game_test::NewCharacter<kvgame::Character>(m_World, m_World.Tile(8, 8));
    m_World.map->player->animator = game_test::NewAlive<KavelEngine::Component>();
    dwelling->turnsUntilStrike = 0;
    RunStrike(dwelling);
    // The field above the target loses 3000 of its 4000 years. The home to its left has kind 13
    // and keeps its own. A strike that hit a target returns in 30, not in the 3 of a skipped one.
    EXPECT_EQ(years->GetTotalYears(), 1000);
    EXPECT_EQ(homeYears->GetTotalYears(), 4000);
    EXPECT_EQ(dwelling->GetTurnsUntilStrike(), 30);
    const std::vector<game_test::PostedToast> toasts = game_test::PostedToasts(m_Toasts);
    ASSERT_EQ(toasts.size(), 1u);
    EXPECT_EQ(toasts[0].title, "Struck");
    EXPECT_EQ(Finishes(), 1u);
    // The terms are shared beyond this test, so they are emptied for the next.
    game_test::UseTerms({});
}

TEST_F(CountdownDwellingTest, TheControllersSpecialTownIsTheWorldsFirstCountdownDwelling)
{
    auto* world = game_test::NewGameObject<kvgame::WorldMapManager>();
    world->maps = srt::Array<kvgame::WorldMap*>::New(1);
    (*world->maps)[0] = m_World.map;
    m_Controller->currentWorld = world;
    // Null first, then the dwelling: the failed search is not remembered, so a dwelling built
    // later is found.
    EXPECT_EQ(m_Controller->GetSpecialTown(), nullptr);
    kvgame::CountdownDwellingTile* dwelling = NewDwelling();
    EXPECT_EQ(m_Controller->GetSpecialTown(), dwelling);
}

// ---- The companion -------------------------------------------------------------------------------

class CompanionTest : public YearTileTest
{
protected:
    // The mover and its character need each other, so the link back is set by hand. Both
    // indicators are switched off explicitly, because an object missing from the table counts as
    // active.
    kvgame::CompanionMover* NewCompanion(kvgame::MapTile* tile)
    {
        kvgame::Character* companion =
            game_test::NewCharacter<kvgame::Character, kvgame::CompanionMover>(m_World, tile);
        auto* mover = static_cast<kvgame::CompanionMover*>(companion->mover);
        mover->character = companion;
        mover->player = m_Player;
        mover->indicatorA = game_test::NewAlive<KavelEngine::GameObject>();
        mover->indicatorB = game_test::NewAlive<KavelEngine::GameObject>();
        g_Engine.active[kvapi::ToBinding(mover->indicatorA)] = false;
        g_Engine.active[kvapi::ToBinding(mover->indicatorB)] = false;
        return mover;
    }
    void Carry(std::vector<int32_t> ids)
    {
        // All four slots are written each time, so pieces from an earlier call do not stay; an
        // empty list clears the player's equipment.
        for (int32_t slot = 0; slot < 4; ++slot)
            (*m_Player->equipment)[slot] =
                slot < static_cast<int32_t>(ids.size()) ? game_test::NewEquipment(ids[slot]) : nullptr;
    }
};

TEST_F(CompanionTest, ThePiecesThePlayerCarriesChooseTheFollowingAndItsIndicator)
{
    kvgame::CompanionMover* mover = NewCompanion(m_World.Tile(2, 2));
    // Piece 8 or 9 makes the companion follow and switches on indicator B. With 25 among them,
    // indicator A is chosen instead. Switching between the two does not turn the other off; only
    // carrying none of them turns off both.
    Carry({8, 9});
    mover->Refresh(false);
    EXPECT_TRUE(mover->IsFollowing());
    EXPECT_TRUE(mover->HasDestination());
    EXPECT_FALSE(Active(mover->indicatorA));
    EXPECT_TRUE(Active(mover->indicatorB));

    Carry({25, 8});
    mover->Refresh(false);
    EXPECT_TRUE(Active(mover->indicatorA));
    Carry({8});
    mover->Refresh(false);
    EXPECT_TRUE(mover->IsFollowing());
    EXPECT_TRUE(Active(mover->indicatorA)); // only the chosen one is switched on
    EXPECT_TRUE(Active(mover->indicatorB));
    // The cell right above is refused while the companion follows, as it goes where the player
    // leads.
    EXPECT_FALSE(mover->CanMoveTo(GridCoord{2, 3}));

    Carry({});
    mover->Refresh(true);
    EXPECT_FALSE(mover->IsFollowing());
    EXPECT_FALSE(Active(mover->indicatorA));
    EXPECT_FALSE(Active(mover->indicatorB));
}

TEST_F(CompanionTest, OnAnotherMapTheCompanionNeverFollowsAndAStartedFollowingAsksForATurn)
{
    kvgame::CompanionMover* mover = NewCompanion(m_World.Tile(2, 2));
    Carry({25});
    MapTile* home = mover->character->tile;
    // The tile belongs to another map than the player's. Piece 25 is carried, so the map alone
    // keeps the companion from following and from asking for a turn.
    auto* elsewhere = game_test::NewAlive<game_test::RecordingTile>();
    elsewhere->worldMap = game_test::NewGameObject<kvgame::WorldMap>();
    mover->character->tile = elsewhere;
    mover->Refresh(true);
    EXPECT_FALSE(mover->IsFollowing());
    EXPECT_FALSE(Active(mover->indicatorA));
    EXPECT_EQ(m_Controller->turnQueues->get_Count(), 0);

    mover->character->tile = home;
    mover->Refresh(true);
    EXPECT_TRUE(mover->IsFollowing());
    // The turn goes to the queue at index 1, so at least two queues have to exist before that one
    // is read.
    ASSERT_GE(m_Controller->turnQueues->get_Count(), 2);
    EXPECT_EQ(m_Controller->turnQueues->get_Item(1)->get_Count(), 1);
}

TEST_F(CompanionTest, AFollowingCompanionHeadsForThePlayer)
{
    kvgame::CompanionMover* mover = NewCompanion(m_World.Tile(2, 2));
    Carry({9});
    mover->PlanMove(3, false);
    EXPECT_TRUE(mover->IsFollowing());
    EXPECT_EQ(mover->GetDestination().x, 5);
    EXPECT_EQ(mover->GetDestination().y, 5);
    ASSERT_NE(mover->GetNextTile(), nullptr);
    // From (2, 2) to the player on (5, 5) the squared distance is 9 + 9 = 18. A smaller value
    // means that the first step already leads closer, without fixing which way around it goes.
    EXPECT_LT(mover->GetNextTile()->GetGridPosition().SqrDistance(GridCoord{5, 5}), 18.0f);
}

TEST_F(CompanionTest, TheIntroductionHidesAFoggedCellAgainAndEndsWithIntroduced)
{
    game_test::GiveClosedFog(m_World.map);
    kvgame::CompanionMover* mover = NewCompanion(m_World.Tile(2, 2));
    mover->AddTurnEndedHandler(game_test::TurnEndRecorder());
    // Index 2 * 10 + 2 is the cell (2, 2). Its tile is tied to the map explicitly so that the
    // routine reaches the fog which is checked afterwards.
    m_World.map->tiles->data()[2 * 10 + 2]->worldMap = m_World.map;
    (void)Run(mover->IntroductionRoutine());
    EXPECT_FALSE(m_World.map->GetFog()->IsRevealed(GridCoord{2, 2}));
    // The turn's end is reported with the mover as its sender, not with the character it moves.
    EXPECT_EQ(game_test::g_TurnEnds, std::vector<srt::Object*>{mover});
}

// ---- The rigid-body mover ------------------------------------------------------------------------

class GridMoverTest : public YearTileTest
{
protected:
    void SetUp() override
    {
        YearTileTest::SetUp();
        g_CastAnswer = nullptr;
        g_Casts.clear();
        game_test::g_CantMove.clear();
        // Put back before each test, because the glides of an earlier one have moved it. The body
        // then starts on (2, 3).
        g_BodyPlace = {};
        g_BodyPlace.position = KavelEngine::Vector3{2.0f, 3.0f, 0.0f};
        m_Mover = game_test::NewGameObject<game_test::TestGridMover>();
        m_Mover->collider = game_test::NewAlive<KavelEngine::Collider2D>();
        m_Mover->body = game_test::NewAlive<KavelEngine::Rigidbody2D>();
        m_Mover->inverseMoveTime = 10.0f;
        g_Engine.transforms[m_Mover] = game_test::NewTransform(g_BodyPlace);
        // A frame covers 10 * 0.05 = 0.5 of a cell, so a step to the next cell takes two frames.
        g_Engine.deltaTime = 0.05f;
        game_test::g_Feedback.routines.clear();
    }
    // A blocker on the line, with or without a GridBlocker.
    KavelEngine::Collider2D* NewBlocker(bool withPart)
    {
        auto* collider = game_test::NewAlive<KavelEngine::Collider2D>();
        g_Engine.transforms[collider] = game_test::NewTransform(m_BlockerPlace);
        if (withPart)
        {
            m_Part = game_test::NewGameObject<game_test::GridBlocker>();
            // The part is entered under the collider's transform, not under the collider, since
            // the mover asks the transform of the hit for it.
            g_Engine.componentOf[g_Engine.transforms[collider]] = m_Part;
        }
        return collider;
    }
    game_test::TestGridMover* m_Mover = nullptr;
    game_test::FakeTransform m_BlockerPlace;
    game_test::GridBlocker* m_Part = nullptr;
};

TEST_F(GridMoverTest, AFreeStepGlidesToItsCellAndABlockedOneStaysWithTheBlockersTransform)
{
    KavelEngine::RaycastHit2D hit{};
    EXPECT_TRUE(m_Mover->Move(1, 0, hit));
    ASSERT_EQ(g_Casts.size(), 1u);
    EXPECT_EQ(g_Casts[0].second.x, 3.0f);
    EXPECT_EQ(g_Casts[0].second.y, 3.0f);
    ASSERT_EQ(game_test::g_Feedback.routines.size(), 1u);
    auto* glide = static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines.back());
    std::vector<float> xs;
    // The position is read after each frame, with a limit of 10 in case the glide does not end: 2
    // becomes 2.5, then 3, and the third MoveNext reports the end.
    while (glide->MoveNext() && xs.size() < 10)
        xs.push_back(g_BodyPlace.position.x);
    ASSERT_EQ(xs.size(), 2u); // 0.5 a frame: two frames, then it stands on its cell
    EXPECT_NEAR(xs[0], 2.5f, 1e-5f);
    EXPECT_EQ(g_BodyPlace.position.x, 3.0f);

    g_CastAnswer = NewBlocker(false);
    KavelEngine::RaycastHit2D blocked{};
    EXPECT_FALSE(m_Mover->Move(0, 1, blocked));
    ASSERT_NE(blocked.get_transform(), nullptr);
    EXPECT_EQ(blocked.get_transform().object(), g_Engine.transforms[g_CastAnswer]);
    // A blocked step returns false and leaves the body where the first glide put it, at a height
    // of 3.
    EXPECT_EQ(g_BodyPlace.position.y, 3.0f);
}

TEST_F(GridMoverTest, AStepInPlaceEndsAtTheFirstCheckAndTwoStepsStartTwoGlides)
{
    KavelEngine::RaycastHit2D hit{};
    // A step of (0, 0) counts as free and starts a glide, which has no distance to cover and ends
    // at its first MoveNext without moving the body.
    EXPECT_TRUE(m_Mover->Move(0, 0, hit));
    ASSERT_EQ(game_test::g_Feedback.routines.size(), 1u);
    EXPECT_FALSE(static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines[0])->MoveNext());
    EXPECT_EQ(g_BodyPlace.position.x, 2.0f);
    // Both steps are taken before any glide has run, so both start from (2, 3) and end on (3, 3)
    // and (2, 4). The first frame moves the body to (2.5, 3). The other glide then pulls it from
    // there toward (2, 4), so x falls and y rises.
    EXPECT_TRUE(m_Mover->Move(1, 0, hit));
    EXPECT_TRUE(m_Mover->Move(0, 1, hit));
    ASSERT_EQ(game_test::g_Feedback.routines.size(), 3u);
    // Both glides move the body toward their own end.
    (void)static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines[1])->MoveNext();
    EXPECT_NEAR(g_BodyPlace.position.x, 2.5f, 1e-5f);
    (void)static_cast<srt::ScriptIterator*>(game_test::g_Feedback.routines[2])->MoveNext();
    EXPECT_LT(g_BodyPlace.position.x, 2.5f);
    EXPECT_GT(g_BodyPlace.position.y, 3.0f);
}

TEST_F(GridMoverTest, ABlockerReachesTheHookOnlyWithThePartAskedFor)
{
    g_CastAnswer = NewBlocker(false);
    // The collider blocks the step but has no GridBlocker, so the hook is not called.
    m_Mover->AttemptMove<game_test::GridBlocker>(1, 0);
    EXPECT_TRUE(game_test::g_CantMove.empty());
    g_CastAnswer = NewBlocker(true);
    m_Mover->AttemptMove<game_test::GridBlocker>(1, 0);
    EXPECT_EQ(game_test::g_CantMove, std::vector<srt::Object*>{m_Part});
    g_CastAnswer = nullptr;
    m_Mover->AttemptMove<game_test::GridBlocker>(1, 0);
    // Still one entry: a free step does not call the hook either, even when it asks for the part.
    EXPECT_EQ(game_test::g_CantMove.size(), 1u);
}
} // namespace
