#include "Tools/GameData/GameData.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    EXPECT_TRUE(Refused("town type \"R7\""));

    m_Content = gamedata::MakeGameContent(false);
    auto& prefabs = m_Content.prefabs;
    prefabs.erase(std::remove_if(prefabs.begin(), prefabs.end(),
                                 [](const gamedata::ContentPrefab& p) { return p.resourcePath == "Tiles/Kind56"; }),
                  prefabs.end());
    EXPECT_TRUE(Refused("tile kind 56"));
}
