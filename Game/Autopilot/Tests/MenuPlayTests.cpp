// The title scene of the game's data, played with touches on the OpenGL ES
// player: the play control leads to the slot entries, a new game on an empty
// slot loads the game scene, a saved slot shows its character and can be
// deleted or continued, and the settings menu's switches store their
// settings.
#include "Game/Autopilot/Tests/CanvasPlaySupport.h"
#include "Game/Autopilot/Tests/CanvasTouch.h"
#include "Game/Core/DebugOptions.h"
#include "Game/Core/GameSettings.h"
#include "Game/Core/MainGameController.h"
#include "Game/Core/SceneNames.h"
#include "Game/Localization/LocalizationCore.h"
#include "Game/Menus/MessageBox.h"
#include "Game/Menus/SettingsMenu.h"
#include "Game/Menus/SettingsNames.h"
#include "Game/Menus/TitleMenu.h"
#include "Game/Quests/Quest.h"
#include "Game/Quests/QuestManager.h"
#include "Game/Saves/SaveData.h"
#include "Game/Saves/SaveSlots.h"
#include "Game/Saves/SlotViews.h"
#include "Runtime/Assets/SceneManagement.h"
#include "Runtime/Core/Tests/LogCapture.h"
#include "Runtime/Objects/RuntimeSceneManager.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Platform/ScriptRuntime/Runtime.h"
#include "Platform/System/PresentedFrames.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/Tests/Support/PixelCompare.h"
#include "Runtime/Textures/Image/Image.h"
#include "TestSupport/FreshProcess.h"
#include "Tools/GameData/GameData.h"
#include "Tools/GameData/SlotGoldens.h"
#include "UIToolkit/Controls/Toggles.h"
#include "UIToolkit/Controls/ValueControls.h"
#include "UIToolkit/Graphics/Image.h"
#include "UIToolkit/Graphics/Text.h"
#include "ScriptAPI/Core/Object.h"
#include "ScriptAPI/Core/Resources.h"
#include "ScriptAPI/Platform/Time.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{
namespace names = kvgame::names;

// A scene load runs on the loading thread while frames go on, so on a
// loaded machine it can take many frames.
constexpr int kSceneLoadFrames = 3000;

int MenuActiveScene()
{
    const RuntimeScene* scene = GetRuntimeSceneManager().GetActiveScene();
    return scene != nullptr ? scene->GetBuildIndex() : -1;
}

std::string MenuSlotEntry(int slot)
{
    return names::kSlotEntryPrefix + std::to_string(slot);
}

std::string MenuLabelText(KavelEngine::UI::Text* label)
{
    return label != nullptr ? srt::StringToUTF8(label->get_text()) : std::string("<no label>");
}

class MenuPlay : public CanvasPlay
{
protected:
    // The game's data on the GL player, at the screen the canvas is laid out for.
    void StartMenu() { StartCanvasPlay([](const std::string& folder) { return MakeGameData(folder); }); }
    // The fades and the music fade run out first, and the scene loads' operations
    // that the unloaded title menus held are collected: a routine still running
    // at the quit, or an operation whose script object is never collected, stays
    // unfreed.
    void StopMenu()
    {
        for (int f = 0; f < 90; ++f)
            Step();
        for (int round = 0; round < 3; ++round)
        {
            srt::GCCollect();
            Step();
        }
        StopCanvasPlay();
    }

