/*
 * Builds a market stall from faked UI children and checks what it shows for a good, a price, a
 * highlight and a label. The children are made under the names the stall's code uses and must
 * exist before it wakes. The tests then call its setters and read the images, texts and active
 * flags directly.
 */
#include "Game/Core/SceneNames.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/World/MarketStall.h"
#include "ScriptAPI/Core/GameObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

using game_test::g_Engine;
using KavelEngine::UI::Image;
using KavelEngine::UI::Text;
using kvgame::ItemDatabase;
using kvgame::MarketStall;

namespace
{
std::string StallText(Text* text)
{
    return srt::StringToUTF8(text->get_text());
}

class MarketStallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartUiTestEngine());
        m_Stall = game_test::NewGameObject<MarketStall>();
        game_test::NewObjectWith({m_Stall});
        m_Good = game_test::NewChild<Image>(m_Stall, kvgame::names::kStallGood);
        // Both amount texts have the same name and differ only in their parent image, so each must
        // hang under its own picture.
        m_GoodAmount = game_test::NewChild<Text>(m_Good, kvgame::names::kStallAmount);
        m_Price = game_test::NewChild<Image>(m_Stall, kvgame::names::kStallPrice);
        m_PriceAmount = game_test::NewChild<Text>(m_Price, kvgame::names::kStallAmount);
        m_Highlight = game_test::NewChild<Image>(m_Stall, kvgame::names::kStallHighlight);
        m_LabelText = game_test::NewChild<Text>(m_Stall, kvgame::names::kStallLabel);
        // Lets a search below the label's object find its text; it has to be registered before
        // `Awake`.
        g_Engine.inChildren[m_LabelText->get_gameObject().object()] = {m_LabelText};
        m_Stall->Awake();
    }
    bool Shown(KavelEngine::Component* part)
    {
        // An object with no recorded state counts as active, so a part that was never switched
        // shows as visible.
        const auto found = g_Engine.active.find(part->get_gameObject().object());
        return found == g_Engine.active.end() || found->second;
    }

    MarketStall* m_Stall = nullptr;
    Image* m_Good = nullptr;
    Text* m_GoodAmount = nullptr;
    Image* m_Price = nullptr;
    Text* m_PriceAmount = nullptr;
    Image* m_Highlight = nullptr;
    Text* m_LabelText = nullptr;
};

TEST_F(MarketStallTest, AGoodAndItsPriceShowTheirPicturesAndOnlyLootShowsAnAmount)
{
    EXPECT_FALSE(m_Stall->IsHighlighted()); // waking hides the highlight and the label
    EXPECT_FALSE(Shown(m_LabelText));
    kvgame::Item* good = ItemDatabase::CreateEquipment(12);
    kvgame::Item* price = ItemDatabase::CreateLoot(5, 120);
    m_Stall->SetGood(good);
    m_Stall->SetPrice(price);
    EXPECT_EQ(m_Stall->GetGood(), good);
    EXPECT_TRUE(m_Good->get_enabled());
    // The good is drawn with the item's sprite, the price with its icon.
    EXPECT_EQ(m_Good->get_sprite(), good->GetSprite());
    EXPECT_EQ(StallText(m_GoodAmount), "");
    EXPECT_TRUE(m_Price->get_enabled());
    EXPECT_EQ(m_Price->get_sprite(), price->GetIcon());
    EXPECT_EQ(StallText(m_PriceAmount), "120");

    // Null is a valid argument and empties the slot: the image is disabled and the old amount of
    // 120 goes away.
    m_Stall->SetGood(nullptr);
    m_Stall->SetPrice(nullptr);
    EXPECT_EQ(m_Stall->GetPrice(), nullptr);
    EXPECT_FALSE(m_Good->get_enabled());
    EXPECT_FALSE(m_Price->get_enabled());
    EXPECT_EQ(StallText(m_PriceAmount), "");
}

TEST_F(MarketStallTest, TheHighlightAndTheLabelShowTogether)
{
    m_Stall->SetHighlighted(true);
    EXPECT_TRUE(m_Stall->IsHighlighted());
    EXPECT_TRUE(Shown(m_LabelText));
    // Changing the text does not depend on the highlight call; hiding the label afterwards is done
    // through its object's active flag.
    m_Stall->SetLabel(srt::StringNew("Weapons"));
    EXPECT_EQ(srt::StringToUTF8(m_Stall->GetLabel()), "Weapons");
    m_Stall->SetHighlighted(false);
    EXPECT_FALSE(m_Stall->IsHighlighted());
    EXPECT_FALSE(Shown(m_LabelText));
}
} // namespace
