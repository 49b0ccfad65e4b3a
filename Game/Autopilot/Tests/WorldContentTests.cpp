#include "Game/Core/SceneNames.h"
#include "Tools/GameData/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>

namespace
{
// The generated world's content passes the tool's checks, and each kind of
// fault in it is refused with a message that names it.
class WorldContentTest : public ::testing::Test
{
protected:
    gamedata::GameContent m_Content = gamedata::MakeGameContent(false);

    gamedata::FieldValue* MapField(const std::string& prefab, const std::string& field)
    {
        for (gamedata::ContentPrefab& p : m_Content.prefabs)
            if (p.resourcePath == prefab)
                for (gamedata::FieldValue& f : p.objects[0].behaviours[0].fields)
                    if (f.name == field)
                        return &f;
        return nullptr;
    }
    // The game scene's main world: its index and its maps' indices.
    gamedata::ContentScene& Game() { return m_Content.scenes[1]; }
    int MainWorld()
    {
        for (size_t i = 0; i < Game().objects.size(); ++i)
            if (Game().objects[i].name == kvgame::names::kMainWorld)
                return static_cast<int>(i);
        return -1;
    }
    std::vector<gamedata::ContentObject*> MainWorldMaps()
    {
        std::vector<gamedata::ContentObject*> maps;
        const int world = MainWorld();
        for (gamedata::ContentObject& o : Game().objects)
            if (o.parent == world && world >= 0 && o.name != kvgame::names::kWorldParticles)
                maps.push_back(&o);
        return maps;
    }
    bool Refused(const std::string& part)
    {
        const std::string error = gamedata::CheckGameContent(m_Content);
        EXPECT_NE(error.find(part), std::string::npos) << error;
        return !error.empty();
    }
};
} // namespace

TEST_F(WorldContentTest, TheWorldContentPassesItsChecks)
{
    EXPECT_EQ(gamedata::CheckGameContent(m_Content), "");
    EXPECT_EQ(gamedata::TownTypeNames().size(), 23u);
    const auto type = std::find_if(m_Content.assets.begin(), m_Content.assets.end(),
                                   [](const gamedata::ContentAsset& a) { return a.resourcePath == "TownTypes/R3"; });
    ASSERT_NE(type, m_Content.assets.end());
    EXPECT_EQ(type->behaviour.className, "TownType");
    // Every type's people carry goods (a town without them gives its
    // champion and candidates nothing, and the goods panel shows none).
    for (const std::string& name : gamedata::TownTypeNames())
    {
        const auto asset =
            std::find_if(m_Content.assets.begin(), m_Content.assets.end(),
                         [&](const gamedata::ContentAsset& a) { return a.resourcePath == "TownTypes/" + name; });
        ASSERT_NE(asset, m_Content.assets.end()) << name;
        const auto goods = std::find_if(asset->behaviour.fields.begin(), asset->behaviour.fields.end(),
                                        [](const gamedata::FieldValue& f) { return f.name == "goods"; });
        ASSERT_NE(goods, asset->behaviour.fields.end()) << name;
        EXPECT_EQ(goods->refs.size(), 3u) << name;
    }
}

TEST_F(WorldContentTest, MoreThanFourTownsAreRefused)
{
    gamedata::FieldValue* towns = MapField("Maps/OuterMap", "townCount");
    ASSERT_NE(towns, nullptr);
    towns->value = 5;
    EXPECT_TRUE(Refused("asks for 5 towns"));
}

TEST_F(WorldContentTest, ARecipeLargerThanItsMapIsRefused)
{
    for (const char* side : {"width", "height"})
    {
        gamedata::FieldValue* f = MapField("Maps/RivalHuntMap", side);
        ASSERT_NE(f, nullptr);
        f->value = 8;
    }
    EXPECT_TRUE(Refused("58 cells of the 36"));
}