    // A touch on the middle of a control, which must be shown: down two
    // frames from now, up three frames later. The canvas is laid out for
    // a reference screen and scaled to this one, so the control lies at the
    // sum of its offsets (every anchor of the scene is centred) from the
    // screen's middle, times the canvas's scale.
    void Press(const std::string& name)
    {
        GameObject* object = FindLiveGameObject(name);
        ASSERT_NE(object, nullptr) << name;
        ASSERT_TRUE(object->IsActiveInHierarchy()) << name << " is hidden";
        const gamedata::ContentScene& menu = m_Content.scenes[names::kMenuSceneIndex];
        float x = 0, y = 0;
        int at = -1;
        for (size_t i = 0; i < menu.objects.size() && at < 0; ++i)
            if (menu.objects[i].name == name)
                at = static_cast<int>(i);
        ASSERT_GE(at, 0) << name;
        for (; at >= 0 && menu.objects[static_cast<size_t>(at)].rectTransform; at = menu.objects[static_cast<size_t>(at)].parent)
        {
            x += menu.objects[static_cast<size_t>(at)].rectTransform->anchoredPosition[0];
            y += menu.objects[static_cast<size_t>(at)].rectTransform->anchoredPosition[1];
        }
        const auto* canvas = static_cast<const UI::Canvas*>(
            FindLiveGameObject(names::kMenuCanvas)->QueryComponentExactClassID(UI::Canvas::kClassID));
        ASSERT_NE(canvas, nullptr);
        const sys::Screen& screen = sys::MainScreen();
        const float pixels = canvas->GetScaleFactor() / static_cast<float>(screen.scale);
        const std::string point = std::to_string(static_cast<int>(screen.width / 2 + x * pixels)) + " " +
                                  std::to_string(static_cast<int>(screen.height / 2 - y * pixels));
        Script(std::to_string(m_Frame + 2) + " touch-began 7 " + point + "\n" + std::to_string(m_Frame + 5) +
               " touch-ended 7 " + point + "\n");
        for (int f = 0; f < 8; ++f)
            Step();
    }

    // The toast's title: the "Title" text under the toast banner.
    static KavelEngine::UI::Text* ToastTitleLabel()
    {
        GameObject* toast = FindLiveGameObject(names::kToastPanelObject);
        const Transform* transform = toast != nullptr ? toast->QueryTransform() : nullptr;
        for (int32_t i = 0; transform != nullptr && i < transform->GetChildrenCount(); ++i)
        {
            GameObject& child = transform->GetChild(i).GetGameObject();
            if (std::string(child.GetName()) == names::kToastTitle)
                for (int32_t c = 0; c < child.GetComponentCount(); ++c)
                    if (child.GetComponentClassIDAtIndex(c) == MonoBehaviour::kClassID)
                        return reinterpret_cast<KavelEngine::UI::Text*>(
                            static_cast<MonoBehaviour*>(child.GetComponentPtrAtIndex(c))->GetInstance());
        }
        return nullptr;
    }

    kvgame::TitleMenu* Menu() { return ScriptOn<kvgame::TitleMenu>(names::kTitleMenuObject); }

    // The title menu settled on a page after its switch (the first frame
    // starts the switch to page 0), its fades run out.
    bool ReachPage(int page)
    {
        Step();
        const bool reached = StepUntil([this, page] { return Menu() != nullptr && Menu()->page == page; }, 200,
                                       ("page " + std::to_string(page)).c_str());
        for (int f = 0; reached && f < 40; ++f)
            Step();
        return reached;
    }

    static void WriteGoldenSlot(const std::string& documents, int slot)
    {
        std::filesystem::create_directories(documents);
        const std::vector<uint8_t> bytes = gamedata::GoldenSlotFile(7);
        std::ofstream out(documents + "/slot" + std::to_string(slot) + ".save", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    // From the title page into a game on a slot: a new one through the
    // new-game box, or the slot's saved one; then until its HUD has settled.
    void EnterGame(int slot, bool newGame)
    {
        ASSERT_TRUE(ReachPage(0));
        ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
        ASSERT_TRUE(ReachPage(1));
        ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(slot)));
        if (newGame)
        {
            ASSERT_TRUE(kvgame::MessageBox::IsShowing()) << "no new-game box";
            ASSERT_NO_FATAL_FAILURE(Press(names::kMessageButtonPrefix + std::to_string(names::kNewGameStartButton)));
        }
        ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kGameSceneIndex; }, kSceneLoadFrames, "the game scene"));
        ASSERT_TRUE(StepUntil([] { return FindLiveGameObject(names::kPauseMenu) != nullptr; }, 60, "the HUD"));
        for (int f = 0; f < 60; ++f)
            Step();
    }

    // Escape opens the pause menu; its leave button returns to the title.
    void LeaveThroughThePauseMenu()
    {
        GameObject* pause = FindLiveGameObject(names::kPauseMenu);
        ASSERT_NE(pause, nullptr);
        Script(std::to_string(m_Frame + 2) + " key-down 27\n" + std::to_string(m_Frame + 3) + " key-up 27\n");
        ASSERT_TRUE(StepUntil([pause] { return pause->IsActiveInHierarchy(); }, 10, "the pause menu"));
        for (int f = 0; f < 30; ++f)
            Step();
        const std::string leave = CanvasTouchScript(ScriptTransformOf(FindInHierarchy(*pause, "Leave Button")), 3, m_Frame);
        ASSERT_FALSE(leave.empty());
        Script(leave);
        ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kMenuSceneIndex; }, kSceneLoadFrames, "the title again"));
        for (int f = 0; f < 3; ++f)
            Step();
    }

    const gamedata::GameContent m_Content = gamedata::MakeGameContent(false);
};

