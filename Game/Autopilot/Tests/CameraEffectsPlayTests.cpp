// The image effects and the background particles as the data tool writes
// them: switched on, the game camera's effects find their shaders, stay on
// and change what the display shows; at Christmas the title's particles
// draw with the Christmas texture.
#include "Game/Autopilot/Tests/FramePlaySupport.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/ImageEffects/ArtefactEffects.h"
#include "Game/ImageEffects/BloomEffects.h"
#include "Game/ImageEffects/CameraEffectBase.h"
#include "Game/ImageEffects/ColorCorrections.h"
#include "Game/ImageEffects/LensEffects.h"
#include "Game/ImageEffects/NoiseEffects.h"
#include "Game/ImageEffects/ToneCorrections.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/SettingsNames.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Ui/DialogManager.h"
#include "Game/Ui/FightPanel.h"
#include "ScriptAPI/Core/GameObject.h"
#include "ScriptAPI/Particles/ParticleSystem.h"
#include "ScriptAPI/Rendering/Camera.h"
#include "ScriptAPI/Rendering/Material.h"
#include "ScriptAPI/Rendering/Renderer.h"
#include "ScriptAPI/Rendering/Texture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>

namespace
{
namespace names = kvgame::names;

constexpr int kFrameWidth = 160;
constexpr int kFrameHeight = 96;

class CameraEffectsPlay : public FramePlay
{
protected:
    gfxtest::RGBAImage FrameAfter(int frames)
    {
        for (int i = 0; i < frames; ++i)
            Step();
        return ReadFrame(kFrameWidth, kFrameHeight);
    }
};

// Pixels whose red, green and blue are not all within 2 of each other.
int ColouredPixels(const gfxtest::RGBAImage& frame)
{
    int coloured = 0;
    for (size_t p = 0; p + 3 < frame.pixels.size(); p += 4)
    {
        const int r = frame.pixels[p], g = frame.pixels[p + 1], b = frame.pixels[p + 2];
        coloured += std::abs(r - g) > 2 || std::abs(g - b) > 2 ? 1 : 0;
    }
    return coloured;
}

// Pixels whose channels differ by more than `tolerance` in any channel.
int DifferingPixels(const gfxtest::RGBAImage& a, const gfxtest::RGBAImage& b, int tolerance)
{
    int differing = 0;
    for (size_t p = 0; p + 3 < a.pixels.size() && p + 3 < b.pixels.size(); p += 4)
        for (size_t c = 0; c < 3; ++c)
            if (std::abs(int(a.pixels[p + c]) - int(b.pixels[p + c])) > tolerance)
            {
                ++differing;
                break;
            }
    return differing;
}
} // namespace

TEST_F(CameraEffectsPlay, TheGameCamerasEffectsSwitchedOnStayOnAndChangeTheFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kFrameWidth, kFrameHeight, "2024-05-14", "164"));
            kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main();
            ASSERT_NE(camera, nullptr);
            KavelEngine::Behaviour* const effects[] = {
                camera->GetComponent<kvfx::OptimizedBloomEffect>().object(),
                camera->GetComponent<kvfx::FastVignette>().object(), camera->GetComponent<kvfx::Vibrance>().object(),
                camera->GetComponent<kvfx::ContrastGain>().object()};
            for (KavelEngine::Behaviour* effect : effects)
                ASSERT_NE(kvapi::Ref<KavelEngine::Behaviour>(effect), nullptr);

            ASSERT_NO_FATAL_FAILURE(HideTheHud());
            kvgame::GameSettings::SetEffectsOn(false);
            m_GameController->ApplySettings();
            const gfxtest::RGBAImage plain = FrameAfter(3);
            kvgame::GameSettings::SetEffectsOn(true);
            m_GameController->ApplySettings();
            const gfxtest::RGBAImage withEffects = FrameAfter(3);
            // Each found its shader at its start, so none turned itself off.
            for (size_t i = 0; i < std::size(effects); ++i)
                EXPECT_TRUE(effects[i]->get_enabled()) << "effect " << i;
            // The vignette alone darkens the whole rim of the frame.
            EXPECT_GT(DifferingPixels(plain, withEffects, 8), kFrameWidth * kFrameHeight / 4);

            // The first filter leaves every pixel grey, and the picture still there.
            kvapi::Ref<kvfx::Grayscale> grey = camera->GetComponent<kvfx::Grayscale>();
            ASSERT_NE(grey, nullptr);
            grey->set_enabled(true);
            const gfxtest::RGBAImage greyFrame = FrameAfter(3);
            EXPECT_TRUE(grey->get_enabled());
            int lit = 0;
            for (size_t p = 0; p + 3 < greyFrame.pixels.size(); p += 4)
                lit += greyFrame.pixels[p] > 24 ? 1 : 0;
            EXPECT_GT(ColouredPixels(withEffects), kFrameWidth * kFrameHeight / 4);
            EXPECT_EQ(ColouredPixels(greyFrame), 0);
            EXPECT_GT(lit, kFrameWidth * kFrameHeight / 8);

            // The second filter's two components (sepia, then noise and
            // scratches) find their shaders and images too and tint the frame.
            grey->set_enabled(false);
            KavelEngine::Behaviour* const second[] = {camera->GetComponent<kvfx::SepiaToneEffect>().object(),
                                                      camera->GetComponent<kvfx::NoiseAndScratchesEffect>().object()};
            for (KavelEngine::Behaviour* effect : second)
            {
                ASSERT_NE(kvapi::Ref<KavelEngine::Behaviour>(effect), nullptr);
                effect->set_enabled(true);
            }
            const gfxtest::RGBAImage sepiaFrame = FrameAfter(3);
            for (size_t i = 0; i < std::size(second); ++i)
                EXPECT_TRUE(second[i]->get_enabled()) << "second filter component " << i;
            EXPECT_GT(DifferingPixels(withEffects, sepiaFrame, 8), kFrameWidth * kFrameHeight / 4);
            StopGameSceneOnGLES(player);
        },
        [this] { TearDown(); });
}