TEST_F(WorldContentTest, AMissingTownTypeOrTileKindIsRefused)
{
    auto& assets = m_Content.assets;
    assets.erase(std::remove_if(assets.begin(), assets.end(),
                                [](const gamedata::ContentAsset& a) { return a.resourcePath == "TownTypes/R7"; }),
                 assets.end());
    // The gallery's town-type entries name it too, and may be checked first.
    EXPECT_TRUE(Refused("R7\""));

    m_Content = gamedata::MakeGameContent(false);
    auto& prefabs = m_Content.prefabs;
    prefabs.erase(std::remove_if(prefabs.begin(), prefabs.end(),
                                 [](const gamedata::ContentPrefab& p) { return p.resourcePath == "Tiles/Kind56"; }),
                  prefabs.end());
    EXPECT_TRUE(Refused("tile kind 56"));
}

// The main world: the start map first, four fixed maps, three of no role and
// the final map, each with its map class, skin, frame of four sides of four
// pieces with four corners, fog and ground.
TEST_F(WorldContentTest, TheMainWorldHoldsNineMapsUnderTheirRoles)
{
    const int world = MainWorld();
    ASSERT_GE(world, 0);
    ASSERT_EQ(Game().objects[world].behaviours.size(), 1u);
    EXPECT_EQ(Game().objects[world].behaviours[0].className, "WorldLayout");
    std::vector<gamedata::ContentObject*> maps = MainWorldMaps();
    ASSERT_EQ(maps.size(), static_cast<size_t>(kvgame::names::kMainWorldMaps));
    EXPECT_EQ(maps[0]->name, kvgame::names::kStartMapName);
    EXPECT_EQ(maps[0]->behaviours[0].className, "WorldMapLayoutC");
    EXPECT_EQ(maps[8]->name, kvgame::names::kFinalMapName);
    int fixed = 0;
    std::set<std::string> classes;
    for (gamedata::ContentObject* map : maps)
    {
        SCOPED_TRACE(map->name);
        fixed += map->name == kvgame::names::kFixedMapName;
        ASSERT_EQ(map->behaviours.size(), 2u);
        classes.insert(map->behaviours[0].className);
        EXPECT_EQ(map->behaviours[1].className, "TownSkin");
        const int index = static_cast<int>(map - Game().objects.data());
        std::vector<std::string> children;
        int pieces = 0;
        for (const gamedata::ContentObject& o : Game().objects)
        {
            if (o.parent == index)
                children.push_back(o.name);
            if (o.emptyRenderer && o.parent > index && Game().objects[o.parent].parent > index &&
                Game().objects[Game().objects[o.parent].parent].parent == index)
                ++pieces;
        }
        EXPECT_EQ(children, (std::vector<std::string>{kvgame::names::kBorderName, kvgame::names::kFogName,
                                                      kvgame::names::kGroundContainer}));
        EXPECT_EQ(pieces, 4 * 4 + 4);
    }
    EXPECT_EQ(fixed, 4);
    // The three layouts, and the map types that some rules single out.
    EXPECT_EQ(classes, (std::set<std::string>{"OuterMap", "RivalHuntMap", "WorldMapB", "WorldMapLayoutA",
                                              "WorldMapLayoutB", "WorldMapLayoutC"}));
}

