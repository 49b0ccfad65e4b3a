/*
 * Checks which parts an ItemView finds on waking and what Show writes to them for loot, equipment
 * and null. The fixture builds the view's object and a second one for the amount, tells the fake
 * engine what a child search returns, and then wakes the view. The tests read the results back
 * from the widgets themselves.
 */
#include "Game/Characters/Equipment.h"
#include "Game/Tests/CharacterFakes.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tests/UiFakes.h"
#include "Game/Tiles/Item.h"
#include "Game/Views/ItemView.h"
#include "Platform/ScriptRuntime/Text.h"
#include "ScriptAPI/Core/NewObject.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/MeshEffects.h"
#include "UIToolkit/Graphics/Text.h"

#include <gtest/gtest.h>

#include <string>

using game_test::g_Engine;
using KavelEngine::UI::Text;

namespace
{
// A view with its image and label on its object and the amount text, with
// its outline, on a child.
class ItemViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(game_test::StartTileTestEngine());
        ASSERT_TRUE(game_test::StartUiTestEngine());
        // No terms are loaded, so the loot label is later tested just for not being empty and not
        // for a wording.
        game_test::UseTerms({});
        m_View = game_test::NewGameObject<kvgame::ItemView>();
        m_Image = game_test::NewGameObject<KavelEngine::UI::Image>();
        m_Label = game_test::NewGameObject<Text>();
        m_Amount = game_test::NewGameObject<Text>();
        m_Outline = game_test::NewGameObject<KavelEngine::UI::Outline>();
        KavelEngine::GameObject* object = game_test::NewObjectWith({m_View, m_Image, m_Label});
        (void)game_test::NewObjectWith({m_Amount, m_Outline});
        // The view's own label comes first in the list, so a view that simply took the first text
        // it found would use its label as the amount.
        g_Engine.inChildren[kvapi::ToBinding(object)] = {m_Label, m_Amount};
        // Must come last, since the view looks for its parts here and they have to be in place.
        m_View->Awake();
    }
    static std::string TextOf(Text* text) { return srt::StringToUTF8(text->get_text()); }

    kvgame::ItemView* m_View = nullptr;
    KavelEngine::UI::Image* m_Image = nullptr;
    Text* m_Label = nullptr;
    Text* m_Amount = nullptr;
    KavelEngine::UI::Outline* m_Outline = nullptr;
};
} // namespace

TEST_F(ItemViewTest, TheViewFindsItsPartsBesideTheLabel)
{
    EXPECT_EQ(m_View->image, m_Image);
    EXPECT_EQ(m_View->label, m_Label);
    EXPECT_EQ(m_View->amountText, m_Amount);
    EXPECT_EQ(m_View->textEffect, m_Outline);
}

// Years of life show in their own colour without the outline; other loot in
// white with it; a piece shows no amount and no item clears everything.
TEST_F(ItemViewTest, TheAmountShowsForLootInTheColourOfItsKind)
{
    const KavelEngine::Color white{1.0f, 1.0f, 1.0f, 1.0f};
    const struct
    {
        int32_t kind;
        const char* amount;
        KavelEngine::Color colour;
        bool outlined;
    } cases[] = {{2, "-3", kvgame::ItemView::kYearsColour, false}, {5, "250", white, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.kind);
        m_View->Show(game_test::NewLoot(c.kind, c.kind == 2 ? -3 : 250));
        EXPECT_EQ(TextOf(m_Amount), c.amount);
        // Alpha is left out of the comparison below.
        const KavelEngine::Color shown = m_Amount->get_color();
        EXPECT_FLOAT_EQ(shown.r, c.colour.r);
        EXPECT_FLOAT_EQ(shown.g, c.colour.g);
        EXPECT_FLOAT_EQ(shown.b, c.colour.b);
        EXPECT_EQ(m_Outline->get_enabled(), c.outlined);
        EXPECT_FALSE(TextOf(m_Label).empty());
    }
    kvgame::Equipment* piece = game_test::NewEquipment(12);
    piece->iconSprite = game_test::NewAlive<KavelEngine::Sprite>();
    m_View->Show(piece);
    // The text still held "250" from the last loot, so an empty string means Show cleared it.
    EXPECT_EQ(TextOf(m_Amount), "");
    EXPECT_EQ(m_Image->get_sprite(), piece->iconSprite);
    EXPECT_TRUE(m_Image->get_enabled());
    // Null is a valid argument. The image is switched off as well as losing its sprite, while the
    // piece just before had it enabled.
    m_View->Show(nullptr);
    EXPECT_EQ(TextOf(m_Amount), "");
    EXPECT_EQ(TextOf(m_Label), "");
    EXPECT_EQ(m_Image->get_sprite(), nullptr);
    EXPECT_FALSE(m_Image->get_enabled());
}