// The instance ids of every quest object alive, assets and copies.
std::vector<int32_t> LiveQuestIds()
{
    std::vector<int32_t> ids;
    srt::Array<kvapi::Ref<KavelEngine::Object>>* found =
        KavelEngine::Resources::FindObjectsOfTypeAll(kvapi::TypeObjectOf(srt::ClassOf<kvgame::Quest>()));
    for (intptr_t i = 0; found != nullptr && i < found->Length(); ++i)
        if (kvapi::Ref<KavelEngine::Object> quest = found->data()[i]; quest != nullptr)
            ids.push_back(quest->GetInstanceID());
    return ids;
}

// The ids of the quests the running game's manager holds.
std::vector<int32_t> GameQuestIds()
{
    std::vector<int32_t> ids;
    kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
    kvgame::QuestManager* manager = controller != nullptr ? controller->GetQuestManager() : nullptr;
    for (int32_t i = 0; manager != nullptr && manager->quests != nullptr && i < manager->quests->get_Count(); ++i)
        ids.push_back(manager->quests->get_Item(i)->GetInstanceID());
    return ids;
}

int CountAlive(const std::vector<int32_t>& ids)
{
    int alive = 0;
    for (int32_t id : ids)
        alive += KavelEngine::Object::DoesObjectWithInstanceIDExist(id) ? 1 : 0;
    return alive;
}
} // namespace

// Play, an empty slot's entry, then the new-game box's start button: the
// game scene loads on that slot and its controller starts a new game.
TEST_F(MenuPlay, TheTitleLeadsThroughAnEmptySlotIntoANewGame)
{
    ExpectInFreshProcess(
        [this]
        {
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            EXPECT_EQ(MenuActiveScene(), names::kMenuSceneIndex);
            ASSERT_TRUE(ReachPage(0));
            EXPECT_TRUE(FindLiveGameObject(names::kPlayButton)->IsActiveInHierarchy());
            EXPECT_FALSE(FindLiveGameObject(MenuSlotEntry(0))->IsActiveInHierarchy());
            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));
            EXPECT_FALSE(FindLiveGameObject(names::kPlayButton)->IsActiveInHierarchy());

            ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(1)));
            ASSERT_TRUE(kvgame::MessageBox::IsShowing()) << "no new-game box";
            ASSERT_NO_FATAL_FAILURE(Press(names::kMessageButtonPrefix + std::to_string(names::kNewGameStartButton)));
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kGameSceneIndex; }, kSceneLoadFrames, "the game scene"));
            for (int f = 0; f < 3; ++f)
                Step();
            EXPECT_EQ(FindLiveGameObject(names::kMenuCanvas), nullptr);
            kvgame::DebugOptions* options = kvgame::DebugOptions::GetInstance();
            ASSERT_NE(options, nullptr);
            EXPECT_EQ(options->saveSlot, 1);
            EXPECT_FALSE(options->tutorialActive);
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            EXPECT_NE(controller->GetPlayerCharacter(), nullptr);
            StopMenu();
        },
        [this] { TearDown(); });
}

