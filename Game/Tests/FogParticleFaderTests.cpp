// The fog cloud's particles fade out over revealed ground and back in over
// fog, through a recording particle system; one buffer serves every frame.
#include "Game/Tests/FeedbackFakes.h"
#include "Game/World/WorldMap.h"
#include "ScriptAPI/Core/Binding.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Tests/CoreTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
using Particle = KavelEngine::ParticleSystem::Particle;
using kvapi::FromBinding;

// Ground to the left of x = 0 is revealed.
struct RevealedLeft : kvgame::WorldMapManager
{
    KV_CLASS(RevealedLeft);
    bool IsRevealedAtPosition_impl(KavelEngine::Vector3 position) { return position.x < 0.0f; }
};
} // namespace

void RevealedLeft::RegisterClass(srt::ClassBuilder<RevealedLeft>& c)
{
    c.extends<kvgame::WorldMapManager>();
    c.virtual_method<&RevealedLeft::IsRevealedAtPosition_impl>("IsRevealedAtPosition");
}

namespace
{
const srt::ImageRegistration kFaderTestImage[] = {
    [](srt::ImageBuilder& image) { image.add<RevealedLeft>("GameTest", "RevealedLeft"); },
};
const bool g_FaderTestImage = (srt::DeclareImage("FogParticleFaderTests.dll", kFaderTestImage, 1), true);

// The particle system's capacity and live particles, as the engine keeps them.
struct Cloud
{
    int32_t capacity = 4;
    std::vector<Particle> live;
};
Cloud g_Cloud;

int32_t CloudCapacity(ScriptingObject*)
{
    return g_Cloud.capacity;
}
int32_t CloudGet(ScriptingObject*, ScriptingObject* array)
{
    auto* into = FromBinding<srt::Array<Particle>>(array);
    const size_t n = std::min(g_Cloud.live.size(), size_t(into->Length()));
    std::copy_n(g_Cloud.live.begin(), n, into->data());
    return int32_t(n);
}
void CloudSet(ScriptingObject*, ScriptingObject* array, int32_t size)
{
    auto* from = FromBinding<srt::Array<Particle>>(array);
    const size_t n = std::min({g_Cloud.live.size(), size_t(from->Length()), size_t(size)});
    std::copy_n(from->data(), n, g_Cloud.live.begin());
}

Particle At(float x, uint8_t alpha)
{
    Particle p{};
    p.m_Position = KavelEngine::Vector3{x, 0.0f, 0.0f};
    p.m_StartColor = KavelEngine::Color32{10, 20, 30, alpha};
    return p;
}

class FogParticleFaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(g_FaderTestImage);
        ASSERT_TRUE(game_test::StartFeedbackTestEngine());
        game_test::g_Engine.ownTransforms = true;
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::get_maxParticles", &CloudCapacity);
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::GetParticles", &CloudGet);
        srt::RegisterInternalCall("KavelEngine.ParticleSystem::SetParticles", &CloudSet);
        g_Cloud = Cloud{};
        fader = game_test::NewGameObject<kvgame::FogParticleFader>();
        ASSERT_NE(fader, nullptr);
        fader->particleSystem = scriptapi_test::NewWrapper<KavelEngine::ParticleSystem>(&g_Cloud);
        fader->mapManager = game_test::NewGameObject<RevealedLeft>();
    }
    kvgame::FogParticleFader* fader = nullptr;
};
} // namespace

// Over revealed ground alpha drops by the step and stops at 0; over fog it
// rises by 5 and stops at 255; the colour channels stay.
TEST_F(FogParticleFaderTest, ParticlesFadeByTheGroundBelowThemAndClamp)
{
    EXPECT_EQ(fader->fadeOutStep, 18);
    g_Cloud.live = {At(-1, 255), At(-2, 10), At(1, 100), At(2, 252)};
    fader->Update();
    const uint8_t expected[] = {237, 0, 105, 255};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(g_Cloud.live[i].m_StartColor.a, expected[i]) << i;
        EXPECT_EQ(g_Cloud.live[i].m_StartColor.r, 10) << i;
    }
    // From full opacity a particle over cleared ground is gone in 15 frames;
    // back over fog it returns in 51.
    g_Cloud.live = {At(-1, 255), At(1, 0)};
    for (int frame = 1; frame <= 51; ++frame)
    {
        fader->Update();
        if (frame == 14)
            EXPECT_GT(g_Cloud.live[0].m_StartColor.a, 0);
        if (frame == 15)
            EXPECT_EQ(g_Cloud.live[0].m_StartColor.a, 0);
        if (frame == 50)
            EXPECT_LT(g_Cloud.live[1].m_StartColor.a, 255);
    }
    EXPECT_EQ(g_Cloud.live[1].m_StartColor.a, 255);
}

// The buffer is made for the system's capacity, kept while it suffices and
// remade when the capacity grows.
TEST_F(FogParticleFaderTest, OneBufferServesUntilTheCapacityGrows)
{
    g_Cloud.live = {At(-1, 255)};
    fader->Update();
    srt::Array<Particle>* first = fader->buffer;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Length(), 4);
    fader->Update();
    EXPECT_EQ(fader->buffer, first);
    g_Cloud.capacity = 2;
    fader->Update();
    EXPECT_EQ(fader->buffer, first);
    g_Cloud.capacity = 6;
    fader->Update();
    EXPECT_EQ(fader->buffer->Length(), 6);
}
