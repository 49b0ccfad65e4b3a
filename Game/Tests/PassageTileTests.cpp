/*
 * Checks how portal tiles link to and let go of a partner, and how a gate's effect and activated
 * state hold up over repeated activation and a save. Linking leaves handlers on the tiles' changed
 * delegates, so the portal test counts these as well as the partners. The gate test uses a
 * subclass whose registered spawn method writes to g_Spawned instead of creating an object.
 */
#include "Game/Core/MainGameController.h"
#include "Game/Tests/TileFakes.h"
#include "Game/Tiles/MapTile.h"
#include "ScriptAPI/Core/NewObject.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kvgame::GateTile;
using kvgame::MapTile;
using kvgame::PortalTile;

namespace
{
std::vector<std::string> g_Spawned;

// A gate that records the effects it spawns.
struct EffectGate : GateTile
{
    KV_CLASS(EffectGate);
    KavelEngine::GameObject* SpawnEffect_impl(srt::String* path, bool, float seconds)
    {
        // std::to_string prints six decimals, hence 1.500000 in the expected text.
        g_Spawned.push_back(srt::StringToUTF8(path) + " " + std::to_string(seconds));
        return nullptr;
    }
};
} // namespace

void EffectGate::RegisterClass(srt::ClassBuilder<EffectGate>& c)
{
    c.extends<GateTile>();
    // Registered under the name SpawnEffect so that the gate's own spawn call arrives here.
    c.virtual_method<&EffectGate::SpawnEffect_impl>("SpawnEffect");
}

namespace
{
const srt::ImageRegistration kPassageTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<EffectGate>("GameTest", "EffectGate"); },
};
const bool g_PassageTestImage = (srt::DeclareImage("PassageTileTests.dll", kPassageTestImage, 1), true);

class PassageTileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_PassageTestImage);
        ASSERT_TRUE(game_test::StartTileTestEngine());
        m_Controller = game_test::StartCharacterGame(30);
        ASSERT_NE(m_Controller, nullptr);
        g_Spawned.clear();
    }
    // The instance is static and would otherwise still point to this test's controller in the next
    // test.
    void TearDown() override { kvgame::MainGameController::s_Instance = nullptr; }
    int32_t Handlers(MapTile* tile)
    {
        if (tile->changed == nullptr)
            return 0;
        // A delegate with a single handler has no invocation list, so a null list means one
        // handler, not none.
        return tile->changed->_invocationList != nullptr ? tile->changed->_invocationList->Length() : 1;
    }

    kvgame::MainGameController* m_Controller = nullptr;
};
} // namespace

TEST_F(PassageTileTest, PortalsLinkBothWaysAndOnlyTheMovedSideLetsGo)
{
    auto* a = game_test::NewAlive<PortalTile>();
    auto* b = game_test::NewAlive<PortalTile>();
    auto* c = game_test::NewAlive<PortalTile>();
    // One call sets both partners and makes both tiles enterable.
    a->LinkTo(b);
    EXPECT_EQ(a->GetPartner(), b);
    EXPECT_EQ(b->GetPartner(), a);
    EXPECT_TRUE(a->isEnterable);
    EXPECT_TRUE(b->isEnterable);
    EXPECT_EQ(Handlers(a), 1);
    EXPECT_EQ(Handlers(b), 1);
    a->LinkTo(b); // again: nothing more
    EXPECT_EQ(Handlers(b), 1);

    a->LinkTo(c);
    EXPECT_EQ(a->GetPartner(), c);
    EXPECT_EQ(c->GetPartner(), a);
    // Moving a to c takes a's handler off b, but b still names a as its partner: the link is
    // undone from a's side only.
    EXPECT_EQ(b->GetPartner(), a);
    EXPECT_EQ(Handlers(b), 0);
    EXPECT_EQ(Handlers(c), 1);

    a->LinkTo(nullptr);
    EXPECT_EQ(a->GetPartner(), nullptr);
    EXPECT_FALSE(a->isEnterable);
    EXPECT_EQ(c->GetPartner(), a);

    // A destroyed partner unlinks.
    auto* d = game_test::NewAlive<PortalTile>();
    auto* e = game_test::NewAlive<PortalTile>();
    d->LinkTo(e);
    // Called directly to stand for the destruction; d has to drop its link without a call of its
    // own.
    e->OnDestroy();
    EXPECT_EQ(d->GetPartner(), nullptr);
    EXPECT_FALSE(d->isEnterable);
}

TEST_F(PassageTileTest, AGateShowsItsEffectOnceAndKeepsItThroughASave)
{
    auto* gate = game_test::NewAlive<EffectGate>();
    gate->Activate();
    // The second activation must not spawn the effect again.
    gate->Activate();
    EXPECT_EQ(g_Spawned, (std::vector<std::string>{"Effects/GateOpen 1.500000"}));
    const std::vector<uint8_t> bytes = game_test::Written([&](srt::BinaryWriter* w) { gate->Save(w); });
    auto* loaded = game_test::NewAlive<GateTile>();
    game_test::ReadFrom(bytes, [&](srt::BinaryReader* r) { loaded->Load(r, MapTile::kCurrentSaveVersion); });
    EXPECT_TRUE(loaded->activated);
    // A gate without a partner only ends the interaction.
    EXPECT_FALSE(loaded->HasPartner());
    // No expectation follows; the call only has to return without raising.
    loaded->Interact();
}