// A saved slot's entry shows its character's record; deleting it through
// its box empties the entry.
TEST_F(MenuPlay, ASavedSlotShowsInItsEntryAndIsDeletedThroughItsBox)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string documents = m_Root + "/Documents";
            WriteGoldenSlot(documents, 0);
            WriteGoldenSlot(documents, 2);
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));

            kvgame::SaveData* record = kvgame::SaveSlots::ReadSlotPreview(0);
            ASSERT_NE(record, nullptr);
            ASSERT_GT(record->YearsLeft, 0);
            const struct
            {
                int slot;
                bool saved;
            } entries[] = {{0, true}, {1, false}, {2, true}};
            for (const auto& e : entries)
            {
                SCOPED_TRACE(e.slot);
                auto* view = ScriptOn<kvgame::SaveSlotButton>(MenuSlotEntry(e.slot));
                ASSERT_NE(view, nullptr);
                EXPECT_EQ(view->infoPanel->get_activeSelf(), e.saved);
                EXPECT_EQ(view->statusObject->get_activeSelf(), e.saved);
                if (e.saved)
                {
                    EXPECT_EQ(MenuLabelText(view->nameLabel), srt::StringToUTF8(record->PlayerName));
                    EXPECT_EQ(MenuLabelText(view->yearsLabel), std::to_string(record->YearsLeft));
                    EXPECT_EQ(MenuLabelText(view->scoreLabel), std::to_string(record->Score));
                }
                else
                    EXPECT_FLOAT_EQ(view->nameLabel->get_color().r, 0.4f);
                // The entry's own image: white for a living character, dim for none.
                auto* image = ScriptOn<KavelEngine::UI::Image>(MenuSlotEntry(e.slot));
                ASSERT_NE(image, nullptr);
                EXPECT_FLOAT_EQ(image->get_color().g, e.saved ? 1.0f : 0.82f);
            }

            // Delete slot 0: its box's second button.
            ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(0) + names::kSlotDeleteSuffix));
            ASSERT_TRUE(kvgame::MessageBox::IsShowing()) << "no delete box";
            ASSERT_NO_FATAL_FAILURE(Press(names::kMessageButtonPrefix + std::string("1")));
            EXPECT_FALSE(std::filesystem::exists(documents + "/slot0.save"));
            auto* deleted = ScriptOn<kvgame::SaveSlotButton>(MenuSlotEntry(0));
            EXPECT_FALSE(deleted->infoPanel->get_activeSelf());
            EXPECT_FLOAT_EQ(deleted->nameLabel->get_color().r, 0.4f);
            EXPECT_EQ(MenuActiveScene(), names::kMenuSceneIndex);

            StopMenu();
        },
        [this] { TearDown(); });
}

// The settings page's switch of the particles and its music slider store
// their new values; the labels show the stored ones.
TEST_F(MenuPlay, TheSettingsSwitchesStoreTheirSettings)
{
    ExpectInFreshProcess(
        [this]
        {
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            const bool before = kvgame::GameSettings::GetParticlesOn();
            ASSERT_NO_FATAL_FAILURE(Press(names::kSettingsButton));
            ASSERT_TRUE(ReachPage(3));
            auto* toggle = ScriptOn<KavelEngine::UI::Toggle>(names::kParticlesToggle);
            ASSERT_NE(toggle, nullptr);
            EXPECT_EQ(toggle->get_isOn(), before);
            ASSERT_NO_FATAL_FAILURE(Press(names::kParticlesToggle));
            EXPECT_EQ(kvgame::GameSettings::GetParticlesOn(), !before);
            EXPECT_EQ(toggle->get_isOn(), !before);
            auto* settings = ScriptOn<kvgame::SettingsMenu>(names::kSettingsMenu);
            ASSERT_NE(settings, nullptr);
            EXPECT_EQ(MenuLabelText(settings->musicLabel), "100");
            EXPECT_EQ(MenuLabelText(settings->zoomLabel), "2.7");
            // A slider's change reaches its setter through its stored call.
            ASSERT_NE(settings->musicSlider, nullptr);
            settings->musicSlider->set_value(0.5f);
            EXPECT_FLOAT_EQ(kvgame::GameSettings::GetMusicVolume(), 0.5f);
            EXPECT_EQ(MenuLabelText(settings->musicLabel), "50");
            // Without unlocked filters their group stays hidden.
            EXPECT_FALSE(FindLiveGameObject(names::kFilterGroup)->IsActiveInHierarchy());
            // Back to the title page.
            ASSERT_NO_FATAL_FAILURE(Press(names::kNavigationBack));
            EXPECT_TRUE(ReachPage(1));
            StopMenu();
        },
        [this] { TearDown(); });
}

