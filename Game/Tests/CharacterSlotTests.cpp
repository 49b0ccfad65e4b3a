/*
 * Checks that a CharacterSlot reports an expiry when its character dies unless that character is
 * the player, and that it leaves the event of a character it no longer holds. SlotListener is a
 * script class registered in a test image of its own, so that a delegate can be made over its
 * static method and given to the slot. Each call lands in g_Expired, which is cleared for every
 * case.
 */
#include "Game/Characters/CharacterPortrait.h"
#include "Game/Characters/PlayerCharacter.h"
#include "Game/Tests/CharacterFakes.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<kvgame::SelectableIcon*> g_Expired;

struct SlotListener : srt::Object
{
    KV_CLASS(SlotListener);
    static void OnExpired(kvgame::SelectableIcon* slot) { g_Expired.push_back(slot); }
};
} // namespace

void SlotListener::RegisterClass(srt::ClassBuilder<SlotListener>& c)
{
    // DelegateNew finds the method by this name and its single argument, so the name must match
    // the lookup in the test.
    c.method<&SlotListener::OnExpired>("OnExpired");
}

namespace
{
const srt::ImageRegistration kSlotTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<SlotListener>("GameTest", "SlotListener"); },
};
// The comma expression declares the image during static initialization, before any test runs, and
// yields true whatever the call returns.
const bool g_SlotImageDeclared = (srt::DeclareImage("CharacterSlotTests.dll", kSlotTestImage, 1), true);

// A dead character expires its entry, except the player's; a slot follows
// only its current character.
TEST(CharacterSlot, ANonPlayerDeathExpiresTheSlotAndThePlayersDoesNot)
{
    ASSERT_TRUE(g_SlotImageDeclared);
    ASSERT_NE(game_test::StartCharacterGame(40), nullptr);
    game_test::TestWorld world;
    world.Build(3, 3);
    auto* expired = static_cast<kvgame::IconHandler*>(
        srt::DelegateNew(srt::ClassOf<kvgame::IconHandler>(), nullptr,
                         srt::ClassGetMethodByName(srt::ClassOf<SlotListener>(), "OnExpired", 1, srt::kLookupStaticOnly)));
    const struct
    {
        bool player;
        size_t expiries;
    } cases[] = {{false, 1}, {true, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.player);
        // Cleared before the slot is filled, so a handler call made by SetCharacter itself would
        // also be counted and fail the case.
        g_Expired.clear();
        kvgame::Character* character =
            c.player ? static_cast<kvgame::Character*>(game_test::NewCharacter<kvgame::PlayerCharacter>(world, nullptr))
                     : game_test::NewCharacter<kvgame::Character>(world, nullptr);
        kvgame::Character* other = game_test::NewCharacter<kvgame::Character>(world, nullptr);
        auto* slot = game_test::NewGameObject<kvgame::CharacterSlot>();
        slot->AddChangedHandler(expired);
        slot->SetCharacter(other);
        slot->SetCharacter(character);
        EXPECT_EQ(slot->GetCharacter(), character);
        EXPECT_EQ(other->Died, nullptr); // the slot left its first character's event
        // Checked for the player too: its zero expiries must not come from an event nobody listens
        // to.
        ASSERT_NE(character->Died, nullptr);
        character->Died->Invoke(character);
        EXPECT_EQ(g_Expired.size(), c.expiries);
    }
}
} // namespace