TEST_F(CameraEffectsPlay, AtChristmasTheTitlesParticlesDrawWithTheChristmasTexture)
{
    ExpectInFreshProcess(
        [this]
        {
            ApplyPlayOptions({"-kavel-date", "2024-12-24"});
            StartGame();
            if (::testing::Test::HasFatalFailure())
                return;
            Step();
            kvgame::SettingsMenu* settings = TitleSettingsMenu();
            ASSERT_NE(settings, nullptr);
            ASSERT_TRUE(settings->initialized);
            ASSERT_NE(kvapi::Ref<KavelEngine::Texture>(settings->christmasTexture), nullptr);
            ASSERT_NE(kvapi::Ref<KavelEngine::ParticleSystem>(settings->particles), nullptr);
            kvapi::Ref<KavelEngine::Renderer> renderer = settings->particles->GetComponent<KavelEngine::Renderer>();
            ASSERT_NE(renderer, nullptr);
            kvapi::Ref<KavelEngine::Material> material = renderer->get_material();
            ASSERT_NE(material, nullptr);
            EXPECT_EQ(material->get_mainTexture().object(), settings->christmasTexture);
            Finish();
        },
        [this] { TearDown(); });
}

// The stage panels' effect is on the game's main camera: a fight panel's
// opening takes it there and fades its intensity up to 1, the closing fades
// it back to 0 and switches it off. This player is a phone, so the opening
// leaves it off; switched on during the closing fade, as a desktop's
// opening leaves it, it darkens the frame's rim.
TEST_F(CameraEffectsPlay, TheStagePanelsFadeTheMainCamerasEffectWhichDarkensTheFrame)
{
    ExpectInFreshProcess(
        [this]
        {
            PlayerOnGLES player;
            ASSERT_NO_FATAL_FAILURE(StartGameSceneOnGLES(player, kFrameWidth, kFrameHeight, "2024-05-14", "168"));
            kvapi::Ref<KavelEngine::Camera> camera = KavelEngine::Camera::get_main();
            ASSERT_NE(camera, nullptr);
            kvapi::Ref<kvfx::VignetteAndAberrationEffect> effect = camera->GetComponent<kvfx::VignetteAndAberrationEffect>();
            ASSERT_NE(effect, nullptr);
            EXPECT_FALSE(effect->get_enabled());
            kvgame::Character* opponent = CharacterBesideThePlayer();
            ASSERT_NE(opponent, nullptr);
            kvgame::DialogManager* dialogs = m_GameController->GetDialogManager();
            auto* panel = static_cast<kvgame::FightPanel*>(dialogs->GetDialog(kvgame::DialogId::Fight));
            ASSERT_NE(panel, nullptr);
            ASSERT_NO_FATAL_FAILURE(HideTheHud());
            dialogs->Open(kvgame::DialogId::Fight, opponent);
            Step();
            Step();
            const float early = effect->intensity;
            EXPECT_GT(early, 0.0f);
            EXPECT_LT(early, 1.0f);
            ASSERT_TRUE(StepUntil([panel] { return panel->IsOpen(); }, 600, "the opening"));
            EXPECT_EQ(effect->intensity, 1.0f);
            EXPECT_FALSE(effect->get_enabled()) << "switched on on a phone";

            // Halfway through the closing fade the effect darkens the rim.
            panel->Close();
            ASSERT_TRUE(StepUntil([&effect] { return effect->intensity <= 0.6f; }, 600, "the closing fade"));
            ASSERT_GT(effect->intensity, 0.2f);
            effect->set_enabled(true);
            Step();
            const gfxtest::RGBAImage faded = ReadFrame(kFrameWidth, kFrameHeight);
            effect->set_enabled(false);
            Step();
            const gfxtest::RGBAImage plain = ReadFrame(kFrameWidth, kFrameHeight);
            const auto brightness = [](const gfxtest::RGBAImage& frame, int x, int y)
            {
                const size_t at = (static_cast<size_t>(y) * kFrameWidth + static_cast<size_t>(x)) * 4;
                return frame.pixels[at] + frame.pixels[at + 1] + frame.pixels[at + 2];
            };
            int darker = 0, corners = 0;
            for (int y : {1, kFrameHeight - 2})
                for (int x = 1; x < kFrameWidth - 1; x += 4)
                {
                    ++corners;
                    darker += brightness(faded, x, y) + 6 < brightness(plain, x, y) ? 1 : 0;
                }
            EXPECT_GT(darker, corners / 2) << "of the rim's pixels, darker with the effect";
            EXPECT_GT(DifferingPixels(plain, faded, 8), kFrameWidth * kFrameHeight / 8);

            ASSERT_TRUE(StepUntil([dialogs] { return !dialogs->IsOpen(); }, 1200, "the close"));
            EXPECT_LE(effect->intensity, 0.0f);
            EXPECT_FALSE(effect->get_enabled());
            StopGameSceneOnGLES(player);
        },
        [this] { TearDown(); });
}