// The first page 0 of a visit at Christmas greets with the Christmas toast;
// the entry of a slot whose character has no years left leads to the
// game-over page, whose result card shows the slot's statistics.
TEST_F(MenuPlay, ChristmasGreetsOnTheTitlePageAndAnEndedSlotLeadsToItsResultCard)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string documents = m_Root + "/Documents";
            WriteGoldenSlot(documents, 0);
            {
                // Years left (int16 after the version and the 13-letter name) to 0.
                std::fstream slot(documents + "/slot0.save", std::ios::binary | std::ios::in | std::ios::out);
                slot.seekp(2 + 1 + 13);
                const char none[2] = {0, 0};
                slot.write(none, 2);
            }
            ApplyPlayOptions({"-kavel-date", "2024-12-25"});
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            Step();
            ASSERT_NE(FindLiveGameObject(names::kToastPanelObject), nullptr);
            EXPECT_TRUE(FindLiveGameObject(names::kToastPanelObject)->IsActiveInHierarchy());
            const std::string christmas =
                srt::StringToUTF8(kvgame::TermLookup::Get(srt::StringNew(names::kChristmasTitleTerm)));
            EXPECT_FALSE(christmas.empty());
            bool greeted = false;
            for (int f = 0; f < 30 && !greeted; ++f, Step())
                greeted = FindLiveGameObject(names::kToastPanelObject)->IsActiveInHierarchy() &&
                          MenuLabelText(ToastTitleLabel()) == christmas;
            EXPECT_TRUE(greeted) << "no Christmas toast";

            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));
            auto* entry = ScriptOn<kvgame::SaveSlotButton>(MenuSlotEntry(0));
            ASSERT_NE(entry, nullptr);
            EXPECT_TRUE(entry->isDead);
            ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(0)));
            ASSERT_TRUE(ReachPage(6));
            EXPECT_EQ(MenuActiveScene(), names::kMenuSceneIndex);
            const int values[] = {gamedata::GoldenSlotFacts::kYear,           gamedata::GoldenSlotFacts::kGeneration,
                                  gamedata::GoldenSlotFacts::kScoreCollected, gamedata::GoldenSlotFacts::kGoldCollected,
                                  gamedata::GoldenSlotFacts::kEventCounts[0], gamedata::GoldenSlotFacts::kEventCounts[1],
                                  gamedata::GoldenSlotFacts::kEventCounts[2]};
            for (int i = 0; i < names::kResultStatCount; ++i)
                EXPECT_EQ(MenuLabelText(ScriptOn<KavelEngine::UI::Text>(names::kResultStatPrefix + std::to_string(i))),
                          std::to_string(values[i]))
                    << i;
            StopMenu();
        },
        [this] { TearDown(); });
}