// A world the layout cannot lay out: four maps without a role, fewer than
// two maps besides the start and final ones, more maps than world cells;
// and a skin whose sprite stands in two border arrays (or twice in one).
TEST_F(WorldContentTest, AWorldTheLayoutCannotLayOutIsRefused)
{
    MainWorldMaps()[1]->name = "Map 1";
    EXPECT_TRUE(Refused("4 maps without a role"));

    m_Content = gamedata::MakeGameContent(false);
    for (gamedata::ContentObject* map : MainWorldMaps())
        if (map->name != kvgame::names::kStartMapName && map->name != kvgame::names::kFinalMapName)
            map->parent = -1;
    MainWorldMaps()[0]->name = "Start"; // now of no role
    EXPECT_TRUE(Refused("has 1 maps besides its start and final maps"));

    m_Content = gamedata::MakeGameContent(false);
    gamedata::ContentObject extra = *MainWorldMaps()[1];
    Game().objects.push_back(extra);
    EXPECT_TRUE(Refused("has 10 maps for its 9 world cells"));

    for (const char* field : {"topSprites", "sideSprites"})
    {
        m_Content = gamedata::MakeGameContent(false);
        gamedata::ContentBehaviour& skin = MainWorldMaps()[2]->behaviours[1];
        std::string gate;
        for (gamedata::FieldValue& f : skin.fields)
            if (f.name == "gateSprites")
                gate = f.refs[0];
        for (gamedata::FieldValue& f : skin.fields)
            if (f.name == field)
                f.refs.push_back(std::string(field) == "sideSprites" ? f.refs[0] : gate);
        EXPECT_TRUE(Refused(std::string(field) == "sideSprites" ? "in sideSprites twice" : "and in gateSprites"))
            << field;
    }
}

// Every map's lairs breed a monster kind the character factory makes (1 to
// 7): with any other, a lair never makes its boss. A skin of kind 0 (a
// plain person) or 10 is refused.
TEST_F(WorldContentTest, EverySkinBreedsAMonsterKindAndAnyOtherKindIsRefused)
{
    const auto kindOf = [](gamedata::ContentObject* map) -> gamedata::FieldValue*
    {
        for (gamedata::ContentBehaviour& b : map->behaviours)
            if (b.className == "TownSkin")
                for (gamedata::FieldValue& f : b.fields)
                    if (f.name == "residentKind")
                        return &f;
        return nullptr;
    };
    std::set<int> kinds;
    for (gamedata::ContentObject* map : MainWorldMaps())
    {
        gamedata::FieldValue* kind = kindOf(map);
        ASSERT_NE(kind, nullptr) << map->name;
        EXPECT_GE(kind->value, 1) << map->name;
        EXPECT_LE(kind->value, 7) << map->name;
        kinds.insert(static_cast<int>(kind->value));
    }
    EXPECT_GT(kinds.size(), 1u);
    for (int wrong : {0, 10})
    {
        m_Content = gamedata::MakeGameContent(false);
        kindOf(MainWorldMaps()[3])->value = wrong;
        EXPECT_TRUE(Refused("breeds monster kind " + std::to_string(wrong) + " in its lairs")) << wrong;
    }
}

// Every skin has its water: a picture whose texture the overlay scrolls and
// four outer and four inner shore corners; a texture of a sprite that no
// catalogue holds is refused.
TEST_F(WorldContentTest, EverySkinHasItsWaterAndAMissingWaterTextureIsRefused)
{
    const auto field = [](gamedata::ContentBehaviour& skin, const std::string& name) -> gamedata::FieldValue&
    {
        for (gamedata::FieldValue& f : skin.fields)
            if (f.name == name)
                return f;
        throw std::runtime_error("no field " + name);
    };
    std::set<std::string> waters;
    for (gamedata::ContentObject* map : MainWorldMaps())
    {
        SCOPED_TRACE(map->name);
        gamedata::ContentBehaviour& skin = map->behaviours[1];
        const gamedata::FieldValue& sprite = field(skin, "waterSprite");
        ASSERT_EQ(sprite.refs.size(), 1u);
        waters.insert(sprite.refs[0]);
        const gamedata::FieldValue& texture = field(skin, "waterTexture");
        EXPECT_EQ(texture.refClass, "Texture");
        EXPECT_EQ(texture.refs, sprite.refs);
        EXPECT_EQ(field(skin, "outerCornerSprites").refs.size(), 4u);
        EXPECT_EQ(field(skin, "innerCornerSprites").refs.size(), 4u);
    }
    EXPECT_EQ(waters.size(), 3u); // one water per skin
    field(MainWorldMaps()[0]->behaviours[1], "waterTexture").refs = {"no such water"};
    EXPECT_TRUE(Refused("refers to the texture of sprite \"no such water\""));
}