namespace
{
constexpr int kGoldenWidth = 256;
constexpr int kGoldenHeight = 144;

// The frame as the display shows it: rows from the top, no alpha.
gfxtest::RGBAImage ReadMenuFrame()
{
    Image frame(kGoldenWidth, kGoldenHeight, kTexFormatRGBA32);
    EXPECT_TRUE(GetGfxDevice()->ReadbackImage(frame, 0, 0, kGoldenWidth, kGoldenHeight, 0, 0));
    gfxtest::RGBAImage image =
        gfxtest::FromBottomUpRows(frame.GetImageData(), kGoldenWidth, kGoldenHeight, size_t(frame.GetRowBytes()));
    for (size_t alpha = 3; alpha < image.pixels.size(); alpha += 4)
        image.pixels[alpha] = 255;
    return image;
}

class MenuGoldenPlay : public MenuPlay
{
protected:
    // The small screen of the goldens, on a plain day.
    void StartSmallMenu()
    {
        const char* const arguments[] = {"kavel", "-kavel-screen", "256x144", "-kavel-date", "2024-05-14"};
        sys::DriverOptions options;
        std::string error;
        ASSERT_TRUE(sys::ParseDriverOptions(5, arguments, options, error)) << error;
        sys::Device::Current().Configure(options.device);
        ApplyShellOptions(options);
        StartMenu();
    }
};
} // namespace

// The title page once its fades have run, and the slot page with a living,
// an ended and an empty slot, as the GL device draws them.
TEST_F(MenuGoldenPlay, TheTitlePageAndTheSlotPageDrawTheirGoldenFrames)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string documents = m_Root + "/Documents";
            WriteGoldenSlot(documents, 0);
            WriteGoldenSlot(documents, 1);
            {
                std::fstream slot(documents + "/slot1.save", std::ios::binary | std::ios::in | std::ios::out);
                slot.seekp(2 + 1 + 13);
                const char none[2] = {0, 0};
                slot.write(none, 2);
            }
            ASSERT_NO_FATAL_FAILURE(StartSmallMenu());
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadMenuFrame(), "TitlePage"));
            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));
            for (int f = 0; f < 60; ++f)
                Step();
            EXPECT_TRUE(gfxtest::MatchesGoldenIn(KAVEL_GAME_GOLDEN_FOLDER, ReadMenuFrame(), "SlotPage"));
            StopMenu();
            sys::ClearPresentedFrames();
        },
        [this] { TearDown(); });
}

// A slot whose file breaks after its preview fails to load in the game
// scene, which returns to the title: it shows the load-failed box, whose
// answer leads to the title page.
TEST_F(MenuPlay, AFailedLoadReturnsToTheTitlesLoadFailedBox)
{
    ExpectInFreshProcess(
        [this]
        {
            const std::string documents = m_Root + "/Documents";
            {
                gamedata::GoldenSlotBoundaries cuts;
                const std::vector<uint8_t> bytes = gamedata::GoldenSlotFile(7, &cuts);
                ASSERT_GE(cuts.offsets.size(), 3u);
                std::ofstream out(documents + "/slot0.save", std::ios::binary | std::ios::trunc);
                out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(cuts.offsets[2]));
            }
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));
            ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(0)));
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kGameSceneIndex; }, kSceneLoadFrames, "the game scene"));
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kMenuSceneIndex; }, kSceneLoadFrames, "the title again"));
            ASSERT_TRUE(StepUntil([] { return kvgame::MessageBox::IsShowing(); }, 30, "the load-failed box"));
            EXPECT_FALSE(kvgame::DebugOptions::GetInstance()->loadFailed);
            ASSERT_NO_FATAL_FAILURE(Press(names::kMessageButtonPrefix + std::string("1")));
            ASSERT_TRUE(ReachPage(0));
            StopMenu();
        },
        [this] { TearDown(); });
}

// A saved slot continues at its saved year, and its game's end returns to
// the title's game-over page with the slot's result card.
TEST_F(MenuPlay, AContinuedGameThatEndsReturnsToTheResultCard)
{
    ExpectInFreshProcess(
        [this]
        {
            WriteGoldenSlot(m_Root + "/Documents", 2);
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_TRUE(ReachPage(0));
            ASSERT_NO_FATAL_FAILURE(Press(names::kPlayButton));
            ASSERT_TRUE(ReachPage(1));
            ASSERT_NO_FATAL_FAILURE(Press(MenuSlotEntry(2)));
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kGameSceneIndex; }, kSceneLoadFrames, "the game scene"));
            Step();
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            EXPECT_EQ(kvgame::DebugOptions::GetInstance()->saveSlot, 2);
            EXPECT_EQ(controller->GetYear(), gamedata::GoldenSlotFacts::kYear);
            controller->GameOverSequence();
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kMenuSceneIndex; }, kSceneLoadFrames, "the title again"));
            ASSERT_TRUE(ReachPage(6));
            EXPECT_FALSE(kvgame::DebugOptions::GetInstance()->returnToEndPage);
            kvgame::SaveData* record = kvgame::SaveSlots::ReadSlotPreview(2);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(MenuLabelText(ScriptOn<KavelEngine::UI::Text>(names::kResultStatPrefix + std::string("0"))),
                      std::to_string(record->Year));
            EXPECT_TRUE(FindLiveGameObject(names::kResultCardObject)->IsActiveInHierarchy());
            ASSERT_NO_FATAL_FAILURE(Press("Game Over Continue"));
            EXPECT_TRUE(ReachPage(1));
            StopMenu();
        },
        [this] { TearDown(); });
}

// The title's game scene left twice: through the pause menu's leave button,
// back on the title page with time running; and, after a second new game,
// by the game's end, on the game-over page.
TEST_F(MenuPlay, APauseMenuExitAndAFinishedGameBothReturnToTheTitle)
{
    ExpectInFreshProcess(
        [this]
        {
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            ASSERT_NO_FATAL_FAILURE(EnterGame(1, true));
            ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu());
            EXPECT_FLOAT_EQ(KavelEngine::Time::get_timeScale(), 1.0f);
            EXPECT_FALSE(kvgame::DebugOptions::GetInstance()->tutorialActive);

            ASSERT_NO_FATAL_FAILURE(EnterGame(2, true));
            kvgame::MainGameController* controller = kvgame::MainGameController::GetInstance();
            ASSERT_NE(controller, nullptr);
            controller->GameOverSequence();
            ASSERT_TRUE(StepUntil([] { return MenuActiveScene() == names::kMenuSceneIndex; }, kSceneLoadFrames, "the title after the end"));
            EXPECT_TRUE(ReachPage(6));
            StopMenu();
        },
        [this] { TearDown(); });
}

// Quest copies outlive scene changes; a game left for the title takes its
// quests with it, so neither a loaded game nor a second new game of the
// session finds the earlier game's quests, and the quests alive besides
// the running game's stay as many.
TEST_F(MenuPlay, AGameLeftForTheTitleTakesItsQuestsWithIt)
{
    ExpectInFreshProcess(
        [this]
        {
            WriteGoldenSlot(m_Root + "/Documents", 2);
            StartMenu();
            if (::testing::Test::HasFatalFailure())
                return;
            struct Game
            {
                std::vector<int32_t> own;
                size_t others;
            };
            std::vector<Game> games;
            const auto enter = [&](int slot, bool newGame)
            {
                ASSERT_NO_FATAL_FAILURE(EnterGame(slot, newGame));
                for (const Game& earlier : games)
                    EXPECT_EQ(CountAlive(earlier.own), 0) << "of the quests of game " << &earlier - games.data() + 1;
                Game game{GameQuestIds(), 0};
                EXPECT_FALSE(game.own.empty());
                EXPECT_EQ(CountAlive(game.own), static_cast<int>(game.own.size()));
                game.others = LiveQuestIds().size() - game.own.size();
                games.push_back(game);
                ASSERT_NO_FATAL_FAILURE(LeaveThroughThePauseMenu());
            };
            ASSERT_NO_FATAL_FAILURE(enter(1, true));
            ASSERT_NO_FATAL_FAILURE(enter(2, false));
            ASSERT_NO_FATAL_FAILURE(enter(0, true));
            ASSERT_EQ(games.size(), 3u);
            EXPECT_EQ(games[2].others, games[0].others);
            StopMenu();
        },
        [this] { TearDown(); });
}
